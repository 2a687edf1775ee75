// The numbered texts of the run-time services, stored as one block: the marker "<<FMSG>>",
// then entries of a 16-bit number (little-endian), the text and a zero byte, then 0xFFFF.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Every message number the run-time knows, each beside its text, in the block's order: the
// one table that both the names below and the stored block are made from. A row is one of
//   ERROR(name, n, text)         run-time error n (the bare number RaiseError takes, named
//                                error::name), stored as entry 1000h + n;
//   NO_TEXT(name, n)             run-time error n without an entry (it reports as 255 does);
//   MESSAGE(name, number, text)  any other entry, by its full number (message::name);
//   TEXT(number, text)           an entry that no code names.
// Within a macro only /* */ comments can stand.
#define LEXDRILL_MESSAGE_TABLE(ERROR, NO_TEXT, MESSAGE, TEXT)        \
  ERROR(kSyntax, 2, "Syntax error")                                  \
  ERROR(kReturnWithoutGosub, 3, "RETURN without GOSUB")              \
  ERROR(kOutOfData, 4, "Out of DATA")                                \
  ERROR(kIllegalFunctionCall, 5, "Illegal function call")            \
  ERROR(kOverflow, 6, "Overflow")                                    \
  ERROR(kOutOfMemory, 7, "Out of memory")                            \
  ERROR(kSubscriptOutOfRange, 9, "Subscript out of range")           \
  ERROR(kDuplicateDefinition, 10, "Duplicate definition")            \
  ERROR(kDivisionByZero, 11, "Division by zero")                     \
  ERROR(kTypeMismatch, 13, "Type mismatch")                          \
  ERROR(kOutOfStringSpace, 14, "Out of string space")                \
  ERROR(kStringFormulaTooComplex, 16, "String formula too complex")  \
  ERROR(kNoResume, 19, "No RESUME")                                  \
  ERROR(kResumeWithoutError, 20, "RESUME without error")             \
  ERROR(kInternalError, 51, "Internal error")                        \
  ERROR(kDeviceUnavailable, 68, "Device unavailable")                \
  ERROR(kPermissionDenied, 70, "Permission denied")                  \
  ERROR(kFeatureUnavailable, 73, "Feature unavailable")              \
  ERROR(kFeatureRemoved, 80, "Feature removed")                      \
  ERROR(kNoCurrentlyActiveForm, 431, "No currently active form")     \
  NO_TEXT(kInputPastEnd, 62)                                         \
  /* also the text of every number without one */                    \
  ERROR(kUnprintable, 255, "Unprintable error")                      \
  MESSAGE(kRedoFromStart, 0x8000, "Redo from start")                 \
  TEXT(0x8001, "Bytes free")                                         \
  MESSAGE(kPressAnyKey, 0x8006, "Press any key to return to system") \
  MESSAGE(kIn, 0x8008, " in ")                                       \
  TEXT(0x8009, " of ")                                               \
  TEXT(0x800A, "line ")                                              \
  MESSAGE(kModule, 0x800B, "module ")                                \
  MESSAGE(kAtAddress, 0x800C, " at address ")                        \
  MESSAGE(kBreak, 0x800D, "*Break*")                                 \
  TEXT(0x8801, "Support for Custom control type not available")      \
  TEXT(0x9000, "String space corrupt")                               \
  MESSAGE(kStop, 0x9006, "STOP")                                     \
  TEXT(0x9007, "Out of stack space")                                 \
  MESSAGE(kNoLineNumberIn, 0x9400, "No line number in ")             \
  TEXT(0x9801, "Error during run-time initialization")               \
  TEXT(0x9802, "Out of memory")                                      \
  TEXT(0x9803, "MS-DOS memory-arena error")                          \
  TEXT(0x9804, "Far heap corrupt")                                   \
  TEXT(0x980A, "Invalid XECI Segment")                               \
  TEXT(0x9A00, "R6000\r\n- stack overflow\r\n")                      \
  TEXT(0x9A02, "R6002\r\n- floating point not loaded\r\n")           \
  TEXT(0x9A03, "R6003\r\n- integer divide by 0\r\n")                 \
  TEXT(0x9A04, "R6004\r\n- MS-DOS 2.10 or later required")           \
  TEXT(0x9A08, "R6008\r\n- not enough space for arguments\r\n")      \
  TEXT(0x9A09, "R6009\r\n- not enough space for environment\r\n")    \
  TEXT(0x9A0C, "R6012\r\n- illegal near pointer use\r\n")            \
  TEXT(0x9A0D, "R6013\r\n- illegal far pointer use\r\n")             \
  TEXT(0x9A0E, "R6014\r\n- control-BREAK encountered\r\n")           \
  TEXT(0x9A0F, "R6015\r\n- unexpected interrupt\r\n")                \
  MESSAGE(kRunTimeErrorPrefix, 0x9AFF, "\r\nrun-time error ")        \
  TEXT(0x9D20, "R6800\r\n- internal error\r\n")                      \
  TEXT(0x9D21, "R6801\r\n- overlay manager stack overflow\r\n")      \
  TEXT(0x9D22, "R6802\r\n- requires DOS 3.0 or higher\r\n")          \
  TEXT(0x9D23, "R6803\r\n- DOS memory error\r\n")                    \
  TEXT(0x9D24, "R6804\r\n- not enough conventional memory\r\n")      \
  TEXT(0x9D25, "R6805\r\n- cannot open file\r\n")                    \
  TEXT(0x9D26, "R6806\r\n- cannot read file\r\n")                    \
  TEXT(0x9D27, "R6807\r\n- invalid executable file\r\n")             \
  TEXT(0x9D28, "R6808\r\n- error accessing expanded memory\r\n")     \
  TEXT(0x9D29, "R6809\r\n- error accessing extended memory\r\n")     \
  TEXT(0x9D2A, "R6810\r\n- overlay manager was reentered\r\n")

#define LEXDRILL_NAME_ERROR(name, n, ...) inline constexpr std::uint16_t name = n;
#define LEXDRILL_NAME_MESSAGE(name, number, text) inline constexpr std::uint16_t name = number;
#define LEXDRILL_NAME_NONE(...)

namespace lexdrill {

// Run-time errors by their bare numbers: what RaiseError takes.
namespace error {
LEXDRILL_MESSAGE_TABLE(LEXDRILL_NAME_ERROR, LEXDRILL_NAME_ERROR, LEXDRILL_NAME_NONE,
                       LEXDRILL_NAME_NONE)
}  // namespace error

// The other entries by their full numbers, and where the classes that lay a report out begin.
namespace message {
LEXDRILL_MESSAGE_TABLE(LEXDRILL_NAME_NONE, LEXDRILL_NAME_NONE, LEXDRILL_NAME_MESSAGE,
                       LEXDRILL_NAME_NONE)
inline constexpr std::uint16_t kRunTimeErrorFirst = 0x1000;  // error n is entry 1000h + n
inline constexpr std::uint16_t kFatalFirst = 0x9800;
inline constexpr std::uint16_t kStartupLayerFirst = 0x9A00;
}  // namespace message

#undef LEXDRILL_NAME_ERROR
#undef LEXDRILL_NAME_MESSAGE
#undef LEXDRILL_NAME_NONE

// The block itself, exactly as stored.
std::span<const std::uint8_t> MessageTable();

// The text of a message number: high byte 80h and above as it stands; below 10h as error
// number + 1000h; anything else has no text.
std::optional<std::string_view> LookUpMessage(std::uint16_t number);

}  // namespace lexdrill
