/*
 * Pulls byte values out of C++ source text without parsing the language. One scan finds the
 * opening brace, a second gathers numbers up to the first closing brace, and both step over
 * comments so that digits and braces inside them do not count.
 */
#include "tools/picture/numbers.h"

#include <cctype>

namespace picture {

namespace {
// At a comment, moves I to its last character (npos when it never ends).
bool Skip_Comment(const std::string& source, std::size_t& i) {
    if (source.compare(i, 2, "//") == 0) {
        i = source.find('\n', i);
        return true;
    }
    if (source.compare(i, 2, "/*") == 0) {
        i = source.find("*/", i);
        // Moves from the '*' to the '/', so the caller's ++i resumes just after the comment.
        if (i != std::string::npos) ++i;
        return true;
    }
    return false;
}
}  // namespace

bool Initializer_Bytes(const std::string& source, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::size_t i = 0;
    // The initializer: the first '{' after an '=' outside comments.
    bool seen_equals = false;
    for (; i < source.size(); ++i) {
        if (Skip_Comment(source, i)) {
            if (i == std::string::npos) return false;
        } else if (source[i] == '=') {
            seen_equals = true;
        } else if (source[i] == '{' && seen_equals) {
            break;
        }
    }
    if (i >= source.size()) return false;
    for (++i; i < source.size(); ++i) {
        const char c = source[i];
        if (Skip_Comment(source, i)) {
            if (i == std::string::npos) return false;
        } else if (c == '}') {
            return !bytes.empty();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t used = 0;
            // Base 0 accepts hex and decimal, and reads a leading 0 as octal. For "0x41," used is
            // 4, so i moves by 3 to the last digit and the loop steps on to the comma.
            unsigned long value = std::stoul(source.substr(i, 12), &used, 0);
            if (value > 255) return false;
            bytes.push_back(static_cast<std::uint8_t>(value));
            i += used - 1;
        } else if (c == '\'') {
            return false;  // character literals are not read
        }
    }
    return false;
}

}  // namespace picture
