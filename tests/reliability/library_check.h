// What the reliability tests hold the library to: its records read as stored, the orders
// each record must have in each index file, and whether an index file agrees with its table,
// seen by the engine and by the independent reader ntxdump.py.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "logic/tabledefs.h"
#include "xbase/xbase.h"
#include "xbase/xbase_readers.h"

namespace reliability {

struct LibRecord {
    std::string name, pfad, genre, titel, interpret, album, komentar, datum;
    bool deleted = false;
};

// Every record of a library table in file order, read without its index files (nothing is
// written). Throws xbase::Error when the table cannot be opened.
inline std::vector<LibRecord> readLibrary(const std::string& path) {
    xbase::Engine e;
    e.settings().deletedHidden = false;
    xbase::Table& t = e.use(path, "PRUEFEN", 1);
    std::vector<LibRecord> out;
    for (uint32_t r = 1; r <= t.recCount(); ++r) {
        t.go(r);
        out.push_back({t.getRaw(qv::field::kName), t.getRaw(qv::field::kPfad), t.getRaw(qv::field::kGenre),
                       t.getRaw(qv::field::kTitel), t.getRaw(qv::field::kInterpret), t.getRaw(qv::field::kAlbum),
                       t.getRaw(qv::field::kKomentar), t.getRaw(qv::field::kDatum), t.deleted()});
    }
    return out;
}

// The key of a record in library order 1 to 7 (name, pfad, titel, interpret, album, genre, such).
inline std::string orderKey(const LibRecord& r, int order) {
    std::string k;
    switch (order) {
    case 1: k = r.name; break;
    case 2: k = r.pfad; break;
    case 3: k = r.titel; break;
    case 4: k = r.interpret; break;
    case 5: k = r.album; break;
    case 6: k = r.genre; break;
    default: k = (r.name + r.pfad + r.titel + r.interpret + r.album + r.genre).substr(0, 256);
    }
    return xbase::upperAscii(k);
}

// Record numbers in the order an index must list them: by key, equal keys by record number.
inline std::vector<uint32_t> expectedOrder(const std::vector<LibRecord>& recs, int order) {
    std::vector<uint32_t> idx(recs.size());
    std::iota(idx.begin(), idx.end(), 1u);
    std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
        return orderKey(recs[a - 1], order) < orderKey(recs[b - 1], order);
    });
    return idx;
}

inline std::string indexFile(const std::string& folder, int order) {
    return folder + "/" + qv::libraryIndexes()[size_t(order - 1)].file + ".ntx";
}

// What ntxdump.py reports of an index file: the problems its check finds (leaving out equal
// keys in another record order, which other tools write too) and the keys in order.
struct DumpView {
    std::vector<std::string> problems;
    std::vector<xbt::Entry> keys;
};

// ntxdump.py's check and keys for several files, in one Python process.
inline std::vector<DumpView> dumpIndexes(const std::vector<std::string>& files) {
    std::string cmd = "/usr/bin/python3 - '" QV_TEST_DATA "/formats/ntxdump.py'";
    for (const std::string& f : files) cmd += " '" + f + "'";
    cmd +=
        " <<'EOF'\n"
        "import sys, runpy, io, contextlib\n"
        "tool = sys.argv[1]\n"
        "for f in sys.argv[2:]:\n"
        "    for cmd in ('check', 'keys'):\n"
        "        buf = io.StringIO()\n"
        "        sys.argv = [tool, cmd, f]\n"
        "        try:\n"
        "            with contextlib.redirect_stdout(buf):\n"
        "                runpy.run_path(tool, run_name='__main__')\n"
        "        except BaseException as e:\n"
        "            buf.write('unreadable: %r\\n' % (e,))\n"
        "        print('=== ' + cmd)\n"
        "        print(buf.getvalue(), end='')\n"
        "EOF";
    const std::string out = xbt::run(cmd);
    std::vector<DumpView> views;
    std::vector<std::string> sections;
    size_t pos = 0;
    while ((pos = out.find("=== ", pos)) != std::string::npos) {
        size_t next = out.find("\n=== ", pos + 4);
        sections.push_back(out.substr(pos, next == std::string::npos ? std::string::npos : next + 1 - pos));
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        DumpView v;
        const std::string check = 2 * i < sections.size() ? sections[2 * i] : std::string();
        const std::string keys = 2 * i + 1 < sections.size() ? sections[2 * i + 1] : std::string();
        v.problems = xbt::problems(check);
        if (check.find("unreadable:") != std::string::npos) v.problems.push_back(check);
        std::istringstream in(keys);
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() < 2 || (line[0] != '\'' && line[0] != '"')) continue;
            size_t q = line.rfind(std::string(1, line[0]) + " rec=");
            if (q == std::string::npos) continue;
            v.keys.push_back({line.substr(1, q - 1), uint32_t(std::stoul(line.substr(q + 6)))});
        }
        views.push_back(std::move(v));
    }
    return views;
}

// Whether an index file (as ntxdump.py read it) holds exactly the keys of the records of an
// order, in order, in a sound tree.
inline bool dumpAgrees(const DumpView& view, const std::vector<LibRecord>& recs, int order,
                       std::string* why = nullptr) {
    if (!view.problems.empty()) {
        if (why) *why = view.problems.front();
        return false;
    }
    const std::vector<uint32_t> want = expectedOrder(recs, order);
    if (xbt::recnos(view.keys) != want) {
        if (why)
            *why = std::to_string(view.keys.size()) + " keys in another order than the " + std::to_string(want.size()) +
                   " records";
        return false;
    }
    for (const xbt::Entry& e : view.keys)
        if (e.key != orderKey(recs[e.recno - 1], order)) {
            if (why) *why = "key of record " + std::to_string(e.recno) + " differs";
            return false;
        }
    return true;
}

// The orders (1 to 7) whose index files do not agree with the records, as ntxdump.py sees
// them; why gets a line for each.
inline std::vector<int> disagreeingOrders(const std::string& folder, const std::vector<LibRecord>& recs,
                                          std::string* why = nullptr) {
    std::vector<std::string> files;
    for (int o = 1; o <= 7; ++o) files.push_back(indexFile(folder, o));
    const std::vector<DumpView> views = dumpIndexes(files);
    std::vector<int> out;
    for (int o = 1; o <= 7; ++o) {
        std::string w;
        if (!dumpAgrees(views[size_t(o - 1)], recs, o, &w)) {
            out.push_back(o);
            if (why) *why += files[size_t(o - 1)] + ": " + w + "\n";
        }
    }
    return out;
}

// The same seen by the engine: each order's walk gives the expected record numbers.
inline bool engineAgrees(const std::string& folder, const std::vector<LibRecord>& recs, std::string* why = nullptr) {
    try {
        xbase::Engine e;
        e.settings().deletedHidden = false;
        xbase::Table& t = e.use(folder + "/liste.DBF", qv::alias::kListe, 1);
        for (int o = 1; o <= 7; ++o) t.attachIndex(indexFile(folder, o));
        for (int o = 1; o <= 7; ++o) {
            t.setOrder(o);
            if (t.visibleRecnos() != expectedOrder(recs, o)) {
                if (why) *why = "order " + std::to_string(o) + " disagrees";
                return false;
            }
        }
    } catch (const xbase::Error& err) {
        if (why) *why = err.what();
        return false;
    }
    return true;
}

// The record count in a table's header (what the table holds for a reader at this moment).
inline uint32_t headerCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[8] = {};
    in.read(reinterpret_cast<char*>(b), 8);
    return uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

// A tiny MP3: one silent MPEG-1 Layer III frame and an ID3v1 tag.
inline void writeMp3(const std::string& path, const std::string& title, const std::string& artist,
                     const std::string& album, const std::string& year, unsigned char genre) {
    std::string bytes(417, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFB);
    bytes[2] = char(0x90);
    bytes[3] = char(0x64);
    auto field = [](std::string s, size_t n) {
        s.resize(n, '\0');
        return s;
    };
    bytes += "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field("", 30);
    bytes += char(genre);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace reliability
