#pragma once
// Data-set steps 8.0.0 to 8.0.3: shipped script files chosen by the medical-corporation flag, and the
// budget management that 8.0.2 (corporations) and 8.0.3 (individuals) fill after their scripts: the
// account groups, the budget-against-actual evaluation rules and the accounts' evaluation settings.
// 8.0.2 also moves the data set's menu restrictions from menu positions to screens.
//
// The file rule helper here serves every file step of the later data-set versions.
#include "dbupdate/DbUpdateSteps.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::dbupdate::dataset {

// Leaves out the files of OnMedical for a medical corporation (AccInf.IryouHoujin 1) and the files of
// OffMedical for every other data set; the missing-file rule still sees every file.
void LeaveOutByMedicalFlag(TFileStep& Step, std::vector<std::string> OnMedical, std::vector<std::string> OffMedical);

// An account-settings update of KAMOKUMST by summary group: income lines 0.95/0 unfavourable and
// 1.05/1 favourable, cost lines the reverse.
std::string AccountSettingUpdate(const std::string& GroupM1, bool Income);
// An evaluation rule's insert into VELMORA_YOJITU_HYOKARULE, with the same rates and kinds.
std::string EvaluationRuleInsert(const std::string& Code, const std::string& Name, bool Income);
// Executes each text at once on Sql, then closes it.
void ExecuteAll(fb::Statement& Sql, const std::vector<std::string>& Statements);

// The screen and option line that a data-set menu position (page 0 to 4, item) names for a data type
// and installation kind; both empty where no screen is named.
void DatasetMenuProcId(std::int32_t DataType, bool Distributor, std::int32_t PageNo, std::int32_t MenuNo,
                       std::string& ProcId, std::string& ProcOption);

// The budget statements of 8.0.2 (corporations only) and 8.0.3 (individuals only), in the order they
// run: account groups, evaluation rules, account settings. Empty for the other data types.
std::vector<std::string> BudgetStatements802(std::int32_t DataType, bool Distributor);
std::vector<std::string> BudgetStatements803(std::int32_t DataType, std::int32_t CodeType, bool Distributor);

// JOBCONTROL's rows of the data type's level become JOBCONTROL2 rows of level 200, on the data-set
// connection's current transaction; errors raise.
void ConvertDatasetJobControl(std::int32_t DataType, bool Distributor);

// The row hooks.
void Step_8_0_2(TFileStep& Step);
void Step_8_0_3(TFileStep& Step);

} // namespace zr::dbupdate::dataset
