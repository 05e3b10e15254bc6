#include "platform/qt/qt_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <limits>

#include "platform/qt/gbk.h"
#include "platform/qt/qt_look.h"

namespace pellowin::qt {
namespace {

using namespace prop;

Text PropText(const UnitModel& m, UnitId u, int p) {
  return AsText(m.Get(u, p));
}

// A unit's widget knows its unit and pulls what it shows from the model.
class UnitWidget {
 public:
  UnitWidget(QtWindow& window, UnitId unit) : window_(window), unit_(unit) {}
  virtual ~UnitWidget() = default;
  virtual void Refresh() = 0;
  UnitId Unit() const { return unit_; }

 protected:
  const UnitModel& Model() const { return window_.Core().Model(); }
  QtWindow& window_;
  UnitId unit_;
};

// Back colour filled, one line, clipped at the right edge, never wrapped. A QLabel, so that
// screen readers read it as one and a box it is the buddy of takes it as its name.
class LabelUnit : public QLabel, public UnitWidget {
 public:
  LabelUnit(QtWindow& window, UnitId unit, QWidget* parent)
      : QLabel(parent), UnitWidget(window, unit) {
    setTextFormat(Qt::PlainText);
  }
  void Refresh() override {
    setText(FromGbk(PropText(Model(), unit_, kLabelCaption)));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());
    p.fillRect(rect(), ColourOf(AsInt(Model().Get(unit_, kLabelBackColour))));
    p.setFont(FontOf(std::get<Font>(Model().Get(unit_, kLabelFont))));
    p.setPen(ColourOf(AsInt(Model().Get(unit_, kLabelTextColour))));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
};

// An ordinary push button whose caption wraps when it is wider than the button.
class ButtonUnit : public QPushButton, public UnitWidget {
 public:
  ButtonUnit(QtWindow& window, UnitId unit, QWidget* parent)
      : QPushButton(parent), UnitWidget(window, unit) {
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { window_.Core().Clicked(unit_); });
  }
  void Refresh() override {
    caption_ = FromGbk(PropText(Model(), unit_, kButtonCaption));
    setAccessibleName(caption_);
    update();
  }
  QString Caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, caption_);
  }
  void focusInEvent(QFocusEvent* e) override {
    QPushButton::focusInEvent(e);
    window_.Core().FocusGained(unit_);
  }

 private:
  QString caption_;
};

// One line, sunken, black on white.
class EditUnit : public QLineEdit, public UnitWidget {
 public:
  EditUnit(QtWindow& window, UnitId unit, QWidget* parent)
      : QLineEdit(parent), UnitWidget(window, unit) {
    setFocusPolicy(Qt::StrongFocus);
    setFrame(true);
    setMaxLength(std::numeric_limits<int>::max());  // Qt would cut a paste at 32,767
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { window_.Core().ContentEdited(unit_, ToGbk(text)); });
  }
  void Refresh() override {
    const QString content = FromGbk(PropText(Model(), unit_, kContent));
    if (content != text()) {
      setText(content);
      setCursorPosition(0);
    }
  }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    window_.Core().FocusGained(unit_);
  }
};

// The ordinary group frame with no caption, over its back colour.
class GroupUnit : public QGroupBox, public UnitWidget {
 public:
  GroupUnit(QtWindow& window, UnitId unit, QWidget* parent)
      : QGroupBox(parent), UnitWidget(window, unit) {
    setAutoFillBackground(true);
  }
  void Refresh() override {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColourOf(AsInt(Model().Get(unit_, kGroupBackColour))));
    setPalette(pal);
    setTitle(FromGbk(PropText(Model(), unit_, kGroupCaption)));
  }
};

// Red, green while hovered, blue once a click opened it; opens on the press of the left button.
class LinkUnit : public QWidget, public UnitWidget {
 public:
  LinkUnit(QtWindow& window, UnitId unit, QWidget* parent)
      : QWidget(parent), UnitWidget(window, unit) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
  }
  void Refresh() override { update(); }
  bool Hovered() const { return hovered_; }
  QString Caption() const {
    Text caption = PropText(Model(), unit_, kLinkCaption);
    return FromGbk(caption.empty() ? PropText(Model(), unit_, kLinkTarget) : caption);
  }
  void Open() {
    // The pointer is free before the open starts; while a button is down the bar gets the
    // moves anyway, and sees leaving by them.
    Grab(false);
    window_.Core().LinkPressed(unit_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ColourOf(AsInt(Model().Get(unit_, kLinkBackColour))));
    p.setFont(FontOf(std::get<Font>(Model().Get(unit_, kLinkFont))));
    int colour = kNormalColour;
    if (hovered_) {
      colour = kHoverColour;
    } else if (window_.Core().LinkVisited()) {
      colour = kVisitedColour;
    }
    p.setPen(ColourOf(AsInt(Model().Get(unit_, colour))));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, Caption());
  }
  void enterEvent(QEnterEvent*) override { SetHovered(true); }
  void leaveEvent(QEvent*) override { SetHovered(false); }
  void mouseMoveEvent(QMouseEvent* e) override {
    SetHovered(rect().contains(e->pos()));
    // Taken back on the first move with no button down after a press freed it.
    if (hovered_ && e->buttons() == Qt::NoButton) Grab(true);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) Open();
  }

 private:
  void SetHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    // Captured while hovered, so that leaving the bar is seen wherever the pointer goes.
    Grab(hovered);
    update();
  }
  void Grab(bool grab) {
    if (grab == grabbed_) return;
    grabbed_ = grab;
    if (grab) {
      grabMouse();
    } else {
      releaseMouse();
    }
  }
  bool hovered_ = false, grabbed_ = false;
};

// To a screen reader the bar is a link, read by its caption, and its press opens it.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkUnit* link) : QAccessibleWidget(link, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? Link()->Caption() : QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    // As with the mouse: a disabled bar takes no press.
    if (action == pressAction() && Link()->isEnabled()) Link()->Open();
  }

 private:
  LinkUnit* Link() const { return static_cast<LinkUnit*>(widget()); }
};

// Our widgets that Qt would take for plain QWidgets; Qt's own interfaces serve the rest.
QAccessibleInterface* AccessibleOf(const QString&, QObject* object) {
  if (auto* link = dynamic_cast<LinkUnit*>(object)) return new LinkAccessible(link);
  // A plain top-level widget would read as a nameless filler.
  if (auto* window = dynamic_cast<QtWindow*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

UnitWidget* AsUnit(QWidget* w) {
  return dynamic_cast<UnitWidget*>(w);
}

}  // namespace

QtWindow::QtWindow(Framework& framework, const UnitModel& model)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      framework_(framework),
      model_(model) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);  // holds the keys while the focused unit is disabled
  setAutoFillBackground(true);
  QAccessible::installFactory(AccessibleOf);
  Build();
  RefreshWindow();
  Place();
}

QSize QtWindow::OuterSize() const {
  const UnitSpec* desc = model_.Spec(kWindowUnit);
  return {desc->width, desc->height};
}

void QtWindow::Build() {
  const auto& units = model_.Window().units;
  // From the last unit to the first: a later sibling lies above an earlier one in Qt, so the
  // first unit of the description ends up on top.
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    const UnitSpec& desc = *it;
    QWidget* parent = desc.parent == kWindowUnit ? this : widgets_.at(desc.parent);
    QWidget* w = nullptr;
    switch (desc.type) {
      case UnitType::Label:
        w = new LabelUnit(*this, desc.id, parent);
        break;
      case UnitType::Button:
        w = new ButtonUnit(*this, desc.id, parent);
        break;
      case UnitType::EditBox:
        w = new EditUnit(*this, desc.id, parent);
        break;
      case UnitType::GroupBox:
        w = new GroupUnit(*this, desc.id, parent);
        break;
      case UnitType::HyperLinker:
        w = new LinkUnit(*this, desc.id, parent);
        break;
      case UnitType::Timer:
      case UnitType::CommonDlg:
      case UnitType::Window:
        continue;  // never shown
    }
    w->setObjectName(QString::number(desc.id, 16));
    w->installEventFilter(this);
    widgets_[desc.id] = w;
    Refresh(desc.id);
  }
  // A box takes the caption of its buddy label as its name.
  for (const UnitSpec& desc : model_.Window().units) {
    auto* caption = dynamic_cast<QLabel*>(WidgetOf(desc.labelledBy));
    if (caption && WidgetOf(desc.id)) caption->setBuddy(WidgetOf(desc.id));
  }
  installEventFilter(this);
}

void QtWindow::Refresh(UnitId unit) {
  if (unit == kWindowUnit) {
    RefreshWindow();
    return;
  }
  QWidget* w = WidgetOf(unit);
  if (!w) return;
  // A disabled widget with the keyboard focus would make Qt move the focus on its own; the
  // window keeps the keys instead, and the framework keeps the focused unit.
  const bool enabled = model_.IsEnabled(unit);
  if (!enabled && w->hasFocus()) setFocus(Qt::OtherFocusReason);
  w->setGeometry(AsInt(model_.Get(unit, kLeft)), AsInt(model_.Get(unit, kTop)),
                 AsInt(model_.Get(unit, kWidth)), AsInt(model_.Get(unit, kHeight)));
  w->setEnabled(enabled);
  w->setVisible(AsBool(model_.Get(unit, kVisible)));
  AsUnit(w)->Refresh();
}

void QtWindow::RefreshWindow() {
  setWindowTitle(FromGbk(AsText(model_.Get(kWindowUnit, kTitle))));
  setWindowIcon(IconOf(std::get<ByteArray>(model_.Get(kWindowUnit, kWindowIcon))));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColourOf(AsInt(model_.Get(kWindowUnit, kWindowBackColour))));
  setPalette(pal);
}

QWidget* QtWindow::WidgetOf(UnitId unit) const {
  auto it = widgets_.find(unit);
  return it == widgets_.end() ? nullptr : it->second;
}

UnitId QtWindow::UnitOf(const QWidget* widget) const {
  for (const auto& [unit, w] : widgets_) {
    if (w == widget) return unit;
  }
  return 0;
}

void QtWindow::FocusUnit(UnitId unit) {
  if (QWidget* w = WidgetOf(unit); w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
}

// The outer size includes the frame, which is known only once the window manager has framed
// the window; until then the client area is the whole size.
void QtWindow::Place() {
  const QMargins frame(
      geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
      frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
  if (frame == placedWith_) return;
  placedWith_ = frame;
  const QSize outer = OuterSize();
  setFixedSize(outer.width() - frame.left() - frame.right(),
               outer.height() - frame.top() - frame.bottom());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Positions a top-level window by its frame.
  move(screen.left() + (screen.width() - outer.width()) / 2,
       screen.top() + (screen.height() - outer.height()) / 2);
}

bool QtWindow::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (isVisible() && !isMinimized()) Place();
      break;
    default:
      break;
  }
  return handled;
}

bool QtWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) {
    return QWidget::eventFilter(watched, e);
  }
  auto* key = static_cast<QKeyEvent*>(e);
  const bool press = e->type() == QEvent::KeyPress;
  const bool onButton = dynamic_cast<ButtonUnit*>(watched) != nullptr;
  switch (key->key()) {
    case Qt::Key_Tab:
      if (press)
        framework_.KeyPressed(key->modifiers() & Qt::ShiftModifier ? Key::ShiftTab : Key::Tab);
      return true;
    case Qt::Key_Backtab:
      if (press) framework_.KeyPressed(Key::ShiftTab);
      return true;
    case Qt::Key_Escape:
      if (press) framework_.KeyPressed(Key::Esc);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;  // no default button, and the boxes hold one line
    case Qt::Key_Space:
      if (!onButton) return false;
      // A button is clicked when Space is released, as with the mouse.
      if (!press && !key->isAutoRepeat()) framework_.KeyPressed(Key::Space);
      return true;
    default:
      return false;
  }
}

void QtWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      framework_.Activated();
    } else {
      framework_.Deactivated();
    }
  } else if (e->type() == QEvent::WindowStateChange) {
    if (isMinimized() && !wasMinimized_) framework_.Minimized();
    if (!isMinimized() && wasMinimized_) framework_.Restored();
    wasMinimized_ = isMinimized();
  }
}

void QtWindow::closeEvent(QCloseEvent* e) {
  e->ignore();  // the framework decides, and destroys the window itself
  framework_.CloseRequested();
}

bool QtWindow::focusNextPrevChild(bool) {
  return true;
}  // the framework moves the focus

}  // namespace pellowin::qt
