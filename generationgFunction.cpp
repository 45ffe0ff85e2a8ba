// integer-splitting: the number of partitions of each integer typed at the console.
//
// Usage: integer-splitting        (arguments are ignored)
//
// The program writes a title, then asks for an integer n again and again. For each n it
// prints p(n), the number of ways to write n as a sum of positive integers when the order
// of the terms does not matter, counted exactly in unsigned 64-bit arithmetic, and the time
// the computation took. One cycle of standard output for the input 5:
//
//   Please enter integer n(-1 to exit)：
//   The number of integer splitting p(5) = 7 
//   Running time： 0.00 ms
//   ------------------------------------------------
//
// The result line ends with a space. From n = 417 up p(n) exceeds 2^64 - 1 and the result
// line is replaced by "\n overflow！\n"; a negative n other than -1 gets
// "\n n must be a non-negative integer\n" in the same place.
//
// Input is read as by formatted extraction of a signed 32-bit integer: white space is
// skipped, an optional sign and decimal digits are taken, and the character that ends the
// number stays for the next read. A token that is not such an integer, or whose value is out
// of range, is named in one line on standard error and discarded up to the next white space;
// then the prompt is written again.
//
// The two full-width marks (： and ！) are written so that the user's console shows them:
// on a Windows console as characters; otherwise as bytes, on POSIX in the locale's character
// set (UTF-8 where it has no such characters), on Windows in UTF-8 when the console's code
// page is 65001 and in code page 936 otherwise.
//
// Exit status: 0 after -1 or at the end of input; 1 when standard input cannot be read or
// standard output cannot be written.

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <initializer_list>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

// The two rows of the counter. After the pass for part size i, a[m] is the number of
// partitions of m into parts of at most i; b is the row that pass builds. Every call sets
// entries 0..n itself, so nothing is carried from one call to the next. The rows bound n
// to 999; every n from 417 up overflows anyway.
static const int row_size = 1000;
uint64_t a[row_size];
uint64_t b[row_size];

// A full-width mark: the character, and the bytes that stand for it where standard output
// takes bytes, the code page 936 ones until choose_mark_encoding() decides at start.
struct Full_width_mark {
    wchar_t character;
    const char *utf8;
    char bytes[2 * MB_LEN_MAX + 1]; // the character, a return to the initial shift state, NUL
};
static Full_width_mark full_width_colon = {L'\xFF1A', "\xEF\xBC\x9A", "\xA3\xBA"};
static Full_width_mark full_width_exclamation = {L'\xFF01', "\xEF\xBC\x81", "\xA3\xA1"};

#ifdef _WIN32
// Standard output when it is a console, which is given the characters themselves, so that
// they show whatever the console's code page; null when standard output is redirected.
static HANDLE console_output = nullptr;
#else
// Puts the mark in the locale's character set; false where the set has no such character
// (the C locale, ISO-8859-x and the like). wchar_t holds Unicode code points on glibc, as on
// the other POSIX systems this program is built for. A stateful character set gets its
// return to the initial shift state after the mark, so the ASCII text after it reads as
// ASCII.
static bool use_locale_bytes(Full_width_mark &mark)
{
    std::mbstate_t state{};
    const size_t length = std::wcrtomb(mark.bytes, mark.character, &state);
    if (length == static_cast<size_t>(-1))
        return false;
    return std::wcrtomb(mark.bytes + length, L'\0', &state) != static_cast<size_t>(-1);
}
#endif

// On Windows a console gets the characters; redirected output gets UTF-8 when the console's
// output code page is 65001, and the code page 936 bytes otherwise (936, another code page,
// or no console at all). Elsewhere the locale's character set decides: the marks in its own
// bytes where it has them, UTF-8 where it has not. Only LC_CTYPE is taken from the
// environment, so number formats stay those of the C locale.
static void choose_mark_encoding()
{
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode))
        console_output = out;
    if (GetConsoleOutputCP() == 65001) {
        for (Full_width_mark *mark : {&full_width_colon, &full_width_exclamation})
            std::strcpy(mark->bytes, mark->utf8);
    }
#else
    std::setlocale(LC_CTYPE, "");
    for (Full_width_mark *mark : {&full_width_colon, &full_width_exclamation}) {
        if (!use_locale_bytes(*mark))
            std::strcpy(mark->bytes, mark->utf8);
    }
#endif
}

// Writes the mark on standard output, in order with everything written before it. A console
// that refuses the character gets the bytes through the stream instead, where a failure is
// noticed as any other failure to write.
static void write_mark(const Full_width_mark &mark)
{
#ifdef _WIN32
    if (console_output != nullptr) {
        std::cout.flush();
        std::fflush(stdout);
        DWORD written = 0;
        if (WriteConsoleW(console_output, &mark.character, 1, &written, nullptr) && written == 1)
            return;
    }
#endif
    std::fputs(mark.bytes, stdout);
}

static void report_overflow()
{
    std::printf("\n overflow");
    write_mark(full_width_exclamation);
    std::printf("\n");
}

// Wide vectors pay here; where the C library can pick a function's variant at load time, the
// pass is compiled for AVX-512, for AVX2 and for any x86-64, and the processor picks.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__GLIBC__)
#define FOR_EACH_VECTOR_WIDTH __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define FOR_EACH_VECTOR_WIDTH
#endif

// The pass for part size i: adds a[m - k*i] to b[m] for every k >= 1 and every m from k*i to
// n, then copies b into a for the next pass. Returns false, leaving a as it was, when some
// addition wrapped.
//
// Only the additions into b[n] need watching. The counts with parts of at most i grow with
// m, and every partial sum at any m is at most the count of m, so at most that of n. If an
// addition anywhere in the pass wraps, the count of n is past 2^64 - 1 too, and the addition
// into b[n] that first crosses that line wraps: its operands are still exact, because the
// terms come from a only and a wrap cannot spread within the pass. So the rows themselves
// are plain additions, which run in vector registers.
FOR_EACH_VECTOR_WIDTH
static bool make_pass(int n, int i)
{
    bool wrapped = false;
    for (int first = i; first <= n; first += i) {
        uint64_t *row = b + first;
        const int length = n - first + 1;
        const uint64_t before = b[n];
        for (int j = 0; j < length; ++j)
            row[j] += a[j];
        wrapped |= b[n] <= before; // every entry is at least 1, so "not greater" means wrapped
    }
    if (wrapped)
        return false;
    // A plain loop: rows this short copy faster in vector registers than through memcpy.
    for (int m = 0; m <= n; ++m)
        a[m] = b[m];
    return true;
}

// Returns p(n), or 0 after writing the overflow text when p(n) does not fit in 64 bits.
// A negative n has no count: it gets its own text in the same place and 0 as well.
//
// The pass for part size i adds, for every k >= 1 with k*i <= m, the count of m - k*i with
// parts below i: count(m, parts <= i) = sum over k >= 0 of count(m - k*i, parts <= i - 1).
// The k = 0 term is already in b because b equals a when the pass starts, and the terms
// are always taken from a, so the order of the additions does not change the counts.
// Since p(m) grows with m and every partial sum at m is at most p(m), some addition wraps
// exactly when p(n) itself exceeds 2^64 - 1, which is the case from n = 417 up.
uint64_t Integer_Divide_M(int n)
{
    if (n < 0) {
        std::printf("\n n must be a non-negative integer\n");
        return 0;
    }
    if (n >= row_size) {
        // Such an n does not fit the rows, but it is past 416, where no count fits in
        // 64 bits: this is the answer the additions would give.
        report_overflow();
        return 0;
    }

    for (int m = 0; m <= n; ++m) {
        a[m] = 1; // with parts of size 1 only, every m has one partition
        b[m] = 1;
    }
    for (int i = 2; i <= n; ++i) {
        if (!make_pass(n, i)) {
            report_overflow();
            return 0;
        }
    }
    return a[n];
}

// What one attempt to read n found.
enum class Read_result { value, bad_token, end, error };

static bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The first characters of a token that is being discarded, kept for the message that names
// it. Memory stays fixed however long the token is.
struct Token_text {
    static const int shown = 40;
    char text[shown];
    int length = 0;
    bool cut = false;

    void add(int c)
    {
        if (length < shown)
            text[length++] = static_cast<char>(c);
        else
            cut = true;
    }
};

// Writes the message for a discarded token on standard error. Bytes that are not printable
// ASCII are shown as \xHH, so the message cannot disturb the terminal.
static void report_bad_token(const Token_text &token, bool out_of_range)
{
    std::fputs("integer-splitting: \"", stderr);
    for (int i = 0; i < token.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token.text[i]);
        if (c == '"' || c == '\\')
            std::fprintf(stderr, "\\%c", c);
        else if (c >= 0x20 && c < 0x7F)
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02X", c);
    }
    std::fprintf(stderr,
                 "%s\" is %s: expected an integer from -2147483648 to 2147483647, or -1 to exit\n",
                 token.cut ? "..." : "", out_of_range ? "out of range" : "not an integer");
}

// Reads the next integer from standard input into n. White space is skipped, an optional
// sign and the digits after it are taken, and the character after the last digit is left
// for the next read. Without a digit, or with a value outside the signed 32-bit range, the
// rest of the token up to the next white space is discarded and named on standard error.
static Read_result read_integer(int &n)
{
    int c;
    do
        c = std::getchar();
    while (is_blank(c));
    if (c == EOF)
        return std::ferror(stdin) ? Read_result::error : Read_result::end;

    Token_text token;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        token.add(c);
        c = std::getchar();
    }
    // -2147483648 is in range, its magnitude without the sign is not.
    const int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
    int64_t magnitude = 0;
    bool any_digit = false;
    bool out_of_range = false;
    while (is_digit(c)) {
        any_digit = true;
        token.add(c);
        if (!out_of_range) {
            magnitude = magnitude * 10 + (c - '0');
            out_of_range = magnitude > limit;
        }
        c = std::getchar();
    }
    if (any_digit && !out_of_range) {
        if (c != EOF)
            std::ungetc(c, stdin);
        else if (std::ferror(stdin))
            return Read_result::error;
        n = static_cast<int>(negative ? -magnitude : magnitude);
        return Read_result::value;
    }

    while (c != EOF && !is_blank(c)) {
        token.add(c);
        c = std::getchar();
    }
    if (c == EOF && std::ferror(stdin))
        return Read_result::error;
    report_bad_token(token, out_of_range);
    return Read_result::bad_token;
}

// True while everything written so far has reached standard output; otherwise says so on
// standard error. Called after every flush, so that no answer is lost unnoticed.
static bool output_delivered()
{
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "integer-splitting: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return false;
}

// A reading of clock(), in milliseconds: CPU time on POSIX, time since start on Windows,
// where the clock counts whole milliseconds.
static double clock_milliseconds()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

int main()
{
    choose_mark_encoding();
    std::cout << "--------------- Integer Splitting---------------\n";
    for (;;) {
        std::cout << "Please enter integer n(-1 to exit)";
        write_mark(full_width_colon);
        std::cout << std::endl;
        if (!output_delivered())
            return 1;

        int n = 0;
        const Read_result read = read_integer(n);
        if (read == Read_result::end)
            break;
        if (read == Read_result::error) {
            std::fprintf(stderr, "integer-splitting: cannot read standard input: %s\n",
                         std::strerror(errno));
            return 1;
        }
        if (read == Read_result::bad_token)
            continue;
        if (n == -1)
            break;

        const double t0 = clock_milliseconds();
        const uint64_t r = Integer_Divide_M(n);
        if (r != 0)
            std::printf("The number of integer splitting p(%d) = %" PRIu64 " \n", n, r);
        const double t1 = clock_milliseconds();
        std::printf("Running time");
        write_mark(full_width_colon);
        std::printf(" ");
        std::printf("%.2f ms\n", t1 - t0);
        std::cout << "------------------------------------------------" << std::endl;
        if (!output_delivered())
            return 1;
    }
    return output_delivered() ? 0 : 1;
}
