/*
 * Checks the unit model without a backend, by building it from a window description and asking it
 * questions. Some tests use the real start window, so they also pin down its layout; others build
 * small windows in which one detail decides the result. The focus tests follow one rule from the
 * initial focus to Tab and Shift+Tab: lower tab index first, and among equal indexes the unit
 * later in the description. The property tests then cover defaults and converted, clamped or
 * refused writes, and the last group reads dialog properties back as an open-file request. Tables
 * that write to a model build a new one for each case, so no write carries over.
 */
#include "platform/unit_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/framework.h"
#include "schedule/window_description/window_description.h"

namespace pellowin {
namespace {

using namespace unit;

const WindowSpec& StartWindow() {
  return StartWindowDescription().windows[0];
}

// Sets tabStop for every type, even labels and timers, so that when such a unit is passed over the
// reason is its type and not a missing tab stop.
UnitSpec MakeUnit(UnitId id, UnitType type, int tabIndex = 0) {
  UnitSpec u;
  u.id = id;
  u.type = type;
  u.tabStop = true;
  u.tabIndex = tabIndex;
  return u;
}

// The order of units is the description order, which decides ties between equal tab indexes.
WindowSpec WindowOf(std::vector<UnitSpec> units) {
  WindowSpec window;
  window.id = 1;
  window.units = std::move(units);
  return window;
}

// ---------------------------------------------------------------- initial focus

TEST(UnitModelInitialFocus, StartWindowFocusesChooseSongButton) {
  UnitModel model(StartWindow());
  EXPECT_EQ(model.InitialFocus(), 按钮1);
}

// Units are met from the last in the description to the first, and a later one must have a
// strictly lower index to win. With {2, 1, 1}, unit 3 is met first with 1, unit 2 only ties, and
// unit 1 has 2, so 3 keeps the focus.
TEST(UnitModelInitialFocus, LowerTabIndexWinsAndTiesKeepTheOneMetFirst) {
  const struct {
    const char* name;
    std::vector<int> tabIndexes;  // of units 1, 2, 3 in description order
    UnitId expected;
  } cases[] = {
      {"all equal: the last in description order", {0, 0, 0}, 3},
      {"lowest index, early in the description", {0, 3, 1}, 1},
      {"tie with the one met first", {2, 1, 1}, 3},
      {"higher index met later loses", {5, 4, 9}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UnitSpec> units;
    // Ids run from 1 in description order, so unit id takes tabIndexes[id - 1].
    for (UnitId id = 1; id <= 3; ++id)
      units.push_back(MakeUnit(id, UnitType::Button, c.tabIndexes[id - 1]));
    // A named local declared before the model, so the description outlives the model built from
    // it.
    const WindowSpec window = WindowOf(units);
    UnitModel model(window);
    EXPECT_EQ(model.InitialFocus(), c.expected);
  }
}

// A unit with the lowest tab index, placed before an ordinary button, that must not get the focus
// ahead of it.
TEST(UnitModelInitialFocus, UnitsThatCannotTakeFocusAreSkipped) {
  constexpr UnitId kGroup = 10, kDecoy = 11, kButton = 12;
  const struct {
    const char* name;
    UnitType type;
    // Takes the group as well because one case hides the parent and not the decoy. The lambdas
    // capture nothing, which lets them convert to this plain function pointer.
    void (*adjust)(UnitSpec& decoy, UnitSpec& group);
    bool decoyTakesFocus;
  } cases[] = {
      {"edit box takes it", UnitType::EditBox, [](UnitSpec&, UnitSpec&) {}, true},
      {"hidden", UnitType::Button, [](UnitSpec& d, UnitSpec&) { d.visible = false; }, false},
      {"disabled", UnitType::EditBox, [](UnitSpec& d, UnitSpec&) { d.disabled = true; }, false},
      {"not a tab stop", UnitType::Button, [](UnitSpec& d, UnitSpec&) { d.tabStop = false; },
       false},
      {"inside a hidden group box", UnitType::Button,
       [](UnitSpec& d, UnitSpec& g) {
         // The decoy itself stays visible here; only its parent is hidden, so the model has to
         // look at the parent to rule it out.
         d.parent = kGroup;
         g.visible = false;
       },
       false},
      {"label", UnitType::Label, [](UnitSpec&, UnitSpec&) {}, false},
      {"group box", UnitType::GroupBox, [](UnitSpec&, UnitSpec&) {}, false},
      {"link bar", UnitType::HyperLinker, [](UnitSpec&, UnitSpec&) {}, false},
      {"timer", UnitType::Timer, [](UnitSpec&, UnitSpec&) {}, false},
      {"common dialog", UnitType::CommonDlg, [](UnitSpec&, UnitSpec&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnitSpec group = MakeUnit(kGroup, UnitType::GroupBox, 9);
    group.tabStop = false;
    // Tab index 0 against the button's 5 means the decoy wins whenever it can take the focus. The
    // first case proves that, so the other cases fail if their one change is ignored.
    UnitSpec decoy = MakeUnit(kDecoy, c.type, 0);
    c.adjust(decoy, group);
    const WindowSpec window = WindowOf({group, decoy, MakeUnit(kButton, UnitType::Button, 5)});
    UnitModel model(window);
    const UnitId expected = c.decoyTakesFocus ? kDecoy : kButton;
    EXPECT_EQ(model.InitialFocus(), expected);
    EXPECT_EQ(model.NextFocus(std::nullopt, true), expected);
    // Tab from the button, the last in the order, wraps round: to the decoy if it counts,
    // otherwise back to the button, the only stop left.
    EXPECT_EQ(model.NextFocus(kButton, true), expected);
  }
}

// ---------------------------------------------------------------- Tab order

class UnitModelTabOrder : public ::testing::Test {
 protected:
  UnitModel model{StartWindow()};
  // The expected Tab order of the start window, written out by hand and beginning at the unit that
  // has the initial focus. Adding, removing or moving a button or edit box in the description
  // means changing this list too.
  const std::vector<UnitId> cycle = {按钮1,    编辑框年, 编辑框月, 编辑框日, 编辑框时,
                                     编辑框分, 编辑框秒, 编辑框1,  注销1,    关机1,
                                     重启1,    闹钟,     按钮5,    按钮2,    按钮3};
};

TEST_F(UnitModelTabOrder, TabWalksTheWholeCycleAndWraps) {
  std::optional<UnitId> at = 按钮1;
  // Runs one step per entry, so the last step, 15 % 15 = 0, must land on 按钮1 again. Each result is
  // the start of the next step, which makes the walk depend on the model's own answers.
  for (std::size_t i = 1; i <= cycle.size(); ++i) {
    at = model.NextFocus(at, true);
    EXPECT_EQ(at, cycle[i % cycle.size()]) << "step " << i;
  }
}

TEST_F(UnitModelTabOrder, ShiftTabWalksTheCycleBackwards) {
  std::optional<UnitId> at = 按钮1;
  for (std::size_t i = 1; i <= cycle.size(); ++i) {
    at = model.NextFocus(at, false);
    // Step 1 gives (15 - 1) % 15 = 14, the wrap from the first entry to 按钮3; step 15 gives 0, back
    // at the start.
    EXPECT_EQ(at, cycle[(cycle.size() - i) % cycle.size()]) << "step " << i;
  }
}

// With no unit focused, Tab enters at the first entry and Shift+Tab at the last.
TEST_F(UnitModelTabOrder, FromNothingStartsAtEitherEnd) {
  EXPECT_EQ(model.NextFocus(std::nullopt, true), 按钮1);
  EXPECT_EQ(model.NextFocus(std::nullopt, false), 按钮3);
}

// A unit that is disabled or hidden keeps its place as a starting point although it is no longer a
// destination. From the hidden 编辑框月, Shift+Tab reaches 编辑框年, rather than starting over at an end
// of the cycle.
TEST_F(UnitModelTabOrder, UnitsThatLeftTheOrderAreSkippedAndGoOnFromTheirPlace) {
  const struct {
    UnitId changed;
    int property;
    Value value;
    UnitId from;
    bool forward;
    UnitId expected;
  } cases[] = {
      {关机1, prop::kDisabled, true, 注销1, true, 重启1},
      {关机1, prop::kDisabled, true, 重启1, false, 注销1},
      // 关机1 itself still holds the focus after being disabled.
      {关机1, prop::kDisabled, true, 关机1, true, 重启1},
      {关机1, prop::kDisabled, true, 关机1, false, 注销1},
      {编辑框月, prop::kVisible, false, 编辑框年, true, 编辑框日},
      {编辑框月, prop::kVisible, false, 编辑框月, false, 编辑框年},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "changed " << std::hex << c.changed << " from " << c.from
                                      << (c.forward ? " Tab" : " Shift+Tab"));
    UnitModel changed(StartWindow());
    // Stops the test if the write is refused, since the checks after it mean nothing on an
    // unchanged model.
    ASSERT_TRUE(changed.Set(c.changed, c.property, c.value));
    EXPECT_FALSE(changed.InTabOrder(c.changed));
    EXPECT_EQ(changed.NextFocus(c.from, c.forward), c.expected);
  }
}

// CanHoldFocus and InTabOrder agree for every unit only because nothing in the start window takes
// a button or edit box out of the order; the case table above shows a disabled or hidden one
// leaving it.
TEST_F(UnitModelTabOrder, OnlyButtonsAndEditBoxesCanHoldFocus) {
  for (const UnitSpec& u : StartWindow().units) {
    const bool focusable = u.type == UnitType::Button || u.type == UnitType::EditBox;
    EXPECT_EQ(model.CanHoldFocus(u.id), focusable) << std::hex << u.id;
    EXPECT_EQ(model.InTabOrder(u.id), focusable) << std::hex << u.id;
  }
}

TEST_F(UnitModelTabOrder, HidingAGroupBoxHidesWhatIsInside) {
  EXPECT_TRUE(model.IsShown(超级链接框1));
  model.Set(分组框1, prop::kVisible, false);
  EXPECT_FALSE(model.IsShown(超级链接框1));
  // 按钮1 lies outside the group, so hiding the group must not reach it.
  EXPECT_TRUE(model.IsShown(按钮1));
}

TEST(UnitModelTabIndex, TabIndexComesBeforeDescriptionOrder) {
  const WindowSpec window =
      WindowOf({MakeUnit(1, UnitType::Button, 2), MakeUnit(2, UnitType::EditBox, 0),
                MakeUnit(3, UnitType::Button, 1), MakeUnit(4, UnitType::Button, 0)});
  UnitModel model(window);
  // Units 4 and 2 share index 0, and 4 comes first as the later one in the description; then 3
  // with index 1 and 1 with index 2.
  const std::vector<UnitId> forward = {4, 2, 3, 1};
  for (std::size_t i = 0; i < forward.size(); ++i) {
    // The modulo adds the pair 1 to 4, so the wrap is checked in both directions as well.
    const UnitId next = forward[(i + 1) % forward.size()];
    EXPECT_EQ(model.NextFocus(forward[i], true), next) << "Tab from " << forward[i];
    EXPECT_EQ(model.NextFocus(next, false), forward[i]) << "Shift+Tab from " << next;
  }
}

// ---------------------------------------------------------------- properties

// One unit of each type, all on their defaults.
class UnitModelProperties : public ::testing::Test {
 protected:
  static constexpr UnitId kEdit = 1, kTimer = 2, kDialog = 3, kLabel = 4, kButton = 5;
  // Must stay declared before model: members are initialised in declaration order, and model is
  // built from this one.
  const WindowSpec window =
      WindowOf({MakeUnit(kEdit, UnitType::EditBox), MakeUnit(kTimer, UnitType::Timer),
                MakeUnit(kDialog, UnitType::CommonDlg), MakeUnit(kLabel, UnitType::Label),
                MakeUnit(kButton, UnitType::Button)});
  UnitModel model{window};
};

// Value compares the held type along with the content, so a flag has to read back as the bool true
// and not as the int 1.
TEST_F(UnitModelProperties, Defaults) {
  using namespace prop;
  const struct {
    UnitId unit;
    int property;
    Value expected;
  } cases[] = {
      {kEdit, kContent, Text{}},
      {kEdit, kEditBorder, 1},
      {kEdit, kEditTextColour, Rgb(0, 0, 0)},
      {kEdit, kEditBackColour, Rgb(255, 255, 255)},
      {kTimer, kPeriod, 1000},
      {kDialog, kDialogKind, 0},
      {kDialog, kFileMustExist, true},
      {kDialog, kPathMustExist, true},
      {kDialog, kOverwritePrompt, true},
      {kDialog, kCreatePrompt, false},
      {kDialog, kKeepCurrentDirectory, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model.Get(c.unit, c.property), c.expected)
        << "unit " << c.unit << " property " << c.property;
  }
}

// Ints and bools convert into each other, but text never converts to or from either. A number out
// of range is accepted and clamped, so dialog kind 7 reads as 3, while a refused write leaves the
// old value: the period stays 1000 after "500". A property the unit does not have reads as the int
// 0.
TEST_F(UnitModelProperties, WritesAreConvertedClampedOrRefused) {
  using namespace prop;
  const struct {
    const char* name;
    UnitId unit;
    int property;
    Value written;
    bool accepted;
    Value read;
  } cases[] = {
      {"int to bool", kEdit, kHideSelection, 0, true, false},
      {"non-zero int to bool", kButton, kDisabled, 2, true, true},
      {"bool to int", kEdit, kMaxLength, true, true, 1},
      {"text to int", kTimer, kPeriod, Text("500"), false, 1000},
      {"text to bool", kDialog, kFileMustExist, Text("0"), false, true},
      {"int to text", kLabel, kLabelCaption, 7, false, Text{}},
      {"property of another type", kTimer, kLabelFont, 5, false, 0},
      {"unknown property", kEdit, 40, 5, false, 0},
      {"dialog kind above range", kDialog, kDialogKind, 7, true, 3},
      {"dialog kind below range", kDialog, kDialogKind, -2, true, 0},
      {"dialog kind in range", kDialog, kDialogKind, 2, true, 2},
      {"negative filter index", kDialog, kFilterIndex, -5, true, 0},
      {"filter index", kDialog, kFilterIndex, 4, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnitModel fresh(window);
    EXPECT_EQ(fresh.Set(c.unit, c.property, c.written), c.accepted);
    EXPECT_EQ(fresh.Get(c.unit, c.property), c.read);
  }
}

// The answer is the int 0 even for a property that is a bool on real units.
TEST_F(UnitModelProperties, UnknownUnitReadsAsZeroAndRefusesWrites) {
  EXPECT_FALSE(model.Set(99, prop::kVisible, false));
  EXPECT_EQ(model.Get(99, prop::kVisible), Value{0});
}

// ---------------------------------------------------------------- open-file request

TEST(UnitModelOpenFileRequest, FilterTextBecomesDescriptionPatternPairs) {
  using Filters = std::vector<std::pair<Text, Text>>;
  // The text is cut at each bar and the fields are taken two at a time, ending at the first empty
  // field; blanks at the end are dropped. In "A|*.a||B|*.b" the third field is empty, so B is
  // never reached. The selection is 0 when there are no filters and otherwise 1, even when there
  // are two.
  const struct {
    const char* filter;
    Filters filters;
    int selected;
  } cases[] = {
      {"MP3\xCE\xC4\xBC\xFE|*.mp3" /* MP3文件|*.mp3 */, {{"MP3\xCE\xC4\xBC\xFE", "*.mp3"}}, 1},
      {"", {}, 0},
      {"   ", {}, 0},
      {"A|*.a|B|*.b", {{"A", "*.a"}, {"B", "*.b"}}, 1},
      {"A|*.a||B|*.b", {{"A", "*.a"}}, 1},
      {"A|*.a  ", {{"A", "*.a"}}, 1},
      {"A|*.a|B|*.b||", {{"A", "*.a"}, {"B", "*.b"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    UnitModel model(StartWindow());
    ASSERT_TRUE(model.Set(通用对话框1, prop::kFilter, Text(c.filter)));
    const OpenFileRequest request = OpenFileRequestFrom(model, 通用对话框1);
    EXPECT_EQ(request.filters, c.filters);
    EXPECT_EQ(request.selectedFilter, c.selected);
  }
}

// An empty pattern is an empty field too: nothing after it is a filter.
TEST(UnitModelOpenFileRequest, EmptyPatternEndsTheList) {
  UnitModel model(StartWindow());
  // B has a description but no pattern, so B is dropped along with C and only the complete pair
  // before it remains.
  model.Set(通用对话框1, prop::kFilter, Text("A|*.a|B||C|*.c"));
  const OpenFileRequest request = OpenFileRequestFrom(model, 通用对话框1);
  EXPECT_EQ(request.filters, (std::vector<std::pair<Text, Text>>{{"A", "*.a"}}));
}

TEST(UnitModelOpenFileRequest, PresetFileAndFlagsComeFromTheDialogUnit) {
  UnitModel model(StartWindow());
  model.Set(通用对话框1, prop::kFileName, Text("C:\\songs\\a.mp3"));
  // Changes one flag away from its default, so the request must carry the unit's value, while the
  // other three flags checked still come out at their defaults.
  model.Set(通用对话框1, prop::kFileMustExist, false);
  const OpenFileRequest request = OpenFileRequestFrom(model, 通用对话框1);
  EXPECT_EQ(request.presetFile, "C:\\songs\\a.mp3");
  EXPECT_FALSE(request.fileMustExist);
  EXPECT_TRUE(request.pathMustExist);
  EXPECT_FALSE(request.createPrompt);
  EXPECT_FALSE(request.keepCurrentDirectory);
}

}  // namespace
}  // namespace pellowin
