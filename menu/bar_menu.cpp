#include "menu/bar_menu.h"

#include <algorithm>

#include "platform/run_time/byte_string.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace menu {

void Ignore_Menu_Key(KeyCode&, std::int16_t, std::int16_t&) {}

void Set_Menu_Defaults(BarMenu& menu) {
    menu.Title = ByteString();
    menu.Subtitle = ByteString();
    menu.Items[1] = ByteString();
    menu.ItemCount = 0;
    menu.Columns = 1;
    menu.LabelStyle = LabelStyles::Numbers;
    menu.Left = 0;
    menu.Top = 0;
    menu.FrameStyle = 5;
    menu.HighlightFg = 15;
    menu.HighlightBg = screen::ColourDisplay ? 4 : 0;
    menu.NormalFg = 7;
    menu.NormalBg = screen::ColourDisplay ? 1 : 0;
    menu.FrameFg = screen::ColourDisplay ? 12 : 15;
    menu.SideMargin = 5;
    menu.EscapeEndsMenu = true;
    menu.MenuKeyHook = Ignore_Menu_Key;
}

namespace {

constexpr std::uint8_t Marker = 0x10;     // right-pointing triangle
constexpr std::uint8_t UpperHalf = 0xDF;  // the top line of frame style 5
constexpr std::uint8_t Rule = 0xC4;       // the line under its headings
constexpr char LetterLabels[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace Keys {
constexpr KeyCode Enter = 13, Esc = 27, Space = 32;
constexpr KeyCode F1 = 187, F10 = 196;
constexpr KeyCode Home = 199, Up = 200, Left = 203, Right = 205, End = 207, Down = 208;
}  // namespace Keys

// One run of a menu: the private copy of the record and the working values
// the layout gives it.
struct MenuRun {
    BarMenu m;
    bool in_window = false;
    bool window_opened = false;  // the window service took the menu's window on its stack
    int item_width = 0;          // the common width of all item texts
    int heading_rows = 0;        // rows of the headings and what parts them from the items
    int right = 0;               // R, the right column of the menu area
    int bottom = 0;              // B, its bottom row
    std::int16_t choice = 1;
};

// Columns the frame takes beside the items (both sides together).
int Frame_Columns(int style) {
    if (style >= 1 && style <= 4) return 2;
    if (style == 5) return 1;
    if (style >= 6 && style <= 9) return 3;
    return 0;
}

void Normalise(BarMenu& m) {
    // The record holds texts of up to 40 characters and at most 30 items.
    m.Title.Truncate(MenuTextLength);
    m.Subtitle.Truncate(MenuTextLength);
    for (std::int16_t i = 1; i <= MaxItems; ++i) m.Items[i].Truncate(MenuTextLength);
    m.ItemCount = std::clamp<std::int16_t>(m.ItemCount, 0, MaxItems);

    if (m.Columns < 1) m.Columns = 1;
    if (m.ItemCount == 10 && m.LabelStyle == LabelStyles::Numbers) m.LabelStyle = LabelStyles::FKeys;
    if (m.ItemCount > 10 && (m.LabelStyle == LabelStyles::Numbers || m.LabelStyle == LabelStyles::FKeys))
        m.LabelStyle = LabelStyles::Letters;
    if (m.LabelStyle > LabelStyles::Capitals || m.ItemCount > 26) m.LabelStyle = LabelStyles::None;
}

void Label_Items(BarMenu& m) {
    for (std::int16_t i = 1; i <= m.ItemCount; ++i) {
        ByteString label;
        switch (m.LabelStyle) {
            case LabelStyles::Numbers:
                label = platform::Integer_As_Text(i) + " ";
                break;
            case LabelStyles::Letters:
                label.Append(std::uint8_t(LetterLabels[i - 1])).Append(' ');
                break;
            case LabelStyles::FKeys:
                label = ByteString("F") + platform::Integer_As_Text(i);
                // Ten F-keys: every label four characters wide.
                label += m.ItemCount == 10 && i < 10 ? "  " : " ";
                break;
            default:
                continue;
        }
        ByteString text = label + m.Items[i];
        text.Truncate(MenuTextLength);
        m.Items[i] = text;
    }
}

// The item width and the number of columns that fit the screen, every item
// made exactly that wide.
void Fit_Items(MenuRun& run) {
    BarMenu& m = run.m;
    run.item_width = 0;
    for (std::int16_t i = 1; i <= m.ItemCount; ++i)
        run.item_width = std::max<int>(run.item_width, int(m.Items[i].Length()));

    if (m.FrameStyle > 9) m.FrameStyle = 0;
    // A margin that leaves no room for the items is narrowed until at
    // least two columns (the marker and one character) remain.
    int room = 79 - Frame_Columns(m.FrameStyle);
    if (2 * int(m.SideMargin) > room - 2) m.SideMargin = std::uint8_t((room - 2) / 2);
    int usable = room - 2 * m.SideMargin;

    int columns = m.Columns;
    if (columns * (run.item_width + 1) > usable) {
        // Narrowing is for items a little too wide; so many columns that
        // nothing of an item would be left are lowered instead.
        if (columns * (run.item_width - 2) <= usable && usable / columns - 1 >= 1) {
            run.item_width = usable / columns - 1;
        } else {
            while (columns > 0 && columns * (run.item_width + 1) > usable) --columns;
            if (columns == 0) {
                columns = 1;
                run.item_width = usable - 1;
            }
        }
    }
    m.Columns = std::uint8_t(columns);

    for (std::int16_t i = 1; i <= m.ItemCount; ++i) {
        ByteString& item = m.Items[i];
        item.Truncate(std::size_t(run.item_width));
        while (int(item.Length()) < run.item_width) item.Append(' ');
    }
}

void Place_Horizontally(MenuRun& run) {
    BarMenu& m = run.m;
    int total = 2 * m.SideMargin + m.Columns * (run.item_width + 1) + Frame_Columns(m.FrameStyle);
    int left = m.Left;
    // Centring a menu as wide as the screen would put it at column 0.
    if (left == 0) left = std::max(1, (80 - total) / 2);
    if (left + total < 80) {
        run.right = left + total;
    } else {
        run.right = 80;
        left = 81 - total;
    }
    m.Left = std::uint8_t(left);
}

void Place_Vertically(MenuRun& run) {
    BarMenu& m = run.m;
    const int rows = screen::ScreenRows;
    const int style = m.FrameStyle;
    const bool open_bottom = style >= 5;  // styles 5..9 leave their last row below B

    int item_rows = m.ItemCount / m.Columns + (m.ItemCount % m.Columns != 0 ? 1 : 0);
    int frame_rows = style == 0 ? 0 : style <= 5 ? 2 : 3;
    run.heading_rows = (m.Title.Empty() ? 0 : 1) + (m.Subtitle.Empty() ? 0 : 1);
    if (run.heading_rows > 0) {
        ++run.heading_rows;
        if (style == 5) ++run.heading_rows;
    }
    int gap = run.heading_rows > 0 ? 1 : 0;
    int height = frame_rows + item_rows + run.heading_rows + gap;
    if (height > rows) {
        m.ItemCount = std::int16_t(std::max(0, m.Columns * (rows - frame_rows - run.heading_rows - gap)));
        height = rows;
    }

    int top = m.Top;
    if (top == 0) top = (rows - height) / 2 + 1;
    if (top + height - 1 <= rows) {
        run.bottom = top + height - (open_bottom ? 2 : 1);
    } else {
        // Moved up so that its last row is the screen's last.
        top = rows - height + 1;
        run.bottom = rows - (open_bottom ? 1 : 0);
    }
    m.Top = std::uint8_t(top);
}

// Column and row of item I.
void Item_Position(const MenuRun& run, std::int16_t i, int& x, int& y) {
    const BarMenu& m = run.m;
    int c = i % m.Columns;
    int r = i / m.Columns + (c != 0 ? 1 : 0);
    if (c == 0) c = m.Columns;
    y = m.Top + r + run.heading_rows - (m.FrameStyle == 0 ? 1 : 0);
    x = m.Left + m.SideMargin + (c - 1) * (run.item_width + 1) + 1 + (m.FrameStyle != 0 ? 1 : 0);
}

void Put(int x, int y, int fg, int bg, const ByteString& text) {
    screen::Put_Coloured_Text(std::uint8_t(x), std::uint8_t(y), std::uint8_t(fg), std::uint8_t(bg), text);
}

void Draw_Item(const MenuRun& run, std::int16_t i, bool highlighted) {
    const BarMenu& m = run.m;
    int x, y;
    Item_Position(run, i, x, y);
    const ByteString& text = m.Items[i];
    if (highlighted) {
        Put(x, y, m.HighlightFg, m.HighlightBg, text);
        Put(x - 1, y, m.FrameFg, m.HighlightBg, ByteString(1, Marker));
        return;
    }
    Put(x, y, m.NormalFg, m.NormalBg, text);
    Put(x - 1, y, m.NormalFg, m.NormalBg, " ");
    std::uint8_t capital = screen::Capital_Index(text);
    if (m.LabelStyle == LabelStyles::Capitals && capital != 0)
        Put(x + capital - 1, y, m.HighlightFg, m.NormalBg, ByteString(1, screen::Capital_Letter(text)));
}

void Draw_Menu(MenuRun& run) {
    const BarMenu& m = run.m;
    const int style = m.FrameStyle;
    const int left = m.Left, top = m.Top, right = run.right, bottom = run.bottom;

    if (run.in_window) {
        // At column 1 there is no room for a shadow: the window then gets
        // the plain frame kind rather than the style's number as a frame
        // character.
        int window_style = style >= 5 && left == 1 ? style - 5 : style;
        std::uint8_t open_before = screen::WindowCount;
        screen::Open_Window(left, top, right, bottom, m.NormalFg, m.NormalBg, window_style);
        run.window_opened = screen::WindowCount > open_before;
    } else {
        screen::Blank_Area(left, top, right, bottom, m.NormalFg, m.NormalBg);
        if (style >= 5 && left > 1) {
            for (int y = top + 1; y <= bottom + 1; ++y) Put(left - 1, y, m.NormalFg, 0, " ");
            Put(left, bottom + 1, m.NormalFg, 0, screen::Repeat_Char(right - left - 1, ' '));
        }
    }

    if (style >= 1 && style <= 4) {
        screen::Draw_Frame(left, top, right, bottom, m.FrameFg, m.NormalBg, style);
    } else if (style >= 6) {
        screen::Draw_Frame(left, top, right, bottom, m.FrameFg, m.NormalBg, style - 5);
    } else if (style == 5) {
        ByteString top_line = screen::Repeat_Char(right - left + 1, UpperHalf);
        Put(left, top, m.FrameFg, m.NormalBg, top_line);
        // The rule parts the headings from the items; with no headings it
        // would land on the row above the menu.
        if (run.heading_rows > 0)
            Put(left, top + run.heading_rows - 1, m.FrameFg, m.NormalBg, screen::Repeat_Char(right - left + 1, Rule));
    }

    int heading_row = top + (style != 0 ? 1 : 0);
    if (!m.Title.Empty())
        screen::Put_Centred_Text(std::uint8_t(left), std::uint8_t(right), std::uint8_t(heading_row), m.HighlightFg,
                                 m.NormalBg, m.Title);
    // The subtitle goes under the title when there is one.
    if (!m.Subtitle.Empty())
        screen::Put_Centred_Text(std::uint8_t(left), std::uint8_t(right),
                                 std::uint8_t(heading_row + (m.Title.Empty() ? 0 : 1)), m.HighlightFg, m.NormalBg,
                                 m.Subtitle);

    for (std::int16_t i = 1; i <= m.ItemCount; ++i) Draw_Item(run, i, false);
    if (run.choice >= 1) Draw_Item(run, run.choice, true);
}

void Move_To(MenuRun& run, std::int16_t n) {
    if (n < 1 || n > run.m.ItemCount) return;
    Draw_Item(run, run.choice, false);
    run.choice = n;
    Draw_Item(run, n, true);
}

// The item whose first capital letter is Key, searched from the item under
// the bar onwards and round; 0 when there is none.
std::int16_t Item_With_Capital(const MenuRun& run, KeyCode key) {
    const BarMenu& m = run.m;
    std::int16_t i = run.choice;
    do {
        if (screen::Capital_Letter(m.Items[i]) == key) return i;
        i = i < m.ItemCount ? std::int16_t(i + 1) : std::int16_t(1);
    } while (i != run.choice);
    return 0;
}

// Acts on one key; true when it ends the menu, with ExitCode set.
bool Act_On_Key(MenuRun& run, KeyCode key, std::int16_t code, std::int16_t& exit_code) {
    const BarMenu& m = run.m;
    const std::int16_t count = m.ItemCount;
    const std::int16_t columns = m.Columns;
    const std::int16_t choice = run.choice;
    key = platform::Up_Case(key);

    if (key == Keys::Enter || key == screen::MouseCode::LeftButton) {
        exit_code = 0;
        return true;
    }
    if (key == 0) {
        exit_code = code;
        return true;
    }
    if (key == Keys::Esc || key == screen::MouseCode::RightButton) {
        if (m.EscapeEndsMenu) {
            exit_code = 1;
            return true;
        }
        Move_To(run, count);
        return false;
    }
    // A menu without items has no bar to move and nothing to choose.
    if (count < 1) return false;

    // A chosen item: the bar moves to it and the menu ends.
    auto choose = [&](int n) {
        if (n < 1 || n > count) return false;
        Move_To(run, std::int16_t(n));
        exit_code = 0;
        return true;
    };

    switch (key) {
        case Keys::Down: {
            int n = choice + columns;
            if (n > count) n = n % columns + 1;  // the top of the next column
            if (n > count) n = 1;                // one short row: no next column
            Move_To(run, std::int16_t(n));
            return false;
        }
        case Keys::Up: {
            int n = choice - columns;
            if (n < 1) {
                // The bottom of the previous column.
                n = columns * (count / columns - 1) + choice - 1;
                if (n + columns <= count) n += columns;
                if (n < 1) n = count;  // one short row: the last item
            }
            Move_To(run, std::int16_t(n));
            return false;
        }
        case Keys::Right:
        case Keys::Space:
            Move_To(run, choice < count ? std::int16_t(choice + 1) : std::int16_t(1));
            return false;
        case Keys::Left:
            Move_To(run, choice > 1 ? std::int16_t(choice - 1) : count);
            return false;
        case Keys::Home:
            Move_To(run, 1);
            return false;
        case Keys::End:
            Move_To(run, count);
            return false;
        // The mouse moves the bar without wrapping.
        case screen::MouseCode::Down:
            if (choice + columns <= count) Move_To(run, std::int16_t(choice + columns));
            return false;
        case screen::MouseCode::Up:
            if (choice - columns > 0) Move_To(run, std::int16_t(choice - columns));
            return false;
        case screen::MouseCode::Right:
            if (choice + 1 <= count && choice % columns != 0) Move_To(run, std::int16_t(choice + 1));
            return false;
        case screen::MouseCode::Left:
            if (choice - 1 > 0 && choice % columns != 1) Move_To(run, std::int16_t(choice - 1));
            return false;
        default:
            break;
    }

    if (key >= Keys::F1 && key <= Keys::F10) {
        return m.LabelStyle == LabelStyles::FKeys && choose(key - Keys::F1 + 1);
    }
    if (key >= '0' && key <= '9') {
        return (m.LabelStyle == LabelStyles::Numbers || m.LabelStyle == LabelStyles::FKeys) && choose(key - '0');
    }
    if (key >= 'A' && key <= 'Z') {
        if (m.LabelStyle == LabelStyles::Letters) return choose(key - 'A' + 1);
        if (m.LabelStyle == LabelStyles::Capitals) return choose(Item_With_Capital(run, key));
    }
    return false;
}

}  // namespace

void Run_Bar_Menu(const BarMenu& menu, bool in_window, std::int16_t& choice, std::int16_t& exit_code) {
    MenuRun run;
    run.m = menu;
    run.in_window = in_window;
    BarMenu& m = run.m;

    Normalise(m);
    Label_Items(m);
    Fit_Items(run);
    Place_Horizontally(run);
    Place_Vertically(run);
    // The bar starts on an item the menu has, also when the menu was cut.
    run.choice = m.ItemCount < 1 ? 0 : std::clamp<std::int16_t>(choice, 1, m.ItemCount);

    Draw_Menu(run);
    screen::MouseColumnThreshold = 2;

    std::uint8_t cursor_x, cursor_y, cursor_top, cursor_bottom;
    screen::Read_Cursor(cursor_x, cursor_y, cursor_top, cursor_bottom);
    screen::No_Cursor();

    std::int16_t code = 0;
    for (;;) {
        KeyCode key = screen::Read_Key_Code();
        if (m.MenuKeyHook != nullptr) m.MenuKeyHook(key, run.choice, code);
        if (Act_On_Key(run, key, code, exit_code)) break;
    }

    screen::Set_Cursor_Shape(cursor_top, cursor_bottom);
    choice = run.choice;
    // A window that could not be opened (too many open, or no heap for it)
    // is not closed: that would close the window beneath.
    if (run.window_opened) screen::Close_Window();
}

}  // namespace menu
