// The data-set database's update steps on the oldest data sets the builder makes: what those hold and
// lack, that the program opens them, and the chain of steps run on them as the update run runs it (the
// run's globals, the basic information read from the data set, the data module closed).
#include "common/build_dirs.h"
#include "common/test_database.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/chain_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::dbupdate {
namespace {

namespace fs = std::filesystem;

// The data sets of the root, in catalogue order (folders 0001 ...), and what each is.
const char* const kSets = "corp12,individual,realestate,medical377,medical567,bumon1,bumon2,convert1,convert4";

class DatasetChainTest : public chain::ChainTest {
protected:
    void SetUp() override {
        UseRoot(kSets, "", "0.1.0");
        SysDef.DataDir = Folder(1);
    }

    std::string Folder(int Rec) const {
        char Name[8];
        std::snprintf(Name, sizeof Name, "%04d", Rec);
        return root_ + "/data/" + Name;
    }
    std::string DataDb() const { return SysDef.DataDir + "/rarev.uvu"; }
    std::string Value(const std::string& Sql) const { return test::QueryOnDatabase(DataDb(), Sql); }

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

} // namespace
} // namespace zr::dbupdate
