#pragma once
// The handlers of the start window, and the state they share.
#include "platform/framework.h"
#include "schedule/second_cursor.h"

namespace pellowin {

class ScheduleWindow {
 public:
  explicit ScheduleWindow(Framework& framework) : fw_(framework) {}

  // Every handler under the name the window description binds it by.
  HandlerTable Handlers();

  void InitStartWindow();
  void ClearHourBox();
  void ClearMinuteBox();
  void ClearSecondBox();

  void ArmLogOff();
  void ArmShutDown();
  void ArmRestart();
  void CancelSettings();

  void PowerActionTick();

  void ChooseAlarmSong();
  void ArmAlarm();

  void ClockTick();

  void MinimizeToTray();
  void RestoreFromTray(int action);
  void ShowAboutSite();

  // 0 none, 1 log off, 2 shut down, 3 restart: the power action armed last.
  int PendingPowerAction() const { return pendingPowerAction; }

  // A power action: its arming button, its code, its confirmation and the system's mode for it.
  struct PowerAction {
    UnitId button;
    int code;
    const char* confirmation;
    int exitMode;
  };

 private:
  void Arm(const PowerAction& action);
  bool EnteredSecondCanCome(SecondCursor& cursor);
  void PrepareSong(const Text& song);

  Text TextOf(UnitId unit, int property = prop::kContent);
  void Write(UnitId unit, int property, Value value);
  bool IsDisabled(UnitId button);

  Framework& fw_;
  int pendingPowerAction = 0;
  Text preparedSong_;  // the path the player was last told to get ready for
  SecondCursor powerSeconds_, alarmSeconds_;
};

}  // namespace pellowin
