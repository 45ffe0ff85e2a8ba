// step_counter: how often each instruction of a program's own code is executed inside the
// calls of some of its functions, counted by single-stepping them under ptrace. It is how
// count_additions.py counts the AVX-512 code, which valgrind cannot run. x86-64 Linux only.
//
//     step_counter --entry ADDRESS [--entry ADDRESS ...] PROGRAM < INPUT
//     step_counter --check
//
// PROGRAM runs with the standard input given to step_counter and its standard output thrown
// away. It runs freely up to a breakpoint at one of the entries, link-time addresses as
// objdump shows them; from there every instruction is stepped, down into what the function
// calls, until it returns to its caller (the stack pointer back above the return address),
// and the program then runs freely again up to the next call. For each call the output is
//
//     call ENTRY STEPS ELSEWHERE
//     ADDRESS TIMES
//     ...
//
// in hex and decimal: ENTRY and each ADDRESS at their link-time addresses (objdump's), the
// instructions of the program's own file only, and ELSEWHERE the steps in other code (the
// C library, the loader), not named. A position-independent program is loaded at another
// address than it was linked at; the difference is read once, at the start of the program,
// from where /proc/PID/maps has its first page against where its ELF header puts it.
//
// --check forks a child that stops itself and steps it a few instructions: status 0 when
// this system lets a process trace its own child so (a tracer that forks its child and has
// it ask to be traced is allowed under Yama's ptrace_scope 1; a container may forbid ptrace
// altogether). Any failure is named on standard error, with status 2.
//
// A signal inside a stepped call, or the program's end there, stops the count: the function
// must return to its caller (no longjmp, no exception out of it). Stepping costs the kernel
// about 12 us an instruction (see start_traced).
#include <elf.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/reg.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#if !defined(__linux__) || !defined(__x86_64__)
#error "step_counter steps x86-64 Linux programs only"
#endif

static std::string hex(uint64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(address));
    return text;
}

// Says what failed, with the system's reason when there is one, and ends with status 2.
[[noreturn]] static void fail(const std::string &what)
{
    const int error = errno;
    std::fprintf(stderr, "step_counter: %s%s%s\n", what.c_str(), error ? ": " : "",
                 error ? std::strerror(error) : "");
    std::exit(2);
}

// The link-time address of the first page the program's file maps, that of its first
// PT_LOAD, the segment at file offset 0.
static uint64_t linked_first_page(const std::string &program)
{
    FILE *file = std::fopen(program.c_str(), "rb");
    if (!file)
        fail("cannot open " + program);
    Elf64_Ehdr header;
    if (std::fread(&header, sizeof header, 1, file) != 1 ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_machine != EM_X86_64) {
        errno = 0;
        fail(program + " is not an x86-64 ELF program");
    }
    for (int segment = 0; segment < header.e_phnum; ++segment) {
        Elf64_Phdr entry;
        if (std::fseek(file, static_cast<long>(header.e_phoff + segment * header.e_phentsize),
                       SEEK_SET) != 0 ||
            std::fread(&entry, sizeof entry, 1, file) != 1)
            fail("cannot read the program headers of " + program);
        if (entry.p_type == PT_LOAD) {
            std::fclose(file);
            return entry.p_vaddr & ~uint64_t(0xfff);
        }
    }
    errno = 0;
    fail(program + " has no loadable segment");
}

// Where the program's own file is mapped in the process, read from /proc/PID/maps.
struct Mapped_program {
    uint64_t first_page = 0; // the mapping of file offset 0
    std::vector<std::pair<uint64_t, uint64_t>> ranges; // every mapping of the file
};

static Mapped_program mapped_program(pid_t pid, const std::string &program)
{
    char real[PATH_MAX];
    if (!realpath(program.c_str(), real))
        fail("cannot resolve the path " + program);
    const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
    FILE *file = std::fopen(maps.c_str(), "r");
    if (!file)
        fail("cannot read " + maps);
    Mapped_program mapped;
    bool first_found = false;
    char line[PATH_MAX + 256];
    while (std::fgets(line, sizeof line, file)) {
        unsigned long start, end, offset, inode;
        char permissions[8], device[32], path[PATH_MAX] = "";
        if (std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %4095s", &start, &end, permissions,
                        &offset, device, &inode, path) < 7 ||
            std::strcmp(path, real) != 0)
            continue;
        mapped.ranges.emplace_back(start, end);
        if (offset == 0 && !first_found) {
            mapped.first_page = start;
            first_found = true;
        }
    }
    std::fclose(file);
    if (!first_found) {
        errno = 0;
        fail(std::string(real) + " is not mapped in " + maps);
    }
    return mapped;
}

// Waits for the child's next stop and returns its signal; the child's end is a failure
// named by `where`.
static int next_stop(pid_t pid, const std::string &where)
{
    int status;
    if (waitpid(pid, &status, 0) != pid)
        fail("waitpid");
    if (WIFEXITED(status)) {
        errno = 0;
        fail("the program ended with status " + std::to_string(WEXITSTATUS(status)) + " " +
             where);
    }
    if (WIFSIGNALED(status)) {
        errno = 0;
        fail("the program was killed by signal " + std::to_string(WTERMSIG(status)) + " " +
             where);
    }
    return WSTOPSIG(status);
}

static uint64_t register_of(pid_t pid, int which)
{
    errno = 0;
    const long value = ptrace(PTRACE_PEEKUSER, pid, 8 * which, nullptr);
    if (errno)
        fail("cannot read the program's registers");
    return static_cast<uint64_t>(value);
}

static void single_step(pid_t pid, const std::string &where)
{
    if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr) != 0)
        fail("cannot single-step the program " + where);
    const int signal = next_stop(pid, where);
    if (signal != SIGTRAP) {
        errno = 0;
        fail("the program stopped on signal " + std::to_string(signal) + " " + where);
    }
}

// The breakpoint at one entry: the word there, and the same word with int3 in its first byte.
struct Breakpoint {
    uint64_t linked, address;
    long original;
};

static void set_breakpoints(pid_t pid, std::vector<Breakpoint> &breakpoints, bool on)
{
    for (Breakpoint &breakpoint : breakpoints) {
        const long word = on ? (breakpoint.original & ~0xffL) | 0xcc : breakpoint.original;
        if (ptrace(PTRACE_POKETEXT, pid, breakpoint.address, word) != 0)
            fail("cannot write the breakpoint at " + hex(breakpoint.linked));
    }
}

// Steps one call from its entry until it has returned, and writes its counts.
static void count_one_call(pid_t pid, const Breakpoint &entry, const Mapped_program &mapped,
                           uint64_t shift)
{
    const std::string where = "inside the call at " + hex(entry.linked);
    const uint64_t return_to_stack = register_of(pid, RSP) + 8;
    errno = 0;
    const uint64_t return_address =
        static_cast<uint64_t>(ptrace(PTRACE_PEEKDATA, pid, return_to_stack - 8, nullptr));
    if (errno)
        fail("cannot read the return address " + where);
    std::unordered_map<uint64_t, uint64_t> times;
    uint64_t steps = 0;
    for (uint64_t at = entry.address;;) {
        ++times[at];
        ++steps;
        single_step(pid, where);
        at = register_of(pid, RIP);
        if (at == return_address && register_of(pid, RSP) == return_to_stack)
            break;
    }
    std::map<uint64_t, uint64_t> own;
    uint64_t elsewhere = 0;
    for (const auto &[address, count] : times) {
        bool in_program = false;
        for (const auto &[start, end] : mapped.ranges)
            in_program = in_program || (address >= start && address < end);
        if (in_program)
            own[address - shift] = count;
        else
            elsewhere += count;
    }
    std::printf("call %llx %llu %llu\n", static_cast<unsigned long long>(entry.linked),
                static_cast<unsigned long long>(steps),
                static_cast<unsigned long long>(elsewhere));
    for (const auto &[address, count] : own)
        std::printf("%llx %llu\n", static_cast<unsigned long long>(address),
                    static_cast<unsigned long long>(count));
}

// Starts the program as a child that asks to be traced; it stops at its exec. The tracer
// and the program are held to the processor the tracer started on, which makes each step
// about a third cheaper than when the two are moved between processors.
static pid_t start_traced(const std::string &program)
{
    const int processor = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (processor >= 0) {
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one); // only a matter of speed: may fail
    }
    const pid_t pid = fork();
    if (pid < 0)
        fail("cannot fork");
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
            fail("cannot send the program's output to /dev/null");
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            fail("this system does not let the program be traced (ptrace)");
        char *const arguments[] = {const_cast<char *>(program.c_str()), nullptr};
        execv(program.c_str(), arguments);
        fail("cannot start " + program);
    }
    if (next_stop(pid, "before it started") != SIGTRAP) {
        errno = 0;
        fail(program + " did not stop at its start");
    }
    return pid;
}

static int count_calls(const std::string &program, const std::vector<uint64_t> &entries)
{
    const uint64_t linked = linked_first_page(program);
    const pid_t pid = start_traced(program);
    const Mapped_program mapped = mapped_program(pid, program);
    const uint64_t shift = mapped.first_page - linked;
    std::vector<Breakpoint> breakpoints;
    for (uint64_t entry : entries) {
        Breakpoint breakpoint{entry, entry + shift, 0};
        errno = 0;
        breakpoint.original = ptrace(PTRACE_PEEKTEXT, pid, breakpoint.address, nullptr);
        if (errno)
            fail("cannot read the program's code at the entry " + hex(entry));
        breakpoints.push_back(breakpoint);
    }
    set_breakpoints(pid, breakpoints, true);
    for (;;) {
        if (ptrace(PTRACE_CONT, pid, nullptr, nullptr) != 0)
            fail("cannot resume the program");
        int status;
        if (waitpid(pid, &status, 0) != pid)
            fail("waitpid");
        if (WIFEXITED(status)) {
            if (WEXITSTATUS(status) == 0)
                return 0;
            errno = 0;
            fail(program + " ended with status " + std::to_string(WEXITSTATUS(status)));
        }
        if (WIFSIGNALED(status)) {
            errno = 0;
            fail("the program was killed by signal " + std::to_string(WTERMSIG(status)));
        }
        if (WSTOPSIG(status) != SIGTRAP) {
            errno = 0;
            fail("the program stopped on signal " + std::to_string(WSTOPSIG(status)));
        }
        // int3 has run: the instruction pointer is one past the entry.
        const uint64_t at = register_of(pid, RIP) - 1;
        const Breakpoint *hit = nullptr;
        for (const Breakpoint &breakpoint : breakpoints)
            hit = breakpoint.address == at ? &breakpoint : hit;
        if (!hit) {
            errno = 0;
            fail("the program stopped on a trap at no entry");
        }
        set_breakpoints(pid, breakpoints, false);
        if (ptrace(PTRACE_POKEUSER, pid, 8 * RIP, at) != 0)
            fail("cannot set the program's instruction pointer");
        count_one_call(pid, *hit, mapped, shift);
        set_breakpoints(pid, breakpoints, true);
    }
}

// Whether this process may trace a child of its own, single-stepping it.
static int check_stepping()
{
    const pid_t pid = fork();
    if (pid < 0)
        fail("cannot fork");
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        _exit(0);
    }
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        errno = 0;
        fail("ptrace is not allowed here: a child could not ask to be traced");
    }
    for (int step = 0; step < 3; ++step)
        single_step(pid, "while checking that a child can be stepped");
    if (ptrace(PTRACE_CONT, pid, nullptr, nullptr) != 0)
        fail("cannot resume the child");
    waitpid(pid, &status, 0);
    return 0;
}

int main(int argc, char **argv)
{
    std::vector<uint64_t> entries;
    std::string program;
    for (int arg = 1; arg < argc; ++arg) {
        const std::string text = argv[arg];
        if (text == "--check" && argc == 2)
            return check_stepping();
        if (text == "--entry" && arg + 1 < argc) {
            char *end;
            errno = 0;
            entries.push_back(std::strtoull(argv[++arg], &end, 16));
            if (errno || *end != '\0' || end == argv[arg]) {
                errno = 0;
                fail(std::string("--entry ") + argv[arg] + ": expected a hex address");
            }
        } else if (program.empty() && text[0] != '-') {
            program = text;
        } else {
            errno = 0;
            fail("unexpected argument " + text +
                 "; usage: step_counter --entry ADDRESS [--entry ADDRESS ...] PROGRAM "
                 "< INPUT, or step_counter --check");
        }
    }
    if (program.empty() || entries.empty()) {
        errno = 0;
        fail("usage: step_counter --entry ADDRESS [--entry ADDRESS ...] PROGRAM < INPUT, or "
             "step_counter --check");
    }
    return count_calls(program, entries);
}
