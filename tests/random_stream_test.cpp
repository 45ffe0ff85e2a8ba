// Random input streams against a model of the reading rule.
//
// The model reads a stream the way the program promises to: white space is skipped, an
// optional sign and decimal digits make a number, the character after the digits is left for
// the next read; a token without digits, or with a value outside the signed 32-bit range, is
// discarded up to the next white space and named on standard error. From that it predicts
// every cycle and where the program stops.
//
// The streams come from a fixed seed; STREAM_TEST_SEED=N runs another set.

#include "partitions.h"
#include "run_program.h"
#include "transcript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Prediction {
    std::vector<Cycle> cycles;
    std::string err;
};

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits without their leading zeros fit a signed 32-bit integer of that sign.
bool in_range(bool negative, const std::string &digits)
{
    const size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : digits.substr(first);
    const std::string largest = negative ? "2147483648" : "2147483647";
    if (significant.size() != largest.size())
        return significant.size() < largest.size();
    return significant <= largest;
}

// How the program names a discarded token: its first 40 bytes, printable ASCII as it is,
// quote and backslash escaped, every other byte as \xHH; "..." when there was more.
std::string quoted(const std::string &token)
{
    const size_t limit = 40;
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < token.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c == '"' || c == '\\')
            text += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7F)
            text += static_cast<char>(c);
        else
            text += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return token.size() > limit ? text + "..." : text;
}

Prediction predict(const std::string &input, const std::vector<Count128> &p)
{
    Prediction prediction;
    size_t at = 0;
    for (;;) {
        while (at < input.size() && blank(input[at]))
            ++at;
        if (at == input.size())
            return prediction; // end of input
        const size_t start = at;
        const bool negative = input[at] == '-';
        if (input[at] == '+' || input[at] == '-')
            ++at;
        const size_t digits_start = at;
        while (at < input.size() && digit(input[at]))
            ++at;
        const std::string digits = input.substr(digits_start, at - digits_start);
        if (!digits.empty() && in_range(negative, digits)) {
            const long long magnitude = std::stoll(digits); // leading zeros are harmless
            const long long n = negative ? -magnitude : magnitude;
            if (n == -1)
                return prediction;
            if (n < 0)
                prediction.cycles.push_back(negative_cycle());
            else if (n > 416)
                prediction.cycles.push_back(overflow());
            else
                prediction.cycles.push_back(result(static_cast<int>(n), decimal(p[n])));
            continue;
        }
        while (at < input.size() && !blank(input[at]))
            ++at;
        prediction.cycles.push_back(discarded());
        prediction.err += bad_token_message(quoted(input.substr(start, at - start)),
                                            !digits.empty());
    }
}

// Streams made of pieces, each of which tests one part of the reading rule.
class Stream_maker {
public:
    explicit Stream_maker(unsigned seed) : random_(seed) {}

    std::string stream()
    {
        std::string text;
        const int pieces = pick(0, 40);
        for (int i = 0; i < pieces; ++i) {
            text += piece();
            text += separator();
        }
        const int ending = pick(0, 3);
        if (ending == 0)
            text += "-1\n";
        else if (ending == 1)
            text += "-1";
        return text; // otherwise the stream just ends
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

    std::string separator()
    {
        static const char blanks[] = {' ', '\t', '\n', '\v', '\f', '\r'};
        if (pick(0, 5) == 0)
            return ""; // glued to the next piece
        std::string text;
        for (int i = pick(1, 4); i > 0; --i)
            text += pick(0, 3) == 0 ? std::string("\r\n") : std::string(1, blanks[pick(0, 5)]);
        return text;
    }

    std::string piece()
    {
        static const std::string glue = "abcxyzXZ.,;:!?#()_=/*";
        switch (pick(0, 13)) {
        case 0:
        case 1:
        case 2:
            return std::to_string(pick(0, 450));
        case 3:
            return (pick(0, 1) ? "+" : "") + repeat('0', pick(1, 5)) + std::to_string(pick(0, 450));
        case 4:
            return pick(0, 3) == 0 ? "-" + repeat('0', pick(1, 3)) + "1" : "-1";
        case 5:
            return std::string(pick(0, 1) ? "-" : "+") + (pick(0, 1) ? "-" : "+") +
                   (pick(0, 1) ? std::to_string(pick(0, 99)) : "");
        case 6: // outside the 32-bit range, or at its very edge
            switch (pick(0, 5)) {
            case 0: return "2147483647";
            case 1: return "-2147483648";
            case 2: return "2147483648";
            case 3: return "-2147483649";
            case 4: return std::to_string(2147483648LL + pick(0, 1 << 30) * 7LL);
            default: return "-" + std::to_string(2147483649LL + pick(0, 1 << 30) * 3LL);
            }
        case 7:
            return "-" + std::to_string(pick(2, 5000));
        case 8: // a number glued to letters or punctuation
            return std::to_string(pick(-5, 450)) + glue[pick(0, static_cast<int>(glue.size()) - 1)];
        case 9: {
            std::string text;
            for (int i = pick(1, 6); i > 0; --i)
                text += glue[pick(0, static_cast<int>(glue.size()) - 1)];
            return text;
        }
        case 10: { // bytes from 0x80 up, and NUL
            std::string text;
            for (int i = pick(1, 6); i > 0; --i)
                text += pick(0, 3) == 0 ? '\0' : static_cast<char>(pick(0x80, 0xFF));
            return text;
        }
        case 11: // thousands of digits: out of range, or a small number behind zeros
            return pick(0, 1) ? std::to_string(pick(1, 9)) + repeat('7', pick(1000, 6000))
                              : repeat('0', pick(1000, 6000)) + std::to_string(pick(0, 450));
        case 12:
            return std::to_string(pick(417, 1200));
        default:
            return std::to_string(pick(0, 30));
        }
    }

    std::mt19937 random_;
};

TEST(RandomStreams, EveryCycleMatchesTheModel)
{
    const char *chosen = std::getenv("STREAM_TEST_SEED");
    const unsigned seed = chosen ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : 20261215u;
    const int streams = 300;
    const std::vector<Count128> p = partitions_up_to(416);
    Stream_maker maker(seed);
    for (int index = 0; index < streams; ++index) {
        const std::string input = maker.stream();
        SCOPED_TRACE("stream " + std::to_string(index) + " of seed " + std::to_string(seed) +
                     " (STREAM_TEST_SEED=" + std::to_string(seed) + " repeats it): " +
                     shown(input.substr(0, 2000)) + (input.size() > 2000 ? "..." : ""));
        const Prediction predicted = predict(input, p);
        Run_options options;
        options.input = input;
        const Run_result got = run_program(options);
        ASSERT_FALSE(got.timed_out);
        EXPECT_EQ(got.status, 0);
        // Cut at each prompt, so that a difference shows in which cycle it is.
        const std::vector<std::string> want = after_each_prompt(expected_output(predicted.cycles));
        const std::vector<std::string> have = after_each_prompt(mask_times(got.out));
        EXPECT_EQ(have.size(), want.size()) << "cycles";
        for (size_t cycle = 0; cycle < want.size() && cycle < have.size(); ++cycle)
            EXPECT_EQ(have[cycle], want[cycle]) << "cycle " << cycle;
        EXPECT_EQ(got.err, predicted.err);
        if (HasFailure())
            return;
    }
}

} // namespace
