// What the program should write, built up cycle by cycle, and what the platform changes
// about it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

struct Marks {
    std::string colon;
    std::string exclamation;
};

const Marks utf8_marks{"\xEF\xBC\x9A", "\xEF\xBC\x81"};
const Marks gbk_marks{"\xA3\xBA", "\xA3\xA1"};

// What this platform does with the same program.
#ifdef _WIN32
const std::string end_of_line = "\r\n"; // standard output and error are text streams
const Marks default_marks = gbk_marks;  // no console with code page 65001
const bool whole_milliseconds = true;   // CLOCKS_PER_SEC is 1000
#else
const std::string end_of_line = "\n";
const Marks default_marks = utf8_marks; // the C locale is not a GB character set
const bool whole_milliseconds = false;
#endif

// One cycle of the dialogue after a prompt.
struct Cycle {
    enum Kind { result, overflow, negative, discarded } kind;
    int n = 0;
    std::string count; // p(n) in decimal, for a result
};

inline Cycle result(int n, const std::string &count) { return {Cycle::result, n, count}; }
inline Cycle overflow() { return {Cycle::overflow, 0, ""}; }
inline Cycle negative_cycle() { return {Cycle::negative, 0, ""}; }
inline Cycle discarded() { return {Cycle::discarded, 0, ""}; }

inline std::string with_platform_line_ends(const std::string &text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += end_of_line;
        else
            converted += c;
    }
    return converted;
}

// Standard output for the given cycles, each after its prompt, and the final prompt at
// which the program reads -1 or the end of input. Time values appear as "T".
inline std::string expected_output(const std::vector<Cycle> &cycles,
                                   const Marks &marks = default_marks)
{
    const std::string prompt = "Please enter integer n(-1 to exit)" + marks.colon + "\n";
    const std::string time_and_separator = "Running time" + marks.colon +
                                           " T ms\n"
                                           "------------------------------------------------\n";
    std::string text = "--------------- Integer Splitting---------------\n" + prompt;
    for (const Cycle &cycle : cycles) {
        switch (cycle.kind) {
        case Cycle::result:
            text += "The number of integer splitting p(" + std::to_string(cycle.n) +
                    ") = " + cycle.count + " \n" + time_and_separator;
            break;
        case Cycle::overflow:
            text += "\n overflow" + marks.exclamation + "\n" + time_and_separator;
            break;
        case Cycle::negative:
            text += "\n n must be a non-negative integer\n" + time_and_separator;
            break;
        case Cycle::discarded:
            break;
        }
        text += prompt;
    }
    return with_platform_line_ends(text);
}

// The message on standard error for a discarded token, shown as the program quotes it.
inline std::string bad_token_message(const std::string &quoted, bool out_of_range = false)
{
    return with_platform_line_ends("integer-splitting: \"" + quoted + "\" is " +
                                   (out_of_range ? "out of range" : "not an integer") +
                                   ": expected an integer from -2147483648 to 2147483647, "
                                   "or -1 to exit\n");
}

// Replaces every time value in the program's output by "T". A value that is not digits, a
// point and two decimals (a point and two zeros where the clock counts whole milliseconds)
// is left in place, so that the comparison shows it.
inline std::string mask_times(const std::string &out, const Marks &marks = default_marks)
{
    const std::string label = "Running time" + marks.colon + " ";
    std::string masked;
    size_t from = 0;
    for (size_t at; (at = out.find(label, from)) != std::string::npos;) {
        size_t end = at + label.size();
        masked.append(out, from, end - from);
        const size_t digits_begin = end;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            ++end;
        const bool well_formed =
            end > digits_begin && end + 6 <= out.size() && out[end] == '.' &&
            out[end + 1] >= '0' && out[end + 1] <= '9' && out[end + 2] >= '0' &&
            out[end + 2] <= '9' && out.compare(end + 3, 3, " ms") == 0 &&
            (!whole_milliseconds || out.compare(end + 1, 2, "00") == 0);
        if (well_formed) {
            masked += "T";
            from = end + 3;
        } else {
            from = digits_begin;
        }
    }
    masked.append(out, from, std::string::npos);
    return masked;
}

// A line of output as a failure message shows it: in quotes, with a backslash, a quote and
// every control byte escaped, so that a blank at its end or a stray carriage return shows.
inline std::string shown(const std::string &line)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            text += std::string("\\") + c;
        else if (c == '\r')
            text += "\\r";
        else if (byte < 0x20 || byte == 0x7F)
            text += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        else
            text += c;
    }
    return text + "\"";
}

// The output cut at each prompt: the title, then what follows the prompt before the first
// number, the second, and so on, the last piece being what follows the final prompt. Joined
// with the prompt between them the pieces give the output back.
inline std::vector<std::string> after_each_prompt(const std::string &out)
{
    const std::string prompt = "Please enter integer n(-1 to exit)";
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = out.find(prompt, from)) != std::string::npos; from = at + prompt.size())
        pieces.push_back(out.substr(from, at - from));
    pieces.push_back(out.substr(from));
    return pieces;
}

// The lines of a piece of output, each without its "\n".
inline std::vector<std::string> lines_of(const std::string &piece)
{
    std::vector<std::string> lines;
    for (size_t from = 0; from < piece.size();) {
        const size_t end = std::min(piece.find('\n', from), piece.size());
        lines.push_back(piece.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}
