// The terminal front end's ways with SyncTERM and as a door.
#include <algorithm>

#include "platform/front_ends/terminal/terminal_bbs.h"
#include "platform/front_ends/terminal/terminal_front_end.h"
#include "platform/front_ends/terminal/terminal_guard.h"
#include "platform/pc/machine.h"

namespace platform::terminal {

// The profile comes first because the renderer is built from it, and the device must hold the
// connection before Take_Terminal can use it.
bool TerminalFrontEnd::Open_Door(int read_fd, int write_fd, bool telnet, bool ansi, std::string& error) {
    profile_ = Door_Profile(ansi);
    // File names follow the host's locale, whatever the caller's terminal shows. In the C or POSIX
    // locale there is no codeset, and the profile keeps the spelling it came with.
    if (auto codeset = Locale_Codeset(Locale_Name(Process_Environment())))
        profile_.file_names = FileNameSpelling::For_Codeset(*codeset);
    renderer_ = FrameRenderer(profile_);
    if (!device_.Open_Door(read_fd, write_fd, telnet, error)) return false;
    return Take_Terminal(error);
}

void TerminalFrontEnd::Take_Cterm_Reply(const InputEvent& e) {
    auto repaint = [this] {
        renderer_ = FrameRenderer(profile_);
        renderer_.Invalidate();
        repaint_ = true;
    };
    if (e.reply == ReplyKind::CtermAttributes) {
        device_attributes_seen_ = true;
        Guard_Awaiting_Reply(false);
        // Another kind of terminal ends the exchange here, with the guard no longer waiting.
        if (!Is_Cterm_Attributes(e.numbers)) return;
        if (!profile_.syncterm) {
            // SyncTERM whatever TERM said: what was drawn for another
            // terminal is drawn again its way.
            bool mouse = profile_.mouse;
            Make_Syncterm(profile_);
            profile_.mouse = mouse;
            // The decoder is handed the new typed-byte table and key strings, or it would go on
            // reading keys by the old profile.
            decoder_.Read_Eight_Bit(profile_.charset.Typed_Table());
            decoder_.Use_Key_Strings(profile_.key_strings);
            Set_Modes();
            device_.Write("\x1b[?7l\x1b[0m\x1b[H\x1b[2J");
            repaint();
            std::uint64_t now = Now_Us();
            // Only a note whose time has run out is given more, counted from the later of now and
            // the other note's end: at 10 s, with that end at 12 s, it lasts until 12 s plus
            // NoteUs.
            if (note_shown_ && alt_note_until_us_ <= now)
                alt_note_until_us_ = std::max(now, vte_note_until_us_) + NoteUs;
        }
        device_.Write(CtermCapabilitiesProbe);
        Guard_Awaiting_Reply(true);
    } else if (e.reply == ReplyKind::CtermCapabilities && profile_.syncterm) {
        Guard_Awaiting_Reply(false);
        CtermCapabilities can = Read_Cterm_Capabilities(e.numbers);
        profile_.loadable_font = can.loadable_fonts;
        profile_.palette_by_osc = can.palette && profile_.colours == ColourMode::Ansi16;
        // With both records forgotten, the next Font_And_Palette compares against nothing and
        // sends the font again.
        sent_font_.clear();
        sent_palette_.reset();
        Set_Modes();
        repaint();
    } else if (e.reply == ReplyKind::CursorPosition && size_asked_ && e.numbers.size() == 2) {
        size_asked_ = false;
        // The report gives the row first, so 25;80 becomes 80 columns by 25 rows.
        size_ = {std::clamp(e.numbers[1], 1, 999), std::clamp(e.numbers[0], 1, 999)};
        device_.Write("\x1b[0m\x1b[H\x1b[2J");
        repaint();
    }
}

std::string TerminalFrontEnd::Font_And_Palette(const Machine& machine) {
    std::string out;
    const Vga& vga = machine.Display();
    if (profile_.loadable_font && last_frame_.cell_height == 16) {
        // Glyph c has its row r at c * 16 + r, so code 65 starts at byte 1040 of 4096.
        std::vector<std::uint8_t> font(256 * 16);
        for (int c = 0; c < 256; ++c)
            for (int r = 0; r < 16; ++r) font[std::size_t(c * 16 + r)] = vga.Glyph_Row(std::uint8_t(c), r);
        if (font != sent_font_) {
            out += Font_Sequence(font);
            sent_font_ = std::move(font);
        }
    }
    if (profile_.palette_by_osc) {
        std::array<Rgb, 16> colours;
        for (int i = 0; i < 16; ++i) colours[std::size_t(i)] = Attribute_Colour(vga, std::uint8_t(i));
        out += Palette_Sequences(colours, sent_palette_);
    }
    return out;
}

}  // namespace platform::terminal
