#include "export/ComDataExp.h"

namespace zr {

TComDataExport::~TComDataExport() = default;

} // namespace zr
