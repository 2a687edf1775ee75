// The operating system's version, as start-up checks it.
#pragma once

namespace lexdrill::platform {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

SystemVersion QuerySystemVersion();

}  // namespace lexdrill::platform
