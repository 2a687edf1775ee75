#include "platform/system_version.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace lexdrill::platform {

SystemVersion QuerySystemVersion() {
  utsname names{};
  if (uname(&names) != 0) return {};
  char* rest = nullptr;
  SystemVersion version;
  version.major = static_cast<int>(std::strtol(names.release, &rest, 10));
  if (rest != nullptr && *rest == '.')
    version.minor = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
  return version;
}

}  // namespace lexdrill::platform
