// Drives from a mount list given as text, and the drive of a stored folder.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/drives.h"

namespace drives_test {

namespace {

// A desktop's mount list: root, home, a USB stick under /media with a blank in its label,
// a second disk under /mnt, an SD card elsewhere, and the usual kernel file systems.
const char* kDesktop =
    "22 28 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "23 28 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n"
    "24 28 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8g\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw\n"
    "26 28 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "29 22 0:6 / /sys/kernel/security rw shared:8 - securityfs securityfs rw\n"
    "31 22 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "40 28 8:3 / /home rw,relatime shared:20 - ext4 /dev/sda3 rw\n"
    "41 28 8:1 / /boot/efi rw,relatime shared:21 - vfat /dev/sda1 rw\n"
    "50 26 0:40 / /run/user/1000 rw shared:30 - tmpfs tmpfs rw\n"
    "60 28 8:17 / /media/anna/MEIN\\040STICK rw,nosuid,nodev shared:40 - vfat /dev/sdb1 rw\n"
    "61 28 8:33 / /mnt/daten rw,relatime shared:41 - ext4 /dev/sdc1 rw\n"
    "62 28 179:1 / /srv/karte rw,relatime shared:42 - exfat /dev/mmcblk0p1 rw\n"
    "63 28 7:0 / /snap/core/1 ro,nodev,relatime shared:43 - squashfs /dev/loop0 ro\n"
    "64 26 0:50 / /run/user/1000/gvfs rw shared:44 - fuse.gvfsd-fuse gvfsd-fuse rw\n";

// Only two devices have labels, and only major:minor 179:1 is flagged removable. Probes left unset
// take the module's defaults.
qv::MountProbe desktopProbe() {
    qv::MountProbe p;
    p.label = [](const QString& dev) {
        if (dev == "/dev/sdb1") return QString("MEIN STICK");
        if (dev == "/dev/sda3") return QString("Daheim");
        return QString();
    };
    p.removable = [](const QString& majMin) { return majMin == "179:1"; };
    return p;
}

// Reduces drives to their roots so whole lists can be compared at once.
QStringList roots(const QVector<qv::Drive>& drives) {
    QStringList r;
    for (const auto& d : drives) r << d.root;
    return r;
}

TEST(Drives, ListsTheRealVolumesRootFirst) {
    const auto drives = qv::drivesFromMountInfo(kDesktop, desktopProbe());
    // The kernel, tmpfs, squashfs and fuse entries are dropped, and the \040 escape becomes a
    // blank. After the root, entries are sorted by path, not kept in mount order: /boot/efi comes
    // before /home though it was mounted after it.
    EXPECT_EQ(roots(drives),
              QStringList({"/", "/boot/efi", "/home", "/media/anna/MEIN STICK", "/mnt/daten", "/srv/karte"}));
}

TEST(Drives, DisplayNameIsLabelElseNameElseDevice) {
    const auto drives = qv::drivesFromMountInfo(kDesktop, desktopProbe());
    QStringList names;
    for (const auto& d : drives) names << d.displayName;
    // The root has no label and an empty last name, so its device is shown. /home shows its label.
    // /boot/efi has no label and shows its last component.
    EXPECT_EQ(names, QStringList({"/dev/sda2", "efi", "Daheim", "MEIN STICK", "daten", "karte"}));
}

TEST(Drives, RemovableByPlaceOrByTheDevicesFlag) {
    const auto drives = qv::drivesFromMountInfo(kDesktop, desktopProbe());
    QStringList removable;
    for (const auto& d : drives)
        if (d.removable) removable << d.root;
    // /media and /mnt count by their place, and /srv/karte only by the device flag. /home is
    // neither.
    EXPECT_EQ(removable, QStringList({"/media/anna/MEIN STICK", "/mnt/daten", "/srv/karte"}));
}

// A container: the root is an overlay, files are bind-mounted, a later mount hides an
// earlier one at the same place.
TEST(Drives, ContainerRootCountsAndBoundFilesDoNot) {
    // The overlay root counts though it is no device, and a file bind mount is dropped. Of the two
    // mounts at /daten only the later one (513) is kept.
    const char* text =
        "500 400 0:60 / / rw,relatime - overlay overlay rw,lowerdir=/x\n"
        "501 500 0:61 / /proc rw - proc proc rw\n"
        "510 500 8:1 /var/lib/docker/c/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
        "511 500 8:1 /srv/musik /musik rw - ext4 /dev/sda1 rw\n"
        "512 500 8:1 /srv/alt /daten rw - ext4 /dev/sda1 rw\n"
        "513 500 8:2 / /daten rw - xfs /dev/sda2 rw\n";
    qv::MountProbe p;
    // Only the folder test is stubbed here; /etc/hosts is reported as no folder.
    p.isFolder = [](const QString& root) { return root != "/etc/hosts"; };
    const auto drives = qv::drivesFromMountInfo(text, p);
    EXPECT_EQ(roots(drives), QStringList({"/", "/daten", "/musik"}));
    // The overlay's source field serves as the name, since it has no label or device path.
    EXPECT_EQ(drives[0].displayName, "overlay");
}

TEST(Drives, EmptyOrDamagedListStillHasTheRoot) {
    // Empty input, garbage, too few fields, and a line that ends at the separator each still give
    // exactly the root.
    for (const char* text : {"", "nonsense\n\n", "1 2 3\n", "1 2 0:1 / /x rw -\n"}) {
        const auto drives = qv::drivesFromMountInfo(text);
        // Streaming the input into the message shows which one failed.
        ASSERT_EQ(drives.size(), 1) << text;
        EXPECT_EQ(drives[0].root, "/");
    }
}

// Runs against the live mount list, so it checks only rules that hold on any system.
TEST(Drives, TheRunningSystemHasARootAndNoKernelFileSystems) {
    const auto drives = qv::mountedDrives();
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_EQ(drives[0].root, "/");
    for (const auto& d : drives) {
        EXPECT_FALSE(d.root.startsWith("/proc/") || d.root == "/proc" || d.root == "/sys") << d.root.toStdString();
        EXPECT_FALSE(d.displayName.isEmpty());
    }
}

struct DriveCase {
    const char* path;
    const char* drive;
};

class DriveOfTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveOfTest, LongestRootAtAComponentBoundary) {
    const auto drives = qv::drivesFromMountInfo(kDesktop, desktopProbe());
    EXPECT_EQ(qv::driveOf(GetParam().path, drives), QString(GetParam().drive)) << GetParam().path;
}

// "/homework/x" gets "/" because a root matches only at a path separator. Under /media/<user>/,
// /run/media/<user>/ and /mnt/ a folder counts as a drive even when nothing is mounted there,
// while the parents alone fall back to "/". Empty and relative paths also get "/".
INSTANTIATE_TEST_SUITE_P(Paths, DriveOfTest,
                         ::testing::Values(DriveCase{"/home/anna/Musik", "/home"}, DriveCase{"/home", "/home"},
                                           DriveCase{"/homework/x", "/"}, DriveCase{"/", "/"},
                                           DriveCase{"/media/anna/MEIN STICK/Lieder", "/media/anna/MEIN STICK"},
                                           // Not mounted now, but a removable-media place all the same.
                                           DriveCase{"/media/bert/CD/Track 1", "/media/bert/CD"},
                                           DriveCase{"/media/bert/CD", "/media/bert/CD"}, DriveCase{"/media/bert", "/"},
                                           DriveCase{"/run/media/anna/USB/a.mp3", "/run/media/anna/USB"},
                                           DriveCase{"/run/media/anna", "/"}, DriveCase{"/mnt/daten/x", "/mnt/daten"},
                                           DriveCase{"/mnt/alt/x", "/mnt/alt"}, DriveCase{"/mnt", "/"},
                                           DriveCase{"/srv/karte/Musik", "/srv/karte"},
                                           DriveCase{"/boot/efi/EFI", "/boot/efi"}, DriveCase{"/boot", "/"},
                                           DriveCase{"", "/"}, DriveCase{"Musik/relativ", "/"}));

struct BeginsCase {
    const char* path;
    const char* root;
    bool begins;
};

class BeginsWithDriveTest : public ::testing::TestWithParam<BeginsCase> {};

TEST_P(BeginsWithDriveTest, EqualsOrContinuesWithASeparator) {
    EXPECT_EQ(qv::beginsWithDrive(GetParam().path, GetParam().root), GetParam().begins)
        << GetParam().path << " / " << GetParam().root;
}

// The match is case-sensitive and an empty root matches nothing. "/" matches any absolute path but
// not a relative one.
INSTANTIATE_TEST_SUITE_P(Paths, BeginsWithDriveTest,
                         ::testing::Values(BeginsCase{"/home", "/home", true}, BeginsCase{"/home/a", "/home", true},
                                           BeginsCase{"/homes/a", "/home", false}, BeginsCase{"/hom", "/home", false},
                                           BeginsCase{"/anything", "/", true}, BeginsCase{"/", "/", true},
                                           BeginsCase{"relativ", "/", false}, BeginsCase{"/Home/a", "/home", false},
                                           BeginsCase{"/home/a", "", false}));

}  // namespace

}  // namespace drives_test
