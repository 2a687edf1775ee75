// The numbered texts of the run-time services, stored as one block: the marker "<<FMSG>>",
// then entries of a 16-bit number (little-endian), the text and a zero byte, then 0xFFFF.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lexdrill {

namespace message {
inline constexpr std::uint16_t kUnprintable = 0x10FF;
inline constexpr std::uint16_t kRedoFromStart = 0x8000;
inline constexpr std::uint16_t kPressAnyKey = 0x8006;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kBreak = 0x800D;
inline constexpr std::uint16_t kStop = 0x9006;
inline constexpr std::uint16_t kNoLineNumberIn = 0x9400;
inline constexpr std::uint16_t kFatalFirst = 0x9800;
inline constexpr std::uint16_t kStartupLayerFirst = 0x9A00;
inline constexpr std::uint16_t kRunTimeErrorPrefix = 0x9AFF;
}  // namespace message

// The block itself, exactly as stored.
std::span<const std::uint8_t> MessageTable();

// The text of a message number: high byte 80h and above as it stands; below 10h as error
// number + 1000h; anything else has no text.
std::optional<std::string_view> LookUpMessage(std::uint16_t number);

}  // namespace lexdrill
