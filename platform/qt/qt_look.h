#pragma once
// How the model's colours, fonts, icons and visual style look on Qt.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <span>

#include "platform/units.h"

namespace pellowin::qt {

// The system's button-face colour stands for the window background.
QColor ColourOf(Colour colour);
// A stored font, or the system's control font. A face the machine lacks falls back to the
// Song-style CJK font that set-up installs.
QFont FontOf(const Font& font);
QIcon IconOf(std::span<const std::uint8_t> ico);
// The application style sheet for a visual-style scheme; empty switches the style off.
QString StyleSheetFor(int scheme);

}  // namespace pellowin::qt
