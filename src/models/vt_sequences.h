// The terminal's control sequences, in one place: every byte the frame renderer and the
// hand-back send that is not a glyph is spelled here, and the byte classes of a control
// sequence, by which the key decoder reads the ones the terminal sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/text_screen.h"

namespace lexdrill::vt {

inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kEraseToRightEdge = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";  // from the cursor to the screen's end
// The whole screen erased, the cursor home, without the terminal keeping what it erases:
// tmux (its scroll-on-clear) and GNU screen move their main screen into the scroll-back on
// ED 2 and on ED 0 from the first cell, but not on ED 0 from the second row and EL on the
// first.
inline constexpr std::string_view kEraseScreenInPlace = "\x1b[2H\x1b[J\x1b[H\x1b[K";
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// DECSC and DECRC: the cursor's place and the colours, saved and put back.
inline constexpr std::string_view kSaveCursor = "\0337";     // ESC 7
inline constexpr std::string_view kRestoreCursor = "\0338";  // ESC 8
// DECRQSS for DECSCUSR: the terminal's cursor style, answered as ESC P 1 $ r Ps SP q ESC \ by
// a terminal that knows it; then DA1, which every VT-style terminal answers (ESC [ ? ... c), so
// that an answer to it says no other is coming.
inline constexpr std::string_view kRequestCursorStyle = "\x1bP$q q\x1b\\";
inline constexpr std::string_view kRequestDeviceAttributes = "\x1b[c";

// How a terminal is told the cursor's shape: xterm and its kin take DECSCUSR (ESC [ n SP q);
// the Linux console knows only its own ESC [ ? n c, whose sizes count in the cell's height
// (2 an underline, 4 the lower half, as the PC's insert cursor is; 0 its default).
enum class CursorDialect : std::uint8_t { Decscusr, LinuxConsole };

// The dialect the TERM entry of the environment names (nullptr when there is none).
CursorDialect CursorDialectFor(const char* term);

// The shape the line editor shows (Overwrite or Insert), or the terminal's own default for
// Hidden.
std::string_view CursorShapeBytes(CursorDialect dialect, CursorShape shape);

// The user's cursor style put back: the DECSCUSR parameter the terminal said it had, or its
// default (ESC [ 0 SP q; the Linux console's own ESC [ ? 0 c) when it did not say.
void AppendUserCursorStyle(std::string& out, CursorDialect dialect, std::optional<int> style);

// ESC [ style SP q: the DECSCUSR setting of a style the terminal said it had (0 or more), made
// without allocating, so that a signal handler may send it too.
struct CursorStyleSetting {
  std::array<char, 16> bytes{};
  std::size_t length = 0;
};
CursorStyleSetting CursorStyleSettingOf(int style);

void AppendNumber(std::string& out, int value);

// CUP to row, column (1-based); the defaults 1 are left out.
void AppendCursorPosition(std::string& out, int row, int column);

// The sequences with one count; a count of 1 is each one's default and is left out.
void AppendCursorUp(std::string& out, int rows);           // CUU
void AppendCursorDown(std::string& out, int rows);         // CUD
void AppendCursorForward(std::string& out, int columns);   // CUF
void AppendCursorBack(std::string& out, int columns);      // CUB
void AppendCursorToColumn(std::string& out, int column);   // CHA
void AppendEraseCharacters(std::string& out, int count);   // ECH: from the cursor on
void AppendInsertCharacters(std::string& out, int count);  // ICH: blanks at the cursor
void AppendDeleteCharacters(std::string& out, int count);  // DCH: at the cursor

// SGR for a cell attribute: foreground, background, bright and blink bits; without colours
// (NO_COLOR, or a terminal that has none) the terminal's own colours and the other bits.
void AppendAttribute(std::string& out, std::uint8_t attribute, bool colours = true);

// DECSTBM: the scroll region rows top..bottom.
void AppendScrollRegion(std::string& out, int top, int bottom);

// The bytes of a control sequence, ESC [ then parameter bytes, intermediate bytes and one
// final byte: the same classes for the sequences sent to the terminal and those it sends as
// keys.
constexpr bool IsParameterByte(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
constexpr bool IsIntermediateByte(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
constexpr bool IsFinalByte(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// Whether bytes, from an ESC on, start with SGR (ESC [, parameter bytes, m): the one sequence
// after which every terminal still has the cursor waiting to wrap.
bool IsAttributeSequence(std::string_view bytes);

}  // namespace lexdrill::vt
