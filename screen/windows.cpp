#include "screen/windows.h"

#include <algorithm>
#include <new>

#include "platform/pc/bus.h"
#include "platform/run_time/console.h"
#include "platform/run_time/heap.h"
#include "platform/run_time/program.h"
#include "screen/video.h"

namespace screen {

std::uint8_t ScreenRows = 25;
std::uint8_t WindowCount = 0;
std::uint16_t WindowError = 0;
bool FatalWindowErrors = false;
std::uint8_t ShadowColour = 8;

namespace {
constexpr std::int32_t RowBytes = 160;  // 80 cells of (character, attribute)
constexpr std::uint8_t FullBlock = 0xDB;

WindowRecord* window_stack[MaxWindows] = {};

std::uint32_t Screen_Address(std::uint32_t offset) {
    return platform::Linear(ScreenTarget.segment, std::uint16_t(ScreenTarget.offset + offset));
}

// Byte offset of cell (X, Y); negative for a cell before the screen, which
// is neither read nor written.
std::int32_t Cell_Offset(int x, int y) { return (std::int32_t(y) - 1) * RowBytes + (std::int32_t(x) - 1) * 2; }

void Copy_From_Screen(std::int32_t offset, std::uint16_t* cells, int count) {
    platform::Bus& m = platform::The_Bus();
    for (int i = 0; i < count; ++i, offset += 2) {
        if (offset < 0) continue;
        std::uint32_t at = Screen_Address(std::uint32_t(offset));
        if (!SnowCheck) {
            cells[i] = m.Read_Word(at);
            continue;
        }
        m.Disable_Interrupts();
        Wait_For_Retrace();
        std::uint16_t cell = m.Read_Word(at);
        m.Enable_Interrupts();
        cells[i] = cell;
    }
}

void Copy_To_Screen(const std::uint16_t* cells, std::int32_t offset, int count) {
    // Store_Cell takes the cell from the buffer before its retrace wait and
    // leaves alone what lies past the screen.
    for (int i = 0; i < count; ++i, offset += 2)
        if (offset >= 0) Store_Cell(std::uint32_t(offset), cells[i]);
}

// Bytes of the save buffer of a rectangle as the record keeps it.
std::size_t Buffer_Bytes(const WindowRecord& record) {
    int width = std::max(0, int(record.x2) - int(record.x1) + 1);
    int height = std::max(0, int(record.y2) - int(record.y1) + 1);
    return std::size_t(width) * std::size_t(height) * 2;
}
}  // namespace

void Save_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint16_t* buffer) {
    int width = int(x2) - int(x1) + 1;
    if (width <= 0) return;
    for (int y = y1; y <= y2; ++y, buffer += width) Copy_From_Screen(Cell_Offset(x1, y), buffer, width);
}

void Restore_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, const std::uint16_t* buffer) {
    int width = int(x2) - int(x1) + 1;
    if (width <= 0) return;
    for (int y = y1; y <= y2; ++y, buffer += width) Copy_To_Screen(buffer, Cell_Offset(x1, y), width);
}

void Open_Window(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
    WindowError = 0;
    bool shadow = style >= 5 && style <= 9 && x1 > 1;
    [&] {
        if (WindowCount >= MaxWindows) return Window_Error(2);
        if (platform::Max_Avail() < sizeof(WindowRecord)) return Window_Error(3);
        // The rectangle is taken to bytes once, as the record keeps it;
        // the buffer is sized, filled, put back and released from that.
        WindowRecord rectangle;
        rectangle.x1 = std::uint8_t(shadow ? x1 - 1 : x1);
        rectangle.y1 = std::uint8_t(y1);
        rectangle.x2 = std::uint8_t(x2);
        rectangle.y2 = std::uint8_t(shadow ? y2 + 1 : y2);
        std::size_t bytes = Buffer_Bytes(rectangle);
        if (platform::Max_Avail() < bytes) return Window_Error(3);
        auto* record = new (platform::Get_Mem(sizeof(WindowRecord))) WindowRecord(rectangle);
        // The record has taken its share: look again before the buffer, so
        // that a heap that held each alone but not both reports error 3.
        if (platform::Max_Avail() < bytes) {
            platform::Free_Mem(record, sizeof(WindowRecord));
            return Window_Error(3);
        }
        // An empty rectangle has nothing to keep and takes no buffer.
        if (bytes) record->buffer = static_cast<std::uint16_t*>(platform::Get_Mem(bytes));
        Save_Area(record->x1, record->y1, record->x2, record->y2, record->buffer);
        Read_Cursor(record->cursor_column, record->cursor_row, record->cursor_top, record->cursor_bottom);
        window_stack[WindowCount++] = record;
    }();
    Draw_Filled_Frame(x1, y1, x2, y2, fg, bg, shadow ? style - 5 : style);
    if (!shadow) return;
    ByteString block(1, FullBlock);
    for (int y = y1 + 1; y <= y2 + 1; ++y)
        Put_Coloured_Text(std::uint8_t(x1 - 1), std::uint8_t(y), ShadowColour, 0, block);
    Put_Coloured_Text(std::uint8_t(x1), std::uint8_t(y2 + 1), ShadowColour, 0, Repeat_Char(x2 - x1 - 1, FullBlock));
}

void Close_Window() {
    WindowError = 0;
    if (WindowCount == 0) return;
    WindowRecord* record = window_stack[WindowCount - 1];
    Restore_Area(record->x1, record->y1, record->x2, record->y2, record->buffer);
    Set_Cursor_Position(record->cursor_column, record->cursor_row);
    Set_Cursor_Shape(record->cursor_top, record->cursor_bottom);
    platform::Free_Mem(record->buffer, Buffer_Bytes(*record));
    record->~WindowRecord();
    platform::Free_Mem(record, sizeof(WindowRecord));
    window_stack[--WindowCount] = nullptr;
}

const WindowRecord* Window_At(std::uint8_t number) {
    return number >= 1 && number <= WindowCount ? window_stack[number - 1] : nullptr;
}

void Prompt_Line(std::uint8_t x, std::uint8_t y, std::uint8_t fg, std::uint8_t bg, const ByteString& text,
                 KeyCode& key) {
    ByteString shown = text.Copy(1, 80);
    std::uint8_t x2 = std::uint8_t(x + shown.Length() - 1);
    WindowError = 0;
    std::uint16_t buffer[80];
    // An empty text covers nothing (and at column 0 its end column would
    // wrap round to 255).
    bool covers = !shown.Empty();
    if (covers) Save_Area(x, y, x2, y, buffer);
    Put_Coloured_Text(x, y, fg, bg, shown);
    key = Read_Key_Code();
    if (covers) Restore_Area(x, y, x2, y, buffer);
}

ByteString Window_Error_Text(std::uint16_t code) {
    switch (code) {
        case 1:
            return "Max screens exceeded";
        case 2:
            return "Max Windows Exceeded";
        case 3:
            return "Insufficient memory to create screen";
        case 4:
            return "Screen not saved cannot activate.";
        case 5:
            return "Screen has not been created - cannot activate";
        case 6:
            return "Screen has not been created - cannot dispose";
        case 7:
            return "Screen has not been created - cannot restore";
        case 8:
            return "Screen does not exist cannot clear";
        case 9:
            return "Insufficient memory for Screen Copy/Move";
        case 10:
            return "Visible screen must be active for Window operations";
        case 11:
            return "Visible screen must be active for Message operations";
        case 12:
            return "";
        case 13:
            return "Can only save 25 screen lines - check CONST SavedLines";
        default:
            return "?) -- Utterly confused";
    }
}

void Window_Error(std::uint8_t code) {
    WindowError = code;
    if (!FatalWindowErrors) return;
    ByteString line = "Fatal Error (Window -- ";
    line += Window_Error_Text(code);
    platform::Write_Line(line.View());
    platform::Delay(5000);
    platform::Halt(11);
}

void Windows_Start_Up() {
    ScreenRows = std::uint8_t(platform::Console_Window_Bottom() + 1);
    // A fresh heap comes with every run, so the records of an earlier run
    // are simply forgotten.
    std::fill(std::begin(window_stack), std::end(window_stack), nullptr);
    WindowCount = 0;
    WindowError = 0;
    FatalWindowErrors = false;
    ShadowColour = 8;
}

}  // namespace screen
