// What the fuzz targets share: a failed check ends the run as a crash, which the fuzzer
// records with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace lexdrill::fuzz {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace lexdrill::fuzz

// A macro only for the text of the condition and its place.
#define FUZZ_CHECK(condition)         \
  ((condition) ? static_cast<void>(0) \
               : ::lexdrill::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
