#include "media/id3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfile.h>
#include <zlib.h>

#include "xbase/cp1252.h"

namespace id3 {
namespace {

constexpr std::size_t kV1Size = 128;
constexpr std::size_t kV2HeaderSize = 10;
// One read at the head covers the whole tag of most files.
constexpr std::size_t kFirstHeadRead = 4096;
// Of a longer tag (pictures) no more than this is read: the texts stand before the pictures,
// and TagLib holds a few copies of what it parses, so that one file costs well under 64 MB.
constexpr std::size_t kMaxTagRead = 8u << 20;
// A compressed frame is inflated to at most this: a few kilobytes of zlib data can claim
// gigabytes, and the library needs three short texts.
constexpr std::size_t kMaxInflated = 64u << 10;

// TagLib speaks about damaged tags on stderr; a library scan meets many of them.
class SilentListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void silenceTagLib() {
    static SilentListener listener;
    static const bool once = (TagLib::setDebugListener(&listener), true);
    (void)once;
}

// An in-memory file for TagLib: only the ID3v2 tag is parsed from it, never any audio.
class HeadFile : public TagLib::File {
public:
    explicit HeadFile(TagLib::IOStream* stream) : TagLib::File(stream) {}
    TagLib::Tag* tag() const override { return nullptr; }
    TagLib::AudioProperties* audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

// TagLib rewrites a TCON text such as "(17)" or "(17)Rock" into genre names. The library
// keeps the genre as the frame holds it, so the frame is read under another ID, which
// TagLib treats as a plain text frame.
const TagLib::ByteVector kRawGenreId("TCOX", 4);

struct FrameAccess : TagLib::ID3v2::Frame {
    using Header = TagLib::ID3v2::Frame::Header;
};

// TagLib inflates a compressed frame without a bound. It gets each one as an inert frame of
// another ID without flags, kept as its raw bytes; only the quick reading below inflates
// compressed frames, within kMaxInflated.
const TagLib::ByteVector kInertId("XCMP", 4);

class RawGenreFactory : public TagLib::ID3v2::FrameFactory {
public:
    bool updateFrame(FrameAccess::Header* header) const override {
        if (header->version() >= 3 && header->compression()) {
            const TagLib::ByteVector plain = header->render();  // ID and size, no flags
            header->setData(kInertId + plain.mid(4), header->version());
            return false;
        }
        const bool keep = TagLib::ID3v2::FrameFactory::updateFrame(header);
        if (keep && header->frameID() == "TCON") header->setFrameID(kRawGenreId);
        return keep;
    }
};

const RawGenreFactory& rawGenreFactory() {
    static RawGenreFactory factory;
    return factory;
}

std::string cut(std::string s, std::size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// ID3v1: the block's first 127 bytes with zero bytes as blanks; the last byte is the genre.
bool readV1(const unsigned char* block, const GenreNames& genres, Tags& tags) {
    if (std::memcmp(block, "TAG", 3) != 0) return false;
    std::string window(reinterpret_cast<const char*>(block), kV1Size - 1);
    std::replace(window.begin(), window.end(), '\0', ' ');
    tags.titel = window.substr(3, 30);
    tags.interpret = window.substr(33, 30);
    tags.album = window.substr(63, 30);
    tags.datum = window.substr(93, 4);
    tags.komentar = window.substr(97, 29);
    tags.genre = genreName(block[kV1Size - 1], genres);
    return true;
}

// The text of the first frame with this ID, in Windows-1252. Latin-1 frames keep their bytes
// (taggers of the code page's home platform write its characters there); the Unicode
// encodings are converted.
std::string frameText(const TagLib::ID3v2::Tag& tag, const TagLib::ByteVector& id) {
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    if (frames.isEmpty()) return {};
    const TagLib::ID3v2::Frame* frame = frames.front();
    const TagLib::String text = frame->toString();
    auto* textFrame = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame);
    if (textFrame && textFrame->textEncoding() == TagLib::String::Latin1) return text.to8Bit(false);
    return cp1252::fromUtf8(text.to8Bit(true));
}

// The whole length of the ID3v2 tag that begins at head (header, frames, footer), or 0 when
// head holds none.
std::size_t v2Length(const unsigned char* head, std::size_t size) {
    if (size < kV2HeaderSize || std::memcmp(head, "ID3", 3) != 0) return 0;
    std::size_t body = 0;
    for (int i = 6; i < 10; ++i) body = (body << 7) | (head[i] & 0x7F);
    const bool footer = head[3] >= 4 && (head[5] & 0x10);
    return kV2HeaderSize + body + (footer ? kV2HeaderSize : 0);
}

// TagLib takes the size of an extended header as ID3v2.4 defines it (itself included); an
// ID3v2.3 size leaves it out. So an ID3v2.3 extended header is taken out before parsing,
// after undoing the unsynchronisation that covers it.
TagLib::ByteVector withoutV23ExtendedHeader(const TagLib::ByteVector& tag) {
    const unsigned char flags = static_cast<unsigned char>(tag[5]);
    if (static_cast<unsigned char>(tag[3]) != 3 || !(flags & 0x40)) return tag;
    TagLib::ByteVector body = tag.mid(kV2HeaderSize);
    unsigned char newFlags = flags & ~0x40;
    if (flags & 0x80) {
        body = TagLib::ID3v2::SynchData::decode(body);
        newFlags &= ~0x80;
    }
    if (body.size() >= 4) {
        const unsigned int extSize = body.toUInt(0U, true);
        body = extSize <= body.size() - 4 ? body.mid(4 + extSize) : TagLib::ByteVector();
    } else {
        body.clear();
    }
    TagLib::ByteVector out = tag.mid(0, 5);
    out.append(static_cast<char>(newFlags));
    out.append(TagLib::ID3v2::SynchData::fromUInt(body.size()));
    out.append(body);
    return out;
}

// ---- the quick reading of plain tags ----
//
// Most tags are plain: ID3v2.3 or 2.4 without unsynchronisation, extended header or frame
// flags, text in Latin-1, UTF-8 or UTF-16. Their three frames are read here directly, giving
// what TagLib gives for them; a tag with anything else, or anything unexpected on the way to
// the three frames, is left to TagLib.

bool frameIdValid(const unsigned char* id) {
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

// Whether s is well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool validUtf8(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        if (b == 0xE0 && s[i + 1] < 0xA0) return false;
        if (b == 0xED && s[i + 1] >= 0xA0) return false;
        if (b == 0xF0 && s[i + 1] < 0x90) return false;
        if (b == 0xF4 && s[i + 1] >= 0x90) return false;
        i += len;
    }
    return true;
}

// UTF-16 text of the basic plane as UTF-8; false for surrogates.
bool utf16ToUtf8(const unsigned char* s, std::size_t n, bool bigEndian, std::string& out) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const char32_t u = bigEndian ? char32_t(s[i] << 8 | s[i + 1]) : char32_t(s[i + 1] << 8 | s[i]);
        // Characters beyond the basic plane cannot be stored anyway; TagLib judges them.
        if (u >= 0xD800 && u <= 0xDFFF) return false;
        cp1252::appendUtf8(out, u);
    }
    return true;
}

// The text of a text frame's body (encoding byte first) in Windows-1252: its strings,
// trailing zeros left out and empty strings passed over, joined by blanks. False when the
// text holds what only TagLib can judge.
bool quickText(const unsigned char* body, std::size_t size, std::string& out) {
    out.clear();
    if (size < 2) return true;  // no text at all
    const unsigned char enc = body[0];
    if (enc > 3) return false;
    const std::size_t align = enc == 0 || enc == 3 ? 1 : 2;
    std::size_t n = size - 1;
    while (n > 0 && body[n] == 0) --n;
    while (n % align != 0) ++n;
    if (n > size - 1) return false;  // odd UTF-16 text
    const unsigned char* text = body + 1;
    if (align == 1) {
        std::string joined;
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i;
            while (j < n && text[j] != 0) ++j;
            if (j > i) {
                if (enc == 3 && (!validUtf8(text + i, j - i) ||
                                 (j - i >= 3 && text[i] == 0xEF && text[i + 1] == 0xBB && text[i + 2] == 0xBF)))
                    return false;
                if (!joined.empty()) joined += ' ';
                joined.append(reinterpret_cast<const char*>(text + i), j - i);
            }
            i = j + 1;
        }
        // Latin-1 bytes are kept as they are, as the TagLib reading keeps them.
        out = enc == 0 ? joined : cp1252::fromUtf8(joined);
        return true;
    }
    // UTF-16: one string only, with a byte order mark where the encoding asks for one.
    for (std::size_t i = 0; i + 1 < n; i += 2)
        if (text[i] == 0 && text[i + 1] == 0) return false;
    if (n == 0) return true;
    bool bigEndian = enc == 2;
    std::size_t from = 0;
    if (enc == 1) {
        if (n < 2) return false;
        if (text[0] == 0xFF && text[1] == 0xFE)
            bigEndian = false;
        else if (text[0] == 0xFE && text[1] == 0xFF)
            bigEndian = true;
        else
            return false;
        from = 2;
    } else if (n >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
        return false;
    }
    std::string utf8;
    if (!utf16ToUtf8(text + from, n - from, bigEndian, utf8)) return false;
    out = cp1252::fromUtf8(utf8);
    return true;
}

// A compressed frame's data (the declared size of its inflated text first, then the zlib
// stream) inflated, when it is a whole stream of at most kMaxInflated bytes and of no more
// than the declared size.
bool inflateBounded(const unsigned char* data, std::size_t size, int version, std::string& out) {
    out.clear();
    if (size < 4) return false;
    std::size_t declared = 0;
    for (int i = 0; i < 4; ++i) declared = version == 4 ? declared << 7 | (data[i] & 0x7F) : declared << 8 | data[i];
    if (declared > kMaxInflated) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out.resize(declared + 1);  // one byte more shows a stream longer than declared
    z.next_in = const_cast<Bytef*>(data + 4);
    z.avail_in = static_cast<uInt>(size - 4);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    if (rc == Z_STREAM_END && out.size() <= declared) return true;
    out.clear();
    return false;
}

// Title, artist and genre of a plain tag; false when TagLib is to read it. size: the bytes
// at hand, the whole tag as its header gives its length.
bool readV2Quick(const unsigned char* tag, std::size_t size, Tags& tags) {
    if (size < kV2HeaderSize || std::memcmp(tag, "ID3", 3) != 0) return false;
    const unsigned char version = tag[3];
    if ((version != 3 && version != 4) || tag[5] != 0) return false;
    for (int i = 6; i < 10; ++i)
        if (tag[i] & 0x80) return false;
    const std::size_t length = v2Length(tag, size);
    if (length == 0 || length > size) return false;
    std::string found[3];  // TIT2, TPE1, TCON
    bool have[3] = {false, false, false};
    std::size_t pos = kV2HeaderSize;
    while (!(have[0] && have[1] && have[2]) && pos + kV2HeaderSize < length) {
        const unsigned char* h = tag + pos;
        if (h[0] == 0) break;  // padding
        if (!frameIdValid(h)) return false;
        std::size_t frameSize = 0;
        std::size_t plainSize = 0;
        for (int i = 4; i < 8; ++i) plainSize = plainSize << 8 | h[i];
        if (version == 4) {
            // Some writers store ID3v2.4 sizes without the 7-bit coding. As TagLib does, a
            // size with a high bit set is taken so, and so is a size after which no frame
            // follows when after the plain reading one does.
            bool plain = false;
            for (int i = 4; i < 8; ++i) {
                plain = plain || (h[i] & 0x80);
                frameSize = frameSize << 7 | (h[i] & 0x7F);
            }
            if (plain) frameSize = plainSize;
            auto frameFollows = [&](std::size_t frameBytes) {
                const std::size_t next = pos + kV2HeaderSize + frameBytes;
                return next <= length && length - next >= 4 && frameIdValid(tag + next);
            };
            if (frameSize > 127 && !frameFollows(frameSize) && frameFollows(plainSize)) frameSize = plainSize;
        } else {
            frameSize = plainSize;
        }
        if (frameSize == 0 || frameSize > length - pos - kV2HeaderSize) return false;
        // Compression alone is read here (in ID3v2.4 with its data length); encryption,
        // grouping and the rest go to TagLib.
        const bool compressed = version == 3 ? h[9] == 0x80 : (h[9] == 0x08 || h[9] == 0x09);
        if (h[9] != 0 && !compressed) return false;
        int which = std::memcmp(h, "TIT2", 4) == 0   ? 0
                    : std::memcmp(h, "TPE1", 4) == 0 ? 1
                    : std::memcmp(h, "TCON", 4) == 0 ? 2
                                                     : -1;
        if (std::memcmp(h, "TCOX", 4) == 0) return false;
        if (which >= 0 && !have[which]) {
            if (compressed) {
                // A frame that does not inflate within the bound is passed over, as TagLib
                // passes it over; a later frame of the same ID may give the text.
                std::string text;
                if (inflateBounded(h + kV2HeaderSize, frameSize, version, text) &&
                    quickText(reinterpret_cast<const unsigned char*>(text.data()), text.size(), found[which]))
                    have[which] = true;
                else
                    found[which].clear();
            } else if (!quickText(h + kV2HeaderSize, frameSize, found[which])) {
                return false;
            } else {
                have[which] = true;
            }
        }
        pos += kV2HeaderSize + frameSize;
    }
    tags.titel = cut(found[0], kTitelWidth);
    tags.interpret = cut(found[1], kInterpretWidth);
    tags.genre = cut(found[2], kGenreWidth);
    return true;
}

// ID3v2 through TagLib.
void readV2ByTagLib(const unsigned char* head, std::size_t size, Tags& tags) {
    if (v2Length(head, size) == 0) return;
    silenceTagLib();
    TagLib::ByteVectorStream stream(withoutV23ExtendedHeader(
        TagLib::ByteVector(reinterpret_cast<const char*>(head), static_cast<unsigned int>(size))));
    HeadFile file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0, &rawGenreFactory());
    tags.titel = cut(frameText(tag, "TIT2"), kTitelWidth);
    tags.interpret = cut(frameText(tag, "TPE1"), kInterpretWidth);
    tags.genre = cut(frameText(tag, kRawGenreId), kGenreWidth);
}

// ID3v2: title, artist and genre; the other fields stay blank.
void readV2(const unsigned char* head, std::size_t size, Tags& tags) {
    if (!readV2Quick(head, size, tags)) readV2ByTagLib(head, size, tags);
}

void finish(Tags& tags) {
    if (isBlank(tags.genre)) tags.genre = kUnknownGenre;
}

// Reads exactly n bytes at offset; false on any shortfall.
bool readAt(int fd, unsigned char* to, std::size_t n, off_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, to + done, n - done, offset + static_cast<off_t>(done));
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

namespace detail {

bool v2Quick(const void* data, std::size_t size, Tags& tags) {
    return readV2Quick(static_cast<const unsigned char*>(data), size, tags);
}

Tags v2ByTagLib(const void* data, std::size_t size) {
    Tags tags;
    readV2ByTagLib(static_cast<const unsigned char*>(data), size, tags);
    return tags;
}

}  // namespace detail

std::string genreName(unsigned char genreByte, const GenreNames& names) {
    if (genreByte >= names.size()) return kUnknownGenre;
    return cut(names[genreByte], kGenreWidth);
}

Tags fromBuffer(const void* data, std::size_t size, const GenreNames& genres) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    Tags tags;
    if (!(size >= kV1Size && readV1(bytes + size - kV1Size, genres, tags))) {
        const std::size_t length = v2Length(bytes, size);
        if (length > 0) readV2(bytes, std::min(size, length), tags);
    }
    finish(tags);
    return tags;
}

Tags fromFile(const std::string& path, const GenreNames& genres) {
    Tags tags;
    // Non-blocking, so that a fifo that wears an .mp3 name cannot hang the import.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        finish(tags);
        return tags;
    }
    const auto size = static_cast<std::size_t>(st.st_size);

    if (size >= kV1Size) {
        unsigned char block[kV1Size];
        if (readAt(fd.get(), block, kV1Size, static_cast<off_t>(size - kV1Size)) && readV1(block, genres, tags)) {
            finish(tags);
            return tags;
        }
    }

    // The first read goes to the stack; only a longer tag needs room of its own.
    unsigned char first[kFirstHeadRead];
    const std::size_t firstSize = std::min(size, kFirstHeadRead);
    if (firstSize > 0 && readAt(fd.get(), first, firstSize, 0)) {
        const std::size_t length = std::min({v2Length(first, firstSize), size, kMaxTagRead});
        if (length > firstSize) {
            std::vector<unsigned char> head(first, first + firstSize);
            head.resize(length);
            if (!readAt(fd.get(), head.data() + firstSize, length - firstSize, static_cast<off_t>(firstSize)))
                head.resize(firstSize);  // a file that shrank meanwhile: parse what there is
            readV2(head.data(), head.size(), tags);
        } else if (length > 0) {
            readV2(first, length, tags);
        }
    }
    finish(tags);
    return tags;
}

}  // namespace id3
