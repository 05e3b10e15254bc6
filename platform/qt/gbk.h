#pragma once
// The program's texts are GBK; Qt's are UTF-16. GB18030 is GBK for every GBK character and
// carries every other one too, so a typed or chosen path survives the round trip.
#include <QString>

#include "platform/text.h"

namespace pellowin::qt {

QString FromGbk(const Text& text);
Text ToGbk(const QString& text);

}  // namespace pellowin::qt
