/*
 * Repairs prior-period balances before step 1.0.2's script. Step_1_0_2 installs
 * RepairKanendoZanConnected as the step's gate, and the gate connects the data set, runs
 * fnRepairKanendoZan and disconnects. The repair copies each opening balance in KAMOKU_SZ into
 * NUKIZAN of the matching KAMOKU_PZ row, at the month number KanendoZanMonth derives from AccInf.
 * It uses the data module's transaction and two statements, so the connection must exist first.
 */
#include "dbupdate/dataset/Step_1_0_2.h"

#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "platform/fb/transaction.h"
#include "platform/uiservice.h"

#include <array>
#include <cstdio>
#include <set>
#include <string>

namespace zr::dbupdate {

std::int32_t KanendoZanMonth(bool StartsAtYearStart, std::int32_t Kaisino) {
    // The table leaves out 3, 7 and 11. Kaisino 4 reads kMonth[3], giving 4, and Kaisino 12 reads
    // kMonth[11], giving 14.
    static constexpr std::array<std::int32_t, 12> kMonth{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    if (StartsAtYearStart)
        return 0;
    // The range check keeps the index within the twelve entries. Values outside 1 to 12 give -1.
    if (Kaisino < 1 || Kaisino > 12)
        return -1;
    return kMonth[static_cast<std::size_t>(Kaisino - 1)];
}

bool fnRepairKanendoZan() {
    fb::Transaction& Tx = DM->IBTransactionDAT;
    fb::Statement& Read = DM->IBQACC1;
    fb::Statement& Write = DM->IBQACC2;
    try {
        if (!Tx.active())
            Tx.start();
        // KISHU equal to KAISI marks a start at the year start. It picks month 0 and limits the
        // writes to balance-sheet rows.
        const bool YearStart = AccInf.KISHU == AccInf.KAISI;
        std::set<std::string> OwnerAccounts;
        // Only DATATYPE 2 at a year start collects owner codes. Elsewhere the set stays empty and
        // skips nothing.
        if (AccInf.DATATYPE == 2 && YearStart) {
            Read.setSql("SELECT KCODE FROM ACCDEF2 WHERE KNAME=:KNAME ");
            for (const char* Name : {"事業主貸", "事業主借", "元入金"}) {
                Read.setString("KNAME", Name);
                Read.open();
                // A name with no ACCDEF2 row adds nothing, so fewer than three codes may be
                // skipped.
                if (!Read.eof())
                    OwnerAccounts.insert(Read.field("KCODE").asString());
                Read.close();
            }
        }
        const std::int32_t Month = KanendoZanMonth(YearStart, AccInf.KAISINO);
        Read.setSql("SELECT * FROM KAMOKU_SZ SZ INNER JOIN KAMOKUMST K ON (SZ.KCODE=K.KCODE) ");
        Write.setSql("UPDATE KAMOKU_PZ SET NUKIZAN=:NUKIZAN WHERE SCODE=:SCODE and KCODE=:KCODE and HCODE=:HCODE and "
                     "BCODE=:BCODE and MNUM=:MNUM ");
        // Without a month to write to, nothing is written: a month number left from another row would
        // put the balance into the wrong period.
        if (Month >= 0) {
            for (Read.open(); !Read.eof(); Read.next()) {
                const std::string Kcode = Read.field("KCODE").asString();
                const bool Balance = Read.field("BPFLG").asString() == "B";
                if (YearStart && !Balance)
                    continue;
                // Owner accounts are skipped only as balance-sheet rows.
                if (Balance && OwnerAccounts.count(Kcode))
                    continue;
                Write.setString("SCODE", Read.field("SCODE").asString());
                Write.setString("KCODE", Kcode);
                Write.setString("HCODE", Read.field("HCODE").asString());
                Write.setString("BCODE", Read.field("BCODE").asString());
                Write.setMoney("NUKIZAN", Read.field("KAISIZAN").asMoney());
                // Every row in one run gets the same month number.
                Write.setInteger("MNUM", Month);
                Write.execute();
            }
            Read.close();
        }
        // The commit also runs when Month is -1, ending a transaction that wrote nothing.
        Tx.commit();
        return true;
    } catch (...) {
        // Any exception from the start, the queries or the commit lands here. The read is closed
        // and the transaction rolled back before the box, and false is returned instead of
        // rethrowing.
        Read.close();
        fb::rollbackQuietly(Tx);
        char Version[16];
        std::snprintf(Version, sizeof Version, "%d.%d.%d", 1, 0, 2);
        ui().messageBox(MsgDlgType::Error,
                        std::string("Ver ") + Version + "のデータベース更新に失敗しました。(過年度残高の評価と修復)",
                        mbOK);
        return false;
    }
}

bool RepairKanendoZanConnected() {
    // A failed connection returns false with no repair and no message from here.
    if (!DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0))
        return false;
    bool Repaired = false;
    try {
        Repaired = fnRepairKanendoZan();
    } catch (...) {
        DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
        throw;
    }
    DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
    return Repaired;
}

void Step_1_0_2(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    // The gate is only stored here; the repair runs when the step's runner calls it, not while the
    // list is built.
    Step.Gate = RepairKanendoZanConnected;
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
}

} // namespace zr::dbupdate
