// The browser's command line built from the open command that the .htm class registers.
#include "platform/win32/browser_command.h"

#include <gtest/gtest.h>

namespace pellowin::win32 {
namespace {

TEST(BrowserCommandLine, CutsAtTheQuotedPlaceholderElseTheBareOneThenAppendsTheAddress) {
  const struct {
    const wchar_t* registered;
    const wchar_t* command;
  } cases[] = {
      // Cut before the opening quote, then a blank of its own: two blanks in all.
      {L"\"C:\\B\\b.exe\" -osint -url \"%1\"", L"\"C:\\B\\b.exe\" -osint -url  https://vel.test/"},
      {L"C:\\b.exe %1", L"C:\\b.exe  https://vel.test/"},
      {L"C:\\b.exe", L"C:\\b.exe https://vel.test/"},
      {L"\"C:\\b.exe\" \"%1\" %1", L"\"C:\\b.exe\"  https://vel.test/"},
      {L"C:\\b.exe -x%1y", L"C:\\b.exe -x https://vel.test/"},
      // A quoted placeholder wins over a bare one before it.
      {L"\"C:\\b.exe\" %1 -url \"%1\"", L"\"C:\\b.exe\" %1 -url  https://vel.test/"},
      // A quote before %1 that does not close right after it is no quoted placeholder.
      {L"\"C:\\b.exe\" \"%1x\"", L"\"C:\\b.exe\" \" https://vel.test/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrowserCommandLine(c.registered, L"https://vel.test/"), c.command)
        << "registered: " << ::testing::PrintToString(std::wstring(c.registered));
  }
}

}  // namespace
}  // namespace pellowin::win32
