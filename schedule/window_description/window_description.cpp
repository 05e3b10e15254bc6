/*
 * Builds the start window as data: its settings, its units with their places and texts, and the
 * table that ties a unit's event to a handler's name. Build fills a WindowSpec in that order, then
 * goes over the units again to link boxes to their labels. StartWindowDescription runs it once and
 * hands out the same constant object from then on. The names in the table must match the keys of
 * ScheduleWindow::Handlers, and the handlers read and write units by the ids given here, so a
 * change on one side may need its partner on the other.
 */
#include "schedule/window_description/window_description.h"

#include "schedule/window_description/icons.h"
#include "schedule/window_description/texts.h"

namespace pellowin {
namespace {

using namespace prop;

// The last two numbers are a size, not a right and bottom edge: {392, 16, 104, 24} ends at x 496
// and y 40.
struct Rect {
  int left, top, width, height;
};

// Takes the fields common to all units as plain arguments, so a row of the table cannot leave one
// out; what differs by type goes into settings. The label link is not among them, as Build fills
// it in afterwards.
UnitSpec Unit(Text name, UnitType type, UnitId id, Rect r, UnitId parent, bool visible,
              bool tabStop, Settings settings) {
  UnitSpec desc;
  desc.name = std::move(name);
  desc.type = type;
  desc.id = id;
  desc.left = r.left, desc.top = r.top, desc.width = r.width, desc.height = r.height;
  desc.parent = parent;
  desc.visible = visible;
  desc.tabStop = tabStop;
  desc.settings = std::move(settings);
  return desc;
}

// 12-point 宋体, as the four headings and the clock label store it.
Font SongFont() {
  Font font;
  font.face = "\xCB\xCE\xCC\xE5";
  // Negative, as in a LOGFONT, for the height of the characters and not of the line: 12 points at
  // 96 dots per inch are 12 * 96 / 72 = 16 pixels.
  font.height = -16;
  font.weight = 400;
  font.charset = 134;  // GB2312
  font.isDefault = false;
  return font;
}

// Copies the icon, so the description owns its bytes and does not depend on what the span points
// to.
ByteArray Bytes(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

WindowDescription Build() {
  WindowSpec window;
  // The handlers pass this id with each property they read or write; the window's own properties
  // go under kWindowUnit within it.
  window.id = 启动窗口;
  window.left = 50, window.top = 50;  // stored, never used: the window opens centred
  // The group box at the bottom reaches furthest, to x 504 and y 264 + 40 = 304, so a unit placed
  // beyond that needs these numbers checked too.
  window.width = 507, window.height = 328;
  window.visible = true;
  // With a fixed frame and no maximise box the user cannot resize the window, so the units' fixed
  // rectangles need no new layout.
  window.settings = {
      {kTitle, Text(texts::kWindowTitle)},
      {kBorderKind, 2},  // fixed frame with a title bar
      {kControlBox, true},
      {kMaximizeBox, false},
      {kMinimizeBox, true},
      {kStartPosition, 1},  // centred on the screen
      {kMovable, true},
      {kWindowBackColour, kButtonFace},
      {kWindowIcon, Bytes(WindowIconIco())},
      {kEscCloses, true},
      {kShownInTaskbar, true},
  };
  // Names and captions are GBK bytes, with the readable form beside them. A name ending in a digit
  // is split into two literals, because a hex escape swallows each hex digit after it: "\xA5" and
  // "3" in one literal would read as \xA53. The link bar stands before its parent 分组框1, so code
  // walking the list cannot count on meeting a parent first. The timers and the dialog are not
  // visible. The edit boxes have no settings: InitStartWindow fills the date and time boxes, and
  // the song box starts without a text.
  window.units = {
      Unit("\xB0\xB4\xC5\xA5"
           "3" /* 按钮3 */,
           UnitType::Button, unit::按钮3, {392, 16, 104, 24}, kWindowUnit, true, true,
           {{kButtonCaption,
             Text("\xB9\xD8\xD3\xDAVelmora\xC8\xED\xBC\xFE\xD5\xBE")} /* 关于Velmora软件站 */}),
      Unit("\xB1\xEA\xC7\xA9"
           "10" /* 标签10 */,
           UnitType::Label, unit::标签10, {448, 56, 24, 24}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xC3\xEB")} /* 秒 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xB3\xAC\xBC\xB6\xC1\xB4\xBD\xD3\xBF\xF2"
           "1" /* 超级链接框1 */,
           UnitType::HyperLinker, unit::超级链接框1, {0, 8, 504, 24}, unit::分组框1, true, false,
           {{kLinkCaption, Text(texts::kLinkBarCaption)},
            {kLinkKind, 1},
            {kLinkTarget, Text(texts::kSiteLink)},
            {kNormalColour, Rgb(255, 0, 0)},
            {kVisitedColour, Rgb(0, 0, 255)},
            {kHoverColour, Rgb(0, 255, 0)}}),
      Unit("\xB7\xD6\xD7\xE9\xBF\xF2"
           "1" /* 分组框1 */,
           UnitType::GroupBox, unit::分组框1, {0, 264, 504, 40}, kWindowUnit, true, false, {}),
      Unit("\xB1\xEA\xC7\xA9"
           "9" /* 标签9 */,
           UnitType::Label, unit::标签9, {16, 192, 104, 40}, kWindowUnit, true, false,
           {{kLabelCaption,
             Text("\xC4\xD6\xD6\xD3\xB8\xE8\xC7\xFA\xD1\xA1\xD4\xF1\xA3\xBA")} /* 闹钟歌曲选择： */,
            {kLabelFont, SongFont()},
            {kLabelTextColour, Rgb(192, 96, 0)}}),
      Unit("\xCA\xB1\xD6\xD3\xD7\xA2\xB9\xD8\xD6\xD8" /* 时钟注关重 */, UnitType::Timer,
           unit::时钟注关重, {16, 104, 26, 26}, kWindowUnit, false, false, {{kPeriod, 1000}}),
      Unit("\xB0\xB4\xC5\xA5"
           "2" /* 按钮2 */,
           UnitType::Button, unit::按钮2, {392, 104, 104, 24}, kWindowUnit, true, true,
           {{kButtonCaption, Text("\xD7\xEE\xD0\xA1\xBB\xAF\xB5\xBD\xCF\xB5\xCD\xB3\xCD\xD0\xC5"
                                  "\xCC")} /* 最小化到系统托盘 */}),
      Unit("\xB0\xB4\xC5\xA5"
           "5" /* 按钮5 */,
           UnitType::Button, unit::按钮5, {120, 144, 80, 40}, kWindowUnit, true, true,
           {{kButtonCaption, Text("\xC8\xA1\xCF\xFB\xC9\xE8\xD6\xC3")} /* 取消设置 */}),
      Unit("\xB1\xEA\xC7\xA9"
           "8" /* 标签8 */,
           UnitType::Label, unit::标签8, {16, 232, 88, 24}, kWindowUnit, true, false,
           {{kLabelCaption,
             Text("\xB8\xE8\xC7\xFA\xCE\xC4\xBC\xFE\xC2\xB7\xBE\xB6\xA3\xBA")} /* 歌曲文件路径： */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xC4\xD6\xD6\xD3" /* 闹钟 */, UnitType::Button, unit::闹钟, {16, 144, 80, 40},
           kWindowUnit, true, true,
           {{kButtonCaption, Text("\xBF\xAA\xC6\xF4\xC4\xD6\xD6\xD3")} /* 开启闹钟 */}),
      Unit("\xD6\xD8\xC6\xF4"
           "1" /* 重启1 */,
           UnitType::Button, unit::重启1, {408, 144, 72, 40}, kWindowUnit, true, true,
           {{kButtonCaption, Text("\xD6\xD8\xC6\xF4")} /* 重启 */}),
      Unit("\xB9\xD8\xBB\xFA"
           "1" /* 关机1 */,
           UnitType::Button, unit::关机1, {320, 144, 72, 40}, kWindowUnit, true, true,
           {{kButtonCaption, Text("\xB9\xD8\xBB\xFA")} /* 关机 */}),
      Unit("\xD7\xA2\xCF\xFA"
           "1" /* 注销1 */,
           UnitType::Button, unit::注销1, {224, 144, 72, 40}, kWindowUnit, true, true,
           {{kButtonCaption, Text("\xD7\xA2\xCF\xFA")} /* 注销 */}),
      Unit("\xCD\xA8\xD3\xC3\xB6\xD4\xBB\xB0\xBF\xF2"
           "1" /* 通用对话框1 */,
           UnitType::CommonDlg, unit::通用对话框1, {112, 16, 26, 26}, kWindowUnit, false, false,
           {}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2"
           "1" /* 编辑框1 */,
           UnitType::EditBox, unit::编辑框1, {112, 232, 240, 24}, kWindowUnit, true, true, {}),
      Unit("\xB1\xEA\xC7\xA9"
           "7" /* 标签7 */,
           UnitType::Label, unit::标签7, {16, 16, 128, 24}, kWindowUnit, true, false,
           {{kLabelCaption,
             Text("\xC9\xE8\xD6\xC3\xC4\xD6\xD6\xD3\xCA\xB1\xBC\xE4\xA3\xBA")} /* 设置闹钟时间： */,
            {kLabelFont, SongFont()},
            {kLabelTextColour, Rgb(192, 96, 0)}}),
      Unit("\xB1\xEA\xC7\xA9"
           "6" /* 标签6 */,
           UnitType::Label, unit::标签6, {64, 104, 72, 24}, kWindowUnit, true, false,
           {{kLabelCaption,
             Text("\xCF\xD6\xD4\xDA\xCA\xB1\xBC\xE4\xCA\xC7\xA3\xBA")} /* 现在时间是： */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xCA\xB1\xD6\xD3"
           "1" /* 时钟1 */,
           UnitType::Timer, unit::时钟1, {360, 16, 26, 26}, kWindowUnit, false, false,
           {{kPeriod, 1000}}),
      Unit("\xCF\xD6\xD4\xDA\xCA\xB1\xBC\xE4" /* 现在时间 */, UnitType::Label, unit::现在时间,
           {176, 104, 208, 24}, kWindowUnit, true, false,
           {{kLabelCaption,
             Text("\xCF\xD6\xD4\xDA\xB1\xEA\xD7\xBC\xCA\xB1\xBC\xE4")} /* 现在标准时间 */,
            {kLabelFont, SongFont()},
            {kLabelTextColour, Rgb(255, 0, 0)}}),
      Unit("\xB1\xEA\xC7\xA9"
           "5" /* 标签5 */,
           UnitType::Label, unit::标签5, {179, 55, 16, 25}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xD4\xC2")} /* 月 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xB1\xEA\xC7\xA9"
           "4" /* 标签4 */,
           UnitType::Label, unit::标签4, {123, 55, 13, 25}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xC4\xEA")} /* 年 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xB1\xEA\xC7\xA9"
           "3" /* 标签3 */,
           UnitType::Label, unit::标签3, {16, 55, 48, 25}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xC7\xEB\xC9\xE8\xD6\xC3")} /* 请设置 */,
            {kLabelFont, SongFont()},
            {kLabelTextColour, Rgb(255, 0, 0)}}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xC3\xEB" /* 编辑框秒 */, UnitType::EditBox, unit::编辑框秒,
           {395, 56, 45, 24}, kWindowUnit, true, true, {}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xB7\xD6" /* 编辑框分 */, UnitType::EditBox, unit::编辑框分,
           {327, 56, 49, 24}, kWindowUnit, true, true, {}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xCA\xB1" /* 编辑框时 */, UnitType::EditBox, unit::编辑框时,
           {251, 56, 53, 24}, kWindowUnit, true, true, {}),
      Unit("\xB1\xEA\xC7\xA9"
           "2" /* 标签2 */,
           UnitType::Label, unit::标签2, {379, 55, 16, 25}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xB7\xD6")} /* 分 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xB1\xEA\xC7\xA9"
           "1" /* 标签1 */,
           UnitType::Label, unit::标签1, {307, 56, 29, 24}, kWindowUnit, true, false,
           {{kLabelCaption, Text("\xCA\xB1")} /* 时 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xD0\xA1\xCA\xB1" /* 小时 */, UnitType::Label, unit::小时, {235, 55, 24, 25},
           kWindowUnit, true, false,
           {{kLabelCaption, Text("\xC8\xD5")} /* 日 */,
            {kLabelFont, Font{}},
            {kLabelTextColour, Rgb(0, 0, 0)}}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xC8\xD5" /* 编辑框日 */, UnitType::EditBox, unit::编辑框日,
           {200, 55, 32, 25}, kWindowUnit, true, true, {}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xD4\xC2" /* 编辑框月 */, UnitType::EditBox, unit::编辑框月,
           {143, 55, 32, 25}, kWindowUnit, true, true, {}),
      Unit("\xB1\xE0\xBC\xAD\xBF\xF2\xC4\xEA" /* 编辑框年 */, UnitType::EditBox, unit::编辑框年,
           {75, 56, 53, 24}, kWindowUnit, true, true, {}),
      Unit("\xB0\xB4\xC5\xA5"
           "1" /* 按钮1 */,
           UnitType::Button, unit::按钮1, {376, 232, 104, 24}, kWindowUnit, true, true,
           {{kButtonCaption,
             Text("\xD1\xA1\xD4\xF1\xC4\xD6\xD6\xD3\xB8\xE8\xC7\xFA")} /* 选择闹钟歌曲 */}),
  };
  // The compiler cannot check these names, so a handler renamed in one place must be renamed in
  // the other. The two timers are separate: 时钟注关重 drives the power actions, 时钟1 the clock label
  // and the alarm, each with its own SecondCursor. Focus empties a time box whatever it holds,
  // prompt or number; the date boxes have no such row and keep the date they were given.
  // RestoreFromTray is the one handler that uses the event's arguments.
  window.bindings = {
      {kWindowUnit, event::kCreated, "InitStartWindow"},
      {kWindowUnit, event::kTrayIcon, "RestoreFromTray"},
      {unit::按钮3, event::kClicked, "ShowAboutSite"},
      {unit::按钮2, event::kClicked, "MinimizeToTray"},
      {unit::按钮5, event::kClicked, "CancelSettings"},
      {unit::闹钟, event::kClicked, "ArmAlarm"},
      {unit::重启1, event::kClicked, "ArmRestart"},
      {unit::关机1, event::kClicked, "ArmShutDown"},
      {unit::注销1, event::kClicked, "ArmLogOff"},
      {unit::按钮1, event::kClicked, "ChooseAlarmSong"},
      {unit::时钟注关重, event::kElapsed, "PowerActionTick"},
      {unit::时钟1, event::kElapsed, "ClockTick"},
      {unit::编辑框秒, event::kGotFocus, "ClearSecondBox"},
      {unit::编辑框分, event::kGotFocus, "ClearMinuteBox"},
      {unit::编辑框时, event::kGotFocus, "ClearHourBox"},
  };
  // Each box is named by the label beside it: 小时 shows 日.
  const std::pair<UnitId, UnitId> labels[] = {
      {unit::编辑框年, unit::标签4}, {unit::编辑框月, unit::标签5}, {unit::编辑框日, unit::小时},
      {unit::编辑框时, unit::标签1}, {unit::编辑框分, unit::标签2}, {unit::编辑框秒, unit::标签10},
      {unit::编辑框1, unit::标签8},
  };
  // Units are found by id and not by position, so the list above can be reordered freely. For
  // example, the unit 编辑框日 gets 小时 as its label; a unit without a pair is left as it is.
  for (UnitSpec& u : window.units) {
    for (const auto& [box, label] : labels) {
      if (u.id == box) u.labelledBy = label;
    }
  }
  // The window is copied here, so the label links have to be in place before this line.
  return {{window}};
}

}  // namespace

const WindowDescription& StartWindowDescription() {
  // Built at the first call, and once only even if several threads arrive together. The object
  // lives until the program ends, so callers may keep the reference.
  static const WindowDescription description = Build();
  return description;
}

}  // namespace pellowin
