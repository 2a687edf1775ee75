// String values with value semantics, held in the string space.
//
// The string space is one fixed block of kStringSpaceBytes bytes. Each string body lives in
// it once, with a back pointer to the handle that owns it, so the space can be compacted when
// it runs full: freed bodies are squeezed out and the owners are told their new place.
// A StringValue is a variable: assignment gives it its own copy. A TempString is a string
// result that no variable holds yet; at most kTemporaryStrings are held at once. Assigning a
// TempString to a StringValue hands its body over without a copy.
//
// A string that cannot be stored raises "Out of string space" (14); a 21st temporary result
// raises "String formula too complex" (16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lexdrill {

inline constexpr std::size_t kStringSpaceBytes = 16 * 1024;
inline constexpr int kTemporaryStrings = 20;
inline constexpr std::size_t kMaxStringLength = 32767;

// Empties the string space and gives it capacity bytes (at most kStringSpaceBytes). Only
// when no string is held: at start-up, and in tests that want a small space.
void ResetStringSpace(std::size_t capacity = kStringSpaceBytes);
std::size_t StringSpaceInUse();
int TemporariesHeld();

// What both kinds of string share: the place and length of the body.
class StringHandle {
 public:
  std::string_view View() const;
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }

 protected:
  StringHandle() = default;
  ~StringHandle();
  StringHandle(const StringHandle&) = delete;
  StringHandle& operator=(const StringHandle&) = delete;

  // Gives this handle a body of length bytes filled from source; source may lie anywhere,
  // the string space included.
  void CopyIn(std::string_view source);
  // Gives this handle a body of length bytes for the caller to fill.
  char* Reserve(std::size_t length);
  void Release();
  void TakeBodyOf(StringHandle& other);

 private:
  friend struct StringSpaceAccess;
  static constexpr std::uint32_t kNoBody = 0xFFFFFFFF;
  std::uint32_t offset_ = kNoBody;
  std::uint32_t length_ = 0;
};

class TempString;

class StringValue : public StringHandle {
 public:
  StringValue() = default;
  StringValue(const StringValue& other);
  StringValue(StringValue&& other) noexcept;
  StringValue& operator=(const StringValue& other);
  StringValue& operator=(StringValue&& other) noexcept;
  StringValue& operator=(TempString&& result);
  ~StringValue() = default;

  // The variable receives its own copy of bytes.
  void Assign(std::string_view bytes);
};

class TempString : public StringHandle {
 public:
  // A new temporary result holding a copy of bytes.
  explicit TempString(std::string_view bytes);
  TempString(TempString&& other) noexcept;
  TempString& operator=(TempString&&) = delete;
  ~TempString();

  // A new temporary result of length bytes, for the caller to fill before anything else is
  // stored in the string space.
  static TempString OfLength(std::size_t length, char** bytes);

 private:
  TempString();
  friend class StringValue;
  bool holdsSlot_ = false;
};

inline bool operator==(const StringHandle& a, const StringHandle& b) {
  return a.View() == b.View();
}

}  // namespace lexdrill
