// The membership fake started on the state file the data-root builder writes for its cloud-shared data
// set answers for that data set as it was built: its cloud area lists the set's name, term, period,
// password and version, and a send time equal to the set's cloud time to the second, which is what
// the set's own cloud-share send would have left there.
//
// The fake is a process of this test (the shared one holds the IDs of other tests): started on the
// builder's file, waited for with a deadline, and ended and reaped whatever happens.
#include "comm/TusinRequestClient.h"

#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/net_test_env.h"
#include "common/test_database.h"
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"
#include "platform/uiservice_double.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

using namespace zr;
using namespace zr::tusin;
namespace testenv = zr::net::testenv;

namespace {

// tools/netfakes.py on a state file of the caller's, in a folder of its own.
class OwnMemberFake {
public:
    explicit OwnMemberFake(const std::string& memberState) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // The Debian interpreter, as the test command starts the shared fakes: it sees pyftpdlib.
        process_.start("/usr/bin/python3", {QString::fromStdString(ZR_SOURCE_DIR + "/tools/netfakes.py"), "--dir",
                                            dir_.path(), "--member-state", QString::fromStdString(memberState)});
    }
    ~OwnMemberFake() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    OwnMemberFake(const OwnMemberFake&) = delete;
    OwnMemberFake& operator=(const OwnMemberFake&) = delete;

    // Waits until the fake listens; a failure with its output when it ended first or took too long.
    ::testing::AssertionResult ready(int limitMs = 30000) {
        const QString readyFile = dir_.filePath("ready");
        QDeadlineTimer deadline(limitMs);
        while (!QFile::exists(readyFile)) {
            if (process_.state() == QProcess::NotRunning && !process_.waitForStarted(0))
                return ::testing::AssertionFailure() << "the fake ended: " << process_.readAll().toStdString();
            if (deadline.hasExpired())
                return ::testing::AssertionFailure() << "the fake was not ready in " << limitMs << " ms: "
                                                     << process_.readAll().toStdString();
            process_.waitForFinished(50);
        }
        values_ = testenv::readEnvFile(readyFile.toStdString());
        return ::testing::AssertionSuccess();
    }
    std::string value(const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    std::map<std::string, std::string> values_;
};

TDate dateOf(const std::string& isoDay) {
    int y = 0, m = 0, d = 0;
    EXPECT_EQ(std::sscanf(isoDay.c_str(), "%d-%d-%d", &y, &m, &d), 3) << isoDay;
    return date::encode(y, m, d);
}

// "2024-05-01 10:00:00.0000" → "2024/05/01 10:00:00".
std::string serviceTime(std::string timestamp) {
    timestamp = timestamp.substr(0, 19);
    for (char& c : timestamp)
        if (c == '-')
            c = '/';
    return timestamp;
}

// The request context as the data communication form fills it from the data set, and the set's
// period and cloud time as the database holds them.
struct DataSetValues {
    TRequestContext context;
    std::string kishu, kimatu, cloudTime;   // "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss.ffff"
};

DataSetValues readDataSet(const std::string& db) {
    DataSetValues v;
    test::WithTestDatabase(db, [&](fb::Database& database, fb::Transaction& t) {
        fb::Statement s(database, t);
        s.setSql("SELECT A.WEB_HOLDER, A.PASWORD, A.ENTTEXT, A.SHOUGOU, A.NENDO, CAST(A.KISHU AS VARCHAR(10)) AS KISHU, "
                 "CAST(A.KIMATU AS VARCHAR(10)) AS KIMATU, A.CLOUD_LINE, CAST(A.CLOUD_TIME AS VARCHAR(24)) AS CLOUD_TIME, "
                 "V.MAJOR, V.MINOR1, U.HOLDER, U.PASWORD AS TUSIN_PASWORD "
                 "FROM ACCDEF1 A, ACCVERSION V, TUSIN_ID U WHERE A.REC = 1 AND V.REC = 1 AND U.REC = 1");
        s.open();
        ASSERT_FALSE(s.eof());
        TRequestContext& c = v.context;
        c.WebHolder = s.field("WEB_HOLDER").asString();
        c.Pasword = s.field("PASWORD").asString();
        c.EntText = s.field("ENTTEXT").asString();
        c.Shougou = s.field("SHOUGOU").asString();
        c.Nendo = s.field("NENDO").asInteger();
        v.kishu = s.field("KISHU").asString();
        v.kimatu = s.field("KIMATU").asString();
        c.CloudLine = s.field("CLOUD_LINE").asInteger();
        v.cloudTime = s.field("CLOUD_TIME").asString();
        c.VersionMajor = s.field("MAJOR").asInteger();
        c.VersionMinor = s.field("MINOR1").asInteger();
        c.TusinHolder = s.field("HOLDER").asString();
        c.TusinPasword = s.field("TUSIN_PASWORD").asString();
        s.close();
    });
    v.context.Kishu = dateOf(v.kishu);
    v.context.Kimatu = dateOf(v.kimatu);
    return v;
}

// "YYYY-MM-DD" → "YYYY/MM/DD".
std::string slashDay(std::string day) { return day.replace(4, 1, "/").replace(7, 1, "/"); }

class BuiltCloudMemberState : public ::testing::Test {
protected:
    test::SavedGlobals globals;
    ScopedScriptedUi ui;
    QTemporaryDir work;
    std::string root;
    DataSetValues set;

    void SetUp() override {
        ASSERT_NO_THROW(root = test::BuiltDataRoot("cloud"));
        // A copy of the data set, so that no other test process shares the database file.
        const std::string db = work.filePath("rarev.uvu").toStdString();
        std::filesystem::copy_file(root + "/data/0001/rarev.uvu", db);
        set = readDataSet(db);
    }
    TRequestContext contextFor(int kind) const {
        TRequestContext c = set.context;
        c.SyoriType = kind;
        return c;
    }
};

TEST_F(BuiltCloudMemberState, FakeOnTheBuildersFileAnswersForTheCloudDataSet) {
    const std::string stateFile = root + "/member_state.json";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(stateFile))) << "the builder wrote no state for its cloud set";
    OwnMemberFake fake(stateFile);
    ASSERT_TRUE(fake.ready());

    TServerSettings server;
    server.endpoint = {"127.0.0.1", std::stoi(fake.value("ZR_NET_HTTPS_PORT"))};
    server.options.caFile = fake.value("ZR_NET_CA_FILE");
    server.options.readTimeout = std::chrono::seconds(10);

    // The cloud-share list (operation 21) under the data set's own ID.
    TTusinRequestClient client(server);
    client.Context = contextFor(21);
    const int line = client.Context.CloudLine;
    ASSERT_GE(line, 1);
    ASSERT_LE(line, AreaRowCount);
    ASSERT_TRUE(client.GetServerInfo()) << (ui->boxes().empty() ? "" : ui->boxes().front().text);
    EXPECT_EQ(client.FRelayHost, "127.0.0.1");
    EXPECT_FALSE(client.FRelayPassword.empty());
    const TAreaRow built = client.FAreaTable[line - 1];
    const std::string cloudTime = serviceTime(set.cloudTime);
    EXPECT_EQ(built[acDataName], client.Context.EntText);
    EXPECT_EQ(built[acTermNo], std::to_string(client.Context.Nendo));
    EXPECT_EQ(built[acPeriodStart].substr(0, 10), slashDay(set.kishu));
    EXPECT_EQ(built[acPeriodEnd].substr(0, 10), slashDay(set.kimatu));
    EXPECT_EQ(built[acSendPassword], client.Context.Pasword);
    EXPECT_EQ(built[acShareState], "1") << "sent for sharing, not yet taken";
    EXPECT_EQ(client.FSendTimeFull[line - 1], cloudTime) << "the cloud-share comparison relies on it";
    for (int r = 0; r < AreaRowCount; ++r) {
        if (r != line - 1) {
            EXPECT_EQ(client.FAreaTable[r][acDataName], "") << "area " << r + 1;
        }
    }

    // The cash-book ID of the data set is known to the service too (no "920").
    TTusinRequestClient cashBook(server);
    cashBook.Context = contextFor(3);
    EXPECT_TRUE(cashBook.GetServerInfo()) << (ui->boxes().empty() ? "" : ui->boxes().front().text);

    // The file is what the data set's own cloud-share send at its cloud time leaves in the service:
    // sending it again at that time lists the same row.
    testenv::updateState(fake.value("ZR_NET_MEMBER_STATE"),
                         [&](QJsonObject& state) { state["now"] = QString::fromStdString(cloudTime); });
    const TRequestReply sent = client.Request1823(line);
    ASSERT_TRUE(sent.ok()) << sent.detail;
    EXPECT_EQ(sent.code, "000");
    EXPECT_EQ(sent.time.text, cloudTime);
    ASSERT_TRUE(client.GetServerInfo());
    EXPECT_EQ(client.FAreaTable[line - 1], built);
    EXPECT_EQ(client.FSendTimeFull[line - 1], cloudTime);
}

} // namespace
