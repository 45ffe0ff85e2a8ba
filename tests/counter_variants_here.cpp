// Run once when the build is configured: prints, one a line and widest first, the counter
// variants this processor runs, asking the question the program asks at start
// (__builtin_cpu_supports, for the units its x86 variants need). The build then tests the
// program once for each of them. The conditions are the ones under which the program has
// vector variants at all; AArch64 always has NEON, and the plain variant runs everywhere.

#include <cstdio>

int main()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        std::puts("avx512");
    if (__builtin_cpu_supports("avx2"))
        std::puts("avx2");
    if (__builtin_cpu_supports("sse2"))
        std::puts("sse2");
#elif defined(__GNUC__) && defined(__aarch64__)
    std::puts("neon");
#endif
    std::puts("plain");
    return 0;
}
