// The short slices the program's threads ask for: a thread started later inherits them, the
// programs the link starts do not.
#include "platform/linux/short_slice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/linux/link_opener.h"
#include "tests/linux/fixtures.h"

namespace pellowin::linux_desktop {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteScript;

// The slice /proc shows for the process that wrote the text; -1 without one.
long long ProcSlice(const std::string& text) {
  const std::size_t at = text.find("se.slice");
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(text.find(':', at) + 1));
}

TEST(ShortSliceTest, LaterThreadsInheritItAndTheLinksProgramsDoNot) {
  TempDir dir;
  const std::string shown = dir.path() + "/sched";
  WriteScript(dir.path() + "/xdg-open", "cat /proc/self/sched > " + ShellQuote(shown));
  const ScopedEnv path("PATH", dir.path() + ":" + std::getenv("PATH"));
  bool asked = false, opened = false;
  long long own = -1, inherited = -1, afterLink = -1;
  // On a thread of its own, so that the test runner keeps its defaults.
  std::thread([&] {
    asked = AskForShortSlices();
    own = SliceOf();
    std::thread([&] { inherited = SliceOf(); }).join();
    opened = OpenLink("https://vel.test/");
    afterLink = SliceOf();
  }).join();
  ASSERT_TRUE(asked);
  if (own != kShortSliceNs) GTEST_SKIP() << "the kernel has no custom slices";
  EXPECT_EQ(inherited, kShortSliceNs) << "a thread started later has the default";
  ASSERT_TRUE(opened);
  const long long opener = ProcSlice(ReadFile(shown));
  ASSERT_GT(opener, 0) << "no slice in the opener's /proc/self/sched";
  EXPECT_NE(opener, kShortSliceNs) << "the opener got the short slice";
  EXPECT_EQ(afterLink, opener) << "the link's thread kept the short slice";
  EXPECT_NE(SliceOf(), kShortSliceNs) << "the test runner's thread was changed";
}

}  // namespace
}  // namespace pellowin::linux_desktop
