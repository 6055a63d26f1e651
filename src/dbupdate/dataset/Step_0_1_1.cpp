/*
 * Builds step 0.1.1's statements from its fragments. For each ACCDEF1 column group it asks the
 * selected data set whether the group's column exists, and adds the group's ALTER, UPDATE and
 * COMMIT lines only when it does not.
 */
#include "dbupdate/dataset/Step_0_1_1.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"

namespace zr::dbupdate {

std::vector<std::string> AccDef1ColumnStatements(TAccDef1Columns Group) {
    // Any group other than SdaiHasuu3 gets the three closing and cash-flow columns, and each
    // UPDATE sets the new values in the REC=1 row.
    if (Group == TAccDef1Columns::SdaiHasuu3)
        return {"ALTER TABLE ACCDEF1", "ADD SDAI_HASUU3 INTEGER DEFAULT 0;",
                "UPDATE ACCDEF1 SET SDAI_HASUU3=0 WHERE REC=1;", "COMMIT;"};
    return {"ALTER TABLE ACCDEF1",
            "ADD KESSAN_KIKAN INTEGER DEFAULT -1,",
            "ADD CASHFLOW_KIKAN1 INTEGER DEFAULT -1,",
            "ADD CASHFLOW_KIKAN2 INTEGER DEFAULT -1;",
            "UPDATE ACCDEF1 SET KESSAN_KIKAN=-1,CASHFLOW_KIKAN1=-1,CASHFLOW_KIKAN2=-1 WHERE REC=1;",
            "COMMIT;"};
}

bool DataSetHasColumn(const std::string& Table, const std::string& Field) {
    // The disconnect is only reached after a successful connect. A null data module or a failed
    // connect returns false, so the group's statements are written.
    if (!DM || !DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        return false;
    const bool Has = DM->fnExistence_Field(Table, Field);
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    return Has;
}

bool AccDef1ColumnExists(TAccDef1Columns Group) {
    return DataSetHasColumn("ACCDEF1", Group == TAccDef1Columns::SdaiHasuu3 ? "SDAI_HASUU3" : "KESSAN_KIKAN");
}

void AddMissingAccDef1Columns(TAccDef1Columns Group, std::vector<std::string>& Statements) {
    if (AccDef1ColumnExists(Group))
        return;
    const std::vector<std::string> Lines = AccDef1ColumnStatements(Group);
    Statements.insert(Statements.end(), Lines.begin(), Lines.end());
}

void Step_0_1_1(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    // Fragments keep their order and come before the column additions, SDAI_HASUU3 first, and each
    // column test makes its own connection.
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    AddMissingAccDef1Columns(TAccDef1Columns::SdaiHasuu3, Step.Statements);
    AddMissingAccDef1Columns(TAccDef1Columns::KessanKikan, Step.Statements);
}

} // namespace zr::dbupdate
