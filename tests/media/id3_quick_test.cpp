// The quick reading of plain ID3v2 tags gives what TagLib gives: over the common tag forms,
// which it must read itself, and over many generated tags, plain and damaged, of which it
// reads those it can judge and leaves the rest to TagLib.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "media/id3.h"

namespace id3_quick_test {

namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// Version 4 writes a syncsafe size and version 3 a plain one. The first status byte is zero, and
// the second byte holds the given format flags.
std::string frame(int version, const std::string& id, const std::string& body, char flags = 0) {
    const auto n = uint32_t(body.size());
    return id + (version == 4 ? syncsafe(n) : be32(n)) + '\0' + flags + body;
}

// The padding zeros count in the tag size and follow the last frame.
std::string tag(int version, const std::string& frames, std::size_t padding = 0) {
    const std::string body = frames + std::string(padding, '\0');
    return std::string("ID3") + char(version) + '\0' + '\0' + syncsafe(uint32_t(body.size())) + body;
}

// UTF-16 little-endian, with the FF FE byte order mark unless bom is false.
std::string utf16le(const std::u16string& s, bool bom = true) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char16_t c : s) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}
// UTF-16 big-endian, with the FE FF mark only when bom is true.
std::string utf16be(const std::u16string& s, bool bom) {
    std::string out = bom ? "\xFE\xFF" : "";
    for (char16_t c : s) {
        out += char(c >> 8);
        out += char(c & 0xFF);
    }
    return out;
}

struct Read {
    bool quick = false;
    id3::Tags tags;
};

// quick is false when v2Quick leaves the tag to TagLib; callers then do not look at the tags.
Read quickly(const std::string& t) {
    Read r;
    r.quick = id3::detail::v2Quick(t.data(), t.size(), r.tags);
    return r;
}

// Only title, artist and genre are compared, the fields taken from ID3v2.
void expectSameAsTagLib(const std::string& t, const Read& r) {
    const id3::Tags ref = id3::detail::v2ByTagLib(t.data(), t.size());
    EXPECT_EQ(r.tags.titel, ref.titel);
    EXPECT_EQ(r.tags.interpret, ref.interpret);
    EXPECT_EQ(r.tags.genre, ref.genre);
}

}  // namespace

TEST(Id3Quick, ReadsTheCommonFormsItselfAsTagLibDoes) {
    // An APIC body: encoding byte, MIME type, picture type byte and an empty description, then
    // 3000 bytes of image data to skip.
    const std::string picture = std::string("\0image/jpeg\0\x03\0", 14) + std::string(3000, '\xD8');
    struct Case {
        const char* what;
        std::string tag;
        const char* titel;
    } cases[] = {
        {"2.3 Latin-1 with padding",
         tag(3,
             frame(3, "TIT2", std::string("\0Tr\xE4ume", 7)) + frame(3, "TPE1", std::string("\0Anna", 5)) +
                 frame(3, "TCON", std::string("\0(17)", 5)),
             1024),
         "Tr\xE4ume"},
        {"2.4 UTF-8", tag(4, frame(4, "TIT2", "\x03Tr\xC3\xA4ume") + frame(4, "TCON", "\x03Pop")), "Tr\xE4ume"},
        {"2.3 UTF-16 with byte order mark",
         tag(3, frame(3, "TPE1", "\x01" + utf16le(u"Anna")) +
                    frame(3, "TIT2", "\x01" + utf16le(u"Tr\u00e4ume\u20ac") + std::string(2, '\0'))),
         "Tr\xE4ume\x80"},
        {"2.4 UTF-16 big-endian", tag(4, frame(4, "TIT2", "\x02" + utf16be(u"\u041c\u0438\u0440", false))), "???"},
        {"2.3 picture before the texts", tag(3, frame(3, "APIC", picture) + frame(3, "TIT2", std::string("\0Bild", 5))),
         "Bild"},
        {"2.4 picture before the texts", tag(4, frame(4, "APIC", picture) + frame(4, "TIT2", std::string("\0Bild", 5))),
         "Bild"},
        // Some writers store ID3v2.4 frame sizes as plain numbers.
        {"2.4 picture with a plain size",
         tag(4, "APIC" + be32(uint32_t(picture.size())) + std::string(2, '\0') + picture +
                    frame(4, "TIT2", std::string("\0Bild", 5))),
         "Bild"},
        {"2.4 several strings, trailing zeros",
         tag(4, frame(4, "TIT2",
                      std::string("\x03"
                                  "Eins\0\0Zwei\0\0",
                                  13))),
         "Eins Zwei"},
        {"2.3 empty title frame",
         tag(3, frame(3, "TIT2", std::string("\0", 1)) + frame(3, "TPE1", std::string("\0X", 2))), ""},
        {"2.3 no text frames", tag(3, frame(3, "COMM", std::string("\0deu\0Kommentar", 14)), 10), ""},
    };
    // Each common form must be read quickly, give the expected title, and agree with TagLib.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = quickly(c.tag);
        EXPECT_TRUE(r.quick);
        EXPECT_EQ(r.tags.titel, c.titel);
        expectSameAsTagLib(c.tag, r);
    }
}

// Tags made of random pieces: versions, header flags, frame IDs valid and not, sizes right,
// too large, zero or in the wrong coding, frame flags, the four encodings (and wrong ones)
// with strings in several scripts, several strings, byte order marks, odd lengths, broken
// UTF-8, padding, tags cut short.
TEST(Id3Quick, AgreesWithTagLibOnGeneratedTags) {
    // A fixed seed makes every run generate the same tags, so a failing tag number can be
    // reproduced.
    std::mt19937 rng(20240611);
    // Gives an int from 0 to n−1.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const std::vector<std::u16string> words = {u"Titel",
                                               u"Tr\u00e4ume",
                                               u"\u00c4rger \u00df",
                                               u"\u20ac uro",
                                               u"\u041c\u0438\u0440",
                                               u"\u6771\u4eac",
                                               u"\U0001F600 x",
                                               u"",
                                               u"a\u00ff\u0152"};
    // Keeps only the low byte of each code unit, so characters beyond Latin-1 become other valid
    // Latin-1 bytes.
    auto latin1 = [&](const std::u16string& w) {
        std::string s;
        for (char16_t c : w) s += char(c & 0xFF);
        return s;
    };
    auto utf8 = [&](const std::u16string& w) {
        std::string s;
        for (std::size_t i = 0; i < w.size(); ++i) {
            char32_t c = w[i];
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
            if (c < 0x80)
                s += char(c);
            else if (c < 0x800)
                s += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            else if (c < 0x10000)
                s += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            else
                s += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                      char(0x80 | (c & 0x3F))};
        }
        return s;
    };
    auto textBody = [&]() {
        // Encodings 0 to 3 usually. One body in ten gets 4, 5 or 6, which the default branch fills
        // with Latin-1 bytes.
        const int enc = pick(10) == 0 ? 4 + pick(3) : pick(4);
        std::string body(1, char(enc));
        // One string usually; one body in four holds 2 or 3.
        const int strings = pick(4) == 0 ? 2 + pick(2) : 1;
        for (int k = 0; k < strings; ++k) {
            const std::u16string& w = words[size_t(pick(int(words.size())))];
            switch (enc) {
            case 0: body += latin1(w); break;
            case 3:
                // One in eight starts with the UTF-8 byte order mark; of the rest, one in twelve
                // is a lead byte with no valid continuation.
                body += pick(8) == 0 ? std::string("\xEF\xBB\xBF") + utf8(w) : pick(12) == 0 ? "\xC3(" : utf8(w);
                break;
            // One in six has no byte order mark; the rest are little-endian or big-endian, each
            // with a mark.
            case 1: body += pick(6) == 0 ? utf16le(w, false) : pick(2) ? utf16le(w) : utf16be(w, true); break;
            // Usually without a mark; one in eight gets FE FF.
            case 2: body += utf16be(w, pick(8) == 0); break;
            default: body += latin1(w); break;
            }
            const bool wide = enc == 1 || enc == 2;
            // A terminator always separates strings and ends the last one in three bodies; UTF-16
            // terminators take two bytes.
            if (k + 1 < strings || pick(3) == 0) body += std::string(wide ? 2 : 1, '\0');
        }
        if (pick(10) == 0) body += std::string(size_t(pick(3)), '\0');
        // Dropping the last byte can leave a UTF-16 body with an odd length.
        if (pick(15) == 0) body.pop_back();
        return body;
    };
    // The three read IDs appear twice to raise their chance; "tit2" and "TI 2" are not valid IDs.
    const char* const ids[] = {"TIT2", "TPE1", "TCON", "TIT2", "TPE1", "TCON", "TALB", "COMM", "APIC",
                               "TXXX", "TDAT", "PRIV", "TCOX", "tit2", "TI 2", "WXXX", "TYER"};
    int quick = 0;
    for (int n = 0; n < 20000; ++n) {
        // Version 2 in one tag of twelve, still written with four-letter frames.
        const int version = pick(12) == 0 ? 2 : 3 + pick(2);
        std::string frames;
        const int count = pick(7);
        for (int f = 0; f < count; ++f) {
            const std::string id = ids[pick(int(std::size(ids)))];
            // Text bodies go to T frames and COMM; other frames get up to 299 filler bytes.
            std::string body = id[0] == 'T' || id == "COMM" ? textBody() : std::string(size_t(pick(300)), 'x');
            if (pick(25) == 0) body.clear();
            const auto size = uint32_t(body.size());
            // Version 4 sizes are usually syncsafe, but one in six is plain.
            std::string sizeBytes = version == 4 && pick(6) != 0 ? syncsafe(size) : be32(size);
            // One size in 40 exceeds its body by 1 to 5000 bytes.
            if (pick(40) == 0) sizeBytes = be32(size + 1 + uint32_t(pick(5000)));
            const char flags = pick(20) == 0 ? char(1 << pick(8)) : '\0';
            // The first status byte gets 0x40 one time in twenty; the format byte gets one random
            // bit one time in twenty.
            frames += id + sizeBytes + (pick(20) == 0 ? '\x40' : '\0') + flags + body;
        }
        // One tag in fifteen sets one header flag from 0x10 to 0x80. The size counts the frames
        // plus 64 padding bytes.
        std::string t = std::string("ID3") + char(version) + '\0' + (pick(15) == 0 ? char(1 << (4 + pick(4))) : '\0') +
                        syncsafe(uint32_t(frames.size() + 64)) + frames + std::string(64, '\0');
        // Sets the top bit of one header size byte, which a syncsafe number never has.
        if (pick(30) == 0) t[6 + size_t(pick(4))] |= char(0x80);
        // Halving the tag leaves its declared sizes pointing past the end.
        if (pick(20) == 0) t.resize(t.size() / 2);
        SCOPED_TRACE("tag " + std::to_string(n));
        const Read r = quickly(t);
        // Tags the quick reading declines go to TagLib alone, with nothing to compare.
        if (!r.quick) continue;
        ++quick;
        expectSameAsTagLib(t, r);
        // Stops at the first disagreement rather than reporting thousands of them.
        if (HasFailure()) break;
    }
    // At least 4000 of the 20000 tags must be read quickly.
    EXPECT_GT(quick, 4000);  // the generated tags exercise the quick reading, not only TagLib
}

}  // namespace id3_quick_test
