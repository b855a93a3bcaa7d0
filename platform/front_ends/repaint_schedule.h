#pragma once
// When a front end that draws the VGA's picture must draw it again: the
// screen changed (the machine's screen generation moved), the window
// needs it, or a blink phase turned that the picture shows.  Between those
// moments the picture stays as it is and the front end may sleep.
#include <algorithm>
#include <cstdint>

#include "platform/pc/vga_draw.h"

namespace platform {

class RepaintSchedule {
public:
    // The picture of Generation, depending on blink phases as Dependence
    // says, was shown at Now_Us.
    void Shown(std::uint64_t generation, std::uint64_t now_us, BlinkDependence dependence) {
        generation_ = generation;
        dependence_ = dependence;
        const std::uint64_t frame = Frame_At_Us(now_us);
        cursor_phase_ = frame / CursorPhaseFrames;
        text_phase_ = frame / TextBlinkPhaseFrames;
        invalid_ = false;
    }
    // The window lost what it showed (exposed, resized).
    void Invalidate() { invalid_ = true; }

    bool Due(std::uint64_t generation, std::uint64_t now_us) const {
        if (invalid_ || generation != generation_) return true;
        const std::uint64_t frame = Frame_At_Us(now_us);
        return (dependence_.cursor && frame / CursorPhaseFrames != cursor_phase_) ||
               (dependence_.text && frame / TextBlinkPhaseFrames != text_phase_);
    }
    // The next moment a blink phase that shows turns; ~0 when none does.
    std::uint64_t Next_Change_Us(std::uint64_t now_us) const {
        std::uint64_t next = ~0ull;
        const std::uint64_t frame = Frame_At_Us(now_us);
        if (dependence_.cursor)
            next = std::min(next, Frame_Start_Us((frame / CursorPhaseFrames + 1) * CursorPhaseFrames));
        if (dependence_.text)
            next = std::min(next, Frame_Start_Us((frame / TextBlinkPhaseFrames + 1) * TextBlinkPhaseFrames));
        return next;
    }

private:
    std::uint64_t generation_ = ~0ull;
    BlinkDependence dependence_;
    std::uint64_t cursor_phase_ = 0, text_phase_ = 0;
    bool invalid_ = true;
};

}  // namespace platform
