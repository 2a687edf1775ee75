// Upper-casing an answer: a to z, and the 32 lower-case letters of code page 850.
#pragma once

#include <cstdint>

#include "core/string_value.h"

namespace lexdrill {

// The upper-case form of one byte.
std::uint8_t UpperCaseByte(std::uint8_t b);

// A new string of the same length with every byte upper-cased; the argument is unchanged.
TempString UpperCase(const StringHandle& text);

}  // namespace lexdrill
