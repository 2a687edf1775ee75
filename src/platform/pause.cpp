#include "platform/pause.h"

#include <time.h>

namespace lexdrill::platform {

void Pause(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
  const timespec pause{static_cast<time_t>(seconds.count()), static_cast<long>(rest.count())};
  nanosleep(&pause, nullptr);
}

}  // namespace lexdrill::platform
