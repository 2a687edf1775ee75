#include "console/screen_host.h"

#include <csignal>
#include <optional>
#include <string>

#include "core/errors.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "platform/byte_io.h"
#include "platform/locale.h"
#include "platform/screen_size.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/undo_list.h"

namespace lexdrill {
namespace {

struct Host {
  int fd = -1;
  bool utf8 = false;
  ShownScreen shown;
  bool takenOver = false;
  // The terminal shows the run's frame: set before a frame goes out, cleared by a hand-back
  // (also a signal handler's, before a stop).
  volatile sig_atomic_t onTerminal = 0;
  bool redrawOwed = false;
  bool handBackAbandoned = false;
  std::uint32_t drawnChange = 0;
  std::string frame;
  std::string resetBytes;  // where the next reset bytes are made
  // The bytes a signal handler writes to hand the terminal back, kept ready after every frame:
  // two buffers, the one in use published by index, so a handler never sees one half written.
  char reset[2][64] = {};
  std::size_t resetLength[2] = {};
  volatile sig_atomic_t resetIndex = 0;
};

Host host;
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

// The bytes a signal handler writes, kept ready after every frame.
void PrepareResetBytes() {
  std::string& bytes = host.resetBytes;
  bytes.clear();
  AppendHandBack(screen, host.shown, HandBackForm::FromSignal, bytes);
  const int next = 1 - host.resetIndex;
  bytes.copy(host.reset[next], sizeof host.reset[next]);
  host.resetLength[next] = bytes.size() < sizeof host.reset[next] ? bytes.size() : 0;
  host.resetIndex = next;
}

// Nothing to hand back when the terminal does not show the run's frame; nothing may be written
// when the run is not in the terminal's foreground (it would paint over the shell).
void HandBackFromSignal() {
  if (host.onTerminal == 0 || !platform::InForeground(host.fd)) return;
  host.onTerminal = 0;
  const int index = host.resetIndex;
  platform::WriteFromSignal(host.fd, host.reset[index], host.resetLength[index]);
}

void HandBack() {
  if (host.handBackAbandoned) {
    HandBackFromSignal();
    return;
  }
  if (host.onTerminal == 0 || !platform::InForeground(host.fd)) return;
  host.onTerminal = 0;
  ScreenRestore(screen);
  host.frame.clear();
  RenderFrame(screen, host.shown, host.frame);
  HandBackTerminal(screen, host.shown, host.frame);
  platform::WriteAll(host.fd, host.frame);
}

}  // namespace

TextScreen& Screen() {
  return screen;
}

void SetUpScreenHost(const char* term) {
  host = Host{};
  host.shown.dialect = vt::CursorDialectFor(term);
  host.fd = platform::IsTerminal(1) ? 1 : platform::OpenControllingTerminal();
  platform::ScreenSize size = kStandardScreen;
  if (host.fd >= 0) {
    size = SizeOf(host.fd);
    host.utf8 = platform::LocaleIsUtf8();
    // The run never changes the terminal's output settings: as found, they hold for every
    // frame.
    host.shown.lineFeedReturns = platform::LineFeedReturns(host.fd);
    host.frame.reserve(16 * 1024);
    host.resetBytes.reserve(sizeof host.reset[0]);
  }
  host.shown.size = size;
  ScreenSetup(screen, GeometryFor(size), 1, 1);
}

int ScreenTerminal() {
  return host.fd;
}

bool FrameOwed() {
  if (host.fd < 0 || !screen.used) return false;
  return !host.takenOver || host.redrawOwed || screen.changeCount != host.drawnChange ||
         screen.pendingBells > 0;
}

void PresentFrame() {
  ServiceSignals();
  if (host.fd < 0 || !screen.used) {
    screen.pendingBells = 0;
    return;
  }
  // From the background nothing is drawn: the frame stays owed until the run is in the
  // terminal's foreground again, and then the terminal is taken back, its settings first.
  if (!platform::InForeground(host.fd)) return;
  // A terminal that will not take the run's settings again (after a stop, say) cannot be read
  // as the run reads it: the run ends as when its input ends, and its end says why.
  if (!platform::TakeTerminals()) RaiseError(error::kInputPastEnd);
  host.frame.clear();
  if (!host.takenOver) {
    TakeOverTerminal(screen, host.shown, host.shown.size, host.utf8, host.frame);
    host.takenOver = true;
    platform::RegisterUndo({HandBack, HandBackFromSignal});
  }
  RenderFrame(screen, host.shown, host.frame);
  // The bell goes out after the frame that shows what caused it, once however many rang since
  // the last frame: the terminal's bell cannot say how many.
  if (screen.pendingBells > 0) host.frame += '\a';
  screen.pendingBells = 0;
  host.onTerminal = 1;
  platform::WriteAll(host.fd, host.frame);
  host.drawnChange = screen.changeCount;
  host.redrawOwed = false;
  PrepareResetBytes();
}

void PresentLastFrame() {
  if (FrameOwed() && !host.takenOver) PresentFrame();
}

void AbandonScreenHandBack() {
  host.handBackAbandoned = true;
}

void ServiceSignals() {
  const platform::SignalEvents events = platform::TakeSignalEvents();
  if (!(events.resized || events.continued) || host.fd < 0) return;
  host.shown.size = SizeOf(host.fd);
  InvalidateShown(host.shown, host.shown.size);
  host.redrawOwed = true;
}

}  // namespace lexdrill
