// Alone in its file: a build that runs the program in process (the fuzz targets) links its own
// EndProcess in place of this one.
#include "platform/process.h"

#include <cstdlib>

namespace lexdrill::platform {

void EndProcess(int code) {
  std::exit(code);
}

}  // namespace lexdrill::platform
