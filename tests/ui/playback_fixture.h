// Helpers of the playback tests: a window over a small library and playlist whose folders
// exist on disk, pictures of known widths, and ticks of the timer by hand.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"
#include "support/window_fixture.h"
#include "logic/tabledefs.h"
#include "logic/playback_logic.h"

namespace pbtest {

using qvtest::Record;

using qvtest::title;

inline Record entry(const std::string& name, const std::string& pfad, int nr, const std::string& titel,
                    const std::string& interpret = "Band", const std::string& album = "Album",
                    const std::string& genre = "Rock") {
    return {{qv::field::kName, name},   {qv::field::kPfad, pfad},           {qv::field::kNr, std::to_string(nr)},
            {qv::field::kTitel, titel}, {qv::field::kInterpret, interpret}, {qv::field::kAlbum, album},
            {qv::field::kGenre, genre}};
}

// A picture that the tests recognise by its width.
inline void picture(const QString& file, int width, const char* format = "JPG") {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage img(width, 6, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(file, format)) << file.toStdString();
}

constexpr int kDefaultWidth = 77;  // width of the default picture qv.bmp

class PlaybackTest : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    // A folder below the fixture's folder, made on disk; its name as the tables hold it.
    std::string folder(const std::string& rel) {
        const QString full = fx.folder() + "/" + QString::fromStdString(rel);
        QDir().mkpath(full);
        return full.toStdString();
    }
    QString qfolder(const std::string& rel) { return QString::fromStdString(folder(rel)); }

    // The folder most tests keep their titles in (their SetUp makes it: m = folder("m")),
    // and a title's file in it.
    std::string m;
    QString file(const char* name) const { return QString::fromStdString(m) + "/" + name; }

    // The titles' files exist, as on the machine that built the library: an empty file for
    // every title of the library and the playlist that lies in a folder of the test. Tests
    // of missing titles remove them.
    void makeTitleFiles() {
        for (const char* table : {"liste.DBF", "playliste.DBF"}) {
            if (!QFile::exists(QString::fromStdString(fx.path(table)))) continue;
            xbase::Engine engine;
            xbase::Table& t = engine.use(fx.path(table), "TITLES", 1);
            for (t.goTop(); !t.eof(); t.skip(1)) {
                const QFileInfo file(playback::titleFile(t.getRaw(qv::field::kPfad), t.getRaw(qv::field::kName)));
                if (!file.absoluteFilePath().startsWith(fx.folder() + "/") || file.exists() || !file.dir().exists())
                    continue;
                QFile f(file.absoluteFilePath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.absoluteFilePath().toStdString();
            }
            engine.closeAll();
        }
    }

    // Starts the window with covers on or off; the timer is ticked by hand.
    Playerlos* start(bool covers = false) {
        fx.param("80", covers ? "1" : "0", "0");
        picture(fx.folder() + "/qv.bmp", kDefaultWidth, "BMP");
        makeTitleFiles();
        w = fx.start();
        w->Timer1->stop();
        return w;
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) w->Timer1_OnTimeOut();
    }
    // The title has played to its end.
    void finish() { fx.fakes.player->state = qv::PlayState::Stopped; }
    QStringList played() const { return fx.fakes.player->played; }
    QString lastPlayed() const { return played().isEmpty() ? QString() : played().last(); }

    xbase::Table& liste() { return *w->tables.area(qv::kAreaListe); }
    xbase::Table& playliste() { return *w->tables.area(qv::kAreaPlayliste); }
    bool libraryPlayed(uint32_t recno) { return liste().peekRaw(recno, qv::field::kIstschon) == "T"; }
    // Moves the library's cursor as the user would, by record number.
    void libraryCursor(uint32_t recno) {
        liste().go(recno);
        w->mp3liste->refresh();
    }
    void playlistCursorToNr(int nr) {
        ASSERT_TRUE(playliste().seek(double(nr)));
        w->eigeneliste->refresh();
    }
    // The width of the picture on show once the picture asked for last has been decoded.
    int pictureWidth() {
        QV_WAIT_TRUE(!w->waitingForPicture(), 20000);
        return w->picturebox1->image().width();
    }
    bool hasFocus(DataGrid* g) const { return g->view()->hasFocus(); }
};

}  // namespace pbtest
