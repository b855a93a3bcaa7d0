#pragma once
// A web page as the virtual PC's screen, keyboard, mouse and speaker, in the
// WebAssembly build.  The page's script (page/pc_page.js) keeps the canvas,
// gathers keyboard and mouse events and plays the speaker; this side draws
// the frame function's picture into the canvas, takes the page's events
// into the machine, and hands saved files to the page as downloads.
//
// The program runs in one thread with the page.  Whenever it waits (a
// delay, or a key poll with nothing typed) the run is suspended and the
// browser gets control back: the canvas shows, events are handled, and a
// waiting program costs the page nothing until a key, a mouse event or the
// next blink phase wakes it.  While the cursor's blink is all that changes
// on the screen, the page blinks it itself over the canvas (in the
// cursor's rectangle and colour, on the display's clock), and the program
// sleeps through it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/front_ends/browser/browser_keys.h"
#include "platform/front_ends/front_end.h"
#include "platform/pc/vga_draw.h"

namespace platform::browser {

class BrowserFrontEnd : public FrontEnd {
public:
    BrowserFrontEnd();

    bool Has_Mouse() const override { return true; }
    std::uint64_t Now_Us() override;
    void Delay(Machine& machine, std::uint64_t us) override;
    void Pump(Machine& machine) override;
    void Idle(Machine& machine) override;
    void Tone(unsigned hz) override;
    void Program_Started(Machine& machine) override;
    void Program_Ended(Machine& machine, int status) override;

private:
    std::uint64_t Clock_Us() const;
    void End_If_Left();
    // Takes every event the page has gathered into the machine; true when
    // there was any.
    bool Take_Events(Machine& machine);
    void Act(Machine& machine, const KeyAction& action);
    // Draws the frame into the canvas when it differs from the one shown,
    // at most once a display frame (Now_Or_Never: this moment, as the
    // first and last pictures of a run).
    void Present(Machine& machine, bool now_or_never = false);
    // The picture's rectangle Left..Right, Top..Bottom into the canvas's
    // pixels.
    void Copy_To_Rgba(int left, int top, int right, int bottom);
    // Every pixel of the picture into the canvas's pixels; the rectangle
    // that changed (Right below 0 when none did).
    void Changed_To_Rgba(int& left, int& top, int& right, int& bottom);
    // When a wait ending at Limit_Us must wake instead: the next blink
    // phase the picture shows, or the next display frame when a change is
    // still to be shown.
    std::uint64_t Wake_Us(const Machine& machine, std::uint64_t limit_us);
    // Which blink phases the screen depends on, worked out once a screen.
    const BlinkDependence& Dependence(const Machine& machine);
    // Whether the page blinks the cursor over the canvas for a screen of
    // these blink phases.
    bool Page_Blinks_Cursor(const BlinkDependence& depends) const;
    // Tells the page the cursor to blink (none unless Page_Blinks_Cursor),
    // when it differs from the one it has.
    void Send_Cursor(const Machine& machine, bool page_blinks_cursor);
    // Hands files the program saved or changed to the page.
    void Offer_Saved_Files();

    double start_ms_ = 0;
    VgaPicture picture_;
    std::vector<std::uint8_t> rgba_;
    bool presented_ = false;
    std::uint64_t presented_generation_ = 0, presented_frame_ = 0;
    bool dependence_known_ = false;
    std::uint64_t dependence_generation_ = 0;
    BlinkDependence dependence_;
    bool presented_cursor_phase_ = false, presented_text_phase_ = false;
    // The page can blink the cursor (and the run has not ended); the canvas
    // shown was drawn for it.
    bool blinks_cursor_ = false, presented_page_blinks_cursor_ = false;
    // The cursor the page blinks, in the picture's pixels (w 0: none).
    struct CursorOverlay {
        int x = 0, y = 0, w = 0, h = 0, rgb = 0;
        friend bool operator==(const CursorOverlay&, const CursorOverlay&) = default;
    };
    CursorOverlay cursor_sent_;
    BrowserKeyboard keyboard_;
    // What the program's folder held when last looked at: name to contents.
    std::map<std::string, std::string> files_;
};

}  // namespace platform::browser
