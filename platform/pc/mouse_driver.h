#pragma once
// The mouse driver (int 33h): the pointer's position in mouse pixels, 8 a
// text cell, the buttons as held state and press counts.  The host moves
// the pointer and sets the buttons; the program reads them through the
// driver's functions.
#include <cstdint>

#include "platform/pc/interrupt_registers.h"

namespace platform {

class MouseDriver {
public:
    // Mouse pixels: 8 per text cell.
    static constexpr int Width = 640, Height = 200;

    // The driver as loaded: present or not, the pointer in the middle, no
    // button held or counted.
    void Start_Up(bool installed);
    bool Installed() const { return installed_; }

    // ----- the host's side -----
    void Move_To(int x_pixels, int y_pixels);
    void Move_By(int dx_pixels, int dy_pixels) { Move_To(x_ + dx_pixels, y_ + dy_pixels); }
    void Set_Buttons(bool left, bool right);
    int X() const { return x_; }
    int Y() const { return y_; }

    // ----- the program's side -----
    // Whether function AX of int 33h reads the buttons, so that the host's
    // input must be taken in first.
    static bool Reads_Buttons(std::uint16_t function) { return function == 0x0003 || function == 0x0005; }
    // Int 33h with the registers the program raised it with; nothing
    // happens without the driver.
    void Service(InterruptRegisters& r);

private:
    bool installed_ = false;
    int x_ = Width / 2, y_ = Height / 2;
    bool left_ = false, right_ = false;
    std::uint16_t presses_[2] = {0, 0};
    int press_x_[2] = {0, 0}, press_y_[2] = {0, 0};
    // Pressed since the buttons were last read.
    bool unread_press_[2] = {false, false};

    // The buttons held for a read of them, a press not yet read counted
    // as held; the presses are read.
    std::uint16_t Read_Buttons();
};

}  // namespace platform
