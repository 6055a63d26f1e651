// The data communication form on copies of the builder's data sets (stand-alone, the embedded engine):
// closing it with the data module disconnected (reconnection, its failure, an operator without branch
// rights, the host hooks), the status marks and the disconnection, and the values it reads and writes
// on its own connection (cloud area and time by data version, approved journals, the combined-data
// kind carried from one data set to another and a failed second write that leaves the first key alone,
// the communication ID check, a folder without a database).
#include "comm/z5DataTusin.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "common/data/ending_double.h"
#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccIBError.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/environment.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace zr {
namespace {

namespace fs = std::filesystem;

// The exact warning the form shows after a failed data connection; the full-width space and the CR
// LF framing are part of the compared text, so any change to them in the form breaks the equality
// checks below.
constexpr const char* kConnectFailed = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n ";

class DataTusinDataTest : public ::testing::Test {
protected:
    // Each test works on its own copy of the prebuilt data root inside a temporary directory, so
    // database writes and ini status marks never carry over to the next test; the Firebird
    // environment is configured only when FIREBIRD is not already set.
    void SetUp() override {
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        ASSERT_TRUE(tmp.isValid());
        std::string cached;
        // If the cached root cannot be produced the call throws, and the assertion stops the test
        // before anything is copied.
        ASSERT_NO_THROW(cached = test::BuiltDataRoot(""));
        root = tmp.path().toStdString() + "/root";
        fs::copy(cached, root, fs::copy_options::recursive);
        sysDir = root + "/data";
        // SysDef, AccInf, ConnectMode, IBErrorEnding and the three host hooks are globals, so
        // every one is reset here rather than relying on what an earlier test left behind.
        SysDef = TSystemDef{};
        SysDef.DataRoot = root;
        SysDef.SysDir = sysDir;
        SysDef.LogFolder = root + "/log";
        SysDef.DbUser = "CORVEL";
        SysDef.DbPassword = "tamrox";
        SysDef.PcName = "WS01";
        SysDef.GroupId = 10000;
        SysDef.OpCode = 100000010;
        SysDef.LoginCode = 10;
        SysDef.OpName = "デモ管理者";
        // AllSisetu=1 gives this operator branch rights; the close test relies on it to keep the
        // data set connected, while the no-rights test sets it to 0.
        SysDef.AllSisetu = 1;
        AccInf = TACCINF{};
        ConnectMode = 0;
        IBErrorEnding = 0;
        OnHostDataReset = nullptr;
        OnHostDataInfo = nullptr;
        OnHostDataState = nullptr;
        // DM must point at this test's module before the definition database is connected and
        // before the form is created; TearDown clears DM before destroying the module.
        dm = std::make_unique<TDM>();
        DM = dm.get();
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
        // The form is held by a QPointer, which becomes null if the form is destroyed before
        // TearDown.
        form = new TfmDataTusin();
        form->Clock = std::make_unique<tusin::TRecordingStepClock>();
    }
    void TearDown() override {
        // Deleting through data() means a form already gone leaves a null pointer, and deleting
        // null does nothing, so the form is never deleted twice.
        delete form.data();
        DM = nullptr;
        dm.reset();
    }

    // Builds the folder of a data set from its number, zero-padded to four digits: 1 gives sysDir
    // + "/0001", and 999 gives the "/0999" folder used as a folder without a database.
    std::string folder(int rec) const {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", rec);
        return sysDir + "/" + name;
    }
    // Each data set's database is the rarev.uvu file in its folder; value returns the query result
    // as text, so checks compare against strings such as "3" or "".
    static void exec(const std::string& dataFolder, const std::string& sql) {
        test::ExecOnDatabase(dataFolder + "/rarev.uvu", sql);
    }
    static std::string value(const std::string& dataFolder, const std::string& sql) {
        return test::QueryOnDatabase(dataFolder + "/rarev.uvu", sql);
    }
    // Reads the STATUS mark from the folder's ini; these tests see 1 while the set is free and 2
    // while it is connected.
    static int status(const std::string& dataFolder) {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.ReadIniFile("", dataFolder, rec);
        return rec.STATUS;
    }
    // Works the form on the data set of a folder as a cloud-share operation does.
    void target(const std::string& dataFolder) {
        form->FSyoriType = 21;
        form->FTargetFolder = dataFolder;
    }

    // Each test gets its own scripted UI and service doubles; the form and the data module are
    // released in TearDown while these members still exist.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string root, sysDir;
    ScopedScriptedUi ui;
    ScopedService<uAccFunction::IIBErrorEnding> ending{std::make_unique<test::RecordingEnding>()};
    ScopedService<Maker<IDataInfomation>> dataInfo{makerOf<IDataInfomation, TDataInfomation>()};
    std::unique_ptr<TDM> dm;
    QPointer<TfmDataTusin> form;
};

TEST_F(DataTusinDataTest, CloseWithoutADatabaseClearsTheSelectedFolder) {
    const std::string empty = sysDir + "/0999";
    fs::create_directories(empty);
    // The empty folder is the selected data directory, so the close path tries to connect a data
    // set that has no database file.
    SysDef.DataDir = empty;
    form->FSyoriType = 1;
    // The data module's own report of the failed connection, then the form's warning.
    (*ui).answer(mrOk).answer(mrOk);
    form->show();
    form->close();
    const auto& boxes = (*ui).boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type, MsgDlgType::Error);
    EXPECT_EQ(boxes[1].type, MsgDlgType::Warning);
    EXPECT_EQ(boxes[1].text, kConnectFailed);
    EXPECT_EQ(boxes[1].buttons, std::vector<int>{mrOk});
    // After the failed connection the selected folder is cleared, unlike the no-rights case below,
    // which keeps it.
    EXPECT_TRUE(SysDef.DataDir.empty());
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
}

TEST_F(DataTusinDataTest, CloseReconnectsAndTellsTheHost) {
    SysDef.DataDir = folder(1);
    form->FSyoriType = 1;
    // Each hook call is stored as one tuple of (hook, code, text, value, text2), with unused
    // fields left zero or empty so whole calls can be compared.
    std::vector<std::tuple<std::string, int, std::string, int, std::string>> calls;
    OnHostDataReset = [&](std::int32_t Code) { calls.emplace_back("reset", Code, "", 0, ""); };
    OnHostDataInfo = [&](std::int32_t Code, const std::string& Text, std::int32_t Value, const std::string& Text2) {
        calls.emplace_back("info", Code, Text, Value, Text2);
    };
    OnHostDataState = [&](std::int32_t Code, bool Flag) { calls.emplace_back("state", Code, "", Flag ? 1 : 0, ""); };
    form->show();
    form->close();
    EXPECT_TRUE((*ui).boxes().empty());
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], std::make_tuple(std::string("reset"), 0, std::string(), 0, std::string()));
    // AccInf.SITEN is read after close, so the expected branch value is whatever the reconnection
    // loaded.
    EXPECT_EQ(calls[1], std::make_tuple(std::string("info"), 0, std::string("デモ株式会社"), AccInf.SITEN,
                                        std::string("2024/04/01 ～ 2025/03/31")));
    EXPECT_EQ(std::get<0>(calls[2]), "info");
    EXPECT_EQ(std::get<1>(calls[2]), 1);
    EXPECT_FALSE(std::get<2>(calls[2]).empty());
    EXPECT_EQ(calls[3], std::make_tuple(std::string("state"), 0, std::string(), 0, std::string()));
    // The order is fixed: reset, the company info, a second info call with code 1, then state 0
    // and state 1, both with a false flag.
    EXPECT_EQ(calls[4], std::make_tuple(std::string("state"), 1, std::string(), 0, std::string()));
    // An operator with branch rights keeps the data set open for the host.
    EXPECT_TRUE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(status(folder(1)), 2);
}

TEST_F(DataTusinDataTest, OperatorWithoutBranchRightsLeavesTheDataSetFree) {
    SysDef.DataDir = folder(1);
    // Taking away branch rights means closing leaves the data set disconnected, with status 1 and
    // the selected folder unchanged.
    SysDef.AllSisetu = 0;
    SysDef.JobLevel = 1;
    SysDef.OpCode = 100000077;
    form->FSyoriType = 1;
    form->show();
    form->close();   // the hooks are not assigned: nothing is called, nothing is shown
    EXPECT_TRUE((*ui).boxes().empty());
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(status(folder(1)), 1);
    EXPECT_EQ(SysDef.DataDir, folder(1));
}

TEST_F(DataTusinDataTest, StatusMarksDisconnectionAndSetup) {
    const std::string f = folder(1);
    // Each mark is written and read back; ending on 1 leaves the folder free for the connection
    // checks that follow.
    for (byte s : {4, 5, 1}) {
        form->PutDataStatus(f, s);
        EXPECT_EQ(status(f), s);
    }

    SysDef.DataDir = f;
    form->FSyoriType = 1;
    // Connecting through the data module sets the mark to 2, and DisconnectDataSet both closes it
    // and restores 1.
    ASSERT_TRUE(DM->fnAccDatConnected("", f, 1));
    EXPECT_EQ(status(f), 2);
    EXPECT_TRUE(form->DisconnectDataSet());
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(status(f), 1);

    // ConnectDataSet: an open data set gives Keep back, a closed one is connected and read.
    EXPECT_TRUE(form->ConnectDataSet(false));
    EXPECT_TRUE(DM->IBDatabaseDAT.connected());
    EXPECT_EQ(AccInf.SHOUGOU, "デモ株式会社");
    // With the set already open, false gives false and true gives true.
    EXPECT_FALSE(form->ConnectDataSet(false));
    EXPECT_TRUE(form->ConnectDataSet(true));

    struct Case {
        int kind;
        bool cleared;
    } cases[] = {{1, false}, {2, true}, {25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SysDef.SelectResultText = "PATH1=/a\rPATH2=/b";
        form->FSyoriType = c.kind;
        form->SetupMode(3);
        EXPECT_EQ(form->FSetupValue, 3);
        EXPECT_EQ(SysDef.SelectResultText.empty(), c.cleared);
    }
    EXPECT_TRUE((*ui).boxes().empty());
}

TEST_F(DataTusinDataTest, CloudLineAndTimeFollowTheDataVersion) {
    const std::string f = folder(1);
    target(f);
    struct Case {
        int major, minor1, minor2;
        bool later;
    } cases[] = {{10, 9, 9, false}, {11, 0, 0, false}, {11, 0, 1, true}, {11, 1, 0, true}, {12, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor1) + "." + std::to_string(c.minor2));
        // Each case rewrites the version row and resets CLOUD_LINE to 3 with no cloud time, so
        // every case starts from the same state.
        exec(f, "UPDATE ACCVERSION SET MAJOR=" + std::to_string(c.major) + ", MINOR1=" + std::to_string(c.minor1) +
                    ", MINOR2=" + std::to_string(c.minor2) + " WHERE REC=1");
        exec(f, "UPDATE ACCDEF1 SET CLOUD_LINE=3, CLOUD_TIME=NULL WHERE REC=1");
        EXPECT_TRUE(form->CheckDataVersion(true));
        EXPECT_EQ(form->FDataVersion, (std::array<std::int32_t, 3>{c.major, c.minor1, c.minor2}));
        EXPECT_EQ(value(f, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "3");
        EXPECT_TRUE(form->CheckDataVersion(false));
        // Only versions above 11.0.0 reset the cloud line: 11.0.0 keeps 3, while 11.0.1, 11.1.0
        // and 12.0.0 give 0.
        EXPECT_EQ(value(f, "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), c.later ? "0" : "3");
        const TDateTime when = date::encode(2025, 6, 30) + date::encodeTime(14, 5, 9);
        EXPECT_TRUE(form->UpdateCloudTime(when));
        // Casting a NULL CLOUD_TIME yields an empty result, so older versions are expected to
        // leave the time unwritten.
        const std::string written = value(f, "SELECT CAST(CLOUD_TIME AS VARCHAR(30)) FROM ACCDEF1 WHERE REC=1");
        if (c.later)
            EXPECT_EQ(written.substr(0, 19), "2025-06-30 14:05:09");
        else
            EXPECT_EQ(written, "");
        // The form opens and closes its own connection, so it is closed again after every call.
        EXPECT_FALSE(form->IBDatabaseDAT.connected());
    }
    EXPECT_TRUE((*ui).boxes().empty());

    // A cloud line already 0 is not written again.
    exec(f, "CREATE TABLE TOUCHED (N INTEGER)");
    // The trigger counts every update of ACCDEF1; the version is still 12.0.0 from the last case,
    // so a nonzero cloud line is reset.
    exec(f, "CREATE TRIGGER ACCDEF1_TOUCHED FOR ACCDEF1 AFTER UPDATE AS BEGIN INSERT INTO TOUCHED VALUES (1); END");
    exec(f, "UPDATE ACCDEF1 SET CLOUD_LINE=0 WHERE REC=1");
    // The counter is emptied after the setup update, so it counts only the form's own writes: none
    // when the line is already 0, one when it is 4.
    exec(f, "DELETE FROM TOUCHED");
    EXPECT_TRUE(form->CheckDataVersion(false));
    EXPECT_EQ(value(f, "SELECT COUNT(*) FROM TOUCHED"), "0");
    exec(f, "UPDATE ACCDEF1 SET CLOUD_LINE=4 WHERE REC=1");
    exec(f, "DELETE FROM TOUCHED");
    EXPECT_TRUE(form->CheckDataVersion(false));
    EXPECT_EQ(value(f, "SELECT COUNT(*) FROM TOUCHED"), "1");
}

TEST_F(DataTusinDataTest, ApprovedJournalsAndTheCombinedDataKind) {
    const std::string first = folder(1), second = folder(2);
    target(first);
    exec(first, "INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, SHONIN_OPCODE) VALUES (1, 1, 0, 1, 0)");
    exec(first, "INSERT INTO SIWAKE (REC, SWKREC, DELFLG, TAISHAKU, SHONIN_OPCODE) VALUES (2, 1, 0, 2, 0)");
    // Both rows have SHONIN_OPCODE 0, so nothing counts as approved until one row gets a nonzero
    // code.
    EXPECT_FALSE(form->HasApprovedJournals());
    exec(first, "UPDATE SIWAKE SET SHONIN_OPCODE=5 WHERE REC=2");
    EXPECT_TRUE(form->HasApprovedJournals());

    for (const auto& [f, kbn, count] : {std::tuple{first, "1", "3"}, std::tuple{second, "0", "0"}})
        for (const auto& [key, text] : {std::pair{"合算データ区分", kbn}, std::pair{"合算データ数", count}})
            exec(f, std::string("UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', '") +
                        key + "', '整数', '" + text + "') MATCHING (AGROUP, ACODE)");
    // Reading from the first set keeps its texts in FGassanKbn and FGassanCount; retargeting to
    // the second set and writing copies them there.
    EXPECT_EQ(form->ReadCombinedDataKind(), 1);
    EXPECT_EQ(form->FGassanKbn, "1");
    EXPECT_EQ(form->FGassanCount, "3");
    target(second);
    EXPECT_EQ(form->WriteCombinedDataKind(), 1);
    const auto text = [&](const char* key) {
        return value(second, std::string("SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='") + key + "'");
    };
    EXPECT_EQ(text("合算データ区分"), "1");
    EXPECT_EQ(text("合算データ数"), "3");
    EXPECT_TRUE((*ui).boxes().empty());

    // The second write fails: the first key keeps its value, the error is shown, the answer stays 1.
    exec(second, "CREATE EXCEPTION COUNT_REFUSED 'refused'");
    // The exception fires only when the count key is updated, so the kind key is written first and
    // the count write then fails.
    exec(second, "CREATE TRIGGER ACCREG_COUNT_REFUSED FOR ACCREG BEFORE UPDATE AS BEGIN "
                 "IF (NEW.ACODE = '合算データ数') THEN EXCEPTION COUNT_REFUSED; END");
    form->FGassanKbn = "2";
    form->FGassanCount = "5";
    (*ui).answer(mrOk);
    EXPECT_EQ(form->WriteCombinedDataKind(), 1);
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .textContains = "基本情報の取得に失敗しました。"}));
    // Although kind 2 was written before the refusal, the first key still reads 1, so the failed
    // second write leaves the first key at its earlier value.
    EXPECT_EQ(text("合算データ区分"), "1");
    EXPECT_EQ(text("合算データ数"), "3");
    EXPECT_FALSE(form->IBDatabaseDAT.connected());
}

TEST_F(DataTusinDataTest, CommunicationIdAndAFolderWithoutADatabase) {
    struct Case {
        const char *holder, *password, *box;
    } cases[] = {
        {"            ", "ABC123", "　\r\n通信IDが設定されてません。クラウドシェア設定で設定して下さい。\r\n "},
        {"ABCD12345678", "", "　\r\nパスワードが設定されてません。クラウドシェア設定で設定して下さい。\r\n "},
        {"ABCD12345678", "　 ", "　\r\nパスワードが設定されてません。クラウドシェア設定で設定して下さい。\r\n "},
        {"ABCD12345678", "ABC123", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        (*ui).clear();
        AccInf.WEB_HOLDER = c.holder;
        AccInf.PASWORD = c.password;
        if (*c.box)
            (*ui).answer(mrOk);
        EXPECT_EQ(form->CheckCloudShareID(), *c.box == '\0');
        if (*c.box)
            EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = c.box, .buttons = std::vector<int>{mrOk}}));
        else
            EXPECT_TRUE((*ui).boxes().empty());
    }

    (*ui).clear();
    const std::string empty = sysDir + "/0999";
    fs::create_directories(empty);
    // The target folder holds no rarev.uvu, so the version check cannot connect.
    target(empty);
    (*ui).answer(mrOk);
    EXPECT_FALSE(form->CheckDataVersion(false));
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error,
                               .textContains = "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                                               "使用中の可能性がありますので接続パスを確認して下さい。"}));
    // The failed connection is also logged to ErrFbAccess.log in the log folder set in SetUp; the
    // whole file is read and searched for the connection step's name.
    std::ifstream log(root + "/log/ErrFbAccess.log", std::ios::binary);
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("Bunsan DatConnected"), std::string::npos);
}

} // namespace
} // namespace zr
