/*
 * Records a cut-off member adding in a combined data set's folder and undoes it at start-up.
 * WriteAddIntent stores the member folder and its catalogue row (Rec, RowNo) as an intent named
 * kAddIntent. SettleAdd retires that folder, deletes the CHILD_DATALIST row, counts the rows left
 * under Rec, writes the count into the combined data set's ACCREG, and drops the intent only after
 * all of that. Any failing step returns with the intent kept, so the next start settles again.
 */
#include "data/uBunsanAddIntent.h"

#include "data/uAccDataSetSwap.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"

#include <filesystem>

namespace zr::bunsan {

void WriteAddIntent(const std::string& Folder, const std::string& Member, std::int32_t Rec, std::int32_t RowNo) {
    dataswap::WriteIntent(Folder, kAddIntent,
                          {{"Member", Member}, {"Rec", std::to_string(Rec)}, {"RowNo", std::to_string(RowNo)}});
}

void DropAddIntent(const std::string& Folder) { dataswap::DropIntent(Folder, kAddIntent); }

void SettleAdd(const std::string& Folder, fb::Database& Def, const TConnectFile& Connect) {
    const auto intent = dataswap::ReadIntent(Folder, kAddIntent);
    if (!intent)
        return;
    // A missing key reads as an empty string. An empty Rec or RowNo then makes std::stoi throw;
    // the catch below logs it and keeps the intent.
    const auto value = [&](const char* key) {
        const auto at = intent->find(key);
        return at == intent->end() ? std::string() : at->second;
    };
    const std::string member = value("Member");
    // Only a member folder directly inside the combined folder is ever named here.
    if (!member.empty() && std::filesystem::path(member).parent_path() == std::filesystem::path(Folder)) {
        qCWarning(lcData(), "member of a cut-off adding removed: %s", member.c_str());
        if (!dataswap::RetireFolder(member))
            return;   // tried again at the next start
    }
    std::int64_t members = 0;
    try {
        const std::int32_t rec = std::stoi(value("Rec"));
        const std::int32_t rowNo = std::stoi(value("RowNo"));
        fb::Transaction tx(Def);
        fb::Statement st(Def, tx);
        fb::inTransaction(tx, st, [&] {
            st.setSql("DELETE FROM CHILD_DATALIST WHERE REC=:REC AND ROWNO=:ROWNO");
            st.setInteger("REC", rec);
            st.setInteger("ROWNO", rowNo);
            st.execute();
            st.setSql("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=:REC");
            st.setInteger("REC", rec);
            st.open();
            // The count runs in the same transaction as the delete, so it already leaves out the
            // removed row: three rows under Rec, one of them the cut-off member, give 2.
            members = st.eof() ? 0 : st.field(0u).asInt64();
            st.close();
        });
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "member row of a cut-off adding", e);
        return;
    }
    // The adding may have been cut off after it counted its member.
    try {
        fb::Database db;
        // The count goes into the combined data set's own database in Folder, not into Def,
        // through a connection of its own that is disconnected afterwards.
        Connect(db, (std::filesystem::path(Folder) / DataDbFileName).string());
        {
            fb::Transaction tx(db);
            fb::Statement st(db, tx);
            fb::inTransaction(tx, st, [&] {
                // UPDATE OR INSERT ... MATCHING lets a repeated settlement write again: an
                // existing GassanCount entry is overwritten and a missing one is created.
                st.setSql("UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, :T, :V) "
                          "MATCHING (AGROUP, ACODE)");
                st.setString("G", accreg::GassanCount.Group);
                st.setString("C", accreg::GassanCount.Key);
                st.setString("T", accreg::GassanCount.TypeWord);
                st.setString("V", std::to_string(members));
                st.execute();
            });
        }
        db.disconnect();
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "member count of a cut-off adding", e);
        return;
    }
    DropAddIntent(Folder);
}

} // namespace zr::bunsan
