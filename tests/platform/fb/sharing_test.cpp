// A database the program holds stays usable by other processes of the program's Firebird root
// (SuperClassic): isql-fb and gbak read it, and another process's attachment is seen.
#include "common/fb_test_env.h"

#include "platform/fb/attachments.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"

#include <QProcess>

#include <filesystem>

using namespace zr::fb;
namespace te = zr::fb::testenv;

namespace {

class FbSharing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { te::useBuildRoot(); }

    void SetUp() override
    {
        path = folder.file("shared.fdb");
        db.setName(path);
        te::setDefaultParams(db);
        db.create(4096);
        tx.start();
        Statement s(db, tx);
        s.setSql("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10))");
        s.execute();
        tx.commit();
        tx.start();
        s.setSql("INSERT INTO T (ID, CODE) VALUES (1, 'ROW-ONE')");
        s.execute();
        tx.commit();
    }

    // isql-fb as the program starts it: the root and the credentials come through the environment.
    void startIsql(QProcess& p)
    {
        p.setProcessEnvironment(toolEnvironment("CORVEL", "tamrox"));
        p.start(QString::fromStdString(isqlPath()), {"-q", "-ch", "SJIS_0208", QString::fromStdString(path)});
        ASSERT_TRUE(p.waitForStarted()) << isqlPath();
    }

    te::DbFolder folder;
    std::string path;
    Database db;
    Transaction tx{db};
};

} // namespace

TEST_F(FbSharing, IsqlReadsADatabaseTheProgramHolds)
{
    ASSERT_TRUE(db.connected());
    QProcess isql;
    startIsql(isql);
    isql.write("SELECT CODE FROM T WHERE ID = 1;\nQUIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    QString out = QString::fromUtf8(isql.readAllStandardOutput());
    QString err = QString::fromUtf8(isql.readAllStandardError());
    EXPECT_EQ(isql.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("ROW-ONE")) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(db.connected());
}

TEST_F(FbSharing, GbakBacksUpADatabaseTheProgramHolds)
{
    const std::string backup = folder.file("held.fbk");
    QProcess gbak;
    gbak.setProcessEnvironment(toolEnvironment("CORVEL", "tamrox"));
    gbak.start(QString::fromStdString(gbakPath()), {"-b", "-g", QString::fromStdString(path), QString::fromStdString(backup)});
    ASSERT_TRUE(gbak.waitForFinished(60000));
    EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    EXPECT_GT(std::filesystem::file_size(backup), 0u);
}

TEST_F(FbSharing, AnotherProcessAttachmentIsSeenUntilItLeaves)
{
    EXPECT_EQ(otherAttachments(db), 0);

    QProcess isql;
    startIsql(isql);
    // Once isql answers, its attachment exists.
    isql.write("SELECT 'ATTACHED' FROM RDB$DATABASE;\n");
    QByteArray out;
    while (!out.contains("ATTACHED") && isql.waitForReadyRead(60000))
        out += isql.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ATTACHED")) << out.toStdString() << isql.readAllStandardError().toStdString();

    EXPECT_EQ(otherAttachments(db), 1);
    // The program's own further connections do not hide it, and it does not lock the program out.
    Database second;
    second.setName(path);
    te::setDefaultParams(second);
    second.connect();
    EXPECT_EQ(otherAttachments(db), 2);
    second.disconnect();

    isql.write("QUIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    EXPECT_EQ(otherAttachments(db), 0);
}
