#include "console/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "console/key_decoder.h"
#include "console/screen_host.h"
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
};

Keyboard keyboard;

enum class Fill : std::uint8_t { Got, Nothing, Gone };

// Reads what the terminal has; waits up to timeout (none: no limit) for the first byte.
Fill FillFrom(std::optional<Clock::duration> timeout) {
  if (keyboard.rawStart == keyboard.rawEnd) keyboard.rawStart = keyboard.rawEnd = 0;
  if (keyboard.rawEnd == keyboard.raw.size()) return Fill::Got;  // full: decode first
  pollfd ready{keyboard.fd, POLLIN, 0};
  int waitMs = -1;
  if (timeout) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
    waitMs = ms < 0 ? 0 : static_cast<int>(ms);
  }
  const int polled = poll(&ready, 1, waitMs);
  if (polled < 0) return errno == EINTR ? Fill::Nothing : Fill::Gone;
  if (polled == 0) return Fill::Nothing;
  const ssize_t got = read(keyboard.fd, keyboard.raw.data() + keyboard.rawEnd,
                           keyboard.raw.size() - keyboard.rawEnd);
  if (got > 0) {
    keyboard.rawEnd += static_cast<std::size_t>(got);
    return Fill::Got;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Fill::Nothing;
  return Fill::Gone;
}

std::optional<KeyCode> Decode() {
  for (;;) {
    if (std::optional<KeyCode> key = NextKey(keyboard.decoder)) return key;
    if (keyboard.rawStart == keyboard.rawEnd) return std::nullopt;
    FeedBytes(keyboard.decoder, {&keyboard.raw[keyboard.rawStart++], 1});
  }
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
    const std::optional<Clock::duration> deadline = TimeUntilDecided(keyboard.decoder);
    const Clock::time_point before = Clock::now();
    const Fill fill = FillFrom(deadline);
    if (fill == Fill::Gone) return std::nullopt;
    if (fill == Fill::Nothing) TimePassed(keyboard.decoder, Clock::now() - before);
  }
}

bool KeyWaiting() {
  if (keyboard.lookahead) return true;
  if (keyboard.fd < 0) return false;
  keyboard.lookahead = Decode();
  if (!keyboard.lookahead && FillFrom(Clock::duration::zero()) == Fill::Got) {
    keyboard.lookahead = Decode();
  }
  return keyboard.lookahead.has_value();
}

void DiscardTypeAhead() {
  keyboard.lookahead.reset();
  keyboard.rawStart = keyboard.rawEnd = 0;
  ClearDecoder(keyboard.decoder);
  if (keyboard.fd >= 0) platform::DiscardTerminalInput(keyboard.fd);
}

}  // namespace lexdrill
