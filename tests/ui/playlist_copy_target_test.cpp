// The playlist copy into a folder the user cannot write: nothing is copied, and the status
// bar says afterwards how many files were not copied and why.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "support/window_fixture.h"

namespace {

// While it lives, file access runs with the rights of an ordinary user, also for root
// (whose rights would let it write anywhere). The fixture's folders are opened to others
// for reading, so that the sources stay readable.
class OrdinaryUser {
public:
    OrdinaryUser() {
        if (geteuid() == 0) {
            setfsuid(65534);
            dropped_ = true;
        }
    }
    ~OrdinaryUser() {
        if (dropped_) setfsuid(0);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    bool dropped_ = false;
};

class CopyTarget : public ::testing::Test {
protected:
    qvtest::WindowFixture fx;
    Playerlos* w = nullptr;

    QString at(const QString& name) const { return QDir(fx.folder()).filePath(name); }

    void SetUp() override {
        QDir(fx.folder()).mkpath("q1");
        for (const char* name : {"a.mp3", "b.mp3"}) {
            QFile f(at(QString("q1/") + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("musik");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        }
        fx.playlist({{{qv::field::kName, "a.mp3"}, {qv::field::kPfad, at("q1").toStdString()}, {qv::field::kNr, "1"}},
                     {{qv::field::kName, "b.mp3"}, {qv::field::kPfad, at("q1").toStdString()}, {qv::field::kNr, "2"}}});
        w = fx.start();
        ASSERT_TRUE(w && !w->loadFailed());
        w->Timer1->stop();
        for (const QString& folder : {fx.folder(), at("q1")}) chmod(QFile::encodeName(folder).constData(), 0755);
    }
};

TEST_F(CopyTarget, AFolderWithoutWriteRightsIsReportedWithTheCount) {
    QDir(fx.folder()).mkdir("gesperrt");
    chmod(QFile::encodeName(at("gesperrt")).constData(), 0555);
    fx.fakes.dialogs->files = {at("gesperrt/Verzeichniss Wählen")};
    {
        OrdinaryUser user;
        w->CoolMenuItem22_OnClick();
    }
    chmod(QFile::encodeName(at("gesperrt")).constData(), 0755);

    EXPECT_TRUE(QDir(at("gesperrt")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(w->Panel_status->text(),
              "2 Datei(en) nicht nach " + at("gesperrt") + " kopiert: keine Schreibrechte im Zielordner");
    EXPECT_EQ(w->state.abspielquelle, Abspielquelle::Playliste);
    EXPECT_TRUE(w->Timer1->isActive());
}

// A target folder that is gone by the time of the copy.
TEST_F(CopyTarget, AMissingFolderIsReportedAsSuch) {
    fx.fakes.dialogs->files = {at("weg/Verzeichniss Wählen")};
    w->CoolMenuItem22_OnClick();
    EXPECT_EQ(w->Panel_status->text(),
              "2 Datei(en) nicht nach " + at("weg") + " kopiert: den Zielordner gibt es nicht");
}

}  // namespace
