#include "dbupdate/dataset/Step_0_1_3.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"

namespace zr::dbupdate {

namespace {

void AddAll(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
}

} // namespace

bool DataSetHasColumn(const std::string& Table, const std::string& Field) {
    if (!DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        return false;
    const bool Has = DM->fnExistence_Field(Table, Field);
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    return Has;
}

void AddSdaiHasuu3Test(TEmbeddedStep& Step) {
    if (DataSetHasColumn("ACCDEF1", "SDAI_HASUU3"))
        return;
    Step.Statements.insert(Step.Statements.end(), {"ALTER TABLE ACCDEF1", "ADD SDAI_HASUU3 INTEGER DEFAULT 0;",
                                                   "UPDATE ACCDEF1 SET SDAI_HASUU3=0 WHERE REC=1;", "COMMIT;"});
}

// The two cash-flow periods came with KESSAN_KIKAN: where it exists, they do too.
void AddKessanKikanTest(TEmbeddedStep& Step) {
    if (DataSetHasColumn("ACCDEF1", "KESSAN_KIKAN"))
        return;
    Step.Statements.insert(Step.Statements.end(),
                           {"ALTER TABLE ACCDEF1", "ADD KESSAN_KIKAN INTEGER DEFAULT -1,",
                            "ADD CASHFLOW_KIKAN1 INTEGER DEFAULT -1,", "ADD CASHFLOW_KIKAN2 INTEGER DEFAULT -1;",
                            "UPDATE ACCDEF1 SET KESSAN_KIKAN=-1,CASHFLOW_KIKAN1=-1,CASHFLOW_KIKAN2=-1 WHERE REC=1;",
                            "COMMIT;"});
}

void Step_0_1_3(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    AddAll(Fragments, Step);
    AddSdaiHasuu3Test(Step);
    AddKessanKikanTest(Step);
}

void Step_0_1_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    AddAll(Fragments, Step);
    AddKessanKikanTest(Step);
}

} // namespace zr::dbupdate
