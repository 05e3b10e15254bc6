// The 32-bit build's clock reads local time past 2038, as far as the system's calls go.
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace pellowin {
namespace {

TEST(Win32Clock, ReadsAndFindsSecondsPast2038) {
  const std::vector<std::int64_t> instants = InstantsOf(2099, 12, 19, 23, 59, 58);
  ASSERT_EQ(instants.size(), 1u);
  const DateTime t = DateTimeAt(instants[0] + 2);
  EXPECT_EQ(ValueToText(t),
            "2099\xC4\xEA"
            "12\xD4\xC2"
            "20\xC8\xD5");  // 2099年12月20日
}

}  // namespace
}  // namespace pellowin
