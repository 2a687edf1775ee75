// Whether the user's locale encodes characters as UTF-8.
#pragma once

namespace lexdrill::platform {

bool LocaleIsUtf8();

}  // namespace lexdrill::platform
