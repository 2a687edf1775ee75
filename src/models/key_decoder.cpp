#include "models/key_decoder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "models/code_page.h"
#include "models/key_code.h"
#include "models/vt_sequences.h"

namespace lexdrill {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr KeyCode kUnknownKey{0, scan::kUnknown};

// Single bytes that are keys with a scan code of their own; every other byte is a plain
// character with scan code 0.
struct ByteKey {
  std::uint8_t byte;
  KeyCode key;
};
constexpr std::array kByteKeys{
    ByteKey{0x00, kNulKey},        // Ctrl+Space: not {0, 0}, which is Ctrl+Break
    ByteKey{0x08, kBackspaceKey},  // Backspace
    ByteKey{0x7F, kBackspaceKey},  // Backspace, as the erase character of most terminals
    ByteKey{0x09, kTabKey},        // Tab
    ByteKey{0x0D, kEnterKey},      // Enter
    ByteKey{kEsc, kEscKey},        // Esc
};

enum class Introducer : std::uint8_t {
  kCsi,           // ESC [ parameters intermediates final
  kSs3,           // ESC O final
  kLinuxConsole,  // ESC [ [ final
};

// The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
constexpr int kNoModifier = 1;
constexpr int kShiftModifier = 2;
constexpr int kCtrlModifier = 5;

struct SequenceKey {
  Introducer introducer;
  int number;  // the first parameter (a missing one counts as 1); 1 where there are none
  std::uint8_t final;
  std::uint8_t plainScan;
  std::uint8_t ctrlScan;   // the same key with Ctrl; kUnknown when there is no such key
  std::uint8_t shiftScan;  // with Shift: the key itself, except for the function keys
};

constexpr SequenceKey Csi(int number, char final, std::uint8_t plain,
                          std::uint8_t ctrl = scan::kUnknown) {
  return {Introducer::kCsi, number, static_cast<std::uint8_t>(final), plain, ctrl, plain};
}
constexpr SequenceKey Ss3(char final, std::uint8_t plain) {
  return {Introducer::kSs3, 1, static_cast<std::uint8_t>(final), plain, scan::kUnknown, plain};
}
constexpr SequenceKey Linux(char final, std::uint8_t plain) {
  return {
      Introducer::kLinuxConsole, 1, static_cast<std::uint8_t>(final), plain, scan::kUnknown, plain};
}

using scan::Function;
using scan::ShiftFunction;

// Function key n written as CSI: Shift gives it the PC's shifted scan code.
constexpr SequenceKey CsiFunction(int number, char final, int n) {
  SequenceKey key = Csi(number, final, Function(n));
  key.shiftScan = ShiftFunction(n);
  return key;
}

// Every escape sequence that is a key. With a modifier, xterm writes the letter keys as
// CSI 1 ; m X and the tilde keys as CSI n ; m ~.
constexpr std::array kSequenceKeys{
    Csi(1, 'A', scan::kUp),
    Csi(1, 'B', scan::kDown),
    Csi(1, 'C', scan::kRight, scan::kCtrlRight),
    Csi(1, 'D', scan::kLeft, scan::kCtrlLeft),
    Csi(1, 'H', scan::kHome, scan::kCtrlHome),
    Csi(1, 'F', scan::kEnd, scan::kCtrlEnd),
    CsiFunction(1, 'P', 1),
    CsiFunction(1, 'Q', 2),
    CsiFunction(1, 'R', 3),
    CsiFunction(1, 'S', 4),
    Csi(1, 'Z', scan::kShiftTab),
    Csi(1, '~', scan::kHome, scan::kCtrlHome),
    Csi(2, '~', scan::kInsert),
    Csi(3, '~', scan::kDelete),
    Csi(4, '~', scan::kEnd, scan::kCtrlEnd),
    Csi(5, '~', scan::kPageUp),
    Csi(6, '~', scan::kPageDown, scan::kCtrlPageDown),
    Csi(7, '~', scan::kHome, scan::kCtrlHome),
    Csi(8, '~', scan::kEnd, scan::kCtrlEnd),
    CsiFunction(11, '~', 1),
    CsiFunction(12, '~', 2),
    CsiFunction(13, '~', 3),
    CsiFunction(14, '~', 4),
    CsiFunction(15, '~', 5),
    CsiFunction(17, '~', 6),
    CsiFunction(18, '~', 7),
    CsiFunction(19, '~', 8),
    CsiFunction(20, '~', 9),
    CsiFunction(21, '~', 10),
    CsiFunction(23, '~', 11),
    CsiFunction(24, '~', 12),
    // rxvt writes Ctrl with these keys as a final ^.
    Csi(6, '^', scan::kCtrlPageDown),
    Csi(7, '^', scan::kCtrlHome),
    Csi(8, '^', scan::kCtrlEnd),
    Ss3('A', scan::kUp),
    Ss3('B', scan::kDown),
    Ss3('C', scan::kRight),
    Ss3('D', scan::kLeft),
    Ss3('H', scan::kHome),
    Ss3('F', scan::kEnd),
    Ss3('P', Function(1)),
    Ss3('Q', Function(2)),
    Ss3('R', Function(3)),
    Ss3('S', Function(4)),
    Ss3('c', scan::kCtrlRight),  // rxvt
    Ss3('d', scan::kCtrlLeft),   // rxvt
    Linux('A', Function(1)),
    Linux('B', Function(2)),
    Linux('C', Function(3)),
    Linux('D', Function(4)),
    Linux('E', Function(5)),
};

KeyCode SequenceKeyOf(Introducer introducer, int number, std::uint8_t final, int modifier) {
  const auto entry = std::find_if(kSequenceKeys.begin(), kSequenceKeys.end(), [&](const auto& e) {
    return e.introducer == introducer && e.number == number && e.final == final;
  });
  if (entry == kSequenceKeys.end()) return kUnknownKey;
  if (modifier == kNoModifier) return {0, entry->plainScan};
  if (modifier == kShiftModifier) return {0, entry->shiftScan};
  if (modifier == kCtrlModifier) return {0, entry->ctrlScan};
  return kUnknownKey;
}

// What the bytes at the front of the pending ones give. When they are only the start of a
// longer key (complete false), key and length say what they give if nothing more comes. An
// answer of the terminal's is no key at all.
struct Step {
  KeyCode key;
  std::size_t length;
  bool complete;
  bool answer = false;
};

using vt::IsFinalByte;
using vt::IsIntermediateByte;
using vt::IsParameterByte;

KeyCode ByteKeyOf(std::uint8_t b) {
  const auto entry = std::find_if(kByteKeys.begin(), kByteKeys.end(),
                                  [b](const ByteKey& e) { return e.byte == b; });
  return entry != kByteKeys.end() ? entry->key : KeyCode{b, 0};
}

// A UTF-8 character; bytes[0] is 80h or above. An invalid start byte is one unknown key; a
// byte that cannot continue the character ends it, and is decoded afresh.
Step TypedCharacter(std::span<const std::uint8_t> bytes) {
  const Utf8Character character = DecodeUtf8(bytes);
  if (!character.valid) return {kUnknownKey, character.length, character.complete};
  const std::optional<std::uint8_t> byte = ByteOfTyped(character.code);
  return {byte ? KeyCode{*byte, 0} : kUnknownKey, character.length, true};
}

// The parameters of a CSI sequence: at most a number and a modifier, digits only.
struct CsiParameters {
  int number = 1;
  int modifier = kNoModifier;
};

std::optional<CsiParameters> ParseParameters(std::span<const std::uint8_t> bytes) {
  constexpr int kLargest = 999;  // no key number comes close
  std::array<int, 2> values{1, kNoModifier};
  std::size_t field = 0;
  bool empty = true;
  for (const std::uint8_t b : bytes) {
    if (b == ';') {
      if (++field == values.size()) return std::nullopt;
      empty = true;
      continue;
    }
    if (b < '0' || b > '9') return std::nullopt;  // a private or sub-parameter form
    values[field] = (empty ? 0 : values[field] * 10) + (b - '0');
    empty = false;
    if (values[field] > kLargest) return std::nullopt;
  }
  return CsiParameters{values[0], values[1]};
}

// bytes starts with ESC [.
Step ControlSequence(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() == 3) return {kUnknownKey, 3, false};
    if (!IsFinalByte(bytes[3])) return {kUnknownKey, 3, true};
    return {SequenceKeyOf(Introducer::kLinuxConsole, 1, bytes[3], kNoModifier), 4, true};
  }
  std::size_t i = 2;
  while (i < bytes.size() && IsParameterByte(bytes[i]))
    ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && IsIntermediateByte(bytes[i]))
    ++i;
  if (i == bytes.size()) return {kUnknownKey, i, false};
  if (!IsFinalByte(bytes[i])) return {kUnknownKey, i, true};
  const std::optional<CsiParameters> parameters =
      ParseParameters(bytes.subspan(2, parametersEnd - 2));
  // No key is written with intermediate bytes.
  if (!parameters || parametersEnd != i) return {kUnknownKey, i + 1, true};
  return {SequenceKeyOf(Introducer::kCsi, parameters->number, bytes[i], parameters->modifier),
          i + 1, true};
}

// bytes starts with ESC P, and an answer is expected: a device control string of the shape
// the cursor style's query is answered in (digits, $ r, the text), up to the string terminator
// ESC \; another byte after an ESC inside ends it there. Bytes that leave that shape before the
// text make ESC P Alt+P, and the rest keys.
Step DeviceControlString(std::span<const std::uint8_t> bytes) {
  const Step unfinished{kUnknownKey, bytes.size(), false, true};
  constexpr Step kAltP{kUnknownKey, 2, true};
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9')
    ++i;
  if (i == bytes.size()) return unfinished;
  if (bytes[i] != '$') return kAltP;
  if (++i == bytes.size()) return unfinished;
  if (bytes[i] != 'r') return kAltP;
  for (++i; i < bytes.size(); ++i) {
    if (bytes[i] != kEsc) continue;
    if (i + 1 == bytes.size()) break;
    return {kUnknownKey, bytes[i + 1] == '\\' ? i + 2 : i, true, true};
  }
  return unfinished;
}

// bytes starts with ESC O.
Step SingleShift(std::span<const std::uint8_t> bytes) {
  if (bytes.size() == 2) return {kUnknownKey, 2, false};
  if (!IsFinalByte(bytes[2])) return {kUnknownKey, 2, true};
  return {SequenceKeyOf(Introducer::kSs3, 1, bytes[2], kNoModifier), 3, true};
}

// The device attributes' answer: ESC [ ? parameters c (bytes starts with ESC [ ?).
Step DeviceAttributes(std::span<const std::uint8_t> bytes) {
  Step step = ControlSequence(bytes);
  if (!step.complete || bytes[step.length - 1] == 'c') step.answer = true;
  return step;
}

// bytes starts with ESC.
Step Escape(std::span<const std::uint8_t> bytes, bool utf8, bool answersExpected) {
  if (bytes.size() == 1) return {kEscKey, 1, false};
  const std::uint8_t second = bytes[1];
  if (second == kEsc) return {kEscKey, 1, true};
  if (answersExpected) {
    if (second == 'P') return DeviceControlString(bytes);
    if (second == '[' && bytes.size() > 2 && bytes[2] == '?') return DeviceAttributes(bytes);
  }
  if (second == '[') return ControlSequence(bytes);
  if (second == 'O') return SingleShift(bytes);
  // Alt with a typed character: the whole character goes with the Esc.
  if (second >= 0x80 && utf8) {
    const Step character = TypedCharacter(bytes.subspan(1));
    return {kUnknownKey, 1 + character.length, character.complete};
  }
  // Alt with a printable or code page byte, or Esc with a control byte.
  return {kUnknownKey, 2, true};
}

Step Examine(std::span<const std::uint8_t> bytes, bool utf8, bool answersExpected) {
  const std::uint8_t first = bytes[0];
  if (first == kEsc) return Escape(bytes, utf8, answersExpected);
  if (first >= 0x80 && utf8) return TypedCharacter(bytes);
  return {ByteKeyOf(first), 1, true};
}

std::span<const std::uint8_t> Pending(const KeyDecoder& decoder) {
  return {decoder.pending.data(), decoder.count};
}

Step ExamineFront(const KeyDecoder& decoder) {
  return Examine(Pending(decoder), decoder.utf8, decoder.answers.expected);
}

// The cursor style in a DECRQSS answer's text (after ESC P): a digit, "$r", then the setting as
// it would be sent, Ps SP q. The digit says whether the request was valid, and its meaning
// differs between terminals and their versions, so only the setting is read.
std::optional<int> CursorStyleIn(std::span<const std::uint8_t> text) {
  if (text.size() < 4 || text[1] != '$' || text[2] != 'r' || text.back() != 'q') return {};
  std::span<const std::uint8_t> setting = text.subspan(3, text.size() - 4);
  if (!setting.empty() && setting.back() == ' ') setting = setting.first(setting.size() - 1);
  if (setting.size() > 2) return {};
  int style = 0;
  for (const std::uint8_t b : setting) {
    if (b < '0' || b > '9') return {};
    style = style * 10 + (b - '0');
  }
  return style;
}

// Takes note of a whole answer (its bytes from the ESC on).
void TakeAnswer(TerminalAnswers& answers, std::span<const std::uint8_t> bytes) {
  if (bytes[1] == 'P') {
    const std::size_t end =
        bytes.size() >= 4 && bytes[bytes.size() - 2] == kEsc ? bytes.size() - 2 : bytes.size();
    if (const std::optional<int> style = CursorStyleIn(bytes.subspan(2, end - 2))) {
      answers.cursorStyle = style;
    }
    return;
  }
  answers.expected = false;
  answers.complete = true;
}

// The front is only the start of a key and must wait for more bytes.
bool MustWait(const KeyDecoder& decoder, const Step& step) {
  // An unfinished sequence that fills the whole buffer cannot become a key.
  return !step.complete && decoder.count < decoder.pending.size();
}

// The unfinished front can still become an expected answer: one under way, or its first bytes
// (a lone Esc, ESC [), which a slow link may have cut off from the rest. Such bytes wait for as
// long as answers are expected.
bool AnswerMayFollow(const KeyDecoder& decoder, const Step& step) {
  if (!decoder.answers.expected || step.complete) return false;
  if (step.answer) return true;
  return decoder.pending[0] == kEsc &&
         (decoder.count == 1 || (decoder.count == 2 && decoder.pending[1] == '['));
}

// Drops the front's bytes.
void Drop(KeyDecoder& decoder, std::size_t length) {
  std::copy(decoder.pending.begin() + static_cast<std::ptrdiff_t>(length),
            decoder.pending.begin() + static_cast<std::ptrdiff_t>(decoder.count),
            decoder.pending.begin());
  decoder.count -= length;
}

bool SkippingString(const KeyDecoder& decoder) {
  return decoder.skipping == Skipping::String || decoder.skipping == Skipping::StringEscape;
}

}  // namespace

void FeedBytes(KeyDecoder& decoder, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  decoder.waited = {};
  for (const std::uint8_t b : bytes) {
    switch (decoder.skipping) {
      case Skipping::None:
        break;
      case Skipping::Sequence:
        if (IsParameterByte(b) || IsIntermediateByte(b)) continue;
        decoder.skipping = Skipping::None;
        if (IsFinalByte(b)) continue;
        break;
      case Skipping::String:
        if (b == kEsc) decoder.skipping = Skipping::StringEscape;
        continue;
      case Skipping::StringEscape:
        decoder.skipping = Skipping::None;
        if (b == '\\') continue;
        // The ESC started something else.
        if (decoder.count < decoder.pending.size()) decoder.pending[decoder.count++] = kEsc;
        break;
    }
    if (decoder.count == decoder.pending.size()) return;
    decoder.pending[decoder.count++] = b;
  }
}

std::size_t Room(const KeyDecoder& decoder) {
  const std::size_t held = decoder.skipping == Skipping::StringEscape ? 1 : 0;
  return decoder.pending.size() - decoder.count - held;
}

void TimePassed(KeyDecoder& decoder, std::chrono::steady_clock::duration elapsed) {
  if (elapsed > std::chrono::steady_clock::duration::zero()) decoder.waited += elapsed;
  // The rest of an over-long sequence comes at once or not at all; an answer's, while it is
  // expected.
  if (decoder.waited >= kEscapeWait && !(SkippingString(decoder) && decoder.answers.expected)) {
    decoder.skipping = Skipping::None;
  }
}

std::optional<KeyCode> NextKey(KeyDecoder& decoder) {
  while (decoder.count > 0) {
    const Step step = ExamineFront(decoder);
    if (!step.complete) {
      if (MustWait(decoder, step) &&
          (decoder.waited < kEscapeWait || AnswerMayFollow(decoder, step))) {
        return std::nullopt;
      }
      if (decoder.count == decoder.pending.size()) {
        const bool string = step.answer && decoder.pending[1] == 'P';
        decoder.skipping = string ? Skipping::String : Skipping::Sequence;
      }
    }
    if (step.answer && step.complete) {
      TakeAnswer(decoder.answers, Pending(decoder).first(step.length));
    }
    Drop(decoder, step.length);
    if (!step.answer) return step.key;
  }
  return std::nullopt;
}

std::optional<std::chrono::steady_clock::duration> TimeUntilDecided(const KeyDecoder& decoder) {
  if (decoder.count == 0) return std::nullopt;
  const Step step = ExamineFront(decoder);
  if (!MustWait(decoder, step) || AnswerMayFollow(decoder, step)) return std::nullopt;
  const std::chrono::steady_clock::duration wait{kEscapeWait};
  return std::max(wait - decoder.waited, std::chrono::steady_clock::duration::zero());
}

void ClearDecoder(KeyDecoder& decoder) {
  decoder.waited = {};
  if (decoder.count > 0 && AnswerMayFollow(decoder, ExamineFront(decoder))) return;
  decoder.count = 0;
  if (!(SkippingString(decoder) && decoder.answers.expected)) decoder.skipping = Skipping::None;
}

void GiveUpAnswers(KeyDecoder& decoder) {
  if (decoder.count > 0) {
    const Step step = ExamineFront(decoder);
    if (step.answer && !step.complete) Drop(decoder, step.length);
  }
  if (SkippingString(decoder)) decoder.skipping = Skipping::None;
  decoder.answers.expected = false;
}

std::size_t AttributesBegun(const KeyDecoder& decoder) {
  if (decoder.count == 0 || decoder.pending[0] != kEsc) return 0;
  if (!AnswerMayFollow(decoder, ExamineFront(decoder))) return 0;
  if (decoder.count == 1) return 1;
  if (decoder.pending[1] != '[') return 0;
  return decoder.count == 2 ? 2 : decoder.pending[2] == '?' ? 3 : 0;
}

}  // namespace lexdrill
