#include "console/key_tables.h"

#include <algorithm>

namespace lexdrill {
namespace {

constexpr EditKey kPlain{true, 0};  // the value is the character itself

constexpr EditKey Code(std::uint8_t code) {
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
  std::uint8_t code;
};

// How a key without a character is taken, by its scan code.
constexpr std::array<ExtendedKey, 25> kExtendedKeyTable{{
    {0x3B, 0x20}, {0x3C, 0x21}, {0x3D, 0x22}, {0x3E, 0x23}, {0x3F, 0x24},  // F1-F5
    {0x40, 0x25}, {0x41, 0x26}, {0x42, 0x27}, {0x43, 0x28}, {0x44, 0x29},  // F6-F10
    {0x85, 0x2A}, {0x86, 0x2B},                                            // F11, F12
    {0x73, 0x02},                                                          // Ctrl+Left
    {0x75, 0x05},                                                          // Ctrl+End
    {0x74, 0x06},                                                          // Ctrl+Right
    {0x47, 0x0B},                                                          // Home
    {0x77, 0x0C},                                                          // Ctrl+Home
    {0x4F, 0x0E},                                                          // End
    {0x52, 0x12},                                                          // Ins
    {0x76, 0x1A},                                                          // Ctrl+PgDn
    {0x4D, 0x1C},                                                          // Right
    {0x4B, 0x1D},                                                          // Left
    {0x48, 0x1E},                                                          // Up
    {0x50, 0x1F},                                                          // Down
    {0x53, 0x7F},                                                          // Del
}};

// The scan code that redirected input gives a NUL byte.
constexpr std::uint8_t kNulByteScan = 0x03;

}  // namespace

EditKey TranslateKey(KeyCode key) {
  if (key.character == 0) {
    if (key.scan == 0) return Code(kEditBreak);
    if (key.scan == kNulByteScan) return kControlCharTable[0];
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

std::optional<EditActionEntry> FindEditAction(std::uint8_t code) {
  const auto* entry = std::find_if(kEditActionTable.begin(), kEditActionTable.end(),
                                   [&](const EditActionEntry& e) { return e.code == code; });
  if (entry == kEditActionTable.end()) return std::nullopt;
  return *entry;
}

}  // namespace lexdrill
