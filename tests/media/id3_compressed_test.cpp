// Compressed ID3v2 frames: a small one gives its text; one that inflates to hundreds of
// megabytes (whatever size it declares) is passed over without the memory, by our own
// reading and by TagLib's alike.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "media/id3.h"

namespace id3_compressed_test {

namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string syncsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// zlib data of `size` bytes of text: the text once, then blanks.
std::string deflated(const std::string& text, std::size_t size) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out, in = text;
    in.resize(std::min<std::size_t>(size, 1 << 20), ' ');
    std::size_t left = size;
    char buf[1 << 16];
    while (left > 0) {
        const std::size_t n = std::min(left, in.size());
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
        left -= n;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
        if (in.size() > text.size()) std::fill(in.begin(), in.begin() + long(std::min(text.size(), in.size())), ' ');
    }
    deflateEnd(&z);
    return out;
}

// A compressed text frame: its body (encoding byte and text) inflates to inflated bytes, and
// the frame declares `declared` as that size.
std::string compressedFrame(int version, const std::string& id, const std::string& text, std::size_t inflated,
                            uint32_t declared) {
    const std::string data = (version == 4 ? syncsafe(declared) : be32(declared)) + deflated('\0' + text, inflated);
    const auto n = uint32_t(data.size());
    return id + (version == 4 ? syncsafe(n) : be32(n)) + '\0' + char(version == 4 ? 0x09 : 0x80) + data;
}

std::string plainFrame(int version, const std::string& id, const std::string& text) {
    const std::string body = '\0' + text;
    const auto n = uint32_t(body.size());
    return id + (version == 4 ? syncsafe(n) : be32(n)) + '\0' + '\0' + body;
}

std::string tag(int version, const std::string& frames) {
    return std::string("ID3") + char(version) + '\0' + '\0' + syncsafe(uint32_t(frames.size())) + frames;
}

std::string writeTemp(const std::string& bytes) {
    char name[] = "/tmp/id3-compressed-XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return name;
}

const id3::GenreNames kGenres = {"Blues"};

TEST(Id3Compressed, ASmallCompressedFrameGivesItsText) {
    for (int version : {3, 4}) {
        SCOPED_TRACE("ID3v2." + std::to_string(version));
        const std::string t = tag(version, compressedFrame(version, "TIT2", "Gepackt", 8, 8) +
                                               plainFrame(version, "TPE1", "Band") +
                                               plainFrame(version, "TCON", "Rock"));
        const id3::Tags tags = id3::fromBuffer(t.data(), t.size(), kGenres);
        EXPECT_EQ(tags.titel, "Gepackt");
        EXPECT_EQ(tags.interpret, "Band");
        EXPECT_EQ(tags.genre, "Rock");
    }
}

// The files of the trial: TIT2 inflates to 300 MB; it declares that, or a small size it does
// not keep to; the tag is one the quick reading takes, or one left to TagLib (an ID3v2.3
// extended header). The reading runs in a child whose address space grows by 64 MB at most.
TEST(Id3Compressed, AFrameThatInflatesToHundredsOfMegabytesCostsNoMemory) {
    constexpr std::size_t kInflated = 300u << 20;
    const std::string bomb = deflated("Bombe", kInflated);
    struct Case {
        const char* what;
        int version;
        uint32_t declared;
        bool extendedHeader;
    };
    const Case cases[] = {
        {"v2.3, the huge size declared", 3, uint32_t(kInflated), false},
        {"v2.3, a small size declared", 3, 100, false},
        {"v2.4, the huge size declared", 4, uint32_t(kInflated), false},
        {"v2.3 left to TagLib, the huge size declared", 3, uint32_t(kInflated), true},
        {"v2.3 left to TagLib, a small size declared", 3, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = (c.version == 4 ? syncsafe(c.declared) : be32(c.declared)) + bomb;
        const auto n = uint32_t(data.size());
        const std::string frame = std::string("TIT2") + (c.version == 4 ? syncsafe(n) : be32(n)) + '\0' +
                                  char(c.version == 4 ? 0x09 : 0x80) + data;
        std::string frames = frame + plainFrame(c.version, "TPE1", "Band") + plainFrame(c.version, "TCON", "Rock");
        std::string t = tag(c.version, frames);
        if (c.extendedHeader) {
            // An extended header of 6 bytes (size, flags, padding size) after the header.
            t = std::string("ID3\x03\0", 5) + char(0x40) + syncsafe(uint32_t(frames.size() + 10)) + be32(6) +
                std::string(6, '\0') + frames;
        }
        const std::string file = writeTemp(t + std::string(1000, '\xAA'));
        EXPECT_EXIT(
            {
                struct rlimit l {};
                getrlimit(RLIMIT_AS, &l);
                std::ifstream status("/proc/self/statm");
                unsigned long pages = 0;
                status >> pages;
                l.rlim_cur = pages * unsigned(sysconf(_SC_PAGESIZE)) + (64u << 20);
                setrlimit(RLIMIT_AS, &l);
                const id3::Tags tags = id3::fromFile(file, kGenres);
                std::_Exit(tags.titel.empty() && tags.interpret == "Band" && tags.genre == "Rock" ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        ::unlink(file.c_str());
    }
}

}  // namespace

}  // namespace id3_compressed_test
