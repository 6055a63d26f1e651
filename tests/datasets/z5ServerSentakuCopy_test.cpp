// The shared-data dialog's copy and paste (F2) on the builder's shared drive Z: (real area folders with
// their data sets and status files, the real catalogue control and system database): copy mode and its
// ends, the paste into an empty, a different, a damaged and a combined area with the collation and the
// damaged-data confirmation, a target inside its source, a copy that fails part-way (a named pipe in
// the source, which no copy can take) leaving the target as it was, and the cloud-share source and
// target with a recording communication form.
#include "catalog_fixture.h"
#include "common/data/release_as_ended.h"
#include "common/kill_runs.h"

#include "common/one_box.h"
#include "common/press_key.h"
#include "common/test_database.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5ServerSentaku.h"
#include "datasets/z5ServerSentakuCopy.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/ini_file.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace scol = servercol;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file below Folder (relative path → contents, the status files' STATUS line left out) and every
// folder: what a paste that did not happen must leave as it was.
std::map<std::string, std::string> tree(const std::string& Folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Folder)) {
        const std::string rel = fs::relative(e.path(), Folder).string();
        if (e.is_directory()) {
            out[rel + "/"] = "";
        } else if (e.path().filename() == "vqacc.ini") {
            const IniFile ini(e.path().string());
            for (const char* key : {"DATALISTNAME", "CODE", "SHOUGOU", "GASSANKBN", "KISHU", "KIMATU", "TOTALSIWAKE"})
                out[rel + ":" + key] = ini.readString("DATAINFO", key, "-");
        } else if (e.is_regular_file()) {
            out[rel] = fileText(e.path().string());
        }
    }
    return out;
}

// The communication form: records the cloud-share calls; its receive leaves a copy of data set 1 with
// cloud-share line 3 in its receive folder.
struct TusinLog {
    std::vector<std::string> calls;
    std::int32_t receiveResult = 0, releaseResult = 0;
    std::string sourceFolder, receiveFolder;
};
class RecordingTusin : public IDataTusin {
public:
    explicit RecordingTusin(std::shared_ptr<TusinLog> log) : log_(std::move(log)) {}
    std::int32_t CloudShareReceive(const std::string&, std::int32_t, std::int32_t) override { return 9; }
    std::int32_t CloudShareSend(const std::string&, const std::string&, std::int32_t) override { return 9; }
    std::int32_t CloudShareReceiveKyoyu(const std::string& Folder, std::int32_t Auto) override {
        log_->calls.push_back("receive " + Folder + " " + std::to_string(Auto));
        if (log_->receiveResult == 0) {
            fs::create_directories(log_->receiveFolder);
            for (const char* f : {"rarev.uvu", "vqacc.ini"})
                fs::copy_file(log_->sourceFolder + "/" + f, log_->receiveFolder + "/" + f,
                              fs::copy_options::overwrite_existing);
            test::ExecOnDatabase(log_->receiveFolder + "/rarev.uvu", "UPDATE ACCDEF1 SET CLOUD_LINE=3 WHERE REC=1");
            IniFile(log_->receiveFolder + "/vqacc.ini").writeInteger("DATAINFO", "CLOUD_SHARE", 1);
        }
        return log_->receiveResult;
    }
    std::int32_t CloudShareRelease(const std::string& Folder) override {
        log_->calls.push_back("release " + Folder);
        return log_->releaseResult;
    }
    std::string ReceiveFolder() const override { return log_->receiveFolder; }

private:
    std::shared_ptr<TusinLog> log_;
};

class ServerCopyTest : public SharedDriveTest {
protected:
    void SetUp() override {
        sharedLayout = true;
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        OemKind = 0;
        ShareFolderName = "zuvudizizav";
        SysDef.DataListUpdate = 1;   // every showing rebuilds the list from the folders
        SysDef.DataHasonCheckKbn = 0;
        // The builder's tables name the place it built in.
        for (const char* table : {"DATALIST", "CHILD_DATALIST", "SERVERDATALIST", "CHILD_SERVERDATALIST"})
            exec(std::string("UPDATE ") + table + " SET PASNAME=REPLACE(PASNAME, '" + builtRoot + "', '" + root + "')");
        tusin->sourceFolder = sysDir + "/0001";
        tusin->receiveFolder = root + "/temp/receive";
        auto log = tusin;
        tusinMaker_ = std::make_unique<ScopedService<Maker<IDataTusin>>>(
            makerFn<IDataTusin>([log] { return new RecordingTusin(log); }));
        ASSERT_TRUE(connect(0));
        ASSERT_TRUE(fs::exists(area("sv0001/rarev.uvu")));
        ASSERT_TRUE(fs::exists(area("sv0002/001/rarev.uvu")));
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tusinMaker_.reset();
        SharedDriveTest::TearDown();
    }

    std::string area(const std::string& name) const { return shareRoot + "/" + name; }
    // A copy of data set Set of the data path in Folder; Keys go into its status file.
    void dataArea(const std::string& Folder, const std::string& Set,
                  const std::vector<std::tuple<std::string, std::string, std::string>>& Keys = {}) {
        fs::create_directories(Folder);
        for (const char* f : {"rarev.uvu", "vqacc.ini"})
            fs::copy_file(sysDir + "/" + Set + "/" + f, Folder + "/" + f, fs::copy_options::overwrite_existing);
        IniFile ini(Folder + "/vqacc.ini");
        for (const auto& [section, key, v] : Keys)
            ini.writeString(section, key, v);
    }
    // sv0005: another company (data set 1 of the data path), combined with three members.
    void combinedArea() {
        dataArea(area("sv0005"), "0001", {{"DATAINFO", "GASSANKBN", "1"}, {"DATAINFO", "DATALISTNAME", "別合算"}});
        for (const char* m : {"001", "002", "003"})
            dataArea(area(std::string("sv0005/") + m), "0001", {{"DATAINFO", "GASSANKBN", "10"}});
    }

    void open() {
        box = std::make_unique<TServerSentakuBox>();
        ASSERT_TRUE(box->InitOK);
        box->KyoyuDrive = "Z";
        box->Setup(1);
        box->show();
        box->activateWindow();
        grid().setFocus();
        QCoreApplication::processEvents();
    }
    TPerfectGrid& grid() { return test::widget<TPerfectGrid>(*box, "PerfectGrid1"); }
    int rowOf(const std::string& Name) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (grid().CellText(r, scol::Folder) == area(Name))
                return r;
        ADD_FAILURE() << "no row for " << Name;
        return 0;
    }
    std::string key(int n) { return test::widget<TxPlButton>(*box, ("F" + std::to_string(n)).c_str()).CaptionA.Caption(); }
    std::string hint() { return test::widget<QPlainTextEdit>(*box, "HintArea").toPlainText().toStdString(); }
    // Copy mode shows on the list: the paste hint is the grid's.
    bool copyMode() { return hint().find("貼り付け先を選択して［F2］を押します。") != std::string::npos; }
    // F2 on the row of area Name.
    void f2(const std::string& Name) {
        grid().setFocus();
        grid().SetCurCell(rowOf(Name), 0);
        test::pressKey(*box, "F2");
    }
    // The list marks a cloud-share row.
    bool cloudMarked(const std::string& Name) { return grid().CellValue(rowOf(Name), scol::CloudFlag) == 1; }
    // The F2 worker called as the key calls it, bare key or not.
    // The list's current row is then entered again, as after the key, so that keys and hint follow.
    void f2Worker() {
        TServerSentakuWorkers().DataCopyPaste(*box);
        grid().setFocus();
        const int row = grid().CurRow();
        grid().SetCurCell(row == 0 ? 1 : 0, 0);
        grid().SetCurCell(row, 0);
    }
    // The list rebuilt from the folders by its update button.
    void updateList() {
        ui->answer(mrYes);
        test::widget<QToolButton>(*box, "btnListUpdate").click();
        ui->clear();
    }
    std::string ini(const std::string& Folder, const std::string& Section, const std::string& Key) {
        return IniFile(Folder + "/vqacc.ini").readString(Section, Key, "-");
    }
    std::string status(const std::string& Name) { return ini(area(Name), "DATASTS", "STATUS"); }
    std::vector<std::string> hiddenFolders() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(shareRoot))
            if (e.path().filename().string().front() == '.')
                out.push_back(e.path().filename().string());
        return out;
    }
    std::vector<std::string> catalogue() {
        return rows("SELECT PASNAME || '|' || REC || '|' || ENTTEXT || '|' || COALESCE(DATACODE, '') FROM SERVERDATALIST "
                    "ORDER BY PASNAME");
    }
    std::vector<std::string> members() {
        return rows("SELECT PASNAME || '|' || REC || '|' || ROWNO FROM CHILD_SERVERDATALIST ORDER BY PASNAME");
    }

    std::shared_ptr<TusinLog> tusin = std::make_shared<TusinLog>();
    std::unique_ptr<TServerSentakuBox> box;

private:
    std::unique_ptr<ScopedService<Maker<IDataTusin>>> tusinMaker_;
};

// ---- copy mode -----------------------------------------------------------------------------------------

TEST_F(ServerCopyTest, CopyModeMarksTheSourceAndEveryEndWithoutAPasteFreesIt) {
    open();
    f2("sv0001");
    EXPECT_TRUE(copyMode());
    EXPECT_EQ(status("sv0001"), "6");
    EXPECT_EQ(key(2), "F2:貼り付け");

    // Esc ends copy mode only.
    test::pressKey(*box, "Esc");
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(status("sv0001"), "1");
    EXPECT_EQ(key(2), "F2:コピー");
    EXPECT_TRUE(box->isVisible());

    // F2 on the source itself pastes nothing.
    f2("sv0001");
    ASSERT_EQ(status("sv0001"), "6");
    f2("sv0001");
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(status("sv0001"), "1");

    // Closing the dialog in copy mode.
    f2("sv0001");
    ASSERT_EQ(status("sv0001"), "6");
    box->close();
    EXPECT_EQ(status("sv0001"), "1");
    EXPECT_TRUE(ui->boxes().empty());
    // Shown again, the dialog is out of copy mode.
    box->KyoyuDrive = "Z";
    box->Setup(1);
    box->show();
    grid().setFocus();
    grid().SetCurCell(rowOf("sv0001"), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(key(2), "F2:コピー");
}

TEST_F(ServerCopyTest, ABusySourceOrOneWithoutADataSetStartsNoCopyMode) {
    IniFile s(area("sv0001/vqacc.ini"));
    s.writeInteger("DATASTS", "STATUS", 2);
    s.writeInteger("DATASTS", "OPCODE", 100000012);
    s.writeString("DATASTS", "OPERATOR", "経理担当");
    open();
    ui->answer(mrOk);
    f2("sv0001");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "選択データの状態",
                               .text = "このデータは使用中のため処理が行えません。"}));
    const TMessageInfoRec& info = ui->boxes().front().messageInfo;
    EXPECT_EQ(info.Kind, 1);
    EXPECT_EQ(info.Details, (std::vector<std::string>{"【データフォルダ】", "　" + area("sv0001"), "", "【オペレータ】",
                                                      "　12", "", "【オペレータ名】", "　経理担当"}));
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(status("sv0001"), "2");
    EXPECT_EQ(key(2), "F2:コピー");
    ui->clear();

    // A free area's key is bare; called anyway, it warns and starts nothing.
    grid().SetCurCell(rowOf("sv0003"), 0);
    EXPECT_EQ(key(2), "F2:");
    ui->answer(mrYes);
    f2Worker();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = "このフォルダには財務データがありません。\r",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_FALSE(copyMode());
    EXPECT_FALSE(fs::exists(area("sv0003/vqacc.ini")));
}

// ---- the paste -----------------------------------------------------------------------------------------

TEST_F(ServerCopyTest, APasteIntoAnEmptyAreaCopiesTheDataSetUnderTheCopysName) {
    IniFile(area("sv0001/vqacc.ini")).writeInteger("DATASTS", "UPDATE_LOCK", 1);
    IniFile(area("sv0001/vqacc.ini")).writeInteger("DATASTS", "READ_ONLY", 1);
    open();
    f2("sv0001");
    f2("sv0003");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(fileText(area("sv0003/rarev.uvu")), fileText(area("sv0001/rarev.uvu")));
    for (const char* k : {"SHOUGOU", "CODE", "GASSANKBN"})
        EXPECT_EQ(ini(area("sv0003"), "DATAINFO", k), ini(area("sv0001"), "DATAINFO", k)) << k;
    EXPECT_EQ(ini(area("sv0003"), "DATAINFO", "SHOUGOU"), "共有商事株式会社");
    EXPECT_EQ(ini(area("sv0003"), "DATAINFO", "CODE"), "S001");
    EXPECT_EQ(ini(area("sv0003"), "DATAINFO", "DATALISTNAME"), "共有商事～コピー");
    EXPECT_EQ(ini(area("sv0003"), "DATASTS", "UPDATE_LOCK"), "1");
    EXPECT_EQ(ini(area("sv0003"), "DATASTS", "READ_ONLY"), "1");
    EXPECT_EQ(status("sv0003"), "1");
    EXPECT_EQ(ini(area("sv0003"), "DATASTS", "SHARE_STATUS"), "1");
    EXPECT_EQ(status("sv0001"), "1");
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || DATACODE || '|' || UPDATE_LOCK FROM SERVERDATALIST WHERE PASNAME='" +
                    area("sv0003") + "'"),
              "共有商事～コピー|S001|1");
    const int row = rowOf("sv0003");
    EXPECT_EQ(grid().CurRow(), row);
    EXPECT_EQ(grid().CurCol(), scol::Name);
    EXPECT_EQ(grid().CellText(row, scol::Name), "共有商事～コピー");
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(key(2), "F2:コピー");
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(ServerCopyTest, ADifferentTargetNeedsTheAgreementAndADamagedOneTheConfirmation) {
    dataArea(area("sv0005"), "0001",
             {{"DATAINFO", "KISHU", "2023/04/01"}, {"DATAINFO", "KIMATU", "2024/03/31"}, {"DATAINFO", "TOTALSIWAKE", "1234"},
              {"DATAINFO", "DATALISTNAME", "別会社"}});
    IniFile(area("sv0001/vqacc.ini")).writeInteger("DATAINFO", "TOTALSIWAKE", 12);
    const auto before = tree(area("sv0005"));
    open();
    // Declined: nothing copied, both free again.
    f2("sv0001");
    ui->answer(mrCancel);
    f2("sv0005");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果",
                               .text = "以下の項目に違いが検出されました。"}));
    const TMessageInfoRec info = ui->boxes().front().messageInfo;
    EXPECT_EQ(info.Kind, 2);
    EXPECT_EQ(info.Color, clRed);
    EXPECT_EQ(info.AgreeText, "データ貼り付け処理の続行に同意します。");
    const std::string source = ini(area("sv0001"), "DATAINFO", "SHOUGOU"), target = ini(area("sv0005"), "DATAINFO", "SHOUGOU");
    ASSERT_NE(source, target);
    EXPECT_EQ(info.Details,
              (std::vector<std::string>{"会社名に違いがありました。", "　【貼り付け元】：" + source, "　【貼り付け先】：" + target, "",
                                        "期首に違いがありました。", "　【貼り付け元】：2024/04/01", "　【貼り付け先】：2023/04/01", "",
                                        "期末に違いがありました。", "　【貼り付け元】：2025/03/31", "　【貼り付け先】：2024/03/31", "",
                                        "仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：12 件",
                                        "　【貼り付け先】：1,234 件", ""}));
    EXPECT_EQ(tree(area("sv0005")), before);
    EXPECT_EQ(status("sv0005"), "1");
    EXPECT_EQ(status("sv0001"), "1");
    EXPECT_FALSE(copyMode());
    ui->clear();

    // Agreed: copied.
    f2("sv0001");
    ui->answer(mrOk, true);
    f2("sv0005");
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果"}));
    EXPECT_EQ(fileText(area("sv0005/rarev.uvu")), fileText(area("sv0001/rarev.uvu")));
    EXPECT_EQ(ini(area("sv0005"), "DATAINFO", "DATALISTNAME"), "共有商事～コピー");
    EXPECT_EQ(status("sv0005"), "1");
    ui->clear();

    // A damaged target: the confirmation instead of the collation; declined, it stays damaged.
    dataArea(area("sv0005"), "0002", {{"DATASTS", "STATUS", "10"}});
    updateList();
    const auto damaged = tree(area("sv0005"));
    f2("sv0001");
    ui->answer(mrCancel);
    f2("sv0005");
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2,
                               .text = "このデータは破損データのため、データ間の照合チェックは行わずにコピーを行います。\r"
                                       "よろしいですか？"}));
    EXPECT_EQ(ui->boxes().front().message2.Buttons, mbOK | mbCancel);
    EXPECT_EQ(tree(area("sv0005")), damaged);
    EXPECT_EQ(status("sv0005"), "10");
    ui->clear();
    f2("sv0001");
    ui->answer(mrOk);
    f2("sv0005");
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(fileText(area("sv0005/rarev.uvu")), fileText(area("sv0001/rarev.uvu")));
    EXPECT_EQ(status("sv0005"), "1");
    EXPECT_NE(grid().RowBackColor(rowOf("sv0005")), kServerDamagedColor);
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(ServerCopyTest, ACombinedDataSetBringsItsMembersAndAnOrdinaryOneLeavesNone) {
    combinedArea();
    open();
    const std::string targetRec =
        value("SELECT REC FROM SERVERDATALIST WHERE PASNAME='" + area("sv0005") + "'");
    ASSERT_EQ(members().size(), 5u);   // two of sv0002, three of sv0005

    f2("sv0002");
    ui->answer(mrOk, true);   // another company
    f2("sv0005");
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データ照合チェックの結果"}));
    ui->clear();
    EXPECT_TRUE(fs::exists(area("sv0005/001/rarev.uvu")));
    EXPECT_TRUE(fs::exists(area("sv0005/002/rarev.uvu")));
    EXPECT_FALSE(fs::exists(area("sv0005/003")));
    EXPECT_EQ(fileText(area("sv0005/002/rarev.uvu")), fileText(area("sv0002/002/rarev.uvu")));
    EXPECT_EQ(ini(area("sv0005"), "DATAINFO", "GASSANKBN"), "1");
    EXPECT_EQ(rows("SELECT PASNAME || '|' || REC || '|' || ROWNO FROM CHILD_SERVERDATALIST WHERE PASNAME STARTING WITH '" +
                   area("sv0005") + "' ORDER BY ROWNO"),
              (std::vector<std::string>{area("sv0005/001") + "|" + targetRec + "|1",
                                        area("sv0005/002") + "|" + targetRec + "|2"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE REC=" + targetRec), "2");
    const int row = rowOf("sv0005");
    EXPECT_EQ(grid().CurRow(), row);
    EXPECT_EQ(grid().CellText(row + 2, scol::Folder), area("sv0005/002"));
    EXPECT_EQ(status("sv0002"), "1");

    // An ordinary data set onto the combined area: its members go and none come.
    f2("sv0001");
    ui->answer(mrOk, true);
    f2("sv0005");
    ui->clear();
    EXPECT_FALSE(fs::exists(area("sv0005/001")));
    EXPECT_EQ(ini(area("sv0005"), "DATAINFO", "GASSANKBN"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE REC=" + targetRec), "0");
    const int entry = rowOf("sv0005");
    EXPECT_TRUE(entry + 1 == grid().Rows() ||
                fs::path(grid().CellText(entry + 1, scol::Folder)).parent_path() != area("sv0005"))
        << "no member row under the area";
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(ServerCopyTest, ATargetInsideTheSourceIsRefusedAndNothingIsCopied) {
    open();
    const auto before = tree(area("sv0002"));
    const std::vector<std::string> catalogueBefore = catalogue(), membersBefore = members();
    f2("sv0002");
    // The member row's key is bare: the worker is called as F2 would call it.
    grid().SetCurCell(rowOf("sv0002") + 1, 0);
    ASSERT_TRUE(copyMode());
    ui->answer(mrYes);
    f2Worker();
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = serverrules::kTargetInsideSource,
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_EQ(tree(area("sv0002")), before);
    EXPECT_EQ(status("sv0002"), "1");
    EXPECT_EQ(status("sv0002/001"), "1");
    EXPECT_EQ(catalogue(), catalogueBefore);
    EXPECT_EQ(members(), membersBefore);
    EXPECT_TRUE(hiddenFolders().empty());
    EXPECT_FALSE(copyMode());
}

TEST_F(ServerCopyTest, ACopyThatFailsPartWayLeavesTheTargetAsItWas) {
    combinedArea();
    // A named pipe: no copy can take it, so the copy breaks off after what it copied before.
    ASSERT_EQ(::mkfifo(area("sv0001/zz.pipe").c_str(), 0600), 0);
    struct Case {
        const char* label;
        const char* status;   // the target's STATUS before
        bool damaged;
    };
    for (const Case& c : {Case{"a combined area", "1", false}, Case{"a damaged area", "10", true}}) {
        SCOPED_TRACE(c.label);
        IniFile(area("sv0005/vqacc.ini")).writeString("DATASTS", "STATUS", c.status);
        box.reset();
        open();
        const auto before = tree(area("sv0005"));
        const std::vector<std::string> catalogueBefore = catalogue(), membersBefore = members();
        f2("sv0001");
        ui->answer(mrOk, true);   // the collation or the damaged-data confirmation
        ui->answer(mrOk);         // the copy's own failure
        f2("sv0005");
        ASSERT_EQ(ui->boxes().size(), 2u);
        EXPECT_EQ(ui->boxes()[0].kind, c.damaged ? BoxKind::MessageBox2 : BoxKind::MessageDialog);
        EXPECT_NE(ui->boxes()[1].text.find("複写・移動できませんでした。"), std::string::npos) << ui->boxes()[1].text;
        ui->clear();
        EXPECT_EQ(tree(area("sv0005")), before);
        EXPECT_EQ(status("sv0005"), c.status);
        EXPECT_EQ(status("sv0001"), "1");
        EXPECT_EQ(catalogue(), catalogueBefore);
        EXPECT_EQ(members(), membersBefore);
        EXPECT_TRUE(hiddenFolders().empty());
        EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE ENTTEXT LIKE '%～コピー%'"), "0");
        EXPECT_EQ(ini(area("sv0005"), "DATAINFO", "DATALISTNAME"), "別合算");
        EXPECT_FALSE(copyMode());
    }

    // A hidden folder left behind by a paste that was cut off is no area.
    dataArea(area(".sv0005.paste-1-0"), "0001");
    updateList();
    for (int r = 0; r < grid().Rows(); ++r)
        EXPECT_EQ(grid().CellText(r, scol::Folder).find("/."), std::string::npos);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE PASNAME CONTAINING '/.'"), "0");
}

// ---- cloud share ---------------------------------------------------------------------------------------

TEST_F(ServerCopyTest, ACloudShareSourceIsFetchedFirstAndItsCopyHasNoLineAndACloudTargetIsRefused) {
    IniFile(area("sv0001/vqacc.ini")).writeInteger("DATAINFO", "CLOUD_SHARE", 1);
    dataArea(area("sv0005"), "0002", {{"DATAINFO", "CLOUD_SHARE", "1"}});
    open();
    ASSERT_TRUE(cloudMarked("sv0001"));

    // The receive answers 1: no copy mode, nothing released.
    tusin->receiveResult = 1;
    f2("sv0001");
    ASSERT_EQ(tusin->calls.size(), 1u);
    const std::string local = tusin->calls[0].substr(8, tusin->calls[0].size() - 10);
    EXPECT_EQ(local.rfind(sysDir + "/", 0), 0u) << local;
    EXPECT_EQ(tusin->calls[0], "receive " + local + " 0");
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(status("sv0001"), "1");

    // Received and released: copy mode on the shared area.
    tusin->calls.clear();
    tusin->receiveResult = 0;
    f2("sv0001");
    EXPECT_EQ(tusin->calls, (std::vector<std::string>{"receive " + local + " 0", "release " + local}));
    EXPECT_TRUE(copyMode());
    EXPECT_EQ(status("sv0001"), "6");

    // A cloud-share target is refused.
    const auto before = tree(area("sv0005"));
    ui->answer(mrYes);
    f2("sv0005");
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information, .text = serverrules::kPasteCloudRefusal,
                               .buttons = std::vector<int>{mrYes}}));
    ui->clear();
    EXPECT_EQ(tree(area("sv0005")), before);
    EXPECT_FALSE(copyMode());
    EXPECT_EQ(status("sv0001"), "1");

    // The paste copies what was received, without its cloud-share line.
    f2("sv0001");
    f2("sv0003");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(test::QueryOnDatabase(area("sv0003/rarev.uvu"), "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"), "0");
    EXPECT_EQ(test::QueryOnDatabase(area("sv0001/rarev.uvu"), "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"),
              test::QueryOnDatabase(sysDir + "/0001/rarev.uvu", "SELECT CLOUD_LINE FROM ACCDEF1 WHERE REC=1"));
    EXPECT_EQ(ini(area("sv0003"), "DATAINFO", "CLOUD_SHARE"), "0");
    EXPECT_EQ(ini(area("sv0003"), "DATAINFO", "DATALISTNAME"), "共有商事～コピー");
    EXPECT_EQ(status("sv0003"), "1");
    EXPECT_EQ(status("sv0001"), "1");
    EXPECT_FALSE(cloudMarked("sv0003"));
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
}

// ---- what a cut-off paste leaves ----------------------------------------------------------------------

// The list load settles the work folders a killed paste left beside its target before it reads the
// areas: a copy not yet in place goes, a target moved aside comes back; a target whose paste still runs
// elsewhere (its owner lock held by a living process) keeps its work folder.
TEST_F(ServerCopyTest, TheListLoadSettlesWhatACutOffPasteLeftBesideItsTarget) {
    const auto before = tree(area("sv0001"));
    dataArea(area(".sv0003.new-999-1"), "0001");
    fs::rename(area("sv0001"), area(".sv0001.old-999-2"));
    dataArea(area(".sv0001.new-999-3"), "0002");
    dataArea(area(".sv0002.new-998-1"), "0002");
    // Another program pasting into sv0002 right now. It says so once it holds the lock: the file alone
    // stands before the lock is taken, and a loaded machine can keep the two far apart.
    QProcess holder;
    holder.start("flock", {"-o", QString::fromStdString(area("sv0002/rarev.uvu.lck")), "sh", "-c",
                           "echo locked; exec sleep 60"});
    ASSERT_TRUE(holder.waitForStarted());
    while (!holder.canReadLine() && holder.waitForReadyRead(60000)) {
    }
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "locked");
    open();
    EXPECT_EQ(hiddenFolders(), std::vector<std::string>{".sv0002.new-998-1"});
    EXPECT_EQ(tree(area("sv0001")), before);
    EXPECT_EQ(grid().CellText(rowOf("sv0001"), scol::Folder), area("sv0001"));
    holder.kill();
    holder.waitForFinished();
    box.reset();
    open();
    EXPECT_EQ(hiddenFolders(), std::vector<std::string>{});
}

// The paste of sv0001 onto sv0004 (another company's data set) run in a child process on a data root
// this test made and killed at points spread over the whole run: after each kill the next list load
// leaves sv0004 whole, its own data set or the copy, and no work folder on the share.
class ServerCopyKillTest : public ServerCopyTest {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("ZR_SHARE_PASTE_CHILD_ROOT"))
            givenRoot = given;
        ServerCopyTest::SetUp();
    }
    void release() { ReleaseAsEnded(box); }
    std::string company(const std::string& Name) {
        return test::QueryOnDatabase(area(Name) + "/rarev.uvu", "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    }
};

// Run only as the child of the test below.
TEST_F(ServerCopyKillTest, ChildPaste) {
    if (givenRoot.empty())
        GTEST_SKIP() << "runs only as the child of the shared paste kill test";
    open();
    f2("sv0001");
    ui->answer(mrOk);   // the collation box: agreed
    std::fputs("PASTING\n", stdout);
    std::fflush(stdout);
    f2("sv0004");
    std::printf("RESULT %d\n", company("sv0004") == company("sv0001") ? 1 : 0);
    std::fflush(stdout);
}

TEST_F(ServerCopyKillTest, APasteKilledAnywhereLeavesTheAreaWholeAfterTheNextListLoad) {
    dataArea(area("sv0004"), "0002");
    const std::string oldCompany = company("sv0004");
    const std::string newCompany = company("sv0001");
    ASSERT_NE(oldCompany, newCompany);
    release();
    QTemporaryDir locks;
    int started = 0;
    KillRuns runs;
    runs.reset = PutBackAsNow(tmp.path().toStdString(), {root});
    runs.start = [&](test::RaceChild& child) {
        auto env = test::killableChildEnvironment(locks.path().toStdString() + "/child-" + std::to_string(++started));
        env.insert("ZR_SHARE_PASTE_CHILD_ROOT", QString::fromStdString(root));
        return child.start(env, "ServerCopyKillTest.ChildPaste", "PASTING");
    };
    runs.afterKill = [&] {
        // The next list load.
        ASSERT_TRUE(connect(0));
        open();
        EXPECT_EQ(hiddenFolders(), std::vector<std::string>{});
        std::string held;
        ASSERT_NO_THROW(held = company("sv0004")) << "sv0004's data set does not open";
        EXPECT_TRUE(held == oldCompany || held == newCompany) << held;
        EXPECT_TRUE(fs::exists(area("sv0004/vqacc.ini")));
        release();
    };
    // The copy is a small part of the run: enough kills that some land in it.
    RunKilledAnywhere(runs, 20);
}

} // namespace
} // namespace zr::testcat
