// The schedule's handlers under arbitrary box contents, clock readings and clicks. The real
// program runs on the headless backend; a watching backend checks every power request and every
// alarm as it happens, and each tick is checked against what the rules say it should do.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "schedule/schedule_match.h"
#include "schedule/window_description/texts.h"
#include "schedule/window_description/window_description.h"

namespace pellowin {
namespace {

using namespace unit;

[[noreturn]] void Broken(const char* rule) {
  std::fprintf(stderr, "rule broken: %s\n", rule);
  __builtin_trap();
}

void Expect(bool holds, const char* rule) {
  if (!holds) Broken(rule);
}

// --------------------------------------------------------------- the reference match

// The digits a box names, leading zeros aside; nothing when it holds anything but ASCII digits.
std::optional<std::string_view> Significant(std::string_view box) {
  if (box.empty()) return std::nullopt;
  for (char c : box) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::size_t first = 0;
  while (first + 1 < box.size() && box[first] == '0') ++first;
  return box.substr(first);
}

// More than five significant digits name no field a clock has (the year has four): such a box
// matches nothing.
bool ReferenceMatches(std::string_view box, int field) {
  const auto digits = Significant(box);
  return digits && digits->size() <= 5 && *digits == std::to_string(field);
}

std::array<int, 6> LocalFields(std::int64_t instant);

// Whether the boxes name a local second not before now, found through mktime under either
// daylight-saving flag and kept only when the local time of its answer gives the same fields.
bool ReferenceCanCome(const std::array<std::optional<std::string>, 6>& digits, std::int64_t now) {
  std::array<int, 6> v{};
  for (int i = 0; i < 6; ++i) {
    if (!digits[i] || digits[i]->size() > 5) return false;
    v[i] = std::stoi(*digits[i]);
  }
  if (v[0] < 1 || v[0] > 9999) return false;
  for (int dst : {0, 1}) {
    std::tm tm{};
    tm.tm_year = v[0] - 1900;
    tm.tm_mon = v[1] - 1;
    tm.tm_mday = v[2];
    tm.tm_hour = v[3];
    tm.tm_min = v[4];
    tm.tm_sec = v[5];
    tm.tm_isdst = dst;
    const std::int64_t t = std::mktime(&tm);
    if (LocalFields(t) == v && t >= now) return true;
  }
  return false;
}

std::array<int, 6> LocalFields(std::int64_t instant) {
  const auto t = static_cast<std::time_t>(instant);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) Broken("instants stay within what localtime_r can read");
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// --------------------------------------------------------------- the window's parts

constexpr UnitId kDateTimeBoxes[] = {编辑框年, 编辑框月, 编辑框日, 编辑框时, 编辑框分, 编辑框秒};

struct PowerAction {
  UnitId button;
  int code;  // what the window remembers as armed last
  int exitMode;
};
constexpr PowerAction kPowerActions[] = {{注销1, 1, 3}, {关机1, 2, 1}, {重启1, 3, 2}};

// Instants next to what some of the zones below do to the clock: summer time starting and ending
// (Berlin, New York, Lord Howe's half hour), a leap day, a new year, the day Apia skipped, the
// end of 32-bit time.
constexpr std::int64_t kInterestingInstants[] = {
    1711846800, 1729990800, 1709164800, 1704063600, 1325239200,
    1712415600, 1710054000, 0,          2147483647,
};
constexpr const char* kZones[] = {
    "UTC",          "Europe/Berlin",  "America/New_York", "Australia/Lord_Howe",
    "Pacific/Apia", "Asia/Kathmandu",
};

constexpr std::size_t kMaxBox = 64 * 1024;
constexpr int kMaxActions = 48, kLeastActions = 8;

// --------------------------------------------------------------- one run of the program

class Session;

// Hands everything to the headless backend; power requests and alarms go past the session first.
class Watched final : public Backend {
 public:
  Watched(headless::HeadlessBackend& hp, Session& session) : hp_(hp), session_(session) {}
  void Attach(Framework& framework) override { hp_.Attach(framework); }
  void StartServices() override { hp_.StartServices(); }
  void StopServices() override { hp_.StopServices(); }
  std::int64_t Now() override { return hp_.Now(); }
  bool BuildWindow(const UnitModel& model) override { return hp_.BuildWindow(model); }
  void ApplyProperty(UnitId unit, int property) override { hp_.ApplyProperty(unit, property); }
  void ShowWindow(bool shown) override { hp_.ShowWindow(shown); }
  void MinimizeWindow() override { hp_.MinimizeWindow(); }
  void ApplyFocus(UnitId unit) override { hp_.ApplyFocus(unit); }
  void DestroyWindow() override { hp_.DestroyWindow(); }
  void RunLoop() override { hp_.RunLoop(); }
  void PostQuit(int code) override { hp_.PostQuit(code); }
  int ShowMessage(const Text& text, int style, const Text& title) override {
    return hp_.ShowMessage(text, style, title);
  }
  std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) override {
    return hp_.ShowOpenFileDialog(request);
  }
  bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) override {
    return hp_.SetTrayIcon(ico, tip);
  }
  void PlayMp3(int count, const Text& path) override;
  void PrepareMp3(const Text& path) override { hp_.PrepareMp3(path); }
  bool ExitSystem(int mode, bool force) override;
  void SetVisualStyle(int scheme) override { hp_.SetVisualStyle(scheme); }
  void OpenLink(UnitId link, const Text& address) override { hp_.OpenLink(link, address); }
  void ShowFatalBox(const Text& text) override { hp_.ShowFatalBox(text); }
  void PropertyRead(UnitId unit, int property) override { hp_.PropertyRead(unit, property); }

 private:
  headless::HeadlessBackend& hp_;
  Session& session_;
};

// What one timer's handler has been handed so far, by the rules: each second since its previous
// reading, at most the last 60; only the current one at its first tick and after the clock went
// back.
struct TimerWatch {
  explicit TimerWatch(UnitId t) : timer(t) {}
  UnitId timer;
  std::optional<std::int64_t> last;
  std::vector<std::int64_t> seconds;  // of the tick under way
  std::set<std::int64_t> acted;       // seconds acted on since the clock last passed them
  int calls = 0;                      // of the tick under way
};

class Session {
 public:
  explicit Session(FuzzedDataProvider& in) : in_(in) {}

  void Run() {
    const std::int64_t base =
        in_.ConsumeBool() ? in_.ConsumeIntegralInRange<std::int64_t>(-(1LL << 40), 1LL << 40)
                          : in_.PickValueInArray(kInterestingInstants);
    entered_ = base + in_.ConsumeIntegralInRange<std::int64_t>(-2 * 86400, 2 * 86400);
    hp_.SetNow(entered_ - 3 - in_.ConsumeIntegralInRange<std::int64_t>(0, 200));
    hp_.SetExitSystemResult(in_.ConsumeBool());
    hp_.SetSession([this] { Actions(); });
    Watched watched(hp_, *this);
    Expect(RunProgram(watched) == 0, "the session ends the program normally");
  }

  void OnExitSystem(int mode, bool force) {
    Expect(current_ == &power_, "power is requested only by the power-action timer");
    Expect(mode >= 1 && mode <= 3, "the system is asked for mode 1, 2 or 3 only");
    Expect(!force, "the system is never forced");
    const PowerAction* action = nullptr;
    for (const PowerAction& a : kPowerActions) {
      if (a.exitMode == mode) action = &a;
    }
    Expect(action->code == armedLast_, "only the power action armed last is requested");
    Expect(Disabled(action->button), "a power action is requested only while its button is off");
    Acted(power_);
  }

  void OnPlayMp3(int count, const Text& path) {
    Expect(current_ == &alarm_, "the alarm is played only by the clock timer");
    Expect(count == 3, "the alarm plays three times");
    Expect(path == Content(编辑框1), "the alarm plays the song box's path");
    Expect(Disabled(闹钟), "the alarm plays only while armed");
    Acted(alarm_);
  }

 private:
  // ------------------------------------------------------------- reading the window

  const UnitModel& Model() { return hp_.Core().Model(); }
  Text Content(UnitId box) { return AsText(Model().Get(box, prop::kContent)); }
  bool Disabled(UnitId button) { return AsBool(Model().Get(button, prop::kDisabled)); }

  // The six boxes as the reference reads them, once per tick: boxes may hold 64 KiB each.
  std::array<std::optional<std::string>, 6> ReadSchedule() {
    std::array<std::optional<std::string>, 6> digits;
    for (int i = 0; i < 6; ++i) {
      const Text box = Content(kDateTimeBoxes[i]);
      if (auto d = Significant(box)) digits[i] = std::string(*d);
    }
    return digits;
  }

  static bool Names(const std::array<std::optional<std::string>, 6>& digits, std::int64_t t) {
    const auto fields = LocalFields(t);
    for (int i = 0; i < 6; ++i) {
      if (!digits[i] || *digits[i] != std::to_string(fields[i])) return false;
    }
    return true;
  }

  // ------------------------------------------------------------- ticks

  void Tick(TimerWatch& watch) {
    const std::int64_t now = hp_.NowInstant();
    watch.seconds.clear();
    if (!watch.last || now < *watch.last) {
      watch.seconds.push_back(now);
      watch.acted.erase(watch.acted.lower_bound(now), watch.acted.end());  // passed again
    } else if (now > *watch.last) {
      for (std::int64_t t = std::max(*watch.last + 1, now - 59); t <= now; ++t)
        watch.seconds.push_back(t);
    }
    watch.last = now;

    schedule_ = ReadSchedule();
    int named = 0;
    for (std::int64_t t : watch.seconds) named += Names(schedule_, t);
    bool armed = Disabled(闹钟);
    if (&watch == &power_) {
      armed = false;
      for (const PowerAction& a : kPowerActions) {
        if (a.code == armedLast_ && Disabled(a.button)) armed = true;
      }
    }

    TimerWatch* outer = current_;  // a tick may come while a click's message box is open
    current_ = &watch;
    watch.calls = 0;
    hp_.Tick(watch.timer);
    current_ = outer;
    Expect(watch.calls == (armed ? named : 0),
           "each second the boxes name acts once while armed, and no other second acts");
  }

  void Acted(TimerWatch& watch) {
    ++watch.calls;
    for (std::int64_t t : watch.seconds) {
      if (Names(schedule_, t) && watch.acted.insert(t).second) return;
    }
    Broken("a timer acts only on a second the boxes name, once per second");
  }

  void TickBoth(std::int64_t instant) {
    hp_.SetNow(instant);
    Tick(alarm_);  // the clock's timer first, as on the desktop
    Tick(power_);
  }

  // Ticks every second after the current one while the button's message box is open.
  headless::HeadlessBackend::MessageAnswer TicksUnderTheBox(UnitId button, bool arms) {
    const int seconds = in_.ConsumeIntegralInRange(0, 8);
    return [this, seconds, button, arms](const headless::MessageCall&) {
      for (int i = 0; i < seconds; ++i) {
        TickBoth(hp_.NowInstant() + 1);
        Expect(Disabled(button) == arms, "an arming button is off while its confirmation is open");
      }
      return 0;
    };
  }

  // Only a second still to come is armed; the current one is tested again at the next tick,
  // even if its own tick has been.
  bool CanCome() { return ReferenceCanCome(ReadSchedule(), hp_.NowInstant()); }
  void ArmedNow(TimerWatch& watch) {
    const std::int64_t now = hp_.NowInstant();
    if (watch.last && *watch.last >= now) {
      watch.last = now - 1;
      watch.acted.erase(watch.acted.lower_bound(now), watch.acted.end());
    }
  }

  // ------------------------------------------------------------- the user

  // What goes into a box. Choices come from the input's end and read as 0 once it runs out, so
  // the first choice of each is the one that leads somewhere: the entered second's field.
  std::optional<Text> BoxText(int field) {
    const int value = LocalFields(entered_)[field];
    switch (in_.ConsumeIntegralInRange(0, 4)) {
      case 0:
        return std::to_string(value);
      case 1:
        return Text(in_.ConsumeIntegralInRange(1, 4), '0') + std::to_string(value);
      case 2:
        return std::to_string(value + in_.ConsumeIntegralInRange(-1, 1));
      case 3:
        return in_.ConsumeRandomLengthString(kMaxBox);  // anything at all
      default:
        return std::nullopt;  // keeps what it holds
    }
  }

  std::optional<Text> SongText() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return Text("/music/a.mp3");
      case 1:
        return in_.ConsumeRandomLengthString(kMaxBox);
      case 2:
        return Text();
      default:
        return std::nullopt;
    }
  }

  void Edit(UnitId box, const std::optional<Text>& text) {
    if (!text) return;
    hp_.Click(box);  // a time box empties on the focus
    hp_.Core().ContentEdited(box, *text);
    CheckFieldMatches(*text);
  }

  // Against the entered second's fields, and against the number the text's digits name, the one
  // value a text of many zeros or of arbitrary digits can match.
  void CheckFieldMatches(const Text& text) {
    const auto fields = LocalFields(entered_);
    std::vector<int> values(fields.begin(), fields.end());
    if (const auto digits = Significant(text); digits && digits->size() < 10)
      values.push_back(std::stoi(std::string(*digits)));
    for (int value : values) {
      Expect(FieldMatches(text, value) == ReferenceMatches(text, value),
             "FieldMatches agrees with the reference");
    }
  }

  void EditSomeBox() {
    const int box = in_.ConsumeIntegralInRange(0, 6);
    if (box == 6) {
      Edit(编辑框1, SongText());
    } else {
      Edit(kDateTimeBoxes[box], BoxText(box));
    }
  }

  void ArmPower(const PowerAction& action, bool ticksUnderTheBox) {
    const bool enabled = !Disabled(action.button);
    const bool arms = enabled && CanCome();
    if (arms) {
      armedLast_ = action.code;  // before the box: ticks go on under it
      ArmedNow(power_);
    }
    if (enabled && ticksUnderTheBox) hp_.AnswerNextMessage(TicksUnderTheBox(action.button, arms));
    hp_.Click(action.button);
    Expect(Disabled(action.button) == (!enabled || arms),
           "a power button turns off when armed for a second still to come");
  }

  void ArmAlarm(bool ticksUnderTheBox) {
    const bool enabled = !Disabled(闹钟);
    const bool arms = enabled && !Content(编辑框1).empty() && CanCome();
    if (arms) ArmedNow(alarm_);
    if (enabled && ticksUnderTheBox) hp_.AnswerNextMessage(TicksUnderTheBox(闹钟, arms));
    hp_.Click(闹钟);
    Expect(Disabled(闹钟) == (!enabled || arms),
           "the alarm button turns off when armed with a song for a second still to come");
  }

  void Cancel() {
    hp_.Click(按钮5);
    for (UnitId button : {闹钟, 注销1, 关机1, 重启1})
      Expect(!Disabled(button), "cancelling turns every arming button back on");
  }

  // Set-up first: boxes, then arming. Then the actions, the first few even once the input has
  // run out, when each reads as 0: a tick a second on. So a short input already arms and ticks
  // across the entered second, and the fuzzer works from there.
  void Actions() {
    for (int i = 0; i < 6; ++i) Edit(kDateTimeBoxes[i], BoxText(i));
    Edit(编辑框1, SongText());
    if (const int power = in_.ConsumeIntegralInRange(0, 3); power < 3)
      ArmPower(kPowerActions[power], in_.ConsumeBool());
    if (!in_.ConsumeBool()) ArmAlarm(in_.ConsumeBool());
    for (int i = 0; i < kMaxActions && (i < kLeastActions || in_.remaining_bytes() > 0); ++i) {
      const std::int64_t now = hp_.NowInstant();
      switch (in_.ConsumeIntegralInRange(0, 12)) {
        case 0:
          TickBoth(now + 1);
          break;
        case 1:
          TickBoth(now);  // again in the same second
          break;
        case 2:
          TickBoth(entered_ + in_.ConsumeIntegralInRange(-3, 3));
          break;
        case 3:  // late by about the catch-up window
          TickBoth(entered_ + in_.ConsumeIntegralInRange(55, 65));
          break;
        case 4:  // late, or a stall past the catch-up
          TickBoth(now + in_.ConsumeIntegralInRange(2, 130));
          break;
        case 5:  // the clock goes back
          TickBoth(now - in_.ConsumeIntegralInRange(1, 130));
          break;
        case 6:  // one timer alone
          hp_.SetNow(now + in_.ConsumeIntegralInRange(-2, 2));
          Tick(in_.ConsumeBool() ? alarm_ : power_);
          break;
        case 7:
          ArmPower(in_.PickValueInArray(kPowerActions), in_.ConsumeBool());
          break;
        case 8:
          ArmAlarm(in_.ConsumeBool());
          break;
        case 9:
          Cancel();
          break;
        case 10:
          EditSomeBox();
          break;
        case 11:  // the focus alone: a time box empties
          hp_.Click(in_.PickValueInArray(kDateTimeBoxes));
          break;
        default:
          hp_.SetExitSystemResult(in_.ConsumeBool());
          break;
      }
    }
  }

  FuzzedDataProvider& in_;
  headless::HeadlessBackend hp_;
  std::int64_t entered_ = 0;
  int armedLast_ = 0;
  TimerWatch alarm_{时钟1}, power_{时钟注关重};
  TimerWatch* current_ = nullptr;
  std::array<std::optional<std::string>, 6> schedule_;
};

void Watched::PlayMp3(int count, const Text& path) {
  session_.OnPlayMp3(count, path);
  hp_.PlayMp3(count, path);
}

bool Watched::ExitSystem(int mode, bool force) {
  session_.OnExitSystem(mode, force);
  return hp_.ExitSystem(mode, force);
}

}  // namespace
}  // namespace pellowin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  setenv("TZ", in.PickValueInArray(pellowin::kZones), 1);
  tzset();
  pellowin::Session(in).Run();
  return 0;
}
