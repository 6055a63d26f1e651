// The intermediate file as a whole: head, DATA groups, result codes, settings file and product values.
#include "common/one_box.h"
#include "common/build_dirs.h"
#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "export/ExportFile.h"
#include "export/KsSisanFbSource.h"
#include "export/hj19.h"
#include "memory_source.h"
#include "common/fb_test_env.h"
#include "platform/fb/statement.h"
#include "platform/errno_text.h"
#include "platform/ini_file.h"
#include "platform/uiservice_double.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zr;
using zr::test::d;
using zr::test::MemoryAssetSource;
using zr::test::yen;
using zr::test::TempDir;

namespace {

std::string golden(const std::string& name) {
    std::string text = zr::test::readFileBytes(ZR_SOURCE_DIR + "/tests/export/golden/" + name);
    std::string out;
    for (char c : text)
        if (c != '\n')
            out += c; // the golden files hold one element per line for reading
    return out;
}

class DataExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Overwriting with 1 makes every test use this fixture's temporary folder as the data
        // root, so the settings file under iniPath() never leaks between tests or onto the
        // machine.
        setenv("ZARUMI_DATA_ROOT", root.path().c_str(), 1);
        uAccDateCmp::SetDefaultGengo();
        AccInf = TACCINF{};
        AccInf.KISHU = d(2023, 4, 1);
        AccInf.KIMATU = d(2024, 3, 31);
        AccInf.KaisiMonths = 0;
        AccInf.KimatuMonths = 11;
        AccInf.SDAI_HASUU1 = 2;
        // The registry is emulated by an ini file; the keys below give products 11 and 12, and an
        // unrelated key that GetProductRegValue must not match.
        env.RegistryFile = (root / "registry.ini").string();
        IniFile reg(env.RegistryFile);
        reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV11", "Product", "コルベル財務11");
        reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV11", "Version", "11.9.9");
        reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Product", "コルベル財務12");
        reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version", "12.0.3");
        reg.writeString("SOFTWARE\\QUENDA\\Other", "Product", "x");
        env.ExePath = "/opt/zarumi/bin/zarumi_rendo";
    }
    void TearDown() override {
        unsetenv("ZARUMI_DATA_ROOT");
    }
    std::string iniPath() const { return (root / "quenda/zuvudizizav/ini/Zarumi.ini").string(); }

    // Runs the three nodes as the export run does and returns the document's bytes.
    std::string run(THojinZeiGenkaDataExport& ex) {
        // Each node is written into a Shift_JIS document, so the saved bytes are compared with
        // goldens converted by cp932::fromUtf8 rather than with UTF-8 text.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        ex.SetDataNode(doc);
        return doc.SaveToString();
    }

    // Declared first so it is destroyed last, after every member that may still refer to files
    // under it.
    TempDir root;
    TExportEnvironment env;
    MemoryAssetSource src;
    ScriptedUiService ui;
    // Declared after ui, so the service is installed once ui exists and removed before ui is
    // destroyed; boxes raised during a test land in ui.
    ScopedService<UiService> uiInForce{ui};
};

// Six rows covering the lease, even-spread, small-amount and lump schedules, with dates on both
// edges of the 2023-04-01 to 2024-03-31 period and one day past it.
std::vector<TKsSisanRow> fourGroupRows() {
    TKsSisanRow lease;
    lease.REC = 20;
    lease.KNAME = "リース資産";
    lease.MEISYOU = "複合機";
    lease.GSHOUHOU = 6;
    lease.SYUTODATE = d(2019, 4, 30);
    lease.SYOUKIKANSTR = 4;
    lease.SYOUKIKANEND = 12;
    lease.TAIYOUYY = 5;
    lease.SYUTOKIN = yen(1200000);
    lease.ZANKAHOSYOUGAKU = yen(200000);
    // A half-yen amount, so the golden also pins how fractional yen are written.
    lease.FUTUSYOUKIN = yen(180000.5);

    TKsSisanRow kintou;
    kintou.REC = 30;
    kintou.KNAME = "一括償却資産";
    kintou.MEISYOU = "繰延資産";
    kintou.GSHOUHOU = 3;
    // A date on an era boundary, the last day of Shōwa.
    kintou.SYUTODATE = d(1989, 1, 7);
    kintou.SYOUKIKANSTR = 1;
    kintou.SYOUKIKANEND = 6;
    kintou.TAIYOUYY = 5;
    kintou.KISOKIN = yen(600000);
    kintou.SYOUKINKEI = yen(120000);

    TKsSisanRow small1;
    small1.REC = 45;
    small1.KANRI = "S001";
    small1.KNAME = "工具器具備品";
    // The ampersand must be escaped in the XML, and ㈱ must survive conversion to cp932.
    small1.MEISYOU = "A&B商事㈱のパソコン";
    small1.GSHOUHOU = 5;
    // The first day of the period, the same as KISHU, so it falls inside.
    small1.SYUTODATE = d(2023, 4, 1);
    small1.SYUTOKIN = yen(250000);
    TKsSisanRow small2 = small1;
    small2.REC = 41;
    small2.KANRI = "S002";
    small2.KNAME = "器具";
    small2.MEISYOU = "机";
    // The last day of the period, the same as KIMATU, so it is still inside.
    small2.SYUTODATE = d(2024, 3, 31);
    small2.SYUTOKIN = yen(99999.4);
    TKsSisanRow later = small1;
    later.REC = 1;
    later.SYUTODATE = d(2024, 4, 1); // after the period: not in the schedule

    TKsSisanRow lump;
    lump.REC = 50;
    lump.GSHOUHOU = 4;
    lump.KISOKIN = yen(300001);
    lump.SYOUKIKANSTR = 1;
    lump.SYOUKIKANEND = 12;
    lump.SYOUKINKEI = yen(100000);
    // Rows are given out of REC order and with schedules interleaved, so the golden comparison
    // also fixes the order in which rows are written.
    return {small2, lease, kintou, small1, later, lump};
}

} // namespace

TEST_F(DataExport, WholeFileMatchesTheHandWrittenGolden) {
    src.rows = fourGroupRows();
    // The same arguments as a caller's run in the settings test, so nothing is read from or kept
    // in the settings file.
    THojinZeiGenkaDataExport ex(env, "", 5, false);
    ex.KomonsakiName = "A&B商事㈱";
    ex.PeriodFrom = AccInf.KISHU;
    ex.PeriodTo = AccInf.KIMATU;
    ex.AssetSource = &src;
    const std::string bytes = run(ex);
    EXPECT_EQ(bytes, cp932::fromUtf8(golden("head_rc25.xml") + golden("data_four_groups.xml")));

    auto xml = zr::test::parseCp932(bytes);
    EXPECT_STREQ(xml.child("REPORT").child("BASIC").child_value("KOMONSAKINAME"), "A&B商事㈱");
    // All schedules are read inside one transaction that the export starts and commits once.
    EXPECT_EQ(src.starts, 1);
    EXPECT_EQ(src.commits, 1);
    // A successful run must raise no message box.
    EXPECT_TRUE(ui.boxes().empty());

    // Saved through a temporary name: the same bytes, nothing else left in the folder.
    TempDir out;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    ex.SetSystemNode(doc);
    ex.SetBasicNode(doc);
    ex.SetDataNode(doc);
    doc.SaveToFile((out / "rendo.xml").string());
    EXPECT_EQ(zr::test::readFileBytes(out / "rendo.xml"), bytes);
    // One entry only, so the file was not left beside a temporary name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
}

// The export run's file written while it is built: the golden's bytes, under the target name only.
TEST_F(DataExport, StreamedFileHasTheGoldenBytes) {
    src.rows = fourGroupRows();
    THojinZeiGenkaDataExport ex(env, "", 5, false);
    ex.KomonsakiName = "A&B商事㈱";
    ex.PeriodFrom = AccInf.KISHU;
    ex.PeriodTo = AccInf.KIMATU;
    ex.AssetSource = &src;
    TempDir out;
    const auto file = out / "rendo.xml";
    // An earlier file under the target name must be replaced, not appended to.
    zr::test::writeFileBytes(file, "earlier");
    ex.WriteExportFile(file.string());
    EXPECT_EQ(zr::test::readFileBytes(file), cp932::fromUtf8(golden("head_rc25.xml") + golden("data_four_groups.xml")));
    // Only the target name remains, so nothing is left under a temporary name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
    EXPECT_EQ(src.starts, 1);
    EXPECT_EQ(src.commits, 1);
    EXPECT_TRUE(ui.boxes().empty());
}

// Failures of the streamed file, each leaving nothing under the target name and an earlier file as it
// was: a write cut off by the file-size limit half-way (the disk is full), and the errors of the data
// that come before any error of the file, as when the file was saved after the document was built.
TEST_F(DataExport, StreamedFileFailuresLeaveTheEarlierFile) {
    std::vector<TKsSisanRow> many;
    // 3000 copies of the lease row make the file far larger than the 64 KiB limit set below, so
    // the write fails part-way.
    for (int i = 0; i < 3000; ++i) {
        TKsSisanRow r = fourGroupRows()[1];   // a lease asset
        r.REC = i + 1;
        r.KANRI = "L" + std::to_string(100000 + i);
        many.push_back(r);
    }
    TKsSisanRow undated;
    undated.REC = 9;
    // It has no acquisition date, so reading it fails only after the lease rows have already been
    // streamed.
    undated.GSHOUHOU = 3;   // read after the lease schedule in file order
    struct Case {
        const char* what;
        std::vector<TKsSisanRow> rows;
        bool missingFolder;
        int failGshouhou;
        int code;           // EDataExportError's code; 0: EFileWriteError
        const char* box;    // the box shown before, if any
    };
    std::vector<TKsSisanRow> withUndated = many;
    withUndated.push_back(undated);
    // The undated and database-error cases expect code 7 even with a missing folder or a cut-off
    // write, so a data error wins over a file error; with no assets, code 16 wins over the missing
    // folder.
    const std::vector<Case> cases = {
        {"write cut off half-way", many, false, 0, 0, nullptr},
        {"folder missing", many, true, 0, 0, nullptr},
        {"folder missing, an asset without acquisition date", withUndated, true, 0, 7,
         "例外エラー\r取得年月が設定されていません。\r\r"},
        {"write cut off, a database error on the last schedule", many, false, 4, 7,
         "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rlock conflict on no wait transaction\r\r"},
        {"folder missing, no assets", {}, true, 0, 16, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's ui and src are shared by every case, so both are reset, and an OK answer
        // is queued only when a box is expected.
        ui.clear();
        if (c.box)
            ui.answer(mrOk);
        src = MemoryAssetSource{};
        src.rows = c.rows;
        src.failGshouhou = c.failGshouhou;
        THojinZeiGenkaDataExport ex(env, "", 0, true);
        ex.AssetSource = &src;
        TempDir out;
        const auto file = c.missingFolder ? out / "missing/rendo.xml" : out / "rendo.xml";
        if (!c.missingFolder)
            zr::test::writeFileBytes(file, "earlier");

        // The file may grow to 64 KiB; the whole would be about 3 MB.
        struct rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // test process.
        auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        int code = -1;
        std::string message;
        try {
            ex.WriteExportFile(file.string());
        } catch (const EDataExportError& e) {
            code = e.Code;
        } catch (const EFileWriteError& e) {
            code = 0;
            message = e.what();
        }
        // The limit and handler are restored before any expectation runs, so gtest's own output is
        // not cut off.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            // The errno text tells the two file failures apart: ENOENT when the folder is missing,
            // EFBIG when the size limit cut the write.
            EXPECT_EQ(message, "ファイル \"" + file.string() + "\" を作成できません。（" +
                                   ErrnoText(c.missingFolder ? ENOENT : EFBIG) + "）");
        }
        if (c.box) {
            EXPECT_TRUE(IsOneBox(ui, {.type = MsgDlgType::Error, .text = c.box}));
        } else {
            EXPECT_TRUE(ui.boxes().empty());
        }
        if (!c.missingFolder) {
            EXPECT_EQ(zr::test::readFileBytes(file), "earlier");
        }
        // Zero entries means the writer created no missing folder; one means only the earlier file
        // is left, with no temporary file.
        EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(out.path()), {}),
                  c.missingFolder ? 0 : 1);
        // The transaction the export started must be ended even though the export failed.
        EXPECT_EQ(src.active, false);
    }
}

TEST_F(DataExport, NoAssetsInAnyScheduleIsTheInformationCase) {
    // Only a small-amount asset acquired outside the business year: nothing to export.
    TKsSisanRow r;
    r.REC = 1;
    r.GSHOUHOU = 5;
    // One day before KISHU (2023-04-01) set in SetUp.
    r.SYUTODATE = d(2023, 3, 31);
    src.rows = {r};
    THojinZeiGenkaDataExport ex(env, "", 0, true);
    ex.AssetSource = &src;
    try {
        run(ex);
        FAIL() << "no error";
    } catch (const EDataExportError& e) {
        EXPECT_STREQ(e.what(), "対象の減価償却資産が登録されていません。");
        // The information case carries no detail text, and the export shows no box for it.
        EXPECT_EQ(e.Detail, "");
        EXPECT_EQ(e.Code, 16);
    }
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DataExport, ReadFailuresShowTheErrorBoxAndStopWithCode7) {
    struct Case {
        const char* what;
        bool missingDate;
        int failGshouhou;
        bool alreadyActive;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"straight-line asset without acquisition date", true, 0, false,
         "例外エラー\r取得年月が設定されていません。\r\r"},
        {"database error on the declining-balance query", false, 2, false,
         "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rlock conflict on no wait transaction\r\r"},
        {"transaction started by someone else stays untouched", false, 6, true,
         "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rlock conflict on no wait transaction\r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        // Every case raises one error box, so one OK answer is queued before the run.
        ui.answer(mrOk);
        src = MemoryAssetSource{};
        src.rows = fourGroupRows();
        TKsSisanRow teigaku;
        teigaku.REC = 9;
        teigaku.GSHOUHOU = 1;
        // A SYUTODATE of 0 is the missing-date case for the straight-line row.
        teigaku.SYUTODATE = c.missingDate ? 0 : d(2020, 1, 1);
        src.rows.push_back(teigaku);
        src.failGshouhou = c.failGshouhou;
        // A source already in a transaction: the export must neither start nor commit it, hence
        // the expected counts of 0.
        src.active = c.alreadyActive;
        THojinZeiGenkaDataExport ex(env, "", 0, true);
        ex.AssetSource = &src;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        try {
            ex.SetDataNode(doc);
            FAIL() << "no error";
        } catch (const EDataExportError& e) {
            EXPECT_STREQ(e.what(), "減価償却資産の取得に失敗しました。");
            EXPECT_EQ(e.Code, 7);
        }
        ASSERT_TRUE(IsOneBox(ui, {.type = MsgDlgType::Error, .text = c.box}));
        EXPECT_EQ(src.starts, c.alreadyActive ? 0 : 1);
        EXPECT_EQ(src.commits, c.alreadyActive ? 0 : 1);
        // No DATA node was written.
        EXPECT_EQ(doc.SaveToString().find("<DATA"), std::string::npos);
    }
}

TEST_F(DataExport, SystemNodeFunctionIdAndUnknownPrefix) {
    THojinZeiGenkaDataExport standAlone(env, "", 0, true);
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    standAlone.SetSystemNode(doc);
    EXPECT_NE(doc.SaveToString().find("<FUNCTIONID>1</FUNCTIONID>"), std::string::npos);
    // The title names product 12, the higher of the two products in the registry file.
    EXPECT_EQ(standAlone.AppTitle, "連結納税のザルミ（平成25年度版 以降） from コルベル財務12（減価償却）");

    // A prefix the basic node does not know; the export stops with code 256, and Detail names the
    // step that failed.
    standAlone.GyoumuPrefix = "XX99";
    try {
        standAlone.SetBasicNode(doc);
        FAIL() << "no error";
    } catch (const EDataExportError& e) {
        EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
        EXPECT_EQ(e.Detail, "SetBasicNode(BASICﾉｰﾄﾞを作成)");
        EXPECT_EQ(e.Code, 256);
    }
    // The failed call must not leave a partial BASIC element.
    EXPECT_EQ(doc.SaveToString().find("<BASIC"), std::string::npos);
}

TEST_F(DataExport, ProductValuesFromTheRegistry) {
    // Two matching keys: the one listed last wins.
    IniFile reg(env.RegistryFile);
    // A lower-case key still matches, and being listed after the upper-case key 12, it wins.
    reg.writeString("SOFTWARE\\QUENDA\\zuvudizizav12b", "Product", "新しい製品");
    EXPECT_EQ(GetProductRegValue(env, 12, 0, "Product"), "新しい製品");
    // The winning key has no Version, and the result is empty rather than the 12.0.3 of the other
    // key.
    EXPECT_EQ(GetProductRegValue(env, 12, 0, "Version"), ""); // missing value
    EXPECT_EQ(GetProductRegValue(env, 11, 0, "Version"), "11.9.9");
    // No key for product 13, so the result is empty.
    EXPECT_EQ(GetProductRegValue(env, 13, 0, "Product"), "");
    reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV11", "RootDir", "/opt/quenda/");
    EXPECT_EQ(GetProductRegValue(env, 11, 1, "RootDIR"), "/opt/quenda/zuvudizizav19b");
    TExportEnvironment none = env;
    none.RegistryFile = (root / "missing.ini").string();
    // A missing registry file gives an empty value instead of an error.
    EXPECT_EQ(GetProductRegValue(none, 12, 0, "Product"), "");
}

TEST_F(DataExport, SettingsFileRemembersCompanyAndStandAloneFileName) {
    std::filesystem::create_directories(root / "quenda/zuvudizizav/ini");
    IniFile(iniPath()).writeString("RENKETUNOUZEI_G", "EXPORTFILE", "/home/u/last.xml");
    // A key the export does not own, used to check that writing the settings keeps it.
    IniFile(iniPath()).writeString("RENKETUNOUZEI_G", "DATA", "keep");
    {
        // Stand-alone: the last file name is offered and written back when the object goes.
        THojinZeiGenkaDataExport ex(env, "", 0, true);
        EXPECT_EQ(ex.ExportFile, "/home/u/last.xml");
        ex.KomonsakiName = "株式会社テスト";
        ex.ExportFile = "/home/u/new.xml";
    }
    // The destructor wrote both the company name and the file name back.
    EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "KOMONSAKI", "?"), "株式会社テスト");
    EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "EXPORTFILE", "?"), "/home/u/new.xml");
    EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "DATA", "?"), "keep");
    {
        // A caller's run, even with the parameter 0: the file name is the caller's and is not kept.
        THojinZeiGenkaDataExport ex(env, "/tmp/caller.xml", 0, false);
        EXPECT_EQ(ex.ExportFile, "/tmp/caller.xml");
        EXPECT_EQ(ex.KomonsakiName, "株式会社テスト");
        EXPECT_EQ(ex.FunctionID, 1);
        ex.KomonsakiName = "次の会社";
    }
    // The caller's file name was not written back, while the company name below was.
    EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "EXPORTFILE", "?"), "/home/u/new.xml");
    EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "KOMONSAKI", "?"), "次の会社");

    // Root ignores the folder's permissions, so the read-only check is skipped there.
    if (geteuid() != 0) {
        // A read-only settings folder: the object still goes away quietly.
        chmod((root / "quenda/zuvudizizav/ini").c_str(), 0555);
        auto ex = std::make_unique<THojinZeiGenkaDataExport>(env, "", 0, true);
        ex->KomonsakiName = "書けない";
        // Writing fails with false rather than an exception, and destruction must not throw
        // either.
        EXPECT_FALSE(ex->WriteSettings());
        EXPECT_NO_THROW(ex.reset());
        chmod((root / "quenda/zuvudizizav/ini").c_str(), 0755);
        // The failed write must leave the previously stored name.
        EXPECT_EQ(IniFile(iniPath()).readString("RENKETUNOUZEI_G", "KOMONSAKI", "?"), "次の会社");
    }
}

// ---------------------------------------------------------------- the same file from a database

namespace {

namespace te = zr::fb::testenv;

// Each statement runs and commits in its own transaction, so a table created by one call exists
// for the next one.
void execSql(fb::Database& db, const std::string& sql) {
    fb::Transaction t(db);
    t.start();
    fb::Statement s(db, t);
    s.setSql(sql);
    s.execute();
    t.commit();
}

// The asset table and the account master as the data-set database has them; `optional` adds the
// three columns that older data sets lack.
void createAssetTables(fb::Database& db, bool optional) {
    execSql(db, "CREATE TABLE KAMOKUMST (KCODE VARCHAR(6) CHARACTER SET ASCII NOT NULL PRIMARY KEY, "
                "KNAME VARCHAR(28) CHARACTER SET SJIS_0208 DEFAULT '')");
    execSql(db, "CREATE TABLE KS_SISAN (REC INTEGER NOT NULL PRIMARY KEY, KANRI VARCHAR(10) CHARACTER SET ASCII "
                "DEFAULT '', KCODE VARCHAR(6) CHARACTER SET ASCII DEFAULT '', MEISYOU VARCHAR(20) CHARACTER SET "
                "SJIS_0208 DEFAULT '', GSHOUHOU INTEGER DEFAULT 1, SYUTODATE DATE, SYUTOKIN NUMERIC(16,4), "
                "KISOKIN NUMERIC(16,4), TAIYOUYY INTEGER, SYOURITU NUMERIC(16,4), SYOUKIKANSTR INTEGER, "
                "SYOUKIKANEND INTEGER, FUTUSYOUKIN NUMERIC(16,4), WARISYOUKIN NUMERIC(16,4), SYOUKINKEI "
                "NUMERIC(16,4), MATUMISYOUKIN NUMERIC(16,4), KAITEISYUTOKUKAGAKU NUMERIC(16,4) DEFAULT 0, "
                "KAITEISYUTOKUKAGAKU_INPUT NUMERIC(16,4) DEFAULT 0, ISINPKAITEISYUTOKUKAGAKU INTEGER DEFAULT 0, "
                "ZANKAHOSYOUGAKU NUMERIC(16,4) DEFAULT 0)");
    if (optional)
        execSql(db, "ALTER TABLE KS_SISAN ADD TEIRITU250 INTEGER DEFAULT 0, ADD TEIRITU200 INTEGER DEFAULT 0, "
                    "ADD SYUTOKUKAGAKUCHOSEI NUMERIC(16,4) DEFAULT 0");
}

// All rows go in under one transaction; each asset gets its own account code "K" plus its REC, so
// its KNAME is stored in the account master and must be joined back by the reader.
void insertRows(fb::Database& db, const std::vector<TKsSisanRow>& rows, bool optional) {
    fb::Transaction t(db);
    t.start();
    fb::Statement k(db, t);
    // UPDATE OR INSERT keeps a repeated KCODE from failing on the primary key.
    k.setSql("UPDATE OR INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES (:KCODE, :KNAME) MATCHING (KCODE)");
    fb::Statement s(db, t);
    s.setSql(std::string("INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, SYUTOKIN, KISOKIN, "
                         "TAIYOUYY, SYOURITU, SYOUKIKANSTR, SYOUKIKANEND, FUTUSYOUKIN, WARISYOUKIN, SYOUKINKEI, "
                         "MATUMISYOUKIN, KAITEISYUTOKUKAGAKU, KAITEISYUTOKUKAGAKU_INPUT, ISINPKAITEISYUTOKUKAGAKU, "
                         "ZANKAHOSYOUGAKU") +
             (optional ? ", TEIRITU250, TEIRITU200, SYUTOKUKAGAKUCHOSEI" : "") +
             ") VALUES (:REC, :KANRI, :KCODE, :MEISYOU, :GSHOUHOU, :SYUTODATE, :SYUTOKIN, :KISOKIN, :TAIYOUYY, "
             ":SYOURITU, :STR, :END, :FUTU, :WARI, :KEI, :MATUMI, :KAITEI, :KAITEIIN, :ISINP, :ZANKA" +
             (optional ? ", :T250, :T200, :CHOSEI" : "") + ")");
    for (const auto& r : rows) {
        const std::string kcode = "K" + std::to_string(r.REC);
        k.setString("KCODE", kcode);
        k.setString("KNAME", r.KNAME);
        k.execute();
        s.setInteger("REC", r.REC);
        s.setString("KANRI", r.KANRI);
        s.setString("KCODE", kcode);
        s.setString("MEISYOU", r.MEISYOU);
        s.setInteger("GSHOUHOU", r.GSHOUHOU);
        // A SYUTODATE of 0 is stored as NULL, which the export reports as a missing acquisition
        // date.
        if (r.SYUTODATE)
            s.setDate("SYUTODATE", r.SYUTODATE);
        else
            s.setNull("SYUTODATE");
        s.setMoney("SYUTOKIN", r.SYUTOKIN);
        s.setMoney("KISOKIN", r.KISOKIN);
        s.setInteger("TAIYOUYY", r.TAIYOUYY);
        s.setMoney("SYOURITU", r.SYOURITU);
        s.setInteger("STR", r.SYOUKIKANSTR);
        s.setInteger("END", r.SYOUKIKANEND);
        s.setMoney("FUTU", r.FUTUSYOUKIN);
        s.setMoney("WARI", r.WARISYOUKIN);
        s.setMoney("KEI", r.SYOUKINKEI);
        s.setMoney("MATUMI", r.MATUMISYOUKIN);
        s.setMoney("KAITEI", r.KAITEISYUTOKUKAGAKU);
        s.setMoney("KAITEIIN", r.KAITEISYUTOKUKAGAKU_INPUT);
        s.setInteger("ISINP", r.ISINPKAITEISYUTOKUKAGAKU);
        s.setMoney("ZANKA", r.ZANKAHOSYOUGAKU);
        // The extra parameters are bound only when the INSERT names the optional columns.
        if (optional) {
            s.setInteger("T250", r.TEIRITU250);
            s.setInteger("T200", r.TEIRITU200);
            s.setMoney("CHOSEI", r.SYUTOKUKAGAKUCHOSEI);
        }
        s.execute();
    }
    t.commit();
}

class DataExportFb : public DataExport {
protected:
    // Runs once for the suite, before any database is created.
    static void SetUpTestSuite() { te::useBuildRoot(); }
    void openDatabase(bool optional) {
        db.setName(folder.file("rarev.uvu"));
        te::setDefaultParams(db);
        db.create(4096);
        createAssetTables(db, optional);
    }
    te::DbFolder folder;
    fb::Database db;
};

// A declining-balance asset acquired 2012-04-01 with both flags (the 200 % table, 0910 filled).
TKsSisanRow flaggedDecliningAsset() {
    TKsSisanRow r;
    r.REC = 60;
    r.KANRI = "D001";
    r.KNAME = "機械装置";
    r.MEISYOU = "旋盤";
    r.GSHOUHOU = 2;
    r.SYUTODATE = d(2012, 4, 1);
    r.SYOUKIKANSTR = 1;
    r.SYOUKIKANEND = 12;
    r.TAIYOUYY = 10;
    r.SYUTOKIN = yen(1000000);
    r.KISOKIN = yen(300000);
    r.SYOURITU = yen(0.2);
    // Both flags are set, so the run with the optional columns can be told apart from the run that
    // lacks them.
    r.TEIRITU250 = r.TEIRITU200 = 1;
    r.SYUTOKUKAGAKUCHOSEI = yen(999000);
    return r;
}

// Reads one column of the first row of the declining-balance schedule.
std::string teirituColumn(const std::string& bytes, const std::string& suffix) {
    auto xml = zr::test::parseCp932(bytes);
    return xml.child("REPORT").child("DATA").child("HJK160219").child("TEIRITU_MEISAI_19")
        .child_value(("TEIRITU_MEISAI_19_" + suffix).c_str());
}

} // namespace

TEST_F(DataExportFb, TheSchedulesReadFromTheDatabaseGiveTheGoldenFile) {
    openDatabase(true);
    insertRows(db, fourGroupRows(), true);
    fb::Transaction tx(db);
    // The transaction is handed over unstarted; the export starts it, and the check below confirms
    // it was ended.
    TKsSisanFbSource source(db, tx);
    THojinZeiGenkaDataExport ex(env, "", 5, false);
    ex.KomonsakiName = "A&B商事㈱";
    ex.PeriodFrom = AccInf.KISHU;
    ex.PeriodTo = AccInf.KIMATU;
    ex.AssetSource = &source;
    EXPECT_EQ(run(ex), cp932::fromUtf8(golden("head_rc25.xml") + golden("data_four_groups.xml")));
    EXPECT_FALSE(tx.active()); // started and committed by the export
}

TEST_F(DataExportFb, OptionalColumnsPresentOrMissing) {
    // A fresh database each time, since the table is created with or without the three optional
    // columns.
    for (bool optional : {true, false}) {
        SCOPED_TRACE(optional);
        te::DbFolder f;
        fb::Database base;
        base.setName(f.file("rarev.uvu"));
        te::setDefaultParams(base);
        base.create(4096);
        createAssetTables(base, optional);
        insertRows(base, {flaggedDecliningAsset()}, optional);
        fb::Transaction tx(base);
        TKsSisanFbSource source(base, tx);
        THojinZeiGenkaDataExport ex(env, "", 0, true);
        ex.AssetSource = &source;
        const std::string bytes = run(ex);
        // With the columns: both flags, the 200 % table, guarantee from the adjusted cost
        // 999,000 x 0.06552 = 65,454.48 -> 65,454, and 0910 = 1,000. Without: the dates choose the
        // 200 % table, guarantee 65,520 from the cost.
        EXPECT_EQ(teirituColumn(bytes, "0450"), optional ? "1" : "0");
        // Without the columns, 0910 has no value and the element text is empty.
        EXPECT_EQ(teirituColumn(bytes, "0910"), optional ? "1000" : "");
        EXPECT_EQ(teirituColumn(bytes, "2700"), "0.06552");
        EXPECT_EQ(teirituColumn(bytes, "2800"), optional ? "65454" : "65520");
    }
}

// Assets of one schedule that share account names or not, in any order and more of them than the
// reader takes at once: every row is written, in order, with its own account name cut or filled to
// 16 bytes (an empty name is 16 blanks).
TEST_F(DataExportFb, EveryRowHasItsOwnAccountNameWhereverNamesRepeat) {
    openDatabase(true);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "                "},
        {"機械装置", "機械装置        "},
        {"機械装置", "機械装置        "},
        {"車両運搬具", "車両運搬具      "},
        {"機械装置及び運搬具の附属品", "機械装置及び運搬"},
        {"", "                "},
        {"機械装置", "機械装置        "},
    };
    std::vector<TKsSisanRow> rows;
    std::vector<std::string> want;
    // 70 rows, so names repeat within the rows fetched together and across fetches.
    for (std::size_t i = 0; i < 10 * cases.size(); ++i) {
        TKsSisanRow r = flaggedDecliningAsset();
        r.REC = 100 + static_cast<int>(i);
        r.KANRI = "D" + std::to_string(100 + i);
        // The index (i*3 + i/7) mod 7 shuffles the names: i = 0, 1, 2, 3 take cases 0, 3, 6, 2, so
        // rows 2 and 3 repeat the same name, and i = 7 takes (21 + 1) mod 7 = 1.
        r.KNAME = cases[(i * 3 + i / 7) % cases.size()].first;
        want.push_back(cases[(i * 3 + i / 7) % cases.size()].second);
        rows.push_back(r);
    }
    insertRows(db, rows, true);
    fb::Transaction tx(db);
    TKsSisanFbSource source(db, tx);
    THojinZeiGenkaDataExport ex(env, "", 0, true);
    ex.AssetSource = &source;
    // Read from the bytes: a parser would drop a text of blanks only.
    const std::string text = cp932::toUtf8(run(ex));
    const std::string open = "<TEIRITU_MEISAI_19_0100>", close = "</TEIRITU_MEISAI_19_0100>";
    std::vector<std::string> written;
    // Searching again from at + 1 finds the next opening tag, and the text between the tags is
    // kept as written, blanks included.
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const auto from = at + open.size();
        written.push_back(text.substr(from, text.find(close, from) - from));
    }
    EXPECT_EQ(written, want);
}

TEST_F(DataExportFb, ADatabaseErrorIsShownAsSuch) {
    db.setName(folder.file("rarev.uvu"));
    te::setDefaultParams(db);
    // SetDataNode's query then fails in the database itself.
    db.create(4096); // no asset table at all
    fb::Transaction tx(db);
    TKsSisanFbSource source(db, tx);
    THojinZeiGenkaDataExport ex(env, "", 0, true);
    ex.AssetSource = &source;
    ui.answer(mrOk);
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    ex.SetSystemNode(doc);
    ex.SetBasicNode(doc);
    EXPECT_THROW(ex.SetDataNode(doc), EDataExportError);
    // Any one box; its text is then checked for the database-error heading.
    ASSERT_TRUE(IsOneBox(ui, {}));
    // rfind from position 0 returns 0 only when the text starts with the heading.
    EXPECT_EQ(ui.boxes()[0].text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << ui.boxes()[0].text;
    // Even after the failure, the transaction the export started is no longer active.
    EXPECT_FALSE(tx.active());
}
