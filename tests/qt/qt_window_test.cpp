// The start window as Qt draws it: where the units are, which lies above which, and how
// labels, buttons and the link bar paint.
#include <QGroupBox>
#include <QScreen>

#include "platform/qt/qt_look.h"
#include "tests/qt/qt_support.h"

namespace pellowin::qt::testing {
namespace {

using namespace unit;

class QtWindowTest : public QtProgramTest {
 protected:
  QRect InWindow(UnitId unit) const {
    return {W(unit)->mapTo(Window(), QPoint(0, 0)), W(unit)->size()};
  }
  QColor Background() const { return ColourOf(kButtonFace); }
  QString ButtonCaption(UnitId button) const {
    return FromGbk(AsText(fw_->Model().Get(button, prop::kButtonCaption)));
  }
};

// ---------------------------------------------------------------- geometry and stacking

// The description's size is the outer one, frame included (offscreen reports a 2-pixel frame),
// and the frame is centred on the primary screen.
TEST_F(QtWindowTest, TheFramedWindowHasTheDescriptionsSizeCentredOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(Window()->frameGeometry(), QRect(screen.left() + (screen.width() - 507) / 2,
                                             screen.top() + (screen.height() - 328) / 2, 507, 328));
}

TEST_F(QtWindowTest, UnitsLieWhereTheDescriptionPutsThem) {
  const struct {
    const char* name;
    UnitId unit;
    QRect rect;
  } cases[] = {
      {"按钮3", 按钮3, {392, 16, 104, 24}},
      {"编辑框年", 编辑框年, {75, 56, 53, 24}},
      {"现在时间", 现在时间, {176, 104, 208, 24}},
      {"分组框1", 分组框1, {0, 264, 504, 40}},
      {"超级链接框1, inside 分组框1", 超级链接框1, {0, 272, 504, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(W(c.unit), nullptr);
    EXPECT_EQ(InWindow(c.unit), c.rect);
  }
  EXPECT_EQ(W(超级链接框1)->parentWidget(), W(分组框1));
  for (UnitId hidden : {时钟1, 时钟注关重, 通用对话框1}) EXPECT_EQ(W(hidden), nullptr);
}

// Where units overlap, the one earlier in the description is on top.
TEST_F(QtWindowTest, AnEarlierUnitLiesAboveALaterOne) {
  const struct {
    const char* what;
    QPoint at;
    UnitId top;
  } cases[] = {
      {"标签4 over the right edge of 编辑框年", {125, 68}, 标签4},
      {"编辑框年 left of 标签4", {100, 68}, 编辑框年},
      {"编辑框分 over the right of 标签1", {330, 68}, 编辑框分},
      {"标签1 left of 编辑框分", {315, 68}, 标签1},
      {"编辑框时 over the right of 小时", {255, 68}, 编辑框时},
      {"小时 left of 编辑框时", {240, 68}, 小时},
      {"the link bar over its group", {100, 280}, 超级链接框1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Window()->childAt(c.at), W(c.top));
  }
}

// ---------------------------------------------------------------- drawing

TEST_F(QtWindowTest, ALabelFillsItsBackColour) {
  // The corner of a label holds no text: it shows the fill alone.
  EXPECT_EQ(Grab(W(标签3)).pixelColor(0, 0), Background());

  fw_->SetUnitProperty(启动窗口, 标签3, prop::kLabelBackColour, Rgb(0, 128, 0));
  EXPECT_EQ(Grab(W(标签3)).pixelColor(0, 0), QColor(0, 128, 0));
}

TEST_F(QtWindowTest, LabelsDrawTheirTextInTheirTextColour) {
  const struct {
    const char* name;
    UnitId unit;
    QColor ink;
  } cases[] = {
      {"现在时间", 现在时间, QColor(255, 0, 0)}, {"标签3", 标签3, QColor(255, 0, 0)},
      {"标签7", 标签7, QColor(192, 96, 0)},      {"标签9", 标签9, QColor(192, 96, 0)},
      {"标签6", 标签6, QColor(0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(DrawnIn(Grab(W(c.unit)), Background(), c.ink));
  }
}

// 标签9's caption is wider than the label, which is tall enough for two lines: it stays on one.
TEST_F(QtWindowTest, ALabelCaptionTooWideStaysOnOneLine) {
  QWidget* label = W(标签9);
  const QFont font = FontOf(std::get<Font>(fw_->Model().Get(标签9, prop::kLabelFont)));
  const QString caption = FromGbk(Caption(标签9));
  ASSERT_GT(QFontMetrics(font).horizontalAdvance(caption), label->width());
  ASSERT_LT(2 * QFontMetrics(font).height(), label->height());

  const QImage image = Grab(label);
  const QColor background = Background();
  EXPECT_EQ(InkBands(image, image.rect(), [&](QColor c) { return Distance(c, background) > 40; }),
            1);
}

// "关于Velmora软件站" does not fit 按钮3's 104 pixels: it breaks onto a second line.
TEST_F(QtWindowTest, AButtonCaptionTooWideWraps) {
  QWidget* button = W(按钮3);
  ASSERT_GT(QFontMetrics(button->font()).horizontalAdvance(ButtonCaption(按钮3)),
            button->width() - 6);

  const QImage image = Grab(button);
  const QRect inside = image.rect().adjusted(3, 3, -3, -3);  // off the frame
  EXPECT_EQ(InkBands(image, inside, [](QColor c) { return c.lightness() < 100; }), 2);
}

}  // namespace
}  // namespace pellowin::qt::testing
