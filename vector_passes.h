// The counter's vector passes for one width: W entries a vector.
//
// This text is written once for every width. generationgFunction.cpp includes it once for
// each width the processor family has, inside the width's own namespace (avx512, avx2, sse2,
// neon) after setting that width's row of the table of widths there, and between pragmas
// that compile every function defined here for the width's unit (none for neon: AArch64
// always has it). So every function below,
// down to add_term, is compiled for the processor it runs on, under GCC and clang alike, and
// no function made for one width is ever linked into another: each width's copy has a name
// of its own. The text includes nothing itself; it takes from the file that includes it:
//
// - width, the width's row of the table of widths: W, the entries a vector, most_sums, the
//   same for every width of a processor family, and the values that differ by width
//   (columns_from, most_straight_terms), each with its reason beside the table;
// - the rows a and b, each with widest_vector zeros before entry 0 and a vector's worth of
//   entries past n, and row_size, the entries a row has for n;
// - side_sum_wraps(row, n, first, step) and sweep_sum_wraps(row, n, h), the watch below;
// - addition_asked(), load_asked(p, bytes), store_asked(p, bytes) and pass_made(i, pass),
//   the counting build's hooks: empty in the program; a build for the tests counts with
//   them what the passes ask for (below), and one for bench/pass_costs.py times the passes;
// - <algorithm>, <cstdint> and <utility> (std::min, std::max, std::swap,
//   std::integer_sequence).
//
// Each pass reads the row `from` and writes the row `to`; the next pass reads `to`. What
// every kind of pass promises:
//
// - Each entry m it writes, from i up to n, is the sum of its own terms from[m - k*i], all
//   read from `from`, which no pass writes while another reads it. A window, one load of W
//   entries, is a term for W lanes; where m - k*i is below 0 it reads the zeros before the
//   row, which add nothing, so every lane gets exactly its own terms. Lanes past n are
//   entries past n: their sums read entries up to n + W - 1, the vector's worth the rows
//   hold past n, and no entry up to n reads them (every term of m lies at or below m).
// - The entries below i are right already: the row was written last by the pass for i - 2,
//   which left p(m) in its entries up to i - 2 (m has no part above m), and fill_rows copies
//   p(i - 1) from `from`. A block's lanes below i have one term, from[m] = p(m).
// - Every addition goes through add_term, the barrier, whose empty asm makes the sum it
//   leaves opaque to the compiler. That is what keeps each count a sum of its own: the
//   passes make the sums of different entries side by side from the same windows, and a
//   compiler that sees two of them start alike makes the common part once. Without the
//   barrier GCC -O3 added two windows once and put that sum into several blocks (9 vector
//   additions where 16 were needed): a sum made for one entry used for another. The counts
//   would come out the same (a shared partial sum has the same value, and the watch still
//   holds, such a sum being at most each of its entries' counts); what breaks is the
//   contract that each count is a sum of its own terms,
//   by which the tests hold the additions the machine makes to those the code asks for.
//   add_term is also where those are counted, in a build for the tests (addition_asked());
//   the tests hold the vector additions the machine executes to that count exactly
//   (tests/count_additions.py), so an addition made outside add_term, or one the compiler
//   saved, shows.
// - The watch: before the pass, unless row[n] times the number of its terms fits in 64 bits
//   (then no sum of the pass can wrap), the sum for n is made on the side, one entry at a
//   time, noting whether its 64-bit running sum ever wraps. Its terms are exact and none is
//   negative, so it wraps exactly when the count of n with parts of at most i is past
//   2^64 - 1, which is so whenever any sum of the pass would wrap (the head of the counter
//   says why), whatever the order of the pass's additions. So the blocks are summed without
//   checks, and a pass that would wrap returns before it writes. The sweep's sum for n, with
//   its own terms, is watched alike (sweep_sum_wraps).
//
// The kinds of pass (pass_for chooses, from the thresholds below):
//
// - chains of blocks: blocks of W entries L = lcm(W, i) apart share their windows, for the
//   small part sizes, where n has many multiples of i;
// - single blocks, where a chain of blocks would have too few blocks;
// - columns: the entries rho, rho + i, rho + 2i, ... of one residue rho, W residues a
//   vector, each window loaded once for all the column's entries above it; for the middle
//   part sizes; long columns, in sets of outputs, where a column has more entries than the
//   registers hold;
// - the sweep: every part size from n/3 + 1 up in one pass, where a partition has at most
//   two parts so large.
//
// Which kind runs for which n and i is printed from this code by the counting build:
// tests/count_additions.py shows it for each n it counts (HACKING.md says how).
//
// Each kind of pass is made at one place, so inlined once: fill_rows inlines vector_pass,
// which reaches each kind below the sweep once, and runs the sweep itself. The chains of
// blocks are one function for each distance D between the blocks that share windows (1, 2,
// ... up to W); single blocks (pass_by_blocks) and the sweep (sweep) one function each; the
// columns and long columns call functions of their own, compiled once each: short_columns<J>
// for each count J of a column's outputs up to most_column_outputs, and long_columns. A pass
// of either kind makes each of its columns short or in sets by the column's own count of
// outputs (columns()), which differs by one between its columns. The loop bodies
// each unrolls are its own. No function takes or gives a vector by value: GCC notes at
// every such function, inlined or not, that the calling convention of vectors wider than
// 16 bytes changed.

// The width's row of the table of widths, by the names the passes use.
static constexpr int W = width.W;
static constexpr int most_sums = width.most_sums;
static constexpr int columns_from = width.columns_from;
static constexpr int most_straight_terms = width.most_straight_terms;

// A vector of W entries as the passes hold it: sums and windows in registers, and in the
// frame where the compiler spills them, at the alignment of their own size. The rows are
// read and written through Row_vector, the same vector at the alignment of one entry, since
// a window starts at any entry. (With the row's alignment on the sums too, clang's builds
// with AddressSanitizer give such a sum a frame slot aligned to 16 bytes and move it to and
// from the barrier's asm with a 64-byte aligned move, which faults.)
typedef uint64_t Vector __attribute__((vector_size(8 * W)));
typedef uint64_t Row_vector __attribute__((vector_size(8 * W), aligned(8), may_alias));

// Where the kinds of pass take over, and how far their unrolled code goes, beside the values
// of the table of widths: each decision stands once, and pass_for below is the choice made
// from them. Each says whether it is needed for the sums to be exact or was measured
// (bench/compare_counters.py; any measured value keeps the sums exact, and the tests hold
// whatever it is).
//
// Needed: the lanes of a window reach W - 1 entries below entry 0, into the zeros before
// the rows.
static_assert(W <= widest_vector, "the lanes below entry 0 read the zeros before the row");
// The outputs a column holds in registers: with the window it adds, all but two of twice
// most_sums registers; 13 in the 16 of x86-64's units (AVX-512 and AArch64 have 32, and 29
// outputs there were no faster), 5 in the 8 of 32-bit x86; a limit of the registers.
static constexpr int most_column_outputs = 2 * most_sums - 3;
// Columns with more outputs than that (long columns, made in sets of most_sums) against
// chains of blocks, by D = W / gcd(W, i), the distance in terms between the blocks of a
// chain that share windows: measured. With D = 1 a window is shared by as many blocks as
// by the outputs of a set, and the chains of blocks stay.
static constexpr int long_columns_from(int D)
{
    return D == 1 ? row_size : D == 2 ? 6 : 5;
}
// Chains of blocks against single blocks: a chain of blocks where it has at least this
// many blocks; measured.
static constexpr int fewest_blocks_a_chain = 4;
// A group of R blocks D terms apart unrolls the (R - 1) * D windows its upper blocks take
// alone; R * D is kept to this many: measured (32 was slower, and larger).
static constexpr int most_windows_unrolled = 16;

// The sweep takes every part size from this one up, in one pass. Needed: no three of them
// fit in n (the sweep makes none and one and two parts from there up), and the passes below
// it start at i = 2. Measured: from n/3 + 1 the sweep's extra additions cost less than the
// passes it saves; from n/2 + 1 (no pair fits) the query was 1.13x slower at n = 416 and
// 1.23x at 100 with 8 lanes.
static constexpr int sweep_from(int n)
{
    return std::max(n / 3 + 1, 2);
}

// The kinds of pass, as pass_for names them, and as the counting build prints them.
enum class Pass { chains_of_blocks, single_blocks, columns, long_columns, sweep };
static constexpr const char *name_of(Pass pass)
{
    return pass == Pass::chains_of_blocks ? "chains of blocks"
           : pass == Pass::single_blocks  ? "single blocks"
           : pass == Pass::columns        ? "columns"
           : pass == Pass::long_columns   ? "long columns"
                                          : "sweep";
}

// D of the chains of blocks for part size i: W / gcd(W, i), from the trailing zeros of i.
static constexpr int chain_distance(int i)
{
    return W >> std::min(__builtin_ctz(static_cast<unsigned>(i)), __builtin_ctz(W));
}

// The blocks of the longest chain for part size i: from the block that holds n down to the
// one that holds i, L = D * i entries apart.
static constexpr int blocks_a_chain(int n, int i)
{
    return (n / W * W - i / W * W) / (chain_distance(i) * i) + 1;
}

// The kind of pass that pays for this n and part size i: the sweep from sweep_from(n) up;
// below it columns from columns_from, where a column's outputs fit the registers or long
// columns pay; else single blocks where a chain of blocks would be short; else chains of
// blocks. (Columns make every residue for any part size: where i is below W, the one column
// at i - W reaches below entry 0, into the zeros.)
static constexpr Pass pass_for(int n, int i)
{
    if (i >= sweep_from(n))
        return Pass::sweep;
    if (i >= columns_from && n / i <= most_column_outputs)
        return Pass::columns;
    if (i >= columns_from && i >= long_columns_from(chain_distance(i)))
        return Pass::long_columns;
    if (blocks_a_chain(n, i) < fewest_blocks_a_chain)
        return Pass::single_blocks;
    return Pass::chains_of_blocks;
}

// The blocks in a group of a chain of blocks whose blocks are D terms apart: as many sums as
// the registers hold, the unrolled windows kept short, a power of two (the last blocks of a
// chain go in groups of R/2, R/4, ..., 1).
static constexpr int blocks_a_group(int D)
{
    return std::min(most_sums, most_windows_unrolled / D);
}
static_assert((most_sums & (most_sums - 1)) == 0 &&
                  (most_windows_unrolled & (most_windows_unrolled - 1)) == 0,
              "the groups of blocks halve down to one (D is a power of two)");
// The loops over a group's blocks, its windows D apart, a set's outputs and the sweep's
// blocks are unrolled by "#pragma GCC unroll 8", a column's outputs by "unroll 16": the
// counts must cover what those loops run to, or the sums would go through memory.
static_assert(most_sums <= 8 && W <= 8 && most_straight_terms <= 8,
              "#pragma GCC unroll 8 covers the sums, D and a straight block's terms");
static_assert(most_column_outputs + 1 <= 16, "#pragma GCC unroll 16 covers a column's windows");

#define ALWAYS_INLINE inline __attribute__((always_inline))
// A function compiled once: never inlined, and never cloned for constant arguments; with
// WIDTH_PLACE, which the including file sets for each width (where the code lies).
#if defined(__clang__)
#define ONE_COPY __attribute__((noinline)) WIDTH_PLACE
#else
#define ONE_COPY __attribute__((noinline, noclone)) WIDTH_PLACE
#endif

// Makes the compiler hold v in registers, as they are at this point, and forget what it
// knows of their value. A vector wider than the unit's registers (the 8-lane code compiled
// for AVX2, in the tests: VECTOR_IN_TWO_REGISTERS) is two of them.
static ALWAYS_INLINE void in_registers(Vector &v)
{
#if defined(__aarch64__)
    __asm__("" : "+w"(v));
#elif defined(VECTOR_IN_TWO_REGISTERS)
    typedef uint64_t Half __attribute__((vector_size(sizeof(Vector) / 2), may_alias));
    Half *halves = reinterpret_cast<Half *>(&v);
    __asm__("" : "+v"(halves[0]), "+v"(halves[1]));
#else
    __asm__("" : "+v"(v));
#endif
}

// v = the window at p, loaded once into registers: the compiler would otherwise load it
// again as the memory operand of each addition that takes it.
static ALWAYS_INLINE void load(Vector &v, const uint64_t *p)
{
    v = *reinterpret_cast<const Row_vector *>(p);
    in_registers(v);
    load_asked(p, sizeof v);
}

static ALWAYS_INLINE void store(uint64_t *p, const Vector &v)
{
    *reinterpret_cast<Row_vector *>(p) = v;
    store_asked(p, sizeof v);
}

// sum += term, an addition of its own (see above), made in a local: an asm operand that is
// an element of an array keeps the array in memory.
static ALWAYS_INLINE void add_term(Vector &sum, const Vector &term)
{
    Vector result = sum + term;
    in_registers(result);
    sum = result;
    addition_asked();
}

// Adds the `count` windows below p, from p - i down, each i below the one before, into every
// one of N sums: two a turn, the first of a turn into `first`'s sums, the second into
// `second`'s (the same sums, or a second set of sums of the same entries, for more additions
// in flight).
template <int N>
static ALWAYS_INLINE void add_windows_below(Vector (&first)[N], Vector (&second)[N],
                                            const uint64_t *p, int i, int count)
{
    Vector window, next;
    for (; count >= 2; count -= 2) {
        p -= i;
        load(window, p);
        p -= i;
        load(next, p);
#pragma GCC unroll 8
        for (int s = 0; s < N; ++s) {
            add_term(first[s], window);
            add_term(second[s], next);
        }
    }
    if (count == 1) {
        p -= i;
        load(window, p);
#pragma GCC unroll 8
        for (int s = 0; s < N; ++s)
            add_term(first[s], window);
    }
}

// The pass by chains of blocks: the blocks of W entries that start at multiples of W, from
// the block that holds n down to the block that holds i, each the sum of all its terms. Term
// k of the block at m0 is the window from m0 - k*i, and the block has every term with a lane
// at or above entry 0: k from 0 to (m0 + W - 1) / i. Each window is loaded once for several
// blocks. Blocks L = lcm(W, i) apart have the same windows: term k of the block at
// m0 - L is the window from m0 - L - k*i = m0 - (k + D)*i, D = L / i, term k + D of the block
// at m0. So a group of R blocks m0, m0 - L, ..., m0 - (R - 1)*L loads window k, from
// m0 - k*i, once for k = 0, 1, ... up to the top block's last term, and adds it into the sum
// of every block r with r*D <= k: block r gets its terms 0, 1, ... each once, and all of
// them, its last being the top block's last less r*D. Each block has sums of its own (two
// in a small group, for more additions in flight); only the loads are shared.
//
// The group of R blocks whose top block is at `top` (from + m0), its sums stored from `out`
// (to + m0) down, the top block having `terms` terms.
template <int R, int D>
static ALWAYS_INLINE void group_of_blocks(const uint64_t *top, uint64_t *out, int i, int terms)
{
    constexpr int sets = R < 4 ? 2 : 1;
    Vector sums[sets][R], window;
    // Windows 0 to (R - 1) * D, all but the last taken by the upper blocks alone: window r*D
    // is block r's first term and goes into the blocks above it, the D - 1 after it go into
    // blocks 0 to r. p walks down to each window in turn.
    const uint64_t *p = top;
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        if (r > 0)
            p -= i;
        load(sums[0][r], p);
#pragma GCC unroll 8
        for (int q = 0; q < r; ++q)
            add_term(sums[0][q], sums[0][r]);
        if (r < R - 1) {
#pragma GCC unroll 8
            for (int d = 1; d < D; ++d) {
                p -= i;
                load(window, p);
#pragma GCC unroll 8
                for (int q = 0; q <= r; ++q)
                    add_term(sums[0][q], window);
            }
        }
    }
    if constexpr (sets == 2) {
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
            sums[1][r] = Vector{};
    }
    // The windows every block takes.
    add_windows_below(sums[0], sums[sets - 1], p, i, terms - 1 - (R - 1) * D);
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        if constexpr (sets == 2)
            add_term(sums[0][r], sums[1][r]);
        store(out - r * D * i, sums[0][r]);
    }
}

// The last `count` blocks of a chain, fewer than 2 * R, the top one at m, in groups of R,
// R/2, ..., 1.
template <int R, int D>
static ALWAYS_INLINE void last_blocks(int count, const uint64_t *from, uint64_t *to, int m,
                                      int i, int terms)
{
    if (count >= R) {
        group_of_blocks<R, D>(from + m, to + m, i, terms);
        m -= R * D * i;
        terms -= R * D;
        count -= R;
    }
    if constexpr (R > 1)
        last_blocks<R / 2, D>(count, from, to, m, i, terms);
}

// The blocks from the one that holds n down to the one that holds i, as L / W chains of
// blocks L apart, each from its top block down in groups of R.
template <int D>
static ALWAYS_INLINE void pass_by_chains_of_blocks(const uint64_t *from, uint64_t *to, int n,
                                                   int i)
{
    constexpr int R = blocks_a_group(D);
    const int top = n / W * W, lowest = i / W * W, L = D * i;
    for (int m0 = top; m0 > top - L && m0 >= lowest; m0 -= W) {
        int m = m0, blocks = (m0 - lowest) / L + 1, terms = (m0 + W - 1) / i + 1;
        for (; blocks >= R; blocks -= R, m -= R * L, terms -= R * D)
            group_of_blocks<R, D>(from + m, to + m, i, terms);
        if constexpr (R > 1)
            last_blocks<R / 2, D>(blocks, from, to, m, i, terms);
    }
}

// The pass by single blocks, where the others do not pay: the same blocks, each loading its
// own windows; the blocks with most_straight_terms terms or fewer in straight code (below).

// The blocks from m0 down that have `terms` terms, then those with fewer, down to the block
// that holds i (the lowest with two terms): the lowest block with `terms` terms is the lowest
// whose top entry reaches (terms - 1) * i.
template <int terms>
static ALWAYS_INLINE void blocks_down_from(const uint64_t *from, uint64_t *to, int m0, int i)
{
    for (const int lowest = (terms - 1) * i / W * W; m0 >= lowest; m0 -= W) {
        Vector sum, window;
        load(sum, from + m0);
#pragma GCC unroll 8
        for (int k = 1; k < terms; ++k) {
            load(window, from + m0 - k * i);
            add_term(sum, window);
        }
        store(to + m0, sum);
    }
    if constexpr (terms > 2)
        blocks_down_from<terms - 1>(from, to, m0, i);
}

static ALWAYS_INLINE void pass_by_blocks(const uint64_t *from, uint64_t *to, int n, int i)
{
    int m0 = n / W * W;
    for (; m0 >= i / W * W; m0 -= W) {
        const int terms = (m0 + W - 1) / i + 1;
        if (terms <= most_straight_terms)
            break;
        group_of_blocks<1, 1>(from + m0, to + m0, i, terms);
    }
    if constexpr (most_straight_terms > 1)
        blocks_down_from<most_straight_terms>(from, to, m0, i);
}

// The pass by columns: W residues rho..rho + W - 1 below i and the entries j*i above them,
// j = 1..J, the outputs of the column (the row laid out in lines of i entries, a column of
// W of them). Lane l of output j, entry rho + l + j*i, is the sum of lane l of the windows
// from rho + j'*i, j' = j, j - 1, ..., 0: its own terms, all of them (the next would be
// below 0, as rho + l < i). So a column loads each window once, top down, and adds it into
// every output above it; output j starts from its own window and adds the lower ones in
// turn, so no two outputs share a partial sum. The columns start at rho = 0, W, 2W, ...
// and, where W does not divide i, at i - W, which makes again, the same, the entries it
// shares with the one before.
//
// `count` columns of J outputs, the first at rho (from + rho, to + rho), W apart, each with
// its outputs in registers.
template <int J>
ONE_COPY static void short_columns(const uint64_t *from, uint64_t *to, int count, int i)
{
    for (; count > 0; --count, from += W, to += W) {
        Vector sums[J], window;
#pragma GCC unroll 16
        for (int j = J; j >= 0; --j) {
            load(window, from + j * i);
#pragma GCC unroll 16
            for (int above = J; above > j; --above)
                add_term(sums[above - 1], window);
            if (j > 0)
                sums[j - 1] = window;
        }
#pragma GCC unroll 16
        for (int j = 1; j <= J; ++j)
            store(to + j * i, sums[j - 1]);
    }
}

// A column with more outputs than the registers hold is made in sets of outputs, each loading
// the windows it takes: the set of S outputs lo..lo + S - 1 takes windows lo + S - 1 down to
// lo, each starting its output and going into the outputs above it, then windows lo - 1 down
// to 0, which every output of the set takes.
template <int S>
static ALWAYS_INLINE void set_of_outputs(const uint64_t *from, uint64_t *to, int i, int lo)
{
    Vector sums[S];
    // p walks down to each window in turn.
    const uint64_t *p = from + (lo + S) * i;
#pragma GCC unroll 8
    for (int s = S - 1; s >= 0; --s) {
        p -= i;
        load(sums[s], p);
#pragma GCC unroll 8
        for (int above = s + 1; above < S; ++above)
            add_term(sums[above], sums[s]);
    }
    add_windows_below(sums, sums, p, i, lo);
    uint64_t *out = to + lo * i;
#pragma GCC unroll 8
    for (int s = 0; s < S; ++s, out += i)
        store(out, sums[s]);
}

// `count` long columns, as short_columns: their outputs from lo up to J, in sets of
// most_sums.
ONE_COPY static void long_columns(const uint64_t *from, uint64_t *to, int count, int i, int lo,
                                  int J)
{
    for (; count > 0; --count, from += W, to += W) {
        for (int set = lo; set <= J; set += most_sums)
            set_of_outputs<most_sums>(from, to, i, set);
    }
}

// short_columns<J> for J = 1 to most_column_outputs, by J - 1.
typedef void Short_columns(const uint64_t *from, uint64_t *to, int count, int i);
template <int... J> struct Short_columns_table {
    static constexpr Short_columns *with[] = {&short_columns<J + 1>...};
};
template <int... J>
static constexpr Short_columns_table<J...> short_columns_table(std::integer_sequence<int, J...>)
{
    return {};
}
static constexpr auto short_columns_with =
    short_columns_table(std::make_integer_sequence<int, most_column_outputs>{});

// The columns at rho, rho + W, ... below end, each with J outputs. Of a long column, the
// lowest outputs, as many as leave sets of most_sums above them, are made as a short one: from
// most_column_outputs - most_sums + 1 to most_column_outputs of them.
static ALWAYS_INLINE void columns(int J, const uint64_t *from, uint64_t *to, int rho, int end,
                                  int i)
{
    if (rho >= end)
        return;
    const int count = (end - rho + W - 1) / W;
    const int fewest_lowest = most_column_outputs - most_sums + 1;
    const int lowest =
        J <= most_column_outputs ? J : J - (J - fewest_lowest) / most_sums * most_sums;
    short_columns_with.with[lowest - 1](from + rho, to + rho, count, i);
    if (lowest < J)
        long_columns(from + rho, to + rho, count, i, lowest + 1, J);
}

// The column at rho has (n - rho) / i outputs: n / i up to rho = n - (n / i) * i, one fewer
// above; `all_outputs` is where the columns with one fewer start.
static ALWAYS_INLINE void pass_by_columns(const uint64_t *from, uint64_t *to, int n, int i)
{
    const int outputs = n / i, whole = i / W * W;
    const int all_outputs = std::min(whole, (n - outputs * i) / W * W + W);
    columns(outputs, from, to, 0, all_outputs, i);
    columns(outputs - 1, from, to, all_outputs, whole, i);
    if (whole < i)
        columns((n - i + W) / i, from, to, i - W, i - W + 1, i);
}

// The sweep of the part sizes from h up, all in one, where no three of them fit in n
// (3h > n). After the passes below h, from[x] counts the partitions of x with parts below h,
// the final count where x < h. A partition of m has at most two parts from h up: none, one
// (i), or two (i <= i'), so the count of m is
//
//     from[m] + sum over i >= h of from[m - i] + sum over h <= i <= i' of from[m - i - i']
//   = from[m] + Q(m - h) + sum over i = h .. m/2 of Q(m - 2i),
//
// Q(y) = from[0] + ... + from[y] (0 where y < 0): the terms i' = i, i + 1, ... of the pair
// with smaller part i are from[m - 2i] down to from[0]. Every term is its own: one for each
// way of choosing the parts from h up, read from the row the pass for h - 1 left, which no
// pass of the sweep writes. Block m0 is made so: window t is term "from[t]" of every lane
// (lane l reads from[t + l]), so the windows from 1 - W up to y, added in turn, are Q(y + l)
// in lane l; lanes whose terms lie below entry 0 read zeros, and lanes past n reach entries
// past n only. Each block makes its own Q twice over: once bottom-up, adding the running
// sum into a sum of pairs at every y = m0 - 2i, and once top-down from m0 - h for the one
// part, into the sum that starts at from[m0]; nothing made for one block goes into another.
// The watch is exact: every partial sum of an entry is at most its count, at most p(n), and
// the side sum of n's terms (sweep_sum_wraps) says if p(n) fits.
//
// R blocks in a row, at m0, m0 + W, ..., share their windows: block r has its last pair at
// m0 + W*r - 2h and its last single at m0 + W*r - h, so the W windows above block r - 1's go
// into it and the blocks above it alone.
template <int R>
static ALWAYS_INLINE void sweep_blocks(const uint64_t *from, uint64_t *to, int m0, int h)
{
    Vector sums[R], pairs[R], window;
    {
        Vector once[R];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            once[r] = Vector{};
            pairs[r] = Vector{};
        }
        // Two windows a turn: t, odd, then t + 1, even, a point of the pairs.
        int t = 1 - W;
        const int lowest_last = m0 - 2 * h;
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            for (; t + 1 <= lowest_last + W * r; t += 2) {
                load(window, from + t);
#pragma GCC unroll 8
                for (int q = r; q < R; ++q)
                    add_term(once[q], window);
                load(window, from + t + 1);
#pragma GCC unroll 8
                for (int q = r; q < R; ++q) {
                    add_term(once[q], window);
                    add_term(pairs[q], once[q]);
                }
            }
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
        load(sums[r], from + m0 + W * r);
    int s = m0 + W * (R - 1) - h;
#pragma GCC unroll 8
    for (int r = R - 1; r > 0; --r) {
        for (int t = 0; t < W && s >= 1 - W; ++t, --s) {
            load(window, from + s);
#pragma GCC unroll 8
            for (int q = r; q < R; ++q)
                add_term(sums[q], window);
        }
    }
    for (; s >= 1 - W; --s) {
        load(window, from + s);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r)
            add_term(sums[r], window);
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        add_term(sums[r], pairs[r]);
        store(to + m0 + W * r, sums[r]);
    }
}

// The blocks of the sweep, from the one that holds h up to the one that holds n, in groups
// of half most_sums (each block holds two sums), then one at a time.
static ALWAYS_INLINE void sweep(const uint64_t *from, uint64_t *to, int n, int h)
{
    constexpr int R = most_sums / 2;
    const int top = n / W * W;
    int m0 = h / W * W;
    for (; m0 + W * (R - 1) <= top; m0 += W * R)
        sweep_blocks<R>(from, to, m0, h);
    for (; m0 <= top; m0 += W)
        sweep_blocks<1>(from, to, m0, h);
}

// The pass by chains of blocks for part size i, whose blocks are `distance` terms apart: D
// runs through the powers of two from 1 up to W, the distances there are.
template <int D>
static ALWAYS_INLINE void pass_by_chains(const uint64_t *from, uint64_t *to, int n, int i,
                                         int distance)
{
    constexpr int wider = std::min(2 * D, W);
    if constexpr (wider > D) {
        if (distance > D) {
            pass_by_chains<wider>(from, to, n, i, distance);
            return;
        }
    }
    pass_by_chains_of_blocks<D>(from, to, n, i);
}

// One pass below the sweep, of the kind pass_for chose; each kind is reached from this one
// place, so inlined once.
static ALWAYS_INLINE void vector_pass(const uint64_t *from, uint64_t *to, int n, int i,
                                      Pass pass)
{
    switch (pass) {
    case Pass::columns:
    case Pass::long_columns:
        pass_by_columns(from, to, n, i);
        break;
    case Pass::single_blocks:
        pass_by_blocks(from, to, n, i);
        break;
    default: // Pass::chains_of_blocks
        pass_by_chains<1>(from, to, n, i, chain_distance(i));
    }
}

// The passes from i = 2 up, the rows taking turns, each of the kind pass_for chooses, until
// the sweep makes the rest; p(n) goes into a[n]. False when a sum for n wraps. (n = 0 and 1
// need no pass: a[n] holds 1.)
ONE_COPY static bool fill_rows(int n)
{
    uint64_t *from = a, *to = b;
    int i = 2;
    for (Pass pass; (pass = pass_for(n, i)) != Pass::sweep; ++i) {
        if (side_sum_wraps(from, n, n - i, i))
            return false;
        vector_pass(from, to, n, i, pass);
        pass_made(i, pass);
        to[i - 1] = from[i - 1];
        std::swap(from, to);
    }
    if (n >= 2) {
        if (sweep_sum_wraps(from, n, i))
            return false;
        sweep(from, to, n, i);
        pass_made(i, Pass::sweep);
        a[n] = to[n];
    }
    return true;
}

#undef ALWAYS_INLINE
#undef ONE_COPY
