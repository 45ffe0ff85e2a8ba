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
// On POSIX systems a standard input that the program's parent left in non-blocking mode is
// waited on when it has nothing to read yet, as a blocking one would be, and so is standard
// output with glibc when it is full: every number is read and every answer delivered. The
// mode is the parent's and stays as it is.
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
#include <new>
#include <utility>
#if defined(__GLIBC__) && defined(__GLIBCXX__)
#include <ext/stdio_sync_filebuf.h>
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <link.h>
#include <sys/mman.h>
#endif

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
// Integer_Divide_M counts with two rows, a and b. A pass for part size i reads one row, the
// counts of m with parts of at most i - 1, and makes the counts with parts of at most i:
//
//     new[m] = old[m] + old[m - i] + old[m - 2i] + ...    (every term old[m - k*i], k*i <= m),
//
// the count of m with parts of at most i as the sum over k, the number of parts of size i,
// of the counts of m - k*i with parts of at most i - 1. Before the first pass, the one for
// i = 2, every m has one partition (parts of size 1 only); once the part sizes up to n are
// taken, the count of n is p(n), and it is left in a[n]. The plain passes make one pass for
// each i up to n, each making b from a and copying it back. The vector passes let the rows
// take turns, each pass writing the row the pass before read, and take the part sizes from
// n/3 + 1 up in one pass of their own, the sweep (vector_passes.h), then copy p(n) to a[n].
//
// Any order of the additions gives the same counts: each new[m] is the sum of its terms,
// entries of the old row as the previous pass left them, and a sum modulo 2^64 does not
// depend on the order or grouping of its additions. So a pass may add an entry's terms in any
// order and grouping and make the entries in any order, as long as every term it reads is
// still the old row's. The vector passes also keep each count a sum of its own, no partial
// sum made for one entry going into another (vector_passes.h says why).
//
// Watching the sum for n finds every wrap: every count is at least 1 and grows with m, and
// every partial sum for m is at most the count of m, so at most that of n. If an addition
// for any entry up to n wraps, the count of n with parts of at most i is past 2^64 - 1, and so
// is the sum for n, whose terms are all exact: its running sum wraps at one of its additions,
// whatever their order. So only the sum for n is watched, and a pass that wraps stops before
// it changes the row it reads.
//
// The rows. Every call sets entries 0..n itself, and a vector's worth past n, so nothing is
// carried from one call to the next; the rows bound n to 999, and every n from 417 up
// overflows anyway. Before each row lie zeros that nothing writes, a vector's worth, which
// the lanes of a term that reach below entry 0 read and which add nothing; they are the
// first entries of the row's own array, so that every window stays inside the array it
// reads. (b comes first: after a, the plain passes ran 2 to 3% slower, likely from 4K
// aliasing of stores and loads.)
static const int row_size = 1000;
static const int widest_vector = 8;
struct Counter_rows {
    alignas(64) uint64_t b[widest_vector + row_size + widest_vector];
    uint64_t a[widest_vector + row_size + widest_vector];
};
static Counter_rows rows;
uint64_t *const a = rows.a + widest_vector;
uint64_t *const b = rows.b + widest_vector;

// The code a query runs lies in few pages: the widest width's functions (avx512, which the
// chooser takes on a processor with AVX-512, and neon on ARM64; vector_passes.h puts
// WIDTH_PLACE on each) and Integer_Divide_M are marked hot, and GCC and clang put hot
// functions together in a section of their own, .text.hot: 7 pages, not 9 between the other
// widths' code. A query that finds its code out of the caches walks the page tables for
// each page (about 2 us a page on a virtual machine). The attribute changes none of the
// counter's instructions; only one width can lie so.
#if defined(__GNUC__)
#define WIDEST_PLACE __attribute__((hot))
#else
#define WIDEST_PLACE
#endif

// The plain passes, for every compiler and every processor, and the reference the vector
// passes are held against. For each multiple k*i, the row of a from 0 is added into b from
// k*i: the term a[m - k*i] of every m from k*i to n, as the sum is written out term by term
// (the term a[m] is in b[m] already, since the rows are equal when a pass starts); then a
// takes b's entries i..n. The watch: each addition into b[n] is one term, and a sum that
// comes out below what b[n] held is one that wrapped. A compiler may vectorise the row
// additions.
static bool fill_rows_plain(int n)
{
    for (int i = 2; i <= n; ++i) {
        for (int multiple = i; multiple <= n; multiple += i) {
            uint64_t *row = b + multiple;
            const int length = n - multiple + 1;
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

// The vector passes: the same sums, W consecutive entries at a time in one vector (GCC's
// vector extension, also in clang). Their text, vector_passes.h, is written once and
// included below once for each width the processor family has, each time in a namespace of
// the width's own and between pragmas that compile every function defined there for the
// width's unit: #pragma GCC target under GCC, #pragma clang attribute under clang, which
// checks the registers an asm may use against the function that holds the asm. The start
// of the program picks one width, WIDTH::fill_rows, from the table of variants.

// True when row[n] + row[first] + row[first - step] + ... (down to 0) is past 2^64 - 1: the
// watch (see vector_passes.h). No term is above row[n], since the counts grow with m, so when
// the number of terms times row[n] fits in 64 bits no addition can wrap and the side sum is
// skipped.
static bool side_sum_wraps(const uint64_t *row, int n, int first, int step)
{
    uint64_t bound;
    if (!__builtin_mul_overflow(row[n], static_cast<uint64_t>(first / step + 2), &bound))
        return false;
    uint64_t sum = row[n];
    bool wraps = false;
    for (int m = first; m >= 0; m -= step) {
        sum += row[m];
        wraps |= sum < row[m];
    }
    return wraps;
}

// The watch of the sweep (see vector_passes.h): true when the count of n after the sweep of
// the part sizes from h up, 3h > n, is past 2^64 - 1. That count is row[n] + Q(n - h) plus
// Q(n - 2i) for i from h to n/2, Q(y) = row[0] + ... + row[y]. Every partial sum made here
// is at most the count, so the count fits exactly when no addition wraps. No term is above
// row[n]: when their number times row[n] fits, nothing can wrap.
static bool sweep_sum_wraps(const uint64_t *row, int n, int h)
{
    const int pairs = n / 2 >= h ? n / 2 - h + 1 : 0; // i from h to n/2
    // 1 + (n - h + 1) terms, and n - 2i + 1 for each pair's i
    const uint64_t terms = static_cast<uint64_t>(n - h + 2) +
                           static_cast<uint64_t>(pairs) * static_cast<uint64_t>(n + 1) -
                           static_cast<uint64_t>(pairs) * static_cast<uint64_t>(h + n / 2);
    uint64_t bound;
    if (!__builtin_mul_overflow(row[n], terms, &bound))
        return false;
    uint64_t once = 0, twice = 0;
    bool wraps = false;
    // y = n - 2i for i from n/2 down to h: every other y from n % 2 up to n - 2h.
    for (int y = 0; y <= n - h; ++y) {
        once += row[y];
        wraps |= once < row[y];
        if (y <= n - 2 * h && (n - y) % 2 == 0) {
            twice += once;
            wraps |= twice < once;
        }
    }
    uint64_t count = row[n] + once;
    wraps |= count < once;
    count += twice;
    return wraps || count < twice;
}

// The table of widths: what each width's passes take, a row a width, one block of rows for
// each processor family: W and the measured values that differ by width, and most_sums, which
// differs by family (vector_passes.h reads its row by these names; the thresholds all widths
// share stand there).
//
// - W: the entries a vector, the unit's width.
// - most_sums: the sums a group of blocks, a set of a long column's outputs or a group of the
//   sweep's blocks keeps at once (a short column keeps up to 2 * most_sums - 3); a limit of
//   the registers: half the 16 of x86-64's AVX2 and SSE2 (AVX-512 and AArch64 have 32, where
//   more sums were measured no faster), half the 8 of 32-bit x86.
// - columns_from: the part size from which columns take over from chains of blocks, where n
//   has few enough multiples of i; measured.
// - most_straight_terms: single blocks with this many terms or fewer are straight code;
//   measured: it pays with 8 lanes, not enough with 4 and 2 to be worth the code (1: none).
struct Width_values {
    int W, most_sums, columns_from, most_straight_terms;
};
//                                           W  most_sums  columns_from  most_straight_terms
#if defined(__aarch64__)
static constexpr Width_values neon_width   = {2,        8,           4,                   1};
#elif defined(__i386__)
static constexpr Width_values avx512_width = {8,        4,           8,                   8};
static constexpr Width_values avx2_width   = {4,        4,           4,                   1};
static constexpr Width_values sse2_width   = {2,        4,           4,                   1};
#else
static constexpr Width_values avx512_width = {8,        8,           8,                   8};
static constexpr Width_values avx2_width   = {4,        8,           4,                   1};
static constexpr Width_values sse2_width   = {2,        8,           4,                   1};
#endif

// The counting build's hooks (see vector_passes.h): addition_asked() at each add_term,
// load_asked(p, bytes) and store_asked(p, bytes) at each load and store of a vector, and
// pass_made(i, pass) after each pass. In the program they are empty. In a build for the
// tests alone (-DSAY_ADDITIONS_ASKED) they count what the passes ask for and name each pass
// of a query on standard error with the part size it starts at, its kind, its vector
// additions, and its loads and stores of vectors, each with the split ones among them and
// the parts moved at each place in a line ("integer-splitting: pass 5 long columns 400,
// loads 66 (24 split), stores 39 (15 split); at places 0-7, loads 10 8 8 8 8 8 8 8, stores
// 5 4 5 5 5 5 5 5", 4 lanes at n = 100). tests/count_additions.py holds the additions the
// machine executes in the program as built without the hooks to that count, and
// tests/count_accesses.py the loads and stores the machine makes in the rows. In a build
// for bench/pass_costs.py alone (-DSAY_PASS_TICKS), pass_made reads the time-stamp counter.
#if defined(SAY_ADDITIONS_ASKED) || defined(SAY_PASS_TICKS)
// A vector is moved between the rows and the registers whole, in one register, but in the
// 8-lane code built for AVX2, which clang moves in 32-byte parts and GCC in 16-byte ones.
#if defined(EIGHT_LANES_ON_AVX2) && defined(__clang__)
static const size_t widest_move = 32;
#elif defined(EIGHT_LANES_ON_AVX2)
static const size_t widest_move = 16;
#else
static const size_t widest_move = 64;
#endif
#endif
#ifdef SAY_ADDITIONS_ASKED
// A load or store is split when it crosses a 64-byte line, and so reads or writes two; of a
// vector moved in parts, one part at most (a vector of 64 bytes or fewer holds one line's
// end at most). The place of a part is the entry of its line it starts at, 0 to 7: where a
// processor pays for alignment other than a line's (AMD's Zen 3 stores 32 bytes at place
// 0 or 4 in half the time), the places say it. Entry 0 of each row starts a line (a right
// after b, whose size is whole lines), so the places follow from the entries alone: the
// counts are the same on every machine.
static_assert(alignof(Counter_rows) == 64 && sizeof rows.b % 64 == 0 &&
                  widest_vector * sizeof(uint64_t) % 64 == 0,
              "entry 0 of each row starts a 64-byte line");
struct Moves_asked {
    uint64_t all, split;
    uint64_t parts_at[8]; // the parts moved at each place
};
static uint64_t additions_asked;
static Moves_asked loads_asked, stores_asked;

static void count_move(Moves_asked &moves, const uint64_t *p, size_t bytes)
{
    const size_t part = std::min(bytes, widest_move);
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    ++moves.all;
    for (uintptr_t at = start; at < start + bytes; at += part) {
        moves.split += at / 64 != (at + part - 1) / 64;
        ++moves.parts_at[at % 64 / 8];
    }
}
static inline void addition_asked()
{
    ++additions_asked;
}
static inline void load_asked(const uint64_t *p, size_t bytes)
{
    count_move(loads_asked, p, bytes);
}
static inline void store_asked(uint64_t *p, size_t bytes)
{
    count_move(stores_asked, p, bytes);
}
template <typename Pass> static void pass_made(int i, Pass pass)
{
    std::fprintf(stderr,
                 "integer-splitting: pass %d %s %" PRIu64 ", loads %" PRIu64 " (%" PRIu64
                 " split), stores %" PRIu64 " (%" PRIu64 " split); at places 0-7",
                 i, name_of(pass), additions_asked, loads_asked.all, loads_asked.split,
                 stores_asked.all, stores_asked.split);
    for (const Moves_asked *moves : {&loads_asked, &stores_asked}) {
        std::fputs(moves == &loads_asked ? ", loads" : ", stores", stderr);
        for (const uint64_t parts : moves->parts_at)
            std::fprintf(stderr, " %" PRIu64, parts);
    }
    std::fprintf(stderr, "\n");
    additions_asked = 0;
    loads_asked = stores_asked = Moves_asked{};
}
#else
static inline void addition_asked() {}
static inline void load_asked(const uint64_t *, size_t) {}
static inline void store_asked(uint64_t *, size_t) {}
#endif
#if defined(SAY_PASS_TICKS) && !defined(SAY_ADDITIONS_ASKED)
#if !defined(__x86_64__) && !defined(__i386__)
#error "SAY_PASS_TICKS reads the time-stamp counter of x86"
#endif
// pass_made keeps each pass's part size, its kind and the ticks of the time-stamp counter
// since the reading before, which the pass before took, or bench/pass_ticks.cpp (which
// includes this source) when a query starts; the timer reads them. rdtscp reads the counter
// after every instruction of the pass has run, and the lfence keeps the next pass from
// starting before the reading.
struct Pass_ticks {
    int i;
    const char *kind;
    uint64_t ticks;
};
static Pass_ticks ticks_of_passes[row_size];
static int passes_timed;
static uint64_t last_reading;

static inline uint64_t time_stamp()
{
    uint32_t low, high;
    __asm__ volatile("rdtscp\n\tlfence" : "=a"(low), "=d"(high) : : "ecx");
    return static_cast<uint64_t>(high) << 32 | low;
}
template <typename Pass> static inline void pass_made(int i, Pass pass)
{
    const uint64_t now = time_stamp();
    ticks_of_passes[passes_timed++] = {i, name_of(pass), now - last_reading};
    last_reading = now;
}
#elif !defined(SAY_ADDITIONS_ASKED)
template <typename Pass> static inline void pass_made(int, Pass) {}
#endif

#define PRAGMA(text) _Pragma(#text)
#if defined(__aarch64__)
// NEON is always there on AArch64: nothing to switch on.
#define BEGIN_UNIT(unit)
#define END_UNIT
#elif defined(__clang__)
#define BEGIN_UNIT(unit)                                                                    \
    PRAGMA(clang attribute push(__attribute__((target(unit))), apply_to = function))
#define END_UNIT PRAGMA(clang attribute pop)
#else
#define BEGIN_UNIT(unit) PRAGMA(GCC push_options) PRAGMA(GCC target(unit))
#define END_UNIT PRAGMA(GCC pop_options)
#endif

#if defined(__aarch64__)
#define WIDTH_PLACE WIDEST_PLACE
namespace neon {
static constexpr Width_values width = neon_width;
#include "vector_passes.h"
} // namespace neon
#undef WIDTH_PLACE
#else
// The 8-lane code's unit: AVX-512; AVX2 in the tests' build (-DEIGHT_LANES_ON_AVX2) that
// proves the same code where AVX-512 is not, each vector in two of AVX2's registers.
#ifdef EIGHT_LANES_ON_AVX2
#define EIGHT_LANE_UNIT "avx2"
#define VECTOR_IN_TWO_REGISTERS
#else
#define EIGHT_LANE_UNIT "avx512f"
#endif

BEGIN_UNIT(EIGHT_LANE_UNIT)
#define WIDTH_PLACE WIDEST_PLACE
namespace avx512 {
static constexpr Width_values width = avx512_width;
#include "vector_passes.h"
} // namespace avx512
#undef WIDTH_PLACE
END_UNIT
#undef VECTOR_IN_TWO_REGISTERS

#define WIDTH_PLACE
BEGIN_UNIT("avx2")
namespace avx2 {
static constexpr Width_values width = avx2_width;
#include "vector_passes.h"
} // namespace avx2
END_UNIT

BEGIN_UNIT("sse2")
namespace sse2 {
static constexpr Width_values width = sse2_width;
#include "vector_passes.h"
} // namespace sse2
END_UNIT
#undef WIDTH_PLACE
#endif
#endif

// The chosen variant's fill_rows, through which every query fills the rows: the one
// choose_counter_variant() picks at start from the table beside it; the plain one until then.
static bool (*chosen_fill_rows)(int n) = fill_rows_plain;

// Returns p(n), or 0 after writing the overflow text when p(n) does not fit in 64 bits.
// A negative n has no count: it gets its own text in the same place and 0 as well. The
// rows are set up for the first pass and filled as the contract at the head of the counter
// says; a pass that wraps is what tells that p(n) does not fit.
WIDEST_PLACE uint64_t Integer_Divide_M(int n)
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

    for (int m = 0; m < n + widest_vector; ++m) {
        a[m] = 1; // with parts of size 1 only, every m has one partition
        b[m] = 1;
    }
    if (!chosen_fill_rows(n)) {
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

#ifndef _WIN32
// Waits until the descriptor is ready for events (POLLIN, POLLOUT). A parent may leave a
// standard stream that it shares with the program in non-blocking mode; the mode is the
// parent's and stays as it is, and a read or write that finds the stream not ready waits
// here, so that the dialogue goes on as with a blocking stream. A closed or failed stream is
// ready at once: the read or write that follows says what it is.
static void wait_until_ready(int descriptor, short events)
{
    pollfd stream = {descriptor, events, 0};
    while (poll(&stream, 1, -1) < 0 && errno == EINTR) {
    }
}
#endif

// The next byte of standard input, or EOF at its end or when it cannot be read, which
// ferror(stdin) tells apart. Input that is not there yet on a non-blocking stream is waited
// for: the read then fails with EAGAIN, and the stream has lost nothing.
static int next_input_byte()
{
    int c = std::getchar();
#ifndef _WIN32
    while (c == EOF && std::ferror(stdin) && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        std::clearerr(stdin);
        wait_until_ready(STDIN_FILENO, POLLIN);
        c = std::getchar();
    }
#endif
    return c;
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
        c = next_input_byte();
    while (is_blank(c));
    if (c == EOF)
        return std::ferror(stdin) ? Read_result::error : Read_result::end;

    Token_text token;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        token.add(c);
        c = next_input_byte();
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
        c = next_input_byte();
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
        c = next_input_byte();
    }
    if (c == EOF && std::ferror(stdin))
        return Read_result::error;
    report_bad_token(token, out_of_range);
    return Read_result::bad_token;
}

#if defined(__GLIBC__) && defined(__GLIBCXX__)
// Writes the bytes of standard output's stream, all of them: a non-blocking stream that is
// full is waited on until it has room, and a write that takes part of them is followed by
// the rest. (glibc's own stream drops its buffer at a write that fails with EAGAIN.) Fewer
// bytes than size, with errno set, is a real failure, which the stream then reports.
static ssize_t write_standard_output(void *, const char *bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes + done, size - done);
        if (written > 0)
            done += static_cast<size_t>(written);
        else if (written < 0 && errno == EINTR)
            continue;
        else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            wait_until_ready(STDOUT_FILENO, POLLOUT);
        else
            break;
    }
    return static_cast<ssize_t>(done);
}
#endif

// Has standard output wait for a non-blocking descriptor rather than fail, and lose nothing
// (see write_standard_output). On glibc stdout becomes a stream of the program's own that
// writes so, and std::cout, which writes through the stream stdout was at start, writes
// through it too, as the standard streams are kept in step: one buffer, in the order of the
// writes. Elsewhere standard output stays as it is.
static void make_output_wait_when_full()
{
#if defined(__GLIBC__) && defined(__GLIBCXX__)
    const cookie_io_functions_t functions = {nullptr, write_standard_output, nullptr, nullptr};
    std::FILE *const stream = fopencookie(nullptr, "w", functions);
    if (stream == nullptr)
        return;
    // A terminal gets each line as it is written, as the C library's own stream gave it:
    // a stream without a descriptor of its own would otherwise keep whole cycles.
    if (isatty(STDOUT_FILENO))
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    stdout = stream;
    // Made in storage of its own and never destroyed: std::cout is flushed through it at
    // exit, after every static object is gone.
    using Stream_buffer = __gnu_cxx::stdio_sync_filebuf<char>;
    alignas(Stream_buffer) static unsigned char storage[sizeof(Stream_buffer)];
    std::cout.rdbuf(new (storage) Stream_buffer(stream));
#endif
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

// The variants of the counter this build has, widest first, and whether this processor runs
// each; the chooser takes the first that runs. The plain one, last, runs on every
// processor: it is the counter of a build for a processor family without vector passes, or
// by a compiler other than GCC and clang, of a 32-bit x86 program on a processor without
// SSE2, and of a build that names it (COUNTER_VARIANT=plain). An x86-64 processor always
// has SSE2, and an AArch64 one NEON, so they never reach it otherwise.
struct Counter_variant {
    const char *name;
    bool (*fill_rows)(int n);
    bool (*runs_here)();
};

static const Counter_variant counter_variants[] = {
#if defined(HAVE_VECTOR_PASS) && defined(__aarch64__)
    {"neon", neon::fill_rows, [] { return true; }},
#elif defined(HAVE_VECTOR_PASS)
    {"avx512", avx512::fill_rows, [] { return __builtin_cpu_supports(EIGHT_LANE_UNIT) != 0; }},
    {"avx2", avx2::fill_rows, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"sse2", sse2::fill_rows, [] { return __builtin_cpu_supports("sse2") != 0; }},
#endif
    {"plain", fill_rows_plain, [] { return true; }},
};

// The variant a build for measuring one width names (cmake -DCOUNTER_VARIANT=avx2); in other
// builds none (""), and the widest one the processor runs is taken.
#ifdef COUNTER_VARIANT
static const char *const wanted_variant = COUNTER_VARIANT;
#else
static const char *const wanted_variant = "";
#endif

// A build for the tests alone (-DSAY_COUNTER_VARIANT) names the variant it counts with on
// standard error at start, so that the tests can check the choice: a wrong one gives the
// same counts, only more slowly.
static void say_counter_variant(const Counter_variant &variant)
{
#ifdef SAY_COUNTER_VARIANT
    Error_line line;
    line.add("integer-splitting: counts with %s\n", variant.name);
    line.write();
#else
    (void)variant;
#endif
}

// Chooses the variant that fills the rows, once, at start. Returns false, after saying so on
// standard error, when the variant a build names cannot run here.
static bool choose_counter_variant()
{
#if defined(HAVE_VECTOR_PASS) && !defined(__aarch64__)
    __builtin_cpu_init();
#endif
    if (*wanted_variant == '\0') {
        for (const Counter_variant &variant : counter_variants) {
            if (variant.runs_here()) {
                chosen_fill_rows = variant.fill_rows;
                say_counter_variant(variant);
                break;
            }
        }
        return true;
    }

    for (const Counter_variant &variant : counter_variants) {
        if (std::strcmp(variant.name, wanted_variant) != 0)
            continue;
        if (!variant.runs_here()) {
            Error_line line;
            line.add("integer-splitting: this build counts with %s, which this processor "
                     "does not have\n", variant.name);
            line.write();
            return false;
        }
        chosen_fill_rows = variant.fill_rows;
        say_counter_variant(variant);
        return true;
    }
    Error_line line;
    line.add("integer-splitting: this build has no counter variant %s for this processor\n",
             wanted_variant);
    line.write();
    return false;
}

// ---------------------------------------------------------------------------------------
// Ready for the first query.
//
// A person types one number, and that query is the first of its process. Unprepared, it met
// a page fault at the rows' page, at clock() and at each page of printf's conversions, 13 us
// apiece on a virtual machine (AMD family 26 model 2), and fetched the counter's code from
// memory line by line: p(10) took 0.06 ms and p(416) 0.08 ms, where a later query takes 0.00
// and 0.01.

// What is done with a range of a module's code.
using Code_use = void (*)(unsigned char *start, size_t size);

#ifdef _WIN32
// Calls use on each executable section of the module (the program or a DLL) that holds
// address.
static void for_each_code_range_of_module_at(const void *address, Code_use use)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return;
    unsigned char *const base = reinterpret_cast<unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0)
            use(base + section->VirtualAddress, section->Misc.VirtualSize);
    }
}

// Has Windows read the pages into memory ahead of their use, where it can:
// PrefetchVirtualMemory came with Windows 8, and is looked up so that the program still
// starts on older Windows.
static void map_pages(unsigned char *start, size_t size)
{
    struct Memory_range { // WIN32_MEMORY_RANGE_ENTRY, which older headers lack
        void *start;
        SIZE_T size;
    };
    using Prefetch = BOOL(WINAPI *)(HANDLE, ULONG_PTR, Memory_range *, ULONG);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
        return;
    const auto prefetch = reinterpret_cast<Prefetch>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PrefetchVirtualMemory")));
    Memory_range range = {start, size};
    if (prefetch != nullptr)
        prefetch(GetCurrentProcess(), 1, &range, 0);
}
#elif defined(__linux__)
// Calls use on each executable segment of the loaded object (the program or a shared
// library) whose segments hold address.
static void for_each_code_range_of_module_at(const void *address, Code_use use)
{
    struct Search {
        uintptr_t address;
        Code_use use;
    } search = {reinterpret_cast<uintptr_t>(address), use};
    dl_iterate_phdr(
        [](dl_phdr_info *object, size_t, void *data) {
            const Search &search = *static_cast<const Search *>(data);
            bool holds_address = false;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = object->dlpi_phdr[i];
                const uintptr_t start = object->dlpi_addr + segment.p_vaddr;
                // An address below start wraps around to above the size.
                if (segment.p_type == PT_LOAD && search.address - start < segment.p_memsz)
                    holds_address = true;
            }
            if (!holds_address)
                return 0;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = object->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                    search.use(reinterpret_cast<unsigned char *>(object->dlpi_addr +
                                                                 segment.p_vaddr),
                               segment.p_memsz);
            }
            return 1;
        },
        &search);
}

// Takes the pages into the process's page tables now, from the page cache, as a read would
// (Linux 5.14 and later; an older kernel refuses the advice, and nothing is done then).
static void map_pages(unsigned char *start, size_t size)
{
#ifdef MADV_POPULATE_READ
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_READ);
#else
    (void)start;
    (void)size;
#endif
}
#else
static void for_each_code_range_of_module_at(const void *, Code_use) {}
static void map_pages(unsigned char *, size_t) {}
#endif

// Reads one byte in every 64, so that every cache line of the range is brought into the
// processor's caches.
static void read_into_caches(unsigned char *start, size_t size)
{
    unsigned char any = 0;
    for (size_t offset = 0; offset < size; offset += 64)
        any |= *static_cast<volatile unsigned char *>(start + offset);
    (void)any;
}

// Gets the program ready, before its title, for the first query to cost what a later one
// does. It computes nothing of any count, leaves the rows as a new program has them, all
// zeros, and writes nothing.
static void get_ready_for_queries()
{
    // The code of the program and of the C library (the module that holds stdout) mapped,
    // before the calls below run any of it.
    for_each_code_range_of_module_at(&rows, map_pages);
    for_each_code_range_of_module_at(stdout, map_pages);

    std::memset(&rows, 0, sizeof rows); // the zeros they hold, so that their pages are there

    // The conversions of the result and time lines, and clock(), once each.
    volatile int any_n = 0;
    volatile uint64_t any_count = 0;
    volatile double any_milliseconds = 0;
    char line[64];
    std::snprintf(line, sizeof line, "%d %" PRIu64 " %.2f", any_n, any_count,
                  any_milliseconds);
    (void)std::clock();

    // The program's code read into the caches, last, so that it is the freshest there: the
    // counter's first p(416) took 33 us with the code mapped alone, 18 us read as well.
    for_each_code_range_of_module_at(&rows, read_into_caches);
}

int main()
{
    if (!choose_counter_variant())
        return 1;
    choose_mark_encoding();
    get_ready_for_queries();
    make_output_wait_when_full();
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
        if (r != 0) {
            // Formatted here and handed to the stream whole: wine's C library writes a line
            // given to printf to a pipe at its line feed, inside the timed interval, and one
            // given to fputs only with the time line after it, as glibc writes both.
            char line[80];
            std::snprintf(line, sizeof line,
                          "The number of integer splitting p(%d) = %" PRIu64 " \n", n, r);
            std::fputs(line, stdout);
        }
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
