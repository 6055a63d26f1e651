// The data-set database's update steps on the oldest data sets the builder makes: what those hold and
// lack, that the program opens them, and the chain of steps run on them as the update run runs it (the
// run's globals, the basic information read from the data set, the data module closed).
#include "common/build_dirs.h"
#include "common/net_test_env.h"
#include "common/test_database.h"
#include "common/test_server_user.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace zr::dbupdate::dataset_chain_test {
namespace {

namespace fs = std::filesystem;

// The data sets of the root, in catalogue order (folders 0001 ...), and what each is.
const char* const kSets =
    "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4,clinic,agriculture";

class DatasetChainTest : public chain::ChainTest {
protected:
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        SysDef.DataDir = Folder(1);
    }


    // The update run's globals for the data set of SysDef.DataDir: its basic information read, then
    // every connection of the data module let go.
    void ReadAccInf() { chain::ReadAccInf(SysDef.DataDir); }
    // The data set as the chain's slots 0 .. First-1 leave it, its basic information read first.
    void StartAt(int First) {
        ReadAccInf();
        chain::Kept(TDbKind::DataSet).StartAt(DataDb(), First);
    }
};

// The oldest data set holds, under the names the steps use, what they drop and alter, and lacks what
// they add and what a later data version brings.
TEST_F(DatasetChainTest, BaselineHoldsWhatTheStepsExpect) {
    const auto Count = [](const char* Table, const char* Column, const std::string& Name) {
        return std::string("SELECT COUNT(*) FROM ") + Table + " WHERE " + Column + "='" + Name + "'";
    };
    struct Kind {
        const char* Table;
        const char* Column;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    };
    const std::vector<Kind> Kinds = {
        {"RDB$RELATION_CONSTRAINTS",
         "RDB$CONSTRAINT_NAME",
         {// dropped by 0.1.1 with the five asset tables
          "KSDAICHO_REC", "KSBUMONHB_REC", "KSBUMONHB_SBCODE", "KSSETSWKINIT_BAIEKIKCODE", "KSSETSWKINIT_BAISONKCODE",
          "KSSETSWKINIT_JYOSONKCODE", "KSSETSWKINIT_KCODE", "KSSETSWKINIT_RUIKEIKCODE", "KSSETSWKINIT_SYOKYAKUKCODE",
          "KSSETSWK_BAIEKIKHCODE", "KSSETSWK_BAISONKHCODE", "KSSETSWK_JYOSONKHCODE", "KSSETSWK_KCODE",
          "KSSETSWK_RUIKEIKHCODE", "KSSETSWK_SCODE", "KSSETSWK_SYOKYAKUKHCODE", "KSSISAN_KHCODE", "KSSISAN_SCODE",
          "KSSISAN_SIHAKHCODE", "KSSISAN_SYUNYUKHCODE",
          // dropped by 0.1.3 with the audit items
          "KANSA_ITEM_SIWAKE", "KANSA_ITEM_MOTO", "KANSA_ITEM_MOTBCODE", "KANSA_ITEM_MOTHCODE", "KANSA_ITEM_MOTKCODE",
          "KANSA_ITEM_TOZBCODE", "KANSA_ITEM_TOZHCODE", "KANSA_ITEM_TOZKCODE",
          // dropped by 0.1.4 with the per-branch cash-flow lines
          "CASHFMST_SISETU_SCODE", "CASHFMST_SISET_REC",
          // dropped by 0.1.5 from the dictionaries, by 2.0.0 and added again
          "SWKDIC_KAR_KCODE", "SWKDIC_KAS_KCODE", "TEKDIC_KAR_KCODE", "TEKDIC_KAS_KCODE", "TORDIC_KAR_KCODE",
          "TORDIC_KAS_KCODE", "TEKDIC_KAS_BCODE", "TORDIC_KAS_BCODE"},
         // the names 0.1.1 gives the new asset tables' keys
         {"KSSETSWKINIT_BAIEKI_KAMOKU", "KSSETSWK_BAIEKI_KAMOKU", "KSSISAN_KAMOKU"}},
        {"RDB$TRIGGERS",
         "RDB$TRIGGER_NAME",
         {"SIWAKE_AFTER_INSERT", "SIWAKE_AFTER_UPDATE", "SISETUMST_AFTER_INSERT", "KAMOKUMST_AFTER_INSERT",
          "KSSETSWKINIT_BEFORE_INSERT", "KSSETSWK_BEFORE_INSERT", "CASHFMST_SISETU_BEFORE_INSERT",
          "CASHFMST_AFTER_INSERT", "KAMOKUSZ_AFTER_UPDATE", "HOJOMST_BEFORE_DELETE", "KAMOKU_PZ_AFTER_UPDATE",
          "ACCDEF1_BEFORE_UPDATE", "SIWAKE_AFTER_DELETE"},
         {"BUMONMST_BEFORE_DELETE", "SISETUMST_AFTER_INSERT2"}},
        {"RDB$PROCEDURES",
         "RDB$PROCEDURE_NAME",
         {"SP_KS_BUMONHB_ADD", "SP_KS_SISAN_MUJUN", "SP_KS_DAICHO_UPDATE", "SP_KS_BUMONHB_REC_ADD",
          "SP_KS_INSSETSWK_CALL_SISETU", "SP_KS_INSSETSWK_CALL_KAMOKU", "SP_KS_INSSETSWK", "SP_BUMONKAISIZAN_COUNT",
          "SP_BUMONKAISIZAN_LIST", "SP_KAISIZAN_COUNT", "SP_KAISIZAN_LIST", "SP_KANENDOZAN_YOMIKOMI",
          "SP_KANENDO_BUMON_GROUPZANDAKA", "SP_KANENDO_BUMON_ZANDAKA", "SP_KANENDO_ZANDAKA", "SP_MB_SELECT_KANENDOZAN",
          "SP_MB_SELECT_YOSAN", "SP_MB_SELECT_YOSOKU", "SP_MB_UPDATE_JISSEKIYOSAN", "SP_SISANHYO_BUMON",
          "SP_SISANHYO_BUMON_GROUP", "SP_YOSAN_READ", "SP_ZENKURI",
          // altered by 0.3.4 to 2.0.0
          "SYSKMKCODEINF", "SP_KANENDO_GROUPZANDAKA", "SP_SIWAKE_REPAIR", "SP_SISANHYO_BUMON_A4",
          "SP_SISANHYO_BUMON_A3", "SP_MONITOR_LISTUP", "SP_MONITOR_LISTDOWN", "SP_SISANHYO_A4", "SP_SISANHYO_A3",
          "SP_SISANHYO_KESSAN", "SP_UPDATE_YOSANSUB", "SP_UPDATE_YOSAN", "SP_SETHOJOKAISIZAN",
          "SP_KURIKOSIBUMONZANDAKA", "SP_KURIKOSIZANDAKA", "SP_SIWAKE_DEL",
          // called by the steps' new code
          "SP_GETZANDAKA", "SP_HOJO_EXIST", "SP_KAMOKU_TAX_INSERT", "SP_SEIGO_TEKDIC", "SP_SEIGO_TORDIC",
          // altered by 0.1.1
          "SP_MB_SELECT_SYUGYOU"},
         {"SP_CONVERT_12TO16", "SP_YOJITU_HENDOU_SONEKI"}},
        {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", {"F_ROUND"}, {}},
        {"RDB$RELATIONS",
         "RDB$RELATION_NAME",
         {"KS_DAICHO", "KS_BUMONHB", "KS_SETSWK_INIT", "KS_SETSWK", "KS_SISAN", "KANSA", "KANSA_ITEM", "CASHFMST",
          "CASHFMKU", "CASHFMST_SISETU", "CHARTINF", "KAMOKU_VIEW", "ORGDIC_1", "ACCTOTALNAME", "GENKADIV",
          "ACCVERSION", "SWKDIC", "TEKDIC", "TORDIC", "EXTERKS", "KESSAN"},
         // data version 8.0.2 on
         {"JOBCONTROL2", "AOPRO_YOSAN_KANRI", "AOPRO_KAMOKU_YOSAN", "AOPRO_YOSAN_KIHONRULE", "KAMOKU_KOSEI_GROUP",
          "VELMORA_YOJITU_HYOKARULE"}},
        {"RDB$RELATION_FIELDS",
         "TRIM(RDB$RELATION_NAME) || '.' || RDB$FIELD_NAME",
         {"KAMOKUMST.GROUPM1", "KANSA_ITEM.MOT_KCODE", "ACCDEF1.DATALOCK", "ACCDEF1.CONVERT", "ACCDEF1.KAISINO"},
         {"KAMOKUMST.GROUPM0", "KAMOKUMST.VELMORA_BADRATE", "KAMOKUMST.VELMORA_BADKIND", "KAMOKUMST.VELMORA_GOODRATE",
          "KAMOKUMST.VELMORA_GOODKIND", "KAMOKUMST.VELMORA_YOJITU_RATE1", "KAMOKUMST.VELMORA_YOJITU_KIND2",
          "KAMOKU_MS.RYOSAN", "KAMOKU_MS.BYOSAN2", "KAMOKU_MS.BYOSAN3", "EXTERKS.AO_KISHUZAN", "EXTERKS.AO_KIMATUZAN",
          "ACCDEF1.WEB_HOLDER", "ACCDEF1.CLOUD_LINE", "ACCDEF1.CLOUD_TIME", "ACCDEF1.READ_ONLY"}},
    };
    for (const Kind& K : Kinds) {
        for (const std::string& Name : K.Present)
            EXPECT_EQ(Value(Count(K.Table, K.Column, Name)), "1") << Name << " missing";
        for (const std::string& Name : K.Absent)
            EXPECT_EQ(Value(Count(K.Table, K.Column, Name)), "0") << Name << " present";
    }
    EXPECT_EQ(Value("SELECT LIST(REC || ' ' || MAJOR || '.' || MINOR1 || '.' || MINOR2) FROM ACCVERSION"), "1 0.1.0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM KS_SISAN"), "0");
}

// The baseline's procedures that the steps' new code calls give what their callers rely on.
TEST_F(DatasetChainTest, BaselineProceduresGiveWhatTheirCallersRelyOn) {
    const auto Exec = [this](const std::string& Sql) { test::ExecOnDatabase(DataDb(), Sql); };
    // The balance after a line: tax treatment, account side, line side, amount, tax, balance before.
    struct Balance {
        const char* Args;
        const char* After;
    };
    for (const Balance& B : {Balance{"0, 1, 1, 100, 10, 1000", "1110"}, Balance{"1, 1, 1, 100, 10, 1000", "1100"},
                             Balance{"0, 1, 2, 100, 10, 1000", "890"}, Balance{"0, 2, 1, 100, 10, 1000", "890"},
                             Balance{"0, 2, 2, 100, 10, 1000", "1110"}, Balance{"0, 4, 1, 100, 10, 0", "110"},
                             Balance{"0, 3, 1, 100, 10, 0", "-110"}, Balance{"1, 3, 2, 100, 10, 5", "105"}}) {
        SCOPED_TRACE(B.Args);
        EXPECT_EQ(Value(std::string("SELECT ZANDAKA FROM SP_GETZANDAKA(") + B.Args + ")"), B.After);
    }
    // The sub-account to use: the given one where the account has it.
    Exec("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1111', '01', '小口')");
    struct Call {
        const char* Args;
        const char* Gives;
    };
    for (const Call& A : {Call{"'1111', '01'", "01"}, Call{"'1111', '02'", " "},
                          Call{"'1511', '01'", " "}, Call{"'0000', '01'", " "}}) {
        SCOPED_TRACE(A.Args);
        EXPECT_EQ(Value(std::string("SELECT HCODE FROM SP_HOJO_EXIST(") + A.Args + ")"), A.Gives);
    }
    // A special account's code by its name: the lowest of its codes, empty without one.
    Exec("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('預り金', '2151')");
    for (const Call& A : {Call{"'現金'", "1:1111"}, Call{"'預り金'", "1:2151"}, Call{"'なし'", "1:"}}) {
        SCOPED_TRACE(A.Args);
        EXPECT_EQ(Value(std::string("SELECT COUNT(*) || ':' || COALESCE(LIST(CODE, '|'), '-') FROM SYSKMKCODEINF(") +
                        A.Args + ")"),
                  A.Gives);
    }
    // The tax-total rows: both kinds in every period, an existing row kept as it is.
    Exec("INSERT INTO KAMOKU_TAX (SCODE, BCODE, KKUBUN, MNUM, KAR) VALUES ('', ' ', 2, 7, 5)");
    Exec("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT('', ' ')");
    Exec("EXECUTE PROCEDURE SP_KAMOKU_TAX_INSERT('', ' ')");
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || COUNT(DISTINCT KKUBUN) || ' ' || MIN(MNUM) || ' ' || MAX(MNUM) || "
                    "' ' || SUM(KAR) FROM KAMOKU_TAX WHERE SCODE='' AND BCODE=' '"),
              "32 2 1 16 5.0000");
    // The dictionaries: codes that name no sub-account or department become null, the others stay.
    for (const char* Table : {"TEKDIC", "TORDIC"}) {
        SCOPED_TRACE(Table);
        Exec(std::string("INSERT INTO ") + Table +
             " (CREC, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAS_KCODE, KAS_HCODE) "
             "VALUES (1, '1111', '99', 'ZZ', '1111', '01')");
        Exec(std::string("EXECUTE PROCEDURE SP_SEIGO_") + Table);
        EXPECT_EQ(Value(std::string("SELECT COALESCE(KAR_HCODE, '-') || COALESCE(KAR_BCODE, '-') || KAS_HCODE FROM ") +
                        Table),
                  "--01");
    }
}

// A data set built at the baseline is what the baseline script makes, and its catalogue row and status
// file say that version with the update prohibited.
TEST_F(DatasetChainTest, BuiltSetsAreTheBaseline) {
    EXPECT_EQ(chain::SchemaDiff(ZR_SOURCE_DIR + "/schema/baseline/rarev-0.1.0.sql", DataDb()),
              std::vector<std::string>{});
    EXPECT_EQ(test::QueryOnDatabase(SysDef.SysDir + "/vqaccdef.fdb",
                                    "SELECT LIST(DISTINCT VER_MAJOR || '.' || VER_MINOR1 || '.' || VER_MINOR2 || "
                                    "' ' || VER_TEXT || ' ' || UPDATE_LOCK) FROM DATALIST WHERE ENTTEXT<>''"),
              "0.1.0 評価版 1");
}

// Every kind of baseline data set opens and gives its basic information.
TEST_F(DatasetChainTest, BaselineSetsOpen) {
    struct Case {
        int Rec;
        std::int32_t DataType, CodeType, Siten, Bumon, Kaisino, Convert;
        const char* Accounts;
    };
    const Case Cases[] = {
        // Each holds the 29 accounts that 0.1.1's initial asset journal settings name besides its own.
        {1, 1, 1, 0, 0, 1, 0, "47"},  {2, 2, 1, 0, 0, 1, 0, "47"},  {3, 2, 2, 0, 0, 1, 0, "47"},
        {4, 3, 1, 0, 0, 1, 0, "406"}, {5, 3, 1, 0, 0, 1, 0, "596"}, {6, 1, 1, 1, 1, 1, 0, "47"},
        {7, 1, 1, 1, 2, 1, 0, "47"},  {8, 1, 1, 0, 0, 1, 1, "47"},  {9, 1, 1, 0, 0, 4, 1, "47"},
        {10, 2, 3, 0, 0, 1, 0, "47"}, {11, 2, 4, 0, 0, 1, 0, "47"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("data set " + std::to_string(C.Rec));
        SysDef.DataDir = Folder(C.Rec);
        AccInf = TACCINF{};
        ReadAccInf();
        EXPECT_EQ(AccInf.DATATYPE, C.DataType);
        EXPECT_EQ(AccInf.CODETYPE, C.CodeType);
        EXPECT_EQ(AccInf.SITEN, C.Siten);
        EXPECT_EQ(AccInf.BUMON, C.Bumon);
        EXPECT_EQ(AccInf.KAISINO, C.Kaisino);
        EXPECT_EQ(AccInf.CONVERT, C.Convert);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM KAMOKUMST"), C.Accounts);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SISETUMST WHERE SCODE<>''"), C.Siten ? "2" : "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SISETUBUM"), C.Siten ? "4" : "0");
    }
}

// The chain runs from the baseline for as long as its slots have something to run, each giving 1, and
// stops at the first slot without a procedure with the run's message for it.
TEST_F(DatasetChainTest, TheChainRunsFromTheBaselineAsFarAsItsStepsGo) {
    const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::DataSet);
    int Ready = 0;
    while (Ready < static_cast<int>(List.size()) && List[static_cast<std::size_t>(Ready)].Proc)
        ++Ready;
    StartAt(Ready);
    EXPECT_TRUE(ui_->boxes().empty());
    const std::string Expected =
        Ready == 0 ? std::string("0.1.0")
                   : VersionText(List[Ready - 1].Major, List[Ready - 1].Minor1, List[Ready - 1].Minor2);
    EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1"), Expected);
    if (Ready < static_cast<int>(List.size())) {
        const TDbUpdateListRec& Next = List[static_cast<std::size_t>(Ready)];
        try {
            DbUpdateProc(TDbKind::DataSet, static_cast<std::size_t>(Ready));
            ADD_FAILURE() << "slot " << Ready << " ran";
        } catch (const std::runtime_error& E) {
            EXPECT_EQ(std::string(E.what()), "Ver " + VersionText(Next.Major, Next.Minor1, Next.Minor2) +
                                                 "の更新処理がありません。");
        }
        EXPECT_EQ(Value("SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC=1"), Expected);
    }
}

// A kind of data set of the root: its folder number, a name for the test, the installation's
// distributor variant it is updated in and whether it is updated through the data server (client/server
// mode, the data set and the system database in the server's data area).
struct SetKind {
    int Rec;
    const char* Name;
    int Oem = 0;
    bool Server = false;
};

std::ostream& operator<<(std::ostream& Out, const SetKind& K) { return Out << K.Name; }

// What the user keeps in a data set, as text: the journal lines in the columns the oldest data set has
// (as a digest, ordered by line), departments, branches, accounts and the data set's own settings.
struct UserRows {
    std::string Journal, Departments, Branches, Accounts, Settings;
    bool operator==(const UserRows&) const = default;
};

void PrintTo(const UserRows& R, std::ostream* Out) {
    *Out << "journal " << R.Journal << "\ndepartments " << R.Departments << "\nbranches " << R.Branches
         << "\naccounts " << R.Accounts << "\nsettings " << R.Settings;
}

class DatasetFullChainTest : public DatasetChainTest, public ::testing::WithParamInterface<SetKind> {
protected:
    void TearDown() override {
        DatasetChainTest::TearDown();
        if (!serverFolder_.empty())
            fs::remove_all(serverFolder_);
    }
    // The data set of folder Rec and the system database moved into a system folder of their own in the
    // test server's data area, and the run's globals of a client/server installation that reaches them
    // through that server.
    void PutOnTheServer(int Rec) {
        const auto Env = net::testenv::readEnvFile(ZR_BINARY_DIR + "/fbserver.env");
        const auto Host = Env.find("ZR_FB_SERVER");
        const auto Area = Env.find("ZR_FB_SERVER_DATA");
        ASSERT_TRUE(Host != Env.end() && Area != Env.end()) << "no Firebird test server: run tools/test-services.sh";
        serverFolder_ = Area->second + "/chain-" + std::to_string(::getpid());
        SysDef.SysDir = serverFolder_ + "/Data";
        SysDef.DataDir = SysDef.SysDir + "/" + fs::path(Folder(Rec)).filename().string();
        fs::create_directories(SysDef.DataDir);
        fs::copy_file(root_ + "/data/vqaccdef.fdb", SysDef.SysDir + "/vqaccdef.fdb");
        fs::copy(Folder(Rec), SysDef.DataDir, fs::copy_options::recursive);
        test::shareWithTestServer(serverFolder_);
        SysDef.HostName = Host->second;
        ConnectMode = cmClientServer;
    }
    std::string Rows(const std::string& Sql) const { return chain::QueryRows(DataName(), Sql); }
    // The journal's columns on the data set as it is now, in their order, joined by ", ".
    std::string JournalColumns() const {
        std::string Names = Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='SIWAKE' "
                                 "ORDER BY RDB$FIELD_POSITION");
        std::string Columns;
        for (const char C : Names)
            Columns += C == ',' ? std::string(", ") : std::string(1, C);
        return Columns;
    }
    UserRows ReadUserRows(const std::string& JournalColumns) const {
        const std::string Lines = Rows("SELECT " + JournalColumns + " FROM SIWAKE ORDER BY REC");
        return {QCryptographicHash::hash(QByteArray::fromStdString(Lines), QCryptographicHash::Sha256).toHex().toStdString(),
                Rows("SELECT BCODE, BNAME FROM BUMONMST ORDER BY BCODE"),
                Rows("SELECT SCODE, SNAME FROM SISETUMST ORDER BY SCODE"),
                Rows("SELECT KCODE, KNAME, GROUPM1 FROM KAMOKUMST ORDER BY KCODE"),
                Rows("SELECT SHOUGOU, KISHU, KIMATU, DATATYPE, CODETYPE FROM ACCDEF1 ORDER BY REC")};
    }
    // The period totals that differ, either way, from the debit and credit sums of the live journal lines.
    std::string TotalsOffTheJournal() const {
        return Value("SELECT COUNT(*) FROM (SELECT SCODE, KCODE, HCODE, BCODE, MNUM, SUM(IIF(TAISHAKU=1, NUK, 0)) D, "
                     "SUM(IIF(TAISHAKU=2, NUK, 0)) C FROM SIWAKE WHERE DELFLG=0 GROUP BY 1, 2, 3, 4, 5) L "
                     "FULL JOIN KAMOKU_MS M ON M.SCODE=L.SCODE AND M.KCODE=L.KCODE AND M.HCODE=L.HCODE "
                     "AND M.BCODE=L.BCODE AND M.MNUM=L.MNUM "
                     "WHERE COALESCE(L.D, 0)<>COALESCE(M.KAR_NUK, 0) OR COALESCE(L.C, 0)<>COALESCE(M.KAS_NUK, 0)");
    }
    // A journal the user wrote before the update: an entry of two lines for each of the first thirty
    // accounts against the last, on the last branch and department, every fifth entry deleted, spread
    // over the periods, with the period totals of the live lines (the oldest version keeps them by
    // program, not by trigger).
    void WriteJournal() const {
        test::ExecOnDatabase(
            DataName(),
            "EXECUTE BLOCK AS\n"
            "DECLARE W INTEGER = 0; DECLARE K VARCHAR(6); DECLARE R VARCHAR(6); DECLARE S VARCHAR(6);\n"
            "DECLARE B VARCHAR(6); DECLARE D DATE; DECLARE T INTEGER;\n"
            "BEGIN\n"
            "  SELECT COALESCE(NULLIF(MAX(SCODE), ''), ' ') FROM SISETUMST INTO :S;\n"
            "  SELECT COALESCE(NULLIF(MAX(BCODE), ''), ' ') FROM BUMONMST INTO :B;\n"
            "  SELECT KISHU FROM ACCDEF1 WHERE REC=1 INTO :D;\n"
            "  SELECT MAX(KCODE) FROM KAMOKUMST INTO :R;\n"
            "  FOR SELECT FIRST 30 KCODE FROM KAMOKUMST ORDER BY KCODE INTO :K DO\n"
            "  BEGIN\n"
            "    W = W + 1;\n"
            "    T = 1;\n"
            "    WHILE (T <= 2) DO\n"
            "    BEGIN\n"
            "      INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, SCODE, SITREC,\n"
            "        KCODE, HCODE, BCODE, KNAME, R_KCODE, R_HCODE, R_BCODE, NUK, ZEI, R_NUK, KINGAKU, TEKTEXT, CTIME)\n"
            "      VALUES (2 * :W - 2 + :T, :W, :W, IIF(MOD(:W, 5) = 0, 1, 0), :T, DATEADD(11 * :W DAY TO :D),\n"
            "        1 + MOD(:W, 12), 0, 1, :S, :W, IIF(:T = 1, :K, :R), ' ', :B, '科目' || :W, IIF(:T = 1, :R, :K),\n"
            "        ' ', :B, 1000 * :W + 7, 3 * :W, 1000 * :W + 7, 1000 * :W + 7, '取引 ' || :W,\n"
            "        DATEADD(:W MINUTE TO TIMESTAMP '2024-05-01 09:00:00'));\n"
            "      T = T + 1;\n"
            "    END\n"
            "  END\n"
            "  MERGE INTO KAMOKU_MS M USING (SELECT SCODE, KCODE, HCODE, BCODE, MNUM, SUM(IIF(TAISHAKU=1, NUK, 0)) D,\n"
            "      SUM(IIF(TAISHAKU=2, NUK, 0)) C FROM SIWAKE WHERE DELFLG=0 GROUP BY 1, 2, 3, 4, 5) L\n"
            "    ON M.SCODE=L.SCODE AND M.KCODE=L.KCODE AND M.HCODE=L.HCODE AND M.BCODE=L.BCODE AND M.MNUM=L.MNUM\n"
            "    WHEN MATCHED THEN UPDATE SET KAR_NUK=L.D, KAS_NUK=L.C\n"
            "    WHEN NOT MATCHED THEN INSERT (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK)\n"
            "      VALUES (L.SCODE, L.KCODE, L.HCODE, L.BCODE, L.MNUM, L.D, L.C);\n"
            "END");
    }
    // The number of period totals the live journal lines make.
    std::string JournalTotals() const {
        return Value("SELECT COUNT(*) FROM (SELECT DISTINCT SCODE, KCODE, HCODE, BCODE, MNUM FROM SIWAKE WHERE DELFLG=0)");
    }

    std::string serverFolder_;
};

// Every kind of data set goes from the oldest version through every slot of the list, each giving 1, to
// the metadata and the stored texts of a data set made new, one version record of the last step, and
// the user's rows as they were, the period totals still the sums of the live journal lines.
TEST_P(DatasetFullChainTest, EverySlotBringsTheSetToTheCurrentSchemaWithItsRows) {
    SysDef.DataDir = Folder(GetParam().Rec);
    if (GetParam().Server)
        PutOnTheServer(GetParam().Rec);
    if (HasFatalFailure())
        return;
    OemKind = static_cast<byte>(GetParam().Oem);
    WriteJournal();
    const std::string Columns = JournalColumns();
    // A distributor installation's update sets every line's slip number to 0 and changes nothing else.
    std::string Expected = Columns;
    if (GetParam().Oem) {
        ASSERT_NE(Expected.find(", DNUM,"), std::string::npos);
        Expected.replace(Expected.find(", DNUM,"), 7, ", 0,");
    }
    const UserRows Before = ReadUserRows(Expected);
    ASSERT_NE(JournalTotals(), "0");
    ASSERT_EQ(TotalsOffTheJournal(), "0");
    ReadAccInf();
    const TArrayDbUpdateListRec List = DbUpdateList(TDbKind::DataSet);
    chain::KeptDataSet(GetParam().Name).StartAt(DataDb(), static_cast<int>(List.size()));
    if (HasFatalFailure())
        return;
    // tools/reference_rows.py takes the updated database of each kind from here to write the rows a
    // fresh data set starts with.
    if (const char* Keep = std::getenv("ZR_CHAIN_KEEP"))
        fs::copy_file(DataDb(), std::string(Keep) + "/" + GetParam().Name + ".uvu",
                      fs::copy_options::overwrite_existing);
    const chain::SchemaAndSources Diff = chain::SchemaAndSourceDiff(DataName(), ZR_SOURCE_DIR + "/schema/rarev.sql");
    EXPECT_EQ(Diff.Schema, std::vector<std::string>{});
    // The texts too, to the comment and the blank: what the metadata comparison lets go.
    EXPECT_EQ(Diff.Sources, std::vector<std::string>{});
    // The reference rows and generator values too: a fresh data set of the kind starts with these.
    EXPECT_EQ(chain::ReferenceDiff(DataName(), AccInf.DATATYPE, AccInf.CODETYPE, GetParam().Oem != 0),
              std::vector<std::string>{});
    // The asset journal settings: one row for every branch and account the steps' fill gives, as a fresh
    // data set gets them. Their values may differ: step 2.0.0 changes an individual's initial settings
    // without writing the branches' settings again, which an updated data set keeps as they were.
    const std::string Settings = "SELECT SCODE, KCODE FROM KS_SETSWK ORDER BY SCODE, KCODE";
    const std::string Kept = Rows(Settings);
    EXPECT_NE(Kept, "");
    Exec("DELETE FROM KS_SETSWK");
    Exec("EXECUTE BLOCK AS DECLARE S VARCHAR(6) CHARACTER SET ASCII; BEGIN FOR SELECT SCODE FROM SISETUMST INTO :S DO "
         "EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU(:S); END");
    EXPECT_EQ(Rows(Settings), Kept);
    const TDbUpdateListRec& Last = List.back();
    EXPECT_EQ(Value("SELECT COUNT(*) || ' ' || MIN(MAJOR || '.' || MINOR1 || '.' || MINOR2) FROM ACCVERSION"),
              "1 " + VersionText(Last.Major, Last.Minor1, Last.Minor2));
    // The MEMO fits its 127 bytes and ends in no blank.
    const int MemoBytes = std::stoi("0" + Value("SELECT OCTET_LENGTH(MEMO) FROM ACCVERSION"));
    EXPECT_GT(MemoBytes, 0);
    EXPECT_LE(MemoBytes, 127);
    EXPECT_EQ(Value("SELECT CHAR_LENGTH(MEMO) - CHAR_LENGTH(TRIM(TRAILING FROM MEMO)) FROM ACCVERSION"), "0");
    EXPECT_EQ(ReadUserRows(Columns), Before);
    EXPECT_EQ(TotalsOffTheJournal(), "0");
    // The updated data set keeps its totals itself: an entry written again and one deleted move the
    // period totals of their lines.
    Exec("INSERT INTO SIWAKE (REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, SCODE, SITREC, KCODE, "
         "HCODE, BCODE, KNAME, R_KCODE, R_HCODE, R_BCODE, NUK, ZEI, R_NUK, KINGAKU, TEKTEXT, CTIME) "
         "SELECT REC + 1000, SWKREC + 500, SWKNO + 500, 0, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, SCODE, SITREC + 500, "
         "KCODE, HCODE, BCODE, KNAME, R_KCODE, R_HCODE, R_BCODE, NUK, ZEI, R_NUK, KINGAKU, TEKTEXT, CTIME FROM SIWAKE "
         "WHERE SWKREC = 1");
    Exec("UPDATE SIWAKE SET DELFLG = 1 WHERE SWKREC = 2");
    EXPECT_EQ(TotalsOffTheJournal(), "0");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DatasetFullChainTest,
                         ::testing::Values(SetKind{1, "corporation"}, SetKind{2, "general"}, SetKind{3, "realestate"},
                                           SetKind{4, "medical377"}, SetKind{5, "medical567"}, SetKind{6, "branches"},
                                           SetKind{7, "distributor", 1}, SetKind{8, "convert"},
                                           SetKind{9, "convert4"}, SetKind{10, "clinic"}, SetKind{11, "agriculture"},
                                           SetKind{6, "branches_server", 0, true}),
                         [](const ::testing::TestParamInfo<SetKind>& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace zr::dbupdate::dataset_chain_test
