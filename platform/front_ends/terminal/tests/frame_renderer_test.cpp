// The renderer's bytes, replayed on a model terminal: what the terminal
// then shows, and how few bytes it took.
#include "platform/front_ends/terminal/frame_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/pc/text_codec.h"
#include "test_support/terminal_model.h"

namespace platform::terminal {
namespace {

using testing::TerminalModel;

// Feeds text frames to FrameRenderer, applies the returned bytes to a TerminalModel and compares
// the model's cells with the glyph and pen that Cp437_To_Unicode and Pen_For give for the same
// frame. Renderer and model both carry state from one frame to the next, so a model must receive
// the outputs in order, with none left out, before its cells are compared. Some tests fix the
// exact bytes or an upper bound on their number, others look only at the resulting screen. The
// last test runs random frames through the four colour modes.
constexpr Rgb Black{0, 0, 0}, Blue{0, 0, 170}, Grey{170, 170, 170}, White{255, 255, 255}, Yellow{255, 255, 85},
    Cyan{0, 170, 170};

TextFrame Blank_Frame(Rgb fg = Grey, Rgb bg = Black) {
    TextFrame f;
    for (FrameCell& c : f.cells) {
        c.character = ' ';
        c.fg = fg;
        c.bg = bg;
    }
    f.cursor = {true, 0, 0, 14, 15};
    return f;
}

// Nothing wraps or clips here, so the text has to fit in its row. The blink flag of a cell is left
// as it was. The cast keeps character codes above 127 from turning negative where char is signed.
void Put_Text(TextFrame& f, int x, int y, std::string_view text, Rgb fg, Rgb bg) {
    for (char ch : text) {
        FrameCell& c = f.At(x++, y);
        c.character = std::uint8_t(ch);
        c.fg = fg;
        c.bg = bg;
    }
}

// Members not listed keep their defaults. Tests that need another background_colour_erase or
// extended_modes set them on the returned profile before building the renderer, which is given the
// profile once.
TerminalProfile Profile(ColourMode mode, CursorDialect cursor = CursorDialect::Decscusr) {
    return {mode, cursor, cursor == CursorDialect::LinuxConsole};
}

// The model shows Frame cell for cell: the PC glyph in the pen its colours
// give (blanks only by their background).
void Expect_Shows(const TerminalModel& model, const TextFrame& frame, ColourMode mode, const RenderOptions& o = {}) {
    // A fatal assertion returns from this helper only; the calling test runs on. Faults are looked
    // at first because cells mean little after bytes the model could not accept.
    ASSERT_TRUE(model.Faults().empty()) << model.Faults().front();
    for (int y = 0; y < o.view.rows; ++y) {
        for (int x = 0; x < o.view.columns; ++x) {
            // The view's corner is the offset between screen and frame: with the view's top at 1,
            // screen row 23 is compared with frame row 24.
            const FrameCell& c = frame.At(o.view.left + x, o.view.top + y);
            // In the hidden blink phase the glyph is still expected, drawn in its own background
            // colour.
            Rgb fg = c.blink && !o.blink_visible ? c.bg : c.fg;
            std::uint8_t code = c.character == 0 ? ' ' : c.character;
            // Monochrome keeps only reverse and bold, so equal colours would no longer hide the
            // text: blue on blue gives a reverse pen, on which letters would stand out. Such cells
            // must therefore arrive as blanks.
            if (mode == ColourMode::Monochrome && fg == c.bg) code = ' ';
            Pen pen = Pen_For(fg, c.bg, mode);
            const TerminalModel::Cell& shown = model.At(x, y);
            ASSERT_EQ(shown.glyph, text::Cp437_To_Unicode(code)) << "at " << x << "," << y;
            // A blank shows no foreground and no boldness, so the renderer may leave either at any
            // value. The background is what counts in the colour modes, the reverse flag in
            // monochrome, where Pen_For leaves bg at 0.
            if (code == ' ') {
                ASSERT_EQ(shown.pen.bg, pen.bg) << "at " << x << "," << y;
                ASSERT_EQ(shown.pen.reverse, pen.reverse) << "at " << x << "," << y;
            } else {
                ASSERT_EQ(shown.pen, pen) << "at " << x << "," << y;
            }
        }
    }
}

TEST(FrameRenderer, FirstFramePaintsEveryCellAndPlacesTheCursor) {
    TextFrame f = Blank_Frame();
    Put_Text(f, 0, 0, "Application", Yellow, Blue);
    Put_Text(f, 70, 24, "F10 = Save", Black, Cyan);
    f.cursor = {true, 12, 5, 14, 15};
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    std::string out = r.Render(f, {});
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::TrueColour);
    EXPECT_EQ(model.Cursor_X(), 12);
    EXPECT_EQ(model.Cursor_Y(), 5);
    EXPECT_TRUE(model.Cursor_Visible());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the sequence.
    EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u) << "a full frame is synchronized";
    EXPECT_FALSE(model.Synchronized());
    // The frame has 2000 cells and 21 of them hold text, so writing the other 1979 as spaces would
    // already break the limit.
    EXPECT_LT(out.size(), 1200u) << "blank runs are erased, not written";
    EXPECT_EQ(r.Render(f, {}), "") << "nothing changed, nothing written";
}

TEST(FrameRenderer, TypedCharacterAtTheCursorCostsOnlyItsGlyph) {
    TextFrame f = Blank_Frame();
    Put_Text(f, 10, 5, "          ", White, Blue);
    f.cursor = {true, 10, 5, 14, 15};
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    model.Apply(r.Render(f, {}));
    // A field's first character: glyph in the field's pen, cursor one on.
    Put_Text(f, 10, 5, "a", White, Blue);
    f.cursor.column = 11;
    std::string out = r.Render(f, {});
    model.Apply(out);
    // A true-colour pen for white on blue takes 32 bytes when both colours change, so with the
    // glyph the output stays within the 40 allowed.
    EXPECT_LE(out.size(), 10u + 30u) << out;  // at most a pen change the first time
    Put_Text(f, 11, 5, "b", White, Blue);
    f.cursor.column = 12;
    out = r.Render(f, {});
    // After the "a" the cursor stands at column 11 in the right pen, so neither a move nor an SGR
    // is due. Writing the glyph carries the cursor to 12, just where the frame wants it.
    EXPECT_EQ(out, "b");
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::TrueColour);
    EXPECT_EQ(model.Cursor_X(), 12);
}

TEST(FrameRenderer, OneCellElsewhereTakesTheGlyphAndOneMoveThere) {
    TextFrame f = Blank_Frame();
    f.cursor.visible = false;
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    model.Apply(r.Render(f, {}));
    f.At(40, 12).character = 'X';
    std::string out = r.Render(f, {});
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::TrueColour);
    // Column 40 and row 12 count from 0 and the sequence counts from 1, hence 13;41. The grey on
    // black pen still holds, and the hidden cursor needs no move back.
    EXPECT_EQ(out, "\x1b[13;41HX");
}

TEST(FrameRenderer, PenIsSetOnlyWhereTheAttributesChange) {
    TextFrame f = Blank_Frame();
    Put_Text(f, 0, 3, "Name:    ", Yellow, Blue);
    Put_Text(f, 9, 3, "__________", White, Black);
    Put_Text(f, 19, 3, "Age:", Yellow, Blue);
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    model.Apply(r.Render(f, {}));
    // Only "AME", "Ann" and "GE" differ from the frame before; the initials, colons and remaining
    // underscores are already on the screen.
    Put_Text(f, 0, 3, "NAME:", Yellow, Blue);
    Put_Text(f, 9, 3, "Ann_______", White, Black);
    Put_Text(f, 19, 3, "AGE:", Yellow, Blue);
    std::string out = r.Render(f, {});
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::TrueColour);
    std::size_t sgr = 0;
    // Each SGR ends in "m", so counting that letter counts pens. This holds only while the changed
    // text has no small m in it.
    for (std::size_t at = out.find("m"); at != std::string::npos; at = out.find("m", at + 1)) ++sgr;
    EXPECT_EQ(sgr, 3u) << out;  // yellow on blue, white on black, yellow on blue
}

// The absent string is a piece of another mode's colour syntax, which would show that the wrong
// kind of pen was sent.
struct ColourCase {
    ColourMode mode;
    const char* expected;  // the pen of light cyan on blue
    const char* absent;
};

TEST(FrameRenderer, ColourModes) {
    // In the 256-colour cube 85 is nearest to level 95 (step 1) and 255 is step 5, so light cyan
    // is 16 + 36 + 30 + 5 = 87; blue 170 is nearest to 175 (step 3), so 16 + 3 = 19. In the 16
    // colours they are 14 and 4, sent as 90 + 14 - 8 = 96 and 40 + 4 = 44. The monochrome string
    // is the plain pen of the grey on black blanks around the word, which itself is bold and
    // reverse.
    const ColourCase cases[] = {
        {ColourMode::TrueColour, "38;2;85;255;255;48;2;0;0;170m", "38;5"},
        {ColourMode::Palette256, "38;5;87;48;5;19m", "38;2"},
        {ColourMode::Ansi16, "96;44m", "38;"},
        {ColourMode::Monochrome, "\x1b[0m", "38;"},
    };
    for (const ColourCase& c : cases) {
        TextFrame f = Blank_Frame();
        Put_Text(f, 0, 0, "Hello", Rgb{85, 255, 255}, Blue);
        FrameRenderer r(Profile(c.mode));
        TerminalModel model(c.mode);
        std::string out = r.Render(f, {});
        model.Apply(out);
        Expect_Shows(model, f, c.mode);
        EXPECT_NE(out.find(c.expected), std::string::npos) << int(c.mode) << ": " << out;
        EXPECT_EQ(out.find(c.absent), std::string::npos) << int(c.mode);
        // ESC ] opens an operating system command, the kind of sequence that redefines palette
        // entries.
        EXPECT_EQ(out.find("\x1b]"), std::string::npos) << "never the terminal's palette";
    }
}

// A blue row with a gap of 30 blanks, on terminals with and without
// background colour erase: the gap stays blue either way, erased in one
// sequence only where the terminal erases in the current colour.
TEST(FrameRenderer, BlankRunsKeepTheirColourWithoutBackgroundColourErase) {
    for (bool bce : {true, false}) {
        SCOPED_TRACE(bce ? "bce" : "no bce");
        TextFrame f = Blank_Frame();
        for (int x = 0; x < 80; ++x) {
            f.At(x, 3).fg = White;
            f.At(x, 3).bg = Blue;
        }
        Put_Text(f, 0, 3, "left", White, Blue);
        Put_Text(f, 34, 3, "right", White, Blue);
        TerminalProfile profile = Profile(ColourMode::Ansi16);
        profile.background_colour_erase = bce;
        FrameRenderer r(profile);
        TerminalModel model(ColourMode::Ansi16);
        // The model must erase in the way the profile claims, or it would show other colours than
        // the renderer counts on.
        model.Set_Background_Colour_Erase(bce);
        std::string out = r.Render(f, {});
        model.Apply(out);
        Expect_Shows(model, f, ColourMode::Ansi16);
        // A capital X is the final byte of the erase sequence and appears in neither word, so
        // finding one means that a run was erased.
        EXPECT_EQ(out.find("X") != std::string::npos, bce) << out.substr(0, 200);
        // A later frame that blanks the words keeps them blue as well.
        Put_Text(f, 0, 3, "    ", White, Blue);
        Put_Text(f, 34, 3, "     ", White, Blue);
        model.Apply(r.Render(f, {}));
        Expect_Shows(model, f, ColourMode::Ansi16);
    }
}

// A terminal of text alone is sent no cursor shapes and no synchronized
// output, modes it does not know.
TEST(FrameRenderer, NoExtendedModesForATerminalOfTextAlone) {
    TextFrame f = Blank_Frame(Grey, Blue);
    Put_Text(f, 0, 0, "Hello", White, Blue);
    f.cursor = {true, 3, 3, 0, 15};
    TerminalProfile profile = Profile(ColourMode::Monochrome);
    profile.extended_modes = false;
    FrameRenderer r(profile);
    TerminalModel model(ColourMode::Monochrome);
    std::string out = r.Render(f, {});
    // Without this the missing 2026 below would prove nothing, as a small frame is not
    // synchronized on any terminal.
    ASSERT_GT(out.size(), FrameRenderer::SynchronizeAbove);
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::Monochrome);
    EXPECT_EQ(out.find("2026"), std::string::npos);
    EXPECT_EQ(out.find(" q"), std::string::npos);
    EXPECT_FALSE(model.Synchronized());
}

// A blank shows its background alone: a fade step that changes only the
// text colour of blank cells writes nothing for them, in every colour depth.
TEST(FrameRenderer, BlanksWhoseTextColourAloneChangedAreNotRewritten) {
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Palette256, ColourMode::Ansi16}) {
        SCOPED_TRACE(int(mode));
        TextFrame f = Blank_Frame(Grey, Blue);
        Put_Text(f, 10, 3, "text", Yellow, Blue);
        FrameRenderer r(Profile(mode));
        TerminalModel model(mode);
        model.Apply(r.Render(f, {}));
        // Every blank's text colour changes; one word changes too.
        for (FrameCell& c : f.cells)
            if (c.character == ' ') c.fg = Rgb{40, 40, 40};
        Put_Text(f, 10, 3, "word", White, Blue);
        std::string out = r.Render(f, {});
        model.Apply(out);
        Expect_Shows(model, f, mode);
        // In true colour, the dearest mode, a move of 7 bytes, a pen of at most 32, four glyphs
        // and 3 bytes to bring the cursor home make 46. Rewriting the 1996 blanks would go far
        // beyond the limit.
        EXPECT_LT(out.size(), 60u) << "only the word is written";
        EXPECT_NE(out.find("word"), std::string::npos);
    }
}

// Monochrome shows colours as a monochrome adapter does: any background
// but black is reverse video, bright text is bold.  The form's current
// field (white on blue) and its other fields (light cyan on black) differ.
TEST(FrameRenderer, MonochromeShowsABackgroundAsReverseVideo) {
    constexpr Rgb LightCyan{85, 255, 255}, DarkGrey{85, 85, 85};
    // Bold starts above index 8 of the 16 colours: light cyan (14) and white (15) are bold, dark
    // grey (8) is not. A blue of 40 lies nearer to black than to the blue of 170, so it maps to
    // index 0 and is not reversed.
    struct Case {
        const char* what;
        Rgb fg, bg;
        bool reverse, bold;
    } cases[] = {
        {"current field: white on blue", White, Blue, true, true},
        {"other field: light cyan on black", LightCyan, Black, false, true},
        {"menu bar: black on cyan", Black, Cyan, true, false},
        {"text: grey on black", Grey, Black, false, false},
        {"shadow: dark grey on black", DarkGrey, Black, false, false},
        {"half faded: dim blue counts as black", White, Rgb{0, 0, 40}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFrame f = Blank_Frame();
        Put_Text(f, 2, 1, "field", c.fg, c.bg);
        FrameRenderer r(Profile(ColourMode::Monochrome));
        std::string out = r.Render(f, {});
        // The field's text follows the SGR that sets its pen.
        std::size_t at = out.find("field");
        ASSERT_NE(at, std::string::npos);
        // This takes the last sequence before the word for its pen, so any cursor move has to come
        // before the SGR, not between it and the text.
        std::size_t sgr = out.rfind("\x1b[", at);
        ASSERT_NE(sgr, std::string::npos);
        std::string pen = out.substr(sgr, at - sgr);
        // A parameter follows either the opening bracket or a semicolon, so both forms are looked
        // for.
        EXPECT_EQ(pen.find(";7") != std::string::npos || pen.find("[7") != std::string::npos, c.reverse) << pen;
        EXPECT_EQ(pen.find(";1") != std::string::npos || pen.find("[1") != std::string::npos, c.bold) << pen;
        TerminalModel model(ColourMode::Monochrome);
        model.Apply(out);
        Expect_Shows(model, f, ColourMode::Monochrome);
        EXPECT_EQ(model.At(2, 1).pen.reverse, c.reverse);
        EXPECT_EQ(model.At(2, 1).pen.bold, c.bold);
    }
    TextFrame f = Blank_Frame();
    Put_Text(f, 0, 2, "gone", Blue, Blue);  // invisible text: blanks
    FrameRenderer r(Profile(ColourMode::Monochrome));
    TerminalModel model(ColourMode::Monochrome);
    model.Apply(r.Render(f, {}));
    EXPECT_EQ(model.At(0, 2).glyph, U' ');
}

TEST(FrameRenderer, ControlCodesShowAsTheirPcGlyphs) {
    TextFrame f = Blank_Frame();
    for (int code = 0; code < 256; ++code) {
        // With 80 codes to a row, code 127 lands at column 47 of row 1 and code 255 at column 15
        // of row 3.
        FrameCell& c = f.At(code % 80, code / 80);
        c.character = std::uint8_t(code);
    }
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    std::string out = r.Render(f, {});
    model.Apply(out);  // the model faults on any control byte in text
    Expect_Shows(model, f, ColourMode::TrueColour);
    EXPECT_EQ(model.At(1, 0).glyph, U'\u263A');   // 01h smiley
    EXPECT_EQ(model.At(13, 0).glyph, U'\u266A');  // 0Dh note
    EXPECT_EQ(model.At(27, 0).glyph, U'\u2190');  // 1Bh arrow, not Esc
    EXPECT_EQ(model.At(127 % 80, 1).glyph, U'\u2302');
}

// Start and end are the cursor's first and last lines within its cell, counted from 0 at the top
// to 15.
struct CursorCase {
    CursorDialect dialect;
    int start, end;
    bool visible;
    const char* expected;
};

TEST(FrameRenderer, CursorShapes) {
    const CursorCase cases[] = {
        {CursorDialect::Decscusr, 14, 15, true, "\x1b[3 q"},   // underline
        {CursorDialect::Decscusr, 0, 15, true, "\x1b[1 q"},    // block
        {CursorDialect::Decscusr, 8, 15, true, "\x1b[1 q"},    // half: block
        {CursorDialect::Decscusr, 0, 15, false, "\x1b[?25l"},  // hidden
        {CursorDialect::LinuxConsole, 14, 15, true, "\x1b[?2c"}, {CursorDialect::LinuxConsole, 8, 15, true, "\x1b[?4c"},
        {CursorDialect::LinuxConsole, 0, 15, true, "\x1b[?6c"},
    };
    for (const CursorCase& c : cases) {
        TextFrame f = Blank_Frame();
        f.cursor = {c.visible, 3, 4, c.start, c.end};
        FrameRenderer r(Profile(ColourMode::TrueColour, c.dialect));
        std::string out = r.Render(f, {});
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.start << "-" << c.end;
        TerminalModel model(ColourMode::TrueColour);
        model.Apply(out);
        EXPECT_EQ(model.Cursor_Visible(), c.visible);
        if (c.visible) {
            // Column and row are packed into one number: 3 * 100 + 4. A hidden cursor is not
            // checked, since its place does not show.
            EXPECT_EQ(model.Cursor_X() * 100 + model.Cursor_Y(), 304);
        }
    }
}

TEST(FrameRenderer, CursorModesAreSentOnceAndFollowChanges) {
    TextFrame f = Blank_Frame();
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    model.Apply(r.Render(f, {}));
    f.cursor.column = 5;
    // From column 0, "5C" and the absolute "6G" both take 4 bytes. The writer replaces its best
    // motion only by a strictly shorter one, so the relative move, considered first, wins the tie.
    EXPECT_EQ(r.Render(f, {}), "\x1b[5C");
    f.cursor.visible = false;
    EXPECT_EQ(r.Render(f, {}), "\x1b[?25l");
    f.cursor.visible = true;
    f.cursor.start_line = 0;
    // A new start line of 0 turns the underline into a block. The shape is sent before the cursor
    // is shown, so the old one does not flash up.
    EXPECT_EQ(r.Render(f, {}), "\x1b[1 q\x1b[?25h");
}

TEST(FrameRenderer, BlinkPhasesRewriteOnlyBlinkingCells) {
    TextFrame f = Blank_Frame();
    Put_Text(f, 0, 0, "steady", White, Blue);
    Put_Text(f, 0, 1, "BLINK", White, Blue);
    for (int x = 0; x < 5; ++x) f.At(x, 1).blink = true;
    f.cursor.visible = false;
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    RenderOptions on, off;
    off.blink_visible = false;
    model.Apply(r.Render(f, on));
    std::string out = r.Render(f, off);
    model.Apply(out);
    Expect_Shows(model, f, ColourMode::TrueColour, off);
    EXPECT_EQ(model.At(0, 1).pen.fg, 0x0000AAu) << "hidden phase: text in its background";
    EXPECT_EQ(model.At(0, 0).pen.fg, 0xFFFFFFu);
    // Going down to row 1 takes at most 4 bytes, a pen of blue on blue 28 and the word 5, together
    // 37. Repainting the steady word as well would not fit.
    EXPECT_LT(out.size(), 40u) << out;
    model.Apply(r.Render(f, on));
    Expect_Shows(model, f, ColourMode::TrueColour, on);
}

TEST(FrameRenderer, FadeStepsRepaintInTheFadedColours) {
    TextFrame f = Blank_Frame(Grey, Blue);
    Put_Text(f, 0, 0, "Faded text", White, Blue);
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    model.Apply(r.Render(f, {}));
    // Step 63 leaves the colours as they are, so the first of the eight frames equals the one
    // already shown; step 0 turns every cell black.
    for (int step = 63; step >= 0; step -= 9) {
        auto scale = [&](Rgb c) {
            return Rgb{std::uint8_t(c.r * step / 63), std::uint8_t(c.g * step / 63), std::uint8_t(c.b * step / 63)};
        };
        TextFrame faded = f;
        for (FrameCell& c : faded.cells) c.fg = scale(c.fg), c.bg = scale(c.bg);
        std::string out = r.Render(faded, {});
        EXPECT_EQ(out.find("\x1b]"), std::string::npos);
        model.Apply(out);
        Expect_Shows(model, faded, ColourMode::TrueColour);
        EXPECT_LT(out.size(), 1000u) << "a blank screen fades by erasing runs";
    }
}

// On a PC the cursor is drawn in its cell's colour and fades with the
// screen; the terminal's own cursor does not, so it is hidden while its
// cell is dark on dark, and shown again as the screen comes back.
TEST(FrameRenderer, TheCursorIsHiddenAtTheDarkestStepsOfAFade) {
    TextFrame f = Blank_Frame(Grey, Black);
    Put_Text(f, 0, 5, "Name:", Grey, Black);
    f.cursor = {true, 6, 5, 14, 15};
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    std::string visibility;
    // The assertion inside returns from this lambda alone, so a faulty step adds no letter and the
    // string compared at the end comes out short.
    auto step = [&](int level) {
        auto scale = [&](Rgb c) {
            return Rgb{std::uint8_t(c.r * level / 63), std::uint8_t(c.g * level / 63), std::uint8_t(c.b * level / 63)};
        };
        TextFrame faded = f;
        for (FrameCell& c : faded.cells) c.fg = scale(c.fg), c.bg = scale(c.bg);
        model.Apply(r.Render(faded, {}));
        ASSERT_TRUE(model.Faults().empty()) << model.Faults().front();
        visibility += model.Cursor_Visible() ? 'v' : '-';
    };
    for (int level = 63; level >= 0; level -= 7) step(level);  // 63 56 ... 7 0
    for (int level = 0; level <= 63; level += 7) step(level);
    // The cursor's cell is a grey on black blank. Its 170 scales to 56 at level 21, where the
    // cursor still shows, and to 37 at level 14, where it is hidden.
    EXPECT_EQ(visibility,
              "vvvvvvv---"
              "---vvvvvvv");  // hidden at 14, 7 and 0 of 63
    EXPECT_EQ(model.Cursor_X(), 6);
    EXPECT_EQ(model.Cursor_Y(), 5);

    // Black text on a light field keeps its cursor: the PC's is black on it.
    TextFrame field = Blank_Frame(Grey, Black);
    Put_Text(field, 10, 5, "    ", Black, Cyan);
    field.cursor = {true, 10, 5, 14, 15};
    // Dark text alone does not hide the cursor; the cell's background has to be dark too.
    EXPECT_FALSE(Cursor_In_The_Dark(field));
    field.At(10, 5).bg = Black;
    EXPECT_TRUE(Cursor_In_The_Dark(field)) << "black on black";
}

// A frame big enough to be synchronized closes what it opened, and a
// small one opens and closes nothing: the model complains of any close
// never opened, as kitty does.
TEST(FrameRenderer, SynchronizedOutputIsClosedOnlyAfterItWasOpened) {
    TextFrame f = Blank_Frame(Grey, Blue);
    Put_Text(f, 0, 0, "A whole screen", White, Blue);
    FrameRenderer r(Profile(ColourMode::TrueColour));
    TerminalModel model(ColourMode::TrueColour);
    std::string first = r.Render(f, {});
    EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);
    model.Apply(first);
    Put_Text(f, 0, 1, "x", White, Blue);
    std::string small = r.Render(f, {});
    EXPECT_EQ(small.find("2026"), std::string::npos) << small;
    model.Apply(small);
    EXPECT_TRUE(model.Faults().empty()) << model.Faults().front();
    // A stray close is sent on purpose, to show that the empty fault list above means something.
    // It has to stay last, because the fault remains in the model.
    model.Apply("\x1b[?2026l");
    ASSERT_EQ(model.Faults().size(), 1u) << "the model tells a close without an open";
}

TEST(FrameRenderer, ViewOfARowShortTerminalAndItsNote) {
    TextFrame f = Blank_Frame();
    Put_Text(f, 0, 0, "top row", White, Blue);
    Put_Text(f, 0, 24, "status row", Black, Cyan);
    RenderOptions o;
    // The view starts at frame row 1 and is 24 rows high: the top row is cut off and the status
    // row lands on the last screen row, 23.
    o.view = {0, 1, 80, 24};
    FrameRenderer r(Profile(ColourMode::Ansi16));
    TerminalModel model(ColourMode::Ansi16, 80, 24);
    model.Apply(r.Render(f, o));
    Expect_Shows(model, f, ColourMode::Ansi16, o);
    EXPECT_EQ(model.At(0, 23).glyph, U's');
    o.note = "Note";
    model.Apply(r.Render(f, o));
    EXPECT_EQ(model.At(0, 23).glyph, U'N');
    // Column 5 held the last letter of "status", so the note must clear the rest of its row and
    // not just cover four cells.
    EXPECT_EQ(model.At(5, 23).glyph, U' ');
    o.note.clear();
    // The frame itself has not changed, yet the row under the note has to be painted again.
    model.Apply(r.Render(f, o));
    Expect_Shows(model, f, ColourMode::Ansi16, o);
}

TEST(FrameRenderer, RandomFramesAlwaysArriveWhole) {
    // The fixed seed gives the same frames on every run, so a failing round can be repeated.
    std::mt19937 random(4);
    const Rgb colours[] = {Black, Blue, Grey, White, Yellow, Cyan};
    for (ColourMode mode :
         {ColourMode::TrueColour, ColourMode::Palette256, ColourMode::Ansi16, ColourMode::Monochrome}) {
        // One renderer and one model serve all 60 rounds of a mode, so a cell missed in one round
        // still shows as wrong in a later one unless it is redrawn.
        FrameRenderer r(Profile(mode));
        TerminalModel model(mode, 100, 30);  // a wider, taller terminal
        RenderOptions o;
        // With 100 columns the frame's last column, 79, is not the terminal's last, so writing it
        // leaves no wrap pending.
        o.terminal_columns = 100;
        TextFrame f = Blank_Frame();
        for (int round = 0; round < 60; ++round) {
            // Every seventh round, from round 0 on, makes 2000 random changes, which may hit a
            // cell twice; the others make at most 39, so large and small updates alternate.
            int changes = round % 7 == 0 ? 2000 : int(random() % 40);
            for (int i = 0; i < changes; ++i) {
                FrameCell& c = f.cells[random() % f.cells.size()];
                c.character = std::uint8_t(random() % 4 == 0 ? ' ' : random() % 256);
                c.fg = colours[random() % 6];
                c.bg = colours[random() % 6];
                c.blink = random() % 10 == 0;
            }
            f.cursor = {random() % 3 != 0, int(random() % 80), int(random() % 25), int(random() % 16), 15};
            o.blink_visible = round % 2 == 0;
            model.Apply(r.Render(f, o));
            Expect_Shows(model, f, mode, o);
            // A cursor in a cell dark on dark is hidden, as at a fade's end.
            ASSERT_EQ(model.Cursor_Visible(), f.cursor.visible && !Cursor_In_The_Dark(f));
            if (model.Cursor_Visible()) {
                ASSERT_EQ(model.Cursor_X(), f.cursor.column);
                ASSERT_EQ(model.Cursor_Y(), f.cursor.row);
            }
            if (round == 30) {
                // Renderer and model are reset together. The new model knows nothing of the
                // earlier frames, so without Invalidate round 31 would send only differences and
                // leave the other cells unpainted.
                r.Invalidate();
                model = TerminalModel(mode, 100, 30);
            }
        }
    }
}

}  // namespace
}  // namespace platform::terminal
