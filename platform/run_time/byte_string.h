#pragma once
// The system's text value: a byte string of at most 255 characters in code
// page 437.  Every text that the programs keep, pass or show is a ByteString;
// whatever would grow it past 255 characters is cut at 255, as the programs
// rely on.
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ByteString {
public:
    static constexpr std::size_t Capacity = 255;

    ByteString() = default;
    ByteString(const char* text) : ByteString(std::string_view(text)) {}
    ByteString(std::string_view text);
    ByteString(std::size_t count, std::uint8_t ch);

    std::size_t Length() const { return length_; }
    bool Empty() const { return length_ == 0; }
    // 1-based, as the programs count characters; 0 and positions past the
    // end read as 0.
    std::uint8_t At(std::size_t position) const {
        return position >= 1 && position <= length_ ? data_[position - 1] : 0;
    }
    std::uint8_t operator[](std::size_t index) const { return data_[index]; }
    void Set(std::size_t position, std::uint8_t ch) {
        if (position >= 1 && position <= length_) data_[position - 1] = ch;
    }
    const std::uint8_t* Data() const { return data_.data(); }
    std::string_view View() const { return {reinterpret_cast<const char*>(data_.data()), length_}; }
    std::string Str() const { return std::string(View()); }

    // Appends as much as fits.
    ByteString& Append(const ByteString& other);
    ByteString& Append(std::uint8_t ch);
    ByteString& operator+=(const ByteString& other) { return Append(other); }
    friend ByteString operator+(ByteString a, const ByteString& b) { return a.Append(b); }

    // Copy (Count characters from 1-based Index); out-of-range parts give less.
    ByteString Copy(std::size_t index, std::size_t count) const;
    // Delete Count characters from 1-based Index.
    void Delete(std::size_t index, std::size_t count);
    // Insert Source before 1-based Index (clamped to Length + 1); the result
    // is cut at 255.
    void Insert(const ByteString& source, std::size_t index);
    // 1-based position of the first occurrence of Needle, 0 when absent
    // (also for an empty needle).
    std::size_t Pos(const ByteString& needle) const;
    void Truncate(std::size_t length) {
        if (length < length_) length_ = static_cast<std::uint8_t>(length);
    }

    friend bool operator==(const ByteString& a, const ByteString& b) { return a.View() == b.View(); }
    // Through compare(): the WebAssembly build's standard library has no <=> on
    // string views.
    friend std::strong_ordering operator<=>(const ByteString& a, const ByteString& b) {
        return a.View().compare(b.View()) <=> 0;
    }

private:
    std::array<std::uint8_t, Capacity> data_{};
    std::uint8_t length_ = 0;
};

// 'a'..'z' to 'A'..'Z'; every other byte unchanged.
std::uint8_t Up_Case(std::uint8_t ch);
ByteString Up_Case(const ByteString& text);
// Integer as decimal text, right-aligned in Width (no padding when the
// number is wider).
ByteString Integer_As_Text(long value, int width = 0);
// Real as fixed-point decimal text with Decimals digits, right-aligned in
// Width; Decimals < 0 gives the scientific form " 1.2345678900E+03".
ByteString Real_As_Text(double value, int width, int decimals);

}  // namespace platform
