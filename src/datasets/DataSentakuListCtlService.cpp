/*
 * Installs a maker that gives each caller a new TDataSentakuListCtlService of its own.
 */
#include "datasets/DataSentakuListCtlService.h"

#include <memory>

namespace zr {

void InstallDataSentakuListCtl() {
    CreateDataSentakuListCtl = [] { return std::make_unique<TDataSentakuListCtlService>(); };
}

} // namespace zr
