#include "models/key_tables.h"

#include <algorithm>

namespace lexdrill {
namespace {

constexpr EditKey kPlain{true, 0, {}};  // the character is the key's own

constexpr EditKey Code(EditCode code) {
  return {false, 0, code};
}

using enum EditCode;

// How a character below 20h is taken (1Bh, Esc, erases the line as Ctrl+U does).
// clang-format off
constexpr std::array<EditKey, 0x20> kControlCharTable{{
    Code(Nul),           kPlain,                 Code(CtrlB),     Code(Break),           // 00h-03h
    kPlain,              Code(CtrlE),            Code(CtrlF),     Code(CtrlG),           // 04h-07h
    Code(CtrlH),         Code(CtrlI),            Code(CtrlJ),     Code(CtrlK),           // 08h-0Bh
    Code(CtrlL),         Code(CtrlM),            Code(CtrlN),     kPlain,                // 0Ch-0Fh
    kPlain,              kPlain,                 Code(CtrlR),     kPlain,                // 10h-13h
    Code(CtrlT),         Code(CtrlU),            kPlain,          kPlain,                // 14h-17h
    kPlain,              kPlain,                 kPlain,          Code(CtrlU),           // 18h-1Bh
    Code(CtrlBackslash), Code(CtrlRightBracket), Code(CtrlCaret), Code(CtrlUnderscore),  // 1Ch-1Fh
}};
// clang-format on

struct ExtendedKey {
  std::uint8_t scan;
  EditCode code;
};

constexpr ExtendedKey FunctionKey(int n) {
  return {scan::Function(n), static_cast<EditCode>(static_cast<int>(F1) + n - 1)};
}

// How a key without a character is taken, by its scan code.
constexpr std::array<ExtendedKey, 25> kExtendedKeyTable{{
    FunctionKey(1),
    FunctionKey(2),
    FunctionKey(3),
    FunctionKey(4),
    FunctionKey(5),
    FunctionKey(6),
    FunctionKey(7),
    FunctionKey(8),
    FunctionKey(9),
    FunctionKey(10),
    FunctionKey(11),
    FunctionKey(12),
    {scan::kCtrlLeft, CtrlB},
    {scan::kCtrlEnd, CtrlE},
    {scan::kCtrlRight, CtrlF},
    {scan::kHome, CtrlK},
    {scan::kCtrlHome, CtrlL},
    {scan::kEnd, CtrlN},
    {scan::kInsert, CtrlR},
    {scan::kCtrlPageDown, CtrlZ},
    {scan::kRight, CtrlBackslash},
    {scan::kLeft, CtrlRightBracket},
    {scan::kUp, CtrlCaret},
    {scan::kDown, CtrlUnderscore},
    {scan::kDelete, Delete},
}};

}  // namespace

EditKey TranslateKey(KeyCode key) {
  if (key.character == 0) {
    if (key.scan == 0) return Code(Break);
    if (key.scan == scan::kNulByte) return kControlCharTable[0];
    const auto* entry = std::find_if(kExtendedKeyTable.begin(), kExtendedKeyTable.end(),
                                     [&](const ExtendedKey& e) { return e.scan == key.scan; });
    return Code(entry != kExtendedKeyTable.end() ? entry->code : Unknown);
  }
  if (key.character < 0x20) {
    const EditKey taken = kControlCharTable[key.character];
    return taken.plain ? EditKey{true, key.character, {}} : taken;
  }
  return {true, key.character, {}};
}

std::optional<EditActionEntry> FindEditAction(EditCode code) {
  const auto* entry = std::find_if(kEditActionTable.begin(), kEditActionTable.end(),
                                   [&](const EditActionEntry& e) { return e.code == code; });
  if (entry == kEditActionTable.end()) return std::nullopt;
  return *entry;
}

}  // namespace lexdrill
