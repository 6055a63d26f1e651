#include "dbupdate/dataset/Step_9_0_0.h"

#include "data/uAccRecord.h"
#include "dbupdate/dataset/Step_8_0_0.h"
#include "platform/fb/statement.h"

namespace zr::dbupdate::dataset {

namespace {
constexpr std::int32_t kCorporationType = 1, kMedicalType = 3;
}

std::vector<std::string> MedicalBudgetStatements(std::int32_t DataType) {
    std::vector<std::string> Out;
    if (DataType != kMedicalType)
        return Out;
    struct TRule {
        const char* Code;
        const char* Name;
        bool Income;
    };
    constexpr TRule Rules[] = {
        {"4800", "事業収益", true},   {"5100", "変動費", false},     {"5400", "限界利益", true},
        {"5600", "人件費", false},    {"5700", "固定費", false},     {"6200", "事業利益", true},
        {"7180", "事業外収益", true}, {"7280", "事業外費用", false}, {"7300", "経常利益", true},
        {"8180", "臨時利益", true},   {"8280", "臨時損失", false},   {"8300", "税引前当期純利益", true},
    };
    for (const TRule& R : Rules)
        Out.push_back(EvaluationRuleInsert(R.Code, R.Name, R.Income));
    for (const auto& [Group, Income] : {std::pair{"7110", true}, {"7210", false}, {"8110", true}, {"8210", false}})
        Out.push_back(AccountSettingUpdate(Group, Income));
    return Out;
}

TKessanPrintColumns KessanPrintColumns(std::int32_t DataType, const TKessanPrintInput& Operator) {
    TKessanPrintColumns C;
    if (DataType != kCorporationType)
        return C;
    C.ZeroKamokuPrint = Operator.ZeroPrint == 1 || Operator.ZeroPrint == 2 ? 1 : 0;
    C.ZeroPrint = Operator.ZeroPrint == 1 ? 1 : 0;
    C.SonshituSankaku = Operator.SankakuPlus;
    C.SotowakuKahen = (Operator.Reserve2 & 2) ? 1 : 0;
    C.FusaiNoBukaiPage = (Operator.Reserve2 & 1) ? 1 : 0;
    C.HanbaihiKumiire = Operator.HanbaihiKumiire;
    C.TegataSosai = Operator.TegataSousai;
    return C;
}

TKessanPrintInput OperatorKessanPrint() {
    return {.ZeroPrint = SysDef.ZeroPrint,
            .SankakuPlus = SysDef.SankakuPlus,
            .Reserve2 = SysDef.Reserve2,
            .HanbaihiKumiire = SysDef.HanbaihiKumiire,
            .TegataSousai = SysDef.TegataSousai};
}

void Step_9_0_0(TFileStep& Step) { LeaveOutByMedicalFlag(Step, {"vqzup04.sql"}, {"vqzup05.sql"}); }

void Step_9_0_2(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {}, {"vqzup03.sql", "vqzup04.sql"});
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) { ExecuteAll(Sql, MedicalBudgetStatements(AccInf.DATATYPE)); };
}

void Step_9_0_3(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup01.sql"}, {"vqzup02.sql"});
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) {
        ExecuteAll(Sql, {"UPDATE KAMOKU_MS SET BYOSAN=F_ROUND(BYOSAN),BYOSAN2=F_ROUND(BYOSAN2),BYOSAN3=F_ROUND(BYOSAN3)"});
    };
}

void Step_9_0_4(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup01.sql", "vqzup04.sql", "vqzup06.sql"}, {"vqzup05.sql", "vqzup07.sql"});
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) {
        if (AccInf.DATATYPE == kMedicalType)
            return;
        const TKessanPrintColumns C = KessanPrintColumns(AccInf.DATATYPE, OperatorKessanPrint());
        Sql.setSql("UPDATE KESSAN SET ZEROKAMOKUPRINT=:ZEROKAMOKUPRINT,ZEROPRINT=:ZEROPRINT,SONSHITUSANKAKU=:SONSHITUSANKAKU,\n"
                   "SOTOWAKUKAHEN=:SOTOWAKUKAHEN,FUSAINOBUKAIPAGE=:FUSAINOBUKAIPAGE,HANBAIHIKUMIIRE=:HANBAIHIKUMIIRE,"
                   "TEGATASOSAI=:TEGATASOSAI\nWHERE REC=1");
        Sql.setInteger("ZEROKAMOKUPRINT", C.ZeroKamokuPrint);
        Sql.setInteger("ZEROPRINT", C.ZeroPrint);
        Sql.setInteger("SONSHITUSANKAKU", C.SonshituSankaku);
        Sql.setInteger("SOTOWAKUKAHEN", C.SotowakuKahen);
        Sql.setInteger("FUSAINOBUKAIPAGE", C.FusaiNoBukaiPage);
        Sql.setInteger("HANBAIHIKUMIIRE", C.HanbaihiKumiire);
        Sql.setInteger("TEGATASOSAI", C.TegataSosai);
        Sql.execute();
        Sql.close();
    };
}

void Step_9_0_5(TFileStep& Step) {
    LeaveOutByMedicalFlag(Step, {"vqzup01.sql"}, {"vqzup02.sql"});
    if (!IsDistributor())
        return;
    Step.PostOnDataSet = true;
    Step.Post = [](fb::Statement& Sql) { ExecuteAll(Sql, {"UPDATE SIWAKE SET DNUM=0"}); };
}

} // namespace zr::dbupdate::dataset
