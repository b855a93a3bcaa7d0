#pragma once
// Keys as the BIOS delivers them, by name: "Enter", "F10", "Alt-X",
// "Shift-Tab", "Ctrl-Left", or a single character ("a", "A", "7").  The
// words come from the keyboard's table (physical_keys.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc/physical_keys.h"

namespace platform {

std::optional<BiosKey> Key_By_Name(std::string_view name);
// The key that types Character on a US keyboard (scan code 0 for codes no
// key produces, such as the code-page-437 letters above 127).
BiosKey Key_For_Character(std::uint8_t character);

}  // namespace platform
