#include "console/screen_host.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "console/terminal_answers.h"
#include "core/errors.h"
#include "core/run_state.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "platform/byte_io.h"
#include "platform/locale.h"
#include "platform/screen_size.h"
#include "platform/signal_shared.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/terminal_description.h"
#include "platform/undo_list.h"

namespace lexdrill {
namespace {

// The signal form of the hand-back at its longest: the sequences, and the words of a whole
// grid, three bytes a glyph and a line end a row.
constexpr std::size_t kMostResetBytes = 256 + kMaxScreenRows * (kMaxScreenColumns * 3 + 2);

struct Host {
  int fd = -1;
  bool utf8 = false;
  ShownScreen shown;  // with how the terminal draws (shown.terminal)
  bool takenOver = false;
  // What the terminal shows: the run's frame (kRunFrame, set before a frame goes out), or the
  // words a hand-back left (also a signal handler's, before a stop), as the grid's cell stamp
  // they were made at; 0 before the take-over.
  platform::SignalShared<std::uint64_t> terminalShows{0};
  bool redrawOwed = false;
  bool handBackAbandoned = false;
  // The grid is the end's own: the last screen, whose words every hand-back from here on shows.
  bool ending = false;
  // The user's cursor style is asked for at the take-over where the keyboard (answersFd) is
  // this terminal (the answer goes into shown.userCursorStyle).
  bool asksTerminal = false;
  int answersFd = -1;
  std::uint32_t drawnChange = 0;
  std::string frame;
  std::string resetBytes;  // where the next reset bytes are made
  // The bytes a signal handler writes to hand the terminal back, made ready with every frame
  // in resetBuffers: two buffers, the one in use published by index once it is whole, so a
  // handler never sees one half written. Their lengths are 0 until the first frame.
  std::size_t resetLength[2] = {};
  std::uint64_t resetStamp[2] = {};  // the grid's cell stamp the buffer's words were made at
  bool resetEnds[2] = {};            // the buffer shows the end's own screen
  // A buffer puts back the terminal's default cursor style, the user's not known when it was
  // made: a style a handler reads just before it hands back goes after it.
  bool resetLacksStyle[2] = {};
  platform::SignalShared<int> resetIndex{0};
};

constexpr std::uint64_t kRunFrame = std::numeric_limits<std::uint64_t>::max();

Host host;
// Apart from the host, whose set-up starts it afresh: only their lengths say what they hold.
char resetBuffers[2][kMostResetBytes];
TextScreen screen;

// The terminal's size, or the standard screen's when the terminal does not say.
platform::ScreenSize SizeOf(int fd) {
  return platform::WindowSizeOf(fd).value_or(kStandardScreen);
}

platform::ScreenSize GeometryFor(platform::ScreenSize size) {
  platform::ScreenSize geometry;
  geometry.rows = size.rows >= kVgaRows   ? kVgaRows
                  : size.rows >= kEgaRows ? kEgaRows
                                          : kStandardRows;
  geometry.columns = size.columns >= kWideColumns ? kWideColumns : kNarrowColumns;
  return geometry;
}

// The bytes a signal handler writes, made ready with every frame.
void PrepareResetBytes() {
  std::string& bytes = host.resetBytes;
  bytes.clear();
  AppendHandBack(screen, host.shown, HandBackForm::FromSignal, bytes);
  const int next = 1 - host.resetIndex.Load();
  bytes.copy(resetBuffers[next], sizeof resetBuffers[next]);
  host.resetLength[next] = bytes.size() < sizeof resetBuffers[next] ? bytes.size() : 0;
  host.resetStamp[next] = screen.cellStamp;
  host.resetEnds[next] = host.ending;
  host.resetLacksStyle[next] = host.shown.styleChanged && !host.shown.userCursorStyle &&
                               host.shown.terminal.dialect == vt::CursorDialect::Decscusr;
  host.resetIndex.Store(next);
}

// The user's cursor style, as a handler read it, after the bytes that gave the terminal its
// default. Async-signal-safe.
void PutReadStyleFromSignal(int index) {
  const std::optional<int> style = CursorStyleReadFromSignal();
  if (!host.resetLacksStyle[index] || !style) return;
  const vt::CursorStyleSetting setting = vt::CursorStyleSettingOf(*style);
  platform::WriteFromSignal(host.fd, setting.bytes.data(), setting.length);
}

// Nothing to hand back when the terminal does not show the run's frame, unless, at the end,
// it shows the words of an earlier screen: the end's own are owed after them. Nothing may be
// written when the run is not in the terminal's foreground (it would paint over the shell).
// What the terminal still owes is read first, so that it goes to the shell neither after the
// end nor during a stop.
void HandBackFromSignal() {
  if (!platform::InForegroundFromSignal(host.fd)) return;
  const int index = host.resetIndex.Load();
  const std::uint64_t words = host.resetStamp[index];
  const std::uint64_t shown = host.terminalShows.Exchange(words);
  if (shown != kRunFrame && !(host.resetEnds[index] && shown != words)) {
    host.terminalShows.Store(shown);
    return;
  }
  AwaitTerminalAnswersFromSignal();
  platform::WriteFromSignal(host.fd, resetBuffers[index], host.resetLength[index]);
  PutReadStyleFromSignal(index);
}

// A signal handed the terminal back (a stop, say) and nothing was drawn since: the terminal
// shows the user's screen, and the end's words go out as from the run's own, entered again.
void AfterASignalsHandBack() {
  host.shown.ownScreen = false;
  host.shown.valid = false;
}

void HandBack() {
  if (host.handBackAbandoned) {
    HandBackFromSignal();
    return;
  }
  if (!platform::InForeground(host.fd)) return;
  const std::uint64_t shown = host.terminalShows.Exchange(screen.cellStamp);
  if (shown != kRunFrame) {
    // A signal's hand-back showed these words already, or an earlier screen's.
    if (shown == screen.cellStamp) return;
    AfterASignalsHandBack();
  }
  // The hand-back writes the last screen's words from the grid: what is owed is not drawn
  // first, only to be erased.
  ScreenRestore(screen);
  host.frame.clear();
  HandBackTerminal(screen, host.shown, host.frame);
  platform::WriteAll(host.fd, host.frame);
}

// Writes the frame; the first takes the terminal over, and asks it for the user's cursor
// style unless it is the last.
void Present(bool lastFrame) {
  ServiceSignals();
  if (host.fd < 0 || !screen.used) {
    screen.pendingBells = 0;
    return;
  }
  // From the background nothing is drawn: the frame stays owed until the run is in the
  // terminal's foreground again, and then the terminal is taken back, its settings first.
  if (!platform::InForeground(host.fd)) return;
  // A terminal that will not take the run's settings again (after a stop, say) cannot be read
  // as the run reads it: the run ends as when its input ends, and its end says why. One that is
  // ending already (its closing prompt waits) just goes on ending, with nothing more drawn.
  if (!platform::TakeTerminals()) {
    if (Terminating()) return;
    RaiseError(error::kInputPastEnd);
  }
  host.frame.clear();
  if (!host.takenOver) {
    TakeOverTerminal(screen, host.shown, host.shown.size, host.utf8, host.frame);
    host.takenOver = true;
    platform::RegisterUndo({HandBack, HandBackFromSignal});
    // Not with the last frame: nothing would be read to take the answers out of the keys.
    if (host.asksTerminal && !lastFrame) {
      host.frame += vt::kRequestCursorStyle;
      host.frame += vt::kRequestDeviceAttributes;
      TerminalAsked(host.answersFd);
    }
  }
  RenderFrame(screen, host.shown, host.frame);
  // The bell goes out after the frame that shows what caused it, once however many rang since
  // the last frame: the terminal's bell cannot say how many.
  if (screen.pendingBells > 0) host.frame += '\a';
  screen.pendingBells = 0;
  // A handler's hand-back is made ready for what the frame leaves before the frame goes out: a
  // signal that comes while it is written, or just after, hands back all of it.
  host.terminalShows.Store(kRunFrame);
  PrepareResetBytes();
  platform::WriteAll(host.fd, host.frame);
  host.drawnChange = screen.changeCount;
  host.redrawOwed = false;
}

}  // namespace

TextScreen& Screen() {
  return screen;
}

void SetUpScreenHost(const TerminalEnvironment& environment) {
  host = Host{};
  SetUpTerminalAnswers();
  host.fd = platform::IsTerminal(1) ? 1 : platform::OpenControllingTerminal();
  // The description is read only where there is a terminal to draw on: a redirected run, or
  // one without a screen to draw, never looks at the database.
  std::optional<platform::TerminalDescription> description;
  if (host.fd >= 0 && !NamesDumbTerminal(environment.term)) {
    description = platform::DescribeTerminal(environment.term);
  }
  host.shown.terminal = TraitsFor(environment, description);
  if (host.fd >= 0 && host.shown.terminal.linesOnly) {
    if (host.fd > 2) platform::CloseTerminal(host.fd);
    host.fd = -1;
  }
  platform::ScreenSize size = kStandardScreen;
  if (host.fd >= 0) {
    size = SizeOf(host.fd);
    host.utf8 = platform::LocaleIsUtf8();
    // The run never changes the terminal's output settings: as found, they hold for every
    // frame.
    host.shown.lineFeedReturns = platform::LineFeedReturns(host.fd);
    host.frame.reserve(16 * 1024);
  }
  host.shown.size = size;
  ScreenSetup(screen, GeometryFor(size), 1, 1);
}

int ScreenTerminal() {
  return host.fd;
}

bool TerminalTakesLinesOnly() {
  return host.shown.terminal.linesOnly;
}

bool FrameOwed() {
  if (host.fd < 0 || !screen.used) return false;
  return !host.takenOver || host.redrawOwed || screen.changeCount != host.drawnChange ||
         screen.pendingBells > 0;
}

void AskTerminalAtTakeOver(int keyboardFd) {
  host.asksTerminal = host.fd >= 0 && host.shown.terminal.asksCursorStyle;
  host.answersFd = keyboardFd;
}

void TakeTerminalAnswers(std::optional<int> cursorStyle, bool complete) {
  host.shown.userCursorStyle = cursorStyle;
  if (complete) TerminalAnswered();
  if (host.takenOver) PrepareResetBytes();
}

void PresentFrame() {
  Present(false);
}

void PresentLastFrame() {
  host.ending = true;
  if (FrameOwed() && !host.takenOver) {
    Present(true);
    return;
  }
  if (!host.takenOver) return;
  // What a signal hands back from here on (a stop, or an end, during the end's wait) is the
  // end's own screen; once the terminal no longer shows the run's frame, as from the run's own
  // screen entered again (also where a signal came while the bytes were made).
  PrepareResetBytes();
  if (host.terminalShows.Load() != kRunFrame) {
    AfterASignalsHandBack();
    PrepareResetBytes();
  }
}

void AbandonScreenHandBack() {
  host.handBackAbandoned = true;
}

void ServiceSignals() {
  const platform::SignalEvents events = platform::TakeSignalEvents();
  if (!(events.resized || events.continued) || host.fd < 0) return;
  host.shown.size = SizeOf(host.fd);
  InvalidateShown(host.shown, host.shown.size);
  // A stop handed the terminal back, its own screen included: the run enters its own again.
  if (events.continued) host.shown.ownScreen = false;
  host.redrawOwed = true;
}

}  // namespace lexdrill
