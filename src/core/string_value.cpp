#include "core/string_value.h"

#include <cstring>

#include "core/errors.h"

namespace lexdrill {

// The string space: bodies one after another from the start, each after a header that names
// its owner (nullptr once freed). New bodies go on top; when the top would pass the capacity,
// the live bodies are slid down over the freed ones first.
struct StringSpaceAccess {
  struct Header {
    StringHandle* owner;
    std::uint32_t blockBytes;
    std::uint32_t unused;
  };
  static constexpr std::size_t kHeaderBytes = sizeof(Header);

  alignas(16) static inline unsigned char arena[kStringSpaceBytes];
  static inline std::size_t capacity = kStringSpaceBytes;
  static inline std::size_t top = 0;
  static inline int temporaries = 0;

  static Header* HeaderOfBody(std::uint32_t bodyOffset) {
    return reinterpret_cast<Header*>(arena + bodyOffset - kHeaderBytes);
  }

  static void Compact() {
    std::size_t to = 0;
    for (std::size_t from = 0; from < top;) {
      Header* header = reinterpret_cast<Header*>(arena + from);
      const std::size_t bytes = header->blockBytes;
      if (header->owner != nullptr) {
        if (to != from) std::memmove(arena + to, arena + from, bytes);
        reinterpret_cast<Header*>(arena + to)->owner->offset_ =
            static_cast<std::uint32_t>(to + kHeaderBytes);
        to += bytes;
      }
      from += bytes;
    }
    top = to;
  }

  // A new body of length bytes owned by owner; its offset is returned, not yet stored in the
  // owner. *pinned, when it points into the string space, is moved along with its body.
  static std::uint32_t Allocate(StringHandle* owner, std::size_t length, const char** pinned) {
    if (length > kMaxStringLength) RaiseError(error::kOutOfStringSpace);
    const std::size_t need = (kHeaderBytes + length + 7) & ~std::size_t{7};
    if (top + need > capacity) {
      const StringHandle* pinOwner = nullptr;
      std::size_t pinDelta = 0;
      const unsigned char* pin = pinned ? reinterpret_cast<const unsigned char*>(*pinned) : nullptr;
      if (pin != nullptr && pin >= arena && pin < arena + top) {
        // Find the body that holds the pinned bytes, to find them again after the move.
        for (std::size_t at = 0; at < top;) {
          Header* header = reinterpret_cast<Header*>(arena + at);
          if (pin < arena + at + header->blockBytes) {
            pinOwner = header->owner;
            pinDelta = static_cast<std::size_t>(pin - (arena + at + kHeaderBytes));
            break;
          }
          at += header->blockBytes;
        }
      }
      Compact();
      if (pinOwner != nullptr) {
        *pinned = reinterpret_cast<const char*>(arena + pinOwner->offset_ + pinDelta);
      }
      if (top + need > capacity) RaiseError(error::kOutOfStringSpace);
    }
    Header* header = reinterpret_cast<Header*>(arena + top);
    header->owner = owner;
    header->blockBytes = static_cast<std::uint32_t>(need);
    header->unused = 0;
    const std::uint32_t body = static_cast<std::uint32_t>(top + kHeaderBytes);
    top += need;
    return body;
  }

  static void Free(std::uint32_t body) {
    Header* header = HeaderOfBody(body);
    header->owner = nullptr;
    if (body - kHeaderBytes + header->blockBytes == top) top = body - kHeaderBytes;
  }
};

using Space = StringSpaceAccess;

void ResetStringSpace(std::size_t capacity) {
  Space::capacity = capacity < kStringSpaceBytes ? capacity : kStringSpaceBytes;
  Space::top = 0;
  Space::temporaries = 0;
}

std::size_t StringSpaceInUse() {
  std::size_t used = 0;
  for (std::size_t at = 0; at < Space::top;) {
    auto* header = reinterpret_cast<Space::Header*>(Space::arena + at);
    if (header->owner != nullptr) used += header->blockBytes;
    at += header->blockBytes;
  }
  return used;
}

int TemporariesHeld() {
  return Space::temporaries;
}

std::string_view StringHandle::View() const {
  if (offset_ == kNoBody) return {};
  return {reinterpret_cast<const char*>(Space::arena + offset_), length_};
}

StringHandle::~StringHandle() {
  Release();
}

void StringHandle::Release() {
  if (offset_ != kNoBody) Space::Free(offset_);
  offset_ = kNoBody;
  length_ = 0;
}

void StringHandle::CopyIn(std::string_view source) {
  if (source.empty()) {
    Release();
    return;
  }
  const char* from = source.data();
  const std::uint32_t body = Space::Allocate(this, source.size(), &from);
  std::memmove(Space::arena + body, from, source.size());
  Release();
  offset_ = body;
  length_ = static_cast<std::uint32_t>(source.size());
}

char* StringHandle::Reserve(std::size_t length) {
  Release();
  if (length == 0) return nullptr;
  offset_ = Space::Allocate(this, length, nullptr);
  length_ = static_cast<std::uint32_t>(length);
  return reinterpret_cast<char*>(Space::arena + offset_);
}

void StringHandle::TakeBodyOf(StringHandle& other) {
  if (&other == this) return;
  Release();
  offset_ = other.offset_;
  length_ = other.length_;
  if (offset_ != kNoBody) Space::HeaderOfBody(offset_)->owner = this;
  other.offset_ = kNoBody;
  other.length_ = 0;
}

StringValue::StringValue(const StringValue& other) {
  CopyIn(other.View());
}

StringValue::StringValue(StringValue&& other) noexcept {
  TakeBodyOf(other);
}

StringValue& StringValue::operator=(const StringValue& other) {
  if (&other != this) CopyIn(other.View());
  return *this;
}

StringValue& StringValue::operator=(StringValue&& other) noexcept {
  TakeBodyOf(other);
  return *this;
}

StringValue& StringValue::operator=(TempString&& result) {
  TakeBodyOf(result);
  if (result.holdsSlot_) {
    result.holdsSlot_ = false;
    --Space::temporaries;
  }
  return *this;
}

void StringValue::Assign(std::string_view bytes) {
  CopyIn(bytes);
}

TempString::TempString() {
  if (Space::temporaries >= kTemporaryStrings) RaiseError(error::kStringFormulaTooComplex);
}

TempString::TempString(std::string_view bytes) : TempString() {
  CopyIn(bytes);
  holdsSlot_ = true;
  ++Space::temporaries;
}

TempString::TempString(TempString&& other) noexcept : holdsSlot_(other.holdsSlot_) {
  TakeBodyOf(other);
  other.holdsSlot_ = false;
}

TempString::~TempString() {
  if (holdsSlot_) --Space::temporaries;
}

TempString TempString::OfLength(std::size_t length, char** bytes) {
  TempString result;
  *bytes = result.Reserve(length);
  result.holdsSlot_ = true;
  ++Space::temporaries;
  return result;
}

}  // namespace lexdrill
