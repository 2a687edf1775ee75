// The operating system's version, as start-up checks it.
#pragma once

namespace lexdrill::platform {

struct SystemVersion {
  int major = 0;
  int minor = 0;
};

// The kernel's release (major.minor) stands for it: every kernel this program runs on offers
// all the services the run-time uses, and none has a version that start-up turns away.
SystemVersion QuerySystemVersion();

}  // namespace lexdrill::platform
