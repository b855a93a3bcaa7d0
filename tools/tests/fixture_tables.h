// Tables generated at build time from the fixtures in fixtures/.
#pragma once

#include <array>
#include <cstdint>

namespace fixture {

// base.glyphs, codes 64..67.
extern const std::array<std::uint8_t, 4 * 16> BaseTable;

namespace nested {
// overlay.glyphs on top of base.glyphs, codes 64..67.
extern const std::array<std::uint8_t, 4 * 16> OverlayTable;
}  // namespace nested

}  // namespace fixture
