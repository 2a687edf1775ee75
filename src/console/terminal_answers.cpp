#include "console/terminal_answers.h"

#include <array>
#include <string_view>

#include "models/key_decoder.h"
#include "platform/byte_io.h"
#include "platform/signal_shared.h"

namespace lexdrill {
namespace {

// The keyboard's terminal, and until when the answers are owed (MonotonicNanoseconds; 0:
// they are not), published by it.
platform::SignalShared<int> answersFd{-1};
platform::SignalShared<std::int64_t> owedUntil{0};
platform::SignalShared<int> attributesBegun{0};
// A handler read the device attributes' answer: the answers wait among the bytes kept.
platform::SignalShared<bool> readByHandler;

constexpr std::string_view kAttributesIntroducer = "\x1b[?";

// The bytes handlers read, for the keyboard: a ring that handlers fill at its head and the run
// empties at its tail, each counter written by one side only.
constexpr std::uint32_t kStashBytes = 1024;  // a power of two: the counters wrap with the ring
std::array<std::uint8_t, kStashBytes> stash{};
platform::SignalShared<std::uint32_t> stashHead{0};
platform::SignalShared<std::uint32_t> stashTail{0};

// The handlers' own decoder, which tells when the device attributes have come: one handler at a
// time uses it (each holds the others back while it hands the terminal back).
KeyDecoder handlerDecoder;

void Stash(std::span<const std::uint8_t> bytes) {
  std::uint32_t head = stashHead.Load();
  const std::uint32_t tail = stashTail.Load();
  for (const std::uint8_t b : bytes) {
    if (head - tail == kStashBytes) break;  // full: the rest is lost, as keys a full buffer drops
    stash[head % kStashBytes] = b;
    ++head;
  }
  stashHead.Store(head);
}

}  // namespace

void SetUpTerminalAnswers() {
  handlerDecoder = KeyDecoder{};
  owedUntil.Store(0);
  readByHandler.Store(false);
  answersFd.Store(-1);
  attributesBegun.Store(0);
  stashTail.Store(stashHead.Load());
}

void TerminalAsked(int keyboardFd) {
  answersFd.Store(keyboardFd);
  owedUntil.Store(platform::MonotonicNanoseconds() +
                  std::chrono::nanoseconds(kAnswersOwed).count());
}

void TerminalAnswered() {
  owedUntil.Store(0);
  readByHandler.Store(false);
}

std::chrono::nanoseconds AnswersOwedFor() {
  const std::int64_t until = owedUntil.Load();
  if (until == 0 || readByHandler.Load()) return {};
  const std::int64_t left = until - platform::MonotonicNanoseconds();
  return std::chrono::nanoseconds(left > 0 ? left : 0);
}

bool TerminalAnswersExpected() {
  return readByHandler.Load() || AnswersOwedFor() > std::chrono::nanoseconds::zero();
}

void NoteAttributesBegun(std::size_t bytes) {
  attributesBegun.Store(static_cast<int>(bytes));
}

void AwaitTerminalAnswersFromSignal() {
  const int fd = answersFd.Load();
  const std::int64_t until = owedUntil.Load();
  if (fd < 0 || until == 0 || readByHandler.Load()) return;
  KeyDecoder& decoder = handlerDecoder;
  decoder = KeyDecoder{};
  decoder.answers.expected = true;
  const std::string_view begun = kAttributesIntroducer.substr(0, attributesBegun.Load());
  FeedBytes(decoder, {reinterpret_cast<const std::uint8_t*>(begun.data()), begun.size()});
  std::array<std::uint8_t, 256> bytes{};
  for (;;) {
    const std::size_t got = platform::ReadBeforeFromSignal(fd, bytes, until);
    if (got == 0) return;
    Stash({bytes.data(), got});
    for (std::size_t i = 0; i < got; ++i) {
      FeedBytes(decoder, {&bytes[i], 1});
      while (NextKey(decoder)) {
      }
    }
    if (decoder.answers.complete) {
      readByHandler.Store(true);
      return;
    }
  }
}

std::optional<int> CursorStyleReadFromSignal() {
  return handlerDecoder.answers.cursorStyle;
}

ReadFromSignal TakeBytesReadFromSignal(std::span<std::uint8_t> buffer) {
  const std::uint32_t head = stashHead.Load();
  std::uint32_t tail = stashTail.Load();
  ReadFromSignal taken;
  while (tail != head && taken.count < buffer.size())
    buffer[taken.count++] = stash[tail++ % kStashBytes];
  stashTail.Store(tail);
  if (taken.count > 0) taken.answers = readByHandler.Exchange(false);
  return taken;
}

}  // namespace lexdrill
