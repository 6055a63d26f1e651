#include "dbupdate/dataset/Step_4_0_0.h"

#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateScript.h"
#include "dbupdate/dataset/FileStepWork.h"

namespace zr::dbupdate::dataset {

namespace {

// A group of the medical cash-flow statement moved one down: its new group, print order and name.
struct TGroupMove {
    int From, To, Order1, Order0;
    const char* Name;
};

constexpr TGroupMove kMoves[] = {
    {60, 70, 41, 39, "Ⅶ　現金及び現金同等物の期末残高"},
    {50, 60, 40, 38, "Ⅵ　現金及び現金同等物の期首残高"},
    {40, 50, 39, 37, "Ⅴ　現金及び現金同等物の増加額"},
};

constexpr const char* kExchangeLine = "Ⅳ　現金及び現金同等物に係る換算差額";

// The moves and the new line only where the kind's statement lacks the exchange-difference line: a
// master that has it (the general lines every data set got since 0.1.4) is already laid out so, and
// moving its groups would merge two groups and clash with its line numbers 43 and 89.
std::string WithoutExchangeLine(int Kind) {
    return "NOT EXISTS (SELECT 1 FROM CASHFMST C WHERE (C.CM_KIND=" + std::to_string(Kind) + ") AND (C.CM_NAME1='" +
           kExchangeLine + "'))";
}

void AddCashFlowGroup(std::vector<std::string>& Out, int Kind) {
    // From the last group to the first, so that no two groups meet.
    for (const TGroupMove& M : kMoves) {
        Out.push_back("UPDATE CASHFMST SET CM_GROUP=" + std::to_string(M.To) +
                      ",CM_ORDER=" + std::to_string(Kind == 1 ? M.Order1 : M.Order0) + ",CM_NAME1='" + M.Name + "'");
        Out.push_back("WHERE (CM_KIND=" + std::to_string(Kind) + ") AND (CM_GROUP=" + std::to_string(M.From) +
                      ") AND " + WithoutExchangeLine(Kind) + ";");
    }
    Out.push_back("INSERT INTO CASHFMST (CM_REC,CM_JIGYOU,CM_KIND,CM_GROUP,CM_ORDER,CM_DEL,CM_MKU,CM_MARGIN,CM_NAME1,"
                  "CM_HOSEI)");
    Out.push_back(std::string("SELECT ") + (Kind == 1 ? "43" : "89") + ",15," + std::to_string(Kind) + ",40," +
                  (Kind == 1 ? "38" : "36") + ",1,1,0,'" + kExchangeLine + "',0 FROM RDB$DATABASE WHERE " +
                  WithoutExchangeLine(Kind) + ";");
}

} // namespace

std::vector<std::string> Step_4_0_0_After() {
    std::vector<std::string> Out;
    const std::string Code = SqlQuoted(AccInf.SysKCODE[3]);  // 諸口
    Out.push_back("UPDATE KAMOKUMST SET HOJOSW=CASE WHEN (SELECT COUNT(*) FROM HOJOMST WHERE (KCODE='" + Code +
                  "' AND HCODE<>''))=0 THEN '－' ELSE '○' END");
    Out.push_back("WHERE (KCODE='" + Code + "') AND (HOJOSW='×');");
    if (AccInf.IryouHoujin == 1) {
        AddCashFlowGroup(Out, 1);
        AddCashFlowGroup(Out, 0);
    }
    if (AccInf.SITEN > 0)
        Out.push_back("UPDATE ACCDEF5 SET NUM1=0 WHERE (SCODE='');");
    if (AccInf.BUMON > 0)
        Out.push_back("UPDATE ACCDEF5 SET NUM1=0 WHERE (BCODE='');");
    Out.push_back("COMMIT;");
    return Out;
}

void Step_4_0_0(TFileStep& Step) {
    // A medical corporation's flag is 1; every other data set takes the other kind's files.
    if (AccInf.IryouHoujin == 1)
        Step.Wanted = [](const std::string& F) {
            return F != "vqzup02.sql" && F != "vqzup03.sql" && F != "vqzup07.sql" && F != "vqzup08.sql";
        };
    else
        Step.Wanted = [](const std::string& F) { return F != "vqzup04.sql" && F != "vqzup05.sql" && F != "vqzup09.sql"; };
    Step.After = Step_4_0_0_After();
}

} // namespace zr::dbupdate::dataset
