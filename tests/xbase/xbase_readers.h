// Independent readers of our files, run as separate processes: python3-dbfread for tables,
// ntxdump.py and Perl XBase::Index for index files. Each gives its view in a form that the
// tests compare with the engine's own. Perl's XBase also changes tables as another tool would.
#pragma once

#include "xbase/xbase.h"
#include "xbase_testutil.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace xbt {

inline std::string ntxdump(const std::string& cmd, const std::string& file) {
    return run("/usr/bin/python3 '" QV_TEST_DATA "/formats/ntxdump.py' " + cmd + " '" + file + "'");
}

struct Entry {
    std::string key;
    uint32_t recno;
};

// The keys of an index file in its order, as ntxdump.py reads them.
inline std::vector<Entry> dumpKeys(const std::string& file) {
    std::vector<Entry> out;
    std::istringstream in(ntxdump("keys", file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || (line[0] != '\'' && line[0] != '"')) continue;
        size_t q = line.rfind(std::string(1, line[0]) + " rec=");
        if (q == std::string::npos) continue;
        out.push_back({line.substr(1, q - 1), uint32_t(std::stoul(line.substr(q + 6)))});
    }
    return out;
}

// The problems ntxdump.py's check reports, leaving out equal keys whose record numbers are
// not ascending: a changed key goes after the keys equal to it, as in the tools that wrote
// these files.
inline std::vector<std::string> problems(const std::string& check) {
    std::vector<std::string> out;
    std::istringstream in(check);
    std::string line;
    bool inProblems = false;
    while (std::getline(in, line)) {
        if (line == "PROBLEMS:")
            inProblems = true;
        else if (inProblems) {
            size_t a = line.find("order: ");
            size_t mid = line.find(" after ");
            if (a != std::string::npos && mid != std::string::npos) {
                std::string k1 = line.substr(a + 7, mid - a - 7), k2 = line.substr(mid + 7);
                k1 = k1.substr(0, k1.rfind('/'));
                k2 = k2.substr(0, k2.rfind('/'));
                if (k1 == k2) continue;
            }
            out.push_back(line);
        }
    }
    if (check.find("keys=") == std::string::npos) out.push_back("no check output: " + check);
    return out;
}

inline std::vector<uint32_t> recnos(const std::vector<Entry>& e) {
    std::vector<uint32_t> out;
    for (const auto& x : e) out.push_back(x.recno);
    return out;
}

// dbfread's view of a table: live records, then deleted ones, one line each.
inline std::string dbfreadDump(const std::string& file) {
    return run("/usr/bin/python3 - '" + file +
               "' <<'EOF'\n"
               "import sys, dbfread\n"
               "t = dbfread.DBF(sys.argv[1], load=True, encoding='cp1252', char_decode_errors='replace')\n"
               "def f(v):\n"
               "    if v is None: return '-'\n"
               "    if v is True: return 'T'\n"
               "    if v is False: return 'F'\n"
               "    if isinstance(v, str): return v.encode('cp1252', 'replace').hex()\n"
               "    if hasattr(v, 'isoformat'): return v.strftime('%Y%m%d')\n"
               "    return '%.4f' % v\n"
               "for kind, recs in (('L', t.records), ('D', t.deleted)):\n"
               "    for r in recs: print(kind, ' '.join(f(v) for v in r.values()))\n"
               "EOF");
}

inline std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// The same lines from our reading.
inline std::string ourDump(xbase::Table& t, uint32_t upTo) {
    std::string live, del;
    for (uint32_t r = 1; r <= upTo; ++r) {
        t.go(r);
        std::string line = t.deleted() ? "D" : "L";
        for (const auto& f : t.fields()) {
            std::string raw = t.getRaw(f.name);
            bool blank = raw.find_first_not_of(' ') == std::string::npos;
            line += ' ';
            switch (f.type) {
            case 'C': {
                size_t e = raw.find_last_not_of(' ');
                line += hex(e == std::string::npos ? "" : raw.substr(0, e + 1));
                break;
            }
            case 'N': {
                char b[64];
                std::snprintf(b, sizeof b, "%.4f", t.getNumber(f.name));
                line += blank ? "-" : b;
                break;
            }
            case 'D': line += blank ? "-" : raw; break;
            case 'L':
                line += std::string("TtYy").find(raw[0]) != std::string::npos   ? "T"
                        : std::string("FfNn").find(raw[0]) != std::string::npos ? "F"
                                                                                : "-";
                break;
            }
        }
        (t.deleted() ? del : live) += line + "\n";
    }
    return live + del;
}

// Key and record number of every entry in order, as Perl's XBase::Index reads the file.
inline std::vector<Entry> perlKeys(const std::string& file, const char* type) {
    std::string out = run(
        "perl -MXBase::Index -e 'my $i = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die "
        "XBase::Index->errstr; $i->prepare_select; while (my @d = $i->fetch) { print unpack(\"H*\", "
        "$d[0]), \" $d[1]\\n\" }' '" +
        file + "' " + type);
    std::vector<Entry> entries;
    std::istringstream in(out);
    std::string hexKey;
    uint32_t rec;
    while (in >> hexKey >> rec) {
        std::string key;
        for (size_t i = 0; i + 1 < hexKey.size(); i += 2) key += char(std::stoi(hexKey.substr(i, 2), nullptr, 16));
        entries.push_back({key, rec});
    }
    return entries;
}

// Another tool's change of a table, by Perl's XBase (which leaves the index files alone):
// record recno (from 1) gets the values given, or with recno 0 a new record is appended with
// them. Values must not hold a single quote. True when Perl reported no error.
inline bool perlWrite(const std::string& table, uint32_t recno,
                      const std::vector<std::pair<std::string, std::string>>& values) {
    std::string args;
    for (const auto& [field, value] : values) args += " '" + field + "' '" + value + "'";
    int status = -1;
    run("perl -MXBase -e 'my ($f, $r, %v) = @ARGV; my $t = XBase->new($f) or die XBase->errstr; "
        "my $n = $r > 0 ? $r - 1 : $t->last_record + 1; "
        "($r > 0 ? $t->update_record_hash($n, %v) : $t->set_record_hash($n, %v)) or die $t->errstr; "
        "$t->close or die $t->errstr' '" +
            table + "' " + std::to_string(recno) + args,
        &status);
    return status == 0;
}

}  // namespace xbt
