#pragma once
// Data-set steps 9.0.0 to 9.0.5: shipped script files chosen by the medical-corporation flag, and what
// four of them write after their scripts: the medical corporations' evaluation rules (9.0.2), the
// budgets rounded (9.0.3), the operator's closing-statement print options carried into the data set
// (9.0.4) and the journal's DNUM cleared in distributor installations (9.0.5).
#include "dbupdate/DbUpdateSteps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset {

// The evaluation rules and account settings of a medical corporation; empty for other data types.
std::vector<std::string> MedicalBudgetStatements(std::int32_t DataType);

// The operator's closing-statement print settings, as read at login.
struct TKessanPrintInput {
    std::int32_t ZeroPrint = 0;
    std::int32_t SankakuPlus = 0;
    std::int32_t Reserve2 = 0;
    std::int32_t HanbaihiKumiire = 0;
    std::int32_t TegataSousai = 0;
};
// KESSAN row 1's print columns for a data type.
struct TKessanPrintColumns {
    std::int32_t ZeroKamokuPrint = 0, ZeroPrint = 0, SonshituSankaku = 0, SotowakuKahen = 0, FusaiNoBukaiPage = 0,
                 HanbaihiKumiire = 0, TegataSosai = 0;
    bool operator==(const TKessanPrintColumns&) const = default;
};
// A corporation takes the operator's settings, every other data type zeros.
TKessanPrintColumns KessanPrintColumns(std::int32_t DataType, const TKessanPrintInput& Operator);
// The logged-on operator's settings from SysDef.
TKessanPrintInput OperatorKessanPrint();

// The row hooks.
void Step_9_0_0(TFileStep& Step);
void Step_9_0_2(TFileStep& Step);
void Step_9_0_3(TFileStep& Step);
void Step_9_0_4(TFileStep& Step);
void Step_9_0_5(TFileStep& Step);

} // namespace zr::dbupdate::dataset
