/*
 * Pins the start window's description to literal expectations: sizes, positions, bindings, fonts,
 * colours and exact text bytes. Some tests read the unit specs directly or through a UnitModel
 * built from them, so they see values before any handler has run. The fixture tests instead start
 * a Framework on a headless backend, load the window, and then read its live model or press units
 * and inspect the calls the backend recorded. Chinese text is compared as GBK bytes, two per
 * character, with the readable form in a comment beside it.
 */
#include "schedule/window_description/window_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/framework.h"
#include "platform/headless/headless_backend.h"
#include "platform/unit_model.h"
#include "schedule/schedule_window.h"

namespace pellowin {
namespace {

using namespace unit;

// Needs at least one window in the description, because index 0 is taken without a check.
const WindowSpec& StartWindow() {
  return StartWindowDescription().windows[0];
}

// Finds a unit by id. A missing id records a non-fatal failure and yields the first unit, so the
// caller keeps a valid reference and runs on; later mismatches in that test may then describe the
// wrong unit. The unit list must not be empty.
const UnitSpec& Described(UnitId id) {
  const auto& units = StartWindow().units;
  auto it =
      std::find_if(units.begin(), units.end(), [id](const UnitSpec& u) { return u.id == id; });
  EXPECT_NE(it, units.end()) << std::hex << id;
  return it == units.end() ? units.front() : *it;
}

// ---------------------------------------------------------------- units and bindings

TEST(WindowDescriptionBindings, EveryHandlerIsBoundExactlyOnce) {
  headless::HeadlessBackend backend;
  Framework framework(backend, StartWindowDescription());
  ScheduleWindow window(framework);
  std::map<std::string, int> boundTimes;
  // Starting each name at zero makes a handler that no binding mentions show up as 0 in the last
  // loop, instead of going unnoticed.
  for (const auto& [name, handler] : window.Handlers()) boundTimes[name] = 0;

  ASSERT_EQ(StartWindowDescription().windows.size(), 1u);
  EXPECT_EQ(StartWindow().units.size(), 32u);
  ASSERT_EQ(StartWindow().bindings.size(), 15u);
  // Keyed on unit and event together: one unit may have several bindings, provided that their
  // events differ.
  std::set<std::pair<UnitId, int>> events;
  for (const Binding& binding : StartWindow().bindings) {
    auto it = boundTimes.find(binding.handler);
    if (it == boundTimes.end()) {
      ADD_FAILURE() << "no handler named " << binding.handler;
      // Skips the increment, which would dereference the end iterator, yet still lets the
      // remaining bindings be checked.
      continue;
    }
    ++it->second;
    EXPECT_TRUE(events.insert({binding.unit, binding.event}).second)
        << binding.handler << " shares its event with another binding";
  }
  for (const auto& [name, times] : boundTimes) EXPECT_EQ(times, 1) << name;
}

// ---------------------------------------------------------------- the window itself

TEST(WindowDescriptionWindow, Settings) {
  const WindowSpec& window = StartWindow();
  EXPECT_EQ(window.id, 0x52010001u);
  EXPECT_EQ(window.width, 507);
  EXPECT_EQ(window.height, 328);
  UnitModel model(window);
  using namespace prop;
  // Pellowin - Velmora软件站|vel.test
  EXPECT_EQ(AsText(model.Get(kWindowUnit, kTitle)),
            "Pellowin - Velmora\xC8\xED\xBC\xFE\xD5\xBE|vel.test");
  // Value is a variant, so equality needs the same alternative as well as the same content: an int
  // 1 would not match true.
  EXPECT_EQ(model.Get(kWindowUnit, kBorderKind), Value{2});
  EXPECT_EQ(model.Get(kWindowUnit, kMaximizeBox), Value{false});
  EXPECT_EQ(model.Get(kWindowUnit, kMinimizeBox), Value{true});
  EXPECT_EQ(model.Get(kWindowUnit, kEscCloses), Value{true});
  EXPECT_EQ(model.Get(kWindowUnit, kStartPosition), Value{1});
}

// ---------------------------------------------------------------- texts

// The texts as the running window holds and shows them.
class WindowDescriptionTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone is fixed before the framework starts, so local times don't depend on the machine.
    // tzset makes the C library pick up the new value. TZ belongs to the process and stays set for
    // tests that run later in it.
    setenv("TZ", "UTC", 1);
    tzset();
    framework.SetHandlers(window.Handlers());
    framework.StartFramework();
    framework.LoadStartWindow(启动窗口);
  }
  Text Read(UnitId unit, int property) { return AsText(framework.Model().Get(unit, property)); }

  // Declaration order matters: framework is built on backend and window on framework, and
  // destruction runs in reverse.
  headless::HeadlessBackend backend;
  Framework framework{backend, StartWindowDescription()};
  ScheduleWindow window{framework};
};

TEST_F(WindowDescriptionTexts, TimePrompts) {
  const struct {
    UnitId box;
    const char* bytes;
  } cases[] = {
      {编辑框时, "\xCA\xE4\xC8\xEB\xCA\xB1"},  // 输入时
      {编辑框分, "\xCA\xE4\xC8\xEB\xB7\xD6"},  // 输入分
      {编辑框秒, "\xCA\xE4\xC8\xEB\xC3\xEB"},  // 输入秒
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.box, prop::kContent), c.bytes) << std::hex << c.box;
}

TEST_F(WindowDescriptionTexts, LinkBar) {
  const Text caption = Read(超级链接框1, prop::kLinkCaption);
  // Velmora软件站 <US>(vel.test) 与你分享一切精品软件    | Velmora软件站分享 | 欢迎传播
  EXPECT_EQ(
      caption,
      "Velmora\xC8\xED\xBC\xFE\xD5\xBE \x1F(vel.test) \xD3\xEB\xC4\xE3\xB7\xD6\xCF\xED\xD2\xBB"
      "\xC7\xD0\xBE\xAB\xC6\xB7\xC8\xED\xBC\xFE    | Velmora\xC8\xED\xBC\xFE\xD5\xBE\xB7\xD6"
      "\xCF\xED | \xBB\xB6\xD3\xAD\xB4\xAB\xB2\xA5");
  // Counts bytes, not characters: each Chinese character contributes two, and the separator
  // written <US> above is the single byte 0x1F.
  EXPECT_EQ(caption.size(), 80u);
  EXPECT_EQ(caption.find('\x1F'), std::string("Velmora\xC8\xED\xBC\xFE\xD5\xBE ").size());
  const std::size_t bar = caption.find('|');
  ASSERT_NE(bar, Text::npos);
  // Keeps the unsigned subtractions below from wrapping. Here the first bar is at byte 50, so
  // bytes 46 to 49 must be spaces and byte 45 must not be, which means exactly four.
  ASSERT_GE(bar, 5u);
  EXPECT_EQ(caption.substr(bar - 4, 4), "    ");
  EXPECT_NE(caption[bar - 5], ' ');

  backend.PressLink(超级链接框1);
  const auto links = backend.CallsOf<headless::LinkCall>();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].address, "https://vel.test/");
}

TEST_F(WindowDescriptionTexts, AboutMessage) {
  backend.Click(按钮3);
  const auto messages = backend.CallsOf<headless::MessageCall>();
  ASSERT_EQ(messages.size(), 1u);
  // Velmora软件站|vel.test 提供分享!<CR LF>详细操作和更多Velmora原创作品请登陆:vel.test
  EXPECT_EQ(
      messages[0].text,
      "Velmora\xC8\xED\xBC\xFE\xD5\xBE|vel.test \xCC\xE1\xB9\xA9\xB7\xD6\xCF\xED!\r\n"
      "\xCF\xEA\xCF\xB8\xB2\xD9\xD7\xF7\xBA\xCD\xB8\xFC\xB6\xE0Velmora\xD4\xAD\xB4\xB4\xD7\xF7"
      "\xC6\xB7\xC7\xEB\xB5\xC7\xC2\xBD:vel.test");
  EXPECT_EQ(messages[0].title, "Velmora\xCC\xE1\xCA\xBE");  // Velmora提示
}

// ---------------------------------------------------------------- units

// 12-point 宋体, or the system's control font.
enum class FontKind { Song, System };

TEST(WindowDescriptionUnits, PlacesCaptionsFontsAndColours) {
  using namespace prop;
  // Marks a property that a row doesn't check; the value beside it is then ignored. An empty
  // caption with a real property, as for 分组框1, is still compared.
  constexpr int kNone = -1;
  const struct {
    UnitId id;
    UnitType type;
    int left, top, width, height;
    UnitId parent;
    int captionProperty;
    const char* caption;
    int fontProperty;
    FontKind font;
    int colourProperty;
    Colour colour;
  } cases[] = {
      {按钮3, UnitType::Button, 392, 16, 104, 24, kWindowUnit, kButtonCaption,
       "\xB9\xD8\xD3\xDAVelmora\xC8\xED\xBC\xFE\xD5\xBE" /* 关于Velmora软件站 */, kButtonFont,
       FontKind::System, kNone, 0},
      {超级链接框1, UnitType::HyperLinker, 0, 8, 504, 24, 分组框1, kNone, "", kLinkFont,
       FontKind::System, kNormalColour, Rgb(255, 0, 0)},
      {分组框1, UnitType::GroupBox, 0, 264, 504, 40, kWindowUnit, kGroupCaption, "", kNone,
       FontKind::System, kNone, 0},
      {标签9, UnitType::Label, 16, 192, 104, 40, kWindowUnit, kLabelCaption,
       "\xC4\xD6\xD6\xD3\xB8\xE8\xC7\xFA\xD1\xA1\xD4\xF1\xA3\xBA" /* 闹钟歌曲选择： */, kLabelFont,
       FontKind::Song, kLabelTextColour, Rgb(192, 96, 0)},
      {标签7, UnitType::Label, 16, 16, 128, 24, kWindowUnit, kLabelCaption,
       "\xC9\xE8\xD6\xC3\xC4\xD6\xD6\xD3\xCA\xB1\xBC\xE4\xA3\xBA" /* 设置闹钟时间： */, kLabelFont,
       FontKind::Song, kLabelTextColour, Rgb(192, 96, 0)},
      {现在时间, UnitType::Label, 176, 104, 208, 24, kWindowUnit, kLabelCaption,
       "\xCF\xD6\xD4\xDA\xB1\xEA\xD7\xBC\xCA\xB1\xBC\xE4" /* 现在标准时间 */, kLabelFont,
       FontKind::Song, kLabelTextColour, Rgb(255, 0, 0)},
      {标签3, UnitType::Label, 16, 55, 48, 25, kWindowUnit, kLabelCaption,
       "\xC7\xEB\xC9\xE8\xD6\xC3" /* 请设置 */, kLabelFont, FontKind::Song, kLabelTextColour,
       Rgb(255, 0, 0)},
      {标签8, UnitType::Label, 16, 232, 88, 24, kWindowUnit, kLabelCaption,
       "\xB8\xE8\xC7\xFA\xCE\xC4\xBC\xFE\xC2\xB7\xBE\xB6\xA3\xBA" /* 歌曲文件路径： */, kLabelFont,
       FontKind::System, kLabelTextColour, Rgb(0, 0, 0)},
      {编辑框1, UnitType::EditBox, 112, 232, 240, 24, kWindowUnit, kContent, "", kEditFont,
       FontKind::System, kEditTextColour, Rgb(0, 0, 0)},
      {按钮1, UnitType::Button, 376, 232, 104, 24, kWindowUnit, kButtonCaption,
       "\xD1\xA1\xD4\xF1\xC4\xD6\xD6\xD3\xB8\xE8\xC7\xFA" /* 选择闹钟歌曲 */, kButtonFont,
       FontKind::System, kNone, 0},
  };
  UnitModel model(StartWindow());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.id);
    const UnitSpec& u = Described(c.id);
    EXPECT_EQ(u.type, c.type);
    EXPECT_EQ(u.left, c.left);
    EXPECT_EQ(u.top, c.top);
    EXPECT_EQ(u.width, c.width);
    EXPECT_EQ(u.height, c.height);
    EXPECT_EQ(u.parent, c.parent);
    if (c.captionProperty != kNone) {
      EXPECT_EQ(AsText(model.Get(c.id, c.captionProperty)), c.caption);
    }
    if (c.fontProperty != kNone) {
      // The copy must be named, since get_if returns a pointer into it that is used below.
      const Value stored = model.Get(c.id, c.fontProperty);
      const Font* font = std::get_if<Font>(&stored);
      // Being fatal, this prevents a null dereference but also ends the test, leaving later rows
      // unchecked.
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->isDefault, c.font == FontKind::System);
      if (c.font == FontKind::Song) {
        EXPECT_EQ(font->face, "\xCB\xCE\xCC\xE5");  // 宋体
        // 12 points at 96 dpi is 12 * 96 / 72 = 16 pixels; by Windows convention a negative height
        // measures the character, not the cell.
        EXPECT_EQ(font->height, -16);
      }
    }
    if (c.colourProperty != kNone) {
      EXPECT_EQ(model.Get(c.id, c.colourProperty), Value{c.colour});
    }
  }
}

TEST(WindowDescriptionUnits, TimersAndTheDialogAreHiddenAndSkippedByTab) {
  for (UnitId id : {时钟1, 时钟注关重, 通用对话框1}) {
    const UnitSpec& u = Described(id);
    EXPECT_FALSE(u.visible) << std::hex << id;
    EXPECT_FALSE(u.tabStop) << std::hex << id;
  }
  EXPECT_EQ(Described(时钟1).type, UnitType::Timer);
  EXPECT_EQ(Described(时钟注关重).type, UnitType::Timer);
  EXPECT_EQ(Described(通用对话框1).type, UnitType::CommonDlg);
}

// Units drawn earlier cover those after them where they overlap.
TEST(WindowDescriptionUnits, ThreeOverlapsCoverTheUnitsAfterThem) {
  const struct {
    UnitId over, under;
    // Both columns are inclusive: 123 to 127 is an overlap five pixels wide.
    int firstColumn, lastColumn;
  } cases[] = {
      {标签4, 编辑框年, 123, 127},
      {编辑框分, 标签1, 327, 335},
      {编辑框时, 小时, 251, 258},
  };
  const auto& units = StartWindow().units;
  // Both iterators come from the same list, so comparing them compares drawing order.
  auto position = [&](UnitId id) {
    return std::find_if(units.begin(), units.end(), [id](const UnitSpec& u) { return u.id == id; });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.over << " over " << c.under);
    const UnitSpec& a = Described(c.over);
    const UnitSpec& b = Described(c.under);
    EXPECT_LT(position(c.over), position(c.under));
    EXPECT_EQ(std::max(a.left, b.left), c.firstColumn);
    // Left plus width is one past the last column, hence the -1: a smaller right edge of 128 gives
    // 127.
    EXPECT_EQ(std::min(a.left + a.width, b.left + b.width) - 1, c.lastColumn);
    // Strict, so units whose edges merely touch vertically don't count as overlapping.
    EXPECT_LT(std::max(a.top, b.top), std::min(a.top + a.height, b.top + b.height));
  }
}

}  // namespace
}  // namespace pellowin
