// The frame renderer replayed: the drill's frames (whole runs, typing, editing, the key line,
// scrolls, resizes) over every configuration that changes what a frame is, on the pure
// renderer and the terminal model of the tests. Each frame is held to the model: it must show
// the grid. Printed, per workload: the frames and their bytes, a hash of every frame's bytes
// and one of every screen the model showed after a frame. Then what each of the renderer's
// ways of saving bytes (screen_frame.h, plan::) saves against the plain diff: alone (the
// plain diff with it, and with the plan it refines, against the plain diff with that plan),
// and last (every plan against every plan but it), in per cent of the workload's bytes without
// it on the configuration, the largest over the configurations. Every replay with fewer plans
// must show the same screens after every frame.
//
//   bench_frames [--list FILE] [--hashes] [--jobs N]
//
// --list writes one line per frame: configuration, workload, frame, its bytes' hash and the
// screen's, so that two renderers can be compared frame by frame; --hashes skips the savings;
// --jobs replays that many configurations at once (default 4).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console_ops.h"
#include "core/single.h"
#include "core/string_value.h"
#include "items/data_store.h"
#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/terminal_traits.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "platform/terminal_description.h"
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

// How a terminal draws, as TraitsFor makes it from a description and the environment.
struct TerminalKind {
  std::string name;
  TerminalTraits traits;
};

// Erasing in the pen's colours, in the terminal's own, or NO_COLOR; an xterm's alternate
// screen or none; DECSCUSR (TERM=xterm) or the Linux console's cursor sizes (TERM=linux).
std::vector<TerminalKind> TerminalKinds() {
  std::vector<TerminalKind> kinds;
  for (const char* erase : {"bce", "own-erase", "no-colour"}) {
    for (const bool alternate : {true, false}) {
      for (const char* term : {"xterm", "linux"}) {
        platform::TerminalDescription description;
        description.backColourErase = std::string_view(erase) != "own-erase";
        description.placesCursor = true;
        description.colours = 8;
        if (alternate) {
          description.enterAlternateScreen = "\x1b[?1049h\x1b[22;0;0t";
          description.leaveAlternateScreen = "\x1b[?1049l\x1b[23;0;0t";
        }
        TerminalEnvironment environment;
        environment.term = term;
        environment.noColour = std::string_view(erase) == "no-colour";
        kinds.push_back({std::string(erase) + (alternate ? "/alternate/" : "/one-screen/") + term,
                         TraitsFor(environment, description)});
      }
    }
  }
  return kinds;
}

// Every geometry, with a window equal to it, larger and smaller, on every kind of terminal.
std::vector<Config> Configs() {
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
      for (const TerminalKind& kind : TerminalKinds()) {
        const std::string size =
            std::to_string(geometry.columns) + "x" + std::to_string(geometry.rows);
        configs.push_back({size + "/" + window.name + "/" + kind.name,
                           geometry,
                           {geometry.rows + window.rows, geometry.columns + window.columns},
                           kind.traits});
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
  // What RenderFrame wrote while counting, the take-over and hand-back apart: a workload that
  // stands for one of the bench's operations counts that operation's frames alone.
  std::size_t frameBytes = 0;
  bool counting = true;
  Hash bytesHash;
  Hash screenHash;
  std::vector<std::uint64_t> screens;  // after each frame
  bool check = true;                   // each frame held to the grid
  std::string failure;
  std::function<void(int, std::uint64_t, std::uint64_t)> listFrame;

  Replay(const Config& c, std::uint32_t plans)
      : config(c), vt(testing::MakeVtModel(c.window.rows, c.window.columns)) {
    shown.plans = plans;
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
    screens.push_back(shownHash);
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
    if (counting) frameBytes += out.size() - before;
    Send(out);
    if (!check) return;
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

  // The console's own print, onto the replay's screen.
  void Print(std::string_view text, bool lineEnd) {
    PrintTextOn(screen, text, lineEnd ? PrintSeparator::End : PrintSeparator::Semicolon);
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
  std::string spanish;
  std::string english;
};
struct Vocabulary {
  std::string title;
  std::vector<Pair> pairs;
};

// The drill's title and pairs, read from its vocabulary records as the drill reads them.
const Vocabulary& TheVocabulary() {
  static const Vocabulary vocabulary = [] {
    ResetStringSpace();
    Vocabulary v;
    ReadPosition at;
    StringValue text;
    Single count;
    ReadItem(DataStore(), at, text);
    v.title = text.View();
    ReadItem(DataStore(), at, count);
    for (long i = RoundToWhole(Widen(count)); i > 0; --i) {
      Pair pair;
      ReadItem(DataStore(), at, text);
      pair.spanish = text.View();
      ReadItem(DataStore(), at, text);
      pair.english = text.View();
      v.pairs.push_back(pair);
    }
    return v;
  }();
  return vocabulary;
}
const std::vector<Pair>& Pairs() {
  return TheVocabulary().pairs;
}

void Title(Replay& r) {
  ClearTextWindow(r.screen);
  r.Print(TheVocabulary().title, true);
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
  for (const Pair& pair : Pairs())
    AskPair(r, pair, {});
  Score(r, " 100 ");
}

// A run with wrong answers of every kind, a comma's "Redo from start", then Break at the
// eleventh pair and the closing prompt.
void Mistakes(Replay& r) {
  Title(r);
  for (int i = 0; i < 10; ++i) {
    std::vector<std::string> wrong;
    if (i % 3 == 1) wrong = {"NOT " + std::string(Pairs()[i].english)};
    if (i % 3 == 2) wrong = {"WRONG", "AGAIN WRONG"};
    AskPair(r, Pairs()[i], wrong);
  }
  r.Print(Pairs()[10].spanish, false);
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
  r.Print(Pairs()[0].spanish, false);
  r.Ask();
  r.Type(Letters(200));
  r.Key(kEscKey);
  r.Type(Letters(260, 3));
  r.Key({0x15, 0});
  r.Type(Pairs()[0].english);
  r.Enter();
}

// Editing in a line of 200 characters: moves, inserts and deletes in the middle, Tab in
// insert mode, a paste, words, the end erased.
void Editing(Replay& r) {
  Title(r);
  r.Print(Pairs()[0].spanish, false);
  r.Ask();
  for (const char c : Letters(200))
    HandleKey(r.edit, {static_cast<std::uint8_t>(c), 0});
  r.Wait();
  for (int i = 0; i < 100; ++i)
    r.Key({0, scan::kLeft});
  r.Key({0, scan::kInsert});
  r.Type("INSERTED");
  // Fast typing: now and then two keys in one read.
  for (int i = 0; i < 5; ++i)
    r.Together({{static_cast<std::uint8_t>('K' + i), 0}, {'Y', 0}});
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
  r.Type(Pairs()[0].english);
  r.Enter();
}

// The key line shown and hidden at a question, with typing between, and across the clear that
// follows an answer.
void KeyLine(Replay& r) {
  Title(r);
  r.Print(Pairs()[0].spanish, false);
  r.Ask();
  for (int i = 0; i < 4; ++i) {
    r.Key({0x14, 0});
    r.Type(Letters(3, i));
  }
  r.Key({0x14, 0});
  r.Key(kEscKey);
  r.Type(Pairs()[0].english);
  r.Enter();
  ClearTextWindow(r.screen);
  r.Print("", true);
  r.Print(Pairs()[1].spanish, false);
  r.Ask();
  r.Key({0x14, 0});
  r.Type(Pairs()[1].english);
  r.Enter();
}

// The window scrolls: answers with a comma, each "Redo from start", until it has scrolled
// many times; a line long enough to wrap at the bottom; the key line on meanwhile.
void Scrolls(Replay& r) {
  Title(r);
  r.Print(Pairs()[0].spanish, false);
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
  r.Type(Pairs()[0].english);
  r.Enter();
}

// Resizes while a line is typed: larger, smaller, back; a stop and a continue.
void Resizes(Replay& r) {
  const platform::ScreenSize window = r.config.window;
  Title(r);
  r.Print(Pairs()[0].spanish, false);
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
  r.Type(Pairs()[0].english);
  r.Enter();
}

// The bench's operations on the terminal (bench/run), each after the title at the first
// question, with only the operation's own frames counted.
void AtQuestion(Replay& r) {
  r.counting = false;
  Title(r);
  r.Print(Pairs()[0].spanish, false);
  r.Ask();
}
void Counted(Replay& r, const std::function<void()>& operation) {
  r.counting = true;
  operation();
  r.counting = false;
}
void Lefts(Replay& r, int count) {
  for (int i = 0; i < count; ++i)
    r.Key({0, scan::kLeft});
}
std::vector<KeyCode> LetterKeys(int count) {
  std::vector<KeyCode> keys;
  for (const char c : Letters(count))
    keys.push_back({static_cast<std::uint8_t>(c), 0});
  return keys;
}
constexpr std::string_view kLine40 = "THE QUICK BROWN FOX JUMPS OVER LAZY DOGS";

void TypedAtTheEnd(Replay& r) {
  AtQuestion(r);
  Counted(r, [&] { r.Type(kLine40); });
}
void LeftKeys(Replay& r) {
  AtQuestion(r);
  r.Type(kLine40);
  Counted(r, [&] { Lefts(r, 20); });
}
void InsKey(Replay& r) {
  AtQuestion(r);
  r.Type(kLine40);
  Lefts(r, 20);
  Counted(r, [&] { r.Key({0, scan::kInsert}); });
}
void InsertedInTheMiddle(Replay& r) {
  AtQuestion(r);
  r.Type(kLine40);
  Lefts(r, 20);
  r.Key({0, scan::kInsert});
  Counted(r, [&] { r.Type("ABCDEFGHIJ"); });
}
// Each Enter with the clear and the next question, after the first nineteen answers.
void NextQuestion(Replay& r) {
  AtQuestion(r);
  for (std::size_t i = 0; i + 1 < Pairs().size(); ++i) {
    r.Type(Pairs()[i].english);
    r.Enter();
    ClearTextWindow(r.screen);
    r.Print("", true);
    r.Print(Pairs()[i + 1].spanish, false);
    Counted(r, [&] { r.Ask(); });
  }
}
void KeyLineFourTimes(Replay& r) {
  AtQuestion(r);
  Counted(r, [&] {
    for (int i = 0; i < 4; ++i)
      r.Key({0x14, 0});
  });
}
void EraseLongLine(Replay& r, KeyCode key) {
  AtQuestion(r);
  r.Type(Letters(255));
  Counted(r, [&] { r.Key(key); });
}
void EscOnALongLine(Replay& r) {
  EraseLongLine(r, kEscKey);
}
void CtrlUOnALongLine(Replay& r) {
  EraseLongLine(r, {0x15, 0});
}
void AtPosition100(Replay& r) {
  AtQuestion(r);
  r.Type(Letters(200));
  Lefts(r, 100);
  r.Key({0, scan::kInsert});
}
void InsertAt100(Replay& r) {
  AtPosition100(r);
  Counted(r, [&] { r.Key({'X', 0}); });
}
void BackspaceAt100(Replay& r) {
  AtPosition100(r);
  r.Key({'X', 0});
  Counted(r, [&] { r.Key(kBackspaceKey); });
}
void TwoHundredInOneRead(Replay& r) {
  AtQuestion(r);
  Counted(r, [&] { r.Together(LetterKeys(200)); });
}
// Ten reads of a thousand letters each: the line fills, the rest rings the bell.
void Paste(Replay& r) {
  AtQuestion(r);
  Counted(r, [&] {
    for (int i = 0; i < 10; ++i)
      r.Together(LetterKeys(1000));
  });
}

struct Workload {
  const char* name;
  void (*run)(Replay&);
};
constexpr Workload kWorkloads[] = {{"run", WholeRun},
                                   {"mistakes", Mistakes},
                                   {"typing", Typing},
                                   {"editing", Editing},
                                   {"keyline", KeyLine},
                                   {"scrolls", Scrolls},
                                   {"resize", Resizes},
                                   {"op-typed-at-end", TypedAtTheEnd},
                                   {"op-left", LeftKeys},
                                   {"op-ins", InsKey},
                                   {"op-inserted-in-middle", InsertedInTheMiddle},
                                   {"op-next-question", NextQuestion},
                                   {"op-ctrl-t-four-times", KeyLineFourTimes},
                                   {"op-esc-255", EscOnALongLine},
                                   {"op-ctrl-u-255", CtrlUOnALongLine},
                                   {"op-insert-at-100", InsertAt100},
                                   {"op-backspace-at-100", BackspaceAt100},
                                   {"op-200-in-one-read", TwoHundredInOneRead},
                                   {"op-paste", Paste}};

// One replay of a workload on a configuration.
struct Outcome {
  std::size_t frameBytes = 0;
  std::uint64_t bytesHash = 0;
  std::uint64_t screenHash = 0;
  std::vector<std::uint64_t> screens;
  std::string failure;
};

Outcome Run(const Config& config, const Workload& workload, std::uint32_t plans, bool check,
            const std::function<void(int, std::uint64_t, std::uint64_t)>& listFrame = {}) {
  Replay r(config, plans);
  r.check = check;
  r.listFrame = listFrame;
  workload.run(r);
  r.HandBack();
  return {r.frameBytes, r.bytesHash.value, r.screenHash.value, std::move(r.screens), r.failure};
}

// The ways of saving bytes measured, each with the one it refines (measured with it on).
struct Measured {
  const char* name;
  std::uint32_t bit;
  std::uint32_t refines;
};
constexpr Measured kMeasured[] = {
    {"scrolls-replayed", plan::kReplayScrolls, 0},
    {"erase-first", plan::kEraseFirst, 0},
    {"erase-below", plan::kEraseBelow, 0},
    {"erase-below-from-first-shown", plan::kEraseBelowShown, plan::kEraseBelow},
    {"cursor-restored", plan::kRestoreCursor, 0},
    {"row-tail-erased", plan::kEraseTail, 0},
    {"shift-1", plan::kShiftOne, 0},
    {"shift-2-to-8", plan::kShiftMore, 0},
    {"cells-rewritten", plan::kRewrite, 0},
};

// The bit and every bit that refines it.
std::uint32_t WithRefinements(std::uint32_t bit) {
  std::uint32_t bits = bit;
  for (const Measured& m : kMeasured) {
    if (m.refines == bit) bits |= m.bit;
  }
  return bits;
}

// A saving in per cent of the plain diff's bytes, the largest over the configurations and
// where it was.
struct Largest {
  double percent = 0;
  std::string where;
  void Take(double p, const std::string& name) {
    if (p > percent || where.empty()) {
      percent = p;
      where = name;
    }
  }
};

struct PlanSavings {
  Largest alone;
  Largest last;
  std::size_t aloneBytes = 0;  // over every configuration
  std::size_t lastBytes = 0;
};

struct WorkloadSavings {
  std::size_t plainBytes = 0;  // the plain diff's, over every configuration
  std::size_t everyBytes = 0;  // every plan's
  std::vector<PlanSavings> plans = std::vector<PlanSavings>(std::size(kMeasured));
  std::vector<std::string> failures;
};

// Every plan subset measured on one configuration; each must show what every plan showed.
void MeasureConfig(const Config& config, const Workload& workload, WorkloadSavings& into) {
  std::map<std::uint32_t, Outcome> runs;
  const Outcome& every = runs[plan::kEvery] = Run(config, workload, plan::kEvery, false);
  const auto bytesWith = [&](std::uint32_t plans) {
    auto at = runs.find(plans);
    if (at == runs.end()) at = runs.emplace(plans, Run(config, workload, plans, false)).first;
    if (at->second.screens != every.screens) {
      char mask[16];
      std::snprintf(mask, sizeof mask, "%03x", plans);
      into.failures.push_back(config.name + ": the screens differ with the plans " + mask);
    }
    return at->second.frameBytes;
  };
  const std::size_t plain = bytesWith(0);
  into.plainBytes += plain;
  into.everyBytes += every.frameBytes;
  // What it saves in per cent of the bytes without it.
  const auto percent = [](std::size_t without, std::size_t with) {
    if (without == 0) return 0.0;
    return 100.0 * (static_cast<double>(without) - static_cast<double>(with)) /
           static_cast<double>(without);
  };
  for (std::size_t i = 0; i < std::size(kMeasured); ++i) {
    const Measured& m = kMeasured[i];
    PlanSavings& saving = into.plans[i];
    const std::size_t before = bytesWith(m.refines);
    const std::size_t alone = bytesWith(m.refines | m.bit);
    const std::size_t withoutIt = bytesWith(plan::kEvery & ~WithRefinements(m.bit));
    saving.alone.Take(percent(before, alone), config.name);
    saving.last.Take(percent(withoutIt, every.frameBytes), config.name);
    saving.aloneBytes += before - std::min(before, alone);
    saving.lastBytes += withoutIt - std::min(withoutIt, every.frameBytes);
  }
}

// The configurations shared out among jobs, each job with its own savings, added up after.
WorkloadSavings MeasureWorkload(const std::vector<Config>& configs, const Workload& workload,
                                int jobs) {
  std::vector<WorkloadSavings> parts(static_cast<std::size_t>(jobs));
  std::vector<std::thread> threads;
  for (int job = 0; job < jobs; ++job) {
    threads.emplace_back([&, job] {
      for (std::size_t i = static_cast<std::size_t>(job); i < configs.size();
           i += static_cast<std::size_t>(jobs))
        MeasureConfig(configs[i], workload, parts[static_cast<std::size_t>(job)]);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  WorkloadSavings total;
  for (const WorkloadSavings& part : parts) {
    total.plainBytes += part.plainBytes;
    total.everyBytes += part.everyBytes;
    for (std::size_t i = 0; i < std::size(kMeasured); ++i) {
      PlanSavings& into = total.plans[i];
      const PlanSavings& from = part.plans[i];
      into.alone.Take(from.alone.percent, from.alone.where);
      into.last.Take(from.last.percent, from.last.where);
      into.aloneBytes += from.aloneBytes;
      into.lastBytes += from.lastBytes;
    }
    total.failures.insert(total.failures.end(), part.failures.begin(), part.failures.end());
  }
  return total;
}

// The hashes of every frame with every plan, each frame held to the grid; the number of
// replays that failed.
int PrintHashes(const std::vector<Config>& configs, std::ofstream& list) {
  int failures = 0;
  Hash allBytes;
  Hash allScreens;
  for (const Workload& workload : kWorkloads) {
    Hash bytes;
    Hash screens;
    std::size_t frames = 0;
    std::size_t frameBytes = 0;
    for (const Config& config : configs) {
      std::function<void(int, std::uint64_t, std::uint64_t)> listFrame;
      if (list.is_open()) {
        listFrame = [&](int frame, std::uint64_t b, std::uint64_t s) {
          char line[160];
          std::snprintf(line, sizeof line, "%s %s %d %016llx %016llx\n", config.name.c_str(),
                        workload.name, frame, static_cast<unsigned long long>(b),
                        static_cast<unsigned long long>(s));
          list << line;
        };
      }
      const Outcome r = Run(config, workload, plan::kEvery, true, listFrame);
      if (!r.failure.empty()) {
        ++failures;
        std::fprintf(stderr, "bench_frames: %s, %s: %s\n", workload.name, config.name.c_str(),
                     r.failure.c_str());
      }
      bytes.Add(r.bytesHash);
      screens.Add(r.screenHash);
      frames += r.screens.size();
      frameBytes += r.frameBytes;
    }
    allBytes.Add(bytes.value);
    allScreens.Add(screens.value);
    std::printf(
        "workload=%s configs=%zu frames=%zu frame_bytes=%zu bytes_hash=%016llx "
        "screen_hash=%016llx\n",
        workload.name, configs.size(), frames, frameBytes,
        static_cast<unsigned long long>(bytes.value),
        static_cast<unsigned long long>(screens.value));
  }
  std::printf("workload=all bytes_hash=%016llx screen_hash=%016llx failures=%d\n",
              static_cast<unsigned long long>(allBytes.value),
              static_cast<unsigned long long>(allScreens.value), failures);
  return failures;
}

// Per plan and workload: the largest saving alone and last over the configurations, where it
// was, and the bytes saved over all of them; then per plan the largest of all.
int PrintSavings(const std::vector<Config>& configs, int jobs) {
  int failures = 0;
  std::vector<Largest> largest(std::size(kMeasured));
  for (const Workload& workload : kWorkloads) {
    const WorkloadSavings w = MeasureWorkload(configs, workload, jobs);
    for (const std::string& failure : w.failures)
      std::fprintf(stderr, "bench_frames: %s, %s\n", workload.name, failure.c_str());
    failures += static_cast<int>(w.failures.size());
    std::printf("savings workload=%s plain_bytes=%zu every_bytes=%zu\n", workload.name,
                w.plainBytes, w.everyBytes);
    for (std::size_t i = 0; i < std::size(kMeasured); ++i) {
      const PlanSavings& p = w.plans[i];
      std::printf(
          "saving plan=%s workload=%s alone_max=%.2f alone_at=%s last_max=%.2f "
          "last_at=%s alone_bytes=%zu last_bytes=%zu\n",
          kMeasured[i].name, workload.name, p.alone.percent, p.alone.where.c_str(), p.last.percent,
          p.last.where.c_str(), p.aloneBytes, p.lastBytes);
      largest[i].Take(std::max(p.alone.percent, p.last.percent),
                      std::string(workload.name) + "," +
                          (p.alone.percent >= p.last.percent ? p.alone.where : p.last.where));
    }
  }
  for (std::size_t i = 0; i < std::size(kMeasured); ++i) {
    std::printf("plan=%s largest=%.2f at=%s\n", kMeasured[i].name, largest[i].percent,
                largest[i].where.c_str());
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = bench::ArgumentsOf(argc, argv);
  const std::string listPath = bench::OptionValue(arguments, "--list", "");
  const int jobs = std::max(bench::OptionNumber(arguments, "--jobs", 4), 1);
  std::ofstream list;
  if (!listPath.empty()) {
    list.open(listPath);
    if (!list) bench::FailSystem("cannot write " + listPath);
  }
  const std::vector<Config> configs = Configs();
  TheVocabulary();  // read once, before the replays share it
  int failures = PrintHashes(configs, list);
  if (!bench::HasFlag(arguments, "--hashes")) failures += PrintSavings(configs, jobs);
  return failures == 0 ? 0 : 1;
}
