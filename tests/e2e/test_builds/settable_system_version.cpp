// A test build's system version: taken from LEXDRILL_TEST_SYSTEM_VERSION ("major.minor"), so
// that a test can drive the start-up's version check.
#include <cstdio>
#include <cstdlib>

#include "platform/system_version.h"

namespace lexdrill::platform {

SystemVersion QuerySystemVersion() {
  SystemVersion version{6, 0};
  if (const char* text = std::getenv("LEXDRILL_TEST_SYSTEM_VERSION")) {
    if (std::sscanf(text, "%d.%d", &version.major, &version.minor) != 2) version = {};
  }
  return version;
}

}  // namespace lexdrill::platform
