// An include along the direction: the item rules using the core's Single. With the items
// layer's include path it compiles.
#include "core/single.h"

lexdrill::Single Probe() {
  return lexdrill::Single{};
}
