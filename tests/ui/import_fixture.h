// Helpers of the import tests: a folder tree to import below the window's folder, files in
// it, and the library's records as the import left them.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

#include "support/text.h"
#include "support/window_fixture.h"

namespace importtest {

using qvtest::Record;

using qvtest::trim;

// The library's records in file order, fields trimmed, the played mark as "T" or "F".
inline std::vector<Record> records(Playerlos* w) {
    std::vector<Record> out;
    xbase::Table* t = w->tables.area(1);
    const uint32_t keep = t->recno();
    for (uint32_t r = 1; r <= t->recCount(); ++r) {
        t->go(r);
        Record rec;
        for (const char* f : {qv::field::kName, qv::field::kPfad, qv::field::kGenre, qv::field::kTitel,
                              qv::field::kInterpret, qv::field::kAlbum, qv::field::kKomentar, qv::field::kDatum})
            rec[f] = trim(t->getRaw(f));
        rec[qv::field::kIstschon] = t->getLogical(qv::field::kIstschon) ? "T" : "F";
        out.push_back(rec);
    }
    t->go(keep);
    return out;
}

inline std::map<std::string, Record> byName(const std::vector<Record>& rs) {
    std::map<std::string, Record> m;
    for (const Record& r : rs) m[r.at(qv::field::kName)] = r;
    return m;
}

// A count as the import's texts write it: right-aligned in ten characters.
inline QString count10(long n) { return QString("%1").arg(n, 10); }

// A window over a library of the test's choice and a folder tree `tree` to import from.
class ImportTest : public ::testing::Test {
protected:
    explicit ImportTest(const char* treeName) : treeName_(treeName) {}

    void SetUp() override {
        tree = QDir(fx.folder()).filePath(treeName_);
        ASSERT_TRUE(QDir().mkpath(tree));
    }

    QString at(const QString& rel) const { return QDir(tree).filePath(rel); }
    static std::string local(const QString& p) { return QFile::encodeName(p).toStdString(); }

    // A file at rel below the tree, its folders made.
    void file(const QString& rel, const QByteArray& bytes = {}) {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    Playerlos* start(const std::vector<Record>& library = {}) {
        fx.library(library);
        Playerlos* w = fx.start();
        EXPECT_TRUE(w && !w->loadFailed());
        return w;
    }

    qvtest::WindowFixture fx;
    std::shared_ptr<qvtest::FakeDialogs> dialogs = fx.fakes.dialogs;
    QString tree;

private:
    const char* treeName_;
};

}  // namespace importtest
