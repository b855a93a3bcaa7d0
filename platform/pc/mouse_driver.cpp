// The mouse driver (int 33h): position in mouse pixels, 8 a text cell,
// buttons as held state and press counts.
#include "platform/pc/mouse_driver.h"

#include <algorithm>

namespace platform {

void MouseDriver::Start_Up(bool installed) {
    *this = MouseDriver{};
    installed_ = installed;
}

void MouseDriver::Move_To(int x, int y) {
    x_ = std::clamp(x, 0, Width - 1);
    y_ = std::clamp(y, 0, Height - 1);
}

void MouseDriver::Set_Buttons(bool left, bool right) {
    if (left && !left_) {
        ++presses_[0];
        unread_press_[0] = true;
        press_x_[0] = x_;
        press_y_[0] = y_;
    }
    if (right && !right_) {
        ++presses_[1];
        unread_press_[1] = true;
        press_x_[1] = x_;
        press_y_[1] = y_;
    }
    left_ = left;
    right_ = right;
}

std::uint16_t MouseDriver::Read_Buttons() {
    // A button pressed and released again between two reads (a quick click
    // whose press and release came in together) is read once as held.
    bool left = left_ || unread_press_[0], right = right_ || unread_press_[1];
    unread_press_[0] = unread_press_[1] = false;
    return std::uint16_t((left ? 1 : 0) | (right ? 2 : 0));
}

void MouseDriver::Service(InterruptRegisters& r) {
    if (!installed_) return;
    switch (r.AX) {
        case 0x0000:
            x_ = Width / 2;
            y_ = Height / 2;
            presses_[0] = presses_[1] = 0;
            unread_press_[0] = unread_press_[1] = false;
            r.AX = 0xFFFF;
            r.BX = 2;
            break;
        case 0x0003:
            r.BX = Read_Buttons();
            r.CX = std::uint16_t(x_);
            r.DX = std::uint16_t(y_);
            break;
        case 0x0004:
            Move_To(static_cast<std::int16_t>(r.CX), static_cast<std::int16_t>(r.DX));
            break;
        case 0x0005: {
            int button = r.BX == 1 ? 1 : 0;
            r.AX = Read_Buttons();
            r.BX = presses_[button];
            r.CX = std::uint16_t(press_x_[button]);
            r.DX = std::uint16_t(press_y_[button]);
            presses_[button] = 0;
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
