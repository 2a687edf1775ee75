#include "models/vt_sequences.h"

#include <array>
#include <cstring>

namespace lexdrill::vt {
namespace {

// The colour orders differ: the adapter's is blue-green-red, the terminal's red-green-blue.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

// A sequence with one count, left out when it is 1 (the default).
void AppendCounted(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out += final;
}

// The decimal digits of magnitude, most significant first, written at out: their count. Allocates
// nothing.
std::size_t PutDigits(unsigned magnitude, char* out) {
  std::array<char, 10> reversed{};
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

CursorDialect CursorDialectFor(const char* term) {
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return CursorDialect::LinuxConsole;
  return CursorDialect::Decscusr;
}

std::string_view CursorShapeBytes(CursorDialect dialect, CursorShape shape) {
  if (dialect == CursorDialect::LinuxConsole) {
    switch (shape) {
      case CursorShape::Overwrite:
        return "\x1b[?2c";
      case CursorShape::Insert:
        return "\x1b[?4c";
      case CursorShape::Hidden:
        break;
    }
    return "\x1b[?0c";
  }
  switch (shape) {
    case CursorShape::Overwrite:
      return "\x1b[3 q";  // blinking underline
    case CursorShape::Insert:
      return "\x1b[1 q";  // blinking block
    case CursorShape::Hidden:
      break;
  }
  return "\x1b[0 q";
}

void AppendNumber(std::string& out, int value) {
  const unsigned magnitude =
      value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  if (value < 0) out += '-';
  std::array<char, 10> digits{};
  out.append(digits.data(), PutDigits(magnitude, digits.data()));
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

void AppendCursorUp(std::string& out, int rows) {
  AppendCounted(out, rows, 'A');
}
void AppendCursorDown(std::string& out, int rows) {
  AppendCounted(out, rows, 'B');
}
void AppendCursorForward(std::string& out, int columns) {
  AppendCounted(out, columns, 'C');
}
void AppendCursorBack(std::string& out, int columns) {
  AppendCounted(out, columns, 'D');
}
void AppendCursorToColumn(std::string& out, int column) {
  AppendCounted(out, column, 'G');
}
void AppendEraseCharacters(std::string& out, int count) {
  AppendCounted(out, count, 'X');
}
void AppendInsertCharacters(std::string& out, int count) {
  AppendCounted(out, count, '@');
}
void AppendDeleteCharacters(std::string& out, int count) {
  AppendCounted(out, count, 'P');
}

void AppendUserCursorStyle(std::string& out, CursorDialect dialect, std::optional<int> style) {
  if (dialect == CursorDialect::LinuxConsole || !style) {
    out += CursorShapeBytes(dialect, CursorShape::Hidden);
    return;
  }
  const CursorStyleSetting setting = CursorStyleSettingOf(*style);
  out.append(setting.bytes.data(), setting.length);
}

CursorStyleSetting CursorStyleSettingOf(int style) {
  CursorStyleSetting setting{{'\x1b', '['}, 2};
  const unsigned magnitude = style < 0 ? 0u : static_cast<unsigned>(style);
  setting.length += PutDigits(magnitude, setting.bytes.data() + setting.length);
  setting.bytes[setting.length++] = ' ';
  setting.bytes[setting.length++] = 'q';
  return setting;
}

void AppendAttribute(std::string& out, std::uint8_t attribute, bool colours) {
  out += "\x1b[0";
  if (attribute & 0x08) out += ";1";
  if (attribute & 0x80) out += ";5";
  if (!colours) {
    out += 'm';
    return;
  }
  out += ";3";
  AppendNumber(out, kAnsiColour[attribute & 0x07]);
  out += ";4";
  AppendNumber(out, kAnsiColour[(attribute >> 4) & 0x07]);
  out += 'm';
}

void AppendScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[";
  AppendNumber(out, top);
  out += ';';
  AppendNumber(out, bottom);
  out += 'r';
}

bool IsAttributeSequence(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return false;
  std::size_t at = 2;
  while (at < bytes.size() && IsParameterByte(static_cast<std::uint8_t>(bytes[at])))
    ++at;
  // With intermediate bytes before it, an m is another sequence.
  return at < bytes.size() && bytes[at] == 'm';
}

}  // namespace lexdrill::vt
