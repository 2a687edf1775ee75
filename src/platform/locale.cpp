#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace lexdrill::platform {

bool LocaleIsUtf8() {
  // Asked once; the program itself runs in the C locale.
  static const bool utf8 = [] {
    const bool answer =
        std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C");
    return answer;
  }();
  return utf8;
}

}  // namespace lexdrill::platform
