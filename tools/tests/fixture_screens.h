// Screen images generated at build time from the fixtures in fixtures/.
#pragma once

#include <array>
#include <cstdint>

namespace fixture {

// good.screen.
extern const std::array<std::uint8_t, 4000> GoodScreen;

}  // namespace fixture
