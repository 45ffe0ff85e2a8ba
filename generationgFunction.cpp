// integer-splitting: the number of partitions of each integer typed at the console.
//
// Usage: integer-splitting        (arguments are ignored)
//
// The program writes a title, then asks for an integer n again and again. For each n it
// prints p(n), the number of ways to write n as a sum of positive integers when the order
// of the terms does not matter, counted exactly in unsigned 64-bit arithmetic, and a time
// line. One cycle of standard output for the input 5:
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
// The time line gives the time spent computing p(n) and writing its result line, as
// measured by the C library's clock(), in milliseconds with two decimals: processor time on
// Linux and other POSIX systems, where small values such as 0.21 ms appear, and wall-clock
// time on Windows, where clock() counts whole milliseconds and the value is always a whole
// number such as 0.00 or 1.00 ms.
//
// Input is read as by formatted extraction of a signed 32-bit integer: white space is
// skipped, an optional sign and decimal digits are taken, and the character that ends the
// number stays for the next read. A token that is not such an integer, or whose value is out
// of range, is named in one line on standard error and discarded up to the next white space;
// then the prompt is written again. On Windows, standard input being a text stream there,
// Ctrl-Z (the byte 0x1A) ends the input, at a console and redirected alike; on POSIX it is
// a byte like any other.
//
// The two full-width marks (： and ！) are written so that the user's console shows them:
// on a Windows console as characters; otherwise as bytes, on POSIX in the locale's character
// set (UTF-8 where it has no such characters), on Windows in UTF-8 when the console's code
// page is 65001 and in code page 936 otherwise.
//
// Exit status: 0 after -1 or at the end of input; 1 when standard input cannot be read or
// standard output cannot be written, and at start when the build counts with a vector unit
// that this processor does not have (see COUNTER_VARIANT below).

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <initializer_list>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#endif

// The two rows of the counter. After the pass for part size i, a[m] is the number of
// partitions of m into parts of at most i; b is the row that pass builds. Every call sets
// entries 0..n itself, so nothing is carried from one call to the next. The rows bound n
// to 999; every n from 417 up overflows anyway.
static const int row_size = 1000;
alignas(64) uint64_t a[row_size];
alignas(64) uint64_t b[row_size];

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

// The GB character sets keep the code page 936 bytes even where the C library has no
// converter installed for them (a minimal system, or a foreign one's libraries under an
// emulator): the bytes are the same in all three.
static bool is_gb_character_set()
{
    const char *set = nl_langinfo(CODESET);
    return strcasecmp(set, "GBK") == 0 || strcasecmp(set, "GB18030") == 0 ||
           strcasecmp(set, "GB2312") == 0;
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
        if (!use_locale_bytes(*mark) && !is_gb_character_set())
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

// ---------------------------------------------------------------------------------------
// The counter.
//
// The pass for part size i makes, for every m from i to n,
//
//     b[m] = a[m] + a[m - i] + a[m - 2i] + ...    (every term a[m - k*i] with k*i <= m),
//
// the count of m with parts of at most i as the sum over k of the counts of m - k*i with
// parts of at most i - 1, and then a takes b's entries i..n; entries below i keep their
// value. These are the additions of the two-row sum over the multiples of i, each b[m] its
// own sum of terms taken from a only, so their order inside a pass changes nothing.
//
// Wraps: every count is at least 1 and grows with m, and every partial sum at m is at most
// the count of m, so at most that of n. If an addition anywhere in the pass wraps, the
// count of n with parts of at most i is past 2^64 - 1, and the running sum at n, whose
// terms are all exact, crosses 2^64 - 1 at one of its additions: a sum that comes out below
// the term just added. So only the additions into b[n] are watched, and a pass that wraps
// returns false before it changes a.

// The plain passes, for every compiler and every processor, and the reference the other
// variants are held against: for each multiple k*i, the row of a from 0 is added into b from
// k*i, as the sum is written out term by term; the term a[m] is in b[m] already, since the
// rows are equal when a pass starts. A compiler may vectorise the row additions.
static bool fill_rows_plain(int n)
{
    for (int i = 2; i <= n; ++i) {
        for (int first = i; first <= n; first += i) {
            uint64_t *row = b + first;
            const int length = n - first + 1;
            const uint64_t before = b[n];
            for (int j = 0; j < length; ++j)
                row[j] += a[j];
            if (b[n] < before) // the addition into b[n] wrapped
                return false;
        }
        for (int m = i; m <= n; ++m)
            a[m] = b[m];
    }
    return true;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
#define HAVE_VECTOR_PASS 1

// The vector pass: the same sums, W consecutive entries at a time in one vector (GCC's
// vector extension, also in clang), compiled once for each width the processor may have.
//
// b is written in aligned blocks of W entries, each block once, as the sum of all its
// terms; a term is the W entries of a that start k*i below the block, an unaligned load.
// Where some lanes of a term fall below a[0], the term comes from a copy of a[0..W-1] with
// W zeros before it, so those lanes add nothing and nothing before a[0] is read. The block
// that ends at n overlaps the aligned block below it, so that nothing past n is touched.
//
// From i = W up every term lies at least W entries below its block, so the blocks are made
// from the top down and each goes into a as soon as it is made: no block below reads it.
// Blocks with one to three terms besides their own, which are most of the blocks of large
// part sizes, have straight code of their own.

// The helpers below hand vectors to each other by value, which would change the calling
// convention between widths; they are always inlined into the function of their width, so
// no vector crosses a call. (Templates are instantiated at the end of the file, so the
// warning stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"

template <int W> struct Vector_of {
    typedef uint64_t type __attribute__((vector_size(8 * W), aligned(8), may_alias));
};

// A row with W zeros before a[0..W-1], for the terms that reach below a[0].
template <int W> struct Row_head {
    uint64_t entries[2 * W];
    const uint64_t *at(int m) const { return entries + W + m; } // m from -W to W - 1
    void refresh()
    {
        for (int l = 0; l < W; ++l) {
            entries[l] = 0;
            entries[W + l] = a[l];
        }
    }
};

#define ALWAYS_INLINE inline __attribute__((always_inline))

template <int W> ALWAYS_INLINE typename Vector_of<W>::type load(const uint64_t *p)
{
    return *reinterpret_cast<const typename Vector_of<W>::type *>(p);
}

template <int W> ALWAYS_INLINE void store(uint64_t *p, typename Vector_of<W>::type v)
{
    *reinterpret_cast<typename Vector_of<W>::type *>(p) = v;
}

// The entries from m on of a, or of the head where m is below 0.
template <int W> ALWAYS_INLINE const uint64_t *term(int m, const Row_head<W> &head)
{
    return m >= 0 ? a + m : head.at(m);
}

// The sum for the block at m0, whatever its number of terms; two running sums keep two
// additions in flight.
template <int W>
ALWAYS_INLINE typename Vector_of<W>::type block_sum(int m0, int i, const Row_head<W> &head)
{
    typedef typename Vector_of<W>::type V;
    V sum = load<W>(a + m0);
    V other = V{};
    int m = m0 - i;
    for (; m >= i; m -= 2 * i) {
        sum += load<W>(a + m);
        other += load<W>(a + m - i);
    }
    for (; m > -W; m -= i)
        sum += load<W>(term(m, head));
    return sum + other;
}

// The sum for the block at m0 with exactly K terms besides its own that lie wholly in a,
// and one more that reaches below a[0] when below_zero is set.
template <int W, int K, bool below_zero>
ALWAYS_INLINE typename Vector_of<W>::type fixed_sum(int m0, int i, const Row_head<W> &head)
{
    typename Vector_of<W>::type sum = load<W>(a + m0);
    for (int k = 1; k <= K; ++k)
        sum += load<W>(a + m0 - k * i);
    if (below_zero)
        sum += load<W>(head.at(m0 - (K + 1) * i));
    return sum;
}

// The sum for the block that ends at n, with every addition watched. Sets wrapped when one
// of them wrapped.
template <int W>
ALWAYS_INLINE typename Vector_of<W>::type watched_sum(int m0, int i, const Row_head<W> &head,
                                                      bool &wrapped)
{
    typedef typename Vector_of<W>::type V;
    V sum = load<W>(a + m0);
    V wraps = V{};
    for (int m = m0 - i; m > -W; m -= i) {
        const V t = load<W>(term(m, head));
        sum += t;
        wraps |= (V)(sum < t);
    }
    uint64_t any = 0;
    for (int l = 0; l < W; ++l)
        any |= wraps[l];
    wrapped = any != 0;
    return sum;
}

template <int W> ALWAYS_INLINE void store_in_both_rows(int m0, typename Vector_of<W>::type v)
{
    store<W>(b + m0, v);
    store<W>(a + m0, v);
}

// The blocks from top down to bottom whose entries all have K terms besides their own
// (K*i <= m0 and m0 + W <= (K+1)*i), but the top one, which may reach into the next
// multiple of i and then has one more term that reaches below a[0]. Returns the block below
// the last one made; with top below bottom it makes none.
template <int W, int K>
ALWAYS_INLINE int blocks_with_terms(int top, int bottom, int i, const Row_head<W> &head)
{
    int m0 = top;
    if (m0 >= bottom && m0 + W > (K + 1) * i) {
        store_in_both_rows<W>(m0, fixed_sum<W, K, true>(m0, i, head));
        m0 -= W;
    }
    for (; m0 >= bottom; m0 -= W)
        store_in_both_rows<W>(m0, fixed_sum<W, K, false>(m0, i, head));
    return m0;
}

// One pass for part size i, as in the contract above; needs n >= W - 1 and head holding
// a[0..W-1]. Returns false, with a unchanged, when an addition into b[n] wrapped.
template <int W> ALWAYS_INLINE bool vector_pass(int n, int i, Row_head<W> &head)
{
    const int last = n - W + 1;      // the block that ends at n
    const int first = i / W * W;     // the aligned block that holds i
    bool wrapped = false;
    if (i < W) {
        // Terms lie less than a block below: all of b first, then a.
        for (int m0 = first; m0 < last; m0 += W)
            store<W>(b + m0, block_sum<W>(m0, i, head));
        store<W>(b + last, watched_sum<W>(last, i, head, wrapped));
        if (wrapped)
            return false;
        for (int m0 = first; m0 < last; m0 += W)
            store<W>(a + m0, load<W>(b + m0));
        store<W>(a + last, load<W>(b + last));
        head.refresh();
        return true;
    }

    // The block that ends at n and the aligned block below it overlap: both sums are made
    // before either is stored.
    const typename Vector_of<W>::type top = watched_sum<W>(last, i, head, wrapped);
    if (wrapped)
        return false;
    int m0 = (last - 1) / W * W;
    if (m0 >= first) {
        store_in_both_rows<W>(m0, block_sum<W>(m0, i, head));
        m0 -= W;
    }
    store_in_both_rows<W>(last, top);

    // The rest from the top down, a multiple of i at a time: the blocks from K*i up have K
    // terms besides their own.
    int K = m0 / i;
    auto lowest_block = [&](int K) { return std::max(first, (K * i + W - 1) / W * W); };
    for (; K >= 4 && m0 >= first; --K) {
        const int bottom = lowest_block(K);
        for (; m0 >= bottom; m0 -= W)
            store_in_both_rows<W>(m0, block_sum<W>(m0, i, head));
    }
    // The rest have three terms or fewer; a call for more terms than the blocks left have
    // makes none and leaves m0 as it is.
    m0 = blocks_with_terms<W, 3>(m0, lowest_block(3), i, head);
    m0 = blocks_with_terms<W, 2>(m0, lowest_block(2), i, head);
    m0 = blocks_with_terms<W, 1>(m0, lowest_block(1), i, head);
    blocks_with_terms<W, 0>(m0, first, i, head);
    return true;
}

template <int W> ALWAYS_INLINE bool vector_fill_rows(int n)
{
    if (n < W - 1)
        return fill_rows_plain(n);
    Row_head<W> head;
    head.refresh();
    for (int i = 2; i <= n; ++i) {
        if (!vector_pass<W>(n, i, head))
            return false;
    }
    return true;
}
#endif

#if defined(HAVE_VECTOR_PASS) && defined(__aarch64__)
// NEON, always there on AArch64: two entries a vector.
static bool fill_rows_neon(int n) { return vector_fill_rows<2>(n); }
#elif defined(HAVE_VECTOR_PASS)
// Each x86 width in a function compiled for it; the start of the program picks one.
__attribute__((target("avx512f"))) static bool fill_rows_avx512(int n)
{
    return vector_fill_rows<8>(n);
}
__attribute__((target("avx2"))) static bool fill_rows_avx2(int n)
{
    return vector_fill_rows<4>(n);
}
__attribute__((target("sse2"))) static bool fill_rows_sse2(int n)
{
    return vector_fill_rows<2>(n);
}
#endif

// The variants this build has, widest first, and whether this processor runs each.
struct Counter_variant {
    const char *name;
    bool (*fill_rows)(int n);
    bool (*runs_here)();
};

static const Counter_variant counter_variants[] = {
#if defined(HAVE_VECTOR_PASS) && defined(__aarch64__)
    {"neon", fill_rows_neon, [] { return true; }},
#elif defined(HAVE_VECTOR_PASS)
    {"avx512", fill_rows_avx512, [] { return __builtin_cpu_supports("avx512f") != 0; }},
    {"avx2", fill_rows_avx2, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"sse2", fill_rows_sse2, [] { return __builtin_cpu_supports("sse2") != 0; }},
#endif
    {"plain", fill_rows_plain, [] { return true; }},
};

// The rows are filled by the variant chosen at start; the plain one until then.
static bool (*fill_rows)(int n) = fill_rows_plain;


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
    if (!fill_rows(n)) {
        report_overflow();
        return 0;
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

// One line for standard error, built whole before it is written. Standard error has no
// buffer, so writing a message piece by piece would let another program that shares it (a
// pipe, a log opened for appending) cut in; written at once, every line arrives in one piece.
struct Error_line {
    // The longest message: a token of 40 bytes shown as \xHH each, "..." and the fixed text.
    char text[512];
    size_t length = 0;

#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void add(const char *format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        const int added =
            std::vsnprintf(text + length, sizeof text - length, format, arguments);
        va_end(arguments);
        if (added > 0)
            length += static_cast<size_t>(added);
        if (length > sizeof text - 1) // cut: vsnprintf kept what fits
            length = sizeof text - 1;
    }

    // Writes the line, ended by a line feed even when the text was cut to fit.
    void write()
    {
        if (length == 0 || text[length - 1] != '\n') {
            if (length > sizeof text - 2)
                length = sizeof text - 2;
            text[length++] = '\n';
        }
#ifdef _WIN32
        // Standard error is a text stream here: the line feed goes out as CR LF, in the
        // same single write.
        char line[2 * sizeof text];
        size_t line_length = 0;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n')
                line[line_length++] = '\r';
            line[line_length++] = text[i];
        }
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        for (size_t done = 0; done < line_length;) {
            DWORD written = 0;
            if (!WriteFile(error, line + done, static_cast<DWORD>(line_length - done), &written,
                           nullptr) ||
                written == 0)
                return;
            done += written;
        }
#else
        // One write(2) carries the line; only a signal or a full disk can make it write
        // less, and then the rest follows.
        for (size_t done = 0; done < length;) {
            const ssize_t written = ::write(STDERR_FILENO, text + done, length - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            done += static_cast<size_t>(written);
        }
#endif
    }
};

// Writes the message for a discarded token on standard error, the token in quotes: a quote
// in it is shown as \", a backslash as \\, and the bytes that are not printable ASCII as
// \xHH, so the message cannot disturb the terminal and reads back as the bytes it names.
static void report_bad_token(const Token_text &token, bool out_of_range)
{
    Error_line line;
    line.add("integer-splitting: \"");
    for (int i = 0; i < token.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token.text[i]);
        if (c == '"' || c == '\\')
            line.add("\\%c", c);
        else if (c >= 0x20 && c < 0x7F)
            line.add("%c", c);
        else
            line.add("\\x%02X", c);
    }
    line.add("%s\" is %s: expected an integer from -2147483648 to 2147483647, or -1 to exit\n",
             token.cut ? "..." : "", out_of_range ? "out of range" : "not an integer");
    line.write();
}

#ifdef _WIN32
// Puts the system's text for a Windows error code into text, as Windows words it, on one
// line: Windows ends every text with CR LF, and breaks a few inside; the breaks become
// blanks and the blanks at the end go. The text is in the console's output code page, the
// one it is shown in, and in the ANSI code page where there is no console. False when the
// system has no text for the code, or none that fits.
static bool windows_error_text(unsigned long code, char *text, int size)
{
    wchar_t words[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, words, sizeof words / sizeof *words, nullptr);
    for (DWORD i = 0; i < length; ++i) {
        if (words[i] == L'\r' || words[i] == L'\n')
            words[i] = L' ';
    }
    while (length > 0 && words[length - 1] == L' ')
        --length;
    const UINT code_page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : CP_ACP;
    const int bytes = length == 0 ? 0
                                  : WideCharToMultiByte(code_page, 0, words,
                                                        static_cast<int>(length), text,
                                                        size - 1, nullptr, nullptr);
    text[bytes] = '\0';
    return bytes > 0;
}
#endif

// Names a failed standard stream and the system's reason on standard error. On Windows the
// reason is that of the failed call, in the system's own words: the C runtime turns the
// Windows error of a read or write into errno, where a closed pipe comes out as EINVAL
// ("Invalid argument"), and keeps the Windows code itself beside it in _doserrno, which,
// unlike GetLastError(), no call that succeeds afterwards changes. _doserrno is 0 where the
// failure had no Windows error (a stream that was never open); errno says it then.
static void report_stream_failure(const char *what)
{
    const int reason = errno;
    Error_line line;
#ifdef _WIN32
    const unsigned long code = _doserrno;
    char words[256];
    if (code != 0 && windows_error_text(code, words, sizeof words))
        line.add("integer-splitting: cannot %s: %s\n", what, words);
    else if (code != 0)
        line.add("integer-splitting: cannot %s: Windows error %lu\n", what, code);
    else
#endif
        line.add("integer-splitting: cannot %s: %s\n", what, std::strerror(reason));
    line.write();
}

// Reads the next integer from standard input into n. White space is skipped, an optional
// sign and the digits after it are taken, and the character after the last digit is left
// for the next read. Without a digit, or with a value outside the signed 32-bit range, the
// rest of the token up to the next white space is discarded and named on standard error.
// On Windows the C runtime's text mode gives the end of input at a Ctrl-Z (0x1A), and at
// every read after it.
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
    report_stream_failure("write to standard output");
    return false;
}

// The time between two readings of clock(), in milliseconds: CPU time on POSIX, time since
// start on Windows, where the clock counts whole milliseconds. The ticks are subtracted
// before they are scaled: with the x87 arithmetic of a 32-bit x86 build, one scaled reading
// can keep more precision than the other, and two equal readings came out as -0.00.
static double milliseconds_between(std::clock_t start, std::clock_t end)
{
    return static_cast<double>(end - start) * 1000.0 / CLOCKS_PER_SEC;
}

// The variant a build for measuring one width names (cmake -DCOUNTER_VARIANT=avx2); in other
// builds none (""), and the widest one the processor runs is taken.
#ifdef COUNTER_VARIANT
static const char *const wanted_variant = COUNTER_VARIANT;
#else
static const char *const wanted_variant = "";
#endif

// Chooses the variant that fills the rows, once, at start. Returns false, after saying so on
// standard error, when the variant a build names cannot run here.
static bool choose_counter_variant()
{
#if defined(HAVE_VECTOR_PASS) && !defined(__aarch64__)
    __builtin_cpu_init();
#endif
    for (const Counter_variant &variant : counter_variants) {
        if (*wanted_variant ? std::strcmp(variant.name, wanted_variant) != 0 : !variant.runs_here())
            continue;
        if (!variant.runs_here()) {
            Error_line line;
            line.add("integer-splitting: this build counts with %s, which this processor "
                     "does not have\n", variant.name);
            line.write();
            return false;
        }
        fill_rows = variant.fill_rows;
        return true;
    }
    // Only a build that names a variant gets here: the plain one runs everywhere.
    Error_line line;
    line.add("integer-splitting: this build has no counter variant %s for this processor\n",
             wanted_variant);
    line.write();
    return false;
}

int main()
{
    if (!choose_counter_variant())
        return 1;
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
            report_stream_failure("read standard input");
            return 1;
        }
        if (read == Read_result::bad_token)
            continue;
        if (n == -1)
            break;

        const std::clock_t t0 = std::clock();
        const uint64_t r = Integer_Divide_M(n);
        if (r != 0)
            std::printf("The number of integer splitting p(%d) = %" PRIu64 " \n", n, r);
        const std::clock_t t1 = std::clock();
        std::printf("Running time");
        write_mark(full_width_colon);
        std::printf(" ");
        std::printf("%.2f ms\n", milliseconds_between(t0, t1));
        std::cout << "------------------------------------------------" << std::endl;
        if (!output_delivered())
            return 1;
    }
    return output_delivered() ? 0 : 1;
}
