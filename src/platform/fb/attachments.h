#pragma once
// "Is another process attached?" for a database this process holds: the engine's monitoring table
// lists every attachment to the database, those of other embedded processes included (the program's
// root runs SuperClassic). System attachments (garbage collector, cache writer) do not count. A user
// other than SYSDBA sees only the attachments made under its own name.
#include "platform/fb/database.h"

namespace zr::fb {

int otherAttachments(Database& db);

} // namespace zr::fb
