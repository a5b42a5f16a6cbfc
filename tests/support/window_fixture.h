// A started main window in a folder of its own, for tests of the window's handlers.
//
//   qvtest::WindowFixture fx;
//   fx.library({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/music"}}, {{qv::field::kName, "b.mp3"}}});
//   fx.playlist({{{qv::field::kName, "a.mp3"}, {qv::field::kNr, "1"}}});
//   fx.param("80", "1", "1");            // optional: TIMER, MITJPG, MITST
//   Playerlos* w = fx.start();            // load done, window shown and active
//   ... call handlers, look at w->tables, w->state, fx.fakes.player->played ...
//
// The temporary folder is the current folder (the start folder) and the program's folder.
// Records are maps of field name to the stored bytes (Windows-1252); logical fields take
// "T"/"F", numbers their text. A record with {"_deleted", "1"} is written marked deleted.
// Tables that were not written are created by the load itself, as on a first start.
// Timer1 runs as in the program; stop it (w->Timer1->stop()) when ticks would disturb a test.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "ui/Playerlos.h"
#include "logic/tabledefs.h"
#include "xbase/xbase.h"

namespace qvtest {

using Record = std::map<std::string, std::string>;

// A library record with its tag fields and played mark.
inline Record title(const std::string& name, const std::string& pfad, const std::string& titel,
                    const std::string& interpret = "Band", const std::string& album = "Album",
                    const std::string& genre = "Rock", bool played = false) {
    return {{qv::field::kName, name},
            {qv::field::kPfad, pfad},
            {qv::field::kTitel, titel},
            {qv::field::kInterpret, interpret},
            {qv::field::kAlbum, album},
            {qv::field::kGenre, genre},
            {qv::field::kIstschon, played ? "T" : "F"}};
}

// Writes a table file with the given structure and records (a file of that name is replaced).
inline void writeTable(const std::string& path, const std::vector<xbase::FieldDef>& fields,
                       const std::vector<Record>& records) {
    xbase::Engine::create(path, fields);
    xbase::Engine engine;
    xbase::Table& t = engine.use(path, "FIXTURE", 1);
    for (const Record& r : records) {
        t.append();
        bool deleted = false;
        for (const auto& [field, value] : r) {
            if (field == "_deleted") {
                deleted = value == "1";
                continue;
            }
            const int i = t.fieldIndex(field);
            if (i < 0) continue;
            switch (t.fields()[size_t(i)].type) {
            case 'N': t.putNumber(field, std::stod(value.empty() ? "0" : value)); break;
            case 'L':
                t.putLogical(field, !value.empty() && std::string("TtYy").find(value[0]) != std::string::npos);
                break;
            case 'D': t.putDate(field, value); break;
            default: t.putString(field, value);
            }
        }
        if (deleted) t.deleteRecord();
    }
    engine.closeAll();
}

class WindowFixture {
public:
    WindowFixture() : oldCwd_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }

    ~WindowFixture() {
        window.reset();  // closes the tables before the folder goes
        QDir::setCurrent(oldCwd_);
    }

    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    QString folder() const { return dir_.path(); }
    std::string path(const std::string& name) const {
        return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    void library(const std::vector<Record>& records) { writeTable(path("liste.DBF"), qv::libraryFields(), records); }
    void playlist(const std::vector<Record>& records) {
        writeTable(path("playliste.DBF"), qv::playlistFields(), records);
    }
    void param(const std::string& timer, const std::string& mitjpg, const std::string& mitst) {
        writeTable(path("param.DBF"), qv::paramFields(),
                   {{{qv::field::kTimer, timer}, {qv::field::kMitjpg, mitjpg}, {qv::field::kMitst, mitst}}});
    }

    // Builds the window (its load runs inside) and, unless show is false, shows it at
    // 1024 x 768 as the active window so that focus events arrive as in the program.
    Playerlos* start(bool show = true) {
        QDir::setCurrent(dir_.path());
        window = std::make_unique<Playerlos>(fakes.services(dir_.path()));
        if (show && !window->loadFailed()) {
            window->setWindowState(Qt::WindowNoState);
            window->resize(1024, 768);
            window->show();
            QApplication::setActiveWindow(window.get());
            (void)QTest::qWaitForWindowActive(window.get(), 2000);
        }
        return window.get();
    }

    FakeServices fakes;
    std::unique_ptr<Playerlos> window;

private:
    QTemporaryDir dir_;
    QString oldCwd_;
};

}  // namespace qvtest
