// The copy and paste of data sets (F2) in the selection dialog, on the builder's catalogue with its
// combined data set: the marked source, the paste onto empty, other and combined rows and members,
// the refusals, and what a cut-off paste leaves for the start-up.
#include "worker_fixture.h"
#include "immutable_folder.h"
#include "common/data/release_as_ended.h"
#include "common/kill_runs.h"
#include "workers_seam.h"

#include "common/file_digest.h"
#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccModes.h"
#include "data/z5AppInfo.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuRules.h"
#include "platform/ini_file.h"
#include "platform/service.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
using test::fileSha256;

class DataCopyPasteTest : public WorkerTest<SeamWorkers> {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.TempFolder);
    }

    // The dialog with the row of Folder current and the grid focused.
    void open(const std::string& folder) {
        box = openSelectionAt([&](const TDataListRec& rec) { return rec.PASNAME == folder; });
        ASSERT_TRUE(box) << "no row for " << folder;
        box->activateWindow();
        box->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
        box->SetFKeyCaptions();
    }
    // Makes the row of Folder current (the first without a data set when Folder is empty); its folder.
    std::string moveTo(const std::string& folder) {
        TPerfectGrid& g = *box->PerfectGrid1;
        for (int r = 0; r < g.Rows(); ++r) {
            const TDataListRec* rec = box->RowRecord(r);
            if (!rec)
                continue;
            const bool wanted = folder.empty() ? !rec->PASNAME.empty() && rec->ENTTEXT.empty() &&
                                                     !fs::exists(rec->PASNAME + "/rarev.uvu")
                                               : rec->PASNAME == folder;
            if (wanted) {
                g.SetCurCell(r, 0);
                QCoreApplication::processEvents();
                box->SetFKeyCaptions();
                return rec->PASNAME;
            }
        }
        ADD_FAILURE() << "no row for " << folder;
        return {};
    }
    void f2() {
        QTest::keyClick(box->PerfectGrid1, Qt::Key_F2);
        QCoreApplication::processEvents();
    }
    void esc() { QTest::keyClick(box->PerfectGrid1, Qt::Key_Escape); }
    // Marks Source and pastes it onto the row of Target.
    std::string paste(const std::string& source, const std::string& target) {
        open(source);
        f2();
        if (mode == 0) {   // through the server the catalogue's lock marks the work, not the status file
            EXPECT_EQ(status(source), "6");
        }
        const std::string folder = moveTo(target);
        f2();
        return folder;
    }
    std::string status(const std::string& folder) {
        return IniFile(folder + "/vqacc.ini").readString("DATASTS", "STATUS", "");
    }
    std::string ini(const std::string& folder, const char* section, const char* key) {
        return IniFile(folder + "/vqacc.ini").readString(section, key, "");
    }
    std::string catalogue(const std::string& folder, const char* column) {
        return value(std::string("SELECT ") + column + " FROM DATALIST WHERE PASNAME='" + folder + "'");
    }
    std::string accdef(const std::string& folder, const char* column) {
        return test::QueryOnDatabase(dbName(folder), std::string("SELECT ") + column + " FROM ACCDEF1 WHERE REC=1");
    }
    std::string dbName(const std::string& folder) {
        const std::string db = folder + "/rarev.uvu";
        return mode == 0 ? db : SysDef.HostName + ":" + db;
    }
    // Hidden work entries left directly in Folder.
    std::vector<std::string> hidden(const std::string& folder) {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (dataswap::ParseWorkName(e.path().filename().string()))
                found.push_back(e.path().string());
        return found;
    }
    // What a target holds: its data set (an attachment rewrites the database file's header, so its
    // bytes are no measure) and its status file byte for byte.
    std::string digest(const std::string& folder) {
        return accdef(folder, "SHOUGOU") + "|" + accdef(folder, "ENTTEXT") + "|" +
               test::QueryOnDatabase(dbName(folder), "SELECT COUNT(*) FROM KS_SISAN") + "|" +
               (fs::exists(folder + "/vqacc.ini") ? fileSha256(folder + "/vqacc.ini") : "-");
    }

    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
};

// The first press marks the source ("コピー中", the paste caption and hint); Esc releases it.
TEST_F(DataCopyPasteTest, TheFirstPressMarksTheSourceAndEscReleasesIt) {
    const std::string name = catalogue(corp12, "ENTTEXT");
    open(corp12);
    f2();
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(status(corp12), "6");
    EXPECT_EQ(box->CopyPending, 1);
    EXPECT_EQ(box->FKey(2)->CaptionA.Caption(), "F2:貼り付け");
    EXPECT_EQ(box->HintArea->toPlainText().toStdString().rfind("貼り付け先を選択して［F2］を押します。", 0), 0u)
        << box->HintArea->toPlainText().toStdString();
    EXPECT_EQ(box->CopySourceRec.ENTTEXT, sentakurules::CopyName(name));
    EXPECT_EQ(box->CopySourceRec.DISPNAME, sentakurules::CopyName(name));
    esc();
    EXPECT_EQ(status(corp12), "1");
    EXPECT_EQ(box->CopyPending, 0);
    EXPECT_EQ(box->FKey(2)->CaptionA.Caption(), "F2:コピー");
    EXPECT_TRUE(box->isVisible());
}

// A paste onto an empty row: the folder holds the source's data set under the copy's name with the
// source's locks, free; the row shows it; the source is free again and nothing hidden is left.
TEST_F(DataCopyPasteTest, APasteOntoAnEmptyRowMakesTheNamedCopy) {
    exec("UPDATE DATALIST SET UPDATE_LOCK=1, READ_ONLY=1 WHERE PASNAME='" + corp12 + "'");
    const std::string name = sentakurules::CopyName(catalogue(corp12, "ENTTEXT"));
    const std::string company = accdef(corp12, "SHOUGOU");
    const std::string target = paste(corp12, "");
    ASSERT_FALSE(target.empty());
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().size();
    EXPECT_FALSE(box->xAnimeProgressDialog1->Showing());
    EXPECT_TRUE(fs::exists(target + "/rarev.uvu"));
    EXPECT_EQ(status(target), "1");
    EXPECT_EQ(ini(target, "DATAINFO", "DATALISTNAME"), name);
    EXPECT_EQ(accdef(target, "SHOUGOU"), company);
    EXPECT_EQ(accdef(target, "ENTTEXT"), name);
    EXPECT_EQ(accdef(target, "DATALOCK"), "1");
    EXPECT_EQ(accdef(target, "READ_ONLY"), "1");
    EXPECT_EQ(catalogue(target, "ENTTEXT"), name);
    EXPECT_EQ(catalogue(target, "DATA_STATUS"), "0");
    EXPECT_EQ(catalogue(target, "UPDATE_LOCK"), "1");
    EXPECT_EQ(box->PerfectGrid1->CellText(box->PerfectGrid1->CurRow(), sentakucol::Name), name);
    EXPECT_EQ(status(corp12), "1");
    EXPECT_EQ(box->CopyPending, 0);
    EXPECT_EQ(hidden(sysDir), std::vector<std::string>{});
    EXPECT_EQ(accdef(corp12, "ENTTEXT"), catalogue(corp12, "ENTTEXT"));
}

// Everything the paste writes into the copy's database is written by the copy's preparation, while it
// still has its work name: after it took the target's place the paste and the reading of its information
// write nothing there (a write cut off by a kill left a page that the data check reports as damage).
TEST_F(DataCopyPasteTest, ThePastedDatabaseIsWrittenOnlyBeforeItTakesTheTargetsPlace) {
    const std::string target = paste(corp12, "");
    ASSERT_FALSE(target.empty());
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().size();
    // The record versions of the rows the paste may write: those above the source's newest came into
    // the copy after it was taken, and one transaction, the preparation's, wrote them all.
    const std::string versions = "(SELECT RDB$RECORD_VERSION V FROM ACCDEF1 UNION ALL SELECT RDB$RECORD_VERSION FROM ACCREG)";
    const std::string taken = test::QueryOnDatabase(dbName(corp12), "SELECT MAX(V) FROM " + versions + " R");
    ASSERT_FALSE(taken.empty());
    const std::string db = target + "/rarev.uvu";
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(DISTINCT V) FROM " + versions + " R WHERE V > " + taken), "1");
    EXPECT_EQ(test::QueryOnDatabase(db, "SELECT COUNT(*) FROM ACCDEF1 WHERE REC=1 AND RDB$RECORD_VERSION > " + taken),
              "1");
    // The settings its information read takes are there already, so that the read writes none.
    for (const TTypedSetting* setting : DataInfoSettings)
        EXPECT_EQ(test::QueryOnDatabase(db, std::string("SELECT COUNT(*) FROM ACCREG WHERE AGROUP='") +
                                                setting->Group + "' AND ACODE='" + setting->Key + "'"),
                  "1")
            << setting->Key;
}

// The refusals of a target: each with its box (or none), the source free again and the target's files
// as they were.
TEST_F(DataCopyPasteTest, RefusedTargetsAreLeftAsTheyWere) {
    const std::string member1 = combined + "/001", member2 = combined + "/002";
    const std::string inner = corp12 + "/inner";
    struct Case {
        const char* label;
        std::string source, target;
        std::function<void()> before;
        std::string text;   // the one box; empty: none
    };
    const std::vector<Case> cases{
        {"the source row itself", corp12, corp12, [] {}, ""},
        {"a cloud-share target in cloud mode", corp12, corp11,
         [&] {
             RunMode = rmAccounting;
             box->RowRecord(box->PerfectGrid1->CurRow())->CLOUD = 1;
         },
         sentakurules::kPasteCloudRefusal},
        {"a member onto a member of its own block", member1, member2, [] {}, sentakurules::kPasteSameBlockRefusal},
        {"a target inside the source folder", corp12, inner, [] {}, sentakurules::kPasteInsideSource},
    };
    // A catalogue row whose folder lies inside corp12.
    const std::string spare = value("SELECT MIN(REC) FROM DATALIST WHERE ENTTEXT IS NULL OR ENTTEXT=''");
    exec("UPDATE DATALIST SET PASNAME='" + inner + "' WHERE REC=" + spare);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const std::string was = fs::exists(c.target + "/rarev.uvu") ? digest(c.target) : "";
        open(c.source);
        f2();
        ASSERT_EQ(status(c.source), "6");
        moveTo(c.target);
        c.before();
        if (!c.text.empty())
            ui->answer(mrOk);
        f2();
        if (c.text.empty())
            EXPECT_TRUE(ui->boxes().empty());
        else
            EXPECT_TRUE(IsOneBox(*ui, {.text = c.text}));
        EXPECT_EQ(status(c.source), "1");
        EXPECT_EQ(box->CopyPending, 0);
        if (!was.empty()) {
            EXPECT_EQ(digest(c.target), was);
        } else {
            EXPECT_FALSE(fs::exists(c.target + "/rarev.uvu"));
            EXPECT_FALSE(fs::exists(c.target + "/vqacc.ini"));
        }
        EXPECT_EQ(hidden(sysDir), std::vector<std::string>{});
        EXPECT_EQ(hidden(corp12), std::vector<std::string>{});
        box.reset();
        RunMode = 0;
    }
}

// A combined source with a damaged member is no copy source, from its main row or from a healthy
// member's row: the three lines, nothing marked.
TEST_F(DataCopyPasteTest, ACombinedSourceWithADamagedMemberIsRefused) {
    for (const std::string& row : {combined, combined + "/001"}) {
        SCOPED_TRACE(row);
        ui->clear();
        ui->answer(mrOk);
        open(row);
        // Member 002, as the list found it: damaged.
        const TSentakuRowRef ref = *box->RowRef(box->PerfectGrid1->CurRow());
        ASSERT_GE(box->DataList[static_cast<std::size_t>(ref.Entry)].CHILDLIST.size(), 2u);
        box->DataList[static_cast<std::size_t>(ref.Entry)].CHILDLIST[1].DATA_STATUS = 1;
        f2();
        EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                                   .text = std::string(sentakurules::kCopyDamagedMemberLines[0]) + "\r" +
                                           sentakurules::kCopyDamagedMemberLines[1] + "\r" +
                                           sentakurules::kCopyDamagedMemberLines[2]}));
        EXPECT_EQ(box->CopyPending, 0);
        EXPECT_EQ(status(row), "1");
        EXPECT_EQ(box->FKey(2)->CaptionA.Caption(), "F2:コピー");
        box.reset();
    }
}

// Another company's data set as the target: the collation box says "貼り付け"; Cancel leaves it byte for
// byte, OK pastes. A damaged target asks once instead.
TEST_F(DataCopyPasteTest, AnotherCompanysTargetIsOverwrittenOnlyWhenTheOperatorAgrees) {
    const std::string theirs = accdef(corp12, "SHOUGOU");
    const std::string ours = accdef(corp11, "SHOUGOU");
    ASSERT_NE(theirs, ours);
    struct Case {
        const char* label;
        bool damaged;
        int answer;
    };
    for (const Case& c : {Case{"collation, cancelled", false, mrCancel}, Case{"damaged, cancelled", true, mrCancel},
                          Case{"collation, agreed", false, mrOk}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        if (c.damaged)
            IniFile(corp11 + "/vqacc.ini").writeString("DATASTS", "STATUS", "10");
        const std::string was = digest(corp11);
        ui->answer(c.answer);
        paste(corp12, corp11);
        ASSERT_FALSE(ui->boxes().empty());
        const RecordedBox& asked = ui->boxes()[0];
        if (c.damaged) {
            EXPECT_EQ(asked.text, std::string(sentakurules::kPasteDamagedQuestion) + "\rよろしいですか？");
        } else {
            EXPECT_EQ(asked.messageInfo.Caption, "データ照合チェックの結果");
            EXPECT_EQ(asked.messageInfo.AgreeText, "データ貼り付け処理の続行に同意します。");
            ASSERT_GE(asked.messageInfo.Details.size(), 3u);
            EXPECT_EQ(asked.messageInfo.Details[1], "　【貼り付け元】：" + theirs);
            EXPECT_EQ(asked.messageInfo.Details[2], "　【貼り付け先】：" + ours);
        }
        EXPECT_EQ(status(corp12), "1");
        if (c.answer == mrCancel) {
            EXPECT_EQ(digest(corp11), was);
        } else {
            EXPECT_EQ(accdef(corp11, "SHOUGOU"), theirs);
            EXPECT_EQ(status(corp11), "1");
        }
        box.reset();
        IniFile(corp11 + "/vqacc.ini").writeString("DATASTS", "STATUS", "1");
    }
}

// The combined data set pasted onto an empty row brings its members, listed under the new entry with its
// REC and paths; pasted again onto that row, the row's old members go and the source's come. Onto a
// distributed member only the member's database is replaced.
TEST_F(DataCopyPasteTest, ACombinedCopyBringsItsMembersAndAMemberTakesOnlyTheDatabase) {
    const std::string target = paste(combined, "");
    ASSERT_FALSE(target.empty());
    const std::string rec = catalogue(target, "REC");
    const auto members = [&] {
        return rows("SELECT PASNAME FROM CHILD_DATALIST WHERE REC=" + rec + " ORDER BY PASNAME");
    };
    EXPECT_EQ(members(), (std::vector<std::string>{target + "/001", target + "/002"}));
    EXPECT_TRUE(fs::exists(target + "/001/rarev.uvu"));
    EXPECT_EQ(catalogue(target, "GASSAN"), "1");
    box.reset();

    // A member of the row's own that the source does not have.
    fs::copy(target + "/001", target + "/003", fs::copy_options::recursive);
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME) SELECT REC, 3, GROUPID, ENTTEXT, '" +
         target + "/003' FROM CHILD_DATALIST WHERE REC=" + rec + " AND ROWNO=1");
    ui->answer(mrOk);   // a collation box, should one come
    paste(combined, target);
    EXPECT_FALSE(fs::exists(target + "/003"));
    EXPECT_EQ(members(), (std::vector<std::string>{target + "/001", target + "/002"}));
    EXPECT_EQ(test::QueryOnDatabase(dbName(target), "SELECT ATEXT FROM ACCREG WHERE ACODE='合算データ区分'"), "1");
    EXPECT_EQ(hidden(sysDir), std::vector<std::string>{});
    box.reset();

    // corp12 onto member 001: its database only, the member's kind kept.
    const std::string member = combined + "/001";
    fs::create_directories(member + "/keep");
    std::ofstream(member + "/keep/file.txt") << "stays";
    ui->clear();
    ui->answer(mrOk);   // the collation box: agreed
    open(corp12);
    f2();
    TPerfectGrid& g = *box->PerfectGrid1;
    for (int r = 0; r < g.Rows(); ++r)
        if (const TDataListRec* m = box->RowRecord(r); m && m->PASNAME == member && g.CellValue(r, sentakucol::Gassan) == 10)
            g.SetCurCell(r, 0);
    box->SetFKeyCaptions();
    f2();
    EXPECT_EQ(accdef(member, "SHOUGOU"), accdef(corp12, "SHOUGOU"));
    EXPECT_EQ(test::QueryOnDatabase(dbName(member), "SELECT ATEXT FROM ACCREG WHERE ACODE='合算データ区分'"), "10");
    EXPECT_TRUE(fs::exists(member + "/keep/file.txt"));
    EXPECT_EQ(hidden(member), std::vector<std::string>{});
    EXPECT_EQ(status(corp12), "1");
}

// A data set that shares a cloud area, pasted: the copy names no area, in its database and its status
// file; the source keeps its own.
TEST_F(DataCopyPasteTest, ThePastedCopyOfACloudShareDataSetSharesNoArea) {
    test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
    IniFile(corp12 + "/vqacc.ini").writeString("DATAINFO", "CLOUD_SHARE", "1");
    const std::string target = paste(corp12, "");
    ASSERT_FALSE(target.empty());
    EXPECT_EQ(accdef(target, "CLOUD_LINE"), "0");
    EXPECT_EQ(ini(target, "DATAINFO", "CLOUD_SHARE"), "0");
    EXPECT_EQ(catalogue(target, "CLOUD"), "0");
    EXPECT_EQ(accdef(corp12, "CLOUD_LINE"), "3");
}

// A data set of a cloud area as the copy source: the copy step fetches it from the membership service
// (the area's data is as current as the data set, so nothing is downloaded) and releases the area
// again, once each; the paste sends nothing there, and the copy names no area.
TEST_F(DataCopyPasteTest, TheCopyStepFetchesAndReleasesACloudShareSourceOnce) {
    ZR_REQUIRE_NETFAKES();
    const z5AppInfo::TAppInfoRec savedAppInfo = z5AppInfo::AppInfo;
    const std::string id = "CP" + net::testenv::uniqueToken();
    struct Restore {
        z5AppInfo::TAppInfoRec info;
        std::string id;
        ~Restore() {
            z5AppInfo::AppInfo = info;
            net::testenv::forgetMemberIds({id});
        }
    } restore{savedAppInfo, id};
    z5AppInfo::AppInfo.TusinServer = "127.0.0.1:" + net::testenv::fake("ZR_NET_HTTPS_PORT");
    z5AppInfo::AppInfo.TlsCAFile = net::testenv::fake("ZR_NET_CA_FILE");
    z5AppInfo::AppInfo.NetReadTimeout = 10;
    const char* sent = "2024/05/01 10:00:00";
    net::testenv::changeMemberIds([&](QJsonObject& ids) {
        ids[QString::fromStdString(id)] = QJsonObject{
            {"relay_password", "relay-pw"},
            {"now", "2024/06/01 09:30:15"},
            {"areas", QJsonObject{{"3", QJsonObject{{"name", "ザルミ商事"}, {"term", "5"}, {"start", "2024/04/01"},
                                                    {"end", "2025/03/31"}, {"send_time", sent},
                                                    {"receive_time", "0000/00/00 00:00:00"}, {"password", "abc123"},
                                                    {"version", "1200"}, {"share", "1"}}}}},
            {"overrides", QJsonObject{}}};
    });
    test::ExecOnDatabase(corp12 + "/rarev.uvu", "UPDATE ACCDEF1 SET WEB_HOLDER='" + id + "', PASWORD='abc123" +
                                                    "', CLOUD_LINE=3, CLOUD_TIME='2024-05-01 10:00:00.3000' WHERE REC=1");
    exec("UPDATE DATALIST SET CLOUD=1 WHERE PASNAME='" + corp12 + "'");
    const auto area = [&] {
        QFile file(QString::fromStdString(net::testenv::fake("ZR_NET_MEMBER_STATE")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll())
            .object()["ids"].toObject()[QString::fromStdString(id)].toObject()["areas"].toObject()["3"].toObject();
    };
    // The request codes the fake logged for the ID, oldest first.
    const auto codes = [&] {
        std::vector<std::string> found;
        for (const QJsonObject& record : net::testenv::readLog(net::testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string line = record.value("request").toString().toStdString();
            const std::string key = "&sFName=" + id;
            const auto at = line.find(key);
            if (at == std::string::npos || (line[at + key.size()] != '&' && line[at + key.size()] != ' '))
                continue;
            found.push_back(line.substr(line.find("Scode=") + 6, 4));
        }
        return found;
    };

    open(corp12);
    ASSERT_EQ(box->RowRecord(box->PerfectGrid1->CurRow())->CLOUD, 1);
    f2();
    EXPECT_EQ(box->CopyPending, 1);
    // The fetch (the area list, the start of the work) and the release.
    EXPECT_EQ(codes(), (std::vector<std::string>{"1723", "1833", "1730"}));
    const std::string target = moveTo("");
    ASSERT_FALSE(target.empty());
    f2();
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().size();
    EXPECT_EQ(codes().size(), 3u);
    EXPECT_EQ(area().value("send_time").toString().toStdString(), sent);
    EXPECT_EQ(area().value("share").toString().toStdString(), "1");
    EXPECT_EQ(accdef(target, "SHOUGOU"), accdef(corp12, "SHOUGOU"));
    EXPECT_EQ(accdef(target, "CLOUD_LINE"), "0");
    EXPECT_EQ(ini(target, "DATAINFO", "CLOUD_SHARE"), "0");
    EXPECT_EQ(catalogue(target, "CLOUD"), "0");
    EXPECT_EQ(accdef(corp12, "CLOUD_LINE"), "3");
    EXPECT_EQ(status(corp12), "1");
}

// ---- client/server ----------------------------------------------------------------------------------

// A client of the test server: the data root in the server's data area, its work area the server's.
class DataCopyPasteServerTest : public DataCopyPasteTest {
protected:
    void SetUp() override {
        server = std::make_unique<ServerAreaPlaces>("copy");
        ASSERT_FALSE(server->rootParent.empty());
        rootParent = server->rootParent;
        mode = 1;
        DataCopyPasteTest::SetUp();
        SysDef.BackupWorkFolder = server->workFolder;
    }
    void TearDown() override {
        DataCopyPasteTest::TearDown();
        server.reset();
    }
    std::unique_ptr<ServerAreaPlaces> server;
};

// The copy runs as the thread's copy (mode 2) from the source's database to the target's through the
// operator's backup file in the server work folder, the target row held by the operator meanwhile and
// the thread looked at every 500 ms.
TEST_F(DataCopyPasteServerTest, APasteThroughTheServerCopiesTheDatabaseWithTheThread) {
    test::ExecOnDatabase(dbName(corp12), "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
    const std::string name = sentakurules::CopyName(catalogue(corp12, "ENTTEXT"));
    struct Run {
        int mode, remote, replace;
        std::string host, from, to, backup, proc, lock;
    };
    std::vector<Run> runs;
    std::string target;
    open(corp12);
    workers->beforeRun = [&](TBackupRestoreThread& t) {
        runs.push_back({t.Mode, t.RemoteMode, t.ReplaceMode, t.HostName, t.DatabaseFile, t.TargetFile, t.BackupFile,
                        t.ProcName, catalogue(target, "DATALOCK")});
    };
    f2();
    target = moveTo("");
    ASSERT_FALSE(target.empty());
    f2();
    EXPECT_TRUE(ui->boxes().empty()) << ui->boxes().size();
    ASSERT_EQ(runs.size(), 1u);
    const Run& r = runs[0];
    EXPECT_EQ(r.mode, 2);
    EXPECT_EQ(r.remote, 0);
    EXPECT_EQ(r.replace, 1);
    EXPECT_EQ(r.host, SysDef.HostName);
    EXPECT_EQ(r.from, corp12 + "/rarev.uvu");
    EXPECT_EQ(r.to, target + "/rarev.uvu");
    EXPECT_EQ(r.backup, server->workFolder + "/vqacc.10");
    EXPECT_EQ(r.proc, "データ選択");
    EXPECT_EQ(r.lock, "10");
    EXPECT_EQ(workers->pollsMs, std::vector<std::int32_t>{500});
    EXPECT_EQ(catalogue(target, "DATALOCK"), "0");
    EXPECT_EQ(accdef(target, "SHOUGOU"), accdef(corp12, "SHOUGOU"));
    EXPECT_EQ(accdef(target, "ENTTEXT"), name);
    EXPECT_EQ(accdef(target, "CLOUD_LINE"), "0");
    EXPECT_EQ(catalogue(target, "ENTTEXT"), name);
    EXPECT_EQ(catalogue(target, "DATA_STATUS"), "0");
    EXPECT_EQ(accdef(corp12, "CLOUD_LINE"), "3");
}

// The status file the target's folder on the server holds names the pasted copy afterwards, as the
// stand-alone paste leaves its own: the copy's summary under its name, its locks, free, every other line
// as it was.
TEST_F(DataCopyPasteServerTest, TheStatusFileOnTheServerNamesThePastedCopy) {
    const std::string statusFile = corp11 + "/vqacc.ini";
    ASSERT_TRUE(fs::exists(statusFile));
    IniFile(statusFile).writeString("OTHER", "KEEP", "1");
    exec("UPDATE DATALIST SET UPDATE_LOCK=1, READ_ONLY=1 WHERE PASNAME='" + corp12 + "'");
    const std::string name = sentakurules::CopyName(catalogue(corp12, "ENTTEXT"));
    const std::string theirs = accdef(corp12, "SHOUGOU");
    ASSERT_EQ(ini(corp11, "DATAINFO", "SHOUGOU"), accdef(corp11, "SHOUGOU"));
    ASSERT_NE(accdef(corp11, "SHOUGOU"), theirs);
    ui->answer(mrOk);   // the collation box: agreed
    paste(corp12, corp11);
    ASSERT_EQ(accdef(corp11, "SHOUGOU"), theirs);
    struct Key {
        const char* section;
        const char* key;
        std::string value;
    } keys[] = {
        {"DATAINFO", "SHOUGOU", theirs},
        {"DATAINFO", "DATALISTNAME", name},
        {"DATAINFO", "CODE", accdef(corp11, "SCODE1")},
        {"DATASTS", "STATUS", "1"},
        {"DATASTS", "UPDATE_LOCK", "1"},
        {"DATASTS", "READ_ONLY", "1"},
        {"OTHER", "KEEP", "1"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(std::string(k.section) + "." + k.key);
        EXPECT_EQ(IniFile(statusFile).readString(k.section, k.key, "(none)"), k.value);
    }
    EXPECT_EQ(catalogue(corp11, "ENTTEXT"), name);
    EXPECT_FALSE(IniFile(statusFile).valueExists("DATASTS", "OPCODE"));
}

// A copy the thread cannot make (its backup file cannot be written in the server work folder): the
// thread's report, the target keeps its data set, name and locks, nothing held.
TEST_F(DataCopyPasteServerTest, AFailedCopyKeepsTheTargetAndShowsTheThreadsReport) {
    struct Case {
        const char* label;
        std::function<std::unique_ptr<ImmutableFolder>()> spoil;   // the work folder made unusable
    };
    const std::vector<Case> cases{
        {"a file where the work folder should be",
         [&] {
             fs::remove_all(server->workFolder);
             std::ofstream(server->workFolder) << "not a folder";
             return nullptr;
         }},
        // Read-only to the server itself, which runs as root here.
        {"a read-only work folder",
         [&] {
             fs::create_directories(server->workFolder);
             return std::make_unique<ImmutableFolder>(server->workFolder);
         }},
    };
    exec("UPDATE DATALIST SET UPDATE_LOCK=1 WHERE PASNAME='" + corp12 + "'");
    const std::string before = digest(corp11);
    const std::string name = catalogue(corp11, "ENTTEXT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const auto spoilt = c.spoil();
        if (spoilt && !spoilt->set())
            GTEST_SKIP() << "folders cannot be made immutable here";
        // The collation box (agreed), the engine's report of the backup it cannot write, the warning.
        ui->answer(mrOk).answer(mrOk).answer(mrYes);
        paste(corp12, corp11);
        ASSERT_EQ(ui->boxes().size(), 3u);
        const std::string report = ui->boxes()[1].text;
        EXPECT_NE(report.find("データベースのバックアップに失敗しました。"), std::string::npos) << report;
        EXPECT_NE(report.find(server->workFolder + "/vqacc.10"), std::string::npos) << report;
        const RecordedBox& warning = ui->boxes()[2];
        EXPECT_EQ(warning.type, MsgDlgType::Warning);
        EXPECT_EQ(warning.text, "データのコピーに失敗しました。\r貼り付け処理を中止しました。");
        EXPECT_EQ(digest(corp11), before);
        EXPECT_EQ(catalogue(corp11, "ENTTEXT"), name);
        EXPECT_EQ(catalogue(corp11, "UPDATE_LOCK"), "0");
        EXPECT_EQ(catalogue(corp11, "DATALOCK"), "0");
        EXPECT_EQ(status(corp12), "1");
        box.reset();
        if (!spoilt)
            fs::remove(server->workFolder);
    }
}

// Another operator's data set: as a target it is refused; as a source it is copied only when the
// operator says so.
TEST_F(DataCopyPasteServerTest, AnotherOperatorsDataSetIsNoTargetAndASourceOnlyWhenConfirmed) {
    fb::Database other;
    test::SetTestDatabase(other, dbName(corp11));
    ASSERT_NO_THROW(other.connect());
    const std::string before = digest(corp11);
    ui->answer(mrOk);
    paste(corp12, corp11);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = sentakurules::kPasteInUseRefusal}));
    EXPECT_EQ(status(corp12), "1");
    box.reset();

    ui->clear();
    ui->answer(mrCancel);
    open(corp11);
    f2();
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = sentakurules::kCopyInUseQuestion}));
    EXPECT_EQ(box->CopyPending, 0);
    EXPECT_EQ(box->FKey(2)->CaptionA.Caption(), "F2:コピー");
    other.disconnect();
    EXPECT_EQ(digest(corp11), before);
}

// ---- killed at any moment ----------------------------------------------------------------------------

// A paste run in a child process on a data root this test made and killed at points spread over the
// whole run. After each kill and the next start-up the target's folder holds its own data set or the
// named copy, whole, with its status file, free, without a cloud-share line; a combined target keeps
// its members with its own data set and has none beside the copy; nothing hidden is left and the source
// is free.
template <class Base>
class PasteKill : public Base {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_PASTE_CHILD_ROOT"))
            this->givenRoot = given;
        Base::SetUp();
    }
    void release() { ReleaseAsEnded(this->box); }

    // The child's part: the source named by the parent pasted onto the target named, agreed to.
    void childPaste() {
        const char* source = std::getenv("ZR_PASTE_CHILD_SOURCE");
        const char* target = std::getenv("ZR_PASTE_CHILD_TARGET");
        if (!source || !target || this->givenRoot.empty())
            GTEST_SKIP() << "runs only as the child of a paste kill test";
        this->open(source);
        this->f2();
        this->moveTo(target);
        this->ui->answer(mrOk);   // the collation box: agreed
        std::fputs("PASTING\n", stdout);
        std::fflush(stdout);
        this->f2();
        std::printf("RESULT %d\n", this->accdef(target, "ENTTEXT") == this->box->CopySourceRec.ENTTEXT ? 1 : 0);
        std::fflush(stdout);
    }

    struct Paste {
        std::string source, target;
        bool combinedTarget = false;   // the target has members of its own, and so has the source
    };
    // Each paste run by Child (the test that calls childPaste), Runs killed runs each (ZR_KILL_RUNS sets
    // another number for a long hunt).
    void killRuns(const char* Child, const std::vector<Paste>& Pastes, int Runs) {
        test::ExecOnDatabase(this->dbName(this->corp12), "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
        IniFile(this->corp12 + "/vqacc.ini").writeString("DATAINFO", "CLOUD_SHARE", "1");
        release();
        const auto reset = PutBackAsNow(this->tmp.path().toStdString(), {this->root});
        QTemporaryDir locks;
        int started = 0;
        for (const Paste& p : Pastes) {
            const std::string& target = p.target;
            SCOPED_TRACE(p.source + " onto " + target);
            reset();
            ASSERT_TRUE(this->connect(this->mode));
            const std::string oldName = this->accdef(target, "ENTTEXT");
            const std::string oldCompany = this->accdef(target, "SHOUGOU");
            const std::string newName = sentakurules::CopyName(this->catalogue(p.source, "ENTTEXT"));
            const std::string newCompany = this->accdef(p.source, "SHOUGOU");
            release();
            KillRuns runs;
            runs.reset = reset;
            runs.start = [&](test::RaceChild& child) {
                auto env =
                    test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
                env.insert("ZR_PASTE_CHILD_ROOT", QString::fromStdString(this->root));
                env.insert("ZR_PASTE_CHILD_SOURCE", QString::fromStdString(p.source));
                env.insert("ZR_PASTE_CHILD_TARGET", QString::fromStdString(target));
                return child.start(env, Child, "PASTING");
            };
            runs.afterKill = [&] {
                // The next start of the program.
                ASSERT_TRUE(this->connect(this->mode));
                DM->RecoverRestores();
                std::string name;
                ASSERT_NO_THROW(name = this->accdef(target, "ENTTEXT")) << "the target's data set does not open";
                const std::string company = this->accdef(target, "SHOUGOU");
                const bool old = name == oldName;
                EXPECT_TRUE(old ? company == oldCompany : name == newName && company == newCompany) << name << company;
                // The catalogue row names the data set its folder holds.
                EXPECT_EQ(this->catalogue(target, "ENTTEXT"), name);
                EXPECT_EQ(this->catalogue(target, "SHOUGOU"), company);
                if (this->mode == 0) {
                    EXPECT_EQ(DM->ValidateFDB(ProtocolLocal, "", target + "/rarev.uvu"), TValidateResult::Sound)
                        << test::ValidationReport(target + "/rarev.uvu");
                } else {
                    // A hold the killed paste left is released through the lock column.
                    const std::string lock = this->catalogue(target, "DATALOCK");
                    EXPECT_TRUE(lock == "0" || lock == "10") << lock;
                }
                EXPECT_TRUE(fs::exists(target + "/vqacc.ini"));
                EXPECT_EQ(this->status(target), "1");
                EXPECT_EQ(this->accdef(target, "CLOUD_LINE"), "0");
                EXPECT_NE(this->ini(target, "DATAINFO", "CLOUD_SHARE"), "1");
                if (!old && this->mode == 0) {
                    EXPECT_EQ(this->ini(target, "DATAINFO", "DATALISTNAME"), newName);
                }
                if (p.combinedTarget) {
                    // The target's own members or the source's, whole and listed under the target.
                    for (const char* m : {"/001", "/002"})
                        EXPECT_EQ(this->accdef(target + m, "SHOUGOU"), this->accdef(this->combined + m, "SHOUGOU")) << m;
                    EXPECT_EQ(this->rows("SELECT C.PASNAME FROM CHILD_DATALIST C JOIN DATALIST D ON D.REC=C.REC WHERE "
                                         "D.PASNAME='" + target + "' ORDER BY C.PASNAME"),
                              (std::vector<std::string>{target + "/001", target + "/002"}));
                }
                EXPECT_EQ(this->status(p.source), "1");
                EXPECT_EQ(this->hidden(this->sysDir), std::vector<std::string>{});
                EXPECT_EQ(this->hidden(target), std::vector<std::string>{});
                this->open(target);
                release();
            };
            RunKilledAnywhere(runs, Runs);
            if (this->HasFailure())
                return;
        }
    }
};

using DataCopyPasteKillTest = PasteKill<DataCopyPasteTest>;

// Run only as the child of the test below.
TEST_F(DataCopyPasteKillTest, ChildPaste) { childPaste(); }

TEST_F(DataCopyPasteKillTest, APasteKilledAnywhereLeavesTheOldTargetOrTheWholeCopy) {
    // A second combined data set of another name and company, with members of its own.
    const std::string second = paste(combined, "");
    ASSERT_FALSE(second.empty());
    box.reset();
    test::ExecOnDatabase(second + "/rarev.uvu", "UPDATE ACCDEF1 SET SHOUGOU='第二合算', ENTTEXT='第二合算' WHERE REC=1");
    exec("UPDATE DATALIST SET SHOUGOU='第二合算', ENTTEXT='第二合算' WHERE PASNAME='" + second + "'");
    IniFile(second + "/vqacc.ini").writeString("DATAINFO", "DATALISTNAME", "第二合算");
    ASSERT_EQ(rows("SELECT COUNT(*) FROM CHILD_DATALIST C JOIN DATALIST D ON D.REC=C.REC WHERE D.PASNAME='" + second +
                   "'"),
              std::vector<std::string>{"2"});
    killRuns("DataCopyPasteKillTest.ChildPaste",
             {{corp12, corp11}, {combined, corp11}, {combined, second, true}}, 6);
}

// The same through the server: the thread's copy restores beside corp11's database and replaces it.
using DataCopyPasteServerKillTest = PasteKill<DataCopyPasteServerTest>;

// Run only as the child of the test below.
TEST_F(DataCopyPasteServerKillTest, ChildPaste) { childPaste(); }

TEST_F(DataCopyPasteServerKillTest, APasteThroughTheServerKilledAnywhereLeavesTheOldTargetOrTheWholeCopy) {
    killRuns("DataCopyPasteServerKillTest.ChildPaste", {{corp12, corp11}}, 6);
}

} // namespace
} // namespace zr::testcat
