#include "models/key_tables.h"

#include <algorithm>

namespace lexdrill {
namespace {

constexpr EditKey kPlain{true, 0};  // the value is the character itself

constexpr EditKey Code(EditCode code) {
  return {false, code};
}

// How a character below 20h is taken.
constexpr std::array<EditKey, 0x20> kControlCharTable{{
    Code(0x10), kPlain,     Code(0x02), Code(0x03),  // 00h-03h
    kPlain,     Code(0x05), Code(0x06), Code(0x07),  // 04h-07h
    Code(0x08), Code(0x09), Code(0x0A), Code(0x0B),  // 08h-0Bh
    Code(0x0C), Code(0x0D), Code(0x0E), kPlain,      // 0Ch-0Fh
    kPlain,     kPlain,     Code(0x12), kPlain,      // 10h-13h
    Code(0x14), Code(0x15), kPlain,     kPlain,      // 14h-17h
    kPlain,     kPlain,     kPlain,     Code(0x15),  // 18h-1Bh (Esc erases the line)
    Code(0x1C), Code(0x1D), Code(0x1E), Code(0x1F),  // 1Ch-1Fh
}};

struct ExtendedKey {
  std::uint8_t scan;
  EditCode code;
};

// How a key without a character is taken, by its scan code.
constexpr std::array<ExtendedKey, 25> kExtendedKeyTable{{
    {scan::kF1 + 0, 0x20},   {scan::kF1 + 1, 0x21},       {scan::kF1 + 2, 0x22},
    {scan::kF1 + 3, 0x23},   {scan::kF1 + 4, 0x24},       {scan::kF1 + 5, 0x25},
    {scan::kF1 + 6, 0x26},   {scan::kF1 + 7, 0x27},       {scan::kF1 + 8, 0x28},
    {scan::kF10, 0x29},      {scan::kF11, 0x2A},          {scan::kF12, 0x2B},
    {scan::kCtrlLeft, 0x02}, {scan::kCtrlEnd, 0x05},      {scan::kCtrlRight, 0x06},
    {scan::kHome, 0x0B},     {scan::kCtrlHome, 0x0C},     {scan::kEnd, 0x0E},
    {scan::kInsert, 0x12},   {scan::kCtrlPageDown, 0x1A}, {scan::kRight, 0x1C},
    {scan::kLeft, 0x1D},     {scan::kUp, 0x1E},           {scan::kDown, 0x1F},
    {scan::kDelete, 0x7F},
}};

}  // namespace

EditKey TranslateKey(KeyCode key) {
  if (key.character == 0) {
    if (key.scan == 0) return Code(kEditBreak);
    if (key.scan == scan::kNulByte) return kControlCharTable[0];
    const auto* entry = std::find_if(kExtendedKeyTable.begin(), kExtendedKeyTable.end(),
                                     [&](const ExtendedKey& e) { return e.scan == key.scan; });
    return Code(entry != kExtendedKeyTable.end() ? entry->code : kEditUnknown);
  }
  if (key.character < 0x20) {
    const EditKey taken = kControlCharTable[key.character];
    return taken.plain ? EditKey{true, key.character} : taken;
  }
  return {true, key.character};
}

std::optional<EditActionEntry> FindEditAction(EditCode code) {
  const auto* entry = std::find_if(kEditActionTable.begin(), kEditActionTable.end(),
                                   [&](const EditActionEntry& e) { return e.code == code; });
  if (entry == kEditActionTable.end()) return std::nullopt;
  return *entry;
}

}  // namespace lexdrill
