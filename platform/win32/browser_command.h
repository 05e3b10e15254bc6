#pragma once
// The registered browser's command line for a web address, as the .htm class's open command
// gives it: cut at its "%1" placeholder, then the address appended.
#include <string>

namespace pellowin::win32 {

// Cuts before the opening quote of the first quoted "%1", or else at the first %1, and appends
// one blank and the address; a command line with neither gets the blank and address at its end.
std::wstring BrowserCommandLine(const std::wstring& openCommand, const std::wstring& address);

}  // namespace pellowin::win32
