#include "core/message_table.h"

#include <array>
#include <cstddef>

namespace lexdrill {
namespace {

struct Entry {
  std::uint16_t number;
  std::string_view text;
};

// In table order; the lookup takes the first match.
constexpr Entry kEntries[] = {
    {0x1002, "Syntax error"},
    {0x1003, "RETURN without GOSUB"},
    {0x1004, "Out of DATA"},
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x1009, "Subscript out of range"},
    {0x100A, "Duplicate definition"},
    {0x100B, "Division by zero"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1010, "String formula too complex"},
    {0x1013, "No RESUME"},
    {0x1014, "RESUME without error"},
    {0x1033, "Internal error"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1049, "Feature unavailable"},
    {0x1050, "Feature removed"},
    {0x11AF, "No currently active form"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8001, "Bytes free"},
    {0x8006, "Press any key to return to system"},
    {0x8008, " in "},
    {0x8009, " of "},
    {0x800A, "line "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x8801, "Support for Custom control type not available"},
    {0x9000, "String space corrupt"},
    {0x9006, "STOP"},
    {0x9007, "Out of stack space"},
    {0x9400, "No line number in "},
    {0x9801, "Error during run-time initialization"},
    {0x9802, "Out of memory"},
    {0x9803, "MS-DOS memory-arena error"},
    {0x9804, "Far heap corrupt"},
    {0x980A, "Invalid XECI Segment"},
    {0x9A00, "R6000\r\n- stack overflow\r\n"},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    {0x9A04, "R6004\r\n- MS-DOS 2.10 or later required"},
    {0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    {0x9AFF, "\r\nrun-time error "},
    {0x9D20, "R6800\r\n- internal error\r\n"},
    {0x9D21, "R6801\r\n- overlay manager stack overflow\r\n"},
    {0x9D22, "R6802\r\n- requires DOS 3.0 or higher\r\n"},
    {0x9D23, "R6803\r\n- DOS memory error\r\n"},
    {0x9D24, "R6804\r\n- not enough conventional memory\r\n"},
    {0x9D25, "R6805\r\n- cannot open file\r\n"},
    {0x9D26, "R6806\r\n- cannot read file\r\n"},
    {0x9D27, "R6807\r\n- invalid executable file\r\n"},
    {0x9D28, "R6808\r\n- error accessing expanded memory\r\n"},
    {0x9D29, "R6809\r\n- error accessing extended memory\r\n"},
    {0x9D2A, "R6810\r\n- overlay manager was reentered\r\n"},
};

constexpr std::string_view kMarker = "<<FMSG>>";

constexpr std::size_t BlockSize() {
  std::size_t size = kMarker.size() + 2;
  for (const Entry& entry : kEntries)
    size += 2 + entry.text.size() + 1;
  return size;
}

// The block is laid out at compile time from the entries above.
constexpr auto kBlock = [] {
  std::array<std::uint8_t, BlockSize()> block{};
  std::size_t at = 0;
  for (char c : kMarker)
    block[at++] = static_cast<std::uint8_t>(c);
  for (const Entry& entry : kEntries) {
    block[at++] = static_cast<std::uint8_t>(entry.number & 0xFF);
    block[at++] = static_cast<std::uint8_t>(entry.number >> 8);
    for (char c : entry.text)
      block[at++] = static_cast<std::uint8_t>(c);
    block[at++] = 0;
  }
  block[at++] = 0xFF;
  block[at++] = 0xFF;
  return block;
}();

}  // namespace

std::span<const std::uint8_t> MessageTable() {
  return kBlock;
}

std::optional<std::string_view> LookUpMessage(std::uint16_t number) {
  const unsigned high = number >> 8;
  if (high < 0x80) {
    if (high >= 0x10) return std::nullopt;
    number = static_cast<std::uint16_t>(number + 0x1000);
  }
  // Linear search from the first entry; the marker is skipped without testing.
  std::size_t at = kMarker.size();
  for (;;) {
    const std::uint16_t entry = static_cast<std::uint16_t>(kBlock[at] | (kBlock[at + 1] << 8));
    if (entry == 0xFFFF) return std::nullopt;
    at += 2;
    const char* text = reinterpret_cast<const char*>(&kBlock[at]);
    std::size_t length = 0;
    while (kBlock[at + length] != 0)
      ++length;
    if (entry == number) return std::string_view{text, length};
    at += length + 1;
  }
}

}  // namespace lexdrill
