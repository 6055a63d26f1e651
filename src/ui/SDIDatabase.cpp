/*
 * Keeps a form's size and position (FORMRSIZE) and the operation history of the open data set
 * (OPINF) through Firebird statements, and re-reads the open data set's basic information.
 * TBSDIFbStore works on connections the data module owns, using the system database's default
 * transaction for FORMRSIZE and a transaction it owns for OPINF. WithFormStore chooses the store
 * each call: the installed service if there is one, otherwise a temporary TBSDIFbStore over the
 * data module's connections. Each operation reports its own exception and answers false.
 */
#include "ui/SDIDatabase.h"

#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/service.h"

namespace zr {

namespace {

// Reports a failure once, in the database routines' convention; the caller goes on.
void report(const std::exception& e, const char* tag) { uAccFunction::ReportError(e, tag, "", true); }

} // namespace

TBSDIFbStore::TBSDIFbStore(fb::Database& sysDb, fb::Transaction& sysTx, fb::Database& datDb)
    : sysDb_(sysDb), sysTx_(sysTx), datDb_(datDb), datTx_(std::make_unique<fb::Transaction>(datDb)) {}

TBSDIFbStore::~TBSDIFbStore() = default;

bool TBSDIFbStore::GetFormSize(std::int32_t OpCode, const std::string& FmName, FormSizeRow& row, bool& found) {
    // Cleared first, so an unconnected database or a failure leaves found false.
    found = false;
    if (!sysDb_.connected())
        return true;
    try {
        fb::TransactionScope scope(sysTx_);
        fb::Statement q(sysDb_, sysTx_);
        q.setSql("SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE "
                 "WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
        q.setString("FMNAME", FmName);
        q.setInteger("OPCODE", OpCode);
        q.open();
        // With a stored row, the caller's default in row is replaced by the stored values.
        if (!q.eof()) {
            row.Top = q.field("FMTOP").asInteger();
            row.Left = q.field("FMLEFT").asInteger();
            row.Height = q.field("FMHEIGHT").asInteger();
            row.Width = q.field("FMWIDTH").asInteger();
            found = true;
        } else {
            // The statement is closed before it is reused for the insert.
            q.close();
            q.setSql("INSERT INTO FORMRSIZE "
                     "VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
            q.setInteger("OPCODE", OpCode);
            q.setString("FNAME", FmName);
            q.setInteger("TOP", row.Top);
            q.setInteger("LEFT", row.Left);
            q.setInteger("HEIGHT", row.Height);
            q.setInteger("WIDTH", row.Width);
            q.setInteger("DEFHEIGHT", row.Height);
            q.setInteger("DEFWIDTH", row.Width);
            q.execute();
        }
        q.close();
        // One commit covers both the read and the insert.
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        // row may already hold some of the stored values read before the exception.
        found = false;
        report(e, "TBSDI.GetFormSize");
        return false;
    }
}

// Only an UPDATE is run, so a form with no row (GetFormSize never ran for it) keeps nothing, and
// the call still answers true.
bool TBSDIFbStore::PutFormSize(std::int32_t OpCode, const std::string& FmName, const FormSizeRow& row) {
    if (!sysDb_.connected())
        return true;
    try {
        fb::TransactionScope scope(sysTx_);
        fb::Statement q(sysDb_, sysTx_);
        q.setSql("UPDATE FORMRSIZE SET FMTOP=:FMTOP,FMLEFT=:FMLEFT,FMHEIGHT=:FMHEIGHT,FMWIDTH=:FMWIDTH "
                 "WHERE OPCODE=:OPCODE AND FMNAME=:FMNAME");
        q.setInteger("FMTOP", row.Top);
        q.setInteger("FMLEFT", row.Left);
        q.setInteger("FMHEIGHT", row.Height);
        q.setInteger("FMWIDTH", row.Width);
        q.setInteger("OPCODE", OpCode);
        q.setString("FMNAME", FmName);
        q.execute();
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        report(e, "TBSDI.PutFormSize");
        return false;
    }
}

bool TBSDIFbStore::PutProcRirekiInfo(int Mode, std::int32_t OpCode, const std::string& JobName,
                                     const std::string& PcName, TDateTime Now) {
    if (!datDb_.connected())
        return true;
    try {
        fb::TransactionScope scope(*datTx_);
        fb::Statement sp(datDb_, *datTx_);
        // At a start this ends the entry an earlier opening of the screen left behind.
        sp.setSql("EXECUTE PROCEDURE OPINF_DELETE(:OPCODE,:JOBNAME,:STATE)");
        sp.setInteger("OPCODE", OpCode);
        sp.setString("JOBNAME", JobName);
        // Any Mode other than 0 or 1 passes an empty state.
        sp.setString("STATE", Mode == 0 ? "エラー終了" : Mode == 1 ? "正常終了" : "");
        sp.execute();
        // Only Mode 0 opens a new entry; Mode 1 only ends the existing one.
        if (Mode == 0) {
            fb::Statement q(datDb_, *datTx_);
            q.setSql("INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME)"
                     "VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
            q.setInteger("OPCODE", OpCode);
            q.setString("JOBNAME", JobName);
            q.setString("PCNAME", PcName);
            q.setDateTime("OPENTIME", Now);
            q.execute();
        }
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        report(e, "TBSDI.PutProcRirekiInfo");
        return false;
    }
}

void TBSDIFbStore::RefreshAccInfo() {
    // Without an installed reader, nothing is read.
    if (IAccInfoReader* reader = Service<IAccInfoReader>::find())
        reader->ReadAccInfo();
}

TBSDIDatabase* SDIDatabase() { return Service<TBSDIDatabase>::find(); }

void WithFormStore(const std::function<void(TBSDIDatabase&)>& f) {
    if (TBSDIDatabase* db = SDIDatabase()) {
        f(*db);
    } else if (DM) {
        // A transaction of the form's own on the data set for each use, as the form kept one for itself.
        TBSDIFbStore store(DM->IBDatabaseDEF, DM->IBTransactionDEF, DM->IBDatabaseDAT);
        f(store);
    }
}

} // namespace zr
