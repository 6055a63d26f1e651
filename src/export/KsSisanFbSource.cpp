#include "export/KsSisanFbSource.h"

#include "platform/fb/error.h"
#include "platform/fb/statement.h"

#include <vector>

namespace zr {

std::string TKsSisanFbSource::ScheduleSql(int Gshouhou) {
    std::string sql = "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
                      "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n";
    if (Gshouhou == 5)
        sql += "WHERE (KS.GSHOUHOU=5)\n"
               "AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)\n";
    else
        sql += "WHERE KS.GSHOUHOU=" + std::to_string(Gshouhou) + "\n";
    sql += "ORDER BY KS.KANRI,KS.REC";
    return sql;
}

bool TKsSisanFbSource::StartTransaction() {
    try {
        if (tx_.active())
            return false;
        tx_.start();
        return true;
    } catch (const fb::FbError& e) {
        throw TKsSisanSourceError(e.message());
    }
}

void TKsSisanFbSource::Commit() {
    try {
        tx_.commit();
    } catch (const fb::FbError& e) {
        throw TKsSisanSourceError(e.message());
    }
}

void TKsSisanFbSource::ReadSchedule(int Gshouhou, TDate Kikan1, TDate Kikan2, const RowHandler& onRow) {
    try {
        fb::Statement q(db_, tx_);
        q.setSql(ScheduleSql(Gshouhou));
        if (Gshouhou == 5) {
            q.setDate("KIKAN1", Kikan1);
            q.setDate("KIKAN2", Kikan2);
        }
        q.open();
        // Older data sets lack these columns; the schedules then read them as 0.
        const bool has250 = q.hasField("TEIRITU250");
        const bool has200 = q.hasField("TEIRITU200");
        const bool hasChosei = q.hasField("SYUTOKUKAGAKUCHOSEI");
        // The columns are looked up once, at the first row (an empty result reads none), and every row
        // is then read by position.
        if (q.eof()) {
            q.close();
            return;
        }
        const unsigned cREC = q.fieldIndex("REC"), cKANRI = q.fieldIndex("KANRI"), cKNAME = q.fieldIndex("KNAME"),
                       cMEISYOU = q.fieldIndex("MEISYOU"), cGSHOUHOU = q.fieldIndex("GSHOUHOU"),
                       cSYUTODATE = q.fieldIndex("SYUTODATE"), cSYUTOKIN = q.fieldIndex("SYUTOKIN"),
                       cKISOKIN = q.fieldIndex("KISOKIN"), cTAIYOUYY = q.fieldIndex("TAIYOUYY"),
                       cSYOURITU = q.fieldIndex("SYOURITU"), cSYOUKIKANSTR = q.fieldIndex("SYOUKIKANSTR"),
                       cSYOUKIKANEND = q.fieldIndex("SYOUKIKANEND"), cFUTUSYOUKIN = q.fieldIndex("FUTUSYOUKIN"),
                       cWARISYOUKIN = q.fieldIndex("WARISYOUKIN"), cSYOUKINKEI = q.fieldIndex("SYOUKINKEI"),
                       cMATUMISYOUKIN = q.fieldIndex("MATUMISYOUKIN"),
                       cKAITEI = q.fieldIndex("KAITEISYUTOKUKAGAKU"),
                       cKAITEI_INPUT = q.fieldIndex("KAITEISYUTOKUKAGAKU_INPUT"),
                       cISINP = q.fieldIndex("ISINPKAITEISYUTOKUKAGAKU"),
                       cZANKA = q.fieldIndex("ZANKAHOSYOUGAKU"),
                       c250 = has250 ? q.fieldIndex("TEIRITU250") : 0, c200 = has200 ? q.fieldIndex("TEIRITU200") : 0,
                       cChosei = hasChosei ? q.fieldIndex("SYUTOKUKAGAKUCHOSEI") : 0;
        // The rows are read in batches and handed over batch by batch: the engine's fetch and the
        // caller's work on a row each fill the processor's caches with code and data of their own,
        // and taking turns at every row had each find the other's there.
        constexpr std::size_t kBatch = 32;
        std::vector<TKsSisanRow> batch(kBatch);
        std::size_t filled = 0;
        const auto handOver = [&] {
            for (std::size_t i = 0; i < filled; ++i)
                onRow(batch[i]);
            filled = 0;
        };
        // The account name is converted only when its bytes change: the assets share a few accounts.
        std::string knameBytes, kname;
        bool haveKname = false;
        // open() stands on the first row already.
        for (; !q.eof(); q.next()) {
            TKsSisanRow& r = batch[filled];
            r.REC = q.field(cREC).asInteger();
            r.KANRI = q.field(cKANRI).asString();
            std::string bytes = q.field(cKNAME).asBytes();
            if (!haveKname || bytes != knameBytes) {
                kname = q.field(cKNAME).asString();
                knameBytes = std::move(bytes);
                haveKname = true;
            }
            r.KNAME = kname;
            r.MEISYOU = q.field(cMEISYOU).asString();
            r.GSHOUHOU = q.field(cGSHOUHOU).asInteger();
            r.SYUTODATE = q.field(cSYUTODATE).asDate();
            r.SYUTOKIN = q.field(cSYUTOKIN).asMoney();
            r.KISOKIN = q.field(cKISOKIN).asMoney();
            r.TAIYOUYY = q.field(cTAIYOUYY).asInteger();
            r.SYOURITU = q.field(cSYOURITU).asMoney();
            r.SYOUKIKANSTR = q.field(cSYOUKIKANSTR).asInteger();
            r.SYOUKIKANEND = q.field(cSYOUKIKANEND).asInteger();
            r.FUTUSYOUKIN = q.field(cFUTUSYOUKIN).asMoney();
            r.WARISYOUKIN = q.field(cWARISYOUKIN).asMoney();
            r.SYOUKINKEI = q.field(cSYOUKINKEI).asMoney();
            r.MATUMISYOUKIN = q.field(cMATUMISYOUKIN).asMoney();
            r.KAITEISYUTOKUKAGAKU = q.field(cKAITEI).asMoney();
            r.KAITEISYUTOKUKAGAKU_INPUT = q.field(cKAITEI_INPUT).asMoney();
            r.ISINPKAITEISYUTOKUKAGAKU = q.field(cISINP).asInteger();
            r.ZANKAHOSYOUGAKU = q.field(cZANKA).asMoney();
            r.HasTEIRITU250 = has250;
            r.HasTEIRITU200 = has200;
            r.HasSYUTOKUKAGAKUCHOSEI = hasChosei;
            r.TEIRITU250 = has250 ? q.field(c250).asInteger() : 0;
            r.TEIRITU200 = has200 ? q.field(c200).asInteger() : 0;
            r.SYUTOKUKAGAKUCHOSEI = hasChosei ? q.field(cChosei).asMoney() : 0;
            if (++filled == kBatch)
                handOver();
        }
        handOver();
        q.close();
    } catch (const fb::FbError& e) {
        throw TKsSisanSourceError(e.message());
    }
}

} // namespace zr
