// The ticks of the time-stamp counter each pass of the counter takes, and those of one of
// its width's vector additions, loads and stores made alone, for bench/pass_costs.py, which
// builds it on x86-64: the program source COUNTER_SOURCE built with SAY_PASS_TICKS (its hook
// reads the counter after every pass) and the variant's COUNTER_VARIANT, included whole in
// the namespace program by bench/counter_timer.cpp as the Release build compiles it, and
// TIMED_WIDTH, the namespace of the variant's width (avx512, avx2 or sse2), and TIMED_BYTES,
// the bytes of its vector.
//
//     pass_ticks RUNS CALLS N...
//         After a tenth of a second of queries, which brings the core to its speed, RUNS
//         runs, each printing, in lines that begin with "RUN":
//         - "vector BYTES PARTS ADDITIONS": the bytes of a vector of the width, the parts it
//           is moved in and the additions of the unit's registers one vector addition is;
//         - the ticks of one operation of the width alone, each the least over many loops
//           of 16 of them: "addition TICKS", one addition of the unit's registers, and
//           "load PLACE TICKS" and "store PLACE TICKS", one load or store of a part at each
//           of the 8 places an entry takes in a 64-byte line;
//         - "hook TICKS...": CALLS times the ticks of the hook alone, its own reading of the
//           counter and what it keeps, which every pass's ticks hold once;
//         - for each N: "pass N I KIND" for each pass of its query (the part size it starts
//           at and its kind), then CALLS queries of N, each a line "ticks N TICKS...", the
//           ticks of its passes in turn, then "whole N TICKS...", the ticks of CALLS queries
//           of N made by the counter without the hook (the namespace unhooked: the source
//           built as the program is, bench/counter_timer.cpp linked in), each read alone.

#include "counter_timer.cpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace width = program::TIMED_WIDTH;
namespace unhooked {
uint64_t count(int n);
bool choose();
} // namespace unhooked

// The additions of the unit's registers one addition of a vector is: two of AVX2's for the
// 8-lane code built for AVX2.
#if defined(EIGHT_LANES_ON_AVX2)
static const int additions_a_vector = sizeof(width::Vector) / 32;
#else
static const int additions_a_vector = 1;
#endif
static const size_t part = std::min(sizeof(width::Vector), program::widest_move);

// The instructions of the width's code (TIMED_BYTES, the bytes of its vector): SSE2's own;
// AVX's on 32-byte registers, and in the 8-lane code built for AVX2 on the parts the
// compiler moves; AVX-512's on 64-byte registers. MOVE loads or stores a part, unaligned,
// in MOVE_REGISTER; ADD_INTO adds 64-bit lanes in the registers the width adds in.
static_assert(sizeof(width::Vector) == TIMED_BYTES, "TIMED_BYTES is the width's vector");
#if TIMED_BYTES == 16
#define MOVE "movdqu"
#define MOVE_REGISTER "xmm"
#define ADD_INTO(k) "paddq %%xmm8, %%xmm" #k "\n\t"
#define AFTER_VECTORS ""
#else
#if TIMED_BYTES == 32 || (defined(EIGHT_LANES_ON_AVX2) && defined(__clang__))
#define MOVE "vmovdqu"
#define MOVE_REGISTER "ymm"
#elif defined(EIGHT_LANES_ON_AVX2)
#define MOVE "vmovdqu"
#define MOVE_REGISTER "xmm"
#else
#define MOVE "vmovdqu64"
#define MOVE_REGISTER "zmm"
#endif
#if TIMED_BYTES == 32 || defined(EIGHT_LANES_ON_AVX2)
#define ADD_REGISTER "ymm"
#else
#define ADD_REGISTER "zmm"
#endif
#define ADD_INTO(k) "vpaddq %%" ADD_REGISTER "8, %%" ADD_REGISTER #k ", %%" ADD_REGISTER #k "\n\t"
#define AFTER_VECTORS "vzeroupper\n\t"
#endif
static_assert(part == (MOVE_REGISTER[0] == 'x' ? 16 : MOVE_REGISTER[0] == 'y' ? 32 : 64),
              "MOVE moves a part as the compiler moves it");
#define LOAD_INTO(k, at) MOVE " " #at "(%[p]), %%" MOVE_REGISTER #k "\n\t"
#define STORE_FROM(k, at) MOVE " %%" MOVE_REGISTER #k ", " #at "(%[p])\n\t"
// 16 of them a turn, into 8 registers or from them, at 16 lines in turn.
#define SIXTEEN(op)                                                                        \
    op(0, 0) op(1, 64) op(2, 128) op(3, 192) op(4, 256) op(5, 320) op(6, 384) op(7, 448)    \
        op(0, 512) op(1, 576) op(2, 640) op(3, 704) op(4, 768) op(5, 832) op(6, 896)        \
            op(7, 960)
#define ADD_AT(k, at) ADD_INTO(k)
#define LOOP(body)                                                                         \
    __asm__ volatile("1:\n\t" body "dec %[turns]\n\tjnz 1b\n\t" AFTER_VECTORS               \
                     : [turns] "+r"(turns)                                                 \
                     : [p] "r"(p)                                                          \
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",     \
                       "xmm8", "memory", "cc")

static inline uint64_t time_stamp()
{
    return program::time_stamp();
}

enum class Operation { addition, load, store };

// The ticks of one operation, the least over `loops` loops of 1024 turns of 16 of them.
static double ticks_of_one(Operation operation, unsigned char *p, int loops)
{
    const int turns_a_loop = 1024;
    uint64_t least = UINT64_MAX;
    for (int loop = 0; loop < loops; ++loop) {
        int turns = turns_a_loop;
        const uint64_t start = time_stamp();
        if (operation == Operation::addition)
            LOOP(SIXTEEN(ADD_AT));
        else if (operation == Operation::load)
            LOOP(SIXTEEN(LOAD_INTO));
        else
            LOOP(SIXTEEN(STORE_FROM));
        least = std::min(least, time_stamp() - start);
    }
    return static_cast<double>(least) / (16.0 * turns_a_loop);
}

static void print_rates(int run)
{
    // 16 lines and a part past them, on a line of their own.
    alignas(64) static unsigned char lines[17 * 64];
    const int loops = 100;
    std::printf("%d vector %zu %zu %d\n", run, sizeof(width::Vector),
                sizeof(width::Vector) / part, additions_a_vector);
    std::printf("%d addition %.4f\n", run, ticks_of_one(Operation::addition, lines, loops));
    for (const Operation operation : {Operation::load, Operation::store}) {
        for (int place = 0; place < 8; ++place)
            std::printf("%d %s %d %.4f\n", run,
                        operation == Operation::load ? "load" : "store", place,
                        ticks_of_one(operation, lines + 8 * place, loops));
    }
}

// The variant's fill_rows, which the query reaches through timed_fill_rows: the reading a
// query's first pass is timed from is taken there.
static bool (*variant_fill_rows)(int n);
static bool timed_fill_rows(int n)
{
    program::passes_timed = 0;
    program::last_reading = time_stamp();
    return variant_fill_rows(n);
}

// The ticks of the hook with nothing before it, `samples` times.
static void print_hook(int run, int samples)
{
    std::printf("%d hook", run);
    for (int k = 0; k < samples; ++k) {
        program::passes_timed = 0;
        program::last_reading = time_stamp();
        program::pass_made(0, width::Pass::sweep);
        std::printf(" %llu", static_cast<unsigned long long>(program::ticks_of_passes[0].ticks));
    }
    std::printf("\n");
}

static uint64_t counted(int n)
{
    const uint64_t count = program::count(n);
    if (count == 0) {
        std::fprintf(stderr, "pass_ticks: no count for n = %d\n", n);
        std::exit(1);
    }
    return count;
}

static int number(const char *text, int least, int most, const char *what)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < least || value > most) {
        std::fprintf(stderr, "pass_ticks: %s \"%s\": expected %d to %d\n", what, text, least,
                     most);
        std::exit(2);
    }
    return static_cast<int>(value);
}

static void print_passes(int run, int calls, int n)
{
    counted(n);
    for (int k = 0; k < program::passes_timed; ++k)
        std::printf("%d pass %d %d %s\n", run, n, program::ticks_of_passes[k].i,
                    program::ticks_of_passes[k].kind);
    for (int call = 0; call < calls; ++call) {
        counted(n);
        std::printf("%d ticks %d", run, n);
        for (int k = 0; k < program::passes_timed; ++k)
            std::printf(" %llu",
                        static_cast<unsigned long long>(program::ticks_of_passes[k].ticks));
        std::printf("\n");
    }
    std::printf("%d whole %d", run, n);
    for (int call = 0; call < calls; ++call) {
        const uint64_t start = time_stamp();
        const uint64_t count = unhooked::count(n);
        const uint64_t ticks = time_stamp() - start;
        if (count != program::a[n]) {
            std::fprintf(stderr, "pass_ticks: the counter without the hook counts otherwise\n");
            std::exit(1);
        }
        std::printf(" %llu", static_cast<unsigned long long>(ticks));
    }
    std::printf("\n");
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: pass_ticks RUNS CALLS N...\n");
        return 2;
    }
    const int runs = number(argv[1], 1, 1000, "runs");
    const int calls = number(argv[2], 1, 1000000, "calls");
    for (int k = 3; k < argc; ++k)
        number(argv[k], 2, 416, "n");
    if (!program::choose() || !unhooked::choose())
        return 1;
    variant_fill_rows = program::chosen_fill_rows;
    program::chosen_fill_rows = timed_fill_rows;

    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100))
        counted(416);
    for (int run = 0; run < runs; ++run) {
        print_rates(run);
        print_hook(run, calls);
        for (int k = 3; k < argc; ++k)
            print_passes(run, calls, number(argv[k], 2, 416, "n"));
    }
    return 0;
}
