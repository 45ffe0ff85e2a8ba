// Runs the program under test as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct Run_options {
    std::string input;              // bytes on standard input
    std::vector<std::string> env;   // NAME=VALUE settings for the child (POSIX only)
    std::string stdin_path;         // read standard input from this file instead (POSIX only)
    bool stdin_write_only = false;  // standard input is a file opened for writing only
    bool stdin_closed = false;      // standard input is not open
    std::string stdout_path;        // write standard output to this file (POSIX only)
    bool stdout_reader_gone = false; // standard output is a pipe nobody reads, SIGPIPE ignored
    bool stdout_read_only = false;   // standard output is a file opened for reading only
    bool stdout_console = false;     // standard output is a console screen buffer of its own
                                     // (Windows only): out holds the text it shows, in UTF-8,
                                     // each row without its trailing blanks and ended by "\n"
    unsigned console_code_page = 0;  // the console's output code page while the child runs
                                     // (Windows only; 0 leaves it as it is)
    bool nonblocking = false;        // standard input and output in non-blocking mode, as a
                                     // parent that shares them may leave them (POSIX only)
    int stdin_pipe_delay_ms = -1;    // from 0 up: standard input is a pipe, into which input,
                                     // at most what a pipe holds, goes this long after the
                                     // start; then the pipe is closed (POSIX only)
    int stdout_pipe_pause_ms = -1;   // from 0 up: standard output is a pipe, read 4 KiB at a
                                     // time with this pause before each read (POSIX only)
    int timeout_seconds = 120;
};

struct Run_result {
    std::string out;
    std::string err;
    int status = -1;       // exit status; 128 + signal number when killed by a signal
    bool timed_out = false;
    bool input_pipe_nonblocking = false; // standard input's pipe was still in non-blocking
                                         // mode when its input went in (POSIX only)
};

// The child starts with LANG, LANGUAGE and every LC_* variable removed, so that its
// locale is the C locale unless options.env says otherwise.
Run_result run_program(const Run_options &options);

#ifndef _WIN32
// What two copies of the program wrote on one standard error they shared.
struct Shared_error_result {
    std::string err; // both programs' standard error, in the order it arrived
    int status[2] = {-1, -1};
    bool timed_out = false;
};

// Starts two copies of the program at once, each reading its own input, with standard
// output discarded and standard error one file opened for appending, as a log shared by two
// jobs would be. POSIX only: the test that needs it asks how writes to one file interleave,
// which is the same question on every POSIX system.
Shared_error_result run_two_sharing_stderr(const std::string &input_a,
                                           const std::string &input_b,
                                           int timeout_seconds = 120);
#endif

// The command that starts the program under test, as given on the test's command line: the
// program's path, after an emulator and its options where one runs the program (qemu-user,
// for instance, for another CPU).
extern std::vector<std::string> program_command;
