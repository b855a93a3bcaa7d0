/*
 * Trims, centres and searches byte strings whose positions count from 1. Strings to be changed are
 * taken by value, so the caller's own stays as it was. Real_As_Text relies on Remove_Char to drop
 * its padding.
 */
#include "screen/strings.h"

namespace screen {

ByteString Leading_Chars(std::uint8_t n, ByteString s) { return s.Copy(1, n); }

// Mode L, R, B or A, in either case, strips ch on the left, right, both ends or everywhere; with
// another mode s comes back unchanged.
ByteString Remove_Char(std::uint8_t mode, std::uint8_t ch, ByteString s) {
    auto strip_left = [&] {
        while (!s.Empty() && s.At(1) == ch) s.Delete(1, 1);
    };
    auto strip_right = [&] {
        while (!s.Empty() && s.At(s.Length()) == ch) s.Truncate(s.Length() - 1);
    };
    switch (platform::Up_Case(mode)) {
        case 'L':
            strip_left();
            break;
        case 'R':
            strip_right();
            break;
        case 'B':
            strip_left();
            strip_right();
            break;
        case 'A': {
            // After a deletion the next character has moved into this
            // position: look at it again rather than moving on.
            std::size_t position = 1;
            while (!s.Empty() && position <= s.Length()) {
                if (s.At(position) == ch)
                    s.Delete(position, 1);
                else
                    ++position;
            }
            break;
        }
        default:
            break;
    }
    return s;
}

std::uint8_t Capital_Index(const ByteString& s) {
    for (std::size_t i = 1; i <= s.Length(); ++i)
        if (s.At(i) >= 'A' && s.At(i) <= 'Z') return std::uint8_t(i);
    return 0;
}

std::uint8_t Capital_Letter(const ByteString& s) { return s.At(Capital_Index(s)); }

ByteString Centre_In_Width(ByteString s, std::uint8_t width, std::uint8_t fill) {
    // Too long a text keeps its middle: length 10 in width 4 copies 4 characters from position 4.
    if (s.Length() > width) return s.Copy((s.Length() - width) / 2 + 1, width);
    ByteString result(width, fill);
    // An odd remainder goes to the right: length 3 in width 8 starts at 3, leaving 2 fills before
    // and 3 after.
    std::size_t start = (width - s.Length()) / 2 + 1;
    for (std::size_t i = 1; i <= s.Length(); ++i) result.Set(start + i - 1, s.At(i));
    return result;
}

ByteString Real_As_Text(double r, std::uint8_t decimals) {
    ByteString text = platform::Real_As_Text(r, 20, decimals);
    return Remove_Char('L', ' ', text);
}

}  // namespace screen
