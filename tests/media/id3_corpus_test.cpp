// Tag reading over MP3 files tagged by independent writers (id3v2, mid3v2, eyeD3), made
// fresh in a temporary folder from a silent MP3 that lame encodes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "id3_fixture.h"
#include "support/media_tools.h"

namespace id3_corpus_test {

namespace {

using namespace id3test;

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using qvtest::run;

// The tag writers, each called with the file name last.
struct Writer {
    QString program;
    // The leading arguments; make() appends the file path after them.
    QStringList args;
};
Writer id3v2Tool(QStringList a) { return {"id3v2", a}; }
// mid3v2 is run through python3, with both given by full paths.
Writer mid3v2(QStringList a) { return {"/usr/bin/python3", QStringList{"/usr/bin/mid3v2"} + a}; }
Writer eyeD3(QStringList a) { return {"eyeD3", QStringList{"--quiet"} + a}; }

struct Expected {
    // Text fields are compared trimmed; the genre is compared whole.
    std::string titel, interpret, album, datum, komentar, genre;
};

struct Case {
    const char* label;
    std::vector<Writer> writers;
    Expected expected;
};

// The silent MP3 and the cover picture are made once per suite. Each test copies the MP3 before
// tagging it, so no case sees another case's tags.
class Id3Corpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Created here and deleted in TearDownTestSuite, so the folder and its files last exactly
        // as long as the suite.
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        qvtest::silentMp3(silent(), dir_->path());
        // A JPEG signature and filler serve as the picture: only its size matters.
        QFile pic(dir_->filePath("cover.jpg"));
        ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
        pic.write(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
        // 200000 bytes of picture put the later text frames more than 100000 bytes into the file,
        // which PictureAndOtherFrameOrderBeforeTheTexts checks.
        QByteArray bytes(200000, '\0');
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) % 251);
        pic.write(bytes);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString silent() { return dir_->filePath("silent.mp3"); }
    static QString cover() { return dir_->filePath("cover.jpg"); }

    // A copy of the silent MP3 put through the writers.
    static QString make(const QString& name, const std::vector<Writer>& writers) {
        const QString path = dir_->filePath(name);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(silent(), path));
        // The writers run in order on the same file; "both versions" relies on the ID3v1 writer
        // running after the ID3v2 one.
        for (const Writer& w : writers) run(w.program, w.args + QStringList{path});
        return path;
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* Id3Corpus::dir_ = nullptr;

void expectTags(const id3::Tags& t, const Expected& e, const std::string& label) {
    EXPECT_EQ(rtrim(t.titel), e.titel) << label;
    EXPECT_EQ(rtrim(t.interpret), e.interpret) << label;
    EXPECT_EQ(rtrim(t.album), e.album) << label;
    EXPECT_EQ(rtrim(t.datum), e.datum) << label;
    EXPECT_EQ(rtrim(t.komentar), e.komentar) << label;
    EXPECT_EQ(t.genre, e.genre) << label;
}

TEST_F(Id3Corpus, TagsOfIndependentWriters) {
    // "-1" asks id3v2 for an ID3v1 block; every text fits its fixed field width.
    const QStringList v1 = {"-1",         "-t", "Erster Titel", "-a", "Interpret Eins", "-A",
                            "Album Eins", "-y", "1999",         "-c", "Kommentar"};
    // Expected texts are single bytes: accented letters keep their one-byte values, the euro sign
    // arrives as 0x80, and characters with no single-byte form, such as Ω, become '?'. Long texts
    // are cut to 30 characters for the title and 20 for the genre.
    const std::vector<Case> cases = {
        {"v1 genre 0",
         {id3v2Tool(v1 + QStringList{"-g", "0"})},
         {"Erster Titel", "Interpret Eins", "Album Eins", "1999", "Kommentar", "Genre 0"}},
        {"v1 genre 146",
         {id3v2Tool(v1 + QStringList{"-g", "146"})},
         {"Erster Titel", "Interpret Eins", "Album Eins", "1999", "Kommentar", "Genre 146"}},
        {"v1 genre 147",
         {id3v2Tool(v1 + QStringList{"-g", "147"})},
         {"Erster Titel", "Interpret Eins", "Album Eins", "1999", "Kommentar", "Unbekannt"}},
        {"v1 genre 255",
         {id3v2Tool(v1 + QStringList{"-g", "255"})},
         {"Erster Titel", "Interpret Eins", "Album Eins", "1999", "Kommentar", "Unbekannt"}},
        // From ID3v2 only title, artist and genre are taken; the genre as the frame holds it.
        {"v2.3 Latin-1",
         {id3v2Tool({"-2", "-t", "Titel 23", "-a", "Band 23", "-A", "Album", "-g", "17"})},
         {"Titel 23", "Band 23", "", "", "", "(17)"}},
        {"v2.3 UTF-16",
         {eyeD3({"--to-v2.3", "--encoding", "utf16", "-t", "Grüße aus Köln", "-a", "Die Ärzte", "-G", "Deutschrock"})},
         {"Gr\xFC\xDF"
          "e aus K\xF6ln",
          "Die \xC4rzte", "", "", "", "Deutschrock"}},
        {"v2.4 UTF-8",
         {mid3v2({"-t", "Übermut €", "-a", "Sänger Ω", "-g", "(13)Pop"})},
         {"\xDC"
          "bermut \x80",
          "S\xE4nger ?", "", "", "", "(13)Pop"}},
        {"v2.4 UTF-16BE",
         {eyeD3({"--to-v2.4", "--encoding", "utf16-be", "-t", "Café", "-a", "Zoë", "-G", "Chanson"})},
         {"Caf\xE9", "Zo\xEB", "", "", "", "Chanson"}},
        {"v2 texts cut to the fields",
         {mid3v2({"-t", "Ein sehr langer Titel, der nicht in dreißig Zeichen passt", "-a", "Kurz", "-g",
                  "Eine Gattung mit zu langem Namen"})},
         {"Ein sehr langer Titel, der nic", "Kurz", "", "", "", "Eine Gattung mit zu "}},
        {"v2 without genre", {mid3v2({"-t", "Nur Titel"})}, {"Nur Titel", "", "", "", "", "Unbekannt"}},
        // The ID3v1 block wins over the ID3v2 tag.
        {"both versions",
         {mid3v2({"-t", "Titel V2", "-a", "Band V2", "-g", "Rock"}),
          id3v2Tool({"-1", "-t", "Titel V1", "-a", "Band V1", "-g", "8"})},
         {"Titel V1", "Band V1", "", "", "", "Genre 8"}},
        {"no tag", {}, {"", "", "", "", "", "Unbekannt"}},
    };
    const id3::GenreNames genres = testGenres();
    int n = 0;
    for (const Case& c : cases) {
        // n gives each case its own file name.
        const QString path = make(QString("case%1.mp3").arg(n++), c.writers);
        // encodeName turns the Qt path into the file system's bytes.
        const id3::Tags fromFile = id3::fromFile(QFile::encodeName(path).toStdString(), genres);
        expectTags(fromFile, c.expected, c.label);
        const QByteArray whole = readAll(path);
        // Reading the same bytes from memory must give a Tags equal to reading the file.
        EXPECT_EQ(id3::fromBuffer(whole.constData(), whole.size(), genres), fromFile) << c.label;
    }
}

TEST_F(Id3Corpus, FieldsOfTheV1BlockKeepTheirWidths) {
    const QString path = make("widths.mp3", {id3v2Tool({"-1", "-t", "T", "-c", "C", "-y", "2001"})});
    const id3::Tags t = id3::fromFile(QFile::encodeName(path).toStdString(), testGenres());
    // Zero bytes read as blanks; the comment keeps 29 of its 30 bytes.
    EXPECT_EQ(t.titel, "T" + std::string(29, ' '));
    EXPECT_EQ(t.komentar, "C" + std::string(28, ' '));
    // A four-digit year fills the date field exactly, with no blanks.
    EXPECT_EQ(t.datum, "2001");
}

TEST_F(Id3Corpus, PictureAndOtherFrameOrderBeforeTheTexts) {
    const QString path = make("picture.mp3", {eyeD3({"--to-v2.3", "--add-image", cover() + ":FRONT_COVER"}),
                                              eyeD3({"-G", "Jazz", "-a", "Quartett", "-t", "Nachtstück"})});
    // The fixture shows what it claims: a large picture first, the genre before the title.
    const QByteArray bytes = readAll(path);
    ASSERT_TRUE(bytes.startsWith("ID3"));
    const auto apic = bytes.indexOf("APIC"), tcon = bytes.indexOf("TCON"), tit2 = bytes.indexOf("TIT2");
    ASSERT_GE(apic, 0);
    // TCON lies more than 100000 bytes past APIC, so the picture sits between them, and reading
    // must skip it to reach the texts.
    ASSERT_GT(tcon, apic + 100000);
    ASSERT_GT(tit2, tcon);

    const id3::Tags t = id3::fromFile(QFile::encodeName(path).toStdString(), testGenres());
    EXPECT_EQ(rtrim(t.titel),
              "Nachtst\xFC"
              "ck");
    EXPECT_EQ(rtrim(t.interpret), "Quartett");
    EXPECT_EQ(t.genre, "Jazz");
}

TEST_F(Id3Corpus, FilesWithoutContentOrUnreadable) {
    const id3::GenreNames genres = testGenres();
    // What any input without a readable tag gives.
    const id3::Tags none{"", "", "", "", "", "Unbekannt"};

    const QString empty = dir_->filePath("leer.mp3");
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A zero-length file gives the same result as no tag.
    EXPECT_EQ(id3::fromFile(QFile::encodeName(empty).toStdString(), genres), none);

    // A missing file gives no error, just the empty result.
    EXPECT_EQ(id3::fromFile(QFile::encodeName(dir_->filePath("fehlt.mp3")).toStdString(), genres), none);

    // A folder that wears an MP3 name is no file to read.
    ASSERT_TRUE(QDir(dir_->path()).mkdir("ordner.mp3"));
    // Opening a folder gives nothing to read, so it too reads as empty.
    EXPECT_EQ(id3::fromFile(QFile::encodeName(dir_->filePath("ordner.mp3")).toStdString(), genres), none);
}

}  // namespace

}  // namespace id3_corpus_test
