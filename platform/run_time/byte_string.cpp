/*
 * Implements a counted string in a fixed array, along with upper-casing and number formatting on
 * top of it. Callers count positions from 1 and the array from 0, hence the index - 1 throughout.
 * Each new length is limited to Capacity before it is narrowed to a byte, so the count cannot
 * wrap. Insert is put together from Copy and Append, and the formatters hand their finished text
 * to the constructor, which cuts it if needed.
 */
#include "platform/run_time/byte_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

ByteString::ByteString(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), length_, data_.begin());
}

ByteString::ByteString(std::size_t count, std::uint8_t ch) {
    length_ = static_cast<std::uint8_t>(std::min(count, Capacity));
    std::fill_n(data_.begin(), length_, ch);
}

ByteString& ByteString::Append(const ByteString& other) {
    // Takes only what fits: 250 characters plus 10 copies 5. Appending a string to itself works
    // too, as the copied part never reaches past the old end.
    std::size_t n = std::min<std::size_t>(other.length_, Capacity - length_);
    std::copy_n(other.data_.begin(), n, data_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
}

ByteString& ByteString::Append(std::uint8_t ch) {
    if (length_ < Capacity) data_[length_++] = ch;
    return *this;
}

ByteString ByteString::Copy(std::size_t index, std::size_t count) const {
    ByteString result;
    if (index < 1) index = 1;
    if (index > length_) return result;
    // Index is now within 1..length_, so the subtraction cannot wrap, and a huge Count is
    // harmless: Copy(4, 255) of six characters gives three.
    std::size_t n = std::min(count, length_ - (index - 1));
    std::copy_n(data_.begin() + (index - 1), n, result.data_.begin());
    result.length_ = static_cast<std::uint8_t>(n);
    return result;
}

void ByteString::Delete(std::size_t index, std::size_t count) {
    // Unlike Copy, which moves index 0 up to 1, this leaves the string alone.
    if (index < 1 || index > length_ || count == 0) return;
    std::size_t n = std::min(count, length_ - (index - 1));
    // Closes the gap from the front, which is right for a move to lower positions: "ABCDEF"
    // without 3 characters from 2 becomes "AEF".
    std::copy(data_.begin() + (index - 1) + n, data_.begin() + length_, data_.begin() + (index - 1));
    length_ = static_cast<std::uint8_t>(length_ - n);
}

void ByteString::Insert(const ByteString& source, std::size_t index) {
    if (index < 1) index = 1;
    if (index > std::size_t(length_) + 1) index = length_ + 1;
    // Built in a separate string, so Source may be this very string. When the total passes 255,
    // the old tail is lost first.
    ByteString result = Copy(1, index - 1);
    result.Append(source);
    result.Append(Copy(index, Capacity));
    *this = result;
}

std::size_t ByteString::Pos(const ByteString& needle) const {
    if (needle.length_ == 0) return 0;
    auto found = View().find(needle.View());
    return found == std::string_view::npos ? 0 : found + 1;
}

std::uint8_t Up_Case(std::uint8_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

ByteString Up_Case(const ByteString& text) {
    ByteString result = text;
    for (std::size_t i = 1; i <= result.Length(); ++i) result.Set(i, Up_Case(result.At(i)));
    return result;
}

ByteString Integer_As_Text(long value, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*ld", std::clamp(width, 0, 255), value);
    return ByteString(buffer);
}

ByteString Real_As_Text(double value, int width, int decimals) {
    char buffer[320];
    width = std::clamp(width, 0, 255);
    if (decimals < 0) {
        // Scientific form with ten significant digits and a four-digit exponent.
        std::snprintf(buffer, sizeof buffer, "% .9E", value);
        // The library writes 150 as " 1.500000000E+02"; the exponent is rewritten to make "
        // 1.500000000E+0002". Infinity and NaN contain no E and only get padded.
        std::string s = buffer;
        auto e = s.find('E');
        if (e != std::string::npos) {
            std::string mantissa = s.substr(0, e);
            char sign = s[e + 1];
            int exponent = std::abs(std::atoi(s.c_str() + e + 2));
            char exp_text[16];
            std::snprintf(exp_text, sizeof exp_text, "E%c%04d", sign, exponent);
            s = mantissa + exp_text;
        }
        while (static_cast<int>(s.size()) < width) s.insert(s.begin(), ' ');
        return ByteString(s);
    }
    // Huge values may be cut by the buffer, but only beyond the 255 characters a ByteString keeps.
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, std::min(decimals, 30), value);
    return ByteString(buffer);
}

}  // namespace platform
