#pragma once
// The delete of a data set (F5) as a run without a window: the data set's folder (in client/server
// work its database on the server first) and then its catalogue rows. The dialog asks its questions
// before the run, shows the box of a failure (`DeleteFailureBox`) and refreshes its list afterwards; it
// lends the run the catalogue deletion (`IDeleteHost`).
//
// The run owns the data set from its first change to its end: while another process saves, restores,
// receives or pastes into it, the delete is refused and touches nothing. Once the folder has gone the
// data set is gone whole, whatever follows.
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zr {

enum class TDeleteFailure {
    None,
    Protected,       // the folder is one no delete may touch (the data root, the home folder, ...)
    InUse,           // another process owns the data set (its save, restore, receive or paste runs)
    DropRefused,     // the server's engine kept the database (someone is attached; it said so itself)
    NotRemoved,      // the folder could not be removed
    CatalogueRows,   // the data set went, its catalogue rows stayed
};

// The row a delete removes.
struct TDeleteRow {
    TDataListRec Row;          // its catalogue record as the list holds it
    std::string Folder;        // its working folder
    bool Damaged = false;      // marked damaged: on the server there is no database to drop
    byte Location = 0;         // the connection mode
    std::string Host;          // the data server ("" on this computer)
    // A distributed member: its combined entry's folder (empty for any other row), kind and count
    // before the delete, which the entry's data set is told one less of.
    std::string EntryFolder;
    byte EntryKind = 0;
    std::int32_t EntryCount = 0;
};

// The box of a delete's failure (Folder names the row's folder). InUse is shown in the framework's
// information box, as the delete's other refusals are; every other text in a message box.
TFailureBox DeleteFailureBox(TDeleteFailure Failure, const std::string& Folder);

// What the dialog lends the delete.
class IDeleteHost {
public:
    virtual ~IDeleteHost() = default;
    // Removes the row's catalogue rows; false when they stay.
    virtual bool DeleteCatalogueRows(const TDataListRec& Row) = 0;
};

class TDataSetDeleteRun {
public:
    // Runs a long step (the removal of a folder of this computer) and returns when it has ended.
    using TLongStep = std::function<void(const std::function<void()>&)>;
    TDataSetDeleteRun(TDeleteRow Row, IDeleteHost& Host, TProgressSink& Progress, TLongStep Long);

    // The delete to its end: the folder, then the catalogue rows. Step 0 of the progress is the removal.
    TDeleteFailure Run();

private:
    TDeleteFailure remove();

    TDeleteRow row_;
    IDeleteHost& host_;
    TProgressSink& progress_;
    TLongStep long_;
};

} // namespace zr
