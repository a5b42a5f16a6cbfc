// Cover pictures and the default picture are decoded with FreeImage.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qv {

// Decodes a JPEG, BMP or any other picture FreeImage reads, converted to 32 bit. Returns a
// null image when the file is missing or cannot be read. With a box, a larger picture comes
// scaled down to fit into it, its aspect kept (a smaller one keeps its size); a JPEG is then
// decoded at a reduced size straight away, which costs a fraction of its full decode.
// Safe to call from any thread; decodes run one at a time.
QImage loadPicture(const QString& file, const QSize& box = QSize());

}  // namespace qv
