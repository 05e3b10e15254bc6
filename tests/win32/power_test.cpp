// The power modes as the system's calls, through the backend's seam; the real session is never
// ended.
#include <gtest/gtest.h>

#include <memory>

#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

// Checks which system call Win32Backend::ExitSystem makes for a mode, with FakePower recording the
// calls in place of the system. The tests set the fake's answers, call the backend and read the
// record back. The last test uses a real PowerSystem, but only to request the shutdown privilege,
// and compares its answer with the process token.
class PowerTest : public ::testing::Test {
 protected:
  PowerTest() {
    auto power = std::make_unique<FakePower>();
    // Taken before the move, which leaves the local pointer null.
    power_ = power.get();
    backend_ = std::make_unique<Win32Backend>(GetModuleHandleW(nullptr), std::move(power));
  }
  FakePower* power_;
  std::unique_ptr<Win32Backend> backend_;
};

TEST_F(PowerTest, EachModeMakesItsOneCallAndForceAddsTheForceFlagToSessionEnds) {
  using Call = FakePower::Call;
  // Force adds EWX_FORCE to modes 1 to 3 and changes nothing for 4 and 5.
  const struct {
    int mode;
    bool force;
    Call call;
  } cases[] = {
      {1, false, {Call::Exit, EWX_POWEROFF, false}},
      {1, true, {Call::Exit, EWX_POWEROFF | EWX_FORCE, false}},
      {2, false, {Call::Exit, EWX_REBOOT, false}},
      {2, true, {Call::Exit, EWX_REBOOT | EWX_FORCE, false}},
      {3, false, {Call::Exit, EWX_LOGOFF, false}},
      {3, true, {Call::Exit, EWX_LOGOFF | EWX_FORCE, false}},
      {4, false, {Call::Suspend, 0, false}},
      {4, true, {Call::Suspend, 0, false}},
      {5, false, {Call::Suspend, 0, true}},
      {5, true, {Call::Suspend, 0, true}},
  };
  // The failing round shows that the call's result is passed on and that the call is not repeated.
  for (bool succeeds : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.force ? " forced" : "")
                                        << (succeeds ? "" : ", the call fails"));
      // All 20 rounds share one fake, so its record starts afresh each time.
      power_->calls.clear();
      power_->privilegeRequests = 0;
      power_->result = succeeds;
      EXPECT_EQ(backend_->ExitSystem(c.mode, c.force), succeeds);
      EXPECT_EQ(power_->privilegeRequests, 1);
      ASSERT_EQ(power_->calls.size(), 1u);
      EXPECT_EQ(power_->calls[0].kind, c.call.kind);
      EXPECT_EQ(power_->calls[0].flags, c.call.flags);
      EXPECT_EQ(power_->calls[0].hibernate, c.call.hibernate);
    }
  }
}

TEST_F(PowerTest, UnknownModesAndAMissingPrivilegeCallNothing) {
  for (int mode : {0, 6, -1}) {
    EXPECT_FALSE(backend_->ExitSystem(mode, true)) << mode;
  }
  // An unknown mode is turned down before the privilege is even requested.
  EXPECT_EQ(power_->privilegeRequests, 0);

  power_->privilegeGranted = false;
  for (int mode = 1; mode <= 5; ++mode) {
    EXPECT_FALSE(backend_->ExitSystem(mode, false)) << mode;
  }
  EXPECT_EQ(power_->privilegeRequests, 5);
  EXPECT_TRUE(power_->calls.empty());
}

// Whether the process token has the shutdown privilege switched on.
bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  PRIVILEGE_SET set{};
  set.PrivilegeCount = 1;
  // The check asks whether the privilege is enabled; a token can hold it switched off.
  set.Control = PRIVILEGE_SET_ALL_NECESSARY;
  LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &set.Privilege[0].Luid);
  BOOL enabled = FALSE;
  PrivilegeCheck(token, &set, &enabled);
  CloseHandle(token);
  return enabled != FALSE;
}

TEST(RealPower, EnablingTheShutdownPrivilegeReportsWhatTheTokenThenHolds) {
  PowerSystem power;  // only the privilege: nothing here ends the session
  const bool granted = power.EnableShutdownPrivilege();
  EXPECT_EQ(ShutdownPrivilegeEnabled(), granted);
  // Asking again once it is enabled must not change the answer.
  EXPECT_EQ(power.EnableShutdownPrivilege(), granted);
}

}  // namespace
}  // namespace pellowin::win32::testing
