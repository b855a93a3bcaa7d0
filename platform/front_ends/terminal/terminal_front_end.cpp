#include "platform/front_ends/terminal/terminal_front_end.h"

#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/kd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "platform/front_ends/terminal/terminal_bbs.h"
#include "platform/front_ends/terminal/terminal_guard.h"
#include "platform/pc/machine.h"
#include "platform/run_time/door.h"
#include "platform/run_time/program.h"

namespace platform::terminal {

namespace {

std::uint64_t Monotonic_Ns() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1000000000ull + std::uint64_t(t.tv_nsec);
}

// metaSendsEscape, saved then set, and put back.
constexpr std::string_view MetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view MetaSendsEscapeBack = "\x1b[?1036r";
// Any-motion mouse reports in SGR form, and off again.
constexpr std::string_view MouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
constexpr std::string_view KittyPush = "\x1b[>1u";
constexpr std::string_view KittyPop = "\x1b[<u";
// The keyboard protocol's flags, asked before the device attributes: a
// terminal that answers the first before the second speaks the protocol.
constexpr std::string_view KeyboardProbe = "\x1b[?u";
constexpr std::string_view DeviceAttributesProbe = "\x1b[c";
// DECRQSS for the cursor style: xterm answers DCS 1 $ r 2 SP q ST for a
// steady block, which is put back at the end (DECSCUSR 0 means a blinking
// block to xterm, not its own setting).
constexpr std::string_view CursorStyleProbe = "\x1bP$q q\x1b\\";
// The secondary device attributes: xterm answers with type 41, and so
// tells it has metaSendsEscape where XTERM_VERSION did not come along (over
// SSH).  Asked before the device attributes, whose answer comes last.
constexpr std::string_view SecondaryAttributesProbe = "\x1b[>c";
constexpr int XtermType = 41;
// XTGETTCAP for "colors": xterm (where its allowTcapOps is on) and kitty
// answer how many colours they have (xterm 379 says 256 under TERM=xterm,
// whose entry says 8).  The colour of palette entry 255: only a terminal
// of 256 colours has one to tell (a stock xterm answers this one).
constexpr std::string_view ColourCountProbe = "\x1bP+q636f6c6f7273\x1b\\";
constexpr std::string_view LastPaletteEntryProbe = "\x1b]4;255;?\x1b\\";

// The Linux console itself (not a terminal that took its TERM): its
// keyboard answers the console's own question.
bool On_Linux_Console(int fd) {
#ifdef __linux__
    char type = 0;
    return fd >= 0 && ::ioctl(fd, KDGKBTYPE, &type) == 0;
#else
    (void)fd;
    return false;
#endif
}

std::string Window_Size_Request(const TerminalSize& size) {
    return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

// The note about a small terminal, or a shorter one that still asks for
// 80x25, to fit Columns.
std::string Note_To_Fit(const std::string& note, int columns) {
    if (int(note.size()) <= columns) return note;
    for (std::string_view shorter :
         {" Make the terminal 80x25 for the full screen.", " Make the terminal 80x25.", " Make it 80x25."})
        if (int(shorter.size()) <= columns) return std::string(shorter);
    return "80x25";
}

// The note about the terminal's keys (VTE's menu keys, xterm's Alt-letters
// inside a multiplexer), and shorter ones for narrow terminals; empty for
// none.
std::string Keys_Note_To_Fit(const TerminalProfile& profile, int columns) {
    std::initializer_list<std::string_view> vte = {
        " F10, Alt-E and Alt-D reach the program only with the terminal's menu keys off. ",
        " Turn off the terminal's menu keys (F10, Alt-E, Alt-D).", " F10, Alt-E, Alt-D: turn off menu keys."};
    std::initializer_list<std::string_view> alt = {
        " Alt keys reach the program only with xterm's metaSendsEscape set (see README). ",
        " Alt keys: set xterm's metaSendsEscape.", " Alt keys: metaSendsEscape."};
    if (!profile.vte && !profile.alt_keys_note) return "";
    for (std::string_view note : profile.vte ? vte : alt)
        if (int(note.size()) <= columns) return std::string(note);
    return profile.vte ? "F10" : "Alt";
}

}  // namespace

bool Asks_Terminal_Type(const TerminalProfile& profile, bool on_linux_console) {
    // The secondary device attributes tell xterm by its type, whatever TERM
    // says (vt100, xterm-mono and linux inside an xterm too), where nothing
    // told it yet.  Not of the Linux console, which some kernels answer as
    // the primary attributes, nor of SyncTERM or a door's caller.
    if (profile.meta_sends_escape || profile.alt_stand_ins || profile.syncterm) return false;
    return !(profile.linux_console && on_linux_console);
}

bool Asks_Colour_Count(const TerminalProfile& profile) {
    // Not of a terminal of text alone or the Linux console, which know no
    // device control strings, nor inside GNU screen, which swallows what
    // follows one; nor where the colours are settled already (NO_COLOR,
    // COLORTERM's direct colour, SyncTERM's 16).
    if (!profile.extended_modes || profile.cursor != CursorDialect::Decscusr || profile.inside_gnu_screen) return false;
    if (profile.syncterm || profile.palette_by_osc) return false;
    return profile.colours == ColourMode::Ansi16 || profile.colours == ColourMode::Palette256;
}

std::optional<ColourMode> Colour_Mode_For_Count(int count) {
    if (count >= 256) return ColourMode::Palette256;
    if (count >= 8) return ColourMode::Ansi16;
    return std::nullopt;  // not a count to draw the PC's colours by
}

TerminalFrontEnd::TerminalFrontEnd() : renderer_(profile_), start_ns_(Monotonic_Ns()) {}

TerminalFrontEnd::~TerminalFrontEnd() { Close(); }

std::uint64_t TerminalFrontEnd::Now_Us() { return (Monotonic_Ns() - start_ns_) / 1000; }

TerminalModes Modes_For(const TerminalProfile& profile, bool kitty_pushed,
                        const std::optional<TerminalSize>& grown_from) {
    // Each mode set on taking the terminal is undone on giving it back, and
    // only those.  A cancel first ends any sequence a signal may have cut
    // short.
    std::string enter, restore = profile.draws_controls ? "" : "\x18";
    restore += profile.charset.Alternate_Off();
    restore += "\x1b[0m";
    enter += profile.charset.Alternate_Enable();
    if (profile.meta_sends_escape) enter += MetaSendsEscapeOn;
    if (profile.mouse) {
        enter += MouseOn;
        restore += MouseOff;
    }
    if (kitty_pushed) {
        enter += KittyPush;
        restore += KittyPop;
    }
    if (profile.meta_sends_escape) restore += MetaSendsEscapeBack;
    if (profile.extended_modes) {
        if (profile.cursor == CursorDialect::LinuxConsole)
            restore += "\x1b[?0c";
        else
            restore += "\x1b[" + std::to_string(profile.cursor_style_before.value_or(0)) + " q";
    }
    restore += "\x1b[?25h";
    // The bottom-right cell must not scroll the screen.
    if (profile.wrap_off) {
        enter += "\x1b[?7l";
        restore += "\x1b[?7h";
    }
    if (profile.loadable_font) restore += FontReset;
    if (profile.palette_by_osc) restore += PaletteReset;
    // A small window asked to grow to the PC's 80x25 is given its own size
    // back.
    if (grown_from) {
        enter += Window_Size_Request(
            {std::max(grown_from->columns, TextFrame::Columns), std::max(grown_from->rows, TextFrame::Rows)});
        restore += Window_Size_Request(*grown_from);
    }
    return {std::move(enter), std::move(restore)};
}

void TerminalFrontEnd::Set_Modes() {
    TerminalModes m = Modes_For(profile_, kitty_pushed_, grown_from_);
    Guard_Set_Modes(m.enter, m.restore);
}

bool TerminalFrontEnd::Open(std::string& error, const Environment& env) {
    auto profile = Detect_Profile(env, error);
    if (!profile) return false;
    profile_ = *profile;
    renderer_ = FrameRenderer(profile_);
    if (!device_.Open(error)) return false;
    return Take_Terminal(error);
}

bool TerminalFrontEnd::Take_Terminal(std::string& error) {
    if (!Guard_Start_Up(device_.Fd(), device_.Saved(), device_.Raw(), "", "")) {
        error = "cannot set up the terminal (no pipe)";
        return false;
    }
    // The size before anything is asked of the terminal.
    size_ = device_.Size();
    grown_from_.reset();
    if (profile_.extended_modes && (size_.columns < TextFrame::Columns || size_.rows < TextFrame::Rows))
        grown_from_ = size_;
    Set_Modes();
    // Started in the background, this stops until the shell's fg, which
    // takes the terminal over and sets the modes.
    if (!device_.Enter_Raw()) {
        Guard_Release();
        error = "the terminal cannot be put in raw mode";
        return false;
    }
    open_ = true;
    // The modes, once for this taking of the terminal.
    Guard_Enter();
    size_ = device_.Size();
    if (!device_.Size_Reported()) size_ = {TextFrame::Columns, TextFrame::Rows};
    std::string start(profile_.extended_modes ? KeyboardProbe : "");
    // What the terminal showed scrolls up into its history; the screen
    // starts blank.
    start += "\x1b[0m\x1b[" + std::to_string(size_.rows) + "H" + std::string(std::size_t(size_.rows), '\n') +
             "\x1b[H\x1b[2J";
    // In the C/POSIX locale the terminal is asked whether it speaks UTF-8:
    // the probe character, concealed and erased at once, never seen.
    if (profile_.ask_charset)
        start += std::string(profile_.extended_modes ? CharsetProbeConcealed : CharsetProbe) +
                 std::string(CharsetProbeErase);
    // (Not of the Linux console, which some kernels answer as the first.)
    // Where the device knows no size, the terminal is asked.
    if (!device_.Size_Reported()) {
        start += SizeQuery;
        decoder_.Expect_Cursor_Report();
        size_asked_ = true;
    }
    if (Asks_Terminal_Type(profile_, On_Linux_Console(device_.Fd()))) start += SecondaryAttributesProbe;
    if (profile_.extended_modes && profile_.cursor == CursorDialect::Decscusr && !profile_.inside_gnu_screen) {
        start += CursorStyleProbe;
        decoder_.Expect_Cursor_Style_Report();
    }
    if (Asks_Colour_Count(profile_)) {
        start += std::string(ColourCountProbe) + std::string(LastPaletteEntryProbe);
        decoder_.Expect_Colour_Count_Report();
        decoder_.Expect_Palette_Report();
    }
    start += DeviceAttributesProbe;
    device_.Write(start);
    Guard_Awaiting_Reply(true);
    if (profile_.ask_charset) Settle_Charset();
    if (profile_.charset.Kind() != CharsetKind::Utf8) decoder_.Read_Eight_Bit(profile_.charset.Typed_Table());
    decoder_.Use_Key_Strings(profile_.key_strings);
    renderer_ = FrameRenderer(profile_);
    renderer_.Invalidate();
    return true;
}

void TerminalFrontEnd::Settle_Charset() {
    bool utf8 = false, answered = false;
    std::uint64_t deadline = Now_Us() + CharsetWaitUs;
    while (!answered && !hung_up_) {
        std::uint64_t now = Now_Us();
        if (now >= deadline) break;
        // Notices wait in their pipe until the program runs.
        if (!device_.Wait(-1, std::int64_t(deadline - now)).input) continue;
        std::uint8_t buffer[512];
        std::optional<std::size_t> n = device_.Read(buffer, sizeof buffer);
        if (!n) break;  // gone: the first read of the program ends it
        decoder_.Feed(std::span<const std::uint8_t>(buffer, *n), Now_Us() / 1000);
        for (InputEvent& e : decoder_.Take(Now_Us() / 1000)) {
            if (e.kind == EventKind::Reply && e.reply == ReplyKind::CursorPosition && !answered &&
                e.numbers.size() == 2 && e.numbers[0] == CharsetProbeRow) {
                answered = true;
                utf8 = Probe_Says_Utf8(e.numbers[1]);
            } else if (e.kind == EventKind::Reply) {
                // The device attributes come after the position: a terminal
                // that answers them alone does not report its cursor.
                if (e.reply == ReplyKind::DeviceAttributes || e.reply == ReplyKind::CtermAttributes) answered = true;
                Take_Reply(e);
            } else {
                early_events_.push_back(std::move(e));
            }
        }
    }
    profile_.ask_charset = false;
    if (!utf8) {
        profile_.charset = profile_.charset_if_not_utf8;
        profile_.file_names = FileNameSpelling::For_Codeset(profile_.charset.Codeset());
    }
    // The restore string now puts the character set back as well.
    Set_Modes();
    if (!profile_.charset.Alternate_Enable().empty()) device_.Write(profile_.charset.Alternate_Enable());
}

std::optional<std::string_view> TerminalFrontEnd::File_Name_Spelling(std::uint8_t code) const {
    if (profile_.file_names.Utf8()) return std::nullopt;
    return profile_.file_names.Of(code);
}

void TerminalFrontEnd::Close() {
    if (!open_) return;
    open_ = false;
    if (presented_) device_.Write(renderer_.Leave(last_frame_, Options_For(last_frame_, Now_Us())));
    Guard_Release();
}

void TerminalFrontEnd::Program_Ended(Machine& machine, int) {
    if (!open_) return;
    ending_ = true;
    // Replies still on their way are taken here rather than left to the shell.
    if (device_.Wait(-1, 0).input && !hung_up_) Read_Input(machine, Now_Us());
    // The note about a small terminal must not outlive the program: the
    // screen it leaves stays for the user to read.
    small_note_until_us_ = vte_note_until_us_ = alt_note_until_us_ = 0;
    Present(machine, Now_Us());
    Close();
}

RenderOptions TerminalFrontEnd::Options_For(const TextFrame& frame, std::uint64_t now_us) const {
    RenderOptions o;
    o.terminal_columns = size_.columns;
    RenderView& v = o.view;
    v.columns = std::min(size_.columns, TextFrame::Columns);
    v.rows = std::min(size_.rows, TextFrame::Rows);
    // A short terminal shows the bottom rows (the status line), scrolled up
    // as far as needed to keep a visible cursor in view; a narrow one
    // follows the cursor across.
    v.top = TextFrame::Rows - v.rows;
    if (frame.cursor.visible) {
        v.top = std::min(v.top, frame.cursor.row);
        v.left = std::clamp(frame.cursor.column - (v.columns - 1), 0, TextFrame::Columns - v.columns);
    }
    o.blink_visible = Blink_Visible(now_us);
    o.note = Note_Text(now_us);
    return o;
}

bool TerminalFrontEnd::Dirty(const Machine& machine, std::uint64_t now_us) const {
    if (!presented_ || repaint_ || machine.Screen_Generation() != presented_generation_) return true;
    if (frame_blinks_ && Blink_Visible(now_us) != presented_blink_visible_) return true;
    return presented_note_ != Note_Text(now_us);
}

std::string TerminalFrontEnd::Note_Text(std::uint64_t now_us) const {
    // A door's caller whose time is up is told so while the program closes.
    if (Door_Time_Is_Up()) return std::string(TimeUpNote.substr(0, std::size_t(std::min(size_.columns, 80))));
    if (!note_shown_ || now_us < note_from_us_) return "";
    bool small = size_.columns < TextFrame::Columns || size_.rows < TextFrame::Rows;
    int columns = std::min(size_.columns, TextFrame::Columns);
    if (now_us < small_note_until_us_) {
        if (!small) return "";
        char note[160];
        std::snprintf(note, sizeof note, " Terminal %dx%d: make it 80x25 for the full screen (tmux: status off). ",
                      size_.columns, size_.rows);
        return Note_To_Fit(note, columns);
    }
    if (now_us < vte_note_until_us_) return Keys_Note_To_Fit(profile_, columns);
    if (now_us < alt_note_until_us_) return Alt_Note_To_Fit(columns);
    return "";
}

std::uint64_t TerminalFrontEnd::Next_Note_Change(std::uint64_t now_us) const {
    if (!note_shown_) return 0;
    for (std::uint64_t at : {small_note_until_us_, vte_note_until_us_, alt_note_until_us_})
        if (now_us < at) return at;
    return 0;
}

void TerminalFrontEnd::Present(Machine& machine, std::uint64_t now_us) {
    if (!open_) return;
    if (!note_shown_) {
        // Once a run: the small terminal's note, then VTE's.
        note_shown_ = true;
        note_from_us_ = now_us;
        bool small = size_.columns < TextFrame::Columns || size_.rows < TextFrame::Rows;
        small_note_until_us_ = small ? now_us + NoteUs : now_us;
        bool keys_note = profile_.vte || profile_.alt_keys_note;
        vte_note_until_us_ = keys_note ? small_note_until_us_ + NoteUs : small_note_until_us_;
        alt_note_until_us_ = profile_.alt_stand_ins ? vte_note_until_us_ + NoteUs : vte_note_until_us_;
    }
    last_frame_ = Draw_Text_Frame(machine.Display());
    RenderOptions options = Options_For(last_frame_, now_us);
    std::string bytes = Font_And_Palette(machine) + renderer_.Render(last_frame_, options);
    if (!bytes.empty()) {
        bool synchronized = bytes.rfind("\x1b[?2026h", 0) == 0;
        if (synchronized) Guard_Synchronized(true);
        device_.Write(bytes);
        if (synchronized) Guard_Synchronized(false);
    }
    presented_ = true;
    repaint_ = false;
    presented_generation_ = machine.Screen_Generation();
    presented_blink_visible_ = options.blink_visible;
    presented_note_ = Note_Text(now_us);
    frame_blinks_ =
        std::any_of(last_frame_.cells.begin(), last_frame_.cells.end(), [](const FrameCell& c) { return c.blink; });
    // A big frame (a fade step over a full screen) holds the next one back
    // a little longer, so that a slow link is not flooded.
    next_frame_us_ = now_us + std::max<std::uint64_t>(FrameUs, bytes.size() * 4);
}

void TerminalFrontEnd::Handle_Notices() {
    char notes[64];
    for (;;) {
        ssize_t n = ::read(Guard_Notice_Fd(), notes, sizeof notes);
        if (n <= 0) break;
        // Resized or continued: the terminal may show anything now.
        size_ = device_.Size();
        device_.Write("\x1b[0m\x1b[H\x1b[2J");
        renderer_.Invalidate();
        repaint_ = true;
    }
}

void TerminalFrontEnd::Mouse_Report(Machine& machine, const MouseReport& report) {
    RenderOptions o = Options_For(last_frame_, Now_Us());
    std::pair<int, int> cell{report.column - 1 + o.view.left, report.row - 1 + o.view.top};
    if (mouse_cell_) {
        int dx = cell.first - mouse_cell_->first, dy = cell.second - mouse_cell_->second;
        if (dx || dy) machine.Mouse_Move_By(dx * 8, dy * 8);
    }
    mouse_cell_ = cell;
    if (report.left != mouse_left_ || report.right != mouse_right_) {
        mouse_left_ = report.left;
        mouse_right_ = report.right;
        machine.Mouse_Buttons(report.left, report.right);
    }
}

void TerminalFrontEnd::Take_Reply(const InputEvent& e) {
    if (e.reply == ReplyKind::KeyboardFlags && !device_attributes_seen_ && !kitty_pushed_) {
        // Esc then arrives as a sequence of its own, without a wait.
        kitty_pushed_ = true;
        Set_Modes();
        device_.Write(KittyPush);
    } else if (e.reply == ReplyKind::SecondaryAttributes && !e.numbers.empty() && e.numbers[0] == XtermType &&
               !profile_.meta_sends_escape && !profile_.alt_stand_ins) {
        // xterm, whatever TERM said: Alt-x then sends Esc x rather than a
        // Latin-1 character.
        profile_.meta_sends_escape = true;
        Set_Modes();
        device_.Write(MetaSendsEscapeOn);
    } else if (e.reply == ReplyKind::CursorStyle && !e.numbers.empty() && !device_attributes_seen_) {
        profile_.cursor_style_before = e.numbers[0];
        Set_Modes();
    } else if ((e.reply == ReplyKind::ColourCount || e.reply == ReplyKind::PaletteEntry) && !e.numbers.empty() &&
               !device_attributes_seen_ && !colour_count_known_) {
        // What the terminal says it has, over what its TERM's entry says
        // (its count first, else an entry 255 it has): what was drawn is
        // drawn again in those colours.
        colour_count_known_ = e.reply == ReplyKind::ColourCount;
        auto mode = e.reply == ReplyKind::ColourCount ? Colour_Mode_For_Count(e.numbers[0])
                    : e.numbers[0] == 255             ? std::optional(ColourMode::Palette256)
                                                      : std::nullopt;
        if (mode && *mode != profile_.colours && Asks_Colour_Count(profile_)) {
            profile_.colours = *mode;
            renderer_ = FrameRenderer(profile_);
            renderer_.Invalidate();
            repaint_ = true;
        }
    } else if (e.reply == ReplyKind::DeviceAttributes) {
        device_attributes_seen_ = true;
        decoder_.Expect_No_Status_Reports();
        Guard_Awaiting_Reply(false);
    } else {
        Take_Cterm_Reply(e);
    }
}

bool TerminalFrontEnd::Deliver(Machine& machine, std::uint64_t now_us) {
    bool arrived = false;
    std::vector<InputEvent> events = std::exchange(early_events_, {});
    for (InputEvent& e : decoder_.Take(now_us / 1000)) events.push_back(std::move(e));
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case EventKind::Key:
                if (profile_.alt_stand_ins) {
                    InputEvent key = Alt_Stand_In(e);
                    machine.Type_Key(key.scan, key.character);
                    arrived = true;
                    break;
                }
                machine.Type_Key(e.scan, e.character);
                arrived = true;
                break;
            case EventKind::CtrlBreak:
                machine.Press_Ctrl_Break();
                arrived = true;
                break;
            case EventKind::Mouse:
                Mouse_Report(machine, e.mouse);
                arrived = true;
                break;
            case EventKind::Bell:
                device_.Write("\a");
                break;
            case EventKind::Reply:
                Take_Reply(e);
                break;
        }
    }
    return arrived;
}

bool TerminalFrontEnd::Read_Input(Machine& machine, std::uint64_t now_us) {
    if (hung_up_) return false;
    std::uint8_t buffer[4096];
    std::optional<std::size_t> read = device_.Read(buffer, sizeof buffer);
    if (!read) {
        // The terminal is gone: end as a hang-up does.  Where the hang-up
        // signal is ignored (nohup) or blocked, the program still cannot go
        // on without its terminal: it ends here, with the status a hang-up
        // gives, rather than waiting on a terminal that never answers.
        hung_up_ = true;
        ::raise(SIGHUP);
        if (!ending_) throw ProgramStop{128 + SIGHUP, false};
        return false;
    }
    std::size_t n = *read;
    if (n == 0) return false;
    Modifiers held;
    if (profile_.linux_console) {
        held = device_.Console_Modifiers().value_or(Modifiers{});
        held.linux_console = true;
    }
    decoder_.Feed(std::span<const std::uint8_t>(buffer, n), now_us / 1000, held);
    return Deliver(machine, now_us);
}

void TerminalFrontEnd::Run_Until(Machine& machine, std::uint64_t deadline_us, bool until_input) {
    for (;;) {
        std::uint64_t now = Now_Us();
        // Keys typed while the start waited for the terminal's answer.
        bool arrived = !early_events_.empty() && Deliver(machine, now);
        if (auto due = decoder_.Pending_Timeout(); due && now / 1000 >= *due) {
            // Bytes that came while the program was busy are read before a
            // lone Esc is timed out: they may be the rest of its sequence.
            TerminalDevice::Ready ready = device_.Wait(Guard_Notice_Fd(), 0);
            if (ready.notice) Handle_Notices();
            if (ready.input && !hung_up_) arrived = Read_Input(machine, now);
            arrived = Deliver(machine, now) || arrived;
        }
        if (Dirty(machine, now) && now >= next_frame_us_) Present(machine, now);
        if ((until_input && arrived) || now >= deadline_us) return;

        std::uint64_t wake = deadline_us;
        if (Dirty(machine, now)) wake = std::min(wake, next_frame_us_);
        if (auto due = decoder_.Pending_Timeout()) wake = std::min(wake, *due * 1000);
        if (frame_blinks_) wake = std::min(wake, (now / BlinkPhaseUs + 1) * BlinkPhaseUs);
        if (std::uint64_t change = Next_Note_Change(now)) wake = std::min(wake, change);
        std::int64_t timeout = wake > now ? std::int64_t(wake - now) : 0;
        TerminalDevice::Ready ready =
            device_.Wait(Guard_Notice_Fd(), hung_up_ ? std::min<std::int64_t>(timeout, 100000) : timeout);
        if (ready.notice) Handle_Notices();
        if (ready.input && !hung_up_ && Read_Input(machine, Now_Us()) && until_input) {
            if (Dirty(machine, Now_Us()) && Now_Us() >= next_frame_us_) Present(machine, Now_Us());
            return;
        }
    }
}

void TerminalFrontEnd::Delay(Machine& machine, std::uint64_t us) {
    if (!open_) return;
    Run_Until(machine, Now_Us() + us, false);
}

void TerminalFrontEnd::Pump(Machine& machine) {
    if (!open_) return;
    std::uint64_t now = Now_Us();
    if (!early_events_.empty()) Deliver(machine, now);
    if (now >= next_input_check_us_) {
        // At most once a millisecond: a program polling in a tight loop
        // costs one poll() a millisecond, not one a poll.
        next_input_check_us_ = now + 1000;
        TerminalDevice::Ready ready = device_.Wait(Guard_Notice_Fd(), 0);
        if (ready.notice) Handle_Notices();
        if (ready.input && !hung_up_) Read_Input(machine, now);
        if (auto due = decoder_.Pending_Timeout(); due && now / 1000 >= *due) Deliver(machine, now);
    }
    if (now >= next_frame_us_ && Dirty(machine, now)) Present(machine, now);
}

void TerminalFrontEnd::Idle(Machine& machine) {
    if (!open_) return;
    std::uint64_t now = Now_Us();
    // A program waiting for input shows its screen now.
    if (Dirty(machine, now)) Present(machine, now);
    Run_Until(machine, now + IdleLimitUs, true);
}

void TerminalFrontEnd::Tone(unsigned hz) {
    if (open_ && hz != 0 && !tone_on_) device_.Write("\a");
    tone_on_ = hz != 0;
}

}  // namespace platform::terminal
