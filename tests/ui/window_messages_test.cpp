// What the main window tells the user, read in the real widgets: the start's note on rebuilt
// index files says what was wrong with each and shows whole in the message line; the about
// box centres its lines; a message with a long name stays within the screen.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/desktop_services.h"
#include "support/file_bytes.h"
#include "support/window_fixture.h"

namespace {

using qvtest::readFile;
using qvtest::writeFile;

// Waits in the event loop for a visible message box, then acts on it.
void whenBoxShown(std::function<void(QMessageBox*)> act, int triesLeft = 500) {
    QTimer::singleShot(10, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                act(box);
                return;
            }
        if (triesLeft > 0) whenBoxShown(act, triesLeft - 1);
    });
}

QLabel* boxLabel(QMessageBox* box) { return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

// The label shows all its text: on one line it is as wide as the text needs, wrapped as high.
void expectWhole(const QLabel* label) {
    if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->contentsRect().height());
    } else {
        EXPECT_LE(label->sizeHint().width(), label->contentsRect().width());
        EXPECT_LE(label->fontMetrics().height(), label->contentsRect().height());
    }
}

const char* const kLibraryIndexes[] = {"name", "pfad", "titel", "interpret", "album", "genre", "such"};

class StartNote : public ::testing::Test {
public:
    qvtest::WindowFixture fx;

    void SetUp() override {
        fx.library({qvtest::title("a.mp3", "/musik", "Alpha"), qvtest::title("b.mp3", "/musik", "Bravo")});
        fx.playlist({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kNr, "1"}}});
        ASSERT_FALSE(fx.start(false)->loadFailed());
        fx.window.reset();
    }
    QString file(const QString& name) const { return QDir(fx.folder()).filePath(name); }

    // Another tool appends a record without touching the index files.
    void appendBehindTheIndexes(const char* table, const qvtest::Record& r) {
        xbase::Engine e;
        xbase::Table& t = e.use(fx.path(table), "FREMD", 1);
        t.append();
        for (const auto& [field, value] : r) {
            if (field == qv::field::kNr)
                t.putNumber(field, std::stod(value));
            else
                t.putString(field, value);
        }
    }
};

// Each kind of trouble in its own words; an index file that only lags behind its table is
// not called damaged.
TEST_F(StartNote, SaysWhatWasWrongWithEachIndexFile) {
    const struct {
        const char* what;
        std::function<void(StartNote&)> spoil;
        const char* note;
    } cases[] = {
        {"library changed by another tool",
         [](StartNote& t) { t.appendBehindTheIndexes("liste.DBF", qvtest::title("c.mp3", "/musik", "Charlie")); },
         "Indexe name.ntx, pfad.ntx, titel.ntx, interpret.ntx, album.ntx, genre.ntx, such.ntx waren veraltet und "
         "wurden neu aufgebaut"},
        {"garbage in one file", [](StartNote& t) { writeFile(t.file("such.ntx"), QByteArray(4096, '\x5A')); },
         "Index such.ntx war beschädigt und wurde neu aufgebaut"},
        {"another order's file in its place",
         [](StartNote& t) { writeFile(t.file("name.ntx"), readFile(t.file("titel.ntx"))); },
         "Index name.ntx war für einen anderen Schlüssel angelegt und wurde neu aufgebaut"},
        {"one damaged, the playlist's behind",
         [](StartNote& t) {
             writeFile(t.file("genre.ntx"), QByteArray());
             t.appendBehindTheIndexes(
                 "playliste.DBF", {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kNr, "2"}});
         },
         "Index genre.ntx war beschädigt und wurde neu aufgebaut; Index playnr.ntx war veraltet und wurde neu "
         "aufgebaut"},
    };
    std::map<QString, QByteArray> good;
    for (const QString& f : QDir(fx.folder()).entryList(QDir::Files)) good[f] = readFile(file(f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [f, bytes] : good) writeFile(file(f), bytes);
        c.spoil(*this);
        Playerlos* w = fx.start(false);
        ASSERT_FALSE(w->loadFailed()) << fx.fakes.dialogs->asked.join("|").toStdString();
        EXPECT_EQ(w->anzeige->text().toStdString(), c.note);
        fx.window.reset();
    }
}

// Every index file behind its table: the long note shows whole in the message line at the
// design size and maximised; the next message is one line in the line's own font again.
TEST_F(StartNote, LongNoteShowsWholeAtEverySize) {
    appendBehindTheIndexes("liste.DBF", qvtest::title("c.mp3", "/musik", "Charlie"));
    appendBehindTheIndexes("playliste.DBF",
                           {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, "/musik"}, {qv::field::kNr, "2"}});
    Playerlos* w = fx.start();
    w->Timer1->stop();
    const QString note = w->anzeige->text();
    for (const char* index : kLibraryIndexes) EXPECT_TRUE(note.contains(QString(index) + ".ntx")) << index;
    EXPECT_TRUE(note.contains("playnr.ntx"));
    const QFont lineFont = w->anzeige->font();

    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1100, 800)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        w->resize(size);
        EXPECT_EQ(w->anzeige->text(), note);
        expectWhole(w->anzeige);
        EXPECT_GE(w->anzeige->font().pointSizeF(), 7.0);
        EXPECT_EQ(w->anzeige->toolTip(), note);
    }
    w->resize(1024, 768);
    EXPECT_TRUE(w->anzeige->wordWrap()) << "the note does not fit one line at the design size";

    w->anzeige->setText("Titel - Band - Rock");
    EXPECT_FALSE(w->anzeige->wordWrap());
    EXPECT_EQ(w->anzeige->font().pointSizeF(), 18.0);
    EXPECT_TRUE(w->anzeige->toolTip().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Message boxes of the real platform

class RealBoxes : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    void SetUp() override {
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        w->services.dialogs = std::make_shared<qv::QtDialogs>();
    }
};

TEST_F(RealBoxes, AboutBoxCentresItsFourLines) {
    QString text;
    Qt::Alignment alignment;
    whenBoxShown([&](QMessageBox* box) {
        text = box->text();
        if (QLabel* label = boxLabel(box)) alignment = label->alignment();
        box->button(QMessageBox::Ok)->click();
    });
    w->menuItem("ueber")->trigger();
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "hast du Vorschläge");
    EXPECT_EQ(lines[2], "melde dich unter");
    EXPECT_TRUE(alignment & Qt::AlignHCenter) << int(alignment);
}

// A name far longer than a line, without a blank: the box breaks it and stays on the screen,
// every letter of the name still in its text.
TEST_F(RealBoxes, ALongNameWrapsWithinTheScreen) {
    const QString name = QString("Sommerabend").repeated(24);
    QRect frame, room;
    QString shown;
    bool whole = false;
    whenBoxShown([&](QMessageBox* box) {
        QTest::qWait(50);
        frame = box->frameGeometry();
        room = box->screen()->availableGeometry();
        shown = box->text();
        if (QLabel* label = boxLabel(box))
            whole = label->heightForWidth(label->contentsRect().width()) <= label->contentsRect().height() &&
                    label->minimumSizeHint().width() <= label->width();
        box->button(QMessageBox::Ok)->click();
    });
    w->playname->setText(name);
    w->Button_playlistespeichern->click();
    ASSERT_FALSE(frame.isNull()) << "no box was shown";
    EXPECT_LE(frame.width(), room.width());
    EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(shown.remove(QChar(0x200B)).contains(name));
}

}  // namespace
