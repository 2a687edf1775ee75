#include "lists/word_list.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "items/scan_item.h"
#include "models/code_page.h"
#include "models/text_screen.h"

namespace lexdrill {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kQuote = '"';
constexpr std::size_t kMetaColumns = 4;  // guid, notetype, deck and tags
constexpr std::size_t kLargestColumn = 1000;

bool Quoting(char separator) {
  return separator == ',' || separator == ';';
}

std::string SeparatorName(char separator) {
  switch (separator) {
    case '\t':
      return "tab";
    case ',':
      return "comma";
    case ';':
      return "semicolon";
    default:
      return "'|'";
  }
}

std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// What a text is for: shown (a prompt, the title) or typed (an answer; it is shown too, after
// the correct answer's line).
enum class Side { Prompt, Answer, Title };

const char* SideName(Side side) {
  switch (side) {
    case Side::Prompt:
      return "the prompt";
    case Side::Answer:
      return "the answer";
    default:
      return "the deck name";
  }
}

// A text that cannot be drilled: why, and the byte of its UTF-8 form where the fault is.
struct Fault {
  std::size_t at = 0;
  std::string reason;
};

bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The code page byte of one character of a text, or why it has none.
std::optional<std::uint8_t> ByteFor(char32_t c, Side side, std::string& why) {
  if (side == Side::Answer) {
    // What a key of that character types.
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    if (const std::optional<std::uint8_t> typed = ByteOfTyped(c)) return typed;
  }
  const std::optional<std::uint8_t> shown = ByteOfGlyph(c);
  if (shown && side != Side::Answer && !IsScreenControl(*shown)) return shown;
  if (IsControlCharacter(c)) {
    why = CodePoint(c) + ", a control character, cannot be shown";
  } else if (!shown) {
    why = CodePoint(c) + " is not in code page 437";
  } else if (side == Side::Answer) {
    why = CodePoint(c) + " cannot be typed";
  } else {
    why = CodePoint(c) + " cannot be shown";
  }
  return std::nullopt;
}

// The code page bytes of a text (valid UTF-8) into out, or the fault that keeps it from being
// drilled.
std::optional<Fault> ToCodePage(std::string_view text, Side side, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    // Printable ASCII is its own byte, shown and typed alike.
    std::size_t plain = at;
    while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7F)
      ++plain;
    if (plain > at) {
      out.append(text, at, plain - at);
      at = plain;
      continue;
    }
    const Utf8Character character = DecodeUtf8(text, at);
    std::string why;
    const std::optional<std::uint8_t> byte = ByteFor(character.code, side, why);
    if (!byte) return Fault{at, why};
    out += static_cast<char>(*byte);
    at += character.length;
  }
  const std::string name = SideName(side);
  if (out.size() > kLongestListText) {
    return Fault{0, name + " is longer than " + std::to_string(kLongestListText) + " characters"};
  }
  if (side == Side::Title) return std::nullopt;
  if (out.empty()) return Fault{0, name + " is empty"};
  if (side == Side::Prompt) return std::nullopt;
  // An answer is typed as one item: the item rules drop the blanks around it, and a double
  // quote would end (or begin) a quoted one.
  if (IsItemBlank(static_cast<std::uint8_t>(out.front()))) {
    return Fault{0, name + " begins with a blank"};
  }
  if (out.back() == ' ') return Fault{text.size() - 1, name + " ends with a blank"};
  if (const std::size_t quote = text.find(kQuote); quote != std::string_view::npos) {
    return Fault{quote, name + " holds a double quote, which cannot be typed in an answer"};
  }
  return std::nullopt;
}

// A field of a pair line: where its text stands in the file, and the text (with its quotes
// taken away, for a quoted field).
struct Field {
  std::size_t start = 0;  // file offset of the field's first byte
  bool quoted = false;
  std::string_view text;
};

// The file offset of byte at of a field's text.
std::size_t FileOffset(const char* bytes, const Field& field, std::size_t at) {
  if (!field.quoted) return field.start + at;
  // In a quoted field every "" of the file is one " of the text.
  std::size_t offset = field.start + 1;
  for (std::size_t i = 0; i < at; ++i) {
    offset += bytes[offset] == kQuote ? 2 : 1;
  }
  return offset;
}

class Reader {
 public:
  Reader(char* bytes, std::size_t size, const ListReading& reading, WordList& list)
      : bytes_(bytes),
        size_(size),
        separator_(reading.separator),
        reverse_(reading.reverse),
        list_(list) {}
  ~Reader() {
    if (parserReady_) csv_free(&parser_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::optional<ListRefusal> Read();

 private:
  // The refusal for reason at a file offset, said as its line and column (characters from 1);
  // the offset lies in the line being read or after it, where no record has been written.
  ListRefusal RefusalAt(std::size_t offset, std::string reason) const;
  ListRefusal RefusalOfLine(std::string reason) const { return {line_, 0, std::move(reason)}; }

  std::optional<ListRefusal> CheckText() const;
  std::size_t LineEnd(std::size_t from) const;
  std::optional<ListRefusal> Header(std::string_view body);
  std::optional<ListRefusal> PlainPair(std::size_t end);
  std::optional<ListRefusal> QuotedPair(std::size_t& next);
  csv_parser& Parser();
  std::optional<ListRefusal> Pair(const Field& first, const Field& second);
  std::optional<ListRefusal> Convert(const Field& field, Side side, std::string& out) const;
  void FindColumns();

  char* bytes_;
  std::size_t size_;
  char separator_;
  bool reverse_;
  WordList& list_;

  std::size_t out_ = 0;         // where the next pair's record goes
  std::size_t line_ = 1;        // the line being read, from 1
  std::size_t lineStart_ = 0;   // its first byte (past the BOM on the first line)
  std::size_t linesTaken_ = 0;  // the lines of the pair or header being read
  bool pairsSeen_ = false;
  csv_parser parser_{};
  bool parserReady_ = false;
  std::array<std::size_t, kMetaColumns> metaColumns_{};  // 0: none
  std::size_t promptColumn_ = 1;
  std::size_t answerColumn_ = 2;
  std::string prompt_;
  std::string answer_;
};

ListRefusal Reader::RefusalAt(std::size_t offset, std::string reason) const {
  std::size_t line = line_;
  std::size_t column = 1;
  for (std::size_t at = lineStart_; at < offset; ++at) {
    if (bytes_[at] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<std::uint8_t>(bytes_[at]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column, std::move(reason)};
}

// The whole file is UTF-8 without a NUL, before anything of it is read as a list.
std::optional<ListRefusal> Reader::CheckText() const {
  const std::string_view text(bytes_, size_);
  for (std::size_t at = lineStart_; at < size_;) {
    const auto byte = static_cast<std::uint8_t>(bytes_[at]);
    if (byte == 0) return RefusalAt(at, "a NUL byte");
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const Utf8Character character = DecodeUtf8(text, at);
    if (!character.valid) {
      char reason[40];
      std::snprintf(reason, sizeof reason, "invalid UTF-8 (byte 0x%02X)", byte);
      return RefusalAt(at, reason);
    }
    at += character.length;
  }
  return std::nullopt;
}

// The end of the line that starts at from: its LF, or the end of the file.
std::size_t Reader::LineEnd(std::size_t from) const {
  const void* lf = std::memchr(bytes_ + from, '\n', size_ - from);
  return lf == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes_);
}

std::optional<ListRefusal> Reader::Header(std::string_view body) {
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string key = Lower(Trimmed(body.substr(0, colon)));
  const std::string_view value = body.substr(colon + 1);
  const std::string_view trimmed = Trimmed(value);
  if (key == "separator") {
    const std::string name = Lower(trimmed);
    constexpr std::array<std::pair<std::string_view, char>, 4> kNames{
        {{"tab", '\t'}, {"comma", ','}, {"semicolon", ';'}, {"pipe", '|'}}};
    for (const auto& [named, separator] : kNames) {
      if ((value.size() == 1 && value[0] == separator) || name == named) {
        separator_ = separator;
        return std::nullopt;
      }
    }
    return RefusalOfLine("unknown separator (tab, comma, semicolon or pipe)");
  }
  if (key == "html") {
    if (Lower(trimmed) != "true") return std::nullopt;
    return RefusalOfLine("the list holds HTML (#html:true): export it as plain text");
  }
  if (key == "deck") {
    if (list_.titled || trimmed.empty()) return std::nullopt;
    const Field field{static_cast<std::size_t>(trimmed.data() - bytes_), false, trimmed};
    std::string title;
    if (std::optional<ListRefusal> refusal = Convert(field, Side::Title, title)) return refusal;
    list_.title = std::move(title);
    list_.titled = true;
    return std::nullopt;
  }
  constexpr std::array<std::string_view, kMetaColumns> kColumnKeys{"guid column", "notetype column",
                                                                   "deck column", "tags column"};
  for (std::size_t i = 0; i < kColumnKeys.size(); ++i) {
    if (key != kColumnKeys[i]) continue;
    std::size_t number = 0;
    for (const char c : trimmed) {
      if (c < '0' || c > '9' || number > kLargestColumn) {
        number = 0;
        break;
      }
      number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (number == 0 || number > kLargestColumn) {
      return RefusalOfLine("#" + key + ": needs a column number from 1 to " +
                           std::to_string(kLargestColumn));
    }
    metaColumns_[i] = number;
  }
  return std::nullopt;
}

// The prompt and the answer are the first two columns that the headers do not give to a guid,
// a note type, a deck or the tags.
void Reader::FindColumns() {
  const auto isMeta = [this](std::size_t column) {
    return std::find(metaColumns_.begin(), metaColumns_.end(), column) != metaColumns_.end();
  };
  promptColumn_ = 1;
  while (isMeta(promptColumn_))
    ++promptColumn_;
  answerColumn_ = promptColumn_ + 1;
  while (isMeta(answerColumn_))
    ++answerColumn_;
}

std::optional<ListRefusal> Reader::Convert(const Field& field, Side side, std::string& out) const {
  const std::optional<Fault> fault = ToCodePage(field.text, side, out);
  if (!fault) return std::nullopt;
  return RefusalAt(FileOffset(bytes_, field, fault->at), fault->reason);
}

// Checks a pair and writes its record where the file's bytes are already read: a record is
// never longer than the line it comes from, but for the last line without a line end, which
// the byte of room after the file is for.
std::optional<ListRefusal> Reader::Pair(const Field& first, const Field& second) {
  const Field& asked = reverse_ ? second : first;
  const Field& expected = reverse_ ? first : second;
  if (std::optional<ListRefusal> refusal = Convert(asked, Side::Prompt, prompt_)) return refusal;
  if (std::optional<ListRefusal> refusal = Convert(expected, Side::Answer, answer_)) {
    return refusal;
  }
  char* record = bytes_ + out_;
  record[0] = static_cast<char>(prompt_.size());
  std::memcpy(record + 1, prompt_.data(), prompt_.size());
  record[1 + prompt_.size()] = static_cast<char>(answer_.size());
  std::memcpy(record + 2 + prompt_.size(), answer_.data(), answer_.size());
  out_ += 2 + prompt_.size() + answer_.size();
  list_.pairs.push_back(record);
  return std::nullopt;
}

// A pair line of the tab or the pipe form, up to end (its line end, a CR before the LF left
// out).
std::optional<ListRefusal> Reader::PlainPair(std::size_t end) {
  std::array<Field, 2> fields{};
  std::size_t found = 0;
  std::size_t column = 1;
  for (std::size_t at = lineStart_; found < fields.size(); ++column) {
    const void* next = std::memchr(bytes_ + at, separator_, end - at);
    const std::size_t stop =
        next == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(next) - bytes_);
    if (column == promptColumn_ || column == answerColumn_) {
      fields[found++] = {at, false, std::string_view(bytes_ + at, stop - at)};
    }
    if (stop == end) break;
    at = stop + 1;
  }
  if (found < fields.size()) {
    return RefusalOfLine("no " + SeparatorName(separator_) + " between the prompt and the answer");
  }
  return Pair(fields[0], fields[1]);
}

// What libcsv hands back while a quoted-form record is fed to it one byte at a time.
struct RecordFields {
  std::size_t fed = 0;  // file offset of the byte being fed (its line end at the record's end)
  std::size_t fieldStart = 0;
  std::size_t column = 1;
  std::size_t promptColumn = 1;
  std::size_t answerColumn = 2;
  std::array<Field, 2> fields{};
  std::array<std::string, 2> texts;
  std::size_t found = 0;
  bool ended = false;
  const char* bytes = nullptr;
};

void FieldEnded(void* data, std::size_t length, void* context) {
  auto& record = *static_cast<RecordFields*>(context);
  if (record.column == record.promptColumn || record.column == record.answerColumn) {
    const std::size_t i = record.found++;
    record.texts[i].assign(static_cast<const char*>(data), length);
    record.fields[i].start = record.fieldStart;
    record.fields[i].quoted = record.bytes[record.fieldStart] == kQuote;
  }
  ++record.column;
  record.fieldStart = record.fed + 1;
}

void RecordEnded(int, void* context) {
  static_cast<RecordFields*>(context)->ended = true;
}

// A record ends only at an LF; a CR before it is left out of the record.
int IsRecordEnd(unsigned char c) {
  return c == '\n';
}

// Every byte of a field is its own: nothing is trimmed.
int IsNoSpace(unsigned char) {
  return 0;
}

// The parser of the quoted forms, made at the first record and kept for the file's others.
csv_parser& Reader::Parser() {
  if (!parserReady_) {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    parserReady_ = true;
    csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
    csv_set_term_func(&parser_, IsRecordEnd);
    csv_set_space_func(&parser_, IsNoSpace);
  }
  return parser_;
}

// A pair record of the comma or the semicolon form, from the start of the line; next is set to
// the start of the line after it. A record may take several lines (a line end in quotes).
std::optional<ListRefusal> Reader::QuotedPair(std::size_t& next) {
  csv_parser& parser = Parser();
  RecordFields record;
  record.fieldStart = lineStart_;
  record.promptColumn = promptColumn_;
  record.answerColumn = answerColumn_;
  record.bytes = bytes_;
  std::size_t at = lineStart_;
  for (; at < size_ && !record.ended; ++at) {
    const bool crBeforeLf = bytes_[at] == '\r' && (at + 1 == size_ || bytes_[at + 1] == '\n');
    if (crBeforeLf) continue;
    record.fed = at;
    if (csv_parse(&parser, bytes_ + at, 1, FieldEnded, RecordEnded, &record) != 1) {
      if (csv_error(&parser) == CSV_ENOMEM) throw std::bad_alloc();
      return RefusalAt(at, bytes_[at] == kQuote ? "a double quote in a field not quoted"
                                                : "text after a closing double quote");
    }
  }
  if (!record.ended && csv_fini(&parser, FieldEnded, RecordEnded, &record) != 0) {
    return RefusalAt(record.fieldStart, "a double quote that is never closed");
  }
  next = at;
  linesTaken_ = static_cast<std::size_t>(std::count(bytes_ + lineStart_, bytes_ + next, '\n'));
  if (record.found < record.fields.size()) {
    return RefusalOfLine("no " + SeparatorName(separator_) + " between the prompt and the answer");
  }
  for (std::size_t i = 0; i < record.fields.size(); ++i)
    record.fields[i].text = record.texts[i];
  return Pair(record.fields[0], record.fields[1]);
}

std::optional<ListRefusal> Reader::Read() {
  if (std::string_view(bytes_, size_).starts_with(kByteOrderMark)) {
    lineStart_ = out_ = kByteOrderMark.size();
  }
  if (std::optional<ListRefusal> refusal = CheckText()) return refusal;
  while (lineStart_ < size_) {
    const std::size_t lineEnd = LineEnd(lineStart_);
    std::size_t next = lineEnd + 1;
    linesTaken_ = lineEnd < size_ ? 1 : 0;
    std::size_t end = lineEnd;
    if (end > lineStart_ && bytes_[end - 1] == '\r') --end;
    const std::string_view content(bytes_ + lineStart_, end - lineStart_);
    std::optional<ListRefusal> refusal;
    if (content.find_first_not_of(" \t") == std::string_view::npos) {
      // A blank line.
    } else if (content.front() == '#') {
      if (!pairsSeen_) refusal = Header(content.substr(1));
    } else {
      if (!pairsSeen_) FindColumns();
      pairsSeen_ = true;
      if (Quoting(separator_)) {
        refusal = QuotedPair(next);
      } else {
        refusal = PlainPair(end);
      }
    }
    if (refusal) return refusal;
    line_ += linesTaken_;
    lineStart_ = next;
  }
  return std::nullopt;
}

// The next number of a seeded sequence (splitmix64): the same seed, the same numbers, on every
// machine.
struct RandomSequence {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // A number below bound (not 0), each as likely as the others.
  std::uint64_t Below(std::uint64_t bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
      const std::uint64_t r = Next();
      if (r >= threshold) return r % bound;
    }
  }
};

}  // namespace

ListPair PairAt(const WordList& list, std::size_t index) {
  const char* record = list.pairs[index];
  const auto promptLength = static_cast<std::uint8_t>(record[0]);
  const char* answer = record + 1 + promptLength;
  return {{record + 1, promptLength}, {answer + 1, static_cast<std::uint8_t>(answer[0])}};
}

std::optional<ListRefusal> ReadWordList(std::unique_ptr<char[]> bytes, std::size_t size,
                                        const ListReading& reading, WordList& list) {
  const std::size_t pairsBefore = list.pairs.size();
  Reader reader(bytes.get(), size, reading, list);
  if (std::optional<ListRefusal> refusal = reader.Read()) {
    list.pairs.resize(pairsBefore);
    return refusal;
  }
  list.buffers.push_back(std::move(bytes));
  if (list.pairs.size() == pairsBefore) return ListRefusal{0, 0, "the list holds no pair"};
  return std::nullopt;
}

char DefaultSeparator(std::string_view path) {
  return Lower(path).ends_with(".csv") ? ',' : '\t';
}

std::string TitleOfFileName(std::string_view path) {
  std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string title;
  for (std::size_t at = 0; at < name.size() && title.size() < kLongestListText;) {
    const Utf8Character character = DecodeUtf8(name, at);
    std::string why;
    const std::optional<std::uint8_t> byte =
        character.valid ? ByteFor(character.code, Side::Title, why) : std::nullopt;
    title += byte ? static_cast<char>(*byte) : '?';
    at += character.length;
  }
  return title;
}

void AddPairs(WordList& list, std::span<const ListPair> pairs, bool reverse) {
  std::size_t bytes = 0;
  for (const ListPair& pair : pairs)
    bytes += 2 + pair.prompt.size() + pair.answer.size();
  auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
  char* record = buffer.get();
  for (const ListPair& pair : pairs) {
    list.pairs.push_back(record);
    for (const std::string_view text :
         {reverse ? pair.answer : pair.prompt, reverse ? pair.prompt : pair.answer}) {
      *record++ = static_cast<char>(text.size());
      record = std::copy(text.begin(), text.end(), record);
    }
  }
  list.buffers.push_back(std::move(buffer));
}

void ChoosePairs(WordList& list, std::optional<std::uint64_t> seed, std::size_t count) {
  const std::size_t kept = std::min(count, list.pairs.size());
  if (seed) {
    RandomSequence random{*seed};
    for (std::size_t i = 0; i < kept; ++i) {
      const std::size_t j = i + static_cast<std::size_t>(random.Below(list.pairs.size() - i));
      std::swap(list.pairs[i], list.pairs[j]);
    }
  }
  list.pairs.resize(kept);
}

}  // namespace lexdrill
