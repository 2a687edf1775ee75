// The line end of everything the run-time writes out as bytes: reports, the closing prompt,
// the NO87 value and redirected output.
#pragma once

#include <string_view>

namespace lexdrill {

inline constexpr std::string_view kLineEnd = "\r\n";  // CR LF

}  // namespace lexdrill
