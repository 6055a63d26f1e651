#include "platform/printer.h"

#include "platform/service.h"

namespace zr {

IPrinter& printer() {
    if (IPrinter* installed = Service<IPrinter>::find())
        return *installed;
    static NoPrinter none;
    return none;
}

} // namespace zr
