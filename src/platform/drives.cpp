/*
 * Builds the list of mounted volumes from text in the /proc/self/mountinfo format and maps any
 * path to the volume that holds it. mountedDrives reads the live mount list and hands it, with a
 * probe built from /dev/disk/by-label and /sys/dev/block, to drivesFromMountInfo. That function
 * parses each line and keeps only the last mount at each place. It then drops pseudo and kernel
 * file systems, names and flags each volume, and sorts "/" first. driveOf picks the longest
 * matching root among those drives and the removable-media form of the path itself. Each probe
 * member may be empty, so the parser works on any text without touching the system.
 */
#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace qv {

namespace {

// File systems that hold no user files: kernel interfaces, memory and container layers.
bool isPseudoFileSystem(const QString& type) {
    static const QSet<QString> pseudo = {"proc",        "sysfs",      "tmpfs",         "devtmpfs",  "devpts",
                                         "overlay",     "squashfs",   "mqueue",        "debugfs",   "tracefs",
                                         "securityfs",  "pstore",     "bpf",           "autofs",    "configfs",
                                         "fusectl",     "hugetlbfs",  "binfmt_misc",   "nsfs",      "ramfs",
                                         "efivarfs",    "rpc_pipefs", "nfsd",          "selinuxfs", "fuse.gvfsd-fuse",
                                         "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "aufs",      "cgroup",
                                         "cgroup2",     "none",       "devfs",         "rootfs"};
    // The prefix test also catches cgroup types beyond the two listed.
    return pseudo.contains(type) || type.startsWith("cgroup");
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
QString unescapeOctal(const QString& s) {
    QByteArray in = s.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        // A backslash needs three more bytes after it; the first digit is limited to 0-3 so the
        // value stays within a byte (at most 3*64+7*8+7 = 255). Example: "\040" gives 0*64+4*8+0 =
        // 32, a blank. A backslash without such digits is copied as it stands.
        if (in[i] == '\\' && i + 3 < in.size()) {
            const char a = in[i + 1], b = in[i + 2], c = in[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.append(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    // Bytes are collected first and decoded once, so escaped bytes of one multi-byte UTF-8
    // character join back into that character.
    return QString::fromUtf8(out);
}

// udev writes characters of labels that are unsafe in file names as \xHH.
QString unescapeHex(const QString& s) {
    QByteArray in = s.toUtf8();
    QByteArray out;
    for (int i = 0; i < in.size(); ++i) {
        // The check i + 3 < size guarantees two characters after "\x". Example: "\x20" gives 32, a
        // blank. When they are not hex digits, toInt fails and the backslash is copied unchanged.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// The trailing "/" keeps "/media" itself and "/mediafoo" from counting as under "/media".
bool under(const QString& path, const QString& folder) { return path.startsWith(folder + "/"); }

// A mount anywhere below these folders counts as removable, whatever the device's own flag says.
bool removableByPlace(const QString& root) {
    return under(root, "/media") || under(root, "/run/media") || under(root, "/mnt");
}

// The removable-media form that the path itself starts with, or "".
QString removableFormOf(const QString& path) {
    // Example: "/media/anna/USB/x" splits to "", "media", "anna", "USB", "x", and take(4) gives
    // "/media/anna/USB". filled rejects missing or empty components, so "/media/anna" and
    // "/media//USB" give "".
    const QStringList parts = path.split('/');  // "", "media", USER, NAME, ...
    auto take = [&](int n) { return parts.mid(0, n).join('/'); };
    auto filled = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (i >= parts.size() || parts[i].isEmpty()) return false;
        return true;
    };
    if (parts.size() >= 4 && parts[0].isEmpty() && parts[1] == "media" && filled(2, 4)) return take(4);
    if (parts.size() >= 5 && parts[0].isEmpty() && parts[1] == "run" && parts[2] == "media" && filled(3, 5))
        return take(5);
    if (parts.size() >= 3 && parts[0].isEmpty() && parts[1] == "mnt" && filled(2, 3)) return take(3);
    return QString();
}

}  // namespace

bool beginsWithDrive(const QString& path, const QString& root) {
    // An empty root would otherwise prefix every path.
    if (root.isEmpty()) return false;
    if (root == "/") return path.startsWith('/');
    // "/home" matches "/home" and "/home/x", but not "/homes".
    return path == root || (path.startsWith(root) && path.size() > root.size() && path[root.size()] == '/');
}

QString driveOf(const QString& path, const QVector<Drive>& drives) {
    // Starting at "/" makes it the answer when no drive matches or the list is empty.
    QString best = "/";
    auto consider = [&](const QString& root) {
        // Only a strictly longer root replaces the current one, so on equal lengths the earlier
        // root stays.
        if (root.size() > best.size() && beginsWithDrive(path, root)) best = root;
    };
    for (const Drive& d : drives) consider(d.root);
    // The removable form counts even when it is not in the list. A path under /mnt/NAME therefore
    // gets /mnt/NAME as its drive, even with nothing mounted there.
    consider(removableFormOf(path));
    return best;
}

QVector<Drive> drivesFromMountInfo(const QString& mountinfo, const MountProbe& probe) {
    struct Mount {
        QString root, type, device, majorMinor;
    };
    QVector<Mount> mounts;
    const QStringList lines = mountinfo.split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        // The search starts at index 6 because the optional fields follow the six fixed ones. A
        // line without the separator, or with nothing after it, is skipped.
        const int dash = f.indexOf("-", 6);
        if (dash < 0 || dash + 1 >= f.size()) continue;
        Mount m;
        m.majorMinor = f[2];
        // Field 4 is the mount point, whose blanks and backslashes are escaped.
        m.root = unescapeOctal(f[4]);
        m.type = f[dash + 1];
        m.device = dash + 2 < f.size() ? unescapeOctal(f[dash + 2]) : QString();
        // Mount points that are not absolute are skipped.
        if (!m.root.startsWith('/')) continue;
        // "/" keeps its slash, and other roots lose a trailing one, so roots compare and
        // prefix-match the same way.
        if (m.root.size() > 1 && m.root.endsWith('/')) m.root.chop(1);
        // A later mount at the same place hides the earlier one.
        mounts.erase(std::remove_if(mounts.begin(), mounts.end(), [&](const Mount& o) { return o.root == m.root; }),
                     mounts.end());
        // Appending after the removal lets the last mount at a place win, while other mounts keep
        // their order.
        mounts.push_back(m);
    }

    QVector<Drive> drives;
    bool haveRoot = false;
    for (const Mount& m : mounts) {
        const bool isRoot = m.root == "/";
        // The root volume always counts, even where it is a container's layer.
        if (!isRoot) {
            if (isPseudoFileSystem(m.type)) continue;
            if (under(m.root, "/proc") || under(m.root, "/sys") || under(m.root, "/dev")) continue;
            // With no isFolder probe, every mount point passes.
            if (probe.isFolder && !probe.isFolder(m.root)) continue;
        }
        Drive d;
        d.root = m.root;
        // The name is the label, else the last component of the root ("/home" gives "home"), else
        // the device, else the root. For "/" without a label, the component step is skipped, so it
        // is named by its device, or "/" when there is none.
        QString label = probe.label ? probe.label(m.device) : QString();
        if (!label.isEmpty())
            d.displayName = label;
        else if (!isRoot)
            d.displayName = m.root.mid(m.root.lastIndexOf('/') + 1);
        if (d.displayName.isEmpty()) d.displayName = m.device.isEmpty() ? m.root : m.device;
        // majorMinor is field 2, as "8:17"; the flag is only asked for when the place alone does
        // not decide.
        d.removable = removableByPlace(m.root) || (probe.removable && probe.removable(m.majorMinor));
        haveRoot = haveRoot || isRoot;
        drives.push_back(d);
    }
    // A list without "/", including empty text, still yields "/" as a drive that is not removable.
    if (!haveRoot) drives.push_back(Drive{"/", "/", false});
    // "/" sorts before everything; the others follow in plain string order.
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
        if ((a.root == "/") != (b.root == "/")) return a.root == "/";
        return a.root < b.root;
    });
    return drives;
}

MountProbe systemMountProbe() {
    MountProbe p;
    // Labels: /dev/disk/by-label holds one link per labelled volume, named by its label.
    QHash<QString, QString> labels;
    const QDir byLabel("/dev/disk/by-label");
    for (const QFileInfo& link : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // The link resolves to the device node. A broken link gives "" and is skipped, so labels
        // are keyed by real device paths.
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty()) labels.insert(target, unescapeHex(link.fileName()));
    }
    p.label = [labels](const QString& device) {
        // Sources that are not paths, such as "tmpfs" or "server:/share", get no label.
        if (!device.startsWith('/')) return QString();
        const QString real = QFileInfo(device).canonicalFilePath();
        // The device is resolved too, so a source given through a link still matches; when it
        // cannot be resolved, the raw path is looked up.
        return labels.value(real.isEmpty() ? device : real);
    };
    p.removable = [](const QString& majorMinor) {
        // A partition has no flag of its own; its disk is the folder above.
        const QString dev = QFileInfo("/sys/dev/block/" + majorMinor).canonicalFilePath();
        if (dev.isEmpty()) return false;
        // The first of the two files that opens decides, and only the content "1" means removable.
        for (const QString& f : {dev + "/removable", dev + "/../removable"}) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly)) return file.readAll().trimmed() == "1";
        }
        return false;
    };
    p.isFolder = [](const QString& root) { return QFileInfo(root).isDir(); };
    return p;
}

QVector<Drive> mountedDrives() {
    QFile f("/proc/self/mountinfo");
    QString text;
    // An unreadable file gives empty text, which still yields the "/" drive alone.
    if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
    return drivesFromMountInfo(text, systemMountProbe());
}

}  // namespace qv
