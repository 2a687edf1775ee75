// The size of a screen in character cells, rows first, as a terminal gives it: a terminal's
// window, or the text screen drawn on it.
#pragma once

namespace lexdrill::platform {

struct ScreenSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const ScreenSize&) const = default;
};

}  // namespace lexdrill::platform
