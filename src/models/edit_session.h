// An edit session: the line editor's key handling for one typed line, edited in place on the
// text screen.
//
// Pure: it takes keys one at a time and changes the line and, when it has one, the screen
// grid. It reads nothing and writes nothing to a file descriptor; bells are counted for the
// owner to sound. The input device that drives it (the LineEditor, console/line_editor.h) reads
// the keys, tells it when no key is waiting, and writes a finished line out where the device
// choice says.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "models/key_code.h"
#include "models/text_screen.h"

namespace lexdrill {

inline constexpr int kLineLimit = 255;
inline constexpr int kTypeAheadLimit = 16;

// The line: at most 255 bytes, never a zero byte, always followed by one.
struct LineBuffer {
  std::array<std::uint8_t, kLineLimit + 1> bytes{};
  int length = 0;    // L
  int position = 0;  // P, 0 <= P <= L
  std::string_view View() const {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length)};
  }
};

// Plain characters read but not yet put into the line.
struct TypeAheadGroup {
  std::array<std::uint8_t, kTypeAheadLimit> bytes{};
  int count = 0;
};

struct EditSession {
  LineBuffer line;
  bool insertMode = false;
  TypeAheadGroup group;
  bool done = false;
  TextScreen* screen = nullptr;  // the text screen (the key line lives there)
  bool echoOn = true;            // the line is shown on the screen while it is typed
  bool outputOnConsole = true;   // standard output is the console (not redirected)
  int pendingBells = 0;          // bells sounded and not yet taken by the driver
};

enum class KeyOutcome : std::uint8_t { Continue, Finished, Break };

// Starts a new line at the screen cursor: empty, overwrite mode. A prompt that ended in the
// last column makes the line start at column 1 of the next row.
// With echoOn off (both standard streams redirected) nothing of the line is shown, but Ctrl+T
// still switches the key line.
void BeginLine(EditSession& session, TextScreen& screen, bool echoOn, bool outputOnConsole);

// Handles one key. Plain characters join the type-ahead group; every other key first puts the
// group into the line. Finished: the line is done, the cursor stands where Enter was pressed.
// Break: the edit position has gone to the end of the line, for the Break report.
KeyOutcome HandleKey(EditSession& session, KeyCode key);

// No key is waiting: the type-ahead group goes into the line, with one redraw.
void PutTypeAhead(EditSession& session);

// The cursor to show while waiting for a key.
CursorShape WaitingCursor(const EditSession& session);

}  // namespace lexdrill
