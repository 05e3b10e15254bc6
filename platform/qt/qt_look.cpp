#include "platform/qt/qt_look.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>

#include "platform/qt/gbk.h"

namespace pellowin::qt {

QColor ColourOf(Colour colour) {
  if (colour == kButtonFace) return QApplication::palette().color(QPalette::Window);
  return QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

QFont FontOf(const Font& font) {
  QFont f = QApplication::font();
  if (font.isDefault) return f;
  // 宋体 by its Chinese name first, then the names the same face goes by on Linux.
  f.setFamilies({FromGbk(font.face), "SimSun", "AR PL UMing CN", "AR PL UMing TW"});
  if (font.height < 0) {
    f.setPixelSize(-font.height);
  } else if (font.height > 0) {
    f.setPixelSize(font.height);
  }
  f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  return f;
}

QIcon IconOf(std::span<const std::uint8_t> ico) {
  QPixmap pixmap;
  pixmap.loadFromData(ico.data(), static_cast<uint>(ico.size()), "ICO");
  return QIcon(pixmap);
}

QString StyleSheetFor(int scheme) {
  if (scheme < 1 || scheme > 3) return {};
  // Soft lavender controls with edit frames in RGB(198,197,215), as the Windows build draws for
  // every scheme. Only the standard controls are named, so labels, the link bar and window
  // frames keep their drawing.
  return QStringLiteral(R"(
QPushButton {
  color: black;
  border: 1px solid rgb(142, 140, 170);
  border-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(252, 252, 255),
                              stop:1 rgb(222, 221, 236));
}
QPushButton:hover { border-color: rgb(105, 102, 160); }
QPushButton:pressed { background: rgb(210, 208, 230); }
QPushButton:focus { border-color: rgb(90, 86, 150); }
QPushButton:disabled { color: rgb(150, 150, 160); background: rgb(236, 236, 242); }
QLineEdit, QComboBox, QSpinBox, QAbstractSpinBox {
  border: 1px solid rgb(198, 197, 215);
  background: white;
  color: black;
}
QComboBox QAbstractItemView { border: 1px solid rgb(198, 197, 215); }
QGroupBox { border: 1px solid rgb(198, 197, 215); border-radius: 3px; }
QCheckBox::indicator, QRadioButton::indicator {
  border: 1px solid rgb(142, 140, 170);
  background: white;
  width: 12px;
  height: 12px;
}
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: rgb(130, 126, 190); }
)");
}

}  // namespace pellowin::qt
