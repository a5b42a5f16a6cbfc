#include "platform/pictures.h"

#include <FreeImage.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace qv {

namespace {

// A cover larger than this is refused rather than risking the memory of the whole program
// (about 400 MB as 32-bit pixels).
constexpr unsigned kMaxPixels = 100u * 1000u * 1000u;

// FreeImage does not promise that loads on several threads at once are safe.
std::mutex decodeMutex;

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

// The size a picture of w x h pixels gets in the box: scaled down to fit, never up.
QSize fitted(unsigned w, unsigned h, const QSize& box) {
    QSize s{int(w), int(h)};
    if (box.isEmpty() || (s.width() <= box.width() && s.height() <= box.height())) return s;
    s.scale(box, Qt::KeepAspectRatio);
    return s.expandedTo(QSize(1, 1));
}

// The file's pixels as FreeImage gives them, or nothing. Given the size it is to fit, the
// JPEG decoder scales by 1/2, 1/4 or 1/8 while decoding, keeping the longer side at least as
// long as the fitted picture's.
Dib decode(const QByteArray& name, const QSize& box) {
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return nullptr;

    int flags = 0;
    // Look at the size first where the format allows it, so a huge picture is not decoded.
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        Dib header(FreeImage_Load(fif, name.constData(), FIF_LOAD_NOPIXELS));
        if (!header) return nullptr;
        const unsigned w = FreeImage_GetWidth(header.get());
        const unsigned h = FreeImage_GetHeight(header.get());
        if (quint64(w) * h > kMaxPixels) return nullptr;
        const QSize target = fitted(w, h, box);
        if (fif == FIF_JPEG && target != QSize(int(w), int(h))) flags = std::max(target.width(), target.height()) << 16;
    }
    Dib dib(FreeImage_Load(fif, name.constData(), flags));
    if (!dib || !FreeImage_HasPixels(dib.get())) return nullptr;
    if (FreeImage_GetImageType(dib.get()) != FIT_BITMAP) dib.reset(FreeImage_ConvertToStandardType(dib.get(), TRUE));
    return dib;
}

// 32-bit pixels in FreeImage's order, rows bottom up, into an upright QImage.
QImage toImage(FIBITMAP* bgra, bool opaqueWhenNoAlpha) {
    const unsigned w = FreeImage_GetWidth(bgra);
    const unsigned h = FreeImage_GetHeight(bgra);
    if (w == 0 || h == 0 || quint64(w) * h > kMaxPixels) return QImage();
    QImage img(int(w), int(h), QImage::Format_ARGB32);
    if (img.isNull()) return QImage();
    // FreeImage keeps rows bottom up in the byte order B, G, R, A, which is ARGB32 in memory
    // on little-endian machines.
    bool anyAlpha = false;
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* src = FreeImage_GetScanLine(bgra, int(h - 1 - y));
        uchar* dst = img.scanLine(int(y));
        for (unsigned x = 0; x < w; ++x) {
            const BYTE* p = src + 4 * x;
            reinterpret_cast<QRgb*>(dst)[x] = qRgba(p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE],
                                                    p[FI_RGBA_ALPHA]);
            anyAlpha = anyAlpha || p[FI_RGBA_ALPHA] != 0;
        }
    }
    // Many 32-bit BMPs leave the fourth byte zero; such a picture is opaque, not invisible.
    if (opaqueWhenNoAlpha && !anyAlpha) img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

}  // namespace

QImage loadPicture(const QString& file, const QSize& box) {
    if (file.isEmpty()) return QImage();
    initialiseOnce();
    const QByteArray name = QFile::encodeName(file);
    const std::lock_guard<std::mutex> lock(decodeMutex);

    Dib dib = decode(name, box);
    if (!dib) return QImage();
    const unsigned srcBpp = FreeImage_GetBPP(dib.get());
    Dib bgra(FreeImage_ConvertTo32Bits(dib.get()));
    if (!bgra) return QImage();
    dib.reset();
    const QSize target = fitted(FreeImage_GetWidth(bgra.get()), FreeImage_GetHeight(bgra.get()), box);
    if (target != QSize(int(FreeImage_GetWidth(bgra.get())), int(FreeImage_GetHeight(bgra.get())))) {
        bgra.reset(FreeImage_Rescale(bgra.get(), target.width(), target.height(), FILTER_CATMULLROM));
        if (!bgra) return QImage();
    }
    return toImage(bgra.get(), srcBpp == 32);
}

}  // namespace qv
