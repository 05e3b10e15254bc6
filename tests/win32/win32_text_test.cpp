// The core's GBK texts and the wide API's UTF-16, on Wine's own code pages.
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace pellowin::win32 {
namespace {

TEST(WideAndNarrow, GbkTextsTurnIntoTheirCharactersAndBack) {
  const struct {
    const char* gbk;
    const wchar_t* wide;
  } cases[] = {
      {"\xCA\xE4\xC8\xEB\xCA\xB1", L"\u8F93\u5165\u65F6"},          // 输入时
      {"\xD0\xC5\xCF\xA2\xA3\xBA", L"\u4FE1\u606F\uFF1A"},          // 信息：
      {"C:\\\xC4\xD6\xD6\xD3\\a.mp3", L"C:\\\u95F9\u949F\\a.mp3"},  // C:\闹钟\a.mp3
      {"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wide(c.gbk), c.wide) << c.gbk;
    EXPECT_EQ(Narrow(c.wide), c.gbk) << c.gbk;
  }
}

TEST(WideAndNarrow, CharactersOutsideGbkSurviveTheRoundTripThroughGb18030) {
  CPINFO info;
  if (!GetCPInfo(54936, &info)) {
    // Wine 8 has no GB18030 code page, so texts fall back to GBK and such characters are lost.
    GTEST_SKIP() << "this system has no code page 54936 (GB18030)";
  }
  // é, € and an emoji beyond the basic plane, in a path.
  const std::wstring path = L"C:\\\u00E9\u20AC\U0001F600\\song.mp3";
  const Text narrow = Narrow(path);
  EXPECT_EQ(narrow.find('?'), Text::npos) << "a character was replaced";
  EXPECT_EQ(Wide(narrow), path);
  EXPECT_EQ(Narrow(L"\U0001F600"), "\x94\x39\xFC\x36");
}

}  // namespace
}  // namespace pellowin::win32
