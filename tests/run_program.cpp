#include "run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

std::vector<std::string> program_command;

#ifdef _WIN32

namespace {

// "error N: text" for a Windows error code, as the system words it.
std::string error_text(DWORD code)
{
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string words = length > 0 ? std::string(text, length) : "no text for this code";
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                              words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return "error " + std::to_string(code) + ": " + words;
}

// An inheritable temporary file that is removed when its last handle closes.
HANDLE temporary_file(DWORD access = GENERIC_READ | GENERIC_WRITE)
{
    char dir[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, dir) == 0 || GetTempFileNameA(dir, "its", 0, path) == 0)
        throw std::runtime_error("cannot name a temporary file: " + error_text(GetLastError()));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(path, access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error(std::string("cannot create ") + path + ": " +
                                 error_text(GetLastError()));
    return file;
}

std::string contents(HANDLE file)
{
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

// A console for this process, which the child inherits. A process without a working one
// (wine started with no terminal attaches it to a console that answers nothing) gets a new
// one; its standard handles stay as they are.
void have_console()
{
    if (GetConsoleOutputCP() != 0)
        return;
    FreeConsole();
    if (!AllocConsole() || GetConsoleOutputCP() == 0)
        throw std::runtime_error("cannot make a console: " + error_text(GetLastError()) +
                                 " (under wine a console needs a graphics driver that works"
                                 " here, such as the null one the build sets in its wine prefix)");
}

// An inheritable screen buffer of this process's console, blank, wide enough that no line of
// the program wraps.
HANDLE console_screen()
{
    have_console();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create a console screen buffer: " +
                                 error_text(GetLastError()));
    if (!SetConsoleScreenBufferSize(screen, COORD{160, 200}))
        throw std::runtime_error("cannot size the console screen buffer: " +
                                 error_text(GetLastError()));
    return screen;
}

// The characters the screen buffer shows, in UTF-8: each row without its trailing blanks
// and ended by "\n", the blank rows after the last written one left out.
std::string screen_text(HANDLE screen)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info))
        throw std::runtime_error("cannot read the console screen buffer: " +
                                 error_text(GetLastError()));
    const int width = info.dwSize.X;
    std::wstring cells(static_cast<size_t>(width) * info.dwSize.Y, L' ');
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterW(screen, &cells[0], static_cast<DWORD>(cells.size()),
                                     COORD{0, 0}, &got))
        throw std::runtime_error("cannot read the console screen buffer: " +
                                 error_text(GetLastError()));
    cells.resize(got);
    std::string text;
    size_t kept = 0; // text up to the last row that is not blank
    for (size_t row = 0; row < cells.size(); row += width) {
        std::wstring line = cells.substr(row, width);
        line.erase(line.find_last_not_of(L' ') + 1);
        if (!line.empty()) {
            const int length = WideCharToMultiByte(CP_UTF8, 0, line.data(),
                                                   static_cast<int>(line.size()), nullptr, 0,
                                                   nullptr, nullptr);
            std::string bytes(length, '\0');
            WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                &bytes[0], length, nullptr, nullptr);
            text += bytes;
        }
        text += "\n";
        if (!line.empty())
            kept = text.size();
    }
    text.resize(kept);
    return text;
}

// Sets the console's output code page for as long as it lives, then puts the old one back.
class Console_code_page {
public:
    explicit Console_code_page(unsigned code_page)
    {
        if (code_page == 0)
            return;
        have_console();
        saved_ = GetConsoleOutputCP();
        if (!SetConsoleOutputCP(code_page))
            throw std::runtime_error("cannot set the console to code page " +
                                     std::to_string(code_page) + ": " +
                                     error_text(GetLastError()));
    }
    ~Console_code_page()
    {
        if (saved_ != 0)
            SetConsoleOutputCP(saved_);
    }
    Console_code_page(const Console_code_page &) = delete;
    Console_code_page &operator=(const Console_code_page &) = delete;

private:
    UINT saved_ = 0;
};

} // namespace

Run_result run_program(const Run_options &options)
{
    const Console_code_page code_page(options.console_code_page);
    HANDLE in = temporary_file();
    HANDLE out = temporary_file();
    HANDLE err = temporary_file();
    DWORD written = 0;
    if (!options.input.empty() &&
        !WriteFile(in, options.input.data(), static_cast<DWORD>(options.input.size()), &written,
                   nullptr))
        throw std::runtime_error("cannot write the input file");
    SetFilePointer(in, 0, nullptr, FILE_BEGIN);

    HANDLE child_in = in;
    if (options.stdin_write_only)
        child_in = temporary_file(GENERIC_WRITE);
    else if (options.stdin_closed)
        child_in = INVALID_HANDLE_VALUE;

    HANDLE child_out = out;
    HANDLE pipe_read = nullptr;
    if (options.stdout_console) {
        child_out = console_screen();
    } else if (options.stdout_read_only) {
        child_out = temporary_file(GENERIC_READ);
    } else if (options.stdout_reader_gone) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&pipe_read, &child_out, &inherit, 0))
            throw std::runtime_error("cannot create a pipe");
        CloseHandle(pipe_read);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string command_line;
    for (const std::string &word : program_command)
        command_line += (command_line.empty() ? "\"" : " \"") + word + "\"";
    // Wine now and then loses a new process before any of its code has run, and
    // CreateProcess fails with ERROR_INTERNAL_ERROR (here about one launch in a few thousand,
    // with a prefix long settled). That failure is wine's, not the program's, so such a
    // launch is made again, twice at most, from the start of the same input; a program that
    // cannot start fails every time, and every other error ends the test at once.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(nullptr, &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process))
            break;
        const DWORD failure = GetLastError();
        if (failure == ERROR_INTERNAL_ERROR && attempt < 3) {
            SetFilePointer(in, 0, nullptr, FILE_BEGIN);
            for (HANDLE file : {out, err}) { // empty, should the lost one have written
                SetFilePointer(file, 0, nullptr, FILE_BEGIN);
                SetEndOfFile(file);
            }
            continue;
        }
        // What the process wrote before it failed to start is the system's own account (under
        // wine, that of wine's loader).
        const std::string said = contents(err);
        throw std::runtime_error("cannot start " + command_line + ": " + error_text(failure) +
                                 (said.empty() ? "" : "; its standard error: " + said));
    }
    CloseHandle(process.hThread);
    if (options.stdin_write_only)
        CloseHandle(child_in);
    if (child_out != out && !options.stdout_console)
        CloseHandle(child_out);

    Run_result result;
    if (WaitForSingleObject(process.hProcess, options.timeout_seconds * 1000) != WAIT_OBJECT_0) {
        result.timed_out = true;
        TerminateProcess(process.hProcess, 255);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    result.status = static_cast<int>(code);
    if (options.stdout_console) {
        result.out = screen_text(child_out);
        CloseHandle(child_out);
    } else {
        result.out = contents(out);
    }
    result.err = contents(err);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    return result;
}

#else

namespace {

std::string contents(std::FILE *file)
{
    std::rewind(file);
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

// In the child: make fd refer to the file at path, or die.
void redirect(const std::string &path, int flags, int fd)
{
    const int opened = open(path.c_str(), flags);
    if (opened < 0 || dup2(opened, fd) < 0)
        _exit(126);
    close(opened);
}

void clear_locale_environment()
{
    std::vector<std::string> names;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        const std::string name = setting.substr(0, setting.find('='));
        if (name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0)
            names.push_back(name);
    }
    for (const std::string &name : names)
        unsetenv(name.c_str());
}

// A temporary file holding text, positioned at its start.
std::FILE *file_holding(const std::string &text)
{
    std::FILE *file = std::tmpfile();
    if (file == nullptr)
        throw std::runtime_error("cannot create a temporary file");
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
        throw std::runtime_error("cannot write the input file");
    std::rewind(file);
    return file;
}

// In the child, once its streams are in place: runs the program under test, or dies.
[[noreturn]] void exec_program_under_test()
{
    std::vector<char *> words;
    for (const std::string &word : program_command)
        words.push_back(const_cast<char *>(word.c_str()));
    words.push_back(nullptr);
    execvp(words[0], words.data());
    _exit(127);
}

// Waits for the child; kills it once timeout_seconds have passed. Returns its exit status,
// 128 + the signal number when a signal ended it.
int wait_for(pid_t pid, int timeout_seconds, bool &timed_out)
{
    int status = 0;
    bool killed = false;
    for (int waited_ms = 0;; waited_ms += 2) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (waited_ms >= timeout_seconds * 1000 && !killed) {
            killed = true;
            kill(pid, SIGKILL);
        }
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    timed_out = timed_out || killed;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Feeds the child's input pipe and drains its output pipe (each where open, -1 where not)
// until the output pipe is at its end, or until timeout_seconds have passed. The input goes
// in whole delay_ms after the start; until then this process keeps the pipe's read end open
// too, so that a child already gone costs no SIGPIPE here, and it sees the mode the child
// left. The output is read 4 KiB at a time, pause_ms before each read, into result.out.
void exchange_through_pipes(int input_pipe[2], const std::string &input, int delay_ms,
                            int output, int pause_ms, int timeout_seconds, Run_result &result)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point input_time = start + std::chrono::milliseconds(delay_ms);
    const Clock::time_point deadline = start + std::chrono::seconds(timeout_seconds);
    while (input_pipe[1] >= 0 || output >= 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            result.timed_out = true;
            break;
        }
        if (input_pipe[1] >= 0 && now >= input_time) {
            result.input_pipe_nonblocking = (fcntl(input_pipe[0], F_GETFL) & O_NONBLOCK) != 0;
            for (size_t done = 0; done < input.size();) {
                const ssize_t written =
                    write(input_pipe[1], input.data() + done, input.size() - done);
                if (written < 0 && errno != EINTR)
                    throw std::runtime_error("cannot write the input pipe");
                done += written > 0 ? static_cast<size_t>(written) : 0;
            }
            close(input_pipe[0]);
            close(input_pipe[1]);
            input_pipe[0] = input_pipe[1] = -1;
            continue;
        }
        const Clock::time_point until =
            input_pipe[1] >= 0 ? std::min(input_time, deadline) : deadline;
        if (output < 0) {
            std::this_thread::sleep_until(until);
            continue;
        }
        pollfd ready = {output, POLLIN, 0};
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        char buffer[4096];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            close(output);
            output = -1;
        }
    }
    for (int end : {input_pipe[0], input_pipe[1], output}) {
        if (end >= 0)
            close(end);
    }
}

} // namespace

Shared_error_result run_two_sharing_stderr(const std::string &input_a,
                                           const std::string &input_b,
                                           int timeout_seconds)
{
    std::FILE *inputs[2] = {file_holding(input_a), file_holding(input_b)};
    std::FILE *err = std::tmpfile();
    if (err == nullptr || fcntl(fileno(err), F_SETFL, O_APPEND) != 0)
        throw std::runtime_error("cannot create the shared standard error file");

    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        if (pids[i] < 0)
            throw std::runtime_error("cannot fork");
        if (pids[i] == 0) {
            dup2(fileno(inputs[i]), 0);
            redirect("/dev/null", O_WRONLY, 1);
            dup2(fileno(err), 2);
            clear_locale_environment();
            exec_program_under_test();
        }
    }
    Shared_error_result result;
    for (int i = 0; i < 2; ++i)
        result.status[i] = wait_for(pids[i], timeout_seconds, result.timed_out);
    result.err = contents(err);
    std::fclose(inputs[0]);
    std::fclose(inputs[1]);
    std::fclose(err);
    return result;
}

Run_result run_program(const Run_options &options)
{
    std::FILE *in = file_holding(options.input);
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (out == nullptr || err == nullptr)
        throw std::runtime_error("cannot create a temporary file");

    int pipe_ends[2] = {-1, -1};
    if (options.stdout_reader_gone) {
        if (pipe(pipe_ends) != 0)
            throw std::runtime_error("cannot create a pipe");
        close(pipe_ends[0]);
    }
    int input_pipe[2] = {-1, -1};
    int output_pipe[2] = {-1, -1};
    if ((options.stdin_pipe_delay_ms >= 0 && pipe(input_pipe) != 0) ||
        (options.stdout_pipe_pause_ms >= 0 && pipe(output_pipe) != 0))
        throw std::runtime_error("cannot create a pipe");

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (!options.stdin_path.empty())
            redirect(options.stdin_path, O_RDONLY, 0);
        else if (options.stdin_write_only)
            redirect("/dev/null", O_WRONLY, 0);
        else if (options.stdin_closed)
            close(0);
        else if (input_pipe[0] >= 0)
            dup2(input_pipe[0], 0);
        else
            dup2(fileno(in), 0);
        if (!options.stdout_path.empty())
            redirect(options.stdout_path, O_WRONLY, 1);
        else if (options.stdout_read_only)
            redirect("/dev/null", O_RDONLY, 1);
        else if (options.stdout_reader_gone)
            dup2(pipe_ends[1], 1);
        else if (output_pipe[1] >= 0)
            dup2(output_pipe[1], 1);
        else
            dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        for (int end : {input_pipe[0], input_pipe[1], output_pipe[0], output_pipe[1]}) {
            if (end >= 0)
                close(end);
        }
        if (options.nonblocking) {
            for (int fd : {0, 1})
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        if (options.stdout_reader_gone)
            signal(SIGPIPE, SIG_IGN);
        clear_locale_environment();
        for (const std::string &setting : options.env)
            putenv(const_cast<char *>(setting.c_str()));
        exec_program_under_test();
    }
    if (pipe_ends[1] >= 0)
        close(pipe_ends[1]);
    if (output_pipe[1] >= 0)
        close(output_pipe[1]);

    Run_result result;
    if (input_pipe[1] >= 0 || output_pipe[0] >= 0)
        exchange_through_pipes(input_pipe, options.input, options.stdin_pipe_delay_ms,
                               output_pipe[0], options.stdout_pipe_pause_ms,
                               options.timeout_seconds, result);
    result.status =
        wait_for(pid, result.timed_out ? 0 : options.timeout_seconds, result.timed_out);
    if (output_pipe[0] < 0)
        result.out = contents(out);
    result.err = contents(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return result;
}

#endif

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef GTEST_FLAG_GET
    const bool listing = GTEST_FLAG_GET(list_tests);
#else
    const bool listing = testing::GTEST_FLAG(list_tests);
#endif
    if (listing) {
#ifdef _WIN32
        // The list is read by CMake's test discovery, which expects plain line feeds.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        return RUN_ALL_TESTS();
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [EMULATOR [OPTION...]] PROGRAM\n", argv[0]);
        return 2;
    }
    program_command.assign(argv + 1, argv + argc);
#ifndef _WIN32
    // The program is named relative to the working directory, not looked up in PATH.
    std::string &program = program_command.back();
    if (program.find('/') == std::string::npos)
        program = "./" + program;
#endif
    return RUN_ALL_TESTS();
}
