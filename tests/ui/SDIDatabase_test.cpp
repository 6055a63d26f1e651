// Size memory and operation history of the base form on real databases made by the data-root builder.
#include "ui/SDI.h"
#include "common/build_dirs.h"
#include "ui/SDIDatabase.h"

#include "common/built_data_root.h"
#include "common/test_database.h"

#include "common/data/saved_globals.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/fb/database.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/cp932.h"
#include "platform/uiservice_double.h"

#include <QFile>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace zr;
namespace fs = std::filesystem;

namespace {

// Counts the reads of the open data set's information.
class CountingReader : public IAccInfoReader {
public:
    // Keeps a reference to a counter owned by the test, so the counter must outlive the reader;
    // each ReadAccInfo call adds one.
    explicit CountingReader(int& reads) : reads_(reads) {}
    void ReadAccInfo() override { ++reads_; }

private:
    int& reads_;
};

// The tests' SQL repeats 100000010 literally, so this value and those filters must change
// together, or every OPCODE query finds nothing.
constexpr std::int32_t kOpCode = 100000010; // group 10000, operator 10

// One data root per build: building it is the slow part. Tests work on copies of its databases.
const std::string& builtRoot() {
    // A function-local static: the slow build runs on the first call, and later calls return the
    // same path. If the build throws, the static stays uninitialised and the next call tries
    // again, which SetUp catches with ASSERT_NO_THROW.
    static const std::string root = test::BuiltDataRoot("corp12");
    return root;
}

// Returns an empty string when the file cannot be opened, as before any error has been logged, so
// a count of records over it comes to 0.
std::string readLog(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return cp932::toUtf8(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void setParams(fb::Database& db, const std::string& path) { test::SetTestDatabase(db, path); }

// The object name is the FMNAME key of the form's FORMRSIZE row, and the caption is the JOBNAME of
// its OPINF and OPHIST rows, as the queries show. InitOK is set last; a form without it reports a
// failed creation and closes on show.
class Form : public TBSDI {
public:
    Form(TFormBorderStyle style, const std::string& name, const std::string& caption) : TBSDI(nullptr, style) {
        setObjectName(QString::fromStdString(name));
        setWindowTitle(QString::fromStdString(caption));
        InitOK = true;
    }
};

class FormStoreTest : public ::testing::Test {
protected:
    // Each test works on fresh copies of the built databases in its own temporary folder, so
    // writes never reach the shared root and no test sees another's rows. A FIREBIRD setting
    // already present is left alone.
    void SetUp() override {
        if (!std::getenv("FIREBIRD"))
            fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
        std::string root;
        ASSERT_NO_THROW(root = builtRoot());
        sysPath = tmp.path().toStdString() + "/vqaccdef.fdb";
        datPath = tmp.path().toStdString() + "/rarev.uvu";
        fs::copy_file(root + "/data/vqaccdef.fdb", sysPath);
        fs::copy_file(root + "/data/0001/rarev.uvu", datPath);
        setParams(sysDb, sysPath);
        setParams(datDb, datPath);
        sysDb.connect();
        datDb.connect();
        // The forms in these tests write through the store installed here as the TBSDIDatabase
        // service; the ScopedService refers to *store, so the store is made first.
        store = std::make_unique<TBSDIFbStore>(sysDb, sysTx, datDb);
        storeInForce = std::make_unique<ScopedService<TBSDIDatabase>>(*store);
        // FrameHeight 4 gives the 1012 × 648 default rectangle at 96 dpi. PcName becomes the
        // PCNAME the form writes, and LogFolder puts ErrFbAccess.log in the temporary folder,
        // where readLog looks.
        SysDef.OpCode = kOpCode;
        SysDef.PcName = "WS-01";
        SysDef.FrameHeight = 4;
        SysDef.LogFolder = tmp.path().toStdString();
    }
    // SetUp in reverse: the service goes first, so no form can reach a store being destroyed, then
    // the store, and only then the connections.
    void TearDown() override {
        storeInForce.reset();
        store.reset();
        sysDb.disconnect();
        datDb.disconnect();
    }

    // Runs a query on its own transaction; each row's columns joined with "|".
    std::vector<std::string> rows(fb::Database& db, const std::string& sql) {
        // A transaction of its own, committed at the end, sees what the form has committed and
        // leaves sysTx untouched. For example, a FORMRSIZE row 0,0,648,1012,648,1012 comes back as
        // "0|0|648|1012|648|1012".
        fb::Transaction t(db);
        t.start();
        fb::Statement q(db, t);
        q.setSql(sql);
        std::vector<std::string> out;
        for (q.open(); !q.eof(); q.next()) {
            std::string line;
            for (unsigned i = 0; i < q.fieldCount(); ++i)
                line += (i ? "|" : "") + q.field(i).asString();
            out.push_back(line);
        }
        q.close();
        t.commit();
        return out;
    }
    void exec(fb::Database& db, const std::string& sql) {
        fb::Transaction t(db);
        t.start();
        fb::Statement q(db, t);
        q.setSql(sql);
        q.execute();
        t.commit();
    }

    // Declared first, so it is destroyed after every other member.
    test::SavedGlobals globals;
    QTemporaryDir tmp;
    std::string sysPath, datPath;
    fb::Database sysDb, datDb;
    fb::Transaction sysTx{sysDb};
    std::unique_ptr<TBSDIFbStore> store;
    std::unique_ptr<ScopedService<TBSDIDatabase>> storeInForce;
};

} // namespace

TEST_F(FormStoreTest, SizeMemoryFirstOpenMoveAndCloseReopen) {
    const std::string sizeOf = "SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH,DEFHEIGHT,DEFWIDTH FROM FORMRSIZE "
                               "WHERE OPCODE=100000010 AND FMNAME='fmSizeTest'";
    QPointer<Form> form = new Form(bsSizeable, "fmSizeTest", "サイズ記憶");
    form->ProcRirekiSave = false;
    form->show();
    // First open: a row with the default size (96 dpi, thin frame), the form at 0,0.
    EXPECT_EQ(rows(sysDb, sizeOf), std::vector<std::string>{"0|0|648|1012|648|1012"});
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_FALSE(sysTx.active()) << "the transaction started here is committed";

    form->move(50, 60);
    // The first show of a sizeable form sets a minimum size, which could stop the resize to 500 ×
    // 400; clearing it lets the test choose the stored size.
    form->setMinimumSize(0, 0);
    form->resize(500, 400);
    form->close();
    // The columns are top, left, height, width: move(50, 60) stores top 60 and left 50, and the
    // default columns keep their first-open values.
    EXPECT_EQ(rows(sysDb, sizeOf), std::vector<std::string>{"60|50|400|500|648|1012"});
    // The close schedules the form's deletion; the deletion runs only when posted events are sent,
    // after which the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    Form again(bsSizeable, "fmSizeTest", "サイズ記憶");
    again.ProcRirekiSave = false;
    again.ManualFree = true;
    again.show();
    EXPECT_EQ(again.pos(), QPoint(50, 60));
    EXPECT_EQ(again.size(), QSize(500, 400));
    again.hide();
}

TEST_F(FormStoreTest, AStoredRectangleOutsideTheScreenIsBroughtBack) {
    // Stored far beyond any screen: top 5000 and left 4000, with the height 300 and width 400 the
    // size check expects.
    exec(sysDb, "INSERT INTO FORMRSIZE VALUES(100000010,'fmAway',5000,4000,300,400,648,1012)");
    Form form(bsSizeable, "fmAway", "画面外");
    form.ProcRirekiSave = false;
    form.ManualFree = true;
    form.show();
    const QRect avail = form.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(QRect(form.pos(), form.size()))) << form.pos().x() << "," << form.pos().y();
    EXPECT_EQ(form.size(), QSize(400, 300));
    form.hide();
}

TEST_F(FormStoreTest, OperationHistoryEndsALeftOverEntryAndANormalCloseLeavesNone) {
    // An entry left behind by a crash of an earlier opening.
    exec(datDb, "INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME) "
                "VALUES(100000010,'履歴テスト','WS-OLD','2024-01-05 10:00:00')");
    QPointer<Form> form = new Form(bsSizeable, "fmHistory", "履歴テスト");
    form->FormSizeSave = false;
    form->show();
    // The show moves the left-over OPINF row into OPHIST as an error end, keeping its PCNAME, then
    // writes this opening's OPINF row with SysDef's OpCode and PcName.
    EXPECT_EQ(rows(datDb, "SELECT PCNAME,STATE FROM OPHIST WHERE JOBNAME='履歴テスト' ORDER BY OPENTIME"),
              std::vector<std::string>{"WS-OLD|エラー終了"});
    EXPECT_EQ(rows(datDb, "SELECT OPCODE,PCNAME FROM OPINF WHERE JOBNAME='履歴テスト'"),
              std::vector<std::string>{"100000010|WS-01"});
    const std::vector<std::string> opened =
        rows(datDb, "SELECT CAST(OPENTIME AS DATE) - CURRENT_DATE FROM OPINF WHERE JOBNAME='履歴テスト'");
    EXPECT_EQ(opened, std::vector<std::string>{"0"}) << "opened today";
    EXPECT_EQ(SysDef.DialogStarted, 1);

    // A normal close deletes the OPINF row and adds a normal-end OPHIST row; ORDER BY OPENTIME
    // puts the older left-over entry first.
    form->close();
    EXPECT_TRUE(rows(datDb, "SELECT OPCODE FROM OPINF WHERE JOBNAME='履歴テスト'").empty());
    EXPECT_EQ(rows(datDb, "SELECT PCNAME,STATE FROM OPHIST WHERE JOBNAME='履歴テスト' ORDER BY OPENTIME"),
              (std::vector<std::string>{"WS-OLD|エラー終了", "WS-01|正常終了"}));
}

TEST_F(FormStoreTest, ADialogStyleFormKeepsNeitherSizeNorHistory) {
    // A left-over entry would move to the history table if the form ended it.
    exec(datDb, "INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME) "
                "VALUES(100000010,'ダイアログ','WS-OLD','2024-01-05 10:00:00')");
    // bsDialog turns FormSizeSave and ProcRirekiSave off, so neither table is touched.
    QPointer<Form> form = new Form(bsDialog, "fmDialogOnly", "ダイアログ");
    form->show();
    form->move(30, 30);
    form->close();
    EXPECT_TRUE(rows(sysDb, "SELECT OPCODE FROM FORMRSIZE WHERE FMNAME='fmDialogOnly'").empty());
    EXPECT_EQ(rows(datDb, "SELECT PCNAME FROM OPINF WHERE JOBNAME='ダイアログ'"), std::vector<std::string>{"WS-OLD"});
    EXPECT_TRUE(rows(datDb, "SELECT OPCODE FROM OPHIST WHERE JOBNAME='ダイアログ'").empty());
}

TEST_F(FormStoreTest, AFailedHistoryWriteIsReportedOnceAndTheFormStillShowsAndCloses) {
    // A caption longer than the history's job name column makes every history write fail.
    const std::string caption(121, 'X');
    auto records = [&] {
        // Each report is one record in the database error log, its second line naming the routine.
        const std::string log = readLog(SysDef.LogFolder + "/ErrFbAccess.log");
        int n = 0;
        for (auto at = log.find("TBSDI.PutProcRirekiInfo"); at != std::string::npos;
             at = log.find("TBSDI.PutProcRirekiInfo", at + 1))
            ++n;
        return n;
    };
    QPointer<Form> form = new Form(bsSizeable, "fmFailing", caption);
    form->show();
    EXPECT_EQ(records(), 1) << "one report at the show";
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->ShowDone) << "the rest of the first-show work ran";
    // The failed history write does not stop the size memory: the default width row is written.
    EXPECT_EQ(rows(sysDb, "SELECT FMWIDTH FROM FORMRSIZE WHERE FMNAME='fmFailing'"), std::vector<std::string>{"1012"});
    EXPECT_EQ(rows(datDb, "SELECT COUNT(*) FROM OPINF"), std::vector<std::string>{"0"}) << "rolled back";

    form->move(20, 20);
    form->close();
    EXPECT_EQ(records(), 2) << "one report at the close";
    // The close only schedules the deletion, and deletes have not been flushed, so the form is
    // still there to inspect.
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows(sysDb, "SELECT FMTOP FROM FORMRSIZE WHERE FMNAME='fmFailing'"), std::vector<std::string>{"20"})
        << "the size is still stored";
}

TEST_F(FormStoreTest, WithoutAnInstalledStoreTheFormsUseTheDataModulesConnections) {
    // With the service removed and the fixture's connections closed, only the data module's
    // connections are open, so every write goes through them.
    storeInForce.reset();
    sysDb.disconnect();
    datDb.disconnect();
    TDM dm;
    // DM is a global; the previous value is restored at the end, before the fixture's connections
    // are reopened.
    TDM* const previous = DM;
    DM = &dm;
    setParams(dm.IBDatabaseDEF, sysPath);
    setParams(dm.IBDatabaseDAT, datPath);
    dm.IBDatabaseDEF.connect();
    dm.IBDatabaseDAT.connect();
    int reads = 0;
    auto readerInForce = std::make_unique<ScopedService<IAccInfoReader>>(std::make_unique<CountingReader>(reads));

    Form form(bsSizeable, "fmModule", "データモジュール");
    form.ManualFree = true;
    form.GamenKeyText = "期間=3";
    form.PutGamenKeyValue();
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(reads, 1) << "the information is read again on the first show only";
    form.close();

    Form again(bsSizeable, "fmModule", "データモジュール");
    again.ManualFree = true;
    again.GetGamenKeyValue();
    EXPECT_EQ(again.GamenKeyText, "期間=3");

    readerInForce.reset();
    dm.IBDatabaseDEF.disconnect();
    dm.IBDatabaseDAT.disconnect();
    DM = previous;
    // Reconnected, the fixture's databases show what the forms wrote through the data module: the
    // default width and a normal-end history row.
    sysDb.connect();
    datDb.connect();
    EXPECT_EQ(rows(sysDb, "SELECT DEFWIDTH FROM FORMRSIZE WHERE FMNAME='fmModule'"), std::vector<std::string>{"1012"});
    EXPECT_EQ(rows(datDb, "SELECT STATE FROM OPHIST WHERE JOBNAME='データモジュール'"),
              std::vector<std::string>{"正常終了"});
}

TEST_F(FormStoreTest, ADialogStyleFormDoesNotReadTheInformationAgain) {
    int reads = 0;
    auto readerInForce = std::make_unique<ScopedService<IAccInfoReader>>(std::make_unique<CountingReader>(reads));
    Form form(bsDialog, "fmDlg", "ダイアログ");
    form.ManualFree = true;
    form.show();
    form.hide();
    readerInForce.reset();
    EXPECT_EQ(reads, 0);
}
