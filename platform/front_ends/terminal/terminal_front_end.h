// The user's terminal as the virtual PC's screen, keyboard, mouse and
// speaker.  The screen is drawn on the terminal's main screen from the
// frame the adapter shows, diffed against what the terminal already shows,
// at most about 60 times a second and whenever the program waits for
// input; input is decoded into BIOS keys, Ctrl-Break and mouse motion; a
// tone rings the bell.  A waiting program blocks in poll() on the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/front_ends/front_end.h"
#include "platform/front_ends/terminal/frame_renderer.h"
#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/terminal_device.h"
#include "platform/front_ends/terminal/terminal_profile.h"
#include "platform/pc/text_frame.h"

namespace platform::terminal {

// The bytes that set the program's terminal modes on taking the terminal
// and those that undo them on giving it back: only the modes the terminal
// is known to have (metaSendsEscape for xterm alone), the keyboard
// protocol once pushed, the character set back to the terminal's own, a
// window asked to grow given its size back.  Synchronized output is not
// among them: the guard closes a frame only while one is open.
struct TerminalModes {
    std::string enter, restore;
};
TerminalModes Modes_For(const TerminalProfile& profile, bool kitty_pushed,
                        const std::optional<TerminalSize>& grown_from);

// Whether the start asks the terminal's type (the secondary device
// attributes), by which xterm is known whatever TERM says; On_Linux_Console:
// the device is the Linux console itself.
bool Asks_Terminal_Type(const TerminalProfile& profile, bool on_linux_console);

// Whether the start asks the terminal how many colours it has (XTGETTCAP
// "colors"), and the colours drawn by for its answer (nothing for a count
// below 8).
bool Asks_Colour_Count(const TerminalProfile& profile);
std::optional<ColourMode> Colour_Mode_For_Count(int count);

class TerminalFrontEnd : public FrontEnd {
public:
    TerminalFrontEnd();
    ~TerminalFrontEnd() override;

    // Takes over the user's terminal.  False, with a one-line reason and
    // nothing written, when there is no terminal fit to use.
    bool Open(std::string& error, const Environment& env = Process_Environment());
    // Runs as a door on the caller's connection (a telnet socket, or
    // standard input and output): the door's profile, no tty required.
    bool Open_Door(int read_fd, int write_fd, bool telnet, bool ansi, std::string& error);
    // Gives the terminal back: the last screen stays, the cursor stands
    // where the emulated cursor stands, every mode is as it was.
    void Close();

    bool Has_Mouse() const override { return open_ && profile_.mouse; }
    std::uint64_t Now_Us() override;
    void Delay(Machine& machine, std::uint64_t us) override;
    void Pump(Machine& machine) override;
    void Idle(Machine& machine) override;
    void Tone(unsigned hz) override;
    void Program_Ended(Machine& machine, int status) override;
    std::optional<std::string_view> File_Name_Spelling(std::uint8_t code) const override;

    // Shortest time between two frames.
    static constexpr std::uint64_t FrameUs = 1000000 / 60;
    // Each phase of blinking text (16 frames of a 70 Hz display).
    static constexpr std::uint64_t BlinkPhaseUs = 228571;
    // The longest the program is kept waiting in Idle with nothing to do.
    static constexpr std::uint64_t IdleLimitUs = 500000;
    // How long each note (a small terminal, VTE's F10) stays.
    static constexpr std::uint64_t NoteUs = 5000000;
    // How long the start waits for the terminal's answer to the character
    // set probe (asked only in the C/POSIX locale).
    static constexpr std::uint64_t CharsetWaitUs = 500000;

private:
    // Runs the terminal until Deadline_Us, or until input reached the
    // machine when Until_Input.
    void Run_Until(Machine& machine, std::uint64_t deadline_us, bool until_input);
    // Reads what the terminal sent and hands it to the machine; true when a
    // key, Ctrl-Break or mouse report arrived.
    bool Read_Input(Machine& machine, std::uint64_t now_us);
    bool Deliver(Machine& machine, std::uint64_t now_us);
    // An answer to one of the start-up queries.
    void Take_Reply(const InputEvent& reply);
    // The C/POSIX locale: asks the terminal whether it speaks UTF-8 and
    // waits for the answer, keeping keys typed meanwhile.
    void Settle_Charset();
    void Handle_Notices();
    bool Dirty(const Machine& machine, std::uint64_t now_us) const;
    // The note on the screen now, if any: the one about a small terminal
    // while still small and within its time, then VTE's F10 in its own.
    std::string Note_Text(std::uint64_t now_us) const;
    bool Note_Showing(std::uint64_t now_us) const { return !Note_Text(now_us).empty(); }
    // When the note shown changes next, 0 for never.
    std::uint64_t Next_Note_Change(std::uint64_t now_us) const;
    void Present(Machine& machine, std::uint64_t now_us);
    RenderOptions Options_For(const TextFrame& frame, std::uint64_t now_us) const;
    void Mouse_Report(Machine& machine, const MouseReport& report);
    void Set_Modes();
    // Everything of Open after the device is open.
    bool Take_Terminal(std::string& error);
    // SyncTERM's answers: its device attributes (it is SyncTERM, whatever
    // TERM said) and what it can do.
    void Take_Cterm_Reply(const InputEvent& reply);
    // The loadable font and the palette, where they changed since sent.
    std::string Font_And_Palette(const Machine& machine);
    bool Blink_Visible(std::uint64_t now_us) const { return (now_us / BlinkPhaseUs) % 2 == 0; }

    TerminalProfile profile_;
    TerminalDevice device_;
    KeyDecoder decoder_;
    FrameRenderer renderer_;
    TerminalSize size_;
    // The size the terminal had when it was asked to grow to 80x25.
    std::optional<TerminalSize> grown_from_;
    bool open_ = false;
    std::uint64_t start_ns_ = 0;

    // What was presented last.
    TextFrame last_frame_;
    bool presented_ = false;
    std::uint64_t presented_generation_ = 0;
    bool presented_blink_visible_ = true;
    std::string presented_note_;
    bool frame_blinks_ = false;
    bool repaint_ = false;
    std::uint64_t next_frame_us_ = 0;
    std::uint64_t next_input_check_us_ = 0;

    // The notes' times, set at the first frame: the small terminal's note
    // from Note_From_Us to Small_Note_Until_Us, VTE's from then to
    // Vte_Note_Until_Us.
    std::uint64_t note_from_us_ = 0, small_note_until_us_ = 0, vte_note_until_us_ = 0;
    bool note_shown_ = false;
    // The note about Ctrl-letters for Alt-letters, after the others.
    std::uint64_t alt_note_until_us_ = 0;
    // The size is being asked of the terminal (the device knows none).
    bool size_asked_ = false;
    // What the terminal's loadable font and palette hold now.
    std::vector<std::uint8_t> sent_font_;
    std::optional<std::array<Rgb, 16>> sent_palette_;

    // Keyboard protocol negotiation.
    bool device_attributes_seen_ = false;
    bool kitty_pushed_ = false;
    // The terminal told its colour count (its palette's entry 255 no longer
    // decides).
    bool colour_count_known_ = false;
    // Input that came while the start waited for an answer.
    std::vector<InputEvent> early_events_;

    std::optional<std::pair<int, int>> mouse_cell_;  // the last report's screen cell
    bool mouse_left_ = false, mouse_right_ = false;
    bool tone_on_ = false;
    bool hung_up_ = false;
    bool ending_ = false;  // Program_Ended has begun: a hang-up found now ends nothing more
};

}  // namespace platform::terminal
