#include "export/KsSisanFbSource.h"

#include "platform/fb/error.h"
#include "platform/fb/statement.h"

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
        TKsSisanRow r;
        // open() stands on the first row already.
        for (; !q.eof(); q.next()) {
            r.REC = q.field("REC").asInteger();
            r.KANRI = q.field("KANRI").asString();
            r.KNAME = q.field("KNAME").asString();
            r.MEISYOU = q.field("MEISYOU").asString();
            r.GSHOUHOU = q.field("GSHOUHOU").asInteger();
            r.SYUTODATE = q.field("SYUTODATE").asDate();
            r.SYUTOKIN = q.field("SYUTOKIN").asMoney();
            r.KISOKIN = q.field("KISOKIN").asMoney();
            r.TAIYOUYY = q.field("TAIYOUYY").asInteger();
            r.SYOURITU = q.field("SYOURITU").asMoney();
            r.SYOUKIKANSTR = q.field("SYOUKIKANSTR").asInteger();
            r.SYOUKIKANEND = q.field("SYOUKIKANEND").asInteger();
            r.FUTUSYOUKIN = q.field("FUTUSYOUKIN").asMoney();
            r.WARISYOUKIN = q.field("WARISYOUKIN").asMoney();
            r.SYOUKINKEI = q.field("SYOUKINKEI").asMoney();
            r.MATUMISYOUKIN = q.field("MATUMISYOUKIN").asMoney();
            r.KAITEISYUTOKUKAGAKU = q.field("KAITEISYUTOKUKAGAKU").asMoney();
            r.KAITEISYUTOKUKAGAKU_INPUT = q.field("KAITEISYUTOKUKAGAKU_INPUT").asMoney();
            r.ISINPKAITEISYUTOKUKAGAKU = q.field("ISINPKAITEISYUTOKUKAGAKU").asInteger();
            r.ZANKAHOSYOUGAKU = q.field("ZANKAHOSYOUGAKU").asMoney();
            r.HasTEIRITU250 = has250;
            r.HasTEIRITU200 = has200;
            r.HasSYUTOKUKAGAKUCHOSEI = hasChosei;
            r.TEIRITU250 = has250 ? q.field("TEIRITU250").asInteger() : 0;
            r.TEIRITU200 = has200 ? q.field("TEIRITU200").asInteger() : 0;
            r.SYUTOKUKAGAKUCHOSEI = hasChosei ? q.field("SYUTOKUKAGAKUCHOSEI").asMoney() : 0;
            onRow(r);
        }
        q.close();
    } catch (const fb::FbError& e) {
        throw TKsSisanSourceError(e.message());
    }
}

} // namespace zr
