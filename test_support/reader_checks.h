// What the fuzzers of the two readers check about a fault report and about
// line numbers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pc/text_codec.h"

namespace reader_fuzz {

[[noreturn]] inline void Fail(const std::string& what, const std::string& detail = {}) {
    std::fprintf(stderr, "reader fault: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

// Lines of Text as the readers count them (a last line needs no line end).
inline int Line_Count(std::string_view text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

// Text with every LF made CR LF.
inline std::string With_Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// True for UTF-8 text without control characters.
inline bool Printable_Utf8(std::string_view text) {
    const std::optional<std::u32string> code_points = platform::text::Decode_Utf8_Text(text);
    if (!code_points) return false;
    for (char32_t cp : *code_points)
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
    return true;
}

// A fault report must read "<path>:<line>: error: <message>" with the line
// one of the input's lines (or "<path>: error: <message>" for an input
// without lines), the message a line of printable text. Returns the line
// (0 for none) and puts the message in Message.
inline int Check_Report(const std::string& error, const std::string& path, std::string_view text,
                        std::string& message) {
    const std::string whole_file = path + ": error: ";
    if (error.compare(0, whole_file.size(), whole_file) == 0) {
        // Only an input without lines has none to name.
        if (Line_Count(text) != 0) Fail("report names no line of an input that has lines", error);
        message = error.substr(whole_file.size());
        if (message.empty() || !Printable_Utf8(message)) Fail("report without a readable message", error);
        return 0;
    }
    const std::string start = path + ":";
    if (error.compare(0, start.size(), start) != 0) Fail("report does not name the file", error);
    std::size_t i = start.size();
    int line = 0;
    std::size_t digits = 0;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9' && digits < 9) {
        line = line * 10 + (error[i++] - '0');
        ++digits;
    }
    const std::string tag = ": error: ";
    if (digits == 0 || error.compare(i, tag.size(), tag) != 0) Fail("report names no line", error);
    if (line < 1 || line > Line_Count(text)) {
        Fail("report names line " + std::to_string(line) + " of " + std::to_string(Line_Count(text)), error);
    }
    message = error.substr(i + tag.size());
    if (message.empty()) Fail("report without a message", error);
    if (!Printable_Utf8(message)) Fail("report holds control bytes or bad UTF-8", error);
    return line;
}

}  // namespace reader_fuzz
