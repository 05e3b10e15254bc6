/*
 * Converts text each way with a fresh converter per call, so no partial character carries over.
 */
#include "platform/qt/gbk.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace pellowin::qt {

QString FromGbk(const Text& text) {
  QStringDecoder decode("GB18030");
  // The array borrows the bytes uncopied; decoding ends within this statement.
  return decode(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
}

Text ToGbk(const QString& text) {
  QStringEncoder encode("GB18030");
  const QByteArray bytes = encode(text);
  return Text(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace pellowin::qt
