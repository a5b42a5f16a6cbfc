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

#include "xbase/cp1252.h"

namespace id3 {
namespace {

constexpr std::size_t kV1Size = 128;
constexpr std::size_t kV2HeaderSize = 10;
// One read at the head covers the whole tag of most files.
constexpr std::size_t kFirstHeadRead = 4096;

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

class RawGenreFactory : public TagLib::ID3v2::FrameFactory {
public:
    bool updateFrame(FrameAccess::Header* header) const override {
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

// ID3v2: title, artist and genre; the other fields stay blank.
void readV2(const unsigned char* head, std::size_t size, Tags& tags) {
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
        if (readAt(fd.get(), block, kV1Size, static_cast<off_t>(size - kV1Size)) &&
            readV1(block, genres, tags)) {
            finish(tags);
            return tags;
        }
    }

    std::vector<unsigned char> head(std::min(size, kFirstHeadRead));
    if (!head.empty() && readAt(fd.get(), head.data(), head.size(), 0)) {
        const std::size_t length = std::min(v2Length(head.data(), head.size()), size);
        if (length > head.size()) {
            const std::size_t have = head.size();
            head.resize(length);
            if (!readAt(fd.get(), head.data() + have, length - have, static_cast<off_t>(have)))
                head.resize(have);  // a file that shrank meanwhile: parse what there is
        }
        if (length > 0) readV2(head.data(), std::min(head.size(), length), tags);
    }
    finish(tags);
    return tags;
}

}  // namespace id3
