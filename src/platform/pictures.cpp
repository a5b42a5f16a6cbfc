#include "platform/pictures.h"

#include <FreeImage.h>

#include <QFile>
#include <cstring>
#include <memory>
#include <mutex>

namespace qv {

namespace {

// A cover larger than this is refused rather than risking the memory of the whole program
// (about 400 MB as 32-bit pixels).
constexpr unsigned kMaxPixels = 100u * 1000u * 1000u;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        // FreeImage reports decoder trouble here; a bad picture is simply not shown.
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
    });
}

struct DibDeleter {
    void operator()(FIBITMAP* d) const {
        if (d) FreeImage_Unload(d);
    }
};
using Dib = std::unique_ptr<FIBITMAP, DibDeleter>;

}  // namespace

QImage loadPicture(const QString& file) {
    if (file.isEmpty()) return QImage();
    initialiseOnce();
    const QByteArray name = QFile::encodeName(file);

    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return QImage();

    // Look at the size first where the format allows it, so a huge picture is not decoded.
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        Dib header(FreeImage_Load(fif, name.constData(), FIF_LOAD_NOPIXELS));
        if (!header) return QImage();
        if (quint64(FreeImage_GetWidth(header.get())) * FreeImage_GetHeight(header.get()) > kMaxPixels) return QImage();
    }

    Dib dib(FreeImage_Load(fif, name.constData(), 0));
    if (!dib || !FreeImage_HasPixels(dib.get())) return QImage();
    if (FreeImage_GetImageType(dib.get()) != FIT_BITMAP) {
        dib.reset(FreeImage_ConvertToStandardType(dib.get(), TRUE));
        if (!dib) return QImage();
    }
    const unsigned srcBpp = FreeImage_GetBPP(dib.get());
    Dib bgra(FreeImage_ConvertTo32Bits(dib.get()));
    if (!bgra) return QImage();
    const unsigned w = FreeImage_GetWidth(bgra.get());
    const unsigned h = FreeImage_GetHeight(bgra.get());
    if (w == 0 || h == 0 || quint64(w) * h > kMaxPixels) return QImage();

    QImage img(int(w), int(h), QImage::Format_ARGB32);
    if (img.isNull()) return QImage();
    // FreeImage keeps rows bottom up in the byte order B, G, R, A, which is ARGB32 in memory
    // on little-endian machines.
    bool anyAlpha = false;
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* src = FreeImage_GetScanLine(bgra.get(), int(h - 1 - y));
        uchar* dst = img.scanLine(int(y));
        for (unsigned x = 0; x < w; ++x) {
            const BYTE* p = src + 4 * x;
            reinterpret_cast<QRgb*>(dst)[x] = qRgba(p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE],
                                                    p[FI_RGBA_ALPHA]);
            anyAlpha = anyAlpha || p[FI_RGBA_ALPHA] != 0;
        }
    }
    // Many 32-bit BMPs leave the fourth byte zero; such a picture is opaque, not invisible.
    if (srcBpp == 32 && !anyAlpha) img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

}  // namespace qv
