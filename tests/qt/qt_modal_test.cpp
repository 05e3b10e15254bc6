// Boxes and the file dialog the program opens: modal to the window, with the clock ticking
// underneath, in the program's visual style, and handing the window back when they close.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "platform/qt/qt_look.h"
#include "tests/qt/qt_support.h"

namespace pellowin::qt::testing {
namespace {

using namespace unit;

class QtModalTest : public QtProgramTest {};

// While it is open the clock goes on, and a click on the window does nothing. When it closes
// the window is active again with the focus back on the button that opened it.
TEST_F(QtModalTest, TimersTickAndTheWindowTakesNoInputWhileOpen) {
  const struct {
    const char* what;
    UnitId opener;
    bool fileDialog;
  } cases[] = {
      {"the about box", 按钮3, false},
      {"the song dialog", 按钮1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ticked = false;
    ModalCloser closer([&](QWidget* box) {
      EXPECT_EQ(qobject_cast<QFileDialog*>(box) != nullptr, c.fileDialog);
      const Text before = Caption(现在时间);
      QTest::qWait(1300);
      ticked = Caption(现在时间) != before;
      Click(注销1);  // asks for a time, in a box of its own, when it gets through
      Click(编辑框时);
      QTest::qWait(50);
    });
    Click(c.opener);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(closer.Seen().size(), 1);
    EXPECT_EQ(Content(编辑框时), texts::kPromptHour);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Window()->isActiveWindow(); }, 2000));
    EXPECT_TRUE(fw_->IsActive());
    EXPECT_EQ(FwFocus(), c.opener);
    EXPECT_EQ(QtFocus(), c.opener);
  }
}

// Qt's own dialog, for MP3 files only; cancelling it empties the song box.
TEST_F(QtModalTest, TheSongDialogOffersMp3FilesAndCancellingEmptiesTheSongBox) {
  Type(编辑框1, "song.mp3");
  ASSERT_EQ(Content(编辑框1), "song.mp3");
  ModalCloser closer([](QWidget* box) {
    auto* dialog = qobject_cast<QFileDialog*>(box);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->nameFilters(), QStringList{FromGbk("MP3\xCE\xC4\xBC\xFE (*.mp3)")});
    EXPECT_EQ(dialog->selectedNameFilter(), FromGbk("MP3\xCE\xC4\xBC\xFE (*.mp3)"));
  });
  Click(按钮1);
  ASSERT_EQ(closer.Seen().size(), 1);
  EXPECT_EQ(Content(编辑框1), "");
  EXPECT_EQ(Box(编辑框1)->text(), "");
}

// As on Windows, a confirmed song leaves the current directory at its folder, unless the
// dialog unit asks to keep it.
TEST_F(QtModalTest, AConfirmedSongMovesTheCurrentDirectoryToItsFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = dir.filePath("a.mp3");
  QFile file(song);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString start = QDir::currentPath();
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "moved");
    QDir::setCurrent(start);
    fw_->SetUnitProperty(启动窗口, 通用对话框1, prop::kKeepCurrentDirectory, keep);
    ModalCloser closer([&](QWidget* box) {
      auto* dialog = qobject_cast<QFileDialog*>(box);
      ASSERT_TRUE(dialog);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(name);
      name->setText(song);  // typed, as a user would
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    Click(按钮1);
    ASSERT_EQ(closer.Seen().size(), 1);
    EXPECT_EQ(Content(编辑框1), ToGbk(QDir::toNativeSeparators(song)));
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(keep ? start : dir.path()));
  }
  QDir::setCurrent(start);
}

// ---------------------------------------------------------------- the visual style

TEST_F(QtModalTest, EverySchemeFromOneToThreeSwitchesTheStyleOn) {
  for (int scheme : {0, 1, 2, 3, 4, -1}) {
    fw_->SetVisualStyle(scheme);
    EXPECT_EQ(qApp->styleSheet().contains("rgb(198, 197, 215)"), scheme >= 1 && scheme <= 3)
        << "scheme " << scheme;
  }
  fw_->SetVisualStyle(3);
}

// Scheme 3, switched on at start, reaches the standard controls of the boxes the program opens;
// the window's labels keep their own drawing.
TEST_F(QtModalTest, TheVisualStyleReachesBoxesButNotLabels) {
  ASSERT_TRUE(qApp->styleSheet().contains("rgb(198, 197, 215)"));
  const QColor editFrame(198, 197, 215);
  const QList<QColor> buttonFrames = {QColor(142, 140, 170), QColor(105, 102, 160),
                                      QColor(90, 86, 150)};

  QColor okFrame, nameFrame;
  ModalCloser closer([&](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
      QAbstractButton* ok = message->button(QMessageBox::Ok);
      okFrame = Grab(ok).pixelColor(ok->width() / 2, 0);
    } else if (auto* name = box->findChild<QLineEdit*>("fileNameEdit")) {
      nameFrame = Grab(name).pixelColor(name->width() / 2, 0);
    }
  });
  Click(按钮3);
  Click(按钮1);
  ASSERT_EQ(closer.Seen().size(), 2);
  EXPECT_TRUE(buttonFrames.contains(okFrame)) << qPrintable(okFrame.name());
  EXPECT_EQ(nameFrame, editFrame) << qPrintable(nameFrame.name());

  const QColor background = ColourOf(kButtonFace);
  EXPECT_EQ(Grab(Window()).pixelColor(5, 5), background);
  EXPECT_EQ(Grab(W(标签3)).pixelColor(0, 0), background);
}

}  // namespace
}  // namespace pellowin::qt::testing
