// Free space on a share as the file server's own df sees it, on a share of a small tmpfs of its own (so that
// the figure is known and stays still while it is read).
#include "net/SmbFileBackend.h"
#include "support/SambaServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace kavro {
namespace {

using test::SambaServer;

std::int64_t DfAvailable(const QString& path) {
    QProcess df;
    df.start(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=avail"), path});
    if (!df.waitForFinished(30000) || df.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = df.readAllStandardOutput().trimmed().split('\n');
    return lines.size() == 2 ? lines[1].trimmed().toLongLong() : -1;
}

class ShareFreeSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The share's directory is the mount point: smbd reports the free space of the share's root.
        ASSERT_TRUE(QDir().mkpath(server.Local()));
        if (::mount("tmpfs", server.Local().toLocal8Bit().constData(), "tmpfs", 0, "size=96m") != 0) {
            if (qEnvironmentVariableIsEmpty("KAVRO_REQUIRE_SAMBA"))
                GTEST_SKIP() << "a tmpfs cannot be mounted here";
            FAIL() << "a tmpfs cannot be mounted for the share";
        }
        mounted = true;
        KAVRO_NEED_SAMBA(server);
        backend.SetPort(server.Port());
        backend.KeepCredentials(server.Unc(), server.User(), server.Password());
    }
    void TearDown() override {
        server.Stop();
        if (mounted)
            ::umount2(server.Local().toLocal8Bit().constData(), MNT_DETACH);
    }

    SambaServer server; // its own: the tests' shared server keeps its share on the disk
    SmbFileBackend backend;
    bool mounted = false;
};

TEST_F(ShareFreeSpaceTest, FreeSpaceIsWhatDfSaysOnTheServerAsTheShareFills) {
    // Empty, then with a file taking a third of it: a wrong unit shows at once, and a figure that does not
    // follow the share's contents is no reading of it.
    for (const qint64 written : {qint64(0), qint64(32) << 20}) {
        if (written) {
            QFile filler(server.Local(QStringLiteral("filler.bin")));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            ASSERT_EQ(filler.write(QByteArray(static_cast<qsizetype>(written), 'x')), written);
        }
        const std::int64_t expected = DfAvailable(server.Local());
        ASSERT_GT(expected, 0);
        const std::optional<std::int64_t> free = backend.FreeBytes(server.Unc());
        ASSERT_TRUE(free.has_value());
        // smbd hands the figure in its allocation units: within one of them (a kilobyte or so).
        EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64 * 1024.0) << "written " << written;
    }
}

} // namespace
} // namespace kavro
