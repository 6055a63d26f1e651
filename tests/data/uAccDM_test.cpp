// The data module against real databases made from the schema scripts: connections, the error
// reporter's log, box and ending, the in-use check, system tables and eras.
#include "uAccDM_fixture.h"
#include "common/build_dirs.h"

#include "common/one_box.h"
#include "data/uAccDateCmp.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "platform/cp932.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QWidget>
#include <QTimer>

#include <regex>
#include <sstream>

using namespace zr;
using namespace zr::testdm;

namespace {

// Tests of the data module TDM, run against real system and data-set databases. Each test sets
// globals such as ConnectMode, RunMode and SysDef, calls dm's connect, disconnect or query
// methods, and then checks the database names and params, the boxes recorded by ui, the
// ErrFbAccess log and text files, and the endings requested. The error reporter
// uAccFunction::ShowIBError is driven directly and through failing connections; after a lost
// connection has ended the program once, later reports are neither logged nor shown. PrivateServer
// and SecondProcess start a Firebird server or an isql-fb attachment, so that a server stopped
// under a live connection and the in-use check can be tested; FakeDataInfomation and FakeListCtl
// record what connect and disconnect ask of them. crlfLines splits log bytes at each CR LF,
// converts each line from CP932 to UTF-8, and flags a trailing line that has no CR LF.
std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto end = bytes.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(cp932::toUtf8(bytes.substr(pos, end - pos)));
        pos = end + 2;
    }
    return lines;
}

// Compared only as the opening of the box text when fnAccDatConnected fails; the line break inside
// it is a lone CR, as in every box text these tests compare.
const char kDatMessage[] = "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                           "使用中の可能性がありますので接続パスを確認して下さい。";

// ---------------------------------------------------------------- database names

TEST_F(DataModuleTest, DatabaseNameIsAPlainPathStandAloneAndHostPathThroughTheServer) {
    // Mode 0 ignores the host and gives the bare path; modes 1 and 2 prefix "host:" whatever the
    // host's form, e.g. host "localhost/3051" gives "localhost/3051:/d/sys/vqaccdef.fdb".
    struct Case {
        byte mode;
        const char* host;
        const char* expected;
    } cases[] = {
        {0, "", "/d/sys/vqaccdef.fdb"},
        {0, "server", "/d/sys/vqaccdef.fdb"},
        {1, "server", "server:/d/sys/vqaccdef.fdb"},
        {1, "127.0.0.1", "127.0.0.1:/d/sys/vqaccdef.fdb"},
        {2, "localhost/3051", "localhost/3051:/d/sys/vqaccdef.fdb"},
    };
    for (const auto& c : cases) {
        // ConnectMode is a global read inside DatabaseName, so each case must set it before the
        // call.
        ConnectMode = c.mode;
        EXPECT_EQ(TDM::DatabaseName(c.host, "/d/sys", "vqaccdef.fdb"), c.expected);
    }
}

// ---------------------------------------------------------------- error log and box

TEST_F(DataModuleTest, DuplicateKeyIsLoggedInTwoLinesAndShownWithDetails) {
    // The system database carries the insert; the data-set connection supplies the DBName path
    // that appears in the log's header line.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    const std::string data = makeDataSet("00001");
    ASSERT_TRUE(dm->fnAccDatConnected("", data, 0));
    // The second execute repeats REC 77 in one transaction, so the lambda raises the duplicate-key
    // error 335544665 by that execute at the latest.
    auto insertTwice = [&] {
        fb::TransactionScope tx(dm->IBTransactionDEF);
        dm->IBSQLDEF.setSql("INSERT INTO SYSTEMINI(REC) VALUES(77)");
        dm->IBSQLDEF.execute();
        dm->IBSQLDEF.execute();
    };
    std::string driverMessage;
    // Two reports give two two-line entries in ErrFbAccess.log, four lines in all, while
    // ErrFbAccess.txt holds only the last entry; each report needs its own queued OK answer.
    for (int report = 0; report < 2; ++report) {
        ui->answer(mrOk);
        try {
            insertTwice();
            FAIL() << "the duplicate key was accepted";
        } catch (const fb::FbError& e) {
            EXPECT_EQ(e.statusCode(), 335544665);
            driverMessage = e.message();
            // With the last argument true the report is both logged and shown; the message text
            // opens the box.
            uAccFunction::ShowIBError(e, "TDM.fnGetSysDef", "システム設定の取得に失敗しました。", true);
        }
    }
    // The reporter's explanation for this status code; it appears in the log line and at the end
    // of the box.
    const std::string explanation = "（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）";
    const auto log = crlfLines(fileBytes(logDir + "/ErrFbAccess.log"));
    ASSERT_EQ(log.size(), 4u);
    // Header line: timestamp, workstation, operator code, empty AppVer, then DBName with the
    // data-set path; the path's regex metacharacters are escaped first so a temporary folder
    // holding "." or "+" still matches literally.
    const std::regex line1(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d,WS01,100001,AppVer=,DBName=:)" +
                           std::regex_replace(data, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                           R"(/rarev\.uvu,DataVer=)");
    EXPECT_TRUE(std::regex_match(log[0], line1)) << log[0];
    // Entry line: routine name, status code, SQL code -803, explanation, then the driver's own
    // message after a comma.
    EXPECT_EQ(log[1], "Error=TDM.fnGetSysDef [335544665] (-803) " + explanation + "," + driverMessage);
    EXPECT_EQ(log[3], log[1]);
    const auto last = crlfLines(fileBytes(logDir + "/ErrFbAccess.txt"));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1], log[3]);

    // One box per report; parts of its text are joined by CR: message, blank line, details
    // heading, code, driver message, explanation.
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].type, MsgDlgType::Error);
    EXPECT_EQ(ui->boxes()[0].text, "システム設定の取得に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544665\r" +
                                       driverMessage + "\r" + explanation);
    // A duplicate key is not an ending error: no ending is requested and IBErrorEnding stays 0.
    EXPECT_TRUE(endings.empty());
    EXPECT_EQ(IBErrorEnding, 0);
}

TEST_F(DataModuleTest, UnwritableLogStillShowsTheBoxAndRaisesNothing) {
    // With the log folder gone the log cannot be written, yet the box must still appear and
    // nothing may throw.
    std::filesystem::remove_all(logDir);
    ui->answer(mrOk);
    EXPECT_NO_THROW(uAccFunction::ShowIBError(335544665, -803, "violation", "T.x", "保存に失敗しました。", true));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("保存に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544665\r", 0), 0u);
    // A consistency error ends the program although its log cannot be written either.
    ui->answer(mrOk);
    EXPECT_NO_THROW(uAccFunction::ShowIBError(335544333, -901, "bugcheck", "T.y", "x", true));
    EXPECT_EQ(endings.size(), 1u);
}

TEST_F(DataModuleTest, EmptyMessageIsLoggedOnly) {
    // An empty message writes the two-line log entry but shows no box, so no answer is queued.
    uAccFunction::ShowIBError(335544345, -901, "lock conflict", "T.z", "", true);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(crlfLines(fileBytes(logDir + "/ErrFbAccess.log")).size(), 2u);
}

// Follows the text of every box that ends the program; the consistency-error box adds a note after
// it.
const char kEndingTail[] = "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）\r"
                           "アプリケーションが終了しましたら再起動して下さい。\r";

TEST_F(DataModuleTest, LostConnectionEndsTheProgramOnceAndSilencesLaterReports) {
    // A server that is not there answers with the engine's network error, as a stopped server does.
    ConnectMode = 1;
    // Port 1 on the loopback address refuses the attach, giving 335544721 with SQL code -902; its
    // explanation is empty, hence the two spaces before the comma in the log.
    SysDef.HostName = "127.0.0.1/1";
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnAccDefConnected("", 1));
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .text = std::string("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。") +
                                       kEndingTail}));
    // The ending is requested once and IBErrorEnding becomes 1, which is what silences the reports
    // that follow.
    EXPECT_EQ(endings.size(), 1u);
    EXPECT_EQ(IBErrorEnding, 1);
    const auto log = crlfLines(fileBytes(logDir + "/ErrFbAccess.log"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("Error=TDM.fnAccDefConnected [335544721] (-902)  ,", 0), 0u) << log[1];

    // The caller's failure path goes on: its next report is neither logged nor shown.
    EXPECT_FALSE(dm->fnAccDatConnected("", sysDir + "/none", 0));
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(crlfLines(fileBytes(logDir + "/ErrFbAccess.log")).size(), 2u);
    EXPECT_EQ(endings.size(), 1u);
}

// A Firebird server of this test alone, so that the test can stop it under a live connection.
class PrivateServer {
public:
    // Starts the server in a fresh temporary folder, then reads the script's env file; substr(13)
    // drops the 13 characters of "ZR_FB_SERVER=". If the start fails host_ stays empty, which the
    // test asserts on.
    PrivateServer() {
        EXPECT_TRUE(dir_.isValid());
        if (run("start") != 0)
            return;
        std::ifstream in(dir_.path().toStdString() + "/fbserver.env");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("ZR_FB_SERVER=", 0) == 0)
                host_ = line.substr(13);
    }
    // Stops the server when the test did not, so a failed assertion does not leave it running.
    ~PrivateServer() { stop(); }
    const std::string& host() const { return host_; }
    // stopped_ is set even when the stop script fails, so the destructor does not run it a second
    // time.
    void stop() {
        if (!stopped_) {
            EXPECT_EQ(run("stop"), 0) << "the private server did not stop";
        }
        stopped_ = true;
    }

private:
    // The database server alone, and its stop waited for to its end: on a loaded machine the server's
    // own shutdown can take longer than any fixed limit, and a test that went on before it ended found
    // the server still answering.
    int run(const char* action) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QString::fromStdString(ZR_SOURCE_DIR + "/tools/test-services.sh"), {action, dir_.path(), "firebird"});
        // waitForFinished(-1) waits without limit; -1 is returned when the process could not be
        // waited for, which never equals a real exit code of 0.
        return p.waitForFinished(-1) ? p.exitCode() : -1;
    }
    // Members are destroyed after the destructor body, so the folder outlives the server's stop.
    QTemporaryDir dir_;
    std::string host_;
    bool stopped_ = false;
};

TEST_F(DataModuleTest, ServerStoppedUnderALiveConnectionEndsTheProgramOnce) {
    PrivateServer server;
    ASSERT_FALSE(server.host().empty()) << "the private server did not start";
    ConnectMode = 1;
    SysDef.HostName = server.host();
    // The data set is attached through the private server with ConnectMode 1 before the server is
    // stopped, so the connection is live when it breaks.
    const std::string folder = makeDataSet("00009");
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    server.stop();

    // The statement must fail; the code is checked with IsLostConnectionCode rather than one value
    // because the client may report either a read or a write failure.
    auto readBasicRow = [&] {
        try {
            fb::TransactionScope tx(dm->IBTransactionDAT);
            dm->IBQACC1.setSql("SELECT COUNT(*) FROM ACCDEF1");
            dm->IBQACC1.open();
            ADD_FAILURE() << "the statement ran on a stopped server";
        } catch (const fb::FbError& e) {
            // The client reports a read or write failure of the broken connection here.
            EXPECT_TRUE(uAccFunction::IsLostConnectionCode(e.statusCode())) << e.statusCode() << " " << e.message();
            uAccFunction::ShowIBError(e, "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。", true);
        }
    };
    // One OK is queued for the one expected box; the second call gets none, and the box count
    // staying at 1 shows it was silenced.
    ui->answer(mrOk);
    readBasicRow();
    ASSERT_TRUE(IsOneBox(*ui, {.text = std::string("何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。") +
                                       kEndingTail}));
    EXPECT_EQ(endings.size(), 1u);
    // Two log lines are the single entry of the first report.
    EXPECT_EQ(crlfLines(fileBytes(logDir + "/ErrFbAccess.log")).size(), 2u);

    // What the failing operation reports next is neither logged nor shown.
    readBasicRow();
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(crlfLines(fileBytes(logDir + "/ErrFbAccess.log")).size(), 2u);
    EXPECT_EQ(endings.size(), 1u);
}

TEST_F(DataModuleTest, ConsistencyErrorShowsItsExplanationAndTheStandAloneNote) {
    ui->answer(mrOk);
    // Stand-alone mode here, so the box ends with the note after kEndingTail.
    uAccFunction::ShowIBError(335544333, -901, "internal error", "TDM.BackupFDB", "バックアップに失敗しました。", true);
    ASSERT_TRUE(IsOneBox(*ui, {.text = std::string("（isc 内部のソフトウェア一貫性チェック）") + kEndingTail +
                                       "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r"}));
    EXPECT_EQ(endings.size(), 1u);
}

TEST_F(DataModuleTest, DefaultEndingLeavesTheEventLoopAfterTheCurrentEvent) {
    // With endingInForce reset, RequestIBErrorEnding takes its default path, whose effect on the
    // event loop is what this test checks.
    endingInForce.reset();
    QEventLoop loop;
    bool ranAfterRequest = false;
    // The request runs inside an event of the loop; the flag set after it shows the exit is
    // deferred, not immediate.
    QTimer::singleShot(0, &loop, [&] {
        uAccFunction::RequestIBErrorEnding();
        ranAfterRequest = true;   // the rest of the current event still runs
    });
    // If the default ending never leaves the loop, the guard ends it after 10 s with 99, so the
    // test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(99); });
    guard.start(10000);
    // 0 rather than 99 shows the ending, not the guard, left the loop.
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(ranAfterRequest);
    // The application-wide exit leaves every later event loop of this process returning at once;
    // one pass through the application's own loop clears that for the tests that follow.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// ---------------------------------------------------------------- connections

TEST_F(DataModuleTest, SystemDatabaseConnectsOnceWhateverHostFollows) {
    // The second argument chooses the failure path: 1 reports and returns false, 0 lets the driver
    // error through.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    EXPECT_EQ(dm->IBDatabaseDEF.name(), sysDbPath());
    EXPECT_EQ(dm->IBDatabaseDEF.params(),
              (std::vector<std::string>{"user_name=CORVEL", "password=tamrox", "lc_ctype=SJIS_0208"}));
    // An existing connection is kept: another host returns true and the name stays the local path.
    EXPECT_TRUE(dm->fnAccDefConnected("other-host", 1));
    EXPECT_EQ(dm->IBDatabaseDEF.name(), sysDbPath());
}

TEST_F(DataModuleTest, MissingSystemDatabaseIsReportedOrPassedOn) {
    std::filesystem::remove(sysDbPath());
    // With 0 the error is passed on as fb::FbError and no box is shown.
    EXPECT_THROW(dm->fnAccDefConnected("", 0), fb::FbError);
    EXPECT_TRUE(ui->boxes().empty());
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnAccDefConnected("", 1));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("システムデータベースの接続処理に失敗しました。\r\r[詳細情報]\rIBXエラーコード:", 0), 0u);
}

TEST_F(DataModuleTest, FolderWithoutDataSetGivesTheMessageAndNoDamageCheck) {
    // The damage check is switched on with a hook that counts calls; an empty folder has no
    // data-set file, so error 335544344 gives the message and the hook is never called.
    SysDef.DataHasonCheckKbn = 1;
    int hookCalls = 0;
    OnDataHasonCheck = [&](const std::string&, const std::string&, bool) -> std::uint32_t {
        ++hookCalls;
        return 1;
    };
    const std::string empty = sysDir + "/00009";
    std::filesystem::create_directories(empty);
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnAccDatConnected("", empty, 0));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind(std::string(kDatMessage) + "\r\r[詳細情報]\rIBXエラーコード:335544344\r", 0), 0u)
        << ui->boxes()[0].text;
    EXPECT_EQ(hookCalls, 0);
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());
}

TEST_F(DataModuleTest, DamagedDataSetFileRunsTheSilentDamageCheck) {
    SysDef.DataHasonCheckKbn = 1;
    std::vector<std::tuple<std::string, std::string, bool>> calls;
    OnDataHasonCheck = [&](const std::string& h, const std::string& f, bool silent) -> std::uint32_t {
        calls.emplace_back(h, f, silent);
        return 0;
    };
    const std::string folder = sysDir + "/00008";
    std::filesystem::create_directories(folder);
    // A 32768-byte file of 'x' is no database, so the attach fails and the damage check runs once,
    // with an empty host, the folder and silent true.
    std::ofstream(folder + "/rarev.uvu", std::ios::binary) << std::string(32768, 'x');
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnAccDatConnected("", folder, 0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(std::string(), folder, true));
}

// Records what the data module asks of the data-set information object.
struct FakeDataInfomation : IDataInfomation {
    struct Log {
        std::vector<byte> places;
        std::vector<std::tuple<std::string, std::string, TDataInfomationRec>> writes;
        int reads = 0;
    };
    // Holds the Log by reference, so the Log must outlive every fake the maker creates.
    explicit FakeDataInfomation(Log& l) : log(l) {}
    void SetDataPlaceKbn(byte Kbn) override { log.places.push_back(Kbn); }
    std::int32_t GetDataInfoRec(TDataInfomationRec& Rec) override {
        ++log.reads;
        Rec = TDataInfomationRec{};
        Rec.SHOUGOU = "株式会社テスト";
        Rec.CODE = "C01";
        Rec.NENDO = 5;
        Rec.KISHU = "2024/04/01";
        Rec.KIMATU = "2025/03/31";
        Rec.GASSANKBN = 2;
        Rec.VerMajor = 12;
        Rec.VERSION2 = "12.0";
        return 1;
    }
    void WriteIniFile(const std::string& Folder, const std::string& Section, const TDataInfomationRec& Rec) override {
        log.writes.emplace_back(Folder, Section, Rec);
    }
    // The data module never moves shared data.
    std::int32_t GetKyoyuData(const std::string&, const std::string&, std::int32_t) override {
        // Any call to the shared-data methods fails the test.
        ADD_FAILURE() << "unexpected GetKyoyuData";
        return 0;
    }
    std::int32_t PutKyoyuData(const std::string&, const std::string&, std::int32_t) override {
        ADD_FAILURE() << "unexpected PutKyoyuData";
        return 0;
    }
    void WriteDataStatus(const std::string&, byte) override { ADD_FAILURE() << "unexpected WriteDataStatus"; }
    Log& log;
};

struct FakeListCtl : IDataSentakuListCtl {
    // created counts constructions, so 0 shows the list control was never made; mode 9 and place
    // -1 are values no call sets, so a change proves the call.
    struct Log {
        int created = 0;
        byte mode = 9;
        std::int32_t place = -1;
        std::vector<TDataSentakuRec> updates;
    };
    explicit FakeListCtl(Log& l) : log(l) { ++log.created; }
    void SetConnectMode(byte Mode) override { log.mode = Mode; }
    void SetDataPlaceRec(std::int32_t Place) override { log.place = Place; }
    void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) override {
        Row = TDataSentakuRec{};
        Row.PASNAME = Folder;
    }
    // Fills REC and ENTTEXT as a catalogue read would; the test checks both survive into the
    // update.
    void GetDataListRecord(byte, TDataSentakuRec& Row, std::int32_t) override {
        Row.REC = 3;
        Row.ENTTEXT = "登録名";
    }
    bool UpdateDataListRecord(const TDataSentakuRec& Row, std::int32_t, byte) override {
        log.updates.push_back(Row);
        return true;
    }
    bool ConvLocalPathToSharePath(const std::string&, std::string&, std::int32_t&, std::int32_t&) override { return false; }
    std::int32_t GetKyoyuDataListRecord(const std::string&, TDataSentakuRec&) override { return 0; }
    std::int32_t KyoyuDataDown(const TDataSentakuRec&, std::int32_t) override { return 0; }
    std::int32_t KyoyuDataUp(const TDataSentakuRec&, std::int32_t) override { return 0; }
    Log& log;
};

TEST_F(DataModuleTest, InUseMarkIsWrittenOnConnectAndClearedOnDisconnect) {
    FakeDataInfomation::Log info;
    ScopedService<Maker<IDataInfomation>> infoMaker(
        makerFn<IDataInfomation>([&] { return std::make_unique<FakeDataInfomation>(info); }));
    const std::string folder = makeDataSet("00001");
    // Third argument 1 on connect writes STATUS 2 with the operator and the record read from the
    // fake; 1 on disconnect writes STATUS 1, and both first set place kind 0.
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 1));
    EXPECT_EQ(dm->IBDatabaseDAT.name(), folder + "/rarev.uvu");
    ASSERT_EQ(info.writes.size(), 1u);
    EXPECT_EQ(std::get<0>(info.writes[0]), folder);
    EXPECT_EQ(std::get<1>(info.writes[0]), "");
    EXPECT_EQ(std::get<2>(info.writes[0]).STATUS, 2);
    EXPECT_EQ(std::get<2>(info.writes[0]).OPCODE, 100001);
    EXPECT_EQ(std::get<2>(info.writes[0]).OPERATOR, "担当者一");
    EXPECT_EQ(std::get<2>(info.writes[0]).SHOUGOU, "株式会社テスト");

    EXPECT_TRUE(dm->AccDatDisconnect(folder, 1, 0));
    EXPECT_FALSE(dm->IBDatabaseDAT.connected());
    // Disconnect also clears the connection params.
    EXPECT_TRUE(dm->IBDatabaseDAT.params().empty());
    ASSERT_EQ(info.writes.size(), 2u);
    EXPECT_EQ(std::get<2>(info.writes[1]).STATUS, 1);
    EXPECT_EQ(info.places, (std::vector<byte>{0, 0}));

    // Without the mark nothing is read or written.
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 0, 0));
    // Only the two marked calls read; the unmarked connect and disconnect add no read, so the
    // count stays 2.
    EXPECT_EQ(info.reads, 2);
}

TEST_F(DataModuleTest, DisconnectUpdatesTheCatalogueRowExceptForTheLedgerProduct) {
    FakeDataInfomation::Log info;
    FakeListCtl::Log list;
    ScopedService<Maker<IDataInfomation>> infoMaker(
        makerFn<IDataInfomation>([&] { return std::make_unique<FakeDataInfomation>(info); }));
    ScopedService<Maker<IDataSentakuListCtl>> listMaker(
        makerFn<IDataSentakuListCtl>([&] { return std::make_unique<FakeListCtl>(list); }));
    SysDef.DataPlace = 4;
    const std::string folder = makeDataSet("00002");

    // RunMode 1 with the last disconnect argument 1: the list control is never made and nothing is
    // read.
    RunMode = 1;
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 0, 1));
    EXPECT_EQ(list.created, 0);
    EXPECT_EQ(info.reads, 0);

    RunMode = 0;
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 0, 1));
    // RunMode 0 with the last argument 1 asks for the catalogue update; the second argument 0 asks
    // for no status write.
    EXPECT_TRUE(info.writes.empty());   // no status write asked for
    ASSERT_EQ(list.updates.size(), 1u);
    EXPECT_EQ(list.mode, 0);
    EXPECT_EQ(list.place, 4);
    const TDataSentakuRec& row = list.updates[0];
    EXPECT_EQ(row.REC, 3);
    EXPECT_EQ(row.ENTTEXT, "登録名");   // the catalogue's own columns stay
    EXPECT_EQ(row.PASNAME, folder);
    EXPECT_EQ(row.GROUPID, 10000);
    EXPECT_EQ(row.SHOUGOU, "株式会社テスト");
    EXPECT_EQ(row.DATACODE, "C01");
    EXPECT_EQ(row.NENDO, 5);
    // KISHU and KIMATU arrive as "yyyy/mm/dd" strings from the fake and are stored as encoded
    // dates.
    EXPECT_EQ(row.KISHU, date::encode(2024, 4, 1));
    EXPECT_EQ(row.KIMATU, date::encode(2025, 3, 31));
    EXPECT_EQ(row.GASSAN, 2);
    EXPECT_EQ(row.VER_MAJOR, 12);
    EXPECT_EQ(row.VER_TEXT, "12.0");
}

TEST_F(DataModuleTest, FileManagerDatabaseMissingGivesFalseSilently) {
    // No file manager database exists here; false comes back with no box.
    EXPECT_FALSE(dm->fnFileManConnected(""));
    EXPECT_TRUE(ui->boxes().empty());
    // In the client/server modes the server is asked (uAccDMFileOp_test.cpp).
}

TEST_F(DataModuleTest, DropDatabaseDeletesTheFileAndReportsAFailure) {
    const std::string folder = makeDataSet("00003");
    // Dropping deletes rarev.uvu; an empty folder returns false with no box, as no answer is
    // queued, and dropping the deleted file again shows the deletion failure.
    EXPECT_TRUE(dm->AccDatDropDatabase("", folder));
    EXPECT_FALSE(std::filesystem::exists(folder + "/rarev.uvu"));
    EXPECT_FALSE(dm->AccDatDropDatabase("", ""));
    ui->answer(mrOk);
    EXPECT_FALSE(dm->AccDatDropDatabase("", folder));
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。\r\r[詳細情報]", 0), 0u);
}

// ---------------------------------------------------------------- in-use check

// A second process attached to a database: isql-fb with its input held open.
class SecondProcess {
public:
    // Runs isql-fb quietly, sends a select and reads until "ATTACHED" appears or the process ends,
    // so construction returns once the attachment exists; each wait is limited to 10 s.
    explicit SecondProcess(const std::string& dbName) {
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start("isql-fb", {"-q", "-user", "CORVEL", "-password", "tamrox", QString::fromStdString(dbName)});
        EXPECT_TRUE(p_.waitForStarted(10000));
        p_.write("SELECT 'ATTACHED' FROM RDB$DATABASE;\n");
        while (!p_.readAll().contains("ATTACHED") && p_.state() == QProcess::Running)
            p_.waitForReadyRead(10000);
    }
    ~SecondProcess() { stop(); }
    // QUIT and closing the input let isql end and detach; if it has not ended in 10 s it is
    // killed, and the second wait reaps it.
    void stop() {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.write("QUIT;\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000))
            p_.kill();
        p_.waitForFinished(10000);
    }

private:
    QProcess p_;
};

TEST_F(DataModuleTest, InUseCheckSeesASecondProcessStandAlone) {
    const std::string folder = makeDataSet("00004");
    // With the third argument 0 our own attachment is not counted, with 1 it is; the connection
    // stays open either way.
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    // Our own attachment does not count unless it is kept.
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, folder));
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());
    EXPECT_TRUE(dm->AccDatInConnection(1, "", 1, folder));
    {
        SecondProcess other(folder + "/rarev.uvu");
        EXPECT_TRUE(dm->AccDatInConnection(1, "", 0, folder));
        EXPECT_TRUE(dm->IBDatabaseDAT.connected());
        other.stop();
        // Once the other process has ended, only our own attachment remains and the check turns
        // false.
        EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, folder));
    }
    // A blank folder and a missing one both give false without a box.
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, "  "));
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, sysDir + "/no-such-folder"));
    // The system database by its folder.
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    // Kind 0 checks the system database by its folder sysDir.
    EXPECT_FALSE(dm->AccDatInConnection(0, "", 0, sysDir));
    EXPECT_TRUE(dm->IBDatabaseDEF.connected());
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleTest, InUseCheckSeesASecondProcessThroughTheServer) {
    ZR_DM_REQUIRE_SERVER(host);
    ConnectMode = 1;
    SysDef.HostName = host;
    const std::string folder = makeDataSet("00005");
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    // Through the server the name is "host:path", and the second process attaches by the same name
    // so the server sees both.
    EXPECT_EQ(dm->IBDatabaseDAT.name(), host + ":" + folder + "/rarev.uvu");
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, folder));
    {
        SecondProcess other(host + ":" + folder + "/rarev.uvu");
        EXPECT_TRUE(dm->AccDatInConnection(1, "", 0, folder));
    }
    EXPECT_FALSE(dm->AccDatInConnection(1, "", 0, folder));
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());
    dm->AccDatDisconnect(folder, 0, 0);
    EXPECT_TRUE(ui->boxes().empty());
}

// ---------------------------------------------------------------- system tables and eras

TEST_F(DataModuleTest, SystemInformationRows) {
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    TSystemIniRec rec;
    rec.REC = 55;
    rec.RESERVE1 = 9;
    rec.SSTR = "残り";
    // A missing REC still returns true, with numbers set to zero and the text emptied.
    EXPECT_TRUE(dm->GetSysIni(rec));   // missing: zeros and an empty text
    EXPECT_EQ(rec.RESERVE1, 0);
    EXPECT_EQ(rec.SSTR, "");
    rec.RESERVE1 = 1;
    rec.RESERVE5 = 5;
    rec.SSTR = "会社名";
    EXPECT_TRUE(dm->SetSysIni(rec));   // inserted
    rec.RESERVE1 = 2;
    EXPECT_TRUE(dm->SetSysIni(rec));   // updated
    TSystemIniRec back;
    back.REC = 55;
    EXPECT_TRUE(dm->GetSysIni(back));
    EXPECT_EQ(back.RESERVE1, 2);
    EXPECT_EQ(back.RESERVE5, 5);
    EXPECT_EQ(back.SSTR, "会社名");
    // Each call runs and ends its own transaction, leaving none active.
    EXPECT_FALSE(dm->IBTransactionDEF.active());

    // Inside the caller's transaction an error goes to the caller, unreported and not rolled back.
    dm->IBTransactionDEF.start();
    back.SSTR = std::string(2100, 'x');   // the column holds 2048 bytes
    EXPECT_THROW(dm->SetSysIni(back), fb::FbError);
    EXPECT_TRUE(dm->IBTransactionDEF.active());
    dm->IBTransactionDEF.rollback();
    // Otherwise it is reported and rolled back.
    ui->answer(mrOk);
    EXPECT_FALSE(dm->SetSysIni(back));
    EXPECT_FALSE(dm->IBTransactionDEF.active());
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", 0), 0u);
}

TEST_F(DataModuleTest, ErasComeFromTheTableNewestFirstOrFromTheBuiltInTable) {
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    // Cleared so the test sees what the load fills in; the schema gives five eras, newest first:
    // index 0 is 令和, index 4 明治.
    uAccDateCmp::GengoArray.clear();
    dm->LoadGengoArray();
    ASSERT_EQ(uAccDateCmp::GengoArray.size(), 5u);
    EXPECT_EQ(uAccDateCmp::GengoArray[0].Name, "令和");
    EXPECT_EQ(uAccDateCmp::GengoArray[0].Sign, "R");
    EXPECT_EQ(uAccDateCmp::GengoArray[0].StartDate, date::encode(2019, 5, 1));
    EXPECT_EQ(uAccDateCmp::GengoArray[0].StartYear, 2019);
    EXPECT_EQ(uAccDateCmp::GengoArray[4].Name, "明治");

    // With one row left the array holds that one era only.
    execSql(sysDbPath(), "DELETE FROM GENGO WHERE GNAME <> '令和'");
    dm->LoadGengoArray();
    ASSERT_EQ(uAccDateCmp::GengoArray.size(), 1u);

    // An empty table falls back to the built-in table; the result is copied before SetDefaultGengo
    // overwrites GengoArray for the comparison.
    execSql(sysDbPath(), "DELETE FROM GENGO");
    dm->LoadGengoArray();
    TGengoArray builtIn = uAccDateCmp::GengoArray;
    uAccDateCmp::SetDefaultGengo();
    ASSERT_EQ(builtIn.size(), 5u);
    EXPECT_EQ(builtIn[0].Name, uAccDateCmp::GengoArray[0].Name);

    dm->IBDatabaseDEF.disconnect();   // a failing read also leaves the built-in eras
    uAccDateCmp::GengoArray.clear();
    dm->LoadGengoArray();
    EXPECT_EQ(uAccDateCmp::GengoArray.size(), 5u);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleTest, SystemDatabaseVersionIsTheHighestRow) {
    // The highest by major, minor1, minor2 wins: (12,1,0) beats (12,0,7) and (11,9,9), though REC
    // 3 holds the lower of the two twelves.
    execSql(sysDbPath(), "DELETE FROM VERSION");
    execSql(sysDbPath(), "INSERT INTO VERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(1,11,9,9)");
    execSql(sysDbPath(), "INSERT INTO VERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(2,12,1,0)");
    execSql(sysDbPath(), "INSERT INTO VERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(3,12,0,7)");
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    dm->GetSysDBVersion();
    EXPECT_EQ(std::make_tuple(SysDef.SysDbMajor, SysDef.SysDbMinor1, SysDef.SysDbMinor2), std::make_tuple(12, 1, 0));
    execSql(sysDbPath(), "DELETE FROM VERSION");
    dm->GetSysDBVersion();   // no row: unchanged
    EXPECT_EQ(SysDef.SysDbMajor, 12);
    dm->IBDatabaseDEF.disconnect();
    dm->GetSysDBVersion();   // failing read: zeros
    EXPECT_EQ(std::make_tuple(SysDef.SysDbMajor, SysDef.SysDbMinor1, SysDef.SysDbMinor2), std::make_tuple(0, 0, 0));
}

TEST_F(DataModuleTest, StyleColoursResetTheColourColumns) {
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    // Both colour columns hold values before the write; afterwards the concatenation shows both at
    // -1.
    execSql(sysDbPath(), "INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,NETCOLOR2,SSTR) VALUES(7,'S',5,6,'old')");
    std::string s = "x";
    dm->GetStyleColor(7, "S", s);
    EXPECT_EQ(s, "old");
    dm->PutStyleColor(7, "S", "新しい");
    dm->GetStyleColor(7, "S", s);
    EXPECT_EQ(s, "新しい");
    EXPECT_EQ(querySql(sysDbPath(), "SELECT LINECOLOR1 || ',' || NETCOLOR2 FROM STYLECOLOR WHERE OPCODE=7"), "-1,-1");
    // A style with no row gives an empty text.
    dm->GetStyleColor(7, "none", s);
    EXPECT_EQ(s, "");
    dm->IBDatabaseDEF.disconnect();   // errors are swallowed
    dm->GetStyleColor(7, "S", s);
    EXPECT_EQ(s, "");
    dm->PutStyleColor(7, "S", "x");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataModuleTest, OperationHistoryIsEmptied) {
    const std::string folder = makeDataSet("00006");
    execSql(folder + "/rarev.uvu", "INSERT INTO OPINF(OPCODE,JOBNAME) VALUES(1,'J')");
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    // The test expects false from DeleteOpInf and no active transaction; the emptied table is
    // checked through a separate connection after disconnect.
    EXPECT_FALSE(dm->DeleteOpInf());
    EXPECT_FALSE(dm->IBTransactionDAT.active());
    dm->AccDatDisconnect(folder, 0, 0);
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT COUNT(*) FROM OPINF"), "0");
}

TEST_F(DataModuleTest, CatalogueRowOfAFolder) {
    // Stand-alone: the number after a Data or CB_DATA folder, in any case, gives rec and the next
    // folder gives rowNo; a non-number gives 0, e.g. "/x/data/abc" gives 0,0 and "/x/CB_DATA/7"
    // gives 7,0.
    struct Case {
        const char* path;
        std::int32_t rec, rowNo;
    } standAlone[] = {
        {"/x/Data/00012/003", 12, 3},
        {"/x/data/abc", 0, 0},
        {"/x/CB_DATA/7", 7, 0},
        {"", 0, 0},
    };
    for (const auto& c : standAlone) {
        std::int32_t rec = -1, rowNo = -1;
        dm->GetDataRecByPath(c.path, rec, rowNo);
        EXPECT_EQ(std::make_pair(rec, rowNo), std::make_pair(c.rec, c.rowNo)) << c.path;
    }
    // Client/server: the catalogue row of the folder, compared in upper case, in the operator's group.
    execSql(sysDbPath(), "INSERT INTO DATALIST(REC,GROUPID,PASNAME) VALUES(41,10000,'/SRV/DATA/ABC')");
    execSql(sysDbPath(), "INSERT INTO DATALIST(REC,GROUPID,PASNAME) VALUES(42,20000,'/srv/data/abc')");
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    ConnectMode = 1;
    std::int32_t rec = -1, rowNo = -1;
    dm->GetDataRecByPath("/srv/data/abc", rec, rowNo);
    EXPECT_EQ(std::make_pair(rec, rowNo), std::make_pair(41, 0));
    dm->GetDataRecByPath("/srv/data/none", rec, rowNo);
    EXPECT_EQ(rec, 0);
    EXPECT_FALSE(dm->IBTransactionDEF.active());
}

struct SplitCase {
    const char* path;
    const char* first;
    const char* second;
};

TEST_F(DataModuleTest, SplitDataPath) {
    const SplitCase cases[] = {
        {"/mnt/Data/00012/003", "00012", "003"},
        {"/mnt/data/00012", "00012", ""},
        {"/mnt/Data", "", ""},
        {"/mnt/other/00012/003", "", ""},
        {"/mnt/DATA/000 12/0　03", "00012", "003"},
        {"/mnt/cb_data/5/6/7", "5", "6"},
    };
    for (const auto& c : cases) {
        std::string first = "x", second = "y";
        TDM::SplitDataPath(c.path, first, second);
        EXPECT_EQ(first, c.first) << c.path;
        EXPECT_EQ(second, c.second) << c.path;
    }
    // Below the data root, a "data" folder above the root never counts.
    SysDef.DataRoot = "/srv/data/zarumi";
    std::string first, second;
    TDM::SplitDataPath("/srv/data/zarumi/data/00001/002", first, second);
    EXPECT_EQ(first, "00001");
    EXPECT_EQ(second, "002");
}

TEST_F(DataModuleTest, NameValueAndCloudShareRules) {
    // Keys compare without case and the first match wins, so "Name=値" beats "name=2"; lines end in
    // CR LF or LF, and an empty value or missing key gives "".
    EXPECT_EQ(TDM::GetNameValue("a=1\r\nName=値\r\nname=2", "NAME"), "値");
    EXPECT_EQ(TDM::GetNameValue("a=1\nb=", "b"), "");
    EXPECT_EQ(TDM::GetNameValue("a=1", "c"), "");
    struct Case {
        byte oem, run, connect;
        std::int32_t arg;
        bool expected;
    } cases[] = {
        {0, 0, 1, 0, true}, {0, 0, 2, 0, false}, {0, 2, 0, 0, true}, {0, 2, 0, 1, false},
        {0, 1, 0, 0, false}, {1, 0, 0, 0, false}, {0, 3, 0, 0, false},
    };
    for (const auto& c : cases) {
        OemKind = c.oem;
        RunMode = c.run;
        ConnectMode = c.connect;
        EXPECT_EQ(dm->IsCloudShareMode(c.arg), c.expected) << int(c.oem) << int(c.run) << int(c.connect) << c.arg;
    }
}

TEST_F(DataModuleTest, DamageCheckRunsOnlyWhenAskedFor) {
    int calls = 0;
    // Returns 1 when the setting is off or no hook is set, otherwise the hook's result; the third
    // argument 0 makes the hook's silent false.
    EXPECT_EQ(dm->DataHasonCheck("h", "f", 1, 0), 1);   // setting off
    SysDef.DataHasonCheckKbn = 1;
    EXPECT_EQ(dm->DataHasonCheck("h", "f", 1, 0), 1);   // no hook
    OnDataHasonCheck = [&](const std::string& h, const std::string& f, bool silent) -> std::uint32_t {
        ++calls;
        EXPECT_EQ(h, "h");
        EXPECT_EQ(f, "f");
        EXPECT_FALSE(silent);
        return 0;
    };
    EXPECT_EQ(dm->DataHasonCheck("h", "f", 0, 0), 0);
    SysDef.DataHasonCheckKbn = 0;
    // The fourth argument 1 runs the check even with the setting off.
    EXPECT_EQ(dm->DataHasonCheck("h", "f", 0, 1), 0);   // forced
    EXPECT_EQ(calls, 2);
}

TEST_F(DataModuleTest, ProcessStartTimerHandsOverAndClearsThePendingStart) {
    std::vector<std::string> seen;
    OnSyoriKidou = [&](const std::string& id, std::int32_t mode, const std::string& params) {
        seen.push_back(id + "/" + std::to_string(mode) + "/" + params);
        return 0;
    };
    // The pending start is set by hand and the handler is called directly, so the test does not
    // wait for the timer.
    dm->SyoriKidouFormId = "XqDataSenkaku";
    dm->SyoriKidouMode = 2;
    dm->SyoriKidouParams = "A=1";
    dm->TimerSyoriKidou.start();
    dm->TimerSyoriKidouTimer();
    EXPECT_FALSE(dm->TimerSyoriKidou.isActive());
    EXPECT_EQ(seen, std::vector<std::string>{"XqDataSenkaku/2/A=1"});
    EXPECT_TRUE(dm->SyoriKidouFormId.empty());
    OnSyoriKidou = nullptr;

    // The guarded tag clears after closing; visibility is read after processEvents has run pending
    // events.
    QWidget w;
    w.show();
    dm->TimerFormCloseTag = &w;
    dm->TimerFormClose.start();
    dm->TimerFormCloseTimer();
    EXPECT_FALSE(dm->TimerFormClose.isActive());
    EXPECT_TRUE(dm->TimerFormCloseTag.isNull());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

} // namespace
