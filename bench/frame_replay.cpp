// The frame renderer replayed: the drill's frames (whole runs, typing, editing, the key line,
// scrolls, resizes) over every configuration that changes what a frame is, on the pure
// renderer and the terminal model of the tests. Each frame is held to the model: it must show
// the grid. Printed, per workload: the frames and their bytes, a hash of every frame's bytes
// and one of every screen the model showed after a frame.
//
//   bench_frames [--list FILE]
//
// --list writes one line per frame: configuration, workload, frame, its bytes' hash and the
// screen's, so that two renderers can be compared frame by frame.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/terminal_traits.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support.h"
#include "support/shown_grid.h"
#include "support/vt_model.h"

namespace {

using namespace lexdrill;
using testing::VtModel;

// FNV-1a, 64 bits, over bytes; a number is taken in one step, as a word.
struct Hash {
  static constexpr std::uint64_t kPrime = 0x100000001b3u;
  std::uint64_t value = 0xcbf29ce484222325u;
  void Add(std::string_view bytes) {
    for (const char c : bytes)
      value = (value ^ static_cast<unsigned char>(c)) * kPrime;
  }
  void Add(std::uint64_t number) { value = (value ^ number) * kPrime; }
};

// What the terminal shows after a frame: every cell, the cursor where it is visible, its
// shape, the screen it is on.
std::uint64_t ScreenHash(const VtModel& vt) {
  Hash hash;
  for (const testing::VtCell& cell : vt.cells) {
    hash.Add(static_cast<std::uint64_t>(cell.glyph) << 24 |
             static_cast<std::uint64_t>(cell.foreground + 1) << 16 |
             static_cast<std::uint64_t>(cell.background + 1) << 8 |
             static_cast<std::uint64_t>(cell.bold) << 1 | static_cast<std::uint64_t>(cell.blink));
  }
  hash.Add(static_cast<std::uint64_t>(vt.cursorVisible) << 1 | vt.onAlternateScreen);
  if (vt.cursorVisible) {
    hash.Add(static_cast<std::uint64_t>(vt.cursorRow) << 32 |
             static_cast<std::uint64_t>(vt.cursorColumn));
    hash.Add(static_cast<std::uint64_t>(vt.cursorStyle) << 32 |
             static_cast<std::uint64_t>(vt.consoleCursorSize));
  }
  return hash.value;
}

// One configuration: the grid's geometry, the terminal's window, how the terminal draws.
struct Config {
  std::string name;
  platform::ScreenSize geometry;
  platform::ScreenSize window;
  TerminalTraits terminal;
};

std::vector<Config> Configs() {
  struct Kind {
    const char* name;
    bool eraseInPen;
    bool colours;
  };
  const Kind kinds[] = {
      {"bce", true, true}, {"own-erase", false, true}, {"no-colour", true, false}};
  const platform::ScreenSize geometries[] = {{kStandardRows, kWideColumns},
                                             {kStandardRows, kNarrowColumns},
                                             {kEgaRows, kWideColumns},
                                             {kVgaRows, kWideColumns}};
  struct Window {
    const char* name;
    int rows;
    int columns;
  };
  const Window windows[] = {{"equal", 0, 0}, {"larger", 5, 20}, {"smaller", -5, -8}};
  std::vector<Config> configs;
  for (const platform::ScreenSize geometry : geometries) {
    for (const Window& window : windows) {
      for (const Kind& kind : kinds) {
        for (const bool alternate : {true, false}) {
          for (const auto dialect :
               {vt::CursorDialect::Decscusr, vt::CursorDialect::LinuxConsole}) {
            Config c;
            c.name = std::to_string(geometry.columns) + "x" + std::to_string(geometry.rows) + "/" +
                     window.name + "/" + kind.name + (alternate ? "/alternate" : "/one-screen") +
                     (dialect == vt::CursorDialect::Decscusr ? "/decscusr" : "/console");
            c.geometry = geometry;
            c.window = {geometry.rows + window.rows, geometry.columns + window.columns};
            c.terminal.eraseInPen = kind.eraseInPen;
            c.terminal.colours = kind.colours;
            if (alternate) {
              c.terminal.enterAlternateScreen = "\x1b[?1049h\x1b[22;0;0t";
              c.terminal.leaveAlternateScreen = "\x1b[?1049l\x1b[23;0;0t";
            }
            c.terminal.dialect = dialect;
            configs.push_back(c);
          }
        }
      }
    }
  }
  return configs;
}

// A run of the drill's screen as the console drives it, with a terminal model behind a tty
// that turns LF into CR LF and says so.
struct Replay {
  const Config& config;
  TextScreen screen;
  ShownScreen shown;
  VtModel vt;
  EditSession edit;
  bool takenOver = false;
  std::string out;
  int frame = 0;
  std::size_t frameBytes = 0;  // what RenderFrame wrote, the take-over and hand-back apart
  Hash bytesHash;
  Hash screenHash;
  std::string failure;
  std::function<void(int, std::uint64_t, std::uint64_t)> listFrame;

  explicit Replay(const Config& c)
      : config(c), vt(testing::MakeVtModel(c.window.rows, c.window.columns)) {
    vt.lineFeedReturns = true;
    vt.backColourErase = c.terminal.eraseInPen;
    vt.alternateScreen = c.terminal.enterAlternateScreen.empty()
                             ? testing::VtAlternateScreen::Absent
                             : testing::VtAlternateScreen::Kept;
    shown.terminal = c.terminal;
    shown.lineFeedReturns = true;
    shown.size = c.window;
    ScreenSetup(screen, c.geometry, 1, 1);
  }

  void Send(std::string_view bytes) {
    testing::Feed(vt, bytes);
    Hash one;
    one.Add(bytes);
    const std::uint64_t shownHash = ScreenHash(vt);
    bytesHash.Add(one.value);
    screenHash.Add(shownHash);
    if (listFrame) listFrame(frame, one.value, shownHash);
    ++frame;
  }

  // The frame the screen host writes before a wait: the take-over first, the first time.
  void Frame() {
    out.clear();
    if (!takenOver) {
      TakeOverTerminal(screen, shown, shown.size, true, out);
      takenOver = true;
    }
    const std::size_t before = out.size();
    RenderFrame(screen, shown, out);
    frameBytes += out.size() - before;
    Send(out);
    const std::string wrong = testing::GridMismatch(screen, shown.viewTop, vt, true,
                                                    shown.terminal.colours, shown.terminal.dialect);
    if (!wrong.empty() && failure.empty()) {
      failure = "frame " + std::to_string(frame - 1) + ": " + wrong;
    }
  }

  void HandBack() {
    out.clear();
    ScreenRestore(screen);
    HandBackTerminal(screen, shown, out);
    Send(out);
  }

  // The terminal resized, or the run stopped and continued: the signal's hand-back, then the
  // whole screen drawn again, its own screen entered again after a stop.
  void Resized(platform::ScreenSize window, bool continued) {
    out.clear();
    if (continued) {
      AppendHandBack(screen, shown, HandBackForm::FromSignal, out);
      Send(out);
    }
    testing::Resize(vt, window.rows, window.columns);
    InvalidateShown(shown, window);
    if (continued) shown.ownScreen = false;
  }

  // The console's print: the item on a new row where it does not fit in the rest of this one.
  void Print(std::string_view text, bool lineEnd) {
    const int column = screen.CurrentColumn();
    if (column + static_cast<int>(text.size()) > screen.LineWidth() && column > 0) {
      PutChar(screen, 0x0D);
    }
    PutRun(screen, text);
    if (lineEnd) PutChar(screen, 0x0D);
  }

  // The line editor waits for a key: what was typed ahead goes in, the cursor shows.
  void Wait() {
    PutTypeAhead(edit);
    ShowCursor(screen, WaitingCursor(edit));
    Frame();
    HideCursor(screen);
  }
  // A key typed on its own; false when it finished the line.
  bool Key(KeyCode key) {
    const KeyOutcome outcome = HandleKey(edit, key);
    if (outcome != KeyOutcome::Continue) return false;
    Wait();
    return true;
  }
  // Keys arriving together, one frame after them.
  void Together(const std::vector<KeyCode>& keys) {
    for (const KeyCode key : keys)
      HandleKey(edit, key);
    Wait();
  }
  void Type(std::string_view text) {
    for (const char c : text)
      Key({static_cast<std::uint8_t>(c), 0});
  }
  // The question's "? " and the line begun, then the first wait.
  void Ask() {
    PutRun(screen, "? ");
    BeginLine(edit, screen, true, true);
    Wait();
  }
  // Enter: the line finished, the new row after it.
  void Enter() {
    HandleKey(edit, kEnterKey);
    PutChar(screen, 0x0D);
  }
  // Direct console output (reports, the closing prompt).
  void Teletype(std::string_view text) {
    for (const char c : text)
      TeletypeByte(screen, static_cast<std::uint8_t>(c));
  }
};

struct Pair {
  const char* spanish;
  const char* english;
};
constexpr Pair kPairs[] = {{"DIEZ Y OCHO", "EIGHTEEN"},
                           {"JUEVES", "THURSDAY"},
                           {"ESCRITORIO", "DESK"},
                           {"PAPEL", "PAPER"},
                           {"PARED", "WALL"},
                           {"VENTANA", "WINDOW"},
                           {"POBRE", "POOR"},
                           {"COMODO", "COMFORTABLE"},
                           {"LA CUCHARA", "SPOON"},
                           {"JUGO DE NARANJA", "ORANGE JUICE"},
                           {"EL INVIERNO", "WINTER"},
                           {"NUNCA", "NEVER"},
                           {"LA MADERA", "WOOD"},
                           {"ORO", "GOLD"},
                           {"ZAPATO", "SHOE"},
                           {"PAN", "BREAD"},
                           {"CERRADO", "CLOSED"},
                           {"AYER", "YESTERDAY"},
                           {"SECO", "DRY"},
                           {"EL CORAZON", "HEART"}};

void Title(Replay& r) {
  ClearTextWindow(r.screen);
  r.Print("I SPELL IN SPANISH YOU SPELL IN ENGLISH", true);
  r.Print("", true);
}

// One pair: the answers typed in turn until the right one; wrong ones first.
void AskPair(Replay& r, const Pair& pair, const std::vector<std::string>& wrong) {
  std::size_t tries = 0;
  for (;;) {
    r.Print(pair.spanish, false);
    for (int attempt = 0; attempt < 2; ++attempt) {
      r.Ask();
      const bool right = tries >= wrong.size();
      r.Type(right ? std::string(pair.english) : wrong[tries]);
      r.Enter();
      ClearTextWindow(r.screen);
      if (right) {
        r.Print("", true);
        return;
      }
      ++tries;
      if (attempt == 0) {
        r.Print("TRY AGAIN", false);
        continue;
      }
      r.Print("THE CORRECT ANSWER IS:", false);
      r.Print(pair.english, true);
    }
  }
}

void Score(Replay& r, std::string_view percent) {
  r.Print("YOUR SCORE IS ", false);
  r.Print(percent, false);
  r.Print("%", true);
}

// The whole run with twenty right answers.
void WholeRun(Replay& r) {
  Title(r);
  for (const Pair& pair : kPairs)
    AskPair(r, pair, {});
  Score(r, " 100 ");
}

// A run with wrong answers of every kind, a comma's "Redo from start", then Break at the
// eleventh pair and the closing prompt.
void Mistakes(Replay& r) {
  Title(r);
  for (int i = 0; i < 10; ++i) {
    std::vector<std::string> wrong;
    if (i % 3 == 1) wrong = {"NOT " + std::string(kPairs[i].english)};
    if (i % 3 == 2) wrong = {"WRONG", "AGAIN WRONG"};
    AskPair(r, kPairs[i], wrong);
  }
  r.Print(kPairs[10].spanish, false);
  r.Ask();
  r.Type("WIN,TER");
  r.Enter();
  r.Print("Redo from start", true);
  r.Ask();
  r.Type("WIN");
  HandleKey(r.edit, kBreakKey);
  r.Frame();
  r.Teletype("*Break*\r\nPress any key to return to system");
  r.Frame();
  r.Teletype("\r\n");
}

std::string Letters(int count, int from = 0) {
  std::string text;
  for (int i = from; i < from + count; ++i)
    text += static_cast<char>('A' + i % 26);
  return text;
}

// Typing at the end of the line: 200 letters across rows, Esc; to the limit with bells,
// Ctrl+U; then the answer.
void Typing(Replay& r) {
  Title(r);
  r.Print(kPairs[0].spanish, false);
  r.Ask();
  r.Type(Letters(200));
  r.Key(kEscKey);
  r.Type(Letters(260, 3));
  r.Key({0x15, 0});
  r.Type("EIGHTEEN");
  r.Enter();
}

// Editing in a line of 200 characters: moves, inserts and deletes in the middle, Tab in
// insert mode, a paste, words, the end erased.
void Editing(Replay& r) {
  Title(r);
  r.Print(kPairs[0].spanish, false);
  r.Ask();
  for (const char c : Letters(200))
    HandleKey(r.edit, {static_cast<std::uint8_t>(c), 0});
  r.Wait();
  for (int i = 0; i < 100; ++i)
    r.Key({0, scan::kLeft});
  r.Key({0, scan::kInsert});
  r.Type("INSERTED");
  for (int i = 0; i < 5; ++i)
    r.Key(kBackspaceKey);
  for (int i = 0; i < 5; ++i)
    r.Key({0, scan::kDelete});
  r.Key(kTabKey);
  r.Key(kTabKey);
  std::vector<KeyCode> paste;
  for (const char c : std::string("PASTED WORDS"))
    paste.push_back({static_cast<std::uint8_t>(c), 0});
  r.Together(paste);
  for (int i = 0; i < 4; ++i)
    r.Key({0, scan::kCtrlLeft});
  for (int i = 0; i < 2; ++i)
    r.Key({0, scan::kCtrlRight});
  r.Key({0, scan::kInsert});
  r.Type("OVER");
  r.Key({0, scan::kHome});
  r.Type("  ");
  r.Key({0, scan::kEnd});
  for (int i = 0; i < 30; ++i)
    r.Key({0, scan::kLeft});
  r.Key({0, scan::kCtrlEnd});
  r.Key(kEscKey);
  r.Type("EIGHTEEN");
  r.Enter();
}

// The key line shown and hidden at a question, with typing between, and across the clear that
// follows an answer.
void KeyLine(Replay& r) {
  Title(r);
  r.Print(kPairs[0].spanish, false);
  r.Ask();
  for (int i = 0; i < 4; ++i) {
    r.Key({0x14, 0});
    r.Type(Letters(3, i));
  }
  r.Key({0x14, 0});
  r.Key(kEscKey);
  r.Type("EIGHTEEN");
  r.Enter();
  ClearTextWindow(r.screen);
  r.Print("", true);
  r.Print(kPairs[1].spanish, false);
  r.Ask();
  r.Key({0x14, 0});
  r.Type("THURSDAY");
  r.Enter();
}

// The window scrolls: answers with a comma, each "Redo from start", until it has scrolled
// many times; a line long enough to wrap at the bottom; the key line on meanwhile.
void Scrolls(Replay& r) {
  Title(r);
  r.Print(kPairs[0].spanish, false);
  for (int i = 0; i < 30; ++i) {
    r.Ask();
    if (i == 12) r.Key({0x14, 0});
    r.Type(Letters(3 + i % 7, i) + "," + Letters(2, i));
    r.Enter();
    r.Print("Redo from start", true);
  }
  r.Ask();
  r.Type(Letters(170));
  r.Key(kEscKey);
  r.Type("EIGHTEEN");
  r.Enter();
}

// Resizes while a line is typed: larger, smaller, back; a stop and a continue.
void Resizes(Replay& r) {
  const platform::ScreenSize window = r.config.window;
  Title(r);
  r.Print(kPairs[0].spanish, false);
  r.Ask();
  r.Type(Letters(30));
  const platform::ScreenSize sizes[] = {
      {window.rows + 3, window.columns + 10}, {window.rows - 4, window.columns - 6}, window};
  for (const platform::ScreenSize size : sizes) {
    r.Resized(size, false);
    r.Wait();
    r.Type(Letters(20));
  }
  r.Resized(window, true);
  r.Wait();
  r.Type(Letters(5));
  r.Key(kEscKey);
  r.Type("EIGHTEEN");
  r.Enter();
}

struct Workload {
  const char* name;
  void (*run)(Replay&);
};
constexpr Workload kWorkloads[] = {
    {"run", WholeRun},    {"mistakes", Mistakes}, {"typing", Typing}, {"editing", Editing},
    {"keyline", KeyLine}, {"scrolls", Scrolls},   {"resize", Resizes}};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = bench::ArgumentsOf(argc, argv);
  const std::string listPath = bench::OptionValue(arguments, "--list", "");
  std::ofstream list;
  if (!listPath.empty()) {
    list.open(listPath);
    if (!list) bench::FailSystem("cannot write " + listPath);
  }
  const std::vector<Config> configs = Configs();
  int failures = 0;
  Hash allBytes;
  Hash allScreens;
  for (const Workload& workload : kWorkloads) {
    Hash bytes;
    Hash screens;
    int frames = 0;
    std::size_t frameBytes = 0;
    for (const Config& config : configs) {
      Replay r(config);
      if (list.is_open()) {
        r.listFrame = [&](int frame, std::uint64_t b, std::uint64_t s) {
          char line[160];
          std::snprintf(line, sizeof line, "%s %s %d %016llx %016llx\n", config.name.c_str(),
                        workload.name, frame, static_cast<unsigned long long>(b),
                        static_cast<unsigned long long>(s));
          list << line;
        };
      }
      workload.run(r);
      r.HandBack();
      if (!r.failure.empty()) {
        ++failures;
        std::fprintf(stderr, "bench_frames: %s, %s: %s\n", workload.name, config.name.c_str(),
                     r.failure.c_str());
      }
      bytes.Add(r.bytesHash.value);
      screens.Add(r.screenHash.value);
      frames += r.frame;
      frameBytes += r.frameBytes;
    }
    allBytes.Add(bytes.value);
    allScreens.Add(screens.value);
    std::printf(
        "workload=%s configs=%zu frames=%d frame_bytes=%zu bytes_hash=%016llx "
        "screen_hash=%016llx\n",
        workload.name, configs.size(), frames, frameBytes,
        static_cast<unsigned long long>(bytes.value),
        static_cast<unsigned long long>(screens.value));
  }
  std::printf("workload=all bytes_hash=%016llx screen_hash=%016llx failures=%d\n",
              static_cast<unsigned long long>(allBytes.value),
              static_cast<unsigned long long>(allScreens.value), failures);
  return failures == 0 ? 0 : 1;
}
