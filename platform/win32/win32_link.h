#pragma once
// Opens a web address with the shell, and failing that with the browser command registered for
// .htm files.
#include <string>

namespace pellowin::win32 {

bool OpenLink(const std::wstring& address);

}  // namespace pellowin::win32
