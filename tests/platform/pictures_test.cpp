// Cover pictures decoded by FreeImage from files the test writes itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/pictures.h"

namespace pictures_test {

namespace {

// 40 x 30: red upper half, blue lower half, a green block in the upper left corner.
QImage sample() {
    QImage img(40, 30, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 40, 15, Qt::red);
    p.fillRect(0, 15, 40, 15, Qt::blue);
    p.fillRect(0, 0, 10, 8, Qt::green);
    return img;
}

bool near(QRgb a, QColor b, int tolerance = 40) {
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Upright, right colours, right size: rows flipped and channels in place.
    void expectSample(const QImage& img, int tolerance) {
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(40, 30));
        EXPECT_TRUE(near(img.pixel(2, 2), Qt::green, tolerance));
        EXPECT_TRUE(near(img.pixel(30, 4), Qt::red, tolerance));
        EXPECT_TRUE(near(img.pixel(30, 25), Qt::blue, tolerance));
        EXPECT_EQ(qAlpha(img.pixel(30, 25)), 255);
    }
    QTemporaryDir dir_;
};

TEST_F(PicturesTest, DecodesAJpeg) {
    ASSERT_TRUE(sample().save(path("cover.jpg"), "JPG", 95));
    expectSample(qv::loadPicture(path("cover.jpg")), 40);
}

TEST_F(PicturesTest, DecodesABmpExactly) {
    ASSERT_TRUE(sample().save(path("qv.bmp"), "BMP"));
    expectSample(qv::loadPicture(path("qv.bmp")), 0);
}

TEST_F(PicturesTest, TheContentDecidesNotTheExtension) {
    ASSERT_TRUE(sample().save(path("really-a-bmp.jpg"), "BMP"));
    expectSample(qv::loadPicture(path("really-a-bmp.jpg")), 0);
}

TEST_F(PicturesTest, NamesWithUmlautsAndBlanks) {
    ASSERT_TRUE(sample().save(path("Schöne Grüße.jpg"), "JPG", 95));
    expectSample(qv::loadPicture(path("Schöne Grüße.jpg")), 40);
}

// 2 x 1 pixels, 32 bits, the fourth byte zero as many programs write it.
TEST_F(PicturesTest, A32BitBmpWithoutAlphaIsOpaque) {
    QByteArray bmp;
    auto u16 = [&](int v) { bmp.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16((v >> 16) & 0xFFFF);
    };
    bmp.append("BM");
    u32(14 + 40 + 8);
    u32(0);
    u32(14 + 40);  // file header
    u32(40);
    u32(2);
    u32(1);
    u16(1);
    u16(32);
    u32(0);
    u32(8);  // info header, BI_RGB
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    bmp.append("\x00\x00\xFF\x00", 4);  // red, as B G R x
    bmp.append("\xFF\x00\x00\x00", 4);  // blue
    write("alt.bmp", bmp);
    const QImage img = qv::loadPicture(path("alt.bmp"));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(img.pixel(1, 0), qRgba(0, 0, 255, 255));
}

TEST_F(PicturesTest, KeepsRealTransparency) {
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(qRgba(0, 255, 0, 128));
    ASSERT_TRUE(img.save(path("halb.png"), "PNG"));
    const QImage out = qv::loadPicture(path("halb.png"));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(qAlpha(out.pixel(1, 1)), 128);
    EXPECT_EQ(qGreen(out.pixel(1, 1)), 255);
}

TEST_F(PicturesTest, MissingEmptyOrDamagedGivesANullImage) {
    write("leer.jpg", QByteArray());
    write("text.jpg", "kein Bild, nur Text\n");
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) & 0xFF);
    write("rauschen.bmp", noise);
    // A JPEG start marker followed by rubbish.
    write("kaputt.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + noise);
    for (const QSize box : {QSize(), QSize(281, 169)}) {
        for (const char* name : {"fehlt.jpg", "leer.jpg", "text.jpg", "rauschen.bmp", "kaputt.jpg"})
            EXPECT_TRUE(qv::loadPicture(path(name), box).isNull()) << name;
        EXPECT_TRUE(qv::loadPicture(QString(), box).isNull());
        EXPECT_TRUE(qv::loadPicture(dir_.path(), box).isNull());  // a folder
    }
}

// Given a box, a larger picture comes scaled down to fit it, its aspect kept and upright; a
// smaller one keeps its size.
TEST_F(PicturesTest, FitsThePictureIntoTheBox) {
    struct Case {
        const char* name;
        const char* format;
        QSize size;
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        {"quer.jpg", "JPG", {1600, 1200}, {281, 169}, {225, 169}},
        {"hoch.jpg", "JPG", {900, 1200}, {281, 169}, {126, 169}},
        {"breit.jpg", "JPG", {4000, 300}, {281, 169}, {281, 21}},
        {"quer.bmp", "BMP", {800, 600}, {281, 169}, {225, 169}},
        {"klein.jpg", "JPG", {40, 30}, {281, 169}, {40, 30}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sample().scaled(c.size).save(path(c.name), c.format, 95)) << c.name;
        const QImage img = qv::loadPicture(path(c.name), c.box);
        ASSERT_EQ(img.size(), c.expected) << c.name;
        const int w = img.width(), h = img.height();
        EXPECT_TRUE(near(img.pixel(w / 40, h / 30), Qt::green)) << c.name;
        EXPECT_TRUE(near(img.pixel(w * 3 / 4, h / 4), Qt::red)) << c.name;
        EXPECT_TRUE(near(img.pixel(w * 3 / 4, h * 5 / 6), Qt::blue)) << c.name;
    }
}

// A file cut short in the middle of its picture data: whatever comes back, no crash.
TEST_F(PicturesTest, ATruncatedJpegDoesNoHarm) {
    ASSERT_TRUE(sample().save(path("ganz.jpg"), "JPG", 95));
    const QByteArray whole = read("ganz.jpg");
    write("halb.jpg", whole.left(whole.size() / 2));
    write("kopf.jpg", whole.left(200));
    for (const char* name : {"halb.jpg", "kopf.jpg"}) {
        const QImage img = qv::loadPicture(path(name));
        if (!img.isNull()) {
            EXPECT_EQ(img.size(), QSize(40, 30)) << name;
        }
    }
}

}  // namespace

}  // namespace pictures_test
