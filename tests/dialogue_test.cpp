// End-to-end tests: bytes in on standard input, bytes out on standard output and error, and
// the exit status, through the built program.

#include "partitions.h"
#include "run_program.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

Run_result run(const std::string &input)
{
    Run_options options;
    options.input = input;
    return run_program(options);
}

void expect_dialogue(const Run_result &got, const std::vector<Cycle> &cycles,
                     const std::string &err = "", int status = 0)
{
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(mask_times(got.out), expected_output(cycles));
    EXPECT_EQ(got.err, err);
    EXPECT_EQ(got.status, status);
}

// Runs the program on 3 and 417, whose cycles show both marks, and expects them as given.
void expect_both_marks(Run_options options, const Marks &marks)
{
    options.input = "3\n417\n-1\n";
    const Run_result got = run_program(options);
    EXPECT_EQ(mask_times(got.out, marks), expected_output({result(3, "3"), overflow()}, marks));
    EXPECT_EQ(got.status, 0);
}

// One number typed in a test of many counts, and the cycle it must give.
struct Query {
    int n;
    Cycle cycle;
};

// Runs the program on each query's number, one a line, then -1, and expects every cycle
// byte for byte. A failure names each number whose cycle differs, with the first line in
// which the program's cycle and the expected one part, for the first few such numbers only:
// in the transcript of hundreds of cycles that line would be lost.
void expect_counts(const std::vector<Query> &queries)
{
    const size_t shown_at_most = 3;
    std::string input;
    std::vector<Cycle> cycles;
    for (const Query &query : queries) {
        input += std::to_string(query.n) + "\n";
        cycles.push_back(query.cycle);
    }
    const Run_result got = run(input + "-1\n");
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    const std::string have_out = mask_times(got.out);
    const std::string want_out = expected_output(cycles);
    if (have_out == want_out)
        return;

    const std::vector<std::string> have = after_each_prompt(have_out);
    const std::vector<std::string> want = after_each_prompt(want_out);
    std::string details;
    size_t differing = 0;
    for (size_t piece = 0; piece < std::max(have.size(), want.size()); ++piece) {
        const std::string none;
        const std::string &have_piece = piece < have.size() ? have[piece] : none;
        const std::string &want_piece = piece < want.size() ? want[piece] : none;
        if (have_piece == want_piece)
            continue;
        if (++differing > shown_at_most)
            continue;
        const std::vector<std::string> have_lines = lines_of(have_piece);
        const std::vector<std::string> want_lines = lines_of(want_piece);
        size_t line = 0;
        while (line < have_lines.size() && line < want_lines.size() &&
               have_lines[line] == want_lines[line])
            ++line;
        if (piece == 0)
            details += "before the first prompt";
        else if (piece <= queries.size())
            details += "n = " + std::to_string(queries[piece - 1].n);
        else
            details += "after the prompt at which -1 was typed";
        details += "\n  program:  " +
                   (line < have_lines.size() ? shown(have_lines[line]) : "(no more lines)") +
                   "\n  expected: " +
                   (line < want_lines.size() ? shown(want_lines[line]) : "(no more lines)") +
                   "\n";
    }
    const std::string which = differing > shown_at_most
                                  ? ", the first " + std::to_string(shown_at_most) + ":\n"
                                  : ":\n";
    ADD_FAILURE() << "the output differs in " << differing << " of the " << queries.size()
                  << " cycles" << which << details << "(" << have.size() - 1
                  << " prompts written, " << want.size() - 1 << " expected)";
}

TEST(Dialogue, WholeSessionsByteForByte)
{
    const std::string colon = default_marks.colon;
    // The session as the manual page shows it, written out in full.
    const std::string sample = "--------------- Integer Splitting---------------\n"
                               "Please enter integer n(-1 to exit)" + colon + "\n"
                               "The number of integer splitting p(5) = 7 \n"
                               "Running time" + colon + " T ms\n"
                               "------------------------------------------------\n"
                               "Please enter integer n(-1 to exit)" + colon + "\n";
    const std::string count_416 = "17873792969689876004";
    const struct {
        const char *name;
        const char *input;
        std::string out; // time values as "T"
    } cases[] = {
        {"the sample session", "5\n-1\n", with_platform_line_ends(sample)},
        {"minus one at the first prompt ends at once", "-1\n", expected_output({})},
        // Computations long enough that a coarse clock could show something other than
        // zero: each time value must still be digits, a point and two decimals.
        {"time value has two decimals", "416\n416\n416\n-1\n",
         expected_output({result(416, count_416), result(416, count_416),
                          result(416, count_416)})},
        {"negative values get their own text", "-2\n-1000\n-2147483648\n3\n-1\n",
         expected_output({negative_cycle(), negative_cycle(), negative_cycle(),
                          result(3, "3")})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Run_result got = run(c.input);
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(mask_times(got.out), c.out);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
    }
}

TEST(Counts, MatchEulersRecurrenceFromZeroTo999)
{
    const std::vector<Count128> p = partitions_up_to(417);
    ASSERT_TRUE(p[416].fits_in_64_bits());
    ASSERT_FALSE(p[417].fits_in_64_bits()) << "417 is the first n whose count needs more than 64 bits";

    // Published values: a check on the reference itself.
    const struct {
        int n;
        const char *count;
    } known[] = {{0, "1"},
                 {1, "1"},
                 {2, "2"},
                 {3, "3"},
                 {4, "5"},
                 {5, "7"},
                 {10, "42"},
                 {20, "627"},
                 {100, "190569292"},
                 {200, "3972999029388"},
                 {300, "9253082936723602"},
                 {400, "6727090051741041926"},
                 {416, "17873792969689876004"}};
    std::vector<Query> published;
    for (const auto &value : known) {
        EXPECT_EQ(decimal(p[value.n]), value.count) << "n = " << value.n;
        published.push_back({value.n, result(value.n, value.count)});
    }
    std::vector<Query> fitting;
    for (int n = 0; n <= 416; ++n)
        fitting.push_back({n, result(n, decimal(p[n]))});
    std::vector<Query> past_64_bits;
    for (int n = 417; n <= 999; ++n)
        past_64_bits.push_back({n, overflow()});

    const struct {
        const char *name;
        const std::vector<Query> &queries;
    } cases[] = {
        {"every count that fits, in ascending order", fitting},
        {"every count past 64 bits is an overflow", past_64_bits},
        {"published values", published},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_counts(c.queries);
    }
}

// Every pass starts from rows set for its own n, whatever was asked before: queries in
// random orders, with repeats, the last n that fits beside the first that does not and
// beside small ones, and the edges of the vector blocks (multiples of 2, 4 and 8 and their
// neighbours), where a block that reads a term too many or too few shows.
TEST(Counts, InRandomOrdersWithRepeats)
{
    const char *chosen = std::getenv("STREAM_TEST_SEED");
    const unsigned seed =
        chosen ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : 20261217u;
    const std::vector<Count128> p = partitions_up_to(416);
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int stream = 0; stream < 6; ++stream) {
        SCOPED_TRACE("stream " + std::to_string(stream) + " of seed " + std::to_string(seed) +
                     " (STREAM_TEST_SEED=" + std::to_string(seed) + " repeats it)");
        std::vector<int> numbers;
        while (numbers.size() < 400) {
            switch (pick(0, 5)) {
            case 0:
                numbers.push_back(pick(0, 999));
                break;
            case 1: // the same n again, at once or later
                if (!numbers.empty())
                    numbers.push_back(numbers[pick(0, static_cast<int>(numbers.size()) - 1)]);
                break;
            case 2: // the edge of 64 bits beside a small n
                numbers.push_back(pick(0, 1) ? 416 : 417);
                numbers.push_back(pick(0, 12));
                break;
            case 3: { // the edges of a block
                const int edge = pick(0, 124) * 8;
                numbers.push_back(std::min(999, std::max(0, edge + pick(-1, 1))));
                break;
            }
            case 4:
                numbers.push_back(pick(380, 430));
                break;
            default:
                numbers.push_back(pick(0, 40));
                break;
            }
        }
        std::vector<Query> queries;
        for (int n : numbers)
            queries.push_back({n, n <= 416 ? result(n, decimal(p[n])) : overflow()});
        expect_counts(queries);
    }
}

TEST(Counts, OverflowIsReportedOnceAndLeavesNothingBehind)
{
    const struct {
        const char *name;
        const char *input;
        std::vector<Cycle> cycles;
    } cases[] = {
        {"first n past 64 bits", "417\n5\n-1\n", {overflow(), result(5, "7")}},
        {"largest n the rows hold", "999\n5\n-1\n", {overflow(), result(5, "7")}},
        {"first n past the rows", "1000\n5\n-1\n", {overflow(), result(5, "7")}},
        {"largest int", "2147483647\n5\n-1\n", {overflow(), result(5, "7")}},
        {"overflows in a row", "417\n418\n416\n",
         {overflow(), overflow(), result(416, "17873792969689876004")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_dialogue(run(c.input), c.cycles);
    }
}

TEST(Reading, FollowsFormattedExtractionAndDiscardsBadTokens)
{
    const std::string expected_range = "an integer from -2147483648 to 2147483647";
    const struct {
        const char *name;
        std::string input;
        std::vector<Cycle> cycles;
        std::string err;
    } cases[] = {
        {"two numbers on one line", "3 4\n-1\n", {result(3, "3"), result(4, "5")}, ""},
        {"blanks and empty lines", "\n\n  \t\v\f 6\n\n-1\n", {result(6, "11")}, ""},
        {"carriage returns", "5\r\n-1\r\n", {result(5, "7")}, ""},
        {"plus sign", "+7\n-1\n", {result(7, "15")}, ""},
        {"leading zeros", "007 -0 +00\n-1\n",
         {result(7, "15"), result(0, "1"), result(0, "1")}, ""},
        {"minus one with a leading zero", "-01\n5\n", {}, ""},
        {"number glued to letters", "12abc\n-1\n", {result(12, "77"), discarded()},
         bad_token_message("abc")},
        {"hexadecimal", "0x10\n-1\n", {result(0, "1"), discarded()}, bad_token_message("x10")},
        {"number ended by punctuation", "5,6\n-1\n",
         {result(5, "7"), discarded()}, bad_token_message(",6")},
        {"minus one glued to letters", "-1abc\n", {}, ""},
        {"word, then a number", "abc 5\n-1\n", {discarded(), result(5, "7")},
         bad_token_message("abc")},
        {"sign alone", "- 5\n-1\n", {discarded(), result(5, "7")}, bad_token_message("-")},
        {"doubled sign", "--5 +-5 ++5\n-1\n", {discarded(), discarded(), discarded()},
         bad_token_message("--5") + bad_token_message("+-5") + bad_token_message("++5")},
        {"one past the largest int", "2147483648\n-1\n", {discarded()},
         bad_token_message("2147483648", true)},
        {"one below the smallest int", "-2147483649\n-1\n", {discarded()},
         bad_token_message("-2147483649", true)},
        {"out of range with leading zeros", "0002147483648\n-1\n", {discarded()},
         bad_token_message("0002147483648", true)},
        {"out of range glued to letters", "99999999999abc 4\n-1\n",
         {discarded(), result(4, "5")}, bad_token_message("99999999999abc", true)},
        {"long token is cut at 40 characters", std::string(100, 'x') + " 2\n-1\n",
         {discarded(), result(2, "2")}, bad_token_message(std::string(40, 'x') + "...")},
        {"long number is cut at 40 characters", std::string(5000, '9') + "\n-1\n",
         {discarded()}, bad_token_message(std::string(40, '9') + "...", true)},
        {"bytes that are not printable are escaped",
         std::string("\x01\xff\"\\a\0b", 7) + "\n-1\n", {discarded()},
         bad_token_message("\\x01\\xFF\\\"\\\\a\\x00b")},
        {"end of input after a number", "5", {result(5, "7")}, ""},
        {"end of input after blanks", "5\n\n  ", {result(5, "7")}, ""},
        {"end of input inside a bad token", "5 ab", {result(5, "7"), discarded()},
         bad_token_message("ab")},
        {"empty input", "", {}, ""},
        {"nothing read after minus one", "-1\n5\nabc\n", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_dialogue(run(c.input), c.cycles, c.err);
    }
}

TEST(Reading, CtrlZEndsTheInputOnWindowsOnly)
{
    // On Windows standard input is a text stream, where Ctrl-Z (0x1A) is the end of input:
    // nothing after it is read, and the program ends as at any end of input. On POSIX it is
    // a byte like any other, in a token that is not an integer.
#ifdef _WIN32
    const bool ends_input = true;
#else
    const bool ends_input = false;
#endif
    const struct {
        const char *name;
        std::string input;
        std::vector<Cycle> windows_cycles;
        std::string windows_err;
        std::vector<Cycle> posix_cycles;
        std::string posix_err;
    } cases[] = {
        {"on a line of its own", "5\n\x1A\n7\n-1\n", {result(5, "7")}, "",
         {result(5, "7"), discarded(), result(7, "15")}, bad_token_message("\\x1A")},
        {"glued to the end of a number", "5\x1A" "7\n-1\n", {result(5, "7")}, "",
         {result(5, "7"), discarded()}, bad_token_message("\\x1A7")},
        {"first byte of the input", "\x1A" "5\n-1\n", {}, "", {discarded()},
         bad_token_message("\\x1A5")},
        {"inside a token that is not an integer", "ab\x1A" "cd 5\n-1\n", {discarded()},
         bad_token_message("ab"), {discarded(), result(5, "7")}, bad_token_message("ab\\x1Acd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (ends_input)
            expect_dialogue(run(c.input), c.windows_cycles, c.windows_err);
        else
            expect_dialogue(run(c.input), c.posix_cycles, c.posix_err);
    }
}

#ifndef _WIN32

// Settings that select, through variable, a locale built into the build tree.
std::vector<std::string> built_locale(const std::string &variable, const std::string &name)
{
#ifdef TEST_LOCALE_DIR
    return {variable + "=" + name, std::string("LOCPATH=") + TEST_LOCALE_DIR};
#else
    ADD_FAILURE() << "built without localedef: no " << name << " locale to test with";
    return {};
#endif
}

// Whether the C library converts to the character set here. The program's bytes for such a
// set come from that converter, which Debian's cross libraries for another processor, run
// under an emulator, do not carry; the GB sets do without it.
bool converter_installed(const char *charset)
{
    const iconv_t converter = iconv_open(charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
}

TEST(Encoding, MarksFollowTheLocaleCharacterSet)
{
    // The bytes of ： and ！ in each character set, from its published code table.
    const Marks euc_kr{"\xA3\xBA", "\xA3\xA1"};
    const Marks big5{"\xA1\x47", "\xA1\x49"};
    const Marks euc_jp{"\xA1\xA7", "\xA1\xAA"};
    const Marks shift_jis{"\x81\x46", "\x81\x49"};
    const struct {
        const char *name;
        std::vector<std::string> env;
        Marks marks;
        const char *converter = nullptr; // the C library's converter the bytes come from
    } cases[] = {
        {"C", {"LC_ALL=C"}, utf8_marks},
        {"POSIX", {"LC_ALL=POSIX"}, utf8_marks},
        {"no locale set", {}, utf8_marks},
        {"C.UTF-8", {"LC_ALL=C.UTF-8"}, utf8_marks},
        {"LANG alone", {"LANG=C.UTF-8"}, utf8_marks},
        {"GBK", built_locale("LC_ALL", "zh_CN.GBK"), gbk_marks},
        {"GBK in LC_CTYPE only", built_locale("LC_CTYPE", "zh_CN.GBK"), gbk_marks},
        {"GBK in LANG", built_locale("LANG", "zh_CN.GBK"), gbk_marks},
        {"GB18030", built_locale("LC_ALL", "zh_CN.GB18030"), gbk_marks},
        {"GB2312", built_locale("LC_ALL", "zh_CN.GB2312"), gbk_marks},
        {"EUC-KR", built_locale("LC_ALL", "ko_KR.EUC-KR"), euc_kr, "EUC-KR"},
        {"Big5", built_locale("LC_ALL", "zh_TW.BIG5"), big5, "BIG5"},
        {"EUC-JP", built_locale("LC_ALL", "ja_JP.EUC-JP"), euc_jp, "EUC-JP"},
        {"Shift_JIS", built_locale("LC_ALL", "ja_JP.SJIS"), shift_jis, "SHIFT_JIS"},
        // No such characters in ISO-8859-1; its decimal comma must not reach the time either.
        {"ISO-8859-1", built_locale("LC_ALL", "de_DE.ISO-8859-1"), utf8_marks},
        {"ISO-8859-1 in LANG", built_locale("LANG", "de_DE.ISO-8859-1"), utf8_marks},
        {"GBK named but not installed", built_locale("LC_ALL", "xx_XX.GBK"), utf8_marks},
    };
    std::string without_converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.converter != nullptr && !converter_installed(c.converter)) {
            without_converter += std::string(" ") + c.converter;
            continue;
        }
        Run_options options;
        options.env = c.env;
        expect_both_marks(options, c.marks);
    }
    if (!without_converter.empty())
        GTEST_SKIP() << "the C library here has no converter for" << without_converter;
}

TEST(Encoding, OverflowTextInCodePage936HasTheseBytes)
{
    Run_options options;
    options.input = "417\n-1\n";
    options.env = built_locale("LC_ALL", "zh_CN.GBK");
    const Run_result got = run_program(options);
    const std::string bytes("\x0A\x20\x6F\x76\x65\x72\x66\x6C\x6F\x77\xA3\xA1\x0A");
    EXPECT_NE(got.out.find("\xA3\xBA\n" + bytes + "Running time\xA3\xBA "), std::string::npos)
        << got.out;
}

TEST(Failures, UnreadableInputFails)
{
    Run_options options;
    options.stdin_path = "/";
    const Run_result got = run_program(options);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "integer-splitting: cannot read standard input: Is a directory\n");
}

TEST(Messages, TwoProgramsSharingStandardErrorNeverCutALine)
{
    // Each program names 20,000 tokens of every kind a message quotes: short, cut at 40
    // characters, escaped bytes, out of range. Its letter in every token tells whose line it is.
    const int tokens_each = 20000;
    std::string inputs[2];
    std::vector<std::string> expected[2];
    for (int program = 0; program < 2; ++program) {
        const std::string letter = program == 0 ? "a" : "b";
        for (int i = 0; i < tokens_each; ++i) {
            const std::string number = std::to_string(i);
            std::string token;
            std::string message;
            switch (i % 4) {
            case 0:
                token = letter + number;
                message = bad_token_message(token);
                break;
            case 1:
                token = letter + number + std::string(40, 'x');
                message = bad_token_message(token.substr(0, 40) + "...");
                break;
            case 2:
                token = letter + "\x01\"" + number;
                message = bad_token_message(letter + "\\x01\\\"" + number);
                break;
            case 3:
                token = "99999999999" + letter + number;
                message = bad_token_message(token, true);
                break;
            }
            inputs[program] += token + "\n";
            expected[program].push_back(message);
        }
    }

    const Shared_error_result got = run_two_sharing_stderr(inputs[0], inputs[1]);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status[0], 0);
    EXPECT_EQ(got.status[1], 0);

    // Every line must be the next message of one of the two programs, whole.
    size_t next[2] = {0, 0};
    size_t line_number = 0;
    for (size_t from = 0; from < got.err.size(); ++line_number) {
        const size_t end = got.err.find('\n', from);
        const std::string line =
            got.err.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
        from += line.size();
        int owner = -1;
        for (int program = 0; program < 2; ++program) {
            if (next[program] < expected[program].size() &&
                line == expected[program][next[program]])
                owner = program;
        }
        ASSERT_GE(owner, 0) << "line " << line_number + 1 << " is not a whole message: \""
                            << line << "\"";
        ++next[owner];
    }
    EXPECT_EQ(next[0], expected[0].size());
    EXPECT_EQ(next[1], expected[1].size());
}

#endif

#ifdef _WIN32

// The dialogue as a console shows it: each line without its trailing blanks.
std::string as_console_rows(const std::string &text)
{
    std::string rows;
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            line.erase(line.find_last_not_of(' ') + 1);
            rows += line + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    return rows + line;
}

TEST(Encoding, ConsoleShowsTheMarksOnEveryCodePage)
{
    // The code pages of most Western systems, and the two the redirected bytes are made for.
    const unsigned code_pages[] = {437, 850, 1252, 936, 65001};
    for (unsigned code_page : code_pages) {
        SCOPED_TRACE("code page " + std::to_string(code_page));
        Run_options options;
        options.input = "3\n417\n-1\n";
        options.stdout_console = true;
        options.console_code_page = code_page;
        const Run_result got = run_program(options);
        EXPECT_EQ(mask_times(got.out, utf8_marks),
                  as_console_rows(expected_output({result(3, "3"), overflow()}, utf8_marks)));
        EXPECT_EQ(got.status, 0);
    }
}

TEST(Encoding, RedirectedMarksFollowTheConsoleCodePage)
{
    const struct {
        unsigned code_page;
        Marks marks;
    } cases[] = {{437, gbk_marks}, {1252, gbk_marks}, {936, gbk_marks}, {65001, utf8_marks}};
    for (const auto &c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.code_page));
        Run_options options;
        options.console_code_page = c.code_page;
        expect_both_marks(options, c.marks);
    }
}

// The version resource, read the way Windows reads it for Properties, Details.
TEST(Version, ExecutableCarriesTheProjectVersion)
{
    const std::string &program = program_command.back();
    const std::wstring path(program.begin(), program.end());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << program << " has no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data())) << program;

    unsigned numbers[4] = {0, 0, 0, 0};
    std::sscanf(PROJECT_VERSION_TEXT, "%u.%u.%u.%u", &numbers[0], &numbers[1], &numbers[2],
                &numbers[3]);
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, numbers[0] << 16 | numbers[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, numbers[2] << 16 | numbers[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, numbers[0] << 16 | numbers[1]);
    EXPECT_EQ(fixed->dwProductVersionLS, numbers[2] << 16 | numbers[3]);

    const struct {
        const wchar_t *name;
        std::string value; // empty: any text that is not empty
    } strings[] = {
        {L"ProductName", "integer-splitting"},
        {L"ProductVersion", PROJECT_VERSION_TEXT},
        {L"FileVersion", PROJECT_VERSION_TEXT},
        {L"FileDescription", ""},
    };
    for (const auto &s : strings) {
        const std::wstring name = s.name;
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
        wchar_t *text = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void **>(&text),
                                   &length));
        std::string value;
        for (const wchar_t *c = text; *c != 0; ++c)
            value += static_cast<char>(*c < 0x80 ? *c : '?');
        if (s.value.empty())
            EXPECT_NE(value, "");
        else
            EXPECT_EQ(value, s.value);
    }
}

#endif

TEST(Failures, OutputThatCannotBeWrittenEndsWithStatusOne)
{
    // Many queries: the program must stop because its answers cannot be delivered, not
    // because the input ran out.
    std::string queries;
    for (int i = 0; i < 20000; ++i)
        queries += "5\n";
    Run_options read_only;
    read_only.stdout_read_only = true;
    Run_options reader_gone;
    reader_gone.stdout_reader_gone = true;
#ifndef _WIN32
    Run_options full;
    full.stdout_path = "/dev/full";
#endif
    const struct {
        const char *name;
        Run_options options;
        std::string reason; // the C library's text, where it is the same everywhere
    } cases[] = {
        {"file opened for reading only", read_only, ""},
        {"pipe nobody reads, SIGPIPE ignored", reader_gone, ""},
#ifndef _WIN32
        {"full device", full, "No space left on device"},
#endif
    };
    const std::string message = "integer-splitting: cannot write to standard output: ";
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.options.input = queries;
        const Run_result got = run_program(c.options);
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.err.rfind(message, 0), 0u) << got.err;
        EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
        if (!c.reason.empty()) {
            EXPECT_EQ(got.err, message + c.reason + "\n");
        }
    }
}

#ifdef _WIN32
// The system's text for a Windows error code, on one line, as a message ends with it.
std::string system_text(DWORD code)
{
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    return std::string(text, length);
}
#endif

TEST(Failures, ReasonIsTheSystemsOwnForTheFailedCall)
{
    // On Windows the reason is the system's text for the Windows error of the failed read or
    // write, not the C runtime's errno for it, which is EINVAL ("Invalid argument") for a
    // closed pipe. errno says it only where Windows has no error: a stream never opened.
#ifdef _WIN32
    const std::vector<std::string> wrong_direction = {system_text(ERROR_ACCESS_DENIED)};
    // Which of the three a closed pipe gives depends on the system (wine: ERROR_NO_DATA).
    const std::vector<std::string> closed_pipe = {system_text(ERROR_BROKEN_PIPE),
                                                  system_text(ERROR_NO_DATA),
                                                  system_text(ERROR_PIPE_NOT_CONNECTED)};
#else
    const std::vector<std::string> wrong_direction = {std::strerror(EBADF)};
    const std::vector<std::string> closed_pipe = {std::strerror(EPIPE)};
#endif
    for (const std::string &reason : closed_pipe) {
        std::string lower = reason;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        EXPECT_NE(lower.find("pipe"), std::string::npos) << "\"" << reason << "\" names no pipe";
    }

    Run_options write_only_input;
    write_only_input.stdin_write_only = true;
    Run_options closed_input;
    closed_input.stdin_closed = true;
    Run_options read_only_output;
    read_only_output.stdout_read_only = true;
    Run_options reader_gone;
    reader_gone.stdout_reader_gone = true;
    const std::string cannot_read = "integer-splitting: cannot read standard input: ";
    const std::string cannot_write = "integer-splitting: cannot write to standard output: ";
    const struct {
        const char *name;
        Run_options options;
        std::string message;              // up to the reason
        std::vector<std::string> reasons; // the reason is one of these
    } cases[] = {
        {"input from a file opened for writing only", write_only_input, cannot_read,
         wrong_direction},
        {"input never opened", closed_input, cannot_read, {std::strerror(EBADF)}},
        {"output to a file opened for reading only", read_only_output, cannot_write,
         wrong_direction},
        {"output to a pipe nobody reads, SIGPIPE ignored", reader_gone, cannot_write,
         closed_pipe},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.options.input = "5\n5\n5\n-1\n";
        const Run_result got = run_program(c.options);
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(got.status, 1);
        std::vector<std::string> messages;
        for (const std::string &reason : c.reasons)
            messages.push_back(with_platform_line_ends(c.message + reason + "\n"));
        EXPECT_NE(std::find(messages.begin(), messages.end(), got.err), messages.end())
            << "standard error: \"" << got.err << "\"\nexpected one of:\n"
            << testing::PrintToString(messages);
    }
}

#ifndef _WIN32
// A parent may leave a pipe that it shares with the program in non-blocking mode. The program
// waits for such a stream as for a blocking one: it reads every number, delivers every
// answer, and still ends at a real failure.
TEST(NonBlockingStreams, InputThatComesLateIsWaitedFor)
{
    Run_options options;
    options.nonblocking = true;
    options.stdin_pipe_delay_ms = 300; // the program's first read finds the pipe empty
    options.input = "5\n";
    const Run_result got = run_program(options);
    expect_dialogue(got, {result(5, "7")});
    EXPECT_TRUE(got.input_pipe_nonblocking) << "the mode is the parent's: it must stay";
}

TEST(NonBlockingStreams, SlowReaderGetsEveryAnswer)
{
    // Some 3 MB of answers, read 4 KiB a millisecond: the program finds the pipe full again
    // and again.
    const int answers = 20000;
    Run_options options;
    options.nonblocking = true;
    options.stdout_pipe_pause_ms = 1;
    std::vector<Cycle> cycles;
    for (int i = 0; i < answers; ++i) {
        options.input += "0\n";
        cycles.push_back(result(0, "1"));
    }
    const Run_result got = run_program(options);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    const std::string answer = "The number of integer splitting p(0) = 1 \n";
    size_t arrived = 0;
    for (size_t at = got.out.find(answer); at != std::string::npos;
         at = got.out.find(answer, at + 1))
        ++arrived;
    EXPECT_EQ(arrived, static_cast<size_t>(answers));
    EXPECT_TRUE(mask_times(got.out) == expected_output(cycles))
        << "the output is not the dialogue of " << answers << " answers";
}

TEST(NonBlockingStreams, RealFailureStillEndsTheProgram)
{
    Run_options unreadable_input;
    unreadable_input.stdin_path = "/";
    Run_options full_device;
    full_device.stdout_path = "/dev/full";
    Run_options reader_gone;
    reader_gone.stdout_reader_gone = true;
    const struct {
        const char *name;
        Run_options options;
        std::string err;
    } cases[] = {
        {"input a directory", unreadable_input,
         "integer-splitting: cannot read standard input: Is a directory\n"},
        {"output to a full device", full_device,
         "integer-splitting: cannot write to standard output: No space left on device\n"},
        {"output to a pipe nobody reads, SIGPIPE ignored", reader_gone,
         "integer-splitting: cannot write to standard output: " + std::string(std::strerror(EPIPE)) +
             "\n"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.options.nonblocking = true;
        c.options.input = "5\n5\n-1\n";
        const Run_result got = run_program(c.options);
        EXPECT_FALSE(got.timed_out);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.err, c.err);
    }
}
#endif

} // namespace
