// An include against the direction: the item rules reaching for the terminal's sequences,
// which live in the models beside them. With the items layer's include path it must not
// compile.
#include <string_view>

#include "models/vt_sequences.h"

std::string_view Probe() {
  return lexdrill::vt::kHome;
}
