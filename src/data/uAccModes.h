#pragma once
// Names for the mode numbers the program shares with the rest of the product family. The numbers are
// fixed (they are stored in catalogue rows, settings and backups and passed between programs), so each
// name keeps its number.
#include <cstdint>

namespace zr {

// Connection mode (`ConnectMode`, and the copies the catalogue control and the status reader keep).
enum : std::int32_t { cmStandAlone = 0, cmClientServer = 1, cmTerminalServer = 2 };

// Which product of the family runs (`RunMode`); this program is the accounting product.
enum : std::int32_t { rmAccounting = 0, rmElectronicLedger = 1, rmCloudAnalysis = 2, rmCashBook = 3 };

// Operation kind of the data-set selection dialog ("SyoriType").
enum : std::int32_t {
    stSelect = 0,             // choose a data set
    stSelectValid = 1,        // choose, and leave a usable data set behind
    stDestination = 2,        // choose an empty row as a destination
    stForCaller = 3,          // choose for a calling program (the wizard)
    stDestinationPlain = 4,   // destination without the extras of stDestination
    stTakeOutBringBack = 5,   // the nested list of take-out and bring-back
};

// Combined-data kind (`GASSAN` of a catalogue row, `GASSANKBN` of a data set's information, the
// setting 合算データ区分).
enum : std::int32_t { gkNormal = 0, gkCombined = 1, gkCombinedBranch = 2, gkMember = 10 };

} // namespace zr
