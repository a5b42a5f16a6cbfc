// Tag reading over small tags built byte by byte: the tag forms that the common writers do
// not make (ID3v2.2, unsynchronisation, an extended header) and damaged tags.
#include <gtest/gtest.h>

#include <string>

#include "id3_fixture.h"

namespace id3_bytes_test {

namespace {

using namespace id3test;

// Writes v as four bytes with the most significant first, the ID3v2.3 frame size form; for
// example, 6 gives 00 00 00 06.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Keeps seven bits per byte and clears the top bit. For example, 200 = 1·128 + 72 gives 00 00 01
// 48.
std::string syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// A text frame: encoding byte 0 (Latin-1) unless the text brings its own.
std::string frame23(const std::string& id, const std::string& body) {
    // An ID3v2.3 frame: the four-letter ID, the size of the body alone, two zero flag bytes, then
    // the body.
    return id + be32(uint32_t(body.size())) + std::string(2, '\0') + body;
}
// An ID3v2.2 frame: a three-letter ID and a three-byte big-endian size, with no flag bytes.
std::string frame22(const std::string& id, const std::string& body) {
    const auto n = uint32_t(body.size());
    return id + std::string{char(n >> 16), char(n >> 8), char(n)} + body;
}
std::string tag(int version, char flags, const std::string& frames) {
    // The ten-byte tag header: "ID3", the major version, revision 0, the flags, then the syncsafe
    // size of everything after the header. The cases below use flag 0x80 for unsynchronisation and
    // 0x40 for an extended header.
    return std::string("ID3") + char(version) + '\0' + flags + syncsafe(uint32_t(frames.size())) + frames;
}
std::string latin1(const std::string& s) { return std::string(1, '\0') + s; }

// The unsynchronisation scheme: a zero byte after every 0xFF that is followed by 0xE0 or
// more, by a zero byte, or by nothing.
std::string unsynchronise(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        const auto b = static_cast<unsigned char>(in[i]);
        // next is −1 past the end, so a final 0xFF also gets a zero byte; FF E9 becomes FF 00 E9.
        const int next = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : -1;
        if (b == 0xFF && (next < 0 || next == 0 || next >= 0xE0)) out += '\0';
    }
    return out;
}

// An ID3v1 block.
std::string v1(const std::string& title, unsigned char genre) {
    // 128 bytes in all: "TAG", the title, zero fill up to byte 127, then the genre byte.
    std::string b = "TAG" + title;
    b.resize(127, '\0');
    b += char(genre);
    return b;
}

// Reads from memory with the 147 test names, so genre byte n reads as "Genre n".
id3::Tags read(const std::string& bytes) { return id3::fromBuffer(bytes.data(), bytes.size(), testGenres()); }

TEST(Id3Bytes, TagFormsBeyondTheCommonWriters) {
    // The filler puts the file beyond 128 bytes, so a tag at the start never overlaps the last 128
    // bytes.
    const std::string audio(600, '\x55');
    struct Case {
        const char* label;
        std::string file;
        std::string titel, interpret, genre;
    };
    // 0xFF followed by 0xE9 ("ÿé") is what unsynchronisation rewrites.
    const std::string unsyncFrames = frame23("TIT2", latin1("\xFF\xE9t\xE9")) + frame23("TPE1", latin1("Band")) +
                                     frame23("TCON", latin1("(8)"));
    // A size of 6, two flag bytes and a padding size of zero: ten bytes, counted inside the tag
    // size before the frames.
    const std::string extended = be32(6) + std::string(2, '\0') + be32(0);
    // A genre frame is taken as it stands ("(17)" stays "(17)"), and zero bytes between texts read
    // as one blank ("Ich Du"). When an ID3v1 block is present, its title and genre byte replace
    // the ID3v2 ones.
    const std::vector<Case> cases = {
        {"v2.2 three-letter frames",
         tag(2, 0,
             frame22("TT2", latin1("Alter Titel")) + frame22("TP1", latin1("Alte Band")) +
                 frame22("TCO", latin1("(17)"))) +
             audio,
         "Alter Titel", "Alte Band", "(17)"},
        {"v2.3 unsynchronised", tag(3, char(0x80), unsynchronise(unsyncFrames)) + audio, "\xFF\xE9t\xE9", "Band",
         "(8)"},
        {"v2.3 extended header",
         tag(3, char(0x40), extended + frame23("TIT2", latin1("Mit Kopf")) + frame23("TCON", latin1("Pop"))) + audio,
         "Mit Kopf", "", "Pop"},
        {"v2.3 Latin-1 bytes of the code page kept", tag(3, 0, frame23("TIT2", latin1("\x80 5"))) + audio, "\x80 5", "",
         "Unbekannt"},
        {"v2.4 several texts in one frame",
         tag(4, 0, "TPE1" + syncsafe(8) + std::string(2, '\0') + latin1(std::string("Ich\0Du", 6)) + "\0") + audio, "",
         "Ich Du", "Unbekannt"},
        {"blank genre text", tag(3, 0, frame23("TIT2", latin1("X")) + frame23("TCON", latin1("   "))) + audio, "X", "",
         "Unbekannt"},
        {"file shorter than 128 bytes, tag only", tag(3, 0, frame23("TIT2", latin1("Kurz"))), "Kurz", "", "Unbekannt"},
        {"'TAG' at the start of a short file is no ID3v1 block", "TAG" + std::string(60, 'x'), "", "", "Unbekannt"},
        {"lower-case 'tag' is no ID3v1 block", audio + "tag" + std::string(125, 'x'), "", "", "Unbekannt"},
        {"ID3v1 block wins", tag(3, 0, frame23("TIT2", latin1("Zwei"))) + audio + v1("Eins", 5), "Eins", "", "Genre 5"},
    };
    for (const Case& c : cases) {
        const id3::Tags t = read(c.file);
        // Text fields may be padded with blanks, so they are trimmed before comparing. The genre
        // is compared whole.
        EXPECT_EQ(rtrim(t.titel), c.titel) << c.label;
        EXPECT_EQ(rtrim(t.interpret), c.interpret) << c.label;
        EXPECT_EQ(t.genre, c.genre) << c.label;
        // Album, comment and date never come from ID3v2, so they stay empty, or blank in the ID3v1
        // case.
        EXPECT_EQ(rtrim(t.album), "") << c.label;
        EXPECT_EQ(rtrim(t.komentar), "") << c.label;
        EXPECT_EQ(rtrim(t.datum), "") << c.label;
    }
}

TEST(Id3Bytes, ZeroBytesOfTheV1BlockReadAsBlanks) {
    // Field offsets in the block: title 3–32, artist 33–62, album 63–92, year 93–96, comment
    // 97–126, genre 127.
    std::string block = "TAG" + std::string("Ti\0el", 5);
    block.resize(127, '\0');
    block[97] = 'K';
    block[125] = 'Z';  // the 29th comment byte: the last one stored
    block[126] = 'N';  // the 30th (a track number in ID3v1.1): not stored
    block += char(14);
    // The 300 filler bytes place the block in the file's last 128 bytes.
    const id3::Tags t = read(std::string(300, '\x55') + block);
    // Every zero byte, the inner one and the fill, becomes a blank, giving the full 30-character
    // width.
    EXPECT_EQ(t.titel, "Ti el" + std::string(25, ' '));
    // 29 characters: "K", 27 blanks, then "Z"; the 'N' at byte 126 is dropped.
    EXPECT_EQ(t.komentar, "K" + std::string(27, ' ') + "Z");
    EXPECT_EQ(t.datum, "    ");
    EXPECT_EQ(t.genre, "Genre 14");
}

// Any byte at or past the end of the name list gives "Unbekannt". 146 is the last of the 147
// names, so 147 is the first past them.
TEST(Id3Bytes, GenreByteThroughTheNames) {
    const id3::GenreNames names = testGenres();
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Genre 0"}, {83, "Genre 83"}, {146, "Genre 146"}, {147, "Unbekannt"}, {255, "Unbekannt"}};
    for (const auto& [byte, name] : cases) EXPECT_EQ(id3::genreName((unsigned char)byte, names), name) << byte;
    // A shorter list (the table not built) gives "Unbekannt", not a read past its end.
    EXPECT_EQ(id3::genreName(3, id3::GenreNames{"Blues"}), "Unbekannt");
}

// Each input is cut short, declares sizes beyond what is there, carries size bytes with the top
// bit set, or names an unknown encoding. Reading must still return, with the unknown genre and a
// title no wider than kTitelWidth.
TEST(Id3Bytes, DamagedTagsReadAsFarAsTheyGo) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"header cut short", "ID3\x03"},
        {"size beyond the file", tag(3, 0, frame23("TIT2", latin1("Weg"))).substr(0, 14)},
        {"frame size beyond the tag", tag(3, 0, "TIT2" + be32(5000) + std::string(2, '\0') + latin1("Abc"))},
        {"zero-sized tag", tag(3, 0, "")},
        {"all 0xFF sizes", std::string("ID3\x04\x00\x00\xFF\xFF\xFF\xFF", 10) + std::string(40, '\xFF')},
        {"unknown encoding byte", tag(4, 0,
                                      "TIT2" + syncsafe(4) + std::string(2, '\0') +
                                          "\x07"
                                          "abc")},
    };
    for (const auto& [label, bytes] : cases) {
        const id3::Tags t = read(bytes);
        EXPECT_EQ(t.genre, "Unbekannt") << label;
        EXPECT_LE(t.titel.size(), id3::kTitelWidth) << label;
    }
}

}  // namespace

}  // namespace id3_bytes_test
