// The cloud analysis upload against the loopback fakes over real sockets: the cloud analysis service's
// two HTTPS requests as the fake logged them, the FTP commands and the archive as it arrived in the
// area's folder (read back by an independent ZIP reader), every status path of the run and what the
// clean-up leaves in the dump folder.
//
// The dump itself is written by a stand-in writer through the upload's dump seam: a small real file,
// an empty one, none with a false result, or the writer's error for a file it cannot open.
//
// Tests run side by side against one fake: each case works under communication IDs of its own.
#include "comm/z5WebVelmoraDataDump.h"

#include "common/net_test_env.h"
#include "common/data/saved_globals.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"

#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace zr;
namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;

namespace {

const QString Unknown = QString::fromUtf8("原因不明のエラー発生");

class DumpFolder {
public:
    DumpFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zr-velmora-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~DumpFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void writeDump(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Python's zipfile, a reader independent of ours: the entry names, whether the entry is encrypted,
// whether it reads with the password and equals the expected file, and what reading without it does.
const char* kInspectDump = R"PY(
import sys, zipfile
archive, password, expected = sys.argv[1], sys.argv[2].encode(), open(sys.argv[3], 'rb').read()
z = zipfile.ZipFile(archive)
print('names', '|'.join(z.namelist()))
print('encrypted', z.infolist()[0].flag_bits & 1)
print('content', 'same' if z.read(z.namelist()[0], pwd=password) == expected else 'differs')
try:
    z.read(z.namelist()[0]); print('nopassword read')
except RuntimeError:
    print('nopassword refused')
)PY";

std::string inspectZip(const std::string& archive, const std::string& expectedFile)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kInspectDump, QString::fromStdString(archive), "Zizevu7150",
                                 QString::fromStdString(expectedFile)});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "the ZIP reader did not finish";
    }
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

// An archiver binding that cannot be loaded, or one whose archive is an empty ZIP (22 bytes).
class ScriptedZip : public TZipLibrary {
public:
    bool loads = true;
    bool Load() override { return loads; }
    bool HasEntryPoints() override { return true; }
    bool QueryEncryption() override { return true; }
    int Zip(const std::string& commandLine) override
    {
        // The archive is the first quoted path of the command line.
        const auto open = commandLine.find('"');
        const auto close = commandLine.find('"', open + 1);
        writeDump(commandLine.substr(open + 1, close - open - 1), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        return 0;
    }
    void Unload() override {}
};

class VelmoraUpload : public ::testing::Test {
protected:
    test::SavedGlobals globals;
    z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    DumpFolder root;
    std::string id;       // as the data set holds it, with "-"
    std::string commId;   // without
    std::vector<std::string> registered;
    // What the stand-in writer was given and wrote.
    int dumpCalls = 0;
    QString dumpDatabase, dumpPath;
    std::string dumpContent;

    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        SysDef.TempFolder = root.path() + "/temp";
        z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.WebVelmoraFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetConnectTimeout = 5;
        z5AppInfo::AppInfo.NetReadTimeout = 5;
        AccInf.VerMajor = 12;
        AccInf.VerMinor1 = 0;
        AccInf.VerMinor2 = 0;
        const std::string token = testenv::uniqueToken();
        id = "AB-" + token + "-0";
        commId = "AB" + token + "0";
    }

    void TearDown() override
    {
        z5AppInfo::AppInfo = savedAppInfo;
        if (testenv::fake("ZR_NET_HTTPS_STATE").empty() || registered.empty())
            return;
        changeService([&](QJsonObject& all) {
            for (const std::string& who : registered)
                all.remove(QString::fromStdString(who));
        });
    }

    void changeService(const std::function<void(QJsonObject&)>& change)
    {
        testenv::updateState(testenv::fake("ZR_NET_HTTPS_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("velmora").toObject();
            change(all);
            state["velmora"] = all;
        });
    }

    // Makes the ID known to the service, with what its account holds.
    void registerId(const std::string& who, const QJsonObject& account = {})
    {
        registered.push_back(who);
        changeService([&](QJsonObject& all) { all[QString::fromStdString(who)] = account; });
    }

    // An upload object whose writer writes `content` (the database name in it) and returns true.
    std::unique_ptr<TFtpWebDbSqlDump> uploader(const std::string& content = "INSERT INTO ACCREG VALUES('決算書');\r\n")
    {
        auto upload = std::make_unique<TFtpWebDbSqlDump>();
        upload->writeDump = [this, content](const QString& database, const QString& path) {
            ++dumpCalls;
            dumpDatabase = database;
            dumpPath = path;
            fs::create_directories(fs::path(path.toStdString()).parent_path());
            dumpContent = "-- " + database.toStdString() + "\r\n" + content;
            writeDump(path.toStdString(), dumpContent);
            return true;
        };
        return upload;
    }

    std::string dumpFile() const { return root.path() + "/temp/CorvelVelmora_Sql/vqacc.sql"; }
    std::string archiveFile() const { return root.path() + "/temp/CorvelVelmora_Sql/vqacc.zip"; }
    std::string remoteArchive(const std::string& who, const char* area) const
    {
        return testenv::fake("ZR_NET_FTP_HOMES") + "/" + who + "/" + area + "/vqacc.zip";
    }

    // The requests the fake logged for this communication ID (as sent, percent-encoded), oldest first.
    static std::vector<std::string> requestsOf(const std::string& encodedWho)
    {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            const std::string key = "&fnm=" + encodedWho;
            const auto at = raw.find(key);
            if (raw.rfind("GET /request.php?pmd=", 0) == 0 && at != std::string::npos &&
                (raw[at + key.size()] == '&' || raw[at + key.size()] == ' '))
                found.push_back(raw);
        }
        return found;
    }

    // The FTP commands of this user, "COMMAND arg" (the password masked by the fake).
    static std::vector<std::string> ftpCommandsOf(const std::string& who)
    {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_FTP_LOG")))
            if (record.value("user").toString().toStdString() == who)
                found.push_back((record.value("command").toString() + " " + record.value("arg").toString())
                                    .trimmed()
                                    .toStdString());
        return found;
    }
};

// The position of the first command starting with `prefix` at or after `from`; npos when none.
std::size_t findCommand(const std::vector<std::string>& commands, const std::string& prefix, std::size_t from = 0)
{
    for (std::size_t i = from; i < commands.size(); ++i)
        if (commands[i].rfind(prefix, 0) == 0)
            return i;
    return std::string::npos;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

TEST_F(VelmoraUpload, HandsTheEncryptedArchiveToTheAreaFolderAndReportsIt)
{
    registerId(commId);
    auto upload = uploader();
    QString status = "x";
    upload->Upload(QString::fromStdString(id), 3, status);
    EXPECT_EQ(status.toStdString(), "000");
    QString message;
    upload->StatusText(status, message);
    EXPECT_EQ(message.toStdString(), "正常終了");

    // The writer was asked for the area's database, in the dump folder under the temporary folder.
    EXPECT_EQ(dumpCalls, 1);
    EXPECT_EQ(dumpDatabase.toStdString(), "velmo_d_" + commId + "_3");
    EXPECT_EQ(dumpPath.toStdString(), dumpFile());

    // The two requests, as sent.
    const std::vector<std::string> requests = requestsOf(commId);
    ASSERT_EQ(requests.size(), 2u) << joined(requests);
    EXPECT_EQ(requests[0].rfind("GET /request.php?pmd=1000&fnm=" + commId + " HTTP/", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET /request.php?pmd=1100&fnm=" + commId + "&dno=3&dvr=12.0.0&fpa=Zizevu7150 HTTP/",
                                0),
              0u)
        << requests[1];
    for (const std::string& request : requests)
        EXPECT_NE(request.find("\r\nUser-Agent: Torveli\r\n"), std::string::npos) << request;

    // The FTP session: logged in as the ID with the password of the first reply, binary, passive, into
    // the area's folder below the start folder, the archive stored under its name, logged out.
    const std::vector<std::string> ftp = ftpCommandsOf(commId);
    SCOPED_TRACE(joined(ftp));
    const std::size_t user = findCommand(ftp, "USER " + commId);
    const std::size_t pass = findCommand(ftp, "PASS ****", user);
    const std::size_t cwd = findCommand(ftp, "CWD ./03", pass);
    const std::size_t type = findCommand(ftp, "TYPE I", pass);
    std::size_t passive = findCommand(ftp, "EPSV", pass);
    if (passive == std::string::npos)
        passive = findCommand(ftp, "PASV", pass);
    const std::size_t stor = findCommand(ftp, "STOR vqacc.zip", cwd);
    const std::size_t quit = findCommand(ftp, "QUIT", stor);
    ASSERT_NE(user, std::string::npos);
    ASSERT_NE(pass, std::string::npos);
    ASSERT_NE(cwd, std::string::npos);
    ASSERT_NE(type, std::string::npos);
    ASSERT_NE(passive, std::string::npos);
    ASSERT_NE(stor, std::string::npos);
    EXPECT_LT(type, stor);
    EXPECT_LT(passive, stor);
    EXPECT_NE(quit, std::string::npos);
    EXPECT_EQ(findCommand(ftp, "APPE"), std::string::npos);

    // The archive as it arrived: one entry "vqacc.sql", encrypted, the dump read with the password only.
    const std::string expected = root.path() + "/expected.sql";
    writeDump(expected, dumpContent);
    const std::string report = inspectZip(remoteArchive(commId, "03"), expected);
    EXPECT_NE(report.find("names vqacc.sql\n"), std::string::npos) << report;
    EXPECT_NE(report.find("encrypted 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("content same\n"), std::string::npos) << report;
    EXPECT_NE(report.find("nopassword refused"), std::string::npos) << report;

    // The dump is gone, the archive stays.
    EXPECT_FALSE(fs::exists(dumpFile()));
    EXPECT_TRUE(fs::exists(archiveFile()));

    // The next run replaces the archive here and on the server.
    auto second = uploader("INSERT INTO ACCREG VALUES('二回目');\r\n");
    second->Upload(QString::fromStdString(id), 3, status);
    EXPECT_EQ(status.toStdString(), "000");
    writeDump(expected, dumpContent);
    EXPECT_NE(inspectZip(remoteArchive(commId, "03"), expected).find("content same\n"), std::string::npos);
    EXPECT_NE(inspectZip(archiveFile(), expected).find("content same\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dumpFile()));
}

TEST_F(VelmoraUpload, QueryValuesGoOutPercentEncodedAndAColonInThePasswordStays)
{
    // An ID holding "&" and "#" stays one value; a password holding ":" reaches the FTP login whole
    // (the FTP fake accepts only the password it handed out).
    const std::string odd = "A&B#" + commId;
    registerId(odd, QJsonObject{{"password", "ab:cd"}});
    auto upload = uploader();
    QString status;
    upload->Upload(QString::fromStdString(odd), 10, status);
    EXPECT_EQ(status.toStdString(), "000");
    const std::vector<std::string> requests = requestsOf("A%26B%23" + commId);
    ASSERT_EQ(requests.size(), 2u) << joined(requests);
    EXPECT_EQ(requests[1].rfind("GET /request.php?pmd=1100&fnm=A%26B%23" + commId + "&dno=10&", 0), 0u)
        << requests[1];
    EXPECT_NE(findCommand(ftpCommandsOf(odd), "CWD ./10"), std::string::npos);
    EXPECT_TRUE(fs::exists(remoteArchive(odd, "10")));
}

// Every way the service or the network ends a run: the status, its message, whether the FTP server saw
// the ID, and no dump left behind.
TEST_F(VelmoraUpload, ServiceAndNetworkFailuresEndInTheirStatus)
{
    struct Case {
        const char* name;
        QJsonObject account;
        std::function<void()> setUp;   // changes to the settings
        const char* status;
        const char* message;
        bool ftpLogin;
    };
    const QJsonObject known{{"1000", QJsonObject{}}};
    const Case cases[] = {
        {"no X-Status", {{"1000", QJsonObject{{"status", QJsonValue::Null}}}}, {}, "", "原因不明のエラー発生", false},
        {"an unknown ID", {{"unknown", true}}, {}, "902", "通信ID不明", false},
        {"another code first", {{"1000", QJsonObject{{"status", "003"}}}}, {}, "003", "「FtpUsers」データ無し", false},
        {"HTTP 500 with X-Status 000", {{"1000", QJsonObject{{"http", 500}}}}, {}, "831", "HTTP GET失敗", false},
        {"a closed port", known,
         [] { z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + std::to_string(testenv::closedPort()); }, "831",
         "HTTP GET失敗", false},
        {"a certificate of another CA", known,
         [] { z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_OTHER_CA_PORT"); },
         "831", "HTTP GET失敗", false},
        {"a silent service", {{"1000", QJsonObject{{"silent", true}}}},
         [] { z5AppInfo::AppInfo.NetReadTimeout = 1; }, "831", "HTTP GET失敗", false},
        {"second reply 922", {{"1100", QJsonObject{{"status", "922"}}}}, {}, "922", "Zip解凍パスワード失敗", true},
        {"second reply without X-Status", {{"1100", QJsonObject{{"status", QJsonValue::Null}}}}, {}, "",
         "原因不明のエラー発生", true},
        // The FTP steps before it run under the same read time-out: long enough for a loaded machine.
        {"second request silent", {{"1100", QJsonObject{{"silent", true}}}},
         [] { z5AppInfo::AppInfo.NetReadTimeout = 3; }, "831", "HTTP GET失敗", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string who = commId + "c" + std::to_string(++n);
        if (!c.account.contains("unknown"))
            registerId(who, c.account);
        z5AppInfo::AppInfo.NetReadTimeout = 5;
        z5AppInfo::AppInfo.WebVelmoraServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        if (c.setUp)
            c.setUp();
        auto upload = uploader();
        QString status = "x", message;
        upload->Upload(QString::fromStdString(who), 2, status);
        EXPECT_EQ(status.toStdString(), c.status);
        upload->StatusText(status, message);
        EXPECT_EQ(message.toStdString(), c.message);
        EXPECT_EQ(findCommand(ftpCommandsOf(who), "USER ") != std::string::npos, c.ftpLogin);
        EXPECT_EQ(dumpCalls, n);
        EXPECT_FALSE(fs::exists(dumpFile()));
    }
}

TEST_F(VelmoraUpload, FtpFailuresEndInTheirStep)
{
    struct Case {
        const char* name;
        QJsonArray faults;
        std::function<void()> setUp;
        const char* status;
        const char* message;
        bool loggedOut;   // the clean-up logged out of a standing connection
    };
    const Case cases[] = {
        {"login refused", {"login"}, {}, "821", "FTP コネクト失敗", false},
        {"no FTP server on the configured port", {},
         [] { z5AppInfo::AppInfo.WebVelmoraFtpPort = testenv::closedPort(); }, "821", "FTP コネクト失敗", false},
        {"folder change refused", {"cwd"}, {}, "823", "FTP ディレクトリ移動失敗", true},
        // The client asks for the start folder as part of connecting; no answer within the read time-out.
        {"silent after the login", {"silent"}, [] { z5AppInfo::AppInfo.NetReadTimeout = 1; }, "821",
         "FTP コネクト失敗", false},
        {"store refused", {"stor"}, {}, "824", "FTP アップロード失敗", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string who = commId + "f" + std::to_string(++n);
        registerId(who, QJsonObject{{"ftp_faults", c.faults}});
        z5AppInfo::AppInfo.NetReadTimeout = 5;
        z5AppInfo::AppInfo.WebVelmoraFtpPort = testenv::fakePort("ZR_NET_FTP_PORT");
        if (c.setUp)
            c.setUp();
        auto upload = uploader();
        QString status, message;
        upload->Upload(QString::fromStdString(who), 4, status);
        EXPECT_EQ(status.toStdString(), c.status);
        upload->StatusText(status, message);
        EXPECT_EQ(message.toStdString(), c.message);
        // The run stopped at that step: the service never heard that the upload was done.
        const std::vector<std::string> requests = requestsOf(who);
        ASSERT_EQ(requests.size(), 1u) << joined(requests);
        EXPECT_FALSE(fs::exists(remoteArchive(who, "04")));
        EXPECT_EQ(findCommand(ftpCommandsOf(who), "QUIT") != std::string::npos, c.loggedOut);
        EXPECT_FALSE(fs::exists(dumpFile()));
    }
}

// Failures before any network step: no request goes out, and no dump stays behind.
TEST_F(VelmoraUpload, LocalFailuresEndBeforeTheService)
{
    ScriptedZip unloadable;
    unloadable.loads = false;
    ScriptedZip emptyZip;
    struct Case {
        const char* name;
        std::string id;
        int number;
        std::function<void(TFtpWebDbSqlDump&)> setUp;
        int dumpCalls;
        const char* status;
        const char* message;
    };
    const auto partialDump = [this](TFtpWebDbSqlDump& u) {
        u.writeDump = [this](const QString&, const QString& path) {
            ++dumpCalls;
            fs::create_directories(fs::path(path.toStdString()).parent_path());
            writeDump(path.toStdString(), "-- half a dump, then a database error\r\n");
            return false;
        };
    };
    const auto emptyDump = [this](TFtpWebDbSqlDump& u) {
        u.writeDump = [this](const QString&, const QString& path) {
            ++dumpCalls;
            fs::create_directories(fs::path(path.toStdString()).parent_path());
            writeDump(path.toStdString(), "");
            return true;
        };
    };
    const auto noDumpFile = [this](TFtpWebDbSqlDump& u) {
        u.writeDump = [this](const QString&, const QString&) {
            ++dumpCalls;
            return true;
        };
    };
    const Case cases[] = {
        {"an ID of hyphens only", "---", 3, {}, 0, "801", "通信IDなし"},
        {"an empty ID", "", 3, {}, 0, "801", "通信IDなし"},
        {"area 0", id, 0, {}, 0, "802", "データリスト番号不正"},
        {"area 11", id, 11, {}, 0, "802", "データリスト番号不正"},
        {"the writer failed", id, 1, partialDump, 1, "811", "SQLDumpファイル作成失敗"},
        {"an empty dump", id, 1, emptyDump, 1, "812", "SQLDumpファイル作成失敗(結果0バイト)"},
        {"no dump file", id, 1, noDumpFile, 1, "812", "SQLDumpファイル作成失敗(結果0バイト)"},
        {"no archiver", id, 1, [&](TFtpWebDbSqlDump& u) { u.zipLibrary = &unloadable; }, 1, "813",
         "SQLDumpファイルZip圧縮失敗"},
        {"an empty archive", id, 1, [&](TFtpWebDbSqlDump& u) { u.zipLibrary = &emptyZip; }, 1, "814",
         "SQLDumpファイルZip圧縮失敗(結果0バイト)"},
    };
    registerId(commId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dumpCalls = 0;
        auto upload = uploader();
        if (c.setUp)
            c.setUp(*upload);
        QString status, message;
        upload->Upload(QString::fromStdString(c.id), c.number, status);
        EXPECT_EQ(status.toStdString(), c.status);
        upload->StatusText(status, message);
        EXPECT_EQ(message.toStdString(), c.message);
        EXPECT_EQ(dumpCalls, c.dumpCalls);
        EXPECT_FALSE(fs::exists(dumpFile()));
    }
    EXPECT_TRUE(requestsOf(commId).empty());
}

TEST_F(VelmoraUpload, ADumpFileInUseRaisesAfterTheCleanUp)
{
    registerId(commId);
    // A dump a crashed run left behind, which the writer now cannot open.
    fs::create_directories(fs::path(dumpFile()).parent_path());
    writeDump(dumpFile(), "-- the books of an earlier run\r\n");
    auto upload = uploader();
    upload->writeDump = [](const QString&, const QString& path) -> bool {
        throw std::runtime_error("\r\"" + path.toStdString() + "\"が使用中です。");
    };
    QString status = "unchanged";
    try {
        upload->Upload(QString::fromStdString(id), 3, status);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "\r\"" + dumpFile() + "\"が使用中です。");
    }
    EXPECT_EQ(status.toStdString(), "unchanged");
    EXPECT_FALSE(fs::exists(dumpFile()));
    EXPECT_TRUE(requestsOf(commId).empty());
}

TEST_F(VelmoraUpload, EveryNetworkStepRunsThroughTheStepRunner)
{
    registerId(commId);
    auto upload = uploader();
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<std::size_t> requestsSeen;
    int steps = 0;
    bool offThread = true;
    upload->runStep = [&](const std::function<void()>& step) {
        ++steps;
        // The way the form's worker runs it: on another thread, returning when it has run.
        std::thread worker([&] {
            offThread = offThread && std::this_thread::get_id() != windowThread;
            step();
        });
        worker.join();
        requestsSeen.push_back(requestsOf(commId).size());
    };
    QString status;
    upload->Upload(QString::fromStdString(id), 5, status);
    EXPECT_EQ(status.toStdString(), "000");
    EXPECT_TRUE(offThread);
    // Request, FTP connect, folder, store, log-out, request.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(requestsSeen, (std::vector<std::size_t>{1, 1, 1, 1, 1, 2}));
    EXPECT_TRUE(fs::exists(remoteArchive(commId, "05")));

    // A runner that fails a step fails the run at that step.
    auto failing = uploader();
    failing->runStep = [](const std::function<void()>&) { throw std::runtime_error("worker gone"); };
    failing->Upload(QString::fromStdString(id), 5, status);
    EXPECT_EQ(status.toStdString(), "831");
    EXPECT_FALSE(fs::exists(dumpFile()));
}

TEST(VelmoraUploadRules, DataVersionSent)
{
    struct Case { int major, minor, revision; const char* text; };
    const Case cases[] = {
        {7, 5, 3, "8.0.0"}, {8, 0, 0, "8.0.0"}, {8, 0, 1, "8.0.0"}, {8, 0, 2, "8.0.0"}, {8, 0, 5, "8.0.0"},
        {8, 1, 0, "8.1.0"}, {9, 2, 4, "9.2.0"}, {12, 0, 0, "12.0.0"}, {12, 3, 7, "12.3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.revision);
        EXPECT_EQ(VelmoraDataVersionText(c.major, c.minor, c.revision), c.text);
    }
}

TEST(VelmoraUploadRules, StatusTexts)
{
    const std::pair<const char*, const char*> table[] = {
        {"000", "正常終了"},
        {"001", "「xzaimu」データ無し"},
        {"002", "「xzaimu」データより、認証不許可"},
        {"003", "「FtpUsers」データ無し"},
        {"801", "通信IDなし"},
        {"802", "データリスト番号不正"},
        {"811", "SQLDumpファイル作成失敗"},
        {"812", "SQLDumpファイル作成失敗(結果0バイト)"},
        {"813", "SQLDumpファイルZip圧縮失敗"},
        {"814", "SQLDumpファイルZip圧縮失敗(結果0バイト)"},
        {"821", "FTP コネクト失敗"},
        {"822", "FTP ログアウト失敗"},
        {"823", "FTP ディレクトリ移動失敗"},
        {"824", "FTP アップロード失敗"},
        {"825", "FTP ダウンロード失敗"},
        {"831", "HTTP GET失敗"},
        {"900", "ユーザーエージェント不正"},
        {"901", "制御モード不明"},
        {"902", "通信ID不明"},
        {"903", "該当制御コード無し"},
        {"911", "データ管理番号不正"},
        {"912", "データバージョン不正"},
        {"913", "データバージョン内容不正"},
        {"921", "Zipオープン失敗"},
        {"922", "Zip解凍パスワード失敗"},
        {"923", "Zip展開失敗"},
        {"924", "SQLDumpファイル不明"},
        {"999", "サーバープログラム例外エラー"},
        // Codes compare as exact texts.
        {"", "原因不明のエラー発生"},
        {"998", "原因不明のエラー発生"},
        {"00", "原因不明のエラー発生"},
        {" 000", "原因不明のエラー発生"},
        {"0000", "原因不明のエラー発生"},
    };
    TFtpWebDbSqlDump upload;
    for (const auto& [code, text] : table) {
        SCOPED_TRACE(code);
        QString message = "x";
        upload.StatusText(QString::fromUtf8(code), message);
        EXPECT_EQ(message.toStdString(), text);
    }
}

TEST(VelmoraUploadRules, SettingsOfTheService)
{
    z5AppInfo::TAppInfoRec info;
    info.WebVelmoraServer = "velmora.example:8443";
    info.TlsCAFile = "/etc/zr/ca.pem";
    const TVelmoraSettings defaults = VelmoraSettingsOf(info);
    EXPECT_EQ(defaults.serviceHost, "velmora.example:8443");
    EXPECT_EQ(defaults.ftpPort, 21);
    EXPECT_EQ(defaults.options.caFile, "/etc/zr/ca.pem");
    EXPECT_EQ(defaults.options.connectTimeout, net::NetOptions().connectTimeout);
    EXPECT_EQ(defaults.options.readTimeout, net::NetOptions().readTimeout);
    info.WebVelmoraFtpPort = 2121;
    info.NetConnectTimeout = 3;
    info.NetReadTimeout = 7;
    const TVelmoraSettings set = VelmoraSettingsOf(info);
    EXPECT_EQ(set.ftpPort, 2121);
    EXPECT_EQ(set.options.connectTimeout, std::chrono::seconds(3));
    EXPECT_EQ(set.options.readTimeout, std::chrono::seconds(7));
}
