#pragma once
// The virtual PC a program runs on: a real-mode address space with the
// interrupt vector table, the BIOS data area and the display adapter's
// window, the BIOS video, keyboard and mouse-driver services, the keyboard
// buffer, the speaker and the interrupt flag.  One Machine per running
// program; the services reach it through The_Machine().
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pc/host.h"
#include "platform/pc/interrupt_registers.h"
#include "platform/pc/vga.h"

namespace platform {

struct MachineConfig {
    AdapterKind adapter = AdapterKind::Vga;
    // BIOS video mode in force when the program starts; a graphics mode
    // (for example 12h) leaves the adapter in graphics addressing.
    std::uint8_t initial_mode = 3;
    // Bytes the program's heap may hand out.
    std::size_t heap_capacity = 256 * 1024;
};

// Far pointer helpers.
constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
    return ((std::uint32_t(segment) << 4) + offset) & 0xFFFFF;
}

class Machine {
public:
    static constexpr std::uint32_t MemorySize = 0x100000;
    // Conventional memory the run time lends to callers whose BIOS services
    // take a buffer in ES:DX (the palette block read and write): callers copy
    // their data there, pass Transfer_Segment():0 and copy the results out.
    static constexpr std::uint16_t TransferSegment = 0x9000;
    static constexpr std::uint32_t TransferSize = 0x1000;
    // Where the mouse driver's entry lies when there is one.
    static constexpr std::uint16_t MouseDriverSegment = 0xC800;
    // Mouse pixels: 8 per text cell.
    static constexpr int MouseWidth = 640, MouseHeight = 200;
    // The BIOS keyboard buffer holds 15 keys (16 words, one always free).
    static constexpr int KeyboardCapacity = 15;
    // Behind it the host queues keys a paste brings faster than the program
    // reads them, up to this many; a key waiting there longer than
    // KeyWaitLimitUs is dropped.  Either way a dropped key beeps as a PC
    // does when its buffer is full, one short beep for a run of them.  So a
    // paste the program takes as it comes loses nothing, and one it
    // refuses key by key (a beep of 150 ms each) is given up on after the
    // limit: a key typed later waits at most the limit and the BIOS
    // buffer's 15 keys.
    static constexpr std::size_t HostKeyCapacity = 16384;
    static constexpr std::uint64_t KeyWaitLimitUs = 45'000'000;
    static constexpr unsigned FullBufferBeepHz = 880;
    static constexpr std::uint64_t FullBufferBeepUs = 120'000;

    Machine(Host& front_end, const MachineConfig& config = {});
    // Back to the state of a machine just made with Config: memory, adapter,
    // BIOS data, keyboard, mouse and speaker (the mouse driver is there if
    // the front end has a mouse now).  Cheaper than making a new machine.
    void Reset(const MachineConfig& config);

    Host& Front_End() { return front_end_; }
    const MachineConfig& Config() const { return config_; }
    AdapterKind Adapter() const { return config_.adapter; }

    // ----- memory -----
    std::uint8_t Read_Byte(std::uint32_t linear) const;
    void Write_Byte(std::uint32_t linear, std::uint8_t value);
    std::uint16_t Read_Word(std::uint32_t linear) const;
    void Write_Word(std::uint32_t linear, std::uint16_t value);
    std::uint8_t Peek(std::uint16_t segment, std::uint16_t offset) const { return Read_Byte(Linear(segment, offset)); }
    void Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t v) { Write_Byte(Linear(segment, offset), v); }
    std::uint16_t Peek_Word(std::uint16_t segment, std::uint16_t offset) const { return Read_Word(Linear(segment, offset)); }
    void Poke_Word(std::uint16_t segment, std::uint16_t offset, std::uint16_t v) { Write_Word(Linear(segment, offset), v); }

    // ----- ports -----
    void Port_Out(std::uint16_t port, std::uint8_t value);
    void Port_Out_Word(std::uint16_t port, std::uint16_t value);  // low byte to Port, high byte to Port + 1
    std::uint8_t Port_In(std::uint16_t port);
    std::uint16_t Port_In_Word(std::uint16_t port);

    // ----- CPU -----
    void Call_Interrupt(std::uint8_t number, InterruptRegisters& regs);
    void Disable_Interrupts() { interrupts_enabled_ = false; }
    void Enable_Interrupts() { interrupts_enabled_ = true; }
    bool Interrupts_Enabled() const { return interrupts_enabled_; }

    // ----- the screen, for front ends and tests -----
    const Vga& Display() const { return vga_; }
    Vga& Display_Mutable() { return vga_; }
    std::uint8_t Video_Mode() const { return Read_Byte(0x449); }
    // Changes whenever anything a front end shows may have changed.
    std::uint64_t Screen_Generation() const { return screen_generation_; }

    // ----- time -----
    std::uint64_t Now_Us() { return front_end_.Now_Us(); }
    void Delay_Us(std::uint64_t us);

    // ----- input, fed by the front end -----
    // A key as the BIOS stores it: scan code in the high byte, character in
    // the low byte.  Keys queue on the host side (see HostKeyCapacity) and
    // move into the BIOS buffer as it has room.
    void Type_Key(std::uint8_t scan, std::uint8_t character);
    // Keys dropped so far: the host queue full, or a key kept waiting too long.
    std::uint64_t Keys_Dropped() const { return keys_dropped_; }
    void Press_Ctrl_Break();
    bool Break_Pending() const { return break_pending_; }
    void Clear_Break() { break_pending_ = false; }
    // Keys waiting in the BIOS buffer and behind it.
    int Keys_In_Bios_Buffer() const;
    std::size_t Keys_Queued() const { return host_keys_.size(); }
    void Flush_Keyboard();  // empties the BIOS buffer and the host queue

    bool Mouse_Installed() const { return mouse_installed_; }
    void Mouse_Move_By(int dx_pixels, int dy_pixels);
    void Mouse_Move_To(int x_pixels, int y_pixels);
    void Mouse_Buttons(bool left, bool right);
    int Mouse_X() const { return mouse_.x; }
    int Mouse_Y() const { return mouse_.y; }

    // ----- speaker -----
    void Speaker_On(unsigned hz);
    void Speaker_Off();
    unsigned Speaker_Frequency() const { return speaker_hz_; }

    // Optional observer of every memory store (tests use it to check what a
    // store sequence did and under which interrupt state).
    std::function<void(std::uint32_t linear, std::uint8_t value)> on_memory_write;
    // And of every port read, with the value it gave.
    std::function<void(std::uint16_t port, std::uint8_t value)> on_port_read;

private:
    void Reset_Bios_Data();
    void Install_Vectors();
    void Set_Video_Mode(std::uint8_t mode);
    void Int_10(InterruptRegisters& r);
    void Int_16(InterruptRegisters& r);
    void Int_33(InterruptRegisters& r);
    void Set_Cursor_Shape(std::uint16_t cx);
    void Set_Cursor_Position(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    void Scroll_Window(InterruptRegisters& r, bool up);
    void Poll_Input();         // front end pump + move host keys into the BIOS buffer
    void Fill_Bios_Buffer();
    void Queue_Key(std::uint16_t key);
    void Drop_Key_Beep();
    bool Bios_Buffer_Peek(std::uint16_t& key) const;
    bool Bios_Buffer_Pop(std::uint16_t& key);
    bool Bios_Buffer_Push(std::uint16_t key);
    std::uint8_t Status_Port();
    std::uint8_t Read_Port(std::uint16_t port);
    std::uint32_t Text_Base() const;
    void Touch() { ++screen_generation_; }

    Host& front_end_;
    MachineConfig config_;
    ZeroedArray<std::uint8_t> memory_;  // zeros until written: untouched pages stay out of memory
    Vga vga_;
    bool interrupts_enabled_ = true;
    bool break_pending_ = false;
    struct QueuedKey {
        std::uint16_t key;
        std::uint64_t since_us;
    };
    std::deque<QueuedKey> host_keys_;
    std::uint64_t keys_dropped_ = 0;
    std::uint64_t beep_ends_us_ = 0;   // the full-buffer beep sounds until then
    std::uint64_t quiet_until_us_ = 0; // no new beep for drops before then
    bool beeping_ = false;
    int empty_polls_ = 0;
    std::uint64_t status_reads_ = 0;
    std::uint64_t screen_generation_ = 0;
    unsigned speaker_hz_ = 0;
    bool mouse_installed_ = false;
    struct MouseState {
        int x = 320, y = 100;
        bool left = false, right = false;
        std::uint16_t presses[2] = {0, 0};
        int press_x[2] = {0, 0}, press_y[2] = {0, 0};
        // Pressed since the buttons were last read.
        bool unread_press[2] = {false, false};
    } mouse_;
    // The buttons held for a read of them, a press not yet read counted
    // as held; the presses are read.
    std::uint16_t Read_Mouse_Buttons();
};

}  // namespace platform
