// A key as the PC keyboard reports it: a character code and a scan code.
#pragma once

#include <cstdint>

namespace lexdrill {

struct KeyCode {
  std::uint8_t character = 0;  // 0: a key without a character, taken by its scan code
  std::uint8_t scan = 0;       // character 0 with scan 0 is Ctrl+Break
  bool operator==(const KeyCode&) const = default;
};

// Scan codes of the keys the terminal can send: the keys without a character, and the few with
// a character whose scan code tells them apart from the control character they type.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
// Character 0 with scan 3 is Ctrl+2 (Ctrl+Space at a terminal), and what a NUL byte of
// redirected input stands for: control character 00h, not Ctrl+Break.
inline constexpr std::uint8_t kNulByte = 0x03;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
// Shift with a function key: scan codes of their own, which the key tables do not list.
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift+F1..Shift+F10 are 54h..5Dh
inline constexpr std::uint8_t kShiftF10 = 0x5D;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
// Function key n (1 to 12), alone and with Shift.
constexpr std::uint8_t Function(int n) {
  return n <= 10 ? static_cast<std::uint8_t>(kF1 + n - 1) : n == 11 ? kF11 : kF12;
}
constexpr std::uint8_t ShiftFunction(int n) {
  return n <= 10 ? static_cast<std::uint8_t>(kShiftF1 + n - 1) : n == 11 ? kShiftF11 : kShiftF12;
}
static_assert(Function(10) == kF10 && ShiftFunction(10) == kShiftF10);
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kShiftTab = kTab;  // the Tab key without a character
// Keys that have no PC counterpart in the tables (an unknown escape sequence, an Alt
// combination, a typed character the code page lacks): taken as an extended key without an
// action, which sounds the bell.
inline constexpr std::uint8_t kUnknown = 0xFF;
}  // namespace scan

inline constexpr KeyCode kBreakKey{0, 0};
inline constexpr KeyCode kNulKey{0, scan::kNulByte};
inline constexpr KeyCode kEscKey{0x1B, scan::kEsc};
inline constexpr KeyCode kBackspaceKey{0x08, scan::kBackspace};
inline constexpr KeyCode kTabKey{0x09, scan::kTab};
inline constexpr KeyCode kEnterKey{0x0D, scan::kEnter};

}  // namespace lexdrill
