// A child started with the modifier inherits standard input, output and error only; one started
// without it sees the parent's open file, so the check can tell the two apart.
#include "platform/child_process.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace zr {
namespace {

// The descriptors the child finds open, as the shell lists them from its own /proc entry.
QStringList childDescriptors(bool keepFromChild)
{
    QProcess child;
    if (keepFromChild)
        child.setChildProcessModifier([] { KeepOpenFilesFromChild(); });
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls /proc/$$/fd")});
    EXPECT_TRUE(child.waitForFinished(30000));
    return QString::fromLatin1(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ChildProcess, OpenFilesOfTheProgramStayOutOfTheChild)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opened as the database engine opens its lock files: without close-on-exec.
    const int fd = ::open(dir.filePath(QStringLiteral("held.lck")).toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 3);
    const QString held = QString::number(fd);

    const QStringList plain = childDescriptors(false);
    EXPECT_TRUE(plain.contains(held)) << "without the modifier the child should see the file";

    const QStringList kept = childDescriptors(true);
    EXPECT_FALSE(kept.contains(held)) << kept.join(u' ').toStdString();
    for (const char* standard : {"0", "1", "2"})
        EXPECT_TRUE(kept.contains(QString::fromLatin1(standard))) << standard;
    ::close(fd);
}

} // namespace
} // namespace zr
