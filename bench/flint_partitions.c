/* FLINT's arith_number_of_partitions(p, n), timed in this process, for bench/query_cost.py.

       flint_partitions N CALLS

   prints one line: p(N) in decimal, the CPU time in nanoseconds of a loop of CALLS calls of
   arith_number_of_partitions(p, N), and that of an empty loop of the same length, both read
   from this process's own CPU clock (CLOCK_PROCESS_CPUTIME_ID). The difference over CALLS is
   the cost of one call, taken as gp's numbpart figure is. The value printed is the one the
   last call made, so the calls' result is used, and the script checks it.

   Built by the script at run time against Debian's libflint-dev:
       cc -O2 bench/flint_partitions.c -lflint -lmpfr -lgmp
   FLINT is only timed here, never a part of the program. */

/* clock_gettime and the process's CPU clock, under any -std. */
#define _POSIX_C_SOURCE 199309L

#include <flint/arith.h>
#include <flint/fmpz.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* The CPU time this process has used, in nanoseconds. */
static long long cpu_nanoseconds(void)
{
    struct timespec now;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) {
        perror("clock_gettime");
        exit(1);
    }
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* A count from the command line: all decimal digits, or the program stops naming it. */
static ulong count_argument(const char *text, const char *what)
{
    char *end;
    unsigned long long value = strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0') {
        fprintf(stderr, "flint_partitions: %s: not a count: %s\n", what, text);
        exit(2);
    }
    return (ulong)value;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: flint_partitions N CALLS\n");
        return 2;
    }
    ulong n = count_argument(argv[1], "N");
    ulong calls = count_argument(argv[2], "CALLS");

    fmpz_t p;
    fmpz_init(p);
    /* Once before the clock starts, as gp computes numbpart(n) once before its loops: what
       FLINT sets up on a first call is not counted in every call. */
    arith_number_of_partitions(p, n);

    long long start = cpu_nanoseconds();
    for (ulong i = 0; i < calls; i++) {
        arith_number_of_partitions(p, n);
        /* The call writes p, which this barrier and the printing below read: no call can
           be left out. */
        __asm__ __volatile__("" : : "r"(p) : "memory");
    }
    long long busy = cpu_nanoseconds() - start;

    start = cpu_nanoseconds();
    for (ulong i = 0; i < calls; i++)
        __asm__ __volatile__("" : : "r"(p) : "memory");
    long long idle = cpu_nanoseconds() - start;

    char *digits = fmpz_get_str(NULL, 10, p);
    printf("%s %lld %lld\n", digits, busy, idle);
    flint_free(digits);
    fmpz_clear(p);
    return fflush(stdout) == 0 ? 0 : 1;
}
