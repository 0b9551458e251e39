// Upper-casing as DOS does it, shared by every build and every layer of the
// platform: letters a-z only, every other byte (accented ones too) stays.
#pragma once

namespace dos {

constexpr int ascii_upper(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

}  // namespace dos
