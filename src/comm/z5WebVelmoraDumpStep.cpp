// The dump step of the cloud analysis upload: the data set's dump writer behind `WriteDataSetDump`.
#include "comm/WebDbSqlDump.h"
#include "comm/z5WebVelmoraDataDump.h"

namespace zr {

// Writes the open data set's dump to `dumpPath`; false when the writer refused or failed (it has then
// shown its own box). Raises only when the file cannot be created.
bool WriteDataSetDump(const QString& databaseName, const QString& dumpPath)
{
    TWebDbSqlDump writer;
    writer.DatabaseName = databaseName;
    writer.DumpFile = dumpPath;
    return writer.WriteDump();
}

} // namespace zr
