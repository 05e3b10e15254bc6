#pragma once
// The start window on Qt Widgets: one widget per visible unit, drawn from the model. Input is
// passed to the framework, which decides what it does; the widgets only show the result.
#include <QWidget>
#include <map>

#include "platform/framework.h"

namespace pellowin::qt {

class UnitWidget;

class QtWindow : public QWidget {
 public:
  QtWindow(Framework& framework, const UnitModel& model);

  // Shows a unit's properties as the model now holds them.
  void Refresh(UnitId unit);
  QWidget* WidgetOf(UnitId unit) const;
  UnitId UnitOf(const QWidget* widget) const;
  void FocusUnit(UnitId unit);
  // The outer size of the window, frame included, as the description gives it.
  QSize OuterSize() const;

  Framework& Core() { return framework_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void Build();
  void Place();
  void RefreshWindow();

  Framework& framework_;
  const UnitModel& model_;
  std::map<UnitId, QWidget*> widgets_;
  QMargins placedWith_{-1, -1, -1, -1};
  bool wasMinimized_ = false;
};

}  // namespace pellowin::qt
