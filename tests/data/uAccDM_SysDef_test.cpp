// The operator's settings on a real system database: the first read of a new operator, the round trip
// of every field, the bits of the shared option columns, the company block, the typed settings and
// their conversions, the logon row, and database errors.
#include "uAccDM_fixture.h"

#include "common/one_box.h"
#include "platform/cp932.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include <set>
#include <vector>

namespace zr::testdm {
namespace {

// kGroup is the group inside kOpCode. kGroupCode is where the group-wide damage-check key is
// stored, as the new-operator test shows.
constexpr std::int32_t kGroup = 10000;
constexpr std::int32_t kOpCode = 100000001;   // group 10000, login code 1
constexpr std::int32_t kGroupCode = 100009999;

// A missing file reads as the empty string.
std::string readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class SysDefTest : public DataModuleTest {
protected:
    // Every test starts connected to the system database as operator 100000001.
    void SetUp() override {
        DataModuleTest::SetUp();
        SysDef.GroupId = kGroup;
        SysDef.OpCode = kOpCode;
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    }
    void TearDown() override {
        SysDef.DialogFont = nullptr;   // a test's own font object
        OemKind = 0;
        RunMode = 0;
        DataModuleTest::TearDown();
    }

    // Returns the query result as text.
    std::string sys(const std::string& sql) { return querySql(sysDbPath(), sql); }
    // Changes the schema while the data module is away: its prepared statements would hold the tables.
    void ddl(const std::vector<std::string>& statements) {
        dm->IBDatabaseDEF.disconnect();
        for (const auto& sql : statements)
            execSql(sysDbPath(), sql);
        ASSERT_TRUE(dm->fnAccDefConnected("", 1));
    }
    // Every change of the table's rows fails with a database error.
    void refuse(const std::string& table, const std::string& event) {
        ddl({"CREATE EXCEPTION E_REFUSED 'refused by the test'",
             "CREATE TRIGGER T_REFUSED FOR " + table + " BEFORE " + event + " AS BEGIN EXCEPTION E_REFUSED; END"});
    }
    int sysInt(const std::string& sql) { return std::stoi(sys(sql)); }
    // A null STEXT reads as <null>, so a stored NULL can be told apart from empty text.
    std::string sysReg(std::int32_t code, const std::string& key) {
        return sys("SELECT COALESCE(STEXT, '<null>') FROM SYSREG WHERE OPCODE=" + std::to_string(code) +
                   " AND SCODE='" + key + "'");
    }
    // Collects every key of one operator into a set, so comparisons ignore order. It uses its own
    // connection and transaction, which is committed before the keys are returned.
    std::set<std::string> sysRegKeys(std::int32_t code) {
        std::set<std::string> keys;
        fb::Database db;
        db.setName(sysDbPath());
        for (const char* p : {"user_name=CORVEL", "password=tamrox", "lc_ctype=SJIS_0208"})
            db.addParam(p);
        db.connect();
        fb::Transaction t(db);
        t.start();
        fb::Statement s(db, t);
        s.setSql("SELECT SCODE FROM SYSREG WHERE OPCODE=:OPCODE");
        s.setInteger("OPCODE", code);
        for (s.open(); !s.eof(); s.next())
            keys.insert(s.field("SCODE").asString());
        s.close();
        t.commit();
        return keys;
    }
    // The operator as the login leaves it, before the settings are read.
    void resetSysDef() {
        // Keeps only the values a login sets, so the next fnGetSysDef starts from the same state
        // as the first read after a login.
        const TSystemDef keep = SysDef;
        SysDef = TSystemDef{};
        SysDef.GroupId = keep.GroupId;
        SysDef.OpCode = keep.OpCode;
        SysDef.LogFolder = keep.LogFolder;
        SysDef.SysDir = keep.SysDir;
        SysDef.DbUser = keep.DbUser;
        SysDef.DbPassword = keep.DbPassword;
        SysDef.PcName = keep.PcName;
    }
};

// The 38 keys every operator receives, which matches the 38 operator reports counted in the
// settings-error test.
const std::vector<std::string> kKeysOfEveryOperator = {
    "摘要＿辞書開く区分", "摘要＿連想開く区分", "摘要＿自動開く区分", "摘要＿入力なし区分",
    "取引先＿辞書開く区分", "取引先＿連想開く区分", "取引先＿自動開く区分", "取引先＿入力なし区分",
    "元帳最終行残高出力区", "試算表集計出力区分", "元帳タイトル出力区分", "試算表ＢＳ改ページ区",
    "試算表タイトル出力区", "試算表期間出力区分", "試算表タイトル", "２期試算表タイトル",
    "全科目ＢＳタイトル", "全科目資産タイトル", "全科目負債タイトル", "全科目ＰＬタイトル",
    "定形A4資産タイトル", "定形A4負債タイトル", "定形A4ＰＬタイトル", "定形A4販売費タイトル",
    "定形A3ＢＳタイトル", "定形A3ＰＬタイトル", "サーバのデータの場所", "摘要項目の編集モード",
    "摘要項目の入力区分", "取引先項目の入力区分", "裏面の罫線印刷区分", "消費税コード印刷区分",
    "決算書手形相殺区分", "決算書販売費組入区分", "試算表行数調整区分", "連想辞書コード入力区",
    "連想辞書リスト並び順", "元帳付箋マーク出力区"};
// Seven further keys that are added only when OemKind is nonzero.
const std::vector<std::string> kKeysOfOem = {"次項目移動区分", "科目コード桁数", "補助コード桁数", "部門コード桁数",
                                             "仕訳日付フォーカス", "元帳１行出力区分", "連想辞書抽出条件区分"};

struct NewOperatorCase {
    byte oem;
    int dicSwitch, dicTekAuto, dicTorAuto;
    std::string bsKaiPage;                 // "試算表ＢＳ改ページ区"
    std::array<std::int32_t, 8> dicOpen;   // DicOpenKbn as read back
};

TEST_F(SysDefTest, NewOperatorGetsItsRowAndSettingsOnceWithTheDefaultsOfItsProduct) {
    const std::vector<NewOperatorCase> cases = {
        // Created 1,0,1,0 / 1,0,1,0, in record order 摘要辞書, 取引先辞書, 摘要連想, 取引先連想, 摘要自動, ...
        {0, 0, 1, 1, "1", {1, 1, 0, 0, 1, 1, 0, 0}},
        // The distributor's variant writes the dictionary settings a second time with 0,1,1,0,1,0,0,0.
        {1, 2, 2, 0, "0", {0, 1, 1, 0, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.oem));
        // Emptying both tables makes operator 100000001 new again for each variant.
        execSql(sysDbPath(), "DELETE FROM SYSDEF");
        execSql(sysDbPath(), "DELETE FROM SYSREG");
        OemKind = c.oem;
        resetSysDef();
        // One call inserts the SYSDEF row and the settings, reads them back and commits, leaving
        // no transaction and no box.
        ASSERT_TRUE(dm->fnGetSysDef());
        EXPECT_FALSE(dm->IBTransactionDEF.active());
        EXPECT_TRUE(ui->boxes().empty());

        // The row with its defaults, read back in the same call.
        EXPECT_EQ(sys("SELECT SANKAKUPLUS || ' ' || COLHEADERCOLOR || ' ' || TOTALCOLOR || ' ' || NETCOLOR1 || ' ' || "
                      "PLINECOLOR2 || ' ' || DICSWITCH || ' ' || DICTEKAUTO || ' ' || DICTORAUTO FROM SYSDEF "
                      "WHERE OPCODE=100000001"),
                  "1 " + std::to_string(DefaultColors.ColHeaderColor) + " " + std::to_string(DefaultColors.TotalColor) +
                      " " + std::to_string(RGBColor(215, 255, 215)) + " " + std::to_string(RGBColor(0, 121, 0)) + " " +
                      std::to_string(c.dicSwitch) + " " + std::to_string(c.dicTekAuto) + " " +
                      std::to_string(c.dicTorAuto));
        EXPECT_EQ(SysDef.SankakuPlus, 1);
        EXPECT_EQ(SysDef.ClientColor2, DefaultColors.ClientColor2);
        EXPECT_EQ(SysDef.ActiveColor, DefaultColors.ActiveColor);
        EXPECT_EQ(SysDef.NetColor2, RGBColor(215, 255, 215));
        EXPECT_EQ(SysDef.DicSwitch, c.dicSwitch);

        std::set<std::string> expected(kKeysOfEveryOperator.begin(), kKeysOfEveryOperator.end());
        if (c.oem)
            expected.insert(kKeysOfOem.begin(), kKeysOfOem.end());
        EXPECT_EQ(sysRegKeys(kOpCode), expected);
        // The group code receives only the damage-check key, stored as 1.
        EXPECT_EQ(sysRegKeys(kGroupCode), std::set<std::string>{"データ破損チェック区"});
        EXPECT_EQ(sysReg(kGroupCode, "データ破損チェック区"), "1");
        EXPECT_EQ(sysReg(kOpCode, "試算表ＢＳ改ページ区"), c.bsKaiPage);
        EXPECT_EQ(sysReg(kOpCode, "試算表タイトル"), "試　算　表");

        EXPECT_EQ(SysDef.DicOpenKbn, c.dicOpen);
        EXPECT_EQ(SysDef.DataHasonCheckKbn, 1);
        EXPECT_EQ(SysDef.TaxCodePrint, 1);
        EXPECT_EQ(SysDef.SisanTitle, "試　算　表");
        EXPECT_EQ(SysDef.Sisan2KiTitle, "２期比較試算表");
        EXPECT_EQ(SysDef.StatementTitles[0][0], "資産・負債・純資産");
        EXPECT_EQ(SysDef.StatementTitles[0][1], "");
        EXPECT_EQ(SysDef.StatementTitles[4][1], "販売費・一般管理費");
        EXPECT_EQ(SysDef.StatementTitles[4][2], "");
        EXPECT_EQ(SysDef.SisanBSKaiPage, std::stoi(c.bsKaiPage));
        // The variants differ in these defaults: 1, 1, 1 for the distributor's variant and 2, 0, 0
        // for the standard one.
        EXPECT_EQ(SysDef.SwkHizukeFocus, c.oem ? 1 : 2);
        EXPECT_EQ(SysDef.MotochoZandaka, c.oem ? 1 : 0);
        EXPECT_EQ(SysDef.SisanSyukeiKbn, c.oem ? 1 : 0);

        // A second read inserts nothing.
        const std::string rows = sys("SELECT COUNT(*) FROM SYSREG");
        const std::string defRows = sys("SELECT COUNT(*) FROM SYSDEF");
        resetSysDef();
        ASSERT_TRUE(dm->fnGetSysDef());
        EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSREG"), rows);
        EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSDEF"), defRows);
        EXPECT_EQ(defRows, "1");
    }
}

// Every field that fnPutSysDef writes, with the value the test gives it.
struct IntField {
    // A pointer to a member, so one table both sets the fields before the write and checks them
    // after the read.
    std::int32_t TSystemDef::*field;
    std::int32_t value;
};

TEST_F(SysDefTest, PutThenGetRoundTripsEveryField) {
    // Runs each variant from a new operator.
    for (byte oem : {byte(0), byte(1)}) {
        SCOPED_TRACE(int(oem));
        execSql(sysDbPath(), "DELETE FROM SYSDEF");
        execSql(sysDbPath(), "DELETE FROM SYSREG");
        OemKind = oem;
        resetSysDef();
        ASSERT_TRUE(dm->fnGetSysDef());

        const std::vector<IntField> ints = {
            {&TSystemDef::MFTop, 11}, {&TSystemDef::MFLeft, 12}, {&TSystemDef::MFWidth, 801},
            {&TSystemDef::MFHeight, 602}, {&TSystemDef::LastMenu, 7}, {&TSystemDef::FontSize, 10},
            {&TSystemDef::FontStyle, 3}, {&TSystemDef::FontCharSet, 128}, {&TSystemDef::FontHeight, -13},
            {&TSystemDef::GridResize, 1}, {&TSystemDef::ShowHint, 1}, {&TSystemDef::GridMaxRow, 500},
            {&TSystemDef::GridRsiz, 2}, {&TSystemDef::ClientColor, 0x010203}, {&TSystemDef::ClientColor1, 0x020304},
            {&TSystemDef::ClientColor2, 0x030405}, {&TSystemDef::ClientColor3, 0x040506},
            {&TSystemDef::ForeColor, 0x050607}, {&TSystemDef::BorderColor, 0x060708},
            {&TSystemDef::ActiveColor, 0x070809}, {&TSystemDef::ThruBorderColor, 0x08090A},
            {&TSystemDef::ColHeaderColor, 0x090A0B}, {&TSystemDef::FixedTopColor, 0x0A0B0C},
            {&TSystemDef::RowHeaderColor, 0x0B0C0D}, {&TSystemDef::FixedLeftColor, 0x0C0D0E},
            {&TSystemDef::TotalColor, 0x0D0E0F}, {&TSystemDef::NetColor1, 0x0E0F10}, {&TSystemDef::NetColor2, 0x0F1011},
            {&TSystemDef::PLineColor1, 0x101112}, {&TSystemDef::PLineColor2, 0x111213},
            {&TSystemDef::PreviewZOOM, 150}, {&TSystemDef::PanelColor, 0x121314},
            {&TSystemDef::PanelBackColor, 0x131415}, {&TSystemDef::MenuPrintSw, 1}, {&TSystemDef::HojWait, 3},
            {&TSystemDef::DicSwitch, 2}, {&TSystemDef::DicTekAuto, 2}, {&TSystemDef::DicTorAuto, 2},
            {&TSystemDef::DicUsednt, 1}, {&TSystemDef::DicType, 4}, {&TSystemDef::DicNum1, 5},
            {&TSystemDef::DicNum2, 6}, {&TSystemDef::DicSortType, 1}, {&TSystemDef::ColHeaderGradColor1, 0x141516},
            {&TSystemDef::ColHeaderGradColor2, 0x151617}, {&TSystemDef::ShowDataSentaku, 1},
            {&TSystemDef::UserPrint, 1}, {&TSystemDef::SwkTotal, 1}, {&TSystemDef::SwkLine, 2},
            {&TSystemDef::KingakuPlus, 1}, {&TSystemDef::ZeroPrint, 1}, {&TSystemDef::SankakuPlus, 0},
            {&TSystemDef::TEK_AUTOUP, 1}, {&TSystemDef::TOR_AUTOUP, 1}, {&TSystemDef::Reserve1, 41},
            {&TSystemDef::Reserve3, 43}, {&TSystemDef::Reserve5, 45},
            // bits of Reserve2 and Reserve4
            {&TSystemDef::FusaiKaiPage, 1}, {&TSystemDef::SotowakuKahen, 1}, {&TSystemDef::KyoyuDataAuto, 1},
            {&TSystemDef::DataListUpdate, 0}, {&TSystemDef::ShouhyouDisp, 1}, {&TSystemDef::SitenRenban, 1},
            {&TSystemDef::Reserve4Kind, 2}, {&TSystemDef::Reserve4Bit8, 1}, {&TSystemDef::Reserve4Bit9, 0},
            {&TSystemDef::WarekiDisp, 1}, {&TSystemDef::SankiJun, 1},
            // typed settings
            {&TSystemDef::MotochoZandaka, 1}, {&TSystemDef::SisanSyukeiKbn, 2}, {&TSystemDef::MotochoTitleKbn, 1},
            {&TSystemDef::SisanBSKaiPage, 0}, {&TSystemDef::SisanTitleKbn, 1}, {&TSystemDef::SisanKikanKbn, 1},
            {&TSystemDef::DataPlace, 3}, {&TSystemDef::TekiyoEditMode, 1}, {&TSystemDef::TekiyoInputKbn, 2},
            {&TSystemDef::TorihikiInputKbn, 1}, {&TSystemDef::UramenKeisen, 1}, {&TSystemDef::TegataSousai, 1},
            {&TSystemDef::HanbaihiKumiire, 1}, {&TSystemDef::RensoCodeInput, 1}, {&TSystemDef::RensoSortOrder, 2},
            {&TSystemDef::MotochoFusen, 1},
        };
        for (const auto& f : ints)
            SysDef.*f.field = f.value;
        // Only the distributor's variant keeps this 0 through the round trip; the standard one
        // reads 1 again.
        SysDef.TaxCodePrint = 0;
        SysDef.DataDir = "/srv/会計/0001";
        SysDef.PrinterName = "事務所プリンタ";
        SysDef.FontName = "ＭＳ ゴシック";
        SysDef.ZenkaiDrive = "/mnt/前回";
        SysDef.SSTR = "KEY=値";
        SysDef.SisanTitle = "試算表（月次）";
        SysDef.Sisan2KiTitle = "二期比較";
        SysDef.StatementTitles[0][0] = "ＢＳ";
        SysDef.StatementTitles[1][1] = "資産";
        SysDef.StatementTitles[3][2] = "ＰＬ";
        SysDef.StatementTitles[4][1] = "販管費";
        SysDef.DicOpenKbn = {1, 0, 1, 0, 0, 1, 0, 1};
        // Only the distributor's variant keeps these.
        SysDef.JikouMokuIdouKbn = 1;
        SysDef.KamokuKeta = 2;
        SysDef.HojoKeta = 3;
        SysDef.BumonKeta = 2;
        SysDef.SwkHizukeFocus = 0;
        SysDef.Motocho1Gyo = 1;
        SysDef.RensoJoken = 0;
        // Not written back.
        SysDef.DataHasonCheckKbn = 0;
        SysDef.SisanGyosu = 5;

        ASSERT_TRUE(dm->fnPutSysDef());
        EXPECT_TRUE(ui->boxes().empty());
        EXPECT_FALSE(dm->IBTransactionDEF.active());
        resetSysDef();
        ASSERT_TRUE(dm->fnGetSysDef());

        for (std::size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(SysDef.*ints[i].field, ints[i].value) << "field " << i;
        // The bit fields set above come back packed: Reserve2 holds 1 + 2 = 3, and Reserve4 holds
        // the eight listed values.
        EXPECT_EQ(SysDef.Reserve2, 0x3);
        EXPECT_EQ(SysDef.Reserve4, 1 | 4 | 8 | 32 | 64 | 128 | 512 | 1024);
        EXPECT_EQ(SysDef.DataDir, "/srv/会計/0001");
        EXPECT_EQ(SysDef.PrinterName, "事務所プリンタ");
        EXPECT_EQ(SysDef.FontName, "ＭＳ ゴシック");
        EXPECT_EQ(SysDef.ZenkaiDrive, "/mnt/前回");
        EXPECT_EQ(SysDef.SSTR, "KEY=値");
        EXPECT_EQ(SysDef.SisanTitle, "試算表（月次）");
        EXPECT_EQ(SysDef.Sisan2KiTitle, "二期比較");
        EXPECT_EQ(SysDef.StatementTitles[0][0], "ＢＳ");
        EXPECT_EQ(SysDef.StatementTitles[1][1], "資産");
        EXPECT_EQ(SysDef.StatementTitles[3][2], "ＰＬ");
        EXPECT_EQ(SysDef.StatementTitles[4][1], "販管費");
        // A title slot the test left alone keeps its default.
        EXPECT_EQ(SysDef.StatementTitles[2][0], "負債・純資産の部");
        EXPECT_EQ(SysDef.DicOpenKbn, (std::array<std::int32_t, 8>{1, 0, 1, 0, 0, 1, 0, 1}));
        EXPECT_EQ(SysDef.DataHasonCheckKbn, 1);
        EXPECT_EQ(SysDef.SisanGyosu, 0);
        if (oem) {
            EXPECT_EQ(SysDef.TaxCodePrint, 0);
            EXPECT_EQ(SysDef.JikouMokuIdouKbn, 1);
            EXPECT_EQ(SysDef.KamokuKeta, 2);
            EXPECT_EQ(SysDef.HojoKeta, 3);
            EXPECT_EQ(SysDef.BumonKeta, 2);
            EXPECT_EQ(SysDef.SwkHizukeFocus, 0);
            EXPECT_EQ(SysDef.Motocho1Gyo, 1);
            EXPECT_EQ(SysDef.RensoJoken, 0);
        } else {
            // The standard product prints tax codes always and leaves the distributor's keys at their
            // defaults.
            EXPECT_EQ(SysDef.TaxCodePrint, 1);
            EXPECT_EQ(SysDef.JikouMokuIdouKbn, 0);
            EXPECT_EQ(SysDef.KamokuKeta, 0);
            EXPECT_EQ(SysDef.SwkHizukeFocus, 2);
            EXPECT_EQ(SysDef.Motocho1Gyo, 0);
            EXPECT_EQ(SysDef.RensoJoken, 0);
        }
    }
}

TEST_F(SysDefTest, PutKeepsTheBitsOfTheSharedOptionColumnsThatItDoesNotMirror) {
    ASSERT_TRUE(dm->fnGetSysDef());
    // Another program keeps options in bits 3 and 12 of Reserve2 and bits 12 to 14 of Reserve4, and
    // changes one of them while this program runs.
    execSql(sysDbPath(), "UPDATE SYSDEF SET RESERVE2=4+2048, RESERVE4=2048+4096+2 WHERE OPCODE=100000001");
    ASSERT_TRUE(dm->fnGetSysDef());
    EXPECT_EQ(SysDef.DataListUpdate, 1);
    // 8192 is added after the read, so only a put that merges with the stored column can keep it.
    execSql(sysDbPath(), "UPDATE SYSDEF SET RESERVE4=RESERVE4+8192 WHERE OPCODE=100000001");
    SysDef.FusaiKaiPage = 1;
    SysDef.DataListUpdate = 0;
    SysDef.Reserve4Kind = 1;
    ASSERT_TRUE(dm->fnPutSysDef());
    // Reserve2 becomes 4 + 2048 + 1 = 2053, with FusaiKaiPage adding the 1. Reserve4 loses its 2
    // and gains 16 for Reserve4Kind 1, while 2048, 4096 and the later 8192 stay, 14352 in all.
    EXPECT_EQ(sys("SELECT RESERVE2 || ' ' || RESERVE4 FROM SYSDEF WHERE OPCODE=100000001"),
              std::to_string(4 + 2048 + 1) + " " + std::to_string(2048 + 4096 + 8192 + 16));
    // The merged value is also copied into SysDef.Reserve4.
    EXPECT_EQ(SysDef.Reserve4, 2048 + 4096 + 8192 + 16);
}

TEST_F(SysDefTest, ZeroHeaderGradientsReadAsWhiteAndGreyAndAreWrittenBackSo) {
    ASSERT_TRUE(dm->fnGetSysDef());
    execSql(sysDbPath(), "UPDATE SYSDEF SET COLHEADERGRADCOLOR1=0, COLHEADERGRADCOLOR2=0 WHERE OPCODE=100000001");
    ASSERT_TRUE(dm->fnGetSysDef());
    // A stored 0 reads as white and grey, and the put writes those colours back, so the zero is
    // not stored again.
    EXPECT_EQ(SysDef.ColHeaderGradColor1, RGBColor(255, 255, 255));
    EXPECT_EQ(SysDef.ColHeaderGradColor2, RGBColor(187, 187, 187));
    ASSERT_TRUE(dm->fnPutSysDef());
    EXPECT_EQ(sys("SELECT COLHEADERGRADCOLOR1 || ' ' || COLHEADERGRADCOLOR2 FROM SYSDEF WHERE OPCODE=100000001"),
              std::to_string(RGBColor(255, 255, 255)) + " " + std::to_string(RGBColor(187, 187, 187)));
}

TEST_F(SysDefTest, CompanyBlockAndTheFacilityRightComeFromSystemIniRows10And20) {
    // ASCII_CHAR(13) || ASCII_CHAR(10) builds the CRLF between the NAME, JYUSHO and TEL entries of
    // row 10.
    execSql(sysDbPath(), "UPDATE SYSTEMINI SET SSTR='NAME=ザルミ会計事務所' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                         "'JYUSHO=東京都千代田区１－２' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'TEL=03-1234-5678', "
                         "RESERVE1=1, RESERVE2=2, RESERVE3=3 WHERE REC=10");
    // RESERVE1 of row 20 becomes AllSisetuSystem.
    execSql(sysDbPath(), "UPDATE SYSTEMINI SET RESERVE1=1 WHERE REC=20");
    ASSERT_TRUE(dm->fnGetSysDef());
    EXPECT_EQ(SysDef.CompanyName, "ザルミ会計事務所");
    EXPECT_EQ(SysDef.CompanyAddress, "東京都千代田区１－２");
    EXPECT_EQ(SysDef.CompanyTel, "03-1234-5678");
    EXPECT_EQ(SysDef.SysIni10Reserve1, 1);
    EXPECT_EQ(SysDef.SysIni10Reserve2, 2);
    EXPECT_EQ(SysDef.SysIni10Reserve3, 3);
    EXPECT_EQ(SysDef.AllSisetuSystem, 1);

    // Without the rows the block is empty and the right is off, except in the second variant.
    execSql(sysDbPath(), "DELETE FROM SYSTEMINI");
    // With both rows gone, only OemKind 2 among these three variants turns the right on.
    for (const auto& [oem, all] : std::vector<std::pair<byte, int>>{{0, 0}, {1, 0}, {2, 1}}) {
        OemKind = oem;
        ASSERT_TRUE(dm->fnGetSysDef());
        EXPECT_EQ(SysDef.CompanyName, "");
        EXPECT_EQ(SysDef.CompanyTel, "");
        EXPECT_EQ(SysDef.SysIni10Reserve3, 0);
        EXPECT_EQ(SysDef.AllSisetuSystem, all) << int(oem);
    }
}

TEST_F(SysDefTest, DatabaseErrorIsReportedAndTheNewOperatorsRowsAreRolledBack) {
    // The company block cannot be read: the failure comes after the row and settings were inserted.
    execSql(sysDbPath(), "DROP TABLE SYSTEMINI");
    dm->IBTransactionDEF.start();   // even a caller's transaction is rolled back
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnGetSysDef());
    EXPECT_FALSE(dm->IBTransactionDEF.active());
    ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("システム情報の取得に失敗しました。\rアプリケーションを終了します。"
                                        "\r\r[詳細情報]\rIBXエラーコード:",
                                        0),
              0u)
        << ui->boxes()[0].text;
    // Both tables are empty afterwards, so the inserts were rolled back together with the failed
    // read.
    EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSDEF"), "0");
    EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSREG"), "0");
    // The log holds CP932 text, so it is converted before searching for the method's tag.
    EXPECT_NE(cp932::toUtf8(readFile(logDir + "/ErrFbAccess.txt")).find("TDM.fnGetSysDef"), std::string::npos);
}

TEST_F(SysDefTest, PutReportsADatabaseErrorAndRollsBack) {
    ASSERT_TRUE(dm->fnGetSysDef());
    SysDef.PrinterName = "変更";
    // Updates are refused only after the read, so the row exists and just the put fails.
    refuse("SYSDEF", "UPDATE");
    ui->answer(mrOk);
    EXPECT_FALSE(dm->fnPutSysDef());
    EXPECT_FALSE(dm->IBTransactionDEF.active());
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。", 0), 0u);
    // PRINTERNAME keeps its stored empty value.
    EXPECT_EQ(sys("SELECT PRINTERNAME FROM SYSDEF WHERE OPCODE=100000001"), "");
}

struct SysRegReadCase {
    const char* typeWord;
    const char* stored;   // nullptr: a null STEXT
    TAccValue expected;
};

TEST_F(SysDefTest, SysRegReadsConvertByTypeWord) {
    const std::vector<SysRegReadCase> cases = {
        {"整数", "", TAccValue::Int(0)},
        {"整数", "42", TAccValue::Int(42)},
        {"整数", "x", TAccValue::Int(0)},
        {"論理", "", TAccValue::Bool(false)},
        {"論理", "TRUE", TAccValue::Bool(true)},
        {"論理", "true", TAccValue::Bool(false)},
        {"文字", "", TAccValue::Text(" ")},
        {"文字", nullptr, TAccValue::Text(" ")},
        {"文字", "値", TAccValue::Text("値")},
        {"日付", "2024/04/01", TAccValue::Date(45383)},
        {"日付", "昨日", TAccValue::Date(0)},
        {"金額", "12.5", TAccValue::Money(125000)},
        {"金額", "abc", TAccValue::Money(0)},
        {"実数", "1.5", TAccValue::Text("Data Type Error")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = "KEY" + std::to_string(++n);
        SCOPED_TRACE(key + " " + c.typeWord);
        // Each case uses its own key with the given type word and stored text, or NULL.
        execSql(sysDbPath(), "INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (100000001, '" + key + "', '" +
                                 c.typeWord + "', " + (c.stored ? "'" + std::string(c.stored) + "'" : "NULL") + ")");
        TAccValue v = TAccValue::Text("before");
        // The key exists, so the default "7" is never used and the result depends only on the type
        // word and the stored text. Money 12.5 becomes 125000, that is four decimal places, and an
        // unknown type word yields the text Data Type Error.
        dm->funcGetSysRegOpe(key, c.typeWord, v, "7");
        EXPECT_EQ(v, c.expected);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(SysDefTest, SysRegReadInsertsAMissingKeyWithItsDefaultOnlyInTheTransactionItStarted) {
    TAccValue v;
    // The missing key is inserted with its type word and default, and the default comes back
    // converted by type as 5.
    dm->funcGetSysReg("新しい設定", "整数", v, kGroupCode, "5");
    EXPECT_EQ(v, TAccValue::Int(5));
    // The read started and committed its own transaction, so the inserted row stays.
    EXPECT_FALSE(dm->IBTransactionDEF.active());
    EXPECT_EQ(sys("SELECT STYPE || ':' || STEXT FROM SYSREG WHERE OPCODE=100009999"), "整数:5");

    // Inside a caller's transaction the caller decides.
    dm->IBTransactionDEF.start();
    // A text key with an empty default returns a single blank.
    dm->funcGetSysRegOpe("もう一つ", "文字", v, "");
    EXPECT_EQ(v, TAccValue::Text(" "));
    EXPECT_TRUE(dm->IBTransactionDEF.active());
    // Rolling back the caller's transaction also removes the key the read inserted.
    dm->IBTransactionDEF.rollback();
    EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSREG WHERE SCODE='もう一つ'"), "0");
}

struct SysRegWriteCase {
    const char* typeWord;
    TAccValue value;
    const char* stored;
};

TEST_F(SysDefTest, SysRegWritesByTypeWordAndKeepsTheStoredTypeOfAnExistingKey) {
    const std::vector<SysRegWriteCase> cases = {
        {"論理", TAccValue::Bool(true), "TRUE"},
        {"論理", TAccValue::Bool(false), "FALSE"},
        {"文字", TAccValue::Text("試　算"), "試　算"},
        {"日付", TAccValue::Date(45383), "2024/04/01"},
        {"日付", TAccValue::Date(0), ""},
        {"整数", TAccValue::Int(-3), "-3"},
        {"金額", TAccValue::Money(125000), "12.5"},
        {"実数", TAccValue::Text("1.5"), "<null>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = "W" + std::to_string(++n);
        SCOPED_TRACE(key + " " + c.typeWord);
        // Each write creates the key with the given type word. A date of 0 is stored as empty
        // text, money 125000 as 12.5, and an unknown type word as a null STEXT.
        dm->funcPutSysRegOpe(key, c.typeWord, c.value);
        EXPECT_EQ(sysReg(kOpCode, key), c.stored);
        EXPECT_EQ(sys("SELECT STYPE FROM SYSREG WHERE OPCODE=100000001 AND SCODE='" + key + "'"), c.typeWord);
    }
    // Writing an existing key replaces its text but keeps its stored type word 論理, and adds no
    // second row.
    dm->funcPutSysRegOpe("W1", "整数", TAccValue::Int(9));
    EXPECT_EQ(sys("SELECT STYPE || ':' || STEXT FROM SYSREG WHERE SCODE='W1'"), "論理:9");
    EXPECT_EQ(sys("SELECT COUNT(*) FROM SYSREG WHERE SCODE='W1'"), "1");
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_FALSE(dm->IBTransactionDEF.active());
}

TEST_F(SysDefTest, SysRegErrorsAreReportedAndLeaveTheValueAsItWas) {
    execSql(sysDbPath(), "DROP TABLE SYSREG");
    TAccValue v = TAccValue::Int(77);
    // One scripted answer for each of the two error boxes.
    ui->answer(mrOk).answer(mrOk);
    dm->funcGetSysRegOpe("K", "整数", v, "1");
    // A failed read leaves the value as it was passed in.
    EXPECT_EQ(v, TAccValue::Int(77));
    dm->funcPutSysRegOpe("K", "整数", TAccValue::Int(1));
    EXPECT_FALSE(dm->IBTransactionDEF.active());
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[0].text.rfind("システム共通変数の取得に失敗しました。\r\r[詳細情報]", 0), 0u);
    EXPECT_EQ(ui->boxes()[1].text.rfind("システム共通変数の保存に失敗しました。\r\r[詳細情報]", 0), 0u);
}

TEST_F(SysDefTest, SysRegErrorsInsideTheSettingsReadDoNotStopIt) {
    ASSERT_TRUE(dm->fnGetSysDef());
    ddl({"DROP TABLE SYSREG"});
    // One report for each of the 38 settings of the operator and the one of the group.
    for (int i = 0; i < 39; ++i)
        ui->answer(mrOk);
    // fnGetSysDef still returns true although every setting fails with its own box; the SYSDEF row
    // itself is read normally.
    ASSERT_TRUE(dm->fnGetSysDef());
    EXPECT_EQ(ui->boxes().size(), 39u);
    for (const auto& box : ui->boxes())
        EXPECT_EQ(box.text.rfind("システム共通変数の取得に失敗しました。", 0), 0u) << box.text;
    // The failed settings end as "" and 0.
    EXPECT_EQ(SysDef.SisanTitle, "");
    EXPECT_EQ(SysDef.DataHasonCheckKbn, 0);
    EXPECT_EQ(SysDef.SankakuPlus, 1);   // the row itself was read
}

TEST_F(SysDefTest, DeleteLogonInfoRemovesTheRowOfTheRunMode) {
    struct Case {
        byte runMode;
        std::int32_t removed;
    };
    // Mode 0 removes the operator's own row 100000010, modes 1 and 2 remove 100000001, and mode 3
    // removes 100000002. The other three rows, including 100010010, stay each time.
    for (const Case c : {Case{0, 100000010}, Case{1, 100000001}, Case{2, 100000001}, Case{3, 100000002}}) {
        SCOPED_TRACE(int(c.runMode));
        SysDef.OpCode = 100000010;   // login code 10, so that the modes' own codes differ from it
        execSql(sysDbPath(), "DELETE FROM LOGONUSERLIST");
        // The four rows are inserted afresh for each case.
        for (std::int32_t code : {100000010, 100000001, 100000002, 100010010})
            execSql(sysDbPath(), "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, OPERATORCODE, PCNAME) VALUES (" +
                                     std::to_string(code) + ", 10000, 1, 'WS01')");
        RunMode = c.runMode;
        dm->DeleteLogonInfo();
        EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=" + std::to_string(c.removed)), "0");
        EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST"), "3");
        EXPECT_FALSE(dm->IBTransactionDEF.active());
    }
    RunMode = 0;

    // With deletes refused, all three rows remain, one box reports the failure and no transaction
    // is left open.
    refuse("LOGONUSERLIST", "DELETE");
    ui->answer(mrOk);
    dm->DeleteLogonInfo();
    EXPECT_EQ(sys("SELECT COUNT(*) FROM LOGONUSERLIST"), "3");
    ASSERT_TRUE(IsOneBox(*ui, {}));
    EXPECT_EQ(ui->boxes()[0].text.rfind("ログイン情報の削除に失敗しました。\r\r[詳細情報]", 0), 0u);
    EXPECT_FALSE(dm->IBTransactionDEF.active());
}

TEST_F(SysDefTest, DialogFontTakesTheOperatorsFontOnlyWhenItIsInstalled) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // An uninstalled family at size 9 shows whether the read changed the font at all.
    QFont dialog("NoSuchFamily");
    dialog.setPointSize(9);
    SysDef.DialogFont = &dialog;
    ASSERT_TRUE(dm->fnGetSysDef());

    // A font that is not installed leaves the dialog font untouched, its size and style included.
    execSql(sysDbPath(), "UPDATE SYSDEF SET FONTNAME='存在しないフォント', FONTSIZE=20, FONTSTYLE=1");
    ASSERT_TRUE(dm->fnGetSysDef());
    EXPECT_EQ(dialog.family(), "NoSuchFamily");
    EXPECT_EQ(dialog.pointSize(), 9);
    EXPECT_FALSE(dialog.bold());

    // The first installed family is applied with its size, and style 3 turns on both bold and
    // italic.
    execSql(sysDbPath(), "UPDATE SYSDEF SET FONTNAME='" + families.first().toStdString() +
                             "', FONTSIZE=14, FONTSTYLE=3");
    ASSERT_TRUE(dm->fnGetSysDef());
    EXPECT_EQ(dialog.family(), families.first());
    EXPECT_EQ(dialog.pointSize(), 14);
    EXPECT_TRUE(dialog.bold());
    EXPECT_TRUE(dialog.italic());
    // Cleared because the font object is local to the test; TearDown clears it as well.
    SysDef.DialogFont = nullptr;
}

} // namespace
} // namespace zr::testdm
