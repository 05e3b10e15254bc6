#pragma once
// Runs the real program on the Qt backend inside the test process: the widgets, the framework
// and the handlers are the ones the desktop build uses. No event loop of its own runs; the
// tests drive input with QTest and let events through with QTest::qWait.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/qt/gbk.h"
#include "platform/qt/qt_backend.h"
#include "schedule/schedule_window.h"
#include "schedule/window_description/texts.h"
#include "schedule/window_description/window_description.h"

namespace pellowin::qt::testing {

// Closes every modal box or dialog the program opens, after `during` has run inside its loop.
// Message boxes are closed with their OK button, file dialogs are cancelled.
class ModalCloser {
 public:
  using During = std::function<void(QWidget* box)>;
  explicit ModalCloser(During during = {}) : state_(std::make_shared<State>()) {
    state_->during = std::move(during);
    Poll(state_);
  }
  ~ModalCloser() { state_->stopped = true; }
  ModalCloser(const ModalCloser&) = delete;
  ModalCloser& operator=(const ModalCloser&) = delete;

  // Titles of the boxes closed so far, in the order they opened.
  const QStringList& Seen() const { return state_->seen; }

 private:
  struct State {
    During during;
    QStringList seen;
    std::vector<QPointer<QWidget>> handled;
    bool stopped = false;
  };

  // A fresh single-shot each time, so that polling goes on inside nested loops.
  static void Poll(const std::shared_ptr<State>& state) {
    QTimer::singleShot(20, [state] {
      if (state->stopped) return;
      Poll(state);
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !box->isVisible()) return;
      for (const QPointer<QWidget>& done : state->handled) {
        if (done == box) return;
      }
      state->handled.emplace_back(box);
      state->seen << box->windowTitle();
      if (state->during) state->during(box);
      if (!box->isVisible()) return;  // closed by the test itself
      if (auto* message = qobject_cast<QMessageBox*>(box)) {
        QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
      } else if (auto* dialog = qobject_cast<QDialog*>(box)) {
        dialog->reject();
      }
    });
  }

  std::shared_ptr<State> state_;
};

class QtProgramTest : public ::testing::Test {
 protected:
  virtual std::unique_ptr<Services> MakeServices() { return NoServices(); }

  void SetUp() override {
    backend_ = std::make_unique<QtBackend>(MakeServices());
    fw_ = std::make_unique<Framework>(*backend_, StartWindowDescription());
    program_ = std::make_unique<ScheduleWindow>(*fw_);
    fw_->SetHandlers(program_->Handlers());
    fw_->StartFramework();
    fw_->LoadStartWindow(启动窗口);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  void TearDown() override {
    // The backend goes first: it deletes the window, whose widgets refer to the framework.
    backend_.reset();
    fw_.reset();
    program_.reset();
    delete other_.data();
    qApp->setStyleSheet(QString());
    QTest::qWait(0);
  }

  QtWindow* Window() const { return backend_->Window(); }
  QWidget* W(UnitId unit) const { return Window()->WidgetOf(unit); }
  QLineEdit* Box(UnitId unit) const { return qobject_cast<QLineEdit*>(W(unit)); }
  Text Content(UnitId box) const { return AsText(fw_->Model().Get(box, prop::kContent)); }
  Text Caption(UnitId label) const { return AsText(fw_->Model().Get(label, prop::kLabelCaption)); }

  // The unit behind Qt's focus widget; 0 when it is no unit's.
  UnitId QtFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && Window() ? Window()->UnitOf(focus) : 0;
  }
  UnitId FwFocus() const { return fw_->Focused().value_or(0); }

  void Click(UnitId unit) { QTest::mouseClick(W(unit), Qt::LeftButton); }
  void Type(UnitId box, const QString& text) {
    Click(box);
    QTest::keyClicks(W(box), text);
  }
  // A key pressed where the keyboard focus is, as a person would.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : Window(), key, modifiers);
  }

  // Another top-level window takes the activation, and gives it back.
  void Deactivate() {
    if (!other_) other_ = new QWidget;
    other_->show();
    other_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other_));
  }
  void Reactivate() {
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  }

  std::unique_ptr<QtBackend> backend_;
  std::unique_ptr<Framework> fw_;
  std::unique_ptr<ScheduleWindow> program_;
  QPointer<QWidget> other_;
};

// ---------------------------------------------------------------- pixels

inline QImage Grab(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int Distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

// Text drawn in `ink` over `background`: every pixel that is not background is a blend of the
// two (antialiasing), and some come close to the ink itself.
inline ::testing::AssertionResult DrawnIn(const QImage& image, QColor background, QColor ink) {
  const double rs = ink.red() - background.red(), gs = ink.green() - background.green(),
               bs = ink.blue() - background.blue();
  const double length2 = rs * rs + gs * gs + bs * bs;
  double deepest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (Distance(c, background) <= 24) continue;
      const double r = c.red() - background.red(), g = c.green() - background.green(),
                   b = c.blue() - background.blue();
      const double t = std::clamp((r * rs + g * gs + b * bs) / length2, 0.0, 1.0);
      const QColor onLine(background.red() + static_cast<int>(t * rs),
                          background.green() + static_cast<int>(t * gs),
                          background.blue() + static_cast<int>(t * bs));
      if (Distance(c, onLine) > 40) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << qPrintable(c.name()) << ", not a blend of "
               << qPrintable(background.name()) << " and " << qPrintable(ink.name());
      }
      deepest = std::max(deepest, t);
    }
  }
  if (deepest < 0.6) {
    return ::testing::AssertionFailure() << "no pixel comes near " << qPrintable(ink.name());
  }
  return ::testing::AssertionSuccess();
}

// Separate runs of rows that hold a pixel `inked` says is ink, inside `area`: one per text line.
inline int InkBands(const QImage& image, QRect area, const std::function<bool(QColor)>& inked) {
  int bands = 0;
  bool previous = false;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool row = false;
    for (int x = area.left(); x <= area.right() && !row; ++x) row = inked(image.pixelColor(x, y));
    bands += row && !previous;
    previous = row;
  }
  return bands;
}

}  // namespace pellowin::qt::testing
