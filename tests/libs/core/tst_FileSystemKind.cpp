#include <core/engine/FileSystemKind_p.h>

#include <QtTest>

#include <linux/magic.h>

class tst_FileSystemKind : public QObject
{
    Q_OBJECT

private slots:
    void eachKindHasItsClass_data();
    void eachKindHasItsClass();
    void aFolderIsClassedByItsFileSystem();
};

void tst_FileSystemKind::eachKindHasItsClass_data()
{
    QTest::addColumn<long>("kind");
    QTest::addColumn<bool>("keepsIdentity");
    QTest::addColumn<bool>("writtenHereAlone");

    // Local file systems that keep inodes and change times.
    QTest::newRow("ext2/3/4") << long(EXT4_SUPER_MAGIC) << true << true;
    QTest::newRow("XFS") << long(XFS_SUPER_MAGIC) << true << true;
    QTest::newRow("Btrfs") << long(BTRFS_SUPER_MAGIC) << true << true;
    QTest::newRow("F2FS") << long(F2FS_SUPER_MAGIC) << true << true;
    QTest::newRow("tmpfs") << long(TMPFS_MAGIC) << true << true;
    QTest::newRow("ZFS") << 0x2fc12fc1L << true << true;
    // Local, but a remount or a rename may give a file another inode.
    QTest::newRow("ramfs") << long(RAMFS_MAGIC) << false << true;
    QTest::newRow("NILFS2") << long(NILFS_SUPER_MAGIC) << false << true;
    QTest::newRow("ReiserFS") << long(REISERFS_SUPER_MAGIC) << false << true;
    QTest::newRow("FAT") << long(MSDOS_SUPER_MAGIC) << false << true;
    QTest::newRow("exFAT") << long(EXFAT_SUPER_MAGIC) << false << true;
    QTest::newRow("NTFS") << 0x5346544eL << false << true;
    // A stick and a share through FUSE look alike; a kind not known may be a share.
    QTest::newRow("FUSE") << long(FUSE_SUPER_MAGIC) << false << false;
    QTest::newRow("overlayfs") << long(OVERLAYFS_SUPER_MAGIC) << false << false;
    QTest::newRow("no kind told") << 0L << false << false;
    // Network and cluster file systems.
    QTest::newRow("NFS") << long(NFS_SUPER_MAGIC) << false << false;
    QTest::newRow("SMB") << long(SMB_SUPER_MAGIC) << false << false;
    QTest::newRow("CIFS") << long(CIFS_SUPER_MAGIC) << false << false;
    QTest::newRow("SMB2") << long(SMB2_SUPER_MAGIC) << false << false;
    QTest::newRow("Ceph") << long(CEPH_SUPER_MAGIC) << false << false;
    QTest::newRow("9P") << long(V9FS_MAGIC) << false << false;
    QTest::newRow("AFS") << long(AFS_SUPER_MAGIC) << false << false;
    QTest::newRow("Coda") << long(CODA_SUPER_MAGIC) << false << false;
    QTest::newRow("OCFS2") << long(OCFS2_SUPER_MAGIC) << false << false;
}

// What the kind statfs(2) gives tells whether a file keeps its identity and whether another
// machine may write the folder.
void tst_FileSystemKind::eachKindHasItsClass()
{
    QFETCH(long, kind);
    QFETCH(bool, keepsIdentity);
    QFETCH(bool, writtenHereAlone);

    QCOMPARE(FileSystemKind::keepsIdentityOfKind(kind), keepsIdentity);
    QCOMPARE(FileSystemKind::writtenHereAloneOfKind(kind), writtenHereAlone);
}

// A folder is classed by the kind of the file system that holds it: /proc is none that keeps
// files, and a folder that is not there none that is known.
void tst_FileSystemKind::aFolderIsClassedByItsFileSystem()
{
    QVERIFY(!FileSystemKind::keepsIdentity("/proc"));
    QVERIFY(!FileSystemKind::writtenHereAlone("/proc"));
    QVERIFY(!FileSystemKind::writtenHereAlone("/no/such/folder"));
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        QVERIFY(FileSystemKind::keepsIdentity("/dev/shm"));
        QVERIFY(FileSystemKind::writtenHereAlone("/dev/shm"));
    }
}

QTEST_GUILESS_MAIN(tst_FileSystemKind)
#include "tst_FileSystemKind.moc"
