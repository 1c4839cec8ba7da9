// The 80 x 25 colour text console of every program: cursor-based and direct
// output, rectangles, save slots, screen images, the reveal animation, the
// clock, the pick list, keys, display type, tunes and time.
//
// The screen is plain data in memory; every service writes there.  A
// backend (terminal or scripted) shows it and delivers keys and time.
// Rows and columns count from 1.  Texts are CP437 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};
// A full screen, row by row.
using ScreenImage = std::array<Cell, kCells>;
// A rectangle's cells, row by row (SaveRect / RestoreRect).
using CellBuffer = std::vector<Cell>;

// Colours and the display type read by the menu, box and input modules.
struct DisplayConfig {
  std::int16_t displayType = 7;
  std::int16_t barAttr = 112;
  std::int16_t boxAttr = 112;
  std::int16_t itemAttr = 112;
  std::int16_t inactiveAttr = 52;
  std::int16_t highlightAttr = 31;
};
DisplayConfig& Config();

// Attribute 255 (or -1) given to a direct writer keeps the attributes.
inline constexpr int kKeepAttr = 255;

// ---- Keys -----------------------------------------------------------------
// Key string: "" (none), one character, or NUL + scan code.
// Key code: 1..255 for an ordinary key, minus the scan code for an extended.
namespace key {
inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kBlank = 32;
inline constexpr int kShiftTab = 15, kAltR = 19, kAltC = 46;
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                     kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
// The PC scan code of Alt+letter (A..Z) or Alt+digit ('0'..'9'); 0 for others.
int AltScanCode(char letterOrDigit);
// The letter or digit of an Alt scan code, or 0.
char AltLetter(int scanCode);
// Key string <-> key code.
std::string Extended(int scanCode);
int CodeOf(std::string_view keyString);
std::string StringOf(int keyCode);
}  // namespace key

// PollKey gives the key typed, or "" when its wait ends without one;
// WaitKey drops what was typed ahead and waits for the next key.  Both
// sleep until a key comes, the terminal changes its size, a signal
// arrives, or the next moment the screen must change: the next second
// while the clock runs, and the moments a program asks for with WakeAfter
// or WakeAtNextSecond for what it moves on the screen itself.
std::string PollKey();
int WaitKey();
// The wait for a key ends by this moment at the latest (0: at once, a
// check for a key typed ahead).  A moment asked for holds until it has
// passed, whichever wait comes first; the earliest of several counts.
void WakeAfter(double seconds);
// The same for the next change of the second: a time of day the program
// writes on the screen itself.
void WakeAtNextSecond();
bool AltHeld();
void SetNumLock(bool on);

// ---- Cursor-based output --------------------------------------------------
void Locate(int row, int col);
void LocateRow(int row);
void LocateColumn(int col);
void ShowCursor(bool on);
void SetCursorShape(int start, int stop);
void SetColour(int fg, int bg);
void ClearScreen();
void PrintText(std::string_view text, bool newLine);
// The attribute PrintText writes with: the current colours, blink for a
// foreground of 16 or more.
int PrintAttribute();
int CursorRow();
int CursorColumn();
bool CursorVisible();
void ResetTextMode();

// ---- Direct output --------------------------------------------------------
void FastPrint(std::string_view text, int attr);
void PrintAt(std::string_view text, int row, int col, int attr);
// Several texts on one row in one attribute, each from its column: a row
// of a list written at once.  The texts must end on the row.
struct RowText {
  int col;
  std::string_view text;
};
void PrintRow(int row, const RowText* texts, int count, int attr);
// count lines from lines[first] on (0-based index), each showing characters
// start .. start + width - 1 (1-based), padded with blanks; from the cursor.
void PrintLines(const std::vector<std::string>& lines, std::size_t first, int count, int start, int width,
                int attr);

// ---- Rectangles (inclusive) -----------------------------------------------
void PaintRect(int top, int left, int bottom, int right, int attr);
void ClearRect(int top, int left, int bottom, int right, int attr);
// Every cell of the rectangle gets the character and the attribute.
void FillRect(int top, int left, int bottom, int right, std::uint8_t ch, int attr);
void ScrollRectUp(int top, int left, int bottom, int right, int lines);
void DrawBox(int top, int left, int bottom, int right, int style, int attr);
void SaveRect(int top, int left, int bottom, int right, CellBuffer& buffer);
void RestoreRect(int top, int left, int bottom, int right, const CellBuffer& buffer);
void RestoreFromImage(int top, int left, int bottom, int right, int stride, const Cell* image, int firstCell);
std::string ReadScreenText(int row, int col, int count);
int ScreenCharAt(int row, int col);
int ScreenAttrAt(int row, int col);

// ---- Save slots 1..7 --------------------------------------------------------
void SaveScreen(int slot);
void RestoreScreen(int slot);

// ---- Screen images ----------------------------------------------------------
enum class ImageLoad { kOk, kMissing, kBadFormat };
// Reads a screen image file (7-byte header starting with 253, then 4000
// bytes of cells).  A missing, short or foreign file is reported, not read.
ImageLoad LoadScreenImage(std::string_view fileName, ScreenImage& image);
void RevealImage(int top, int left, int bottom, int right, const ScreenImage& image, int firstCellOffset);

// ---- Clock --------------------------------------------------------------------
void SetClock(int row, int col, int attr, bool on);
bool ClockRunning();

// ---- Pick list ----------------------------------------------------------------
// items all of the same width; current 1-based; count in: entries, out: the
// entry highlighted at the end; key out: the closing key code.  key = 3 on
// entry keeps the page layout of the previous call.
void PickList(const std::vector<std::string>& items, int current, int& count, int& keyCode, int normalAttr,
              int highAttr, int rows, int columns, int gap, int top, int left);

// ---- Display, sound, time -------------------------------------------------------
int DisplayType();
void PlayNotes(std::string_view notes);
double SecondsSinceMidnight();
// The moment as whole seconds since the epoch, from the same time source:
// what lies between two moments is a real duration, across midnight too.
std::int64_t SecondsSinceEpoch();
std::string DateText();  // mm-dd-yyyy
std::string TimeText();  // hh:mm:ss
std::int32_t CalibrateDelay();
void Delay(int units, std::int32_t calibration);

// ---- The whole screen (tests, snapshots, child programs) ---------------------------
const ScreenImage& Screen();
std::string ScreenRowText(int row);  // CP437 characters of one row

}  // namespace console
