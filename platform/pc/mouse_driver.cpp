// The mouse driver (int 33h): position in mouse pixels, 8 a text cell,
// buttons as held state and press counts.
#include "platform/pc/machine.h"

#include <algorithm>

namespace platform {

void Machine::Mouse_Move_To(int x, int y) {
    mouse_.x = std::clamp(x, 0, MouseWidth - 1);
    mouse_.y = std::clamp(y, 0, MouseHeight - 1);
}

void Machine::Mouse_Move_By(int dx, int dy) { Mouse_Move_To(mouse_.x + dx, mouse_.y + dy); }

void Machine::Mouse_Buttons(bool left, bool right) {
    if (left && !mouse_.left) {
        ++mouse_.presses[0];
        mouse_.unread_press[0] = true;
        mouse_.press_x[0] = mouse_.x;
        mouse_.press_y[0] = mouse_.y;
    }
    if (right && !mouse_.right) {
        ++mouse_.presses[1];
        mouse_.unread_press[1] = true;
        mouse_.press_x[1] = mouse_.x;
        mouse_.press_y[1] = mouse_.y;
    }
    mouse_.left = left;
    mouse_.right = right;
}

std::uint16_t Machine::Read_Mouse_Buttons() {
    // A button pressed and released again between two reads (a quick click
    // whose press and release came in together) is read once as held.
    bool left = mouse_.left || mouse_.unread_press[0], right = mouse_.right || mouse_.unread_press[1];
    mouse_.unread_press[0] = mouse_.unread_press[1] = false;
    return std::uint16_t((left ? 1 : 0) | (right ? 2 : 0));
}

void Machine::Int_33(InterruptRegisters& r) {
    if (!mouse_installed_) return;
    switch (r.AX) {
        case 0x0000:
            mouse_.x = MouseWidth / 2;
            mouse_.y = MouseHeight / 2;
            mouse_.presses[0] = mouse_.presses[1] = 0;
            mouse_.unread_press[0] = mouse_.unread_press[1] = false;
            r.AX = 0xFFFF;
            r.BX = 2;
            break;
        case 0x0003:
            Poll_Input();
            r.BX = Read_Mouse_Buttons();
            r.CX = std::uint16_t(mouse_.x);
            r.DX = std::uint16_t(mouse_.y);
            break;
        case 0x0004:
            Mouse_Move_To(static_cast<std::int16_t>(r.CX), static_cast<std::int16_t>(r.DX));
            break;
        case 0x0005: {
            Poll_Input();
            int button = r.BX == 1 ? 1 : 0;
            r.AX = Read_Mouse_Buttons();
            r.BX = mouse_.presses[button];
            r.CX = std::uint16_t(mouse_.press_x[button]);
            r.DX = std::uint16_t(mouse_.press_y[button]);
            mouse_.presses[button] = 0;
            break;
        }
        default: break;
    }
}

}  // namespace platform
