#pragma once
// Reading the bytes of a generated C++ table back: the numbers of the first
// brace initializer after an '='.
#include <cstdint>
#include <string>
#include <vector>

namespace picture {

// Hex (0xNN) and decimal byte literals; comments are skipped.  False when
// there is no initializer or a number is not a byte.
bool Initializer_Bytes(const std::string& source, std::vector<std::uint8_t>& bytes);

}  // namespace picture
