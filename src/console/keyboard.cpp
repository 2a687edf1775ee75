#include "console/keyboard.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "console/screen_host.h"
#include "console/terminal_answers.h"
#include "models/key_decoder.h"
#include "platform/byte_io.h"
#include "platform/device_faults.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace lexdrill {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from the terminal wait in `raw` and go into the decoder one at a time, only as
// far as the next key needs them.
struct Keyboard {
  int fd = -1;
  KeyDecoder decoder;
  std::array<std::uint8_t, 1024> raw{};
  std::size_t rawStart = 0;
  std::size_t rawEnd = 0;
  std::optional<KeyCode> lookahead;  // a key already decoded by KeyWaiting
  // Bytes still to be read that were typed before raw mode went on, and whether an LF among
  // them is an Enter that the terminal's normal mode turned into LF.
  std::size_t cookedLeft = 0;
  bool lineFeedIsEnter = false;
  // What the screen host has been told of the terminal's answers.
  std::optional<int> passedStyle;
  bool passedComplete = false;
  std::size_t attributesBegun = 0;  // as last noted for a handler's read
  // The bytes a handler read hold the answers: they are expected until decoded.
  bool answersRead = false;
};

Keyboard keyboard;

using Fill = platform::ReadSomeOutcome;

// Reads what the terminal has; waits up to timeout (none: no limit) for the first byte. What a
// signal handler read meanwhile (console/terminal_answers.h) came before it.
Fill FillFrom(std::optional<Clock::duration> timeout) {
  if (keyboard.rawStart == keyboard.rawEnd) keyboard.rawStart = keyboard.rawEnd = 0;
  if (keyboard.rawEnd == keyboard.raw.size()) return Fill::Got;  // full: decode first
  if (const ReadFromSignal taken =
          TakeBytesReadFromSignal(std::span(keyboard.raw).subspan(keyboard.rawEnd));
      taken.count > 0) {
    keyboard.rawEnd += taken.count;
    if (taken.answers) keyboard.answersRead = true;
    return Fill::Got;
  }
  std::optional<std::chrono::milliseconds> waitMs;
  if (timeout) waitMs = std::chrono::ceil<std::chrono::milliseconds>(*timeout);
  if (const platform::CookedInput cooked = platform::TakeCookedInput(); cooked.count > 0) {
    keyboard.cookedLeft = cooked.count;
    keyboard.lineFeedIsEnter = cooked.enterAsLineFeed;
  }
  const platform::ReadSome got =
      platform::ReadWaiting(keyboard.fd, std::span(keyboard.raw).subspan(keyboard.rawEnd), waitMs);
  if (got.outcome != Fill::Got) return got.outcome;
  for (std::size_t i = 0; i < got.count && keyboard.cookedLeft > 0; ++i, --keyboard.cookedLeft) {
    std::uint8_t& byte = keyboard.raw[keyboard.rawEnd + i];
    if (keyboard.lineFeedIsEnter && byte == '\n') byte = '\r';
  }
  keyboard.rawEnd += got.count;
  return got.outcome;
}

// Hands what the terminal answered to the screen host, once for each change.
void PassOnAnswers() {
  const TerminalAnswers& answers = keyboard.decoder.answers;
  if (answers.cursorStyle == keyboard.passedStyle && answers.complete == keyboard.passedComplete) {
    return;
  }
  keyboard.passedStyle = answers.cursorStyle;
  keyboard.passedComplete = answers.complete;
  TakeTerminalAnswers(answers.cursorStyle, answers.complete);
}

// The answers are still to be taken out of the keys: while the terminal owes them, or while
// they are among the bytes a handler read that have not all gone into the decoder yet.
bool AnswersExpected() {
  if (keyboard.rawStart == keyboard.rawEnd) keyboard.answersRead = false;
  return !keyboard.decoder.answers.complete && (keyboard.answersRead || TerminalAnswersExpected());
}

// Once the answers are no longer expected, the terminal is taken never to answer, and what
// waited for an answer is decided.
void ExpectAnswersWhileOwed() {
  TerminalAnswers& answers = keyboard.decoder.answers;
  const bool expected = AnswersExpected();
  if (answers.expected && !expected) GiveUpAnswers(keyboard.decoder);
  answers.expected = expected;
}

std::optional<KeyCode> Decode() {
  ExpectAnswersWhileOwed();
  const TerminalAnswers& answers = keyboard.decoder.answers;
  for (;;) {
    std::optional<KeyCode> key = NextKey(keyboard.decoder);
    if (answers.expected || answers.complete) PassOnAnswers();
    if (key || keyboard.rawStart == keyboard.rawEnd) {
      // A handler that reads the rest of an answer goes on from what has begun of it.
      const std::size_t begun = AttributesBegun(keyboard.decoder);
      if (begun != keyboard.attributesBegun) NoteAttributesBegun(keyboard.attributesBegun = begun);
      return key;
    }
    FeedBytes(keyboard.decoder, {&keyboard.raw[keyboard.rawStart++], 1});
  }
}

// How long a wait for bytes may last: until the pending bytes are decided, and while the
// terminal's answers are expected, no longer than they are owed.
std::optional<Clock::duration> WaitLimit() {
  std::optional<Clock::duration> limit = TimeUntilDecided(keyboard.decoder);
  if (!keyboard.decoder.answers.expected) return limit;
  const Clock::duration owed = std::chrono::ceil<Clock::duration>(AnswersOwedFor());
  return limit ? std::min(*limit, owed) : owed;
}

}  // namespace

void SetUpKeyboard(int fd, bool utf8) {
  keyboard = Keyboard{};
  keyboard.fd = fd;
  keyboard.decoder.utf8 = utf8;
}

std::optional<KeyCode> ReadKey() {
  if (keyboard.lookahead) {
    const KeyCode key = *keyboard.lookahead;
    keyboard.lookahead.reset();
    return key;
  }
  if (keyboard.fd < 0) return std::nullopt;
  for (;;) {
    if (std::optional<KeyCode> key = Decode()) return key;
    // Nothing decided yet: draw what changed, then wait for bytes, or for the time after
    // which the pending bytes (a lone Esc) are decided as they stand.
    ServiceSignals();
    if (FrameOwed()) PresentFrame();
    // Not read again once it would not take the run's settings: as if it had hung up.
    if (platform::SettingsRefused()) return std::nullopt;
    // From the background the wait could never end well: the program stops, as a read there
    // would stop it, until the shell brings it to the foreground; then it takes the terminal
    // back before it reads.
    if (!platform::InForeground(keyboard.fd) && platform::StopForTerminal()) continue;
    const std::optional<Clock::duration> deadline = WaitLimit();
    const Clock::time_point before = Clock::now();
    const Fill fill = FillFrom(deadline);
    if (fill == Fill::Gone) return std::nullopt;
    if (fill == Fill::Nothing) TimePassed(keyboard.decoder, Clock::now() - before);
  }
}

// The one read before took every byte that was there then: the keys it brought are all there
// is, and nothing more is asked of the terminal.
bool KeyWaiting() {
  if (keyboard.lookahead) return true;
  if (keyboard.fd < 0) return false;
  keyboard.lookahead = Decode();
  return keyboard.lookahead.has_value();
}

void AwaitTerminalAnswers() {
  while (keyboard.fd >= 0 && AnswersExpected() && platform::InForeground(keyboard.fd)) {
    if (FillFrom(std::chrono::ceil<Clock::duration>(AnswersOwedFor())) == Fill::Gone) return;
    while (Decode()) {
    }
  }
}

void DiscardTypeAhead() {
  keyboard.lookahead.reset();
  // What the terminal still owes is kept: what waits is read, and only its keys are dropped.
  const bool answersOwed =
      keyboard.fd >= 0 && AnswersExpected() && platform::InForeground(keyboard.fd);
  if (answersOwed) {
    do {
      while (Decode()) {
      }
    } while (FillFrom(Clock::duration::zero()) == Fill::Got);
  }
  keyboard.rawStart = keyboard.rawEnd = 0;
  keyboard.cookedLeft = 0;
  platform::TakeCookedInput();  // what waited is dropped with the rest
  ClearDecoder(keyboard.decoder);
  if (keyboard.fd >= 0 && !answersOwed) platform::DiscardTerminalInput(keyboard.fd);
}

}  // namespace lexdrill
