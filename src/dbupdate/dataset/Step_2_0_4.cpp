/*
 * Builds step 2.0.4's statements. For a real-estate individual, it first opens the data set and
 * reads whether KS_SETSWK_INIT has no row for account 1401 and which branch codes exist. Only when
 * that count is 0 does the settings fragment go in, followed by one procedure call per branch and
 * a COMMIT.
 */
#include "dbupdate/dataset/Step_2_0_4.h"

#include "data/uAccDM.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccRecord.h"
#include "platform/fb/transaction.h"

#include <stdexcept>

namespace zr::dbupdate {

namespace {

constexpr const char* kRealEstateSettings = "02_realestate_settings.sql";

bool IsRealEstateIndividual() { return AccInf.DATATYPE == 2 && AccInf.CODETYPE == 2; }

TRealEstateSettings ReadConnected() {
    TRealEstateSettings Settings;
    // The statement is created for ACCDAT and held by unique_ptr, so it is released when the
    // function returns. Its transaction is reached through it.
    const std::unique_ptr<fb::Statement> Q = uAccFunction::CreateAccSQL("ACCDAT", false);
    if (!Q)
        throw std::runtime_error("no data-set statement");
    fb::Transaction& Tx = *Q->transaction();
    try {
        if (!Tx.active())
            Tx.start();
        Q->setSql("SELECT COUNT(REC) AS RECCNT FROM KS_SETSWK_INIT WHERE KCODE='1401'");
        Q->open();
        // A count of 0 sets Due. Any existing 1401 row leaves the settings fragment out.
        Settings.Due = Q->field("RECCNT").asInteger() == 0;
        Q->close();
        if (AccInf.SITEN == 0) {
            // SITEN 0 gives the single code " " (one space), so exactly one procedure call is
            // made.
            Settings.Branches.push_back(" ");
        } else {
            Q->setSql("SELECT SCODE FROM SISETUMST ORDER BY SCODE");
            for (Q->open(); !Q->eof(); Q->next())
                Settings.Branches.push_back(Q->field("SCODE").asString());
            Q->close();
        }
        Tx.commit();
    } catch (...) {
        // The statement is closed and the transaction rolled back before the exception goes on to
        // ReadRealEstateSettings, which then disconnects.
        Q->close();
        fb::rollbackQuietly(Tx);
        throw;
    }
    return Settings;
}

} // namespace

TRealEstateSettings ReadRealEstateSettings() {
    // !DM is tested first, so a missing data module raises the same exception as a failed
    // connection.
    if (!DM || !DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        throw std::runtime_error("cannot connect the data set " + SysDef.DataDir);
    TRealEstateSettings Settings;
    try {
        Settings = ReadConnected();
    } catch (...) {
        // Disconnects before rethrowing, so the connection is released when the read fails.
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        throw;
    }
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    return Settings;
}

std::vector<std::string> RealEstateSettingsRuns(const std::vector<std::string>& Branches) {
    std::vector<std::string> Lines;
    for (const std::string& Code : Branches)
        Lines.push_back("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('" + Code + "');");
    Lines.push_back("COMMIT;");
    return Lines;
}

void Step_2_0_4(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    TRealEstateSettings Settings;
    // The read, with its connect and disconnect, happens while the list is built. Other kinds
    // never connect.
    if (IsRealEstateIndividual())
        Settings = ReadRealEstateSettings();
    for (const TStatementFragment& Fragment : Fragments) {
        if (Fragment.Name == kRealEstateSettings) {
            // A data set that is not due loses both the fragment and the per-branch calls.
            if (!Settings.Due)
                continue;
            Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
            const std::vector<std::string> Runs = RealEstateSettingsRuns(Settings.Branches);
            Step.Statements.insert(Step.Statements.end(), Runs.begin(), Runs.end());
            continue;
        }
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    }
    // Commit; closes the list after every fragment.
    Step.Statements.push_back("Commit;");
}

} // namespace zr::dbupdate
