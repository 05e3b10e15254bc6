/*
 * Builds the command line that opens an address by cutting the open command at its placeholder.
 */
#include "platform/win32/browser_command.h"

namespace pellowin::win32 {

std::wstring BrowserCommandLine(const std::wstring& openCommand, const std::wstring& address) {
  std::wstring command = openCommand;
  if (std::size_t quoted = command.find(L"\"%1\""); quoted != std::wstring::npos) {
    // What follows the placeholder goes too: app "%1" -x with the address u becomes app, two
    // blanks and u.
    command.resize(quoted);
  } else if (std::size_t bare = command.find(L"%1"); bare != std::wstring::npos) {
    command.resize(bare);
  }
  return command + L" " + address;
}

}  // namespace pellowin::win32
