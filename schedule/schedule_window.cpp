#include "schedule/schedule_window.h"

#include "schedule/schedule_match.h"
#include "schedule/window_description/icons.h"
#include "schedule/window_description/texts.h"
#include "schedule/window_description/window_description.h"

namespace pellowin {

using namespace unit;

namespace {

const struct {
  UnitId box;
  const char* prompt;
} kTimeBoxes[] = {
    {编辑框时, texts::kPromptHour},
    {编辑框分, texts::kPromptMinute},
    {编辑框秒, texts::kPromptSecond},
};

// The power-action code and the system's mode number the same actions differently; these are
// the one place that turns one into the other.
constexpr ScheduleWindow::PowerAction kLogOff{注销1, 1, texts::kLogOffArmed, 3};
constexpr ScheduleWindow::PowerAction kShutDown{关机1, 2, texts::kShutDownArmed, 1};
constexpr ScheduleWindow::PowerAction kRestart{重启1, 3, texts::kRestartArmed, 2};
constexpr const ScheduleWindow::PowerAction* kPowerActions[] = {&kLogOff, &kShutDown, &kRestart};

constexpr int kVisualScheme = 3;
constexpr int kAlarmPlays = 3;

}  // namespace

HandlerTable ScheduleWindow::Handlers() {
  auto bind = [this](void (ScheduleWindow::*handler)()) {
    return [this, handler](const EventArgs&) { (this->*handler)(); };
  };
  return {
      {"InitStartWindow", bind(&ScheduleWindow::InitStartWindow)},
      {"ClearHourBox", bind(&ScheduleWindow::ClearHourBox)},
      {"ClearMinuteBox", bind(&ScheduleWindow::ClearMinuteBox)},
      {"ClearSecondBox", bind(&ScheduleWindow::ClearSecondBox)},
      {"ArmLogOff", bind(&ScheduleWindow::ArmLogOff)},
      {"ArmShutDown", bind(&ScheduleWindow::ArmShutDown)},
      {"ArmRestart", bind(&ScheduleWindow::ArmRestart)},
      {"CancelSettings", bind(&ScheduleWindow::CancelSettings)},
      {"PowerActionTick", bind(&ScheduleWindow::PowerActionTick)},
      {"ChooseAlarmSong", bind(&ScheduleWindow::ChooseAlarmSong)},
      {"ArmAlarm", bind(&ScheduleWindow::ArmAlarm)},
      {"ClockTick", bind(&ScheduleWindow::ClockTick)},
      {"MinimizeToTray", bind(&ScheduleWindow::MinimizeToTray)},
      {"RestoreFromTray",
       [this](const EventArgs& args) { RestoreFromTray(args.empty() ? 0 : args[0]); }},
      {"ShowAboutSite", bind(&ScheduleWindow::ShowAboutSite)},
  };
}

Text ScheduleWindow::TextOf(UnitId unit, int property) {
  return AsText(fw_.GetUnitProperty(启动窗口, unit, property));
}

void ScheduleWindow::Write(UnitId unit, int property, Value value) {
  fw_.SetUnitProperty(启动窗口, unit, property, std::move(value));
}

bool ScheduleWindow::IsDisabled(UnitId button) {
  return AsInt(fw_.GetUnitProperty(启动窗口, button, prop::kDisabled)) == 1;
}

// ---------------------------------------------------------------- start and time prompts

void ScheduleWindow::InitStartWindow() {
  const DateTime today = fw_.CurrentDateTime();  // one reading, so the three boxes agree
  Write(编辑框年, prop::kContent, ValueToText(YearOf(today)));
  Write(编辑框月, prop::kContent, ValueToText(MonthOf(today)));
  Write(编辑框日, prop::kContent, ValueToText(DayOf(today)));
  for (const auto& [box, prompt] : kTimeBoxes) Write(box, prop::kContent, Text(prompt));
  fw_.SetVisualStyle(kVisualScheme);
}

void ScheduleWindow::ClearHourBox() {
  Write(编辑框时, prop::kContent, Text{});
}
void ScheduleWindow::ClearMinuteBox() {
  Write(编辑框分, prop::kContent, Text{});
}
void ScheduleWindow::ClearSecondBox() {
  Write(编辑框秒, prop::kContent, Text{});
}

// ---------------------------------------------------------------- arming and cancelling

void ScheduleWindow::ArmLogOff() {
  Arm(kLogOff);
}
void ScheduleWindow::ArmShutDown() {
  Arm(kShutDown);
}
void ScheduleWindow::ArmRestart() {
  Arm(kRestart);
}

// Only a second the schedule can still match is accepted, so that no confirmation is shown
// for an action that would never run.
bool ScheduleWindow::EnteredSecondCanCome(SecondCursor& cursor) {
  const DateTime now = fw_.CurrentDateTime();
  if (!pellowin::EnteredSecondCanCome(fw_, now)) return false;
  cursor.Recheck(now);  // the current second counts, even when its tick has passed
  return true;
}

void ScheduleWindow::Arm(const PowerAction& action) {
  if (!EnteredSecondCanCome(powerSeconds_)) {
    fw_.ShowMessage(texts::kAskForTime, kMessageOk);
    return;
  }
  pendingPowerAction = action.code;
  // Armed before the message: ticks run while it is open, and the second may pass meanwhile.
  Write(action.button, prop::kDisabled, true);
  fw_.ShowMessage(action.confirmation, kMessageOk);
}

void ScheduleWindow::CancelSettings() {
  for (UnitId button : {闹钟, 注销1, 关机1, 重启1}) Write(button, prop::kDisabled, false);
}

// ---------------------------------------------------------------- power-action firing

void ScheduleWindow::PowerActionTick() {
  powerSeconds_.ForEachNewSecond(fw_.CurrentDateTime(), [this](const DateTime& t) {
    if (!ScheduleMatches(fw_, t)) return;
    for (const PowerAction* action : kPowerActions) {
      if (IsDisabled(action->button) && pendingPowerAction == action->code) {
        fw_.ExitSystem(action->exitMode);
      }
    }
  });
}

// ---------------------------------------------------------------- alarm song and arming

void ScheduleWindow::ChooseAlarmSong() {
  Write(通用对话框1, prop::kFilter, Text(texts::kMp3Filter));
  Write(通用对话框1, prop::kDialogKind, 0);
  fw_.ShowCommonDialog(启动窗口, 通用对话框1);
  // A cancelled dialog too: the box gets the path confirmed last, or is emptied.
  Write(编辑框1, prop::kContent, TextOf(通用对话框1, prop::kFileName));
}

void ScheduleWindow::ArmAlarm() {
  if (CompareText(TextOf(编辑框1), "") == 0 || !EnteredSecondCanCome(alarmSeconds_)) {
    fw_.ShowMessage(texts::kAskForSongOrTime, kMessageOk);
    return;
  }
  Write(闹钟, prop::kDisabled, true);  // armed before the message, as the power actions are
  PrepareSong(TextOf(编辑框1));
  fw_.ShowMessage(texts::kAlarmArmed, kMessageOk);
}

// Getting the song ready ahead leaves only the device's opening to the alarm's second.
void ScheduleWindow::PrepareSong(const Text& song) {
  preparedSong_ = song;
  fw_.PrepareMp3(song);
}

// ---------------------------------------------------------------- clock and alarm firing

void ScheduleWindow::ClockTick() {
  const DateTime now = fw_.CurrentDateTime();
  Write(现在时间, prop::kLabelCaption, ValueToText(now));
  // A song box changed while armed gets ready anew; a cancelled alarm lets its song go.
  const Text song = IsDisabled(闹钟) ? TextOf(编辑框1) : Text{};
  if (song != preparedSong_) PrepareSong(song);
  alarmSeconds_.ForEachNewSecond(now, [this](const DateTime& t) {
    if (!IsDisabled(闹钟) || !ScheduleMatches(fw_, t)) return;
    fw_.PlayMp3(kAlarmPlays, TextOf(编辑框1));
  });
}

// ---------------------------------------------------------------- tray and about

void ScheduleWindow::MinimizeToTray() {
  // Without a notification area a hidden window could never come back.
  if (fw_.SetTrayIcon(启动窗口, TrayIconIco())) {
    Write(kWindowUnit, prop::kVisible, false);
  } else {
    fw_.MinimizeWindow(启动窗口);
  }
}

void ScheduleWindow::RestoreFromTray(int action) {
  if (action == tray::kLeftDoubleClick) Write(kWindowUnit, prop::kVisible, true);
}

void ScheduleWindow::ShowAboutSite() {
  fw_.ShowMessage(texts::kAboutText, kMessageExclamation, Text(texts::kAboutTitle));
}

}  // namespace pellowin
