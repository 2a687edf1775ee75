// The frame renderer's cost per key, for callgrind: keys into the line editor on an 80x25 text
// screen, and after each one the frame the screen host would write before waiting again.
//
//   end     typing at the end of a line after a question (Esc erases it every 60 keys, outside
//           the measured part)
//   middle  insert and Backspace, in turn, at position 100 of a 200-character line
//
// It is not built with the other bench tools: after `make test` (or any configure of build/),
//
//   cmake --build build --target frame_cost
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredKeys*'
//       build/frame_cost end 1200
//
// The instructions collected, divided by the keys it prints, are the cost per key; the
// renderer's share is RenderFrame's inclusive count (callgrind_annotate --inclusive=yes).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"

namespace {

using namespace lexdrill;

struct Bench {
  TextScreen screen;
  ShownScreen shown;
  EditSession session;
  std::string frame;
  long keys = 0;
};

Bench bench;

// The frame before the editor waits for a key.
void Wait() {
  ShowCursor(bench.screen, WaitingCursor(bench.session));
  bench.frame.clear();
  RenderFrame(bench.screen, bench.shown, bench.frame);
}

void Key(KeyCode key) {
  HandleKey(bench.session, key);
  PutTypeAhead(bench.session);
  Wait();
}

KeyCode Letter(int i) {
  return {static_cast<std::uint8_t>('a' + i * 7 % 26), 0};
}

[[gnu::noinline]] void MeasuredKeys(std::string_view mode, int count) {
  if (mode == "end") {
    for (int i = 0; i < count; ++i)
      Key(Letter(i));
  } else {
    for (int i = 0; i < count; i += 2) {
      Key(Letter(i));
      Key({0x08, 0});
    }
  }
  bench.keys += count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "end";
  const int keys = argc > 2 ? std::max(std::atoi(argv[2]), 60) : 1200;
  if (mode != "end" && mode != "middle") {
    std::fprintf(stderr, "usage: frame_cost end|middle [keys]\n");
    return 2;
  }
  ScreenSetup(bench.screen, kStandardScreen, 1, 1);
  TakeOverTerminal(bench.screen, bench.shown, kStandardScreen, true, bench.frame);
  ClearTextWindow(bench.screen);
  PutRun(bench.screen, "What is 'dog'? ");
  BeginLine(bench.session, bench.screen, true, true);
  Wait();
  if (mode == "end") {
    for (int done = 0; done < keys; done += 60) {
      MeasuredKeys(mode, 60);
      Key({0x1B, 0});
    }
  } else {
    for (int i = 0; i < 200; ++i)
      Key(Letter(i));
    Key({0, scan::kHome});
    for (int i = 0; i < 100; ++i)
      Key({0, scan::kRight});
    Key({0, scan::kInsert});
    MeasuredKeys(mode, keys);
  }
  std::printf("%.*s: %ld keys measured, line at %d of %d\n", static_cast<int>(mode.size()),
              mode.data(), bench.keys, bench.session.line.position, bench.session.line.length);
  return 0;
}
