// The line editor's key handling fed arbitrary keys, line after line on one text screen.
//
// Input: a flags byte (bit 0 echo, bit 1 output on the console, bits 2-4 the geometry), the
// row and column the first line starts at, then the keys: E0h s is the key without a character
// with scan code s, E1h is "no key waiting" (the type-ahead goes into the line), E2h c is the
// character c itself, any other byte c is the character c (00h, character 0 with scan code 0,
// is Ctrl+Break).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/text_screen.h"

namespace lexdrill {
namespace {

constexpr std::array<platform::ScreenSize, 6> kGeometries{{
    {kStandardRows, kWideColumns},
    {kStandardRows, kNarrowColumns},
    {kEgaRows, kWideColumns},
    {kEgaRows, kNarrowColumns},
    {kVgaRows, kWideColumns},
    {kVgaRows, kNarrowColumns},
}};

constexpr std::uint8_t kExtendedKey = 0xE0;
constexpr std::uint8_t kNoKeyWaiting = 0xE1;
constexpr std::uint8_t kLiteral = 0xE2;

// One line being edited, and where its screen image starts.
struct Line {
  EditSession session;
  int startRow = 1;  // at the start of the line; the image moves up one row per scroll
  int startColumn = 1;
  std::uint32_t scrollsAtStart = 0;
  int longest = 0;    // the most bytes the image has shown
  TextScreen before;  // without echo: the screen as the line found it
};

void Begin(Line& line, TextScreen& screen, bool echoOn, bool outputOnConsole) {
  BeginLine(line.session, screen, echoOn, outputOnConsole);
  line.startRow = screen.cursorRow;
  line.startColumn = screen.cursorColumn;
  line.scrollsAtStart = screen.scrollCount;
  line.longest = 0;
  if (!echoOn) line.before = screen;
}

// The grid cell (0-based, row-major) that shows byte i of the line.
int CellOfByte(const Line& line, const TextScreen& screen, int i) {
  const int row = line.startRow - static_cast<int>(screen.scrollCount - line.scrollsAtStart);
  FUZZ_CHECK(row >= screen.windowTop);
  return (row - 1) * screen.geometry.columns + line.startColumn - 1 + i;
}

int CursorCell(const TextScreen& screen) {
  return (screen.cursorRow - 1) * screen.geometry.columns + screen.cursorColumn - 1;
}

void CheckBuffer(const EditSession& session) {
  const LineBuffer& buffer = session.line;
  FUZZ_CHECK(buffer.length >= 0 && buffer.length <= kLineLimit);
  FUZZ_CHECK(buffer.position >= 0 && buffer.position <= buffer.length);
  FUZZ_CHECK(buffer.bytes[static_cast<std::size_t>(buffer.length)] == 0);
  for (int i = 0; i < buffer.length; ++i)
    FUZZ_CHECK(buffer.bytes[static_cast<std::size_t>(i)] != 0);
  FUZZ_CHECK(session.group.count >= 0 && session.group.count <= kTypeAheadLimit);
  for (int i = 0; i < session.group.count; ++i)
    FUZZ_CHECK(session.group.bytes[static_cast<std::size_t>(i)] != 0);
}

void CheckCursorInGrid(const TextScreen& screen) {
  FUZZ_CHECK(screen.cursorRow >= 1 && screen.cursorRow <= screen.geometry.rows);
  FUZZ_CHECK(screen.cursorColumn >= 1 && screen.cursorColumn <= screen.geometry.columns + 1);
}

// With echo: the image shows the line's bytes and blanks where the line has lost bytes, and
// the cursor stands on the cell of byte `at` (inside the window, never behind a row's last
// cell).
void CheckImage(Line& line, const TextScreen& screen, int at) {
  const LineBuffer& buffer = line.session.line;
  line.longest = std::max(line.longest, buffer.length);
  FUZZ_CHECK(screen.cursorColumn <= screen.geometry.columns);
  FUZZ_CHECK(screen.cursorRow <= screen.windowBottom);
  FUZZ_CHECK(CursorCell(screen) == CellOfByte(line, screen, at));
  const int cells = screen.windowBottom * screen.geometry.columns;
  FUZZ_CHECK(CellOfByte(line, screen, line.longest) <= cells);
  for (int i = 0; i < line.longest; ++i) {
    const std::uint8_t shown =
        screen.cells[static_cast<std::size_t>(CellOfByte(line, screen, i))].character;
    FUZZ_CHECK(shown == (i < buffer.length ? buffer.bytes[static_cast<std::size_t>(i)] : ' '));
  }
}

// Without echo the line leaves the screen as it was, apart from the key line.
void CheckUntouched(const Line& line, const TextScreen& screen) {
  FUZZ_CHECK(screen.cursorRow == line.before.cursorRow);
  FUZZ_CHECK(screen.cursorColumn == line.before.cursorColumn);
  const auto rows = static_cast<std::ptrdiff_t>(screen.windowBottom * screen.geometry.columns);
  FUZZ_CHECK(
      std::equal(screen.cells.begin(), screen.cells.begin() + rows, line.before.cells.begin()));
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size < 3) return 0;
  const bool echoOn = (data[0] & 1) != 0;
  // Without echo both streams are redirected, so output is not on the console either.
  const bool outputOnConsole = echoOn && (data[0] & 2) != 0;
  const platform::ScreenSize geometry = kGeometries[(data[0] >> 2) % kGeometries.size()];

  TextScreen screen;
  Line line;
  ScreenSetup(screen, geometry, data[1], data[2]);
  Begin(line, screen, echoOn, outputOnConsole);
  int lines = 0;

  for (std::size_t at = 3; at < size;) {
    const std::uint8_t byte = data[at++];
    KeyCode key{byte, 0};
    if (byte == kNoKeyWaiting) {
      PutTypeAhead(line.session);
      CheckBuffer(line.session);
      if (echoOn) CheckImage(line, screen, line.session.line.position);
      continue;
    }
    if (byte == kExtendedKey || byte == kLiteral) {
      if (at == size) break;
      key = byte == kExtendedKey ? KeyCode{0, data[at]} : KeyCode{data[at], 0};
      ++at;
    }
    // Enter leaves the cursor where it stood once the type-ahead was in the line.
    const bool enter = key.character == 0x0D;
    if (enter) PutTypeAhead(line.session);
    const int enteredAt = line.session.line.position;
    const KeyOutcome outcome = HandleKey(line.session, key);
    line.session.pendingBells = 0;  // sounded by the driver
    CheckBuffer(line.session);
    CheckCursorInGrid(screen);
    if (outcome == KeyOutcome::Continue) {
      if (echoOn) CheckImage(line, screen, line.session.line.position);
      continue;
    }

    // Enter or Break: everything typed is in the line.
    FUZZ_CHECK(line.session.done);
    FUZZ_CHECK(line.session.group.count == 0);
    FUZZ_CHECK((outcome == KeyOutcome::Finished) == enter);
    if (outcome == KeyOutcome::Break) {
      FUZZ_CHECK(line.session.line.position == line.session.line.length);
      if (echoOn) CheckImage(line, screen, line.session.line.length);
    } else if (echoOn) {
      CheckImage(line, screen, enteredAt);
    }
    if (!echoOn) CheckUntouched(line, screen);

    // The next line, as the drill asks for it: a new row, the screen cleared after every
    // other answer, and a prompt when output is on the console.
    ++lines;
    if (echoOn) {
      PutChar(screen, 0x0D);
      if (lines % 2 == 0) ClearTextWindow(screen);
      if (outputOnConsole) PutRun(screen, "TRY AGAIN? ");
    }
    Begin(line, screen, echoOn, outputOnConsole);
  }
  if (!echoOn) CheckUntouched(line, screen);
  return 0;
}
