// The data details dialog: its decisions as a table, and the dialog on copies of the builder's data
// sets (stand-alone, the embedded engine): what it shows, OK and its refusal, the F7 caption while a
// composition runs, the rebuild and a rebuild that fails after the copy, and the selection dialog's
// details command writing the new name to the catalogue, the status file and the data set.
#include "catalog_fixture.h"
#include "common/build_dirs.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction2.h"
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/z5DataSyosaiInfo.h"
#include "platform/fb/statement.h"
#include "ui/CorvelEdit.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"
#include "ui/xPlButton.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
using syosai::DecideSyosaiInfo;
using syosai::TSyosaiInput;

// Reads the whole file in binary mode, so two reads can be compared byte for byte.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The row and the status record carry the same company name, and the operator is 10. Each case
// changes only the fields it tests.
TSyosaiInput inputWith(std::int32_t status) {
    TSyosaiInput in;
    in.Row.SHOUGOU = "テスト商事";
    in.Info.STATUS = static_cast<byte>(status);
    in.Info.SHOUGOU = "テスト商事";
    in.OperatorCode = 10;
    return in;
}

} // namespace

// Each case gives the status, the connect mode, the status record's operator code and the
// all-facility right, and expects the visibility of OK and the clear box and whether the name can
// be edited.
TEST(SyosaiInfoRules, VisibilityOfOkAndTheClearBox) {
    struct Case {
        const char* name;
        std::int32_t status, connectMode, opcode;
        bool allSisetu;
        bool ok, clear, nameEditable;
    } cases[] = {
        {"free", 1, 0, 0, false, true, false, true},
        {"no data", 0, 0, 10, false, false, true, false},
        {"damaged", 10, 0, 10, false, false, false, false},
        {"in use, own code, stand-alone", 2, 0, 100000010, false, true, true, false},
        {"in use, other operator", 2, 0, 100000011, false, true, false, true},
        {"in use, other operator, all-facility right", 2, 0, 100000011, true, true, true, false},
        {"in use, client/server", 2, 1, 100000010, false, true, false, true},
        {"locked, client/server, own code", 3, 1, 100000010, false, true, true, false},
        {"state above 15", 20, 0, 100000010, false, true, true, false},
    };
    // The decision reads the global group; the cases named "own code" pair operator 10 with OPCODE
    // 100000010 under group 10000. The saved value is put back at the end, and because the checks
    // are EXPECTs that line is always reached.
    const auto saved = SysDef.GroupId;
    SysDef.GroupId = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSyosaiInput in = inputWith(c.status);
        in.ConnectMode = c.connectMode;
        in.Info.OPCODE = c.opcode;
        in.AllSisetu = c.allSisetu;
        const auto v = DecideSyosaiInfo(in);
        EXPECT_EQ(v.OkVisible, c.ok);
        EXPECT_EQ(v.ClearVisible, c.clear);
        EXPECT_EQ(v.NameEditable, c.nameEditable);
    }
    SysDef.GroupId = saved;
    // Stand-alone protects only state 1 (bit 1, 0b10). Connect mode 2 adds state 2, giving 0b110.
    EXPECT_EQ(DecideSyosaiInfo(inputWith(1)).ProtectedStates, std::bitset<16>(0b10));
    TSyosaiInput cs = inputWith(1);
    cs.ConnectMode = 2;
    EXPECT_EQ(DecideSyosaiInfo(cs).ProtectedStates, std::bitset<16>(0b110));
}

// A bare "F7:" caption means no rebuild is offered. The cases vary the dialog's share mode, the
// row's net-drive and shared-lock flags, the share status, the company name and whether a
// composition is running.
TEST(SyosaiInfoRules, RebuildIsOfferedForRowsHeldHere) {
    struct Case {
        const char* name;
        std::int32_t shareMode, netdrive, kyoyulock, shareStatus;
        const char* shougou;
        bool composing;
        const char* f7;
    } cases[] = {
        {"local row", 0, 0, 0, 1, "テスト商事", false, "F7:再構築"},
        {"local row taken", 0, 0, 1, 1, "テスト商事", false, "F7:"},
        {"shared row held here", 0, 1, 1, 1, "テスト商事", false, "F7:再構築"},
        {"shared row not held", 0, 1, 0, 1, "テスト商事", false, "F7:"},
        {"shared dialog, at home", 1, 1, 0, 1, "テスト商事", false, "F7:再構築"},
        {"shared dialog, taken out", 1, 1, 0, 2, "テスト商事", false, "F7:"},
        {"no company name", 0, 0, 0, 1, "", false, "F7:"},
        {"composition running", 0, 0, 0, 1, "テスト商事", true, "F7:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSyosaiInput in = inputWith(1);
        in.ShareMode = c.shareMode;
        in.Row.NETDRIVE = c.netdrive;
        in.Row.KYOYULOCK = c.kyoyulock;
        in.Row.SHOUGOU = c.shougou;
        in.Info.SHARE_STATUS = static_cast<byte>(c.shareStatus);
        in.Composing = c.composing;
        EXPECT_EQ(DecideSyosaiInfo(in).F7Caption, c.f7);
    }
}

TEST(SyosaiInfoRules, LabelsOfTheBasicInformation) {
    struct Kind {
        std::int32_t data, code;
        const char* name;
    } kinds[] = {{1, 1, "法人"},           {2, 1, "個人(一般)"}, {2, 2, "個人(不動産)"}, {2, 3, "個人(クリニック)"},
                 {2, 4, "個人(農業)"},     {3, 1, "医療法人"},   {9, 9, "設定なし"},     {1, 2, "設定なし"}};
    // The pairs (9,9) and (1,2) have no label of their own and fall back to the same text.
    for (const Kind& k : kinds)
        EXPECT_EQ(syosai::DataKbnName(k.data, k.code), k.name) << k.data << "," << k.code;

    TSyosaiInput in = inputWith(1);
    in.Info.NENDO = 12;
    in.Info.KISHU = "2024/04/01";
    in.Info.KIMATU = "2025/03/31";
    in.Info.BUMON = 1;
    in.Info.BUMONCNT = 3;
    in.Info.SITEN = 1;
    in.Info.SITENCNT = 2;
    in.Info.SIWAKE = 1234;
    in.Info.KANA = "ﾃｽﾄ";
    auto v = DecideSyosaiInfo(in);
    EXPECT_EQ(v.Nendo, "12期");
    EXPECT_EQ(v.Kikan, uAccFunction2::KikanToStr(uAccFunction2::StrToDateFixed("2024/04/01"),
                                                 uAccFunction2::StrToDateFixed("2025/03/31")));
    EXPECT_NE(v.Kikan.find("2024"), std::string::npos);
    EXPECT_EQ(v.Bumon, "損益のみに3部門設定");
    EXPECT_EQ(v.Siten, "2支店設定");
    EXPECT_EQ(v.Siwake, "1234件");
    // The input's ListName is empty here, so the company name is shown instead.
    EXPECT_EQ(v.ListName, "テスト商事") << "an empty list name shows the company name";
    in.Info.BUMON = 2;
    EXPECT_EQ(DecideSyosaiInfo(in).Bumon, "全科目に3部門設定");
    // Under status 3 the kana, department, branch and entry labels show "-", and the entry count
    // keeps its unit suffix.
    in.Info.STATUS = 3;
    v = DecideSyosaiInfo(in);
    EXPECT_EQ(v.Kana, "-");
    EXPECT_EQ(v.Bumon, "-");
    EXPECT_EQ(v.Siten, "-");
    EXPECT_EQ(v.Siwake, "-件");
    in.ListName = "本社分";
    EXPECT_EQ(DecideSyosaiInfo(in).ListName, "本社分");

    // A path under the data root is matched without regard to case (/Home/u/Data against
    // /home/u/data) and shown as the app title in brackets plus the rest. A path outside the root
    // is shown unchanged.
    EXPECT_EQ(syosai::DataPathText("/Home/u/Data/0001", "/home/u/data", "コルベル財務"), "[コルベル財務のデータ]/0001");
    EXPECT_EQ(syosai::DataPathText("/srv/other/0001", "/home/u/data", "コルベル財務"), "/srv/other/0001");
}

// ---- the dialog on real data sets -----------------------------------------------------------------

class SyosaiInfoBoxTest : public CatalogTest {
protected:
    // The temp folder must exist, because the rebuild puts its work files there.
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        SysDef.AppTitle = "コルベル財務";
        SysDef.TempFolder = root + "/temp";
        fs::create_directories(SysDef.TempFolder);
    }
    // The record number is padded to four digits, so REC 1 gives "<sysDir>/0001".
    std::string folder(int rec) const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", rec);
        return sysDir + "/" + buf;
    }
    TDataListRec rowOf(int rec) {
        auto ctl = newCtl(ConnectMode);
        TDataListRec r;
        r.REC = rec;
        r.PASNAME = folder(rec);
        // The company name and list name come from the catalogue row, as the selection dialog
        // would pass them.
        r.SHOUGOU = value("SELECT SHOUGOU FROM DATALIST WHERE REC=" + std::to_string(rec));
        r.ENTTEXT = value("SELECT ENTTEXT FROM DATALIST WHERE REC=" + std::to_string(rec));
        return r;
    }
    // The fields are filled before Setup(1), which reads them.
    template <class Box = TDataSyosaiInfoBox>
    std::unique_ptr<Box> dialogFor(int rec) {
        auto box = std::make_unique<Box>();
        box->DataRow = rowOf(rec);
        box->DataFolder = folder(rec);
        box->ListName = box->DataRow.ENTTEXT;
        box->Setup(1);
        return box;
    }
    // Reads the status file kept in the data set's folder, using the current connect mode as the
    // place.
    TDataInfomationRec statusOf(int rec) {
        TDataInfomation info;
        info.SetDataPlaceKbn(ConnectMode);
        TDataInfomationRec r;
        info.ReadDataInfo(folder(rec), r);
        return r;
    }
    // Opens the data set's own database, rarev.uvu, and returns the first column of the first row,
    // or "" if there is none.
    std::string dataSetValue(int rec, const std::string& sql) {
        std::string out;
        test::WithTestDatabase(folder(rec) + "/rarev.uvu", [&](fb::Database& db, fb::Transaction& t) {
            fb::Statement q(db, t);
            q.setSql(sql);
            q.open();
            out = q.eof() ? "" : q.field(0).asString();
            q.close();
        });
        return out;
    }
};

// Records 1, 3 and 4 of the builder are shown. Their numbers are single digits, so "000"+rec gives
// the folder name; for example, 3 gives "0003".
TEST_F(SyosaiInfoBoxTest, ShowsTheDataSetsOfTheBuilder) {
    ASSERT_TRUE(connect(0));
    struct Case {
        int rec;
        const char* kind;
    } cases[] = {{1, "法人"}, {3, "医療法人"}, {4, "個人(一般)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        auto box = dialogFor(c.rec);
        const TDataInfomationRec info = statusOf(c.rec);
        EXPECT_EQ(box->label("lblDataKbn")->text().toStdString(), c.kind);
        EXPECT_EQ(box->label("lblName")->text().toStdString(), info.SHOUGOU);
        EXPECT_FALSE(info.SHOUGOU.empty());
        EXPECT_EQ(box->label("lblNendo")->text().toStdString(), std::to_string(info.NENDO) + "期");
        EXPECT_EQ(box->label("lblSiwakeKensu")->text().toStdString(), std::to_string(info.SIWAKE) + "件");
        EXPECT_EQ(box->label("lblStatus")->text().toStdString(), "－");
        EXPECT_EQ(box->txtDataPath()->toPlainText().toStdString(),
                  "[コルベル財務のデータ]/data/000" + std::to_string(c.rec));
        // The hint holds the full folder, a '|' separator, then the help text that names the data
        // root.
        EXPECT_EQ(TBSDI::Hint(box->txtDataPath()),
                  folder(c.rec) + "|データの場所です。\r\n\r\n[コルベル財務のデータ]は、\"" + root + "\"です。");
        EXPECT_EQ(box->txtListName()->MaxLength(), 40);
        EXPECT_FALSE(box->btnOK()->isHidden());
        EXPECT_TRUE(box->cboxStatusClear()->isHidden());
        EXPECT_EQ(box->FKey(7)->CaptionA.Caption(), "F7:再構築");
        EXPECT_EQ(box->FKey(1)->CaptionA.Caption(), "F1:");
        EXPECT_FALSE(box->FKey(1)->isEnabled());
    }
    auto box = dialogFor(1);
    EXPECT_EQ(box->windowTitle().toStdString(), "データの詳細情報");
    EXPECT_EQ(box->cboxStatusClear()->text().toStdString(), "データの状態を回復する");
}

TEST_F(SyosaiInfoBoxTest, OkRefusesABlankNameAndReturnsTheFields) {
    ASSERT_TRUE(connect(0));
    auto box = dialogFor(1);
    // The one box this queue answers is the blank-name question.
    ui->answer(mrOk);
    const int result = test::execWith<TDataSyosaiInfoBox>(*box, [&](TDataSyosaiInfoBox& b) {
        EXPECT_EQ(b.focusWidget(), b.txtListName());
        // Both an ASCII and an ideographic space count as blank.
        b.txtListName()->setText(QStringLiteral(" 　 "));
        QTest::mouseClick(b.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(b.isVisible()) << "the dialog stays";
        EXPECT_EQ(b.txtListName()->text(), b.label("lblName")->text()) << "OK puts in the company name";
        b.txtListName()->setText(QStringLiteral(" 本社 "));
        b.cboxDataUpdateLock()->setChecked(true);
        // F12 acts as OK, this time with a name that is not blank.
        QTest::keyClick(&b, Qt::Key_F12);
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_TRUE(IsOneBox(*ui, {.text = "データリスト名が入力されていません。会社名を設定しますか？"}));
    EXPECT_EQ(box->ListName, " 本社 ") << "the name is not trimmed";
    EXPECT_EQ(box->UpdateLock, 1);
    EXPECT_EQ(box->ReadOnlyFlag, 0);
    EXPECT_FALSE(box->StatusClear);
    EXPECT_TRUE(box->isHidden());

    // Esc cancels; the instance only hides and shows again.
    box->Setup(1);
    // The same instance is set up again because it was only hidden.
    EXPECT_EQ(test::execWith<TDataSyosaiInfoBox>(*box, [](TDataSyosaiInfoBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }),
              mrCancel);
}

TEST_F(SyosaiInfoBoxTest, F7IsBareWhileACompositionRunsInTheName) {
    ASSERT_TRUE(connect(0));
    auto box = dialogFor(1);
    TCorvelEdit* name = box->txtListName();
    // A pre-edit string with no commit stands for a running input-method composition.
    QInputMethodEvent pre(QStringLiteral("ほん"), {});
    QCoreApplication::sendEvent(name, &pre);
    EXPECT_EQ(box->FKey(7)->CaptionA.Caption(), "F7:");
    box->F1Click(box->FKey(7));
    EXPECT_TRUE(ui->boxes().empty()) << "F7 does nothing while bare";
    QInputMethodEvent done;
    done.setCommitString(QStringLiteral("本社"));
    QCoreApplication::sendEvent(name, &done);
    EXPECT_EQ(box->FKey(7)->CaptionA.Caption(), "F7:再構築");
    // A name longer than the catalogue's 40 bytes does not enter.
    name->clear();
    // A name may hold at most 20 of these characters: each fills two of the catalogue's 40 bytes,
    // so the 21st is dropped.
    for (int i = 0; i < 21; ++i) {
        QInputMethodEvent c;
        c.setCommitString(QStringLiteral("漢"));
        QCoreApplication::sendEvent(name, &c);
    }
    EXPECT_EQ(name->text(), QString(20, QChar(u'漢')));
}

TEST_F(SyosaiInfoBoxTest, ADamagedDataSetHasNoOkAndItsRebuildWarnsTwice) {
    ASSERT_TRUE(connect(0));
    TDataInfomation info;
    info.SetDataPlaceKbn(0);
    // Status 10 marks the data set as damaged in its status file.
    info.WriteDataStatus(folder(1), 10);
    auto box = dialogFor(1);
    EXPECT_TRUE(box->btnOK()->isHidden());
    EXPECT_TRUE(box->cboxStatusClear()->isHidden());
    EXPECT_EQ(box->label("lblStatus")->text().toStdString(), "破損");
    // F12 with OK hidden does nothing: the dialog stays until Esc.
    const int result = test::execWith<TDataSyosaiInfoBox>(*box, [](TDataSyosaiInfoBox& b) {
        QTest::keyClick(&b, Qt::Key_F12);
        EXPECT_TRUE(b.isVisible());
        QTest::keyClick(&b, Qt::Key_Escape);
    });
    EXPECT_EQ(result, mrCancel);
    // Cancel refuses the rebuild at its confirmation, so nothing is rebuilt. The damaged data
    // set's text carries the second note.
    ui->answer(mrCancel);
    box->F1Click(box->FKey(7));
    ASSERT_TRUE(IsOneBox(*ui, {.text = "データの再構築を行いますか？\r注意１）データサイズによりデータ再構築に時間がかかる場合が"
                                       "あります。再構築中にコンピュータの電源は切らないで下さい。\r"
                                       "注意２）破損データの場合はデータ再構築が適正に行われない場合があります。"}));
}

TEST_F(SyosaiInfoBoxTest, RebuildOnACopyOfTheDataSet) {
    ASSERT_TRUE(connect(0));
    // The row count before the rebuild; the rebuilt data must give the same count.
    const std::string kishu = dataSetValue(1, "SELECT COUNT(*) FROM KS_SISAN");
    auto box = dialogFor(1);
    ui->answer(mrCancel);
    box->F1Click(box->FKey(7));
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Confirmation,
                               .text = "データの再構築を行いますか？\r注意１）データサイズによりデータ再構築に時間がかかる場合が"
                                       "あります。再構築中にコンピュータの電源は切らないで下さい。"}));
    // rarev.fd_ is a file the rebuild leaves beside the data set only once it runs.
    EXPECT_FALSE(fs::exists(folder(1) + "/rarev.fd_")) << "cancel does nothing";

    ui->clear();
    // Two answers are queued: one for the confirmation and one for the success box.
    ui->answer(mrOk).answer(mrOk);
    box->F1Click(box->FKey(7));
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].text, "データの再構築は適正に行われました。");
    EXPECT_TRUE(box->Rebuilt);
    EXPECT_EQ(statusOf(1).STATUS, 1);
    EXPECT_EQ(dataSetValue(1, "SELECT COUNT(*) FROM KS_SISAN"), kishu);
    // After a success, neither the backup beside the data set nor any work file in the temp folder
    // is left.
    for (const std::string& left : {folder(1) + "/rarev.fd_", SysDef.TempFolder + "/vqacc.fb_",
                                    SysDef.TempFolder + "/vqacc.fbk", SysDef.TempFolder + "/rarev.uvu"})
        EXPECT_FALSE(fs::exists(left)) << left;
}

namespace {

// The rebuild thread fails after the copy: it leaves the database it worked on half-written, or throws.
class FailingRebuildBox : public TDataSyosaiInfoBox {
public:
    bool Throw = false;
    std::string WorkedOn;

protected:
    // Stands in for the rebuild thread: it truncates the file it is given, writes junk into it,
    // then reports failure or throws.
    bool RunRebuildThread(TBackupRestoreThread& Thread) override {
        WorkedOn = Thread.DatabaseFile;
        std::ofstream(Thread.DatabaseFile, std::ios::binary | std::ios::trunc) << "half a restore";
        if (Throw)
            throw std::runtime_error("restore step failed");
        return false;
    }
};

} // namespace

TEST_F(SyosaiInfoBoxTest, AFailedRebuildLeavesTheOriginalAsItWas) {
    ASSERT_TRUE(connect(0));
    struct Case {
        const char* name;
        std::int32_t shareMode;
        bool throws;
    } cases[] = {{"thread fails", 0, false}, {"step throws", 0, true}, {"shared data set", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = folder(1) + "/rarev.uvu";
        // The original's bytes before the rebuild.
        const std::string before = readBytes(src);
        auto box = std::make_unique<FailingRebuildBox>();
        box->ShareMode = c.shareMode;
        box->Throw = c.throws;
        box->DataRow = rowOf(1);
        box->DataFolder = folder(1);
        box->Setup(1);
        ASSERT_TRUE(box->RebuildAllowed);
        ui->clear();
        ui->answer(mrOk);
        // A throwing step adds a failure box, so it needs a second answer.
        if (c.throws)
            ui->answer(mrOk);
        box->F1Click(box->FKey(7));
        if (c.throws)
            EXPECT_EQ(ui->boxes().back().text, "データ再構築の処理に失敗しました。");
        else
            EXPECT_EQ(ui->boxes().size(), 1u) << "no success box";
        EXPECT_FALSE(box->Rebuilt);
        // In the local cases the thread wrote straight into the data set's own file, so these
        // equal bytes show the dialog put the original back.
        EXPECT_TRUE(readBytes(src) == before) << "the database is byte for byte the one before";
        // A shared data set is rebuilt on its copy in the temp folder; a local one is rebuilt in
        // place.
        EXPECT_EQ(box->WorkedOn, c.shareMode == 1 ? SysDef.TempFolder + "/rarev.uvu" : src);
        for (const std::string& left : {folder(1) + "/rarev.fd_", SysDef.TempFolder + "/vqacc.fb_",
                                        SysDef.TempFolder + "/rarev.uvu"})
            EXPECT_FALSE(fs::exists(left)) << left;
    }
}

TEST_F(SyosaiInfoBoxTest, ClientServerLockGoesToTheRowOfTheShownPlace) {
    ASSERT_TRUE(connect(1));
    // A DATALIST_EX row for place 2 with the same REC as the DATALIST row, both unlocked.
    exec("INSERT INTO DATALIST_EX (DATAPLACEREC, REC, GROUPID, DATALOCK) VALUES (2, 1, 10000, 0)");
    exec("UPDATE DATALIST SET DATALOCK=0 WHERE REC=1");
    const auto lockOf = [&](const char* table, const char* where) {
        return value(std::string("SELECT DATALOCK FROM ") + table + " WHERE " + where);
    };
    TDataSyosaiInfoBox box;
    box.DataRow.REC = 1;
    box.DataPlaceNo = 2;
    // With place 2 shown, the lock value 10 lands only in DATALIST_EX.
    box.SetDataLock(true);
    EXPECT_EQ(lockOf("DATALIST_EX", "DATAPLACEREC=2 AND REC=1"), "10");
    EXPECT_EQ(lockOf("DATALIST", "REC=1"), "0") << "the place-0 row with that REC is another row";
    box.SetDataLock(false);
    EXPECT_EQ(lockOf("DATALIST_EX", "DATAPLACEREC=2 AND REC=1"), "0");

    // A row already locked keeps its holder.
    exec("UPDATE DATALIST_EX SET DATALOCK=7 WHERE DATAPLACEREC=2 AND REC=1");
    // The row already holds lock 7, which the dialog knows from DataRow, so locking and unlocking
    // leave it as it is.
    box.DataRow.DATALOCK = 7;
    box.SetDataLock(true);
    box.SetDataLock(false);
    EXPECT_EQ(lockOf("DATALIST_EX", "DATAPLACEREC=2 AND REC=1"), "7");

    // Place 0 is the catalogue's own table.
    box.DataRow.DATALOCK = 0;
    box.DataPlaceNo = 0;
    box.SetDataLock(true);
    EXPECT_EQ(lockOf("DATALIST", "REC=1"), "10");
    box.SetDataLock(false);
    EXPECT_EQ(lockOf("DATALIST", "REC=1"), "0");

    // Stand-alone: no lock is written.
    ConnectMode = 0;
    // In stand-alone mode (ConnectMode 0), SetDataLock writes nothing. The mode is set back to
    // client/server afterwards.
    box.SetDataLock(true);
    EXPECT_EQ(lockOf("DATALIST", "REC=1"), "0");
    ConnectMode = 1;
}

namespace {

// Notes what the catalogue says while the rebuild thread runs, then runs it.
class WatchedRebuildBox : public TDataSyosaiInfoBox {
public:
    std::function<void()> During;

protected:
    // During runs just before the real rebuild thread, while the catalogue lock should be held.
    bool RunRebuildThread(TBackupRestoreThread& Thread) override {
        if (During)
            During();
        return TDataSyosaiInfoBox::RunRebuildThread(Thread);
    }
};

} // namespace

TEST_F(SyosaiInfoBoxTest, ClientServerRebuildLocksTheRowWhileItRuns) {
    // Client/server needs the data set where the test server can open it, and its folder comes
    // from the same env file as serverHost. 18 is the length of "ZR_FB_SERVER_DATA=".
    std::string serverData;
    {
        std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ZR_FB_SERVER_DATA=", 0) == 0)
                serverData = line.substr(18);
    }
    ASSERT_FALSE(serverData.empty()) << "no Firebird test server: run the tests through tools/test.sh";
    // The process id keeps runs of this test in parallel processes out of each other's folders.
    const std::string base = serverData + "/syosai-" + std::to_string(::getpid());
    const std::string path = base + "/0001";
    fs::create_directories(path);
    fs::copy(folder(1) + "/rarev.uvu", path + "/rarev.uvu");
    ASSERT_TRUE(connect(1));
    exec("UPDATE DATALIST SET DATALOCK=0 WHERE REC=1");
    {
        WatchedRebuildBox box;
        box.DataRow = rowOf(1);
        box.DataFolder = path;
        box.Setup(1);
        ASSERT_TRUE(box.RebuildAllowed);
        std::string lockDuring;
        box.During = [&] { lockDuring = value("SELECT DATALOCK FROM DATALIST WHERE REC=1"); };
        ui->answer(mrOk).answer(mrOk);
        box.F1Click(box.FKey(7));
        ASSERT_EQ(ui->boxes().size(), 2u);
        EXPECT_EQ(ui->boxes()[1].text, "データの再構築は適正に行われました。");
        // The row was locked while the thread ran, and it is unlocked again once the rebuild ends.
        EXPECT_EQ(lockDuring, "10");
        EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
        // The backup beside the data set in client/server mode, and the work copy, are gone.
        for (const char* left : {"/rarev.fd_", "/vqacc.fb_", "/vqacc.fbk"})
            EXPECT_FALSE(fs::exists(path + left)) << left;
    }
    std::error_code ec;
    // Removal errors are ignored through the error code.
    fs::remove_all(base, ec);
}

// ---- the selection dialog's details command --------------------------------------------------------

class DetailsCommandTest : public SyosaiInfoBoxTest {
protected:
    void TearDown() override {
        // The dialog goes before the base fixture tears down what it is connected to.
        box.reset();
        SyosaiInfoBoxTest::TearDown();
    }
    TDataSentakuBox& open() {
        box = std::make_unique<TDataSentakuBox>();
        // The dialog is opened through SyoriType=3, and is shown with its pending events handled
        // before a test acts on it.
        box->SetParams({"SyoriType=3"});
        box->PrepareSyoriType(true);
        box->show();
        box->activateWindow();
        QCoreApplication::processEvents();
        return *box;
    }
    int rowOfRec(int rec) {
        TPerfectGrid& g = *box->PerfectGrid1;
        // Column -1 holds the REC. A row whose Gassan cell is 10 is skipped, so another row with
        // the same REC is never taken.
        for (int r = 0; r < g.Rows(); ++r)
            if (static_cast<int>(g.CellValue(r, -1)) == rec && g.CellValue(r, sentakucol::Gassan) != 10)
                return r;
        ADD_FAILURE() << "no row for REC " << rec;
        return 0;
    }
    std::unique_ptr<TDataSentakuBox> box;
};

TEST_F(DetailsCommandTest, ANewNameReachesTheCatalogueTheStatusFileAndTheDataSet) {
    ASSERT_TRUE(connect(0));
    open();
    const int row = rowOfRec(1);
    box->PerfectGrid1->SetCurCell(row, 0);

    // A disabled grid counts as not responding, so the command refuses with one box.
    box->PerfectGrid1->setEnabled(false);
    ui->answer(mrOk);
    box->btnDataInfo->click();
    ASSERT_TRUE(IsOneBox(*ui, {.text = "データリストが応答状態ではないので処理は行えません。"}));
    box->PerfectGrid1->setEnabled(true);
    box->PerfectGrid1->SetCurCell(row, 0);

    ui->clear();
    // The modal details dialog is driven from inside its own event loop: a wrong dialog is closed
    // so the test cannot hang.
    test::onNextModal([](QWidget* w) {
        auto* details = qobject_cast<TDataSyosaiInfoBox*>(w);
        if (!details) {
            ADD_FAILURE() << "not the details dialog";
            w->close();
            return;
        }
        EXPECT_EQ(details->label("lblDataKbn")->text(), QStringLiteral("法人"));
        details->txtListName()->setText(QStringLiteral("DEMO-HONSHA"));
        details->cboxDataReadOnly()->setChecked(true);
        QTest::mouseClick(details->btnOK(), Qt::LeftButton);
    });
    box->btnDataInfo->click();
    EXPECT_TRUE(ui->boxes().empty());
    // One OK reaches the catalogue, the grid, the status file and the data set's ACCDEF1 table.
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "DEMO-HONSHA");
    EXPECT_EQ(value("SELECT READ_ONLY FROM DATALIST WHERE REC=1"), "1");
    EXPECT_EQ(box->PerfectGrid1->CellText(row, sentakucol::Name), "DEMO-HONSHA");
    EXPECT_EQ(statusOf(1).DATALISTNAME, "DEMO-HONSHA");
    EXPECT_EQ(statusOf(1).READ_ONLY, 1);
    EXPECT_EQ(dataSetValue(1, "SELECT ENTTEXT FROM ACCDEF1"), "DEMO-HONSHA");
}

namespace {

// The shared-data companion: records the rows whose server copy it was asked to update.
class RecordingServer : public IServerSentakuBox {
public:
    // The list is shared, so the test still sees the rows after the service's maker has made and
    // dropped its instance.
    explicit RecordingServer(std::shared_ptr<std::vector<TDataListRec>> rows) : rows_(std::move(rows)) {}
    void Setup(std::int32_t) override {}
    std::int32_t Execute() override { return mrCancel; }
    bool ChangeShareStatus(const std::string&, std::int32_t) override { return false; }
    void WriteBackRow(const TDataListRec& Row) override { rows_->push_back(Row); }

private:
    std::shared_ptr<std::vector<TDataListRec>> rows_;
};

// Runs the details command with `act` on the details dialog it shows.
void runDetails(TDataSentakuBox& box, const std::function<void(TDataSyosaiInfoBox&)>& act) {
    test::onNextModal([act](QWidget* w) {
        auto* details = qobject_cast<TDataSyosaiInfoBox*>(w);
        if (!details) {
            ADD_FAILURE() << "not the details dialog";
            w->close();
            return;
        }
        act(*details);
    });
    box.btnDataInfo->click();
}

} // namespace

TEST_F(DetailsCommandTest, ClearingAHangingStateFreesTheDataSet) {
    ASSERT_TRUE(connect(0));
    TDataInfomation info;
    info.SetDataPlaceKbn(0);
    // Status 2 and lock 10 stand for a session that left the data set in use under this operator.
    info.WriteDataStatus(folder(1), 2);   // left in use by this operator
    exec("UPDATE DATALIST SET DATALOCK=10 WHERE REC=1");
    open();
    const int row = rowOfRec(1);
    box->PerfectGrid1->SetCurCell(row, 0);
    runDetails(*box, [](TDataSyosaiInfoBox& d) {
        // This is the "own code, stand-alone" case from the table: the clear box is shown and the
        // name is read-only.
        EXPECT_FALSE(d.cboxStatusClear()->isHidden());
        EXPECT_TRUE(d.txtListName()->isReadOnly());
        d.cboxStatusClear()->setChecked(true);
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(statusOf(1).STATUS, 1);
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=1"), "0");
    EXPECT_EQ(box->PerfectGrid1->CellValue(row, sentakucol::DataLock), 0);
    // After the clear, the lock mark is the image list's first picture.
    EXPECT_EQ(box->PerfectGrid1->CellPicture(row, sentakucol::LockMark).toImage(), box->ImageList1[0].toImage());
}

TEST_F(DetailsCommandTest, ARebuildClearsTheDamageMarkAndASharedRowGoesToTheServer) {
    ASSERT_TRUE(connect(0));
    auto served = std::make_shared<std::vector<TDataListRec>>();
    ScopedService<Maker<IServerSentakuBox>> server(
        makerFn<IServerSentakuBox>([served] { return new RecordingServer(served); }));
    // The catalogue marks REC 1 as damaged; a successful rebuild must bring it back to 0.
    exec("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=1");
    open();
    int row = rowOfRec(1);
    box->PerfectGrid1->SetCurCell(row, 0);
    // The confirmation and the success box are answered. Cancel then leaves the details dialog
    // without saving a name.
    ui->answer(mrOk).answer(mrOk);
    runDetails(*box, [](TDataSyosaiInfoBox& d) {
        d.F1Click(d.FKey(7));
        EXPECT_TRUE(d.Rebuilt);
        QTest::mouseClick(d.btnCancel(), Qt::LeftButton);
    });
    EXPECT_EQ(value("SELECT DATA_STATUS FROM DATALIST WHERE REC=1"), "0");
    row = rowOfRec(1);
    EXPECT_EQ(box->PerfectGrid1->CellValue(row, sentakucol::DataStatus), 0);
    EXPECT_TRUE(served->empty()) << "a local row has no server copy";

    // A shared row held here (its working copy in the row's slot): its server copy is updated once
    // with the new name.
    row = rowOfRec(1);
    // The grid's own record is flagged as a shared row held here, so no catalogue change is needed
    // to change the case.
    box->RowRecord(row)->NETDRIVE = 1;
    box->RowRecord(row)->KYOYULOCK = 1;
    box->PerfectGrid1->SetCurCell(row, 0);
    ui->clear();
    runDetails(*box, [](TDataSyosaiInfoBox& d) {
        d.txtListName()->setText(QStringLiteral("共有本社"));
        QTest::mouseClick(d.btnOK(), Qt::LeftButton);
    });
    ASSERT_EQ(served->size(), 1u);
    EXPECT_EQ((*served)[0].REC, 1);
    EXPECT_EQ((*served)[0].ENTTEXT, "共有本社");
}

TEST_F(DetailsCommandTest, ADamagedDatabaseIsMarkedBeforeItsDetailsOpen) {
    ASSERT_TRUE(connect(0));
    open();
    const int row = rowOfRec(1);
    box->PerfectGrid1->SetCurCell(row, 0);
    // Turns on the damage check; the hook stands in for it and reports the set as damaged through
    // DataHasonState.
    SysDef.DataHasonCheckKbn = 1;
    std::vector<std::string> checked;
    OnDataHasonCheck = [&](const std::string&, const std::string& f, bool) -> std::uint32_t {
        checked.push_back(f);
        SysDef.DataHasonState = 1;
        return 0;
    };
    int colourWhenShown = -1;
    runDetails(*box, [&](TDataSyosaiInfoBox& d) {
        // The row's colour is read while the details dialog is showing, so it proves the mark came
        // before the dialog opened.
        colourWhenShown = static_cast<int>(box->PerfectGrid1->RowBackColor(rowOfRec(1)));
        QTest::mouseClick(d.btnCancel(), Qt::LeftButton);
    });
    // The hook captures locals of this test, so it is cleared before any assertion could end the
    // test.
    OnDataHasonCheck = nullptr;
    EXPECT_EQ(checked, std::vector<std::string>{folder(1)});
    EXPECT_EQ(colourWhenShown, 0x0000FF);
    EXPECT_EQ(box->PerfectGrid1->CellValue(rowOfRec(1), sentakucol::DataStatus), 1);
}

} // namespace zr::testcat
