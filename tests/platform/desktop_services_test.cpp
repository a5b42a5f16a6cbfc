// The real dialogs, random source, store and clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>
#include <set>

#include "platform/desktop_services.h"

namespace desktop_services_test {

namespace {

// Waits in the event loop for a visible top-level widget of type T, then acts on it.
template <class T>
void whenShown(std::function<void(T*)> act, int triesLeft = 500) {
    // Scheduled before the blocking dialog call, so the timer fires inside the dialog's own event
    // loop. Each try waits 10 ms, so the default 500 tries give up after about 5 seconds.
    QTimer::singleShot(10, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // qobject_cast yields null for top-level widgets of other types, and the visibility
            // check skips widgets of type T that are not currently shown.
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                act(t);
                return;
            }
        }
        // Each miss schedules one more single-shot try. Once triesLeft reaches 0 nothing more is
        // scheduled and act never runs.
        if (triesLeft > 0) whenShown<T>(act, triesLeft - 1);
    });
}

// ---------------------------------------------------------------------------------------
// Message boxes

TEST(QtDialogs, YesNoQuestionAnsweredBothWays) {
    qv::QtDialogs dialogs;
    // Runs twice, answering Yes and then No. Each pass arms its own watcher because a watcher acts
    // only once.
    for (bool yes : {true, false}) {
        QString text, caption, buttonText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Starts opposite to the expected results, so a callback that never ran makes the later
        // checks fail instead of passing by default.
        bool owned = true;
        Qt::WindowModality modality = Qt::ApplicationModal;
        // Capturing locals by reference works because the callback runs while askYesNo is still on
        // the stack.
        whenShown<QMessageBox>([&, yes](QMessageBox* box) {
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            owned = box->parentWidget() != nullptr;
            modality = box->windowModality();
            QAbstractButton* b = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            buttonText = b->text();
            b->click();
        });
        // The watcher must be armed before this call, because askYesNo returns only after the box
        // is answered.
        EXPECT_EQ(dialogs.askYesNo("QV Player Beenden ?", "Ende"), yes);
        EXPECT_EQ(text, "QV Player Beenden ?");
        EXPECT_EQ(caption, "Ende");
        EXPECT_EQ(icon, QMessageBox::Question);
        // The labels of the standard buttons are expected in German, not in the toolkit's default
        // language.
        EXPECT_EQ(buttonText, yes ? "Ja" : "Nein");
        // No owner and not modal: the main window stays usable while the box waits.
        EXPECT_FALSE(owned);
        EXPECT_EQ(modality, Qt::NonModal);
    }
}

TEST(QtDialogs, EscapeAnswersNo) {
    qv::QtDialogs dialogs;
    // Escape closes the box without a Yes click, and askYesNo must read that as No.
    whenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.askYesNo("Datei Überschreiben ?", "Speichern"));
}

TEST(QtDialogs, TimersKeepTickingWhileAQuestionWaits) {
    qv::QtDialogs dialogs;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    whenShown<QMessageBox>([&](QMessageBox* box) {
        // Answer only once the timer has ticked a few times inside the box's loop.
        auto* poll = new QTimer(box);
        // The poll timer is parented to the box, so it goes away with the box. With both timers at
        // 5 ms, five counted ticks mean the outer timer ran for at least about 25 ms inside the
        // box's loop.
        QObject::connect(poll, &QTimer::timeout, [&, box] {
            if (ticks >= 5) box->button(QMessageBox::Yes)->click();
        });
        poll->start(5);
    });
    EXPECT_TRUE(dialogs.askYesNo("weiter ?", "Frage"));
    EXPECT_GE(ticks, 5);
}

TEST(QtDialogs, StopMessageAndAlertShowTheirIconAndWaitForOk) {
    qv::QtDialogs dialogs;
    struct Seen {
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // Arms a fresh watcher for the next box. It must be called before each dialog call, since each
    // watcher acts on one box only.
    auto answer = [](Seen* seen) {
        whenShown<QMessageBox>([seen](QMessageBox* box) {
            seen->text = box->text();
            seen->caption = box->windowTitle();
            seen->icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
    };
    // These outlive the callbacks that write into them through the captured pointers.
    Seen stop, alert;
    answer(&stop);
    dialogs.stopMessage("Datei nicht gefunden", "Laden");
    EXPECT_EQ(stop.text, "Datei nicht gefunden");
    EXPECT_EQ(stop.caption, "Laden");
    EXPECT_EQ(stop.icon, QMessageBox::Critical);
    answer(&alert);
    // alert takes no caption, so only its text and icon are checked.
    dialogs.alert("Import beendet");
    EXPECT_EQ(alert.text, "Import beendet");
    EXPECT_EQ(alert.icon, QMessageBox::Information);
}

// ---------------------------------------------------------------------------------------
// File-open dialog

class OpenFileTest : public ::testing::Test {
protected:
    // The subfolder's name has a blank in it. The current directory is recorded because openFile
    // changes it, and TearDown puts it back for later tests.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Ziel Ordner"));
        before_ = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(before_); }
    QTemporaryDir dir_;
    QString before_;
};

TEST_F(OpenFileTest, AcceptsANameThatDoesNotExistAndMakesTheFolderCurrent) {
    qv::QtDialogs dialogs;
    const QString target = QDir(dir_.path()).filePath("Ziel Ordner");
    QString prefilled, caption, filters, startFolder;
    bool native = true;
    whenShown<QFileDialog>([&](QFileDialog* dlg) {
        caption = dlg->windowTitle();
        // The widget-based dialog is expected; the starting value true makes a callback that never
        // ran fail this check.
        native = !dlg->testOption(QFileDialog::DontUseNativeDialog);
        filters = dlg->nameFilters().join('|');
        startFolder = dlg->directory().absolutePath();
        // The name field is looked up by its object name and may be absent, hence the null checks
        // below.
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        prefilled = edit ? edit->text() : QString();
        // The user goes into the target folder and confirms the pre-filled name.
        dlg->setDirectory(target);
        if (edit) edit->setText(prefilled);
        // Calling the accept slot by name acts as if OK were pressed.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    // Arguments in order are caption, start folder, pre-filled name and name filter.
    const QString chosen = dialogs.openFile("Ordner wählen", dir_.path(), "Verzeichniss Wählen", "Alles (*.*)");
    EXPECT_EQ(caption, "Ordner wählen");
    EXPECT_FALSE(native);
    EXPECT_EQ(filters, "Alles (*.*)");
    EXPECT_EQ(startFolder, QDir(dir_.path()).absolutePath());
    EXPECT_EQ(prefilled, "Verzeichniss Wählen");
    // The name does not exist, yet it is accepted. The result is the folder the user went into
    // plus the name, e.g. ".../Ziel Ordner" + "/Verzeichniss Wählen".
    EXPECT_EQ(chosen, target + "/Verzeichniss Wählen");
    // Accepting also makes the chosen folder the process's current directory.
    EXPECT_EQ(QDir::current().absolutePath(), QDir(target).absolutePath());
}

TEST_F(OpenFileTest, CancelGivesNothingAndKeepsTheCurrentFolder) {
    qv::QtDialogs dialogs;
    whenShown<QFileDialog>([](QFileDialog* dlg) { QMetaObject::invokeMethod(dlg, "reject"); });
    // Rejecting yields an empty string and leaves the current directory as recorded in SetUp.
    EXPECT_EQ(dialogs.openFile("Laden", dir_.path(), "x", "Playlisten (*.dbf)"), QString());
    EXPECT_EQ(QDir::currentPath(), before_);
}

// ---------------------------------------------------------------------------------------
// Random source, clock

TEST(StdRandom, EveryValueOfTheRangeAndNoOther) {
    // The fixed seed makes the 2000 draws the same on every run, so reaching all six values is a
    // repeatable result.
    qv::StdRandom random(12345);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.between(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(StdRandom, DegenerateRanges) {
    qv::StdRandom random;
    EXPECT_EQ(random.between(7, 7), 7);
    // When the upper bound is below the lower one, the first argument is returned unchanged.
    EXPECT_EQ(random.between(9, 3), 9);
    // Only checks that the full int span is accepted, with no overflow in computing its width; the
    // value itself is not checked.
    const int v = random.between(INT_MIN, INT_MAX);  // the whole range is allowed
    (void)v;
}

TEST(SystemClock, TellsTheTimeOfDay) {
    qv::SystemClock clock;
    // Reading the clock between two reads of the current time brackets it, so now must fall
    // between them.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(now.isValid());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

// ---------------------------------------------------------------------------------------
// Per-user store

TEST(SettingsStore, CreatesTheKeyAndKeepsTheValueForTheNextRun) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("benutzer.ini");
    {
        // The inner scope destroys the first store before a second one opens the same file, so the
        // value must have reached the file.
        qv::SettingsStore store(ini);
        // A key that was never written reads as an empty string.
        EXPECT_EQ(store.value(qv::kDownloadKeyPath, qv::kDownloadValueName), QString());
        store.setValue(qv::kDownloadKeyPath, qv::kDownloadValueName, "/home/anna/Musik/Schöne Lieder");
        EXPECT_EQ(store.value(qv::kDownloadKeyPath, qv::kDownloadValueName), "/home/anna/Musik/Schöne Lieder");
    }
    qv::SettingsStore again(ini);
    EXPECT_EQ(again.value(qv::kDownloadKeyPath, qv::kDownloadValueName), "/home/anna/Musik/Schöne Lieder");
    // Each "\" of the key path is a level of the file's keys.
    QSettings raw(ini, QSettings::IniFormat);
    // The value name becomes the last segment after the key path's levels.
    EXPECT_EQ(raw.value("Software/Microsoft/Internet Explorer/Download Directory").toString(),
              "/home/anna/Musik/Schöne Lieder");
}

TEST(SettingsStore, KeysAndNamesAreSeparate) {
    QTemporaryDir dir;
    qv::SettingsStore store(dir.filePath("s.ini"));
    store.setValue("Software\\A", "Wert", "1");
    store.setValue("Software\\B", "Wert", "2");
    // An empty value under A must not disturb A's other name.
    store.setValue("Software\\A", "Anderer", "");
    EXPECT_EQ(store.value("Software\\A", "Wert"), "1");
    EXPECT_EQ(store.value("Software\\B", "Wert"), "2");
    EXPECT_EQ(store.value("Software\\A", "Anderer"), "");
    // A stored empty value and a key that was never written both read as "".
    EXPECT_EQ(store.value("Software\\C", "Wert"), "");
}

TEST(SettingsStore, SeesWhatAnotherStoreWroteMeanwhile) {
    QTemporaryDir dir;
    qv::SettingsStore reader(dir.filePath("s.ini"));
    EXPECT_EQ(reader.value("K", "N"), "");
    qv::SettingsStore writer(dir.filePath("s.ini"));
    writer.setValue("K", "N", "neu");
    // The reader was created before the value existed and still sees it, so value() does not serve
    // a snapshot taken at construction.
    EXPECT_EQ(reader.value("K", "N"), "neu");
}

}  // namespace

}  // namespace desktop_services_test
