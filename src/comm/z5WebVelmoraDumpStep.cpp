// The dump step of the cloud analysis upload: the data set's dump writer behind `WriteDataSetDump`.
#include "comm/z5WebVelmoraDataDump.h"

#include <stdexcept>

namespace zr {

bool WriteDataSetDump(const QString&, const QString&)
{
    throw std::runtime_error("dump writer not linked");
}

} // namespace zr
