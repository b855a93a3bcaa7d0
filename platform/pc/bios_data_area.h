#pragma once
// The BIOS data area (segment 0040h) as the machine's BIOS services keep it:
// offsets as linear addresses.  Private to the machine's units.
#include <cstdint>

namespace platform::bios_data {

inline constexpr std::uint32_t BdaShiftFlags = 0x417;
inline constexpr std::uint32_t BdaKeyHead = 0x41A;
inline constexpr std::uint32_t BdaKeyTail = 0x41C;
inline constexpr std::uint32_t BdaVideoMode = 0x449;
inline constexpr std::uint32_t BdaColumns = 0x44A;
inline constexpr std::uint32_t BdaPageSize = 0x44C;
inline constexpr std::uint32_t BdaCursorPositions = 0x450;
inline constexpr std::uint32_t BdaCursorShape = 0x460;  // end line at 0460h, start line at 0461h
inline constexpr std::uint32_t BdaActivePage = 0x462;
inline constexpr std::uint32_t BdaCrtcPort = 0x463;
inline constexpr std::uint32_t BdaBreakFlag = 0x471;
inline constexpr std::uint32_t BdaKeyBufferStart = 0x480;
inline constexpr std::uint32_t BdaKeyBufferEnd = 0x482;
inline constexpr std::uint32_t BdaRows = 0x484;
inline constexpr std::uint32_t BdaCharHeight = 0x485;
inline constexpr std::uint16_t KeyBufferFirst = 0x1E, KeyBufferLast = 0x3E;

}  // namespace platform::bios_data
