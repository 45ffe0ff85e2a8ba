// Times two versions of the counter side by side in one process, for
// bench/compare_counters.py, which builds it from three compilations of this file: two with
// COUNTER_SOURCE naming a program source (an earlier version's and this tree's, say, or one
// source under two compilers) and COUNTER_NAMESPACE first or second, each including the
// source whole in that namespace with its main renamed, so that each counter is compiled as
// its program compiles it; and one without, the timer, which calls both on the same
// processor at the same moment.
//
//     counter_timer ROUNDS CALLS N...
//         For each N, ROUNDS rounds of CALLS calls of Integer_Divide_M(N) of each version,
//         the versions taking turns call by call; each call is timed alone by the steady
//         clock. Prints one line for each N: "N FIRST SECOND RATIO", FIRST and SECOND the
//         least time of a call of each version in nanoseconds, RATIO the median over the
//         rounds of FIRST's least time in the round over SECOND's (above 1: the second is
//         faster).
//
// The machines this runs on are shared and their speed drifts from one second to the next:
// the least time of a call is the one least disturbed, and two versions timed call by call
// meet the same drift.

#if defined(COUNTER_SOURCE)
// One counter: the program source COUNTER_SOURCE in the namespace COUNTER_NAMESPACE, with
// everything it includes included first, so that its own includes add nothing there.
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
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace COUNTER_NAMESPACE {
#define main program_main
#include COUNTER_SOURCE
#undef main

uint64_t count(int n)
{
    return Integer_Divide_M(n);
}

bool choose()
{
    return choose_counter_variant();
}
} // namespace COUNTER_NAMESPACE

#else
// The timer.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace first {
uint64_t count(int n);
bool choose();
} // namespace first
namespace second {
uint64_t count(int n);
bool choose();
} // namespace second

typedef uint64_t Counter(int n);

static long long nanoseconds_of_one_call(Counter *counter, int n)
{
    const auto start = std::chrono::steady_clock::now();
    const uint64_t count = counter(n);
    const auto end = std::chrono::steady_clock::now();
    if (count == 0) {
        std::fprintf(stderr, "counter_timer: no count for n = %d\n", n);
        std::exit(1);
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
}

static int number(const char *text, int least, int most, const char *what)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < least || value > most) {
        std::fprintf(stderr, "counter_timer: %s \"%s\": expected %d to %d\n", what, text, least,
                     most);
        std::exit(2);
    }
    return static_cast<int>(value);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: counter_timer ROUNDS CALLS N...\n");
        return 2;
    }
    if (!first::choose() || !second::choose())
        return 1;
    Counter *const counters[] = {first::count, second::count};

    const int rounds = number(argv[1], 1, 1000000, "rounds");
    const int calls = number(argv[2], 1, 1000000, "calls");
    for (int k = 3; k < argc; ++k) {
        const int n = number(argv[k], 0, 416, "n");
        long long least[2] = {-1, -1};
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            long long round_least[2] = {-1, -1};
            for (int call = 0; call < calls; ++call) {
                for (int turn = 0; turn < 2; ++turn) {
                    const int version = (call + turn) % 2; // each goes first in turn
                    const long long t = nanoseconds_of_one_call(counters[version], n);
                    if (round_least[version] < 0 || t < round_least[version])
                        round_least[version] = t;
                }
            }
            for (int version = 0; version < 2; ++version) {
                if (least[version] < 0 || round_least[version] < least[version])
                    least[version] = round_least[version];
            }
            ratios.push_back(static_cast<double>(round_least[0]) /
                             static_cast<double>(std::max(round_least[1], 1LL)));
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%d %lld %lld %.4f\n", n, least[0], least[1], ratios[ratios.size() / 2]);
    }
    return 0;
}
#endif
