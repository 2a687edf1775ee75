// The rig the frame renderer's tests share: a text screen, the record of what the terminal
// shows, and a model of the terminal (tests/support/vt_model.h) behind a tty, with the checks
// that the terminal shows the grid.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/code_page.h"
#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/terminal_traits.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support/shown_grid.h"
#include "support/vt_model.h"

namespace lexdrill::testing {

// The terminals beside the standard 80x25 one: larger, with fewer rows, narrower.
inline constexpr platform::ScreenSize kLargerTerminal{30, 100};
inline constexpr platform::ScreenSize kSmallerTerminal{20, kWideColumns};
inline constexpr platform::ScreenSize kNarrowerTerminal{kStandardRows, 60};
// The text window's rows on the standard screen: the key line has the last one.
inline constexpr int kWindowRows = kStandardRows - 1;

inline constexpr std::string_view kGreyOnBlack = "\x1b[0;37;40m";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";

// How a take-over for the 80x25 grid starts: a terminal the grid covers is erased in the grid's
// colours; a larger one in its own, so that what lies beside the grid keeps them. The first
// erases what the shell showed with ED 2; one after the record was forgotten erases what the
// run showed, in place, so that none of it goes into the scroll-back.
inline std::string TakeOverStart(platform::ScreenSize size, bool first = true) {
  const std::string erase = first ? "\x1b[H\x1b[2J" : std::string(vt::kEraseScreenInPlace);
  if (size.rows <= kStandardRows && size.columns <= kWideColumns)
    return std::string(kGreyOnBlack) + erase;
  return "\x1b[0m" + erase;
}

inline std::size_t Occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// What a terminal shows before the program starts: coloured text on every row, tab stops
// every fifth column and autowrap off, as a program before may have left them.
inline void FillWithEarlierOutput(VtModel& vt) {
  std::string line;
  while (static_cast<int>(line.size()) < vt.columns)
    line += "$ old output ";
  line.resize(static_cast<std::size_t>(vt.columns - 1));
  std::string junk = "\x1b[1;33;44m\x1b[3g";
  for (int column = 6; column <= vt.columns; column += 5)
    junk += "\x1b[1;" + std::to_string(column) + "H\x1bH";
  for (int row = 1; row <= vt.rows; ++row) {
    junk += "\x1b[" + std::to_string(row) + ";1H" + line;
  }
  Feed(vt, junk + "\x1b[?7l");
}

// The tty between the program and the terminal.
struct Tty {
  bool lineFeedReturns = false;  // OPOST and ONLCR: LF goes out as CR LF
  bool known = false;            // the renderer is told so (ShownScreen::lineFeedReturns)
  bool tabsExpanded = false;     // XTABS: HT goes out as blanks, by the tty's own count
};

// A text screen, the record of what the terminal shows, and a model of that terminal.
struct Rig {
  TextScreen screen;
  ShownScreen shown;
  VtModel vt;
  bool utf8;
  std::vector<std::string> frames;

  // terminal: how the renderer is told the terminal draws; the model erases in the pen's
  // colours as it says, unless backColourErase says otherwise.
  explicit Rig(platform::ScreenSize size, bool glyphsAsUtf8 = true, Tty tty = {},
               const TerminalTraits& terminal = {}, std::optional<bool> backColourErase = {})
      : vt(MakeVtModel(size.rows, size.columns)), utf8(glyphsAsUtf8) {
    vt.lineFeedReturns = tty.lineFeedReturns;
    vt.tabsExpanded = tty.tabsExpanded;
    vt.ttyColumn = 37;  // whatever the shell's prompt left
    vt.backColourErase = backColourErase.value_or(terminal.eraseInPen);
    shown.lineFeedReturns = tty.known && tty.lineFeedReturns;
    shown.terminal = terminal;
    ScreenSetup(screen, kStandardScreen, 1, 1);
    FillWithEarlierOutput(vt);
    std::string out;
    TakeOverTerminal(screen, shown, size, utf8, out);
    Feed(vt, out);
  }

  std::string Frame() {
    std::string out;
    RenderFrame(screen, shown, out);
    Feed(vt, out);
    frames.push_back(out);
    return out;
  }
};

// The terminal shows the grid from its top-left corner, from the view's top row, and nothing
// beside or below it; the cursor is where the screen has it, in its shape.
inline void ExpectShowsGrid(const Rig& rig) {
  EXPECT_EQ(GridMismatch(rig.screen, rig.shown.viewTop, rig.vt, rig.utf8,
                         rig.shown.terminal.colours, rig.shown.terminal.dialect),
            "");
}

inline void TypeLine(TextScreen& screen, std::string_view text) {
  PutRun(screen, text);
  PutChar(screen, 0x0D);
}

inline constexpr Tty kReturns{true, false, false};  // LF as CR LF, not known to the renderer
inline constexpr Tty kReturnsKnown{true, true, false};

// A rig on an 80x25 terminal showing a question, with the cursor after it.
inline Rig AskedRig(std::string_view question) {
  Rig rig(kStandardScreen);
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, question);
  ShowCursor(rig.screen, CursorShape::Overwrite);
  rig.Frame();
  return rig;
}

inline constexpr KeyCode Typed(std::uint8_t character) {
  return {character, 0};
}
inline constexpr KeyCode Extended(std::uint8_t scanCode) {
  return {0, scanCode};
}

// The line editor on a rig: a question on row 1, the line typed after it, a frame whenever
// the editor would wait for a key.
struct EditRig {
  Rig rig;
  EditSession session;

  explicit EditRig(Tty tty, std::string_view question = "What is 'dog'? ")
      : rig(kStandardScreen, true, tty) {
    ClearTextWindow(rig.screen);
    PutRun(rig.screen, question);
    BeginLine(session, rig.screen, true, true);
    Wait();
  }
  // Keys that arrive together, then the wait for the next one.
  std::string Keys(const std::vector<KeyCode>& keys) {
    for (const KeyCode key : keys)
      HandleKey(session, key);
    return Wait();
  }
  std::string Wait() {
    PutTypeAhead(session);
    ShowCursor(rig.screen, WaitingCursor(session));
    return rig.Frame();
  }
};

// A line of `length` characters, no two neighbours alike, as keys.
inline std::vector<KeyCode> LineKeys(int length) {
  std::vector<KeyCode> keys;
  for (int i = 0; i < length; ++i)
    keys.push_back(Typed(static_cast<std::uint8_t>('a' + i * 7 % 26)));
  return keys;
}

// Home, then Right to position 100.
inline std::vector<KeyCode> ToPosition100() {
  std::vector<KeyCode> keys{Extended(scan::kHome)};
  keys.insert(keys.end(), 100, Extended(scan::kRight));
  return keys;
}

}  // namespace lexdrill::testing
