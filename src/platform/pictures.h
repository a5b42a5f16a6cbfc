// Cover pictures and the default picture are decoded with FreeImage.
#pragma once

#include <QImage>
#include <QString>

namespace qv {

// Decodes a JPEG, BMP or any other picture FreeImage reads, converted to 32 bit. Returns a
// null image when the file is missing or cannot be read.
QImage loadPicture(const QString& file);

}  // namespace qv
