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
// Integer_Divide_M counts with two rows, a and b. When the pass for part size i starts, a[m]
// is the number of partitions of m into parts of at most i - 1, and b equals a (before the
// first pass, the one for i = 2, every m has one partition: parts of size 1 only). The pass
// makes, for every m from i to n,
//
//     b[m] = a[m] + a[m - i] + a[m - 2i] + ...    (every term a[m - k*i] with k*i <= m),
//
// the count of m with parts of at most i as the sum over k, the number of parts of size i,
// of the counts of m - k*i with parts of at most i - 1; then a takes b's entries i..n, and
// the entries below i keep their value. After the pass for i = n, a[n] is p(n).
//
// Any order of the additions gives the same counts: each b[m] is a sum of its own, of terms
// that are entries of a as they were when the pass started, and no sum made for one entry
// is used for another. So a pass may add an entry's terms in any order and grouping and make
// the entries in any order, as long as every term it reads is still a's entry from before.
//
// Watching b[n] finds every wrap: every count is at least 1 and grows with m, and every
// partial sum for m is at most the count of m, so at most that of n. If an addition anywhere
// in the pass wraps, the count of n with parts of at most i is past 2^64 - 1, and so is the
// sum for n, whose terms are all exact: its running sum wraps at one of its additions,
// whatever their order. So only the sum into b[n] is watched, and a pass that wraps stops
// before it changes a.
//
// The rows. Every call sets entries 0..n itself, so nothing is carried from one call to the
// next; the rows bound n to 999, and every n from 417 up overflows anyway. Before a lie
// zeros that nothing writes, as many as the widest vector has entries: the vector passes
// read them in the lanes of a term that reach below a[0], where they add nothing. (b comes
// first: with b just after a the plain passes ran 2 to 3% slower, likely because their
// stores into b then share the low 12 address bits with loads from a a few entries on.)
static const int row_size = 1000;
static const int zeros_before_a = 8;
struct Counter_rows {
    alignas(64) uint64_t b[row_size];
    uint64_t zeros[zeros_before_a];
    uint64_t a[row_size];
};
static Counter_rows rows;
uint64_t (&a)[row_size] = rows.a;
uint64_t (&b)[row_size] = rows.b;

// The plain passes, for every compiler and every processor, and the reference the vector
// passes are held against. For each multiple k*i, the row of a from 0 is added into b from
// k*i: the term a[m - k*i] of every m from k*i to n, as the sum is written out term by term
// (the term a[m] is in b[m] already, since the rows are equal when a pass starts). The
// watch: each addition into b[n] is one term, and a sum that comes out below what b[n] held
// is one that wrapped. A compiler may vectorise the row additions.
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
// vector extension, also in clang), compiled once for each width the processor may have.
// What follows is the contract of vector_pass; the passes by periods below make the same
// blocks from the same terms, only loaded otherwise.
//
// A pass makes the blocks of W entries that start at multiples of W, from the block that
// holds n down to the block that holds i (the entries below it keep their value), each once,
// as the sum of all its terms. Term k of the block at m0 is the W entries of a from m0 - k*i,
// one load, and the block has every term that has a lane at or above a[0]: k from 0 to
// (m0 + W - 1) / i. In the lanes where m - k*i is below 0 the load reads the zeros before a,
// which add nothing, so every lane gets exactly its own terms.
//
// Each block goes into both rows as soon as it is made, from the top down: its terms lie
// at or below its own entries, and the blocks below it read only entries below their own,
// so every term read is still a's entry from before the pass. The block that holds n is
// stored only up to n.
//
// The watch: before any block is stored, the sum for n is made on the side, one entry at a
// time, with a count of the times its 64-bit running sum wraps, which makes it exact in 128
// bits: at most 500 terms below 2^64 each cannot reach 2^128. The count is not zero exactly
// when the sum is past 2^64 - 1, that is, when the sum into b[n] wraps at some addition in
// whatever order the block makes them. (A pass where the number of terms times a[n] fits in
// 64 bits needs no side sum: no term is above a[n].) So the blocks are summed without
// checks, and a pass that wraps returns before it changes a.
//
// No helper takes or gives a vector by value: a vector argument wider than 16 bytes has had
// its calling convention changed between GCC versions, and GCC notes that at every such
// helper even though all of them are always inlined into the function of their width, where
// no vector crosses a call; that note is not one a diagnostic pragma controls.

template <int W> struct Vector_of {
    typedef uint64_t type __attribute__((vector_size(8 * W), aligned(8), may_alias));
};

#define ALWAYS_INLINE inline __attribute__((always_inline))

template <int W> ALWAYS_INLINE void load(typename Vector_of<W>::type &v, const uint64_t *p)
{
    v = *reinterpret_cast<const typename Vector_of<W>::type *>(p);
}

template <int W> ALWAYS_INLINE void add_load(typename Vector_of<W>::type &v, const uint64_t *p)
{
    v += *reinterpret_cast<const typename Vector_of<W>::type *>(p);
}

template <int W> ALWAYS_INLINE void store(uint64_t *p, const typename Vector_of<W>::type &v)
{
    *reinterpret_cast<typename Vector_of<W>::type *>(p) = v;
}

// Stores the first count lanes of v at p, 0 <= count <= W, and nothing after them: a half
// of the vector at a time, so at most one store for each halving of W.
template <int W>
ALWAYS_INLINE void store_first(uint64_t *p, const typename Vector_of<W>::type &v, int count)
{
    if constexpr (W == 1) {
        if (count == 1)
            *p = v[0];
    } else {
        if (count == W) {
            store<W>(p, v);
            return;
        }
        typename Vector_of<W / 2>::type low, high;
        std::memcpy(&low, &v, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char *>(&v) + sizeof low, sizeof high);
        if (count >= W / 2) {
            store<W / 2>(p, low);
            store_first<W / 2>(p + W / 2, high, count - W / 2);
        } else {
            store_first<W / 2>(p, low, count);
        }
    }
}

// Puts a finished block into both rows at once, as the contract above allows: b, the row
// the pass builds, and a, whose entries there no block below reads. The block that holds n
// goes in only up to n.
template <int W>
ALWAYS_INLINE void store_in_both_rows(int m0, const typename Vector_of<W>::type &v)
{
    store<W>(b + m0, v);
    store<W>(a + m0, v);
}

template <int W>
ALWAYS_INLINE void store_top_in_both_rows(int top, int n, const typename Vector_of<W>::type &v)
{
    store_first<W>(b + top, v, n - top + 1);
    store_first<W>(a + top, v, n - top + 1);
}

// True when the sum for n of the pass for part size i, which has at most `terms` terms, is
// past 2^64 - 1: the watch above. No term is above a[n], since the counts grow with m, so
// when `terms` times a[n] fits in 64 bits no addition can wrap and the side sum is skipped.
static ALWAYS_INLINE bool sum_for_n_wraps(int n, int i, int terms)
{
    uint64_t bound;
    if (!__builtin_mul_overflow(a[n], static_cast<uint64_t>(terms), &bound))
        return false;
    uint64_t sum = 0;
    uint64_t wraps = 0;
    for (int m = n; m >= 0; m -= i) {
        sum += a[m];
        wraps += sum < a[m];
    }
    return wraps != 0;
}

// The sum of the block at m0 with its terms terms, however many: two running sums keep two
// additions in flight.
template <int W>
ALWAYS_INLINE void block_sum(typename Vector_of<W>::type &sum, int m0, int i, int terms)
{
    typename Vector_of<W>::type other = {};
    load<W>(sum, a + m0);
    int k = 1;
    for (; k + 1 < terms; k += 2) {
        add_load<W>(sum, a + m0 - k * i);
        add_load<W>(other, a + m0 - (k + 1) * i);
    }
    if (k < terms)
        add_load<W>(sum, a + m0 - k * i);
    sum += other;
}

// The lowest block with `terms` terms, the lowest whose top entry reaches (terms - 1) * i;
// the blocks from there up to the lowest with terms + 1 have exactly `terms`.
template <int W> ALWAYS_INLINE int lowest_block_with(int terms, int i)
{
    return (terms - 1) * i / W * W;
}

// The blocks from m0 down that have `terms` terms, then those with fewer, down to the block
// that holds i, each run in straight code. (Each block from that one up has two terms or
// more.)
template <int W, int terms> ALWAYS_INLINE void blocks_down_from(int m0, int i)
{
    for (const int lowest = lowest_block_with<W>(terms, i); m0 >= lowest; m0 -= W) {
        typename Vector_of<W>::type sum;
        load<W>(sum, a + m0);
        for (int k = 1; k < terms; ++k)
            add_load<W>(sum, a + m0 - k * i);
        store_in_both_rows<W>(m0, sum);
    }
    if constexpr (terms > 2)
        blocks_down_from<W, terms - 1>(m0, i);
}

// Blocks with more terms than this are made by the loop of block_sum.
static const int most_straight_terms = 8;

// One pass for part size i, as the vector passes' contract above says: the watch first,
// then the blocks from the one that holds n down to the one that holds i, each in both rows
// as soon as it is made. Returns false, with a unchanged, when the sum into b[n] wraps.
template <int W> ALWAYS_INLINE bool vector_pass(int n, int i)
{
    static_assert(W - 1 <= zeros_before_a, "the lanes below a[0] read zeros");
    const int top = n / W * W; // the block that holds n
    const int top_terms = (top + W - 1) / i + 1;
    if (sum_for_n_wraps(n, i, top_terms))
        return false;
    typename Vector_of<W>::type sum;
    block_sum<W>(sum, top, i, top_terms);
    store_top_in_both_rows<W>(top, n, sum);

    // The blocks below, a run of those with the same number of terms at a time.
    int m0 = top - W;
    for (int terms = top_terms; terms > most_straight_terms; --terms) {
        for (const int lowest = lowest_block_with<W>(terms, i); m0 >= lowest; m0 -= W) {
            block_sum<W>(sum, m0, i, terms);
            store_in_both_rows<W>(m0, sum);
        }
    }
    blocks_down_from<W, most_straight_terms>(m0, i);
    return true;
}

// The passes for small part sizes in the widest vector, where nearly every term is a load
// that crosses a cache line: the same blocks with the same terms, but each term put together
// from the two aligned blocks of a that hold its entries, which are loaded once for all the
// terms that share them. Term k of a block starts (k*i) mod W entries below an aligned entry,
// so the shifts repeat every `period` terms (period * i is the first multiple of W): a period
// of terms from an aligned entry x reads the aligned blocks from x down to the one that
// holds the first entry of its last term, and its term j is the W entries from x - j*i of
// two neighbouring ones, the very entries one load from there gives. So every block gets
// the same sum as in vector_pass, its own terms from a as it was before the pass, and is
// stored in the same order; the terms of a block that make no whole period are loaded one by
// one. The watch is that of vector_pass, before any block is stored.
static constexpr int gcd_of(int x, int y) { return y == 0 ? x : gcd_of(y, x % y); }

// Adds lanes shift.. of the two vectors lower, upper side by side: one shuffle.
template <int W, int shift>
ALWAYS_INLINE void add_shifted(typename Vector_of<W>::type &sum,
                               const typename Vector_of<W>::type &lower,
                               const typename Vector_of<W>::type &upper)
{
    static_assert(W == 8 || W == 4, "a shuffle of two vectors of 8 or 4 entries");
    if constexpr (W == 8)
        sum += __builtin_shufflevector(lower, upper, shift, shift + 1, shift + 2, shift + 3,
                                       shift + 4, shift + 5, shift + 6, shift + 7);
    else
        sum += __builtin_shufflevector(lower, upper, shift, shift + 1, shift + 2, shift + 3);
}

// Adds terms j.. of a period, each to one of two running sums in turn; blocks[c] is the
// aligned block c*W entries below the period's first entry.
template <int W, int i, int j>
ALWAYS_INLINE void add_period_terms(typename Vector_of<W>::type *sums,
                                    const typename Vector_of<W>::type *blocks)
{
    constexpr int period = W / gcd_of(i, W);
    constexpr int c = (j * i + W - 1) / W; // the block that holds the term's first entry
    constexpr int shift = c * W - j * i;   // that entry's lane in it
    if constexpr (shift == 0) {
        sums[j % 2] += blocks[c];
    } else {
        add_shifted<W, shift>(sums[j % 2], blocks[c], blocks[c - 1]);
    }
    if constexpr (j + 1 < period)
        add_period_terms<W, i, j + 1>(sums, blocks);
}

// The sum of the block at m0, its terms by whole periods from the aligned blocks.
template <int W, int i>
ALWAYS_INLINE void block_sum_by_periods(typename Vector_of<W>::type &sum, int m0)
{
    typedef typename Vector_of<W>::type V;
    constexpr int period = W / gcd_of(i, W);
    constexpr int blocks_a_period = ((period - 1) * i + W - 1) / W + 1;
    const int terms = (m0 + W - 1) / i + 1;
    V sums[2] = {V{}, V{}};
    int k = 0;
    for (; k + period <= terms; k += period) {
        const uint64_t *x = a + m0 - k * i;
        V blocks[blocks_a_period];
        for (int c = 0; c < blocks_a_period; ++c)
            load<W>(blocks[c], x - c * W);
        add_period_terms<W, i, 0>(sums, blocks);
    }
    for (; k < terms; ++k)
        add_load<W>(sums[k % 2], a + m0 - k * i);
    sum = sums[0] + sums[1];
}

// One pass for part size i with the terms by periods, as above; the blocks and the watch
// are those of vector_pass.
template <int W, int i> ALWAYS_INLINE bool pass_by_periods(int n)
{
    static_assert(W <= zeros_before_a, "the aligned block below a[0] is zeros");
    const int top = n / W * W;
    if (sum_for_n_wraps(n, i, (top + W - 1) / i + 1))
        return false;
    typename Vector_of<W>::type sum;
    block_sum_by_periods<W, i>(sum, top);
    store_top_in_both_rows<W>(top, n, sum);
    for (int m0 = top - W; m0 >= i / W * W; m0 -= W) {
        block_sum_by_periods<W, i>(sum, m0);
        store_in_both_rows<W>(m0, sum);
    }
    return true;
}

// The part sizes whose passes go by periods, where that was measured to pay: with 8 entries
// a vector 2, 3, 4 and 6 (from 5 up the blocks of a period and the shuffles' lane lists
// crowd the registers, and the code of more such passes no longer stays in the processor's
// caches between calls); with 4 entries 2 and 3, where a shift takes one or two shuffles.
// With 2 entries a load crosses a cache line once in 8 terms at most: no pass by periods.
static constexpr bool goes_by_periods(int W, int i)
{
    return W == 8 ? i == 2 || i == 3 || i == 4 || i == 6 : W == 4 ? i == 2 || i == 3 : false;
}
static const int periods_below = 7; // above every part size that goes by periods

// The passes for part sizes from i up to periods_below - 1, or to n; false when one wraps.
template <int W, int i> ALWAYS_INLINE bool passes_by_periods_from(int n)
{
    if (i > n)
        return true;
    if (!(goes_by_periods(W, i) ? pass_by_periods<W, i>(n) : vector_pass<W>(n, i)))
        return false;
    if constexpr (i + 1 < periods_below)
        return passes_by_periods_from<W, i + 1>(n);
    return true;
}

template <int W> ALWAYS_INLINE bool vector_fill_rows(int n)
{
    int i = 2;
    if constexpr (goes_by_periods(W, 2)) {
        if (!passes_by_periods_from<W, 2>(n))
            return false;
        i = periods_below;
    }
    for (; i <= n; ++i) {
        if (!vector_pass<W>(n, i))
            return false;
    }
    return true;
}
#endif

#if defined(HAVE_VECTOR_PASS) && defined(__aarch64__)
// NEON, always there on AArch64: two entries a vector.
static bool fill_rows_neon(int n) { return vector_fill_rows<2>(n); }
#elif defined(HAVE_VECTOR_PASS)
// Each x86 width in a function compiled for it; the start of the program picks one. The
// 8-entry passes are compiled for AVX-512; a build for the tests alone
// (-DEIGHT_LANES_ON_AVX2) compiles the very same passes for AVX2 and runs them where AVX2
// is, so that they are proved on processors without AVX-512 as well.
#ifdef EIGHT_LANES_ON_AVX2
#define EIGHT_LANE_UNIT "avx2"
#else
#define EIGHT_LANE_UNIT "avx512f"
#endif
__attribute__((target(EIGHT_LANE_UNIT))) static bool fill_rows_avx512(int n)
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

// The rows are filled by the variant choose_counter_variant() picks at start, from the
// table beside it; the plain one until then.
static bool (*fill_rows)(int n) = fill_rows_plain;

// Returns p(n), or 0 after writing the overflow text when p(n) does not fit in 64 bits.
// A negative n has no count: it gets its own text in the same place and 0 as well. The
// rows are set up for the first pass and filled as the contract at the head of the counter
// says; a pass that wraps is what tells that p(n) does not fit.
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

// The variants of the counter this build has, widest first, and whether this processor runs
// each; the plain one, last, runs on every processor.
struct Counter_variant {
    const char *name;
    bool (*fill_rows)(int n);
    bool (*runs_here)();
};

static const Counter_variant counter_variants[] = {
#if defined(HAVE_VECTOR_PASS) && defined(__aarch64__)
    {"neon", fill_rows_neon, [] { return true; }},
#elif defined(HAVE_VECTOR_PASS)
    {"avx512", fill_rows_avx512, [] { return __builtin_cpu_supports(EIGHT_LANE_UNIT) != 0; }},
    {"avx2", fill_rows_avx2, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"sse2", fill_rows_sse2, [] { return __builtin_cpu_supports("sse2") != 0; }},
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
                fill_rows = variant.fill_rows;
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
        fill_rows = variant.fill_rows;
        say_counter_variant(variant);
        return true;
    }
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
