#include "dbupdate/system/Step_8_0_2.h"

#include "data/uAccDM.h"
#include "dbupdate/z5MenuListOldHistory.h"
#include "platform/fb/statement.h"

#include <string>

namespace zr::dbupdate {

void ConvertJobControl() {
    fb::Statement Query(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    fb::Statement Insert(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    Query.setParamCheck(false);
    Query.setSql("SELECT LEVELNO,PAGENO,MENUNO FROM JOBCONTROL\nORDER BY LEVELNO,PAGENO,MENUNO");
    Insert.setSql("INSERT INTO JOBCONTROL2(LEVELNO,PROC_ID,PROC_OPTION)\nVALUES(:LEVELNO,:PROC_ID,:PROC_OPTION)");
    for (Query.open(); !Query.eof(); Query.next()) {
        const std::int32_t Level = Query.field("LEVELNO").asInteger();
        std::string ProcId, ProcOption;
        GetOldMenuProcId(Level, Query.field("PAGENO").asInteger(), Query.field("MENUNO").asInteger(), ProcId,
                         ProcOption);
        if (ProcId.empty())
            continue;
        Insert.setInteger("LEVELNO", Level);
        Insert.setString("PROC_ID", ProcId);
        Insert.setString("PROC_OPTION", ProcOption);
        Insert.execute();
    }
    Query.close();
    Insert.close();
}

void Step_8_0_2(TFileStep& Step) {
    Step.Post = [](fb::Statement&) { ConvertJobControl(); };
}

} // namespace zr::dbupdate
