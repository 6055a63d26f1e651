#include "platform/fb/attachments.h"

#include "platform/fb/statement.h"

namespace zr::fb {

int otherAttachments(Database& db)
{
    // A transaction of its own: the monitoring tables are a snapshot taken once per transaction.
    Transaction t(db);
    t.start();
    Statement s(db, t);
    s.setSql("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS "
             "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    s.open();
    int n = s.field("N").asInteger();
    t.commit();
    return n;
}

} // namespace zr::fb
