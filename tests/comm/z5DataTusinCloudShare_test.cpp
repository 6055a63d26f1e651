// The cloud-share operations of the data communication form: the receive's decision and the error texts
// as plain functions, then the four operations through the one IDataTusin factory on a copy of the
// builder's cloud-shared data set (embedded engine) against the loopback membership fake, with the
// data-set transfers replaced through the form's step members (where a transfer would run, the
// replacement records that it ran): results, requests, messages, the authentication window, and what
// is left of the data set's connection and status.
//
// Each case works under communication IDs of its own, so that cases and other test processes share the
// fake without meeting.
#include "comm/TusinRequestClient.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinCloudShare.h"
#include "comm/z5WaitMess2.h"
#include "comm/demo_root.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "platform/fb/environment.h"
#include "platform/fb/error.h"
#include "platform/file_cipher/file_cipher.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zr {
namespace {

namespace fs = std::filesystem;
namespace testenv = zr::net::testenv;

// The box shown when the service cannot be reached at all, as in the closed-port release case.
const std::string kNoConnection = "　\r\nサーバーに接続出来ません。\r\n ";
// The error box shown when the service refuses. It appears both for an automatic send with no ID
// set and for a release the service answers with 920.
const std::string kCheckId = "　\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n ";
// The in-use refusal text, ending in an ASCII space.
const std::string kInUse = "現在使用中のため選択できません。 ";
const std::string kBuiltTime = "2024/05/01 10:00:00";     // the set's CLOUD_TIME and its area's send time
const std::string kServiceNow = "2024/06/01 09:30:15";    // the fake's clock for the cases' IDs

// ---- the plain functions --------------------------------------------------------------------------------

TEST(CloudShareRules, SendTimeIsATimeOnlyWithAYearAndTenCharacters) {
    struct Case {
        const char* text;
        bool time;
    } cases[] = {{"2024/05/01 10:00:00", true}, {"2024/05/01", true},          {"0000/00/00 00:00:00", false},
                 {"0000/05/01 10:00:00", false}, {"2024/05/0", false},          {"", false},
                 {"2024/13/01 10:00:00", false}, {"abcd/ef/gh ij:kl:mn", false}};
    // A send time counts only with a non-zero year, a valid month and ten characters. "2024/05/01"
    // alone passes, but the nine-character "2024/05/0" does not, and neither do year 0000, month
    // 13 or letters.
    for (const Case& c : cases)
        EXPECT_EQ(tusin::AreaSendTime(c.text).has_value(), c.time) << c.text;
    // The parsed value keeps the seconds: 10:00:07 is the date plus ten hours and seven seconds.
    EXPECT_EQ(*tusin::AreaSendTime("2024/05/01 10:00:07"), date::encode(2024, 5, 1) + date::encodeTime(10, 0, 7));

    const TDateTime t = date::encode(2024, 5, 1) + date::encodeTime(10, 0, 0);
    // SameSecond compares whole seconds, not the distance between the two times. t and t + 999 ms
    // fall in the same second, while t − 1 ms does not, since it falls into 09:59:59.
    EXPECT_TRUE(tusin::SameSecond(t, t));
    EXPECT_TRUE(tusin::SameSecond(t, t + date::encodeTime(0, 0, 0, 999)));
    EXPECT_FALSE(tusin::SameSecond(t, t + date::encodeTime(0, 0, 1)));
    EXPECT_FALSE(tusin::SameSecond(t, t - date::encodeTime(0, 0, 0, 1)));
}

TEST(CloudShareRules, ReceiveDecisionOverTimeStateQuietAndOtherClients) {
    using A = tusin::TReceiveAction;
    // The cloud time lies 300 ms past 10:00:00, so a send time of 10:00:00 is equal at the second
    // and 10:00:01 is different.
    const TDateTime cloud = date::encode(2024, 5, 1) + date::encodeTime(10, 0, 0, 300);
    struct Case {
        const char* sendTime;
        bool inUse, quiet, others;
        A action;
        int result;   // for A::Result; for StartCheck the result after the check, for Download after it
    } cases[] = {
        // Equal at the second: only the start mark.
        {"2024/05/01 10:00:00", false, false, false, A::StartCheck, 0},
        {"2024/05/01 10:00:00", true, false, false, A::StartCheck, 0},
        {"2024/05/01 10:00:00", false, false, true, A::StartCheck, 0},
        {"2024/05/01 10:00:00", false, true, false, A::StartCheck, 0},
        {"2024/05/01 10:00:00", true, true, false, A::StartCheck, 5},
        {"2024/05/01 10:00:00", true, true, true, A::StartCheck, 6},
        {"2024/05/01 10:00:00", false, true, true, A::StartCheck, 6},
        // Different: download unless in use.
        {"2024/05/01 10:00:01", false, false, false, A::Download, 0},
        {"2024/05/01 10:00:01", true, false, false, A::RefuseInUse, 1},
        {"2024/05/01 10:00:01", true, false, true, A::RefuseInUse, 1},
        {"2024/05/01 10:00:01", false, false, true, A::Download, 0},
        {"2024/05/01 10:00:01", false, true, false, A::Download, 0},
        {"2024/05/01 10:00:01", true, true, false, A::Download, 5},
        {"2024/05/01 10:00:01", true, true, true, A::Result, 6},
        {"2024/05/01 10:00:01", false, true, true, A::Result, 6},
        // No time always downloads unless in use.
        {"0000/00/00 00:00:00", false, false, false, A::Download, 0},
        {"0000/00/00 00:00:00", true, false, false, A::RefuseInUse, 1},
        {"0000/00/00 00:00:00", true, true, false, A::Download, 5},
        {"", false, true, false, A::Download, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sendTime) + (c.inUse ? " in use" : " free") + (c.quiet ? " quiet" : "") +
                     (c.others ? " others" : ""));
        // DecideReceive takes the send time text, the cloud time and the in-use, quiet and
        // other-client flags. For StartCheck and Download, the expected result is what
        // ResultWhenCurrent or ResultAfterDownload gives for those flags; for the other actions it
        // is the decision's own Result. For example, quiet and in use with no other client gives
        // 5, and every quiet case with another client gives 6.
        const tusin::TReceiveDecision d = tusin::DecideReceive({c.sendTime, cloud, c.inUse, c.quiet, c.others});
        EXPECT_EQ(d.Action, c.action);
        // AreaUseTime is present exactly for the send times that parse, which here are those
        // starting with 2024.
        EXPECT_EQ(d.AreaUseTime.has_value(), std::string(c.sendTime).substr(0, 4) == "2024");
        switch (c.action) {
        case A::StartCheck: EXPECT_EQ(tusin::ResultWhenCurrent(c.quiet, c.inUse, c.others), c.result); break;
        case A::Download: EXPECT_EQ(tusin::ResultAfterDownload(c.quiet, c.inUse, c.others), c.result); break;
        default: EXPECT_EQ(d.Result, c.result);
        }
    }
    // A quiet download with another client attached never happens (6 before it), but would not count as done.
    EXPECT_EQ(tusin::ResultAfterDownload(true, false, true), 1);
    EXPECT_EQ(tusin::ResultAfterDownload(true, true, true), 1);
}

TEST(CloudShareRules, AreaWithoutDataByItsFirstFourCharacters) {
    struct Case {
        const char* name;
        bool empty;
    } cases[] = {{"", true},        {"    ", true},          {"　　　　", true}, {"ザルミ商事", false},
                 {"    x", true}, {"  x", false},          {"　　　x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(tusin::AreaHoldsNoData(c.name), c.empty) << "[" << c.name << "]";
}

// ErrorText gives "<name> error , with message : <what>", with the name chosen by the error's
// kind. Step errors use their own kind, and a request error's Connection failure becomes
// EConnectionError. Its other failures, like a reply error, become EExchangeError, a cipher error
// becomes ECipherError and any other std::exception becomes Exception. A thrown 42 gives Exception
// with an empty message.
TEST(CloudShareRules, ErrorTextsNameTheKindNeverTheType) {
    struct Case {
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(tusin::TStepError(tusin::TStepErrorKind::Ftp, "転送が切れました")),
         "EFtpError error , with message : 転送が切れました"},
        {std::make_exception_ptr(tusin::TStepError(tusin::TStepErrorKind::Archive, "a")), "EArchiveError error , with message : a"},
        {std::make_exception_ptr(tusin::TStepError(tusin::TStepErrorKind::Connection, "c")),
         "EConnectionError error , with message : c"},
        {std::make_exception_ptr(tusin::TRequestError(tusin::TRequestFailure::Connection, "refused")),
         "EConnectionError error , with message : refused"},
        {std::make_exception_ptr(tusin::TRequestError(tusin::TRequestFailure::Other, "cut")),
         "EExchangeError error , with message : cut"},
        {std::make_exception_ptr(tusin::TReplyError("short")), "EExchangeError error , with message : short"},
        {std::make_exception_ptr(file_cipher::CipherError("tag")), "ECipherError error , with message : tag"},
        {std::make_exception_ptr(std::runtime_error("何か")), "Exception error , with message : 何か"},
        {std::make_exception_ptr(42), "Exception error , with message : "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tusin::ErrorText(c.error), c.text);
}

// ---- the operations against the fake ---------------------------------------------------------------------

// What the authentication windows looked like: their size and modality when shown and the step box at
// every paint.
class AuthWindowWatch : public QObject {
public:
    // The filter sits on the application for the object's whole life, so it sees the events of
    // every window created meanwhile; the destructor removes it.
    AuthWindowWatch() { qApp->installEventFilter(this); }
    ~AuthWindowWatch() override { qApp->removeEventFilter(this); }
    // Only TfmWaitMess2 windows are looked at, and the filter always returns false, so every event
    // still reaches the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<TfmWaitMess2*>(watched);
        if (!window)
            return false;
        if (event->type() == QEvent::Show) {
            // Size and modality are taken at the Show event.
            shown.push_back({window->size(), window->windowModality()});
        } else if (event->type() == QEvent::Paint) {
            QCheckBox* box = window->CheckBox1();
            const QColor color = box->palette().color(QPalette::WindowText);
            // The state is the check box text plus its text colour, named blue for (0,0,255), grey
            // for (128,128,128) and other for anything else.
            const std::string state = box->text().toStdString() + (color == QColor(0, 0, 255) ? " blue"
                                                                   : color == QColor(128, 128, 128) ? " grey"
                                                                                                     : " other");
            // Repeated paints of an unchanged state are kept once, so states lists only the
            // changes.
            if (states.empty() || states.back() != state)
                states.push_back(state);
        }
        return false;
    }
    struct Shown {
        QSize size;
        Qt::WindowModality modality;
    };
    std::vector<Shown> shown;
    std::vector<std::string> states;
};

// Counts the TfmWaitMess2 windows that still exist at top level, shown or hidden, so 0 means every
// authentication window was deleted and not merely closed.
int authWindowsLeft() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfmWaitMess2*>(w))
            ++n;
    return n;
}

// One receive against the fake, as the wizard calls it (automatic; the quiet ones automatic too): result,
// requests, whether the transfer ran, the box, the cloud time and what is left of the data set.
struct ReceiveCase {
    const char* name;
    std::string sendTime, share;
    bool quiet;
    const char* override1833;   // "" none
    int result;
    std::vector<std::string> requests;
    // Whether the replaced ReceiveStep ran once.
    bool downloaded;
    std::string box;            // "" none
};

// The operations go through a TDataTusinService whose form has its transfers replaced. Every ID
// put on the member fake is remembered in ids so that TearDown can remove them all.
class CloudShareOperations : public ::testing::Test {
public:   // the refusal cases prepare the fixture through lambdas
    void SetUp() override {
        ZR_REQUIRE_NETFAKES();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_NO_THROW(root = test::UseDemoRoot("cloud", tmp.path().toStdString()));
        sysDir = SysDef.SysDir;
        dataFolder = sysDir + "/0001";
        SysDef.DataDir = dataFolder;
        savedAppInfo = z5AppInfo::AppInfo;
        z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + testenv::fake("ZR_NET_HTTPS_PORT");
        z5AppInfo::AppInfo.TlsCAFile = testenv::fake("ZR_NET_CA_FILE");
        z5AppInfo::AppInfo.NetReadTimeout = 10;
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        id = "CS" + testenv::uniqueToken();
        resetDataSet();
    }
    // The service, and with it the form, goes before the data module. The member fake's IDs are
    // removed only when that fake is configured.
    void TearDown() override {
        service.reset();
        DM = nullptr;
        dm.reset();
        z5AppInfo::AppInfo = savedAppInfo;
        if (!testenv::fake("ZR_NET_MEMBER_STATE").empty())
            changeIds([&](QJsonObject& all) {
                for (const std::string& i : ids)
                    all.remove(QString::fromStdString(i));
            });
    }

    // The data set as built, under this case's ID, its cloud time a fraction past the built second.
    void resetDataSet(const std::string& holder = {}) {
        // CLOUD_LINE 3 names the area that putAccount fills. CLOUD_TIME is 0.3 s past kBuiltTime,
        // so an area send time equal to kBuiltTime counts as the same second. A holder given by
        // the case replaces the fixture's ID.
        test::ExecOnDatabase(database(),
                             "UPDATE ACCDEF1 SET WEB_HOLDER='" + (holder.empty() ? id : holder) +
                                 "', CLOUD_LINE=3, CLOUD_TIME='2024-05-01 10:00:00.3000' WHERE REC=1");
    }

    // The data set's database as the tests reach it: through the server in client/server mode, so that
    // one engine alone works on the file.
    std::string database() const {
        return (ConnectMode == 1 ? SysDef.HostName + ":" : std::string()) + dataFolder + "/rarev.uvu";
    }

    // A read-modify-write of the fake's ids object: change gets the whole object, and what it
    // leaves is written back.
    void changeIds(const std::function<void(QJsonObject&)>& change) {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            QJsonObject all = state.value("ids").toObject();
            change(all);
            state["ids"] = all;
        });
    }

    // The ID's account: area 3 holds the built data set with this send time and share state (or nothing).
    void putAccount(const std::string& who, const std::string& sendTime, const std::string& share,
                    const QJsonObject& overrides = {}, bool withData = true) {
        // The ID is remembered for TearDown before the fake is touched. Overrides are keyed by
        // request code with a result, such as "1833" with "555" in the start-refused case.
        // withData false stores the account with no area.
        ids.push_back(who);
        QJsonObject areas;
        if (withData)
            areas["3"] = QJsonObject{{"name", "ザルミ商事"},         {"term", "5"},
                                     {"start", "2024/04/01"},       {"end", "2025/03/31"},
                                     {"send_time", QString::fromStdString(sendTime)},
                                     {"receive_time", "0000/00/00 00:00:00"},
                                     {"password", "abc123"},        {"version", "1200"},
                                     {"share", QString::fromStdString(share)}};
        changeIds([&](QJsonObject& all) {
            all[QString::fromStdString(who)] = QJsonObject{{"relay_password", "relay-pw"},
                                                           {"now", QString::fromStdString(kServiceNow)},
                                                           {"areas", areas},
                                                           {"overrides", overrides}};
        });
    }

    // Read straight from the fake's state file; the result is an empty object when the file, the
    // ID or area 3 is missing.
    QJsonObject area3(const std::string& who) {
        QJsonObject state;
        QFile file(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        if (file.open(QIODevice::ReadOnly))
            state = QJsonDocument::fromJson(file.readAll()).object();
        return state.value("ids").toObject().value(QString::fromStdString(who)).toObject().value("areas").toObject()
            .value("3").toObject();
    }

    // The request lines the fake logged for an ID, oldest first, from "Scode=" to before " HTTP/1.0".
    std::vector<std::string> requests(const std::string& who) {
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            std::string line = record.value("request").toString().toStdString();
            line = line.substr(0, line.find("\r\n"));
            const std::string key = "&sFName=" + who;
            const auto at = line.find(key);
            // The ID must be followed by & or a space, so an ID "CSab" does not match the requests
            // of "CSabR0" that the receive cases make.
            if (at == std::string::npos || (line[at + key.size()] != '&' && line[at + key.size()] != ' '))
                continue;
            const auto from = line.find("Scode=");
            // Keeps the part from "Scode=" up to the HTTP version, for example
            // "Scode=1730&sSno=&sFName=CSab&fSname=03&fShare=1".
            found.push_back(line.substr(from, line.rfind(" HTTP/") - from));
        }
        return found;
    }
    std::vector<std::string> codes(const std::string& who) {
        std::vector<std::string> out;
        for (const std::string& r : requests(who))
            out.push_back(r.substr(6, 4));
        return out;
    }

    // The STATUS that the data folder's ini file holds, read through TDataInfomation.
    int status() const {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadIniFile("", dataFolder, rec);
        return rec.STATUS;
    }
    std::string cloudTime() const {
        // Cast to text; callers compare the first 19 characters, the date and time without the
        // fraction.
        return test::QueryOnDatabase(database(),
                                     "SELECT CAST(CLOUD_TIME AS VARCHAR(24)) FROM ACCDEF1 WHERE REC=1");
    }

    // The service with the transfers replaced by recorders (or by the given steps).
    TDataTusinService& tusin() {
        // Made on first use and again after each service.reset(), so every fresh form gets the
        // recorders. SendStep and ReceiveStep count their runs and return sendFails or
        // receiveFails, and a true sendFails makes the send end with 1. ReceiveStep calls
        // onReceive with the form first, so a test can inspect the state at the moment of the
        // download.
        if (!service) {
            service = std::make_unique<TDataTusinService>();
            TfmDataTusin& form = service->Form();
            form.Clock = std::make_unique<tusin::TRecordingStepClock>();
            form.SendStep = [this] {
                ++sends;
                return sendFails;
            };
            form.ReceiveStep = [this] {
                ++receives;
                if (onReceive)
                    onReceive(service->Form());
                return receiveFails;
            };
        }
        return *service;
    }

    void runReceiveCases(const std::vector<ReceiveCase>& cases);

    // After every send and receive: the data set is disconnected and free.
    void expectDataSetLeftFree() {
        // After each send and receive, the data set must be disconnected, its status must read 1
        // and no authentication window may remain.
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        EXPECT_EQ(status(), 1);
        EXPECT_EQ(authWindowsLeft(), 0);
    }

    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root, sysDir, dataFolder, id;
    std::vector<std::string> ids;
    z5AppInfo::TAppInfoRec savedAppInfo;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDataTusinService> service;
    int sends = 0, receives = 0;
    bool sendFails = false, receiveFails = false;
    // Runs inside ReceiveStep before it returns; it is empty unless a test sets it.
    std::function<void(TfmDataTusin&)> onReceive;
};

void CloudShareOperations::runReceiveCases(const std::vector<ReceiveCase>& cases) {
    // Each case works under its own ID, the fixture's ID plus R and the case number, and the data
    // set's holder is set to it. Earlier cases' requests and account state therefore never count.
    int n = 0;
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        receives = 0;
        const std::string who = id + "R" + std::to_string(n++);
        resetDataSet(who);
        QJsonObject overrides;
        // A non-empty override1833 makes the fake answer the 1833 request with that result. Such a
        // case expects an error box, and the other cases with a box expect an information box.
        if (*c.override1833)
            overrides["1833"] = QJsonObject{{"result", c.override1833}};
        putAccount(who, c.sendTime, c.share, overrides);
        if (!c.box.empty())
            (*ui).answer(mrOk);
        // The wizard's call: automatic, not quiet; the quiet ones as automatic too.
        EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 1, c.quiet ? 1 : 0), c.result);
        EXPECT_EQ(codes(who), c.requests);
        EXPECT_EQ(receives, c.downloaded ? 1 : 0);
        if (c.box.empty()) {
            EXPECT_TRUE((*ui).boxes().empty());
        } else {
            EXPECT_TRUE(IsOneBox(*ui, {.type = c.override1833[0] ? MsgDlgType::Error : MsgDlgType::Information,
                                       .text = c.box, .buttons = std::vector<int>{mrOk}}));
        }
        // A current data set takes the start reply's time as its cloud time, and the area is taken.
        const bool started = c.requests.size() == 2 && c.result != 1;
        EXPECT_EQ(cloudTime().substr(0, 19), started ? "2024-06-01 09:30:15" : "2024-05-01 10:00:00");
        if (started) {
            EXPECT_EQ(area3(who).value("share").toString(), "2");
        }
        expectDataSetLeftFree();
        // The receive leaves the form in processing type 21, with the data folder as target and
        // vuzaz.fbk as backup file name.
        EXPECT_EQ(tusin().Form().FSyoriType, 21);
        EXPECT_EQ(tusin().Form().FTargetFolder, dataFolder);
        EXPECT_EQ(tusin().Form().FBackupFileName, "vuzaz.fbk");
    }
}

// A send time equal at the second gives 1724 then 1833 and no download. A quiet receive returns 5
// when the area is already in use ("2").
TEST_F(CloudShareOperations, ReceiveOfACurrentDataSetOnlyMarksTheStart) {
    runReceiveCases({
        {"equal, free", kBuiltTime, "1", false, "", 0, {"1724", "1833"}, false, ""},
        {"equal, free, quiet", kBuiltTime, "1", true, "", 0, {"1724", "1833"}, false, ""},
        {"equal, in use by this site, quiet", kBuiltTime, "2", true, "", 5, {"1724", "1833"}, false, ""},
        {"equal, start refused", kBuiltTime, "1", false, "555", 1, {"1724", "1833"}, false,
         "　\r\n完了処理サーバーエラー(555)\r\n "},
    });
}

TEST_F(CloudShareOperations, ReceiveOfAnOutdatedDataSetDownloadsUnlessInUse) {
    // A later send time, or none, downloads once. In use ("2") without quiet is refused with the
    // in-use box and no download, while quiet downloads anyway and returns 5.
    runReceiveCases({
        {"different, free", "2024/05/02 08:00:00", "1", false, "", 0, {"1724"}, true, ""},
        {"different, in use", "2024/05/02 08:00:00", "2", false, "", 1, {"1724"}, false, kInUse},
        {"different, in use by this site, quiet", "2024/05/02 08:00:00", "2", true, "", 5, {"1724"}, true, ""},
        {"no time, free", "0000/00/00 00:00:00", "1", false, "", 0, {"1724"}, true, ""},
    });
}

// "localhost/<port>" of the test command's Firebird server, or "".
std::string fbServerHost() {
    // The ZR_FB_SERVER entry of fbserver.env in the binary folder, or empty when the file gives
    // none.
    const std::string host = testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env")["ZR_FB_SERVER"];
    return host;
}

TEST_F(CloudShareOperations, AnotherClientAttachedRefusesOrGivesTheQuietCode) {
    const std::string host = fbServerHost();
    ASSERT_FALSE(host.empty()) << "no Firebird test server: run the tests through tools/test.sh";
    // Client/server from here on: the system database, the data set and the other client through the server.
    DM = nullptr;
    dm.reset();
    ConnectMode = 1;
    SysDef.HostName = host;
    dm = std::make_unique<TDM>();
    DM = dm.get();
    ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    fb::Database other;
    test::SetTestDatabase(other, database());
    other.connect();

    struct Case {
        const char* name;
        std::string sendTime, share;
        bool quiet;
        int result;
        std::vector<std::string> requests;
        std::string box;
    } cases[] = {
        {"not quiet", kBuiltTime, "1", false, 1, {}, "このデータは他のオペレータが使用中です。 "},
        {"quiet, current", kBuiltTime, "1", true, 6, {"1724", "1833"}, ""},
        {"quiet, outdated, in use", "2024/05/02 08:00:00", "2", true, 6, {"1724"}, ""},
    };
    // Not quiet is refused with the operator box before any request. Quiet gives 6 both when
    // current (after 1724 and 1833) and when outdated and in use (after 1724), and never
    // downloads.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        const std::string who = id + "C" + std::to_string(n++);
        resetDataSet(who);
        putAccount(who, c.sendTime, c.share);
        if (!c.box.empty())
            (*ui).answer(mrOk);
        EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 1, c.quiet ? 1 : 0), c.result);
        EXPECT_EQ(codes(who), c.requests);
        EXPECT_EQ(receives, 0);
        if (c.box.empty()) {
            EXPECT_TRUE((*ui).boxes().empty());
        } else {
            EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = c.box, .buttons = std::vector<int>{mrOk}}));
        }
        expectDataSetLeftFree();
    }
    other.disconnect();
}

// Each case starts over with a new ID, a fresh service and an account holding area 3, then prepare
// changes one thing. Every call must end with 1, show exactly the listed boxes, make only the
// listed requests and run no transfer.
TEST_F(CloudShareOperations, RefusalsEndWithOneAndTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(CloudShareOperations&)> prepare;
        std::function<int(TDataTusinService&, const std::string&)> call;
        std::vector<ExpectedBox> boxes;
        std::vector<std::string> requests;
    };
    auto send = [](TDataTusinService& t, const std::string& f) { return t.CloudShareSend(f, "", 1); };
    auto receive = [](TDataTusinService& t, const std::string& f) { return t.CloudShareReceive(f, 0, 0); };
    auto kyoyu = [](TDataTusinService& t, const std::string& f) { return t.CloudShareReceiveKyoyu(f, 0); };
    auto release = [](TDataTusinService& t, const std::string& f) { return t.CloudShareRelease(f); };
    // Clears the area in the data set itself; the release case clears the loaded AccInf value
    // instead.
    auto noLine = [](CloudShareOperations& t) {
        test::ExecOnDatabase(t.dataFolder + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    };
    // Without an area, the receive still asks the list (1723) before refusing, while the send and
    // release refuse without a request. The version case expects four boxes, two of them errors
    // naming ACCVERSION.
    std::vector<Case> cases = {
        {"send without an area", noLine, send,
         {{.type = MsgDlgType::Warning, .text = "クラウドシェア領域が選択されていません。"}}, {}},
        {"receive without an area", noLine, receive,
         {{.type = MsgDlgType::Information, .text = "クラウド領域を選択していません。"}}, {"1723"}},
        {"release without an area", [](CloudShareOperations&) { AccInf.CLOUD_LINE = 0; }, release,
         {{.type = MsgDlgType::Warning, .text = "クラウドシェア領域が設定されていません。"}}, {}},
        {"receive of an area without data", [](CloudShareOperations& t) { t.putAccount(t.id, kBuiltTime, "1", {}, false); },
         receive, {{.type = MsgDlgType::Information, .text = "設定された領域にはデータがありません。 "}}, {"1723"}},
        {"shared receive without a cloud-share ID",
         [](CloudShareOperations& t) {
             // Empties WEB_HOLDER, the ID the shared receive checks.
             test::ExecOnDatabase(t.dataFolder + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='' WHERE REC=1");
         },
         kyoyu,
         {{.type = MsgDlgType::Warning,
           .text = "　\r\n通信IDが設定されてません。クラウドシェア設定で設定して下さい。\r\n "}},
         {}},
        {"send without a data version",
         [](CloudShareOperations& t) { test::ExecOnDatabase(t.dataFolder + "/rarev.uvu", "DROP TABLE ACCVERSION"); },
         // The data module cannot read the data set either (the send goes on without it), then the
         // version read's own error and the refusal.
         send,
         {{.type = MsgDlgType::Error, .textContains = "ACCVERSION"},
          {.type = MsgDlgType::Warning, .text = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n "},
          {.type = MsgDlgType::Error, .textContains = "ACCVERSION"},
          {.type = MsgDlgType::Warning, .text = "データバージョンが取得できません。"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.reset();
        (*ui).clear();
        id = "CS" + testenv::uniqueToken();
        resetDataSet();
        putAccount(id, kBuiltTime, "1");
        c.prepare(*this);
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            (*ui).answer(mrOk);
        EXPECT_EQ(c.call(tusin(), dataFolder), 1);
        // Only the fields an expected box sets are compared; seen lists every box shown for the
        // failure message.
        const auto& boxes = (*ui).boxes();
        std::string seen;
        for (const RecordedBox& b : boxes)
            seen += "[" + b.text + "]";
        ASSERT_EQ(boxes.size(), c.boxes.size()) << seen;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (c.boxes[i].type) {
                EXPECT_EQ(boxes[i].type, *c.boxes[i].type) << i;
            }
            if (c.boxes[i].text) {
                EXPECT_EQ(boxes[i].text, *c.boxes[i].text) << i;
            }
            if (c.boxes[i].textContains) {
                EXPECT_NE(boxes[i].text.find(*c.boxes[i].textContains), std::string::npos) << boxes[i].text;
            }
        }
        EXPECT_EQ(codes(id), c.requests);
        EXPECT_EQ(sends + receives, 0);
        EXPECT_EQ(authWindowsLeft(), 0);
    }

    // An empty folder: 1 at once, nothing requested, nothing shown; the shared receive still shows and
    // frees its window.
    service.reset();
    (*ui).clear();
    // With an empty folder each operation returns 1 without a box or request. Of the four, only
    // the shared receive shows its authentication window, once, and deletes it.
    AuthWindowWatch watch;
    EXPECT_EQ(tusin().CloudShareSend("", "", 1), 1);
    EXPECT_EQ(tusin().CloudShareReceive("", 1, 0), 1);
    EXPECT_EQ(tusin().CloudShareRelease(""), 1);
    EXPECT_TRUE(watch.shown.empty());
    EXPECT_EQ(tusin().CloudShareReceiveKyoyu("", 1), 1);
    EXPECT_EQ(watch.shown.size(), 1u);
    EXPECT_EQ(authWindowsLeft(), 0);
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_TRUE(codes(id).empty());
}

TEST_F(CloudShareOperations, AutoSkipsTheIdCheckAndAsksTheAutomaticList) {
    putAccount(id, kBuiltTime, "1");
    test::ExecOnDatabase(dataFolder + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='' WHERE REC=1");
    // Counts requests of code 1724 with an empty ID across the whole log, which other processes
    // share. Only the rise over a count taken beforehand is checked.
    auto blankIdRequests = [] {
        int n = 0;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG")))
            if (record.value("request").toString().contains("Scode=1724&sSno=&sFName= HTTP/1.0"))
                ++n;
        return n;
    };
    const int before = blankIdRequests();
    (*ui).answer(mrOk);
    // Automatic (1) skips the ID check, asks 1724 with a blank ID and shows kCheckId. Manual (0)
    // refuses with the warning before any request.
    EXPECT_EQ(tusin().CloudShareSend(dataFolder, "", 1), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = kCheckId, .buttons = std::vector<int>{mrOk}}));
    EXPECT_GT(blankIdRequests(), before);
    EXPECT_EQ(sends, 0);
    expectDataSetLeftFree();

    (*ui).clear();
    (*ui).answer(mrOk);
    const int beforeManual = blankIdRequests();
    EXPECT_EQ(tusin().CloudShareSend(dataFolder, "", 0), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning,
                               .text = "　\r\n通信IDが設定されてません。クラウドシェア設定で設定して下さい。\r\n ",
                               .buttons = std::vector<int>{mrOk}}));
    EXPECT_EQ(blankIdRequests(), beforeManual);
    EXPECT_EQ(sends, 0);
    expectDataSetLeftFree();

    // With the ID set, the send runs its transfer; the manual one asks the list with 1723.
    resetDataSet();
    (*ui).clear();
    // With the ID back, the manual send asks 1723 and the automatic one asks 1724. Both run the
    // transfer, and the last call leaves the form in type 20 and automatic mode.
    EXPECT_EQ(tusin().CloudShareSend(dataFolder, "送信中", 0), 0);
    EXPECT_EQ(tusin().CloudShareSend(dataFolder, "", 1), 0);
    EXPECT_EQ(codes(id), (std::vector<std::string>{"1723", "1724"}));
    EXPECT_EQ(sends, 2);
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_EQ(tusin().Form().FSyoriType, 20);
    EXPECT_TRUE(tusin().Form().FAutoMode);
    expectDataSetLeftFree();
    // A transfer that failed (after its own messages) is a 1, the data set still left free.
    sendFails = true;
    EXPECT_EQ(tusin().CloudShareSend(dataFolder, "", 1), 1);
    expectDataSetLeftFree();
}

TEST_F(CloudShareOperations, ReleaseMarksTheAreaFreeAndLeavesTheConnection) {
    // Area 3 starts in use ("2"). The receive leaves CLOUD_LINE at 3, and the data set is then
    // connected as the selection dialog would connect it.
    putAccount(id, kBuiltTime, "2");
    // As the selection dialog does: a receive, then the release with the values it left.
    EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 0, 0), 0);
    ASSERT_EQ(AccInf.CLOUD_LINE, 3);
    ASSERT_TRUE(DM->fnAccDatConnected("", dataFolder, 1));
    // The release asks 1730 for folder 03 with fShare=1, and the area's share becomes "1". The
    // form is left in type 23, and the connection made before stays open.
    EXPECT_EQ(tusin().CloudShareRelease(dataFolder), 0);
    EXPECT_TRUE(DM->IBDatabaseDAT.connected()) << "the release leaves the connection alone";
    const auto all = requests(id);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "Scode=1730&sSno=&sFName=" + id + "&fSname=03&fShare=1");
    EXPECT_EQ(area3(id).value("share").toString(), "1");
    EXPECT_EQ(tusin().Form().FSyoriType, 23);
    DM->AccDatDisconnect(dataFolder, 1, 0);

    // Refused by the service.
    changeIds([&](QJsonObject& accounts) {
        QJsonObject account = accounts.value(QString::fromStdString(id)).toObject();
        account["overrides"] = QJsonObject{{"1730", QJsonObject{{"result", "920"}}}};
        accounts[QString::fromStdString(id)] = account;
    });
    (*ui).answer(mrOk);
    // With the 1730 override answering 920, the release shows kCheckId and ends with 1.
    EXPECT_EQ(tusin().CloudShareRelease(dataFolder), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = kCheckId, .buttons = std::vector<int>{mrOk}}));

    // Nothing listens where the service should be: said, and nothing leaves the interface.
    (*ui).clear();
    // A port with nothing listening and a separate service object: the release ends with 1 and
    // shows kNoConnection.
    z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + std::to_string(testenv::closedPort());
    TDataTusinService unreachable;
    (*ui).answer(mrOk);
    EXPECT_EQ(unreachable.CloudShareRelease(dataFolder), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = kNoConnection, .buttons = std::vector<int>{mrOk}}));
}

TEST_F(CloudShareOperations, AnErrorInAStepIsShownAndNeverCountsAsDone) {
    // The send time differs and the area is free, so the receives reach ReceiveStep. Both steps
    // throw, and each operation must catch the error, end with 1 and show its heading line
    // followed by ErrorText's text.
    putAccount(id, "2024/05/02 08:00:00", "1");
    tusin().Form().ReceiveStep = [] () -> bool {
        throw tusin::TStepError(tusin::TStepErrorKind::Ftp, "転送が切れました");
    };
    tusin().Form().SendStep = [] () -> bool { throw std::runtime_error("書けません"); };
    struct Case {
        const char* name;
        std::function<int(TDataTusinService&)> call;
        std::string text;
    } cases[] = {
        {"receive", [&](TDataTusinService& t) { return t.CloudShareReceive(dataFolder, 1, 0); },
         "クラウドシェアデータ受信処理中にエラーになりました。\r\nEFtpError error , with message : 転送が切れました"},
        {"quiet receive", [&](TDataTusinService& t) { return t.CloudShareReceive(dataFolder, 1, 1); },
         "クラウドシェアデータ受信処理中にエラーになりました。\r\nEFtpError error , with message : 転送が切れました"},
        {"shared receive", [&](TDataTusinService& t) { return t.CloudShareReceiveKyoyu(dataFolder, 1); },
         "クラウドシェアデータ受信処理中にエラーになりました。\r\nEFtpError error , with message : 転送が切れました"},
        {"send", [&](TDataTusinService& t) { return t.CloudShareSend(dataFolder, "", 1); },
         "クラウドシェアデータ送信処理中にエラーになりました。\r\nException error , with message : 書けません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*ui).clear();
        (*ui).answer(mrOk);
        int result = -1;
        EXPECT_NO_THROW(result = c.call(tusin()));
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = c.text, .buttons = std::vector<int>{mrOk}}));
        expectDataSetLeftFree();
    }
}

TEST_F(CloudShareOperations, AuthenticationWindowRunsThenEndsAndIsFreedBeforeTheDownload) {
    // A download case. The window is shown once, application-modal, 435 px wide scaled by the
    // form's logical DPI over 96, with a fixed height of 194. Its box goes from running in blue to
    // ended in grey, and by the time ReceiveStep runs the window is deleted and FAuthWindow is
    // null.
    putAccount(id, "2024/05/02 08:00:00", "1");
    AuthWindowWatch watch;
    int windowsAtDownload = -1;
    onReceive = [&](TfmDataTusin& form) {
        windowsAtDownload = authWindowsLeft();
        EXPECT_TRUE(form.FAuthWindow.isNull());
    };
    EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 1, 0), 0);
    EXPECT_EQ(windowsAtDownload, 0);
    ASSERT_EQ(watch.shown.size(), 1u);
    const int ppi = tusin().Form().logicalDpiX();
    EXPECT_EQ(watch.shown[0].size, QSize(435 * ppi / 96, 194));
    EXPECT_EQ(watch.shown[0].modality, Qt::ApplicationModal);
    EXPECT_EQ(watch.states, (std::vector<std::string>{"クラウドシェア認証チェック　実行中 blue",
                                                      "クラウドシェア認証チェック　終了 grey"}));
    EXPECT_FALSE(tusin().Form().isVisible()) << "the operations never show the form";
    expectDataSetLeftFree();

    // Ended by a refusal: freed as well.
    watch.states.clear();
    // Area 3 is put in use ("2"), so the receive is refused with one box, and the window still
    // ends grey and is deleted.
    changeIds([&](QJsonObject& accounts) {
        QJsonObject account = accounts.value(QString::fromStdString(id)).toObject();
        QJsonObject areas = account.value("areas").toObject();
        QJsonObject a = areas.value("3").toObject();
        a["share"] = "2";
        areas["3"] = a;
        account["areas"] = areas;
        accounts[QString::fromStdString(id)] = account;
    });
    (*ui).answer(mrOk);
    EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 1, 0), 1);
    EXPECT_EQ(watch.states.back(), "クラウドシェア認証チェック　終了 grey");
    EXPECT_EQ(authWindowsLeft(), 0);
}

// Keys typed into the caller's window while the data set is being replaced are not acted on later.
TEST_F(CloudShareOperations, TheCallersWindowTakesNoInputWhileTheDataSetIsReceived) {
    putAccount(id, "2024/05/02 08:00:00", "1");
    // A shown line edit stands for the caller. Keys clicked into it during ReceiveStep must not
    // arrive, while keys clicked after the receive do.
    QLineEdit caller;
    caller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&caller));
    bool received = false;
    onReceive = [&](TfmDataTusin&) {
        received = true;
        QTest::keyClicks(&caller, QStringLiteral("x"));
    };
    EXPECT_EQ(tusin().CloudShareReceive(dataFolder, 1, 0), 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(caller.text(), QString());
    QTest::keyClicks(&caller, QStringLiteral("y"));
    EXPECT_EQ(caller.text(), QStringLiteral("y")) << "the caller takes input again afterwards";
}

TEST_F(CloudShareOperations, SharedReceiveFillsTheReceiveFolder) {
    putAccount(id, kBuiltTime, "1");
    // ReceiveStep is replaced by a copy of the data file into the form's receive folder, which
    // must be root/temp/receive. The system catalogue DATALIST must not change, only 1723 may be
    // asked, and the form is left in type 22.
    const std::string receiveFolder = root + "/temp/receive";
    const std::string catalogue = test::QueryOnDatabase(sysDir + "/vqaccdef.fdb", "SELECT LIST(PASNAME) FROM DATALIST");
    std::string seenFolder;
    onReceive = [&](TfmDataTusin& form) {
        // What the restore of the transfer does: the data set under the data file's name.
        seenFolder = form.FReceiveFolder;
        fs::create_directories(form.FReceiveFolder);
        fs::copy_file(dataFolder + "/rarev.uvu", form.FReceiveFolder + "/rarev.uvu", fs::copy_options::overwrite_existing);
    };
    EXPECT_EQ(tusin().CloudShareReceiveKyoyu(dataFolder, 0), 0);
    EXPECT_EQ(seenFolder, receiveFolder);
    EXPECT_EQ(tusin().ReceiveFolder(), receiveFolder);
    EXPECT_TRUE(fs::exists(tusin().ReceiveFolder() + "/rarev.uvu"));
    EXPECT_EQ(test::QueryOnDatabase(sysDir + "/vqaccdef.fdb", "SELECT LIST(PASNAME) FROM DATALIST"), catalogue);
    EXPECT_EQ(codes(id), std::vector<std::string>{"1723"});
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_EQ(tusin().Form().FSyoriType, 22);
    expectDataSetLeftFree();

    // The area in use elsewhere: nothing received.
    putAccount(id, kBuiltTime, "2");
    (*ui).answer(mrOk);
    // With area 3 in use, the shared receive shows the in-use box and ends with 1. receives stays
    // at 1 from the first call, so no transfer ran.
    EXPECT_EQ(tusin().CloudShareReceiveKyoyu(dataFolder, 0), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = kInUse, .buttons = std::vector<int>{mrOk}}));
    EXPECT_EQ(receives, 1);
    expectDataSetLeftFree();
}

TEST_F(CloudShareOperations, OneFactoryMakesTheFormOnFirstUseAndFreesIt) {
    // The factory's service creates its form only at the first operation, parents it to the active
    // window, keeps it hidden and deletes it with the service. ReceiveFolder is empty before any
    // shared receive.
    InstallDataTusin();
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    std::unique_ptr<IDataTusin> made = make<IDataTusin>();
    auto* real = dynamic_cast<TDataTusinService*>(made.get());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->FormIfCreated(), nullptr) << "nothing is made before the first operation";
    EXPECT_EQ(made->CloudShareRelease(""), 1);
    QPointer<TfmDataTusin> form = real->FormIfCreated();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(made->ReceiveFolder(), "");
    made.reset();
    EXPECT_TRUE(form.isNull());
    Service<Maker<IDataTusin>>::uninstall();
}

} // namespace
} // namespace zr
