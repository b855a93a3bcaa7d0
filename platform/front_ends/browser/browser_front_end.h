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
// next blink phase wakes it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/front_ends/front_end.h"
#include "platform/front_ends/browser/browser_keys.h"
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
    // Draws the frame into the canvas when it differs from the one shown.
    void Present(Machine& machine);
    // The next moment the picture changes by itself (a blink phase), or 0.
    std::uint64_t Next_Change_Us(const Machine& machine) const;
    // Hands files the program saved or changed to the page.
    void Offer_Saved_Files();

    double start_ms_ = 0;
    VgaPicture picture_;
    std::vector<std::uint8_t> rgba_;
    bool presented_ = false;
    std::uint64_t presented_generation_ = 0;
    bool presented_cursor_phase_ = false, presented_text_phase_ = false;
    BrowserKeyboard keyboard_;
    // What the program's folder held when last looked at: name to contents.
    std::map<std::string, std::string> files_;
};

}  // namespace platform::browser
