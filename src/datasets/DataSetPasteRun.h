#pragma once
// The paste of a marked data set into a row's folder as a run without a window: from the moment the
// target says "貼り付け中" until the copy stands under the target's name, its status files and row
// name it, and the old members' rows that no member of the copy stands over are gone. The dialog asks
// its questions before the run (the refusals, the state, the checks before overwriting), shows the box
// of a failure (`PasteFailureBox`, through `IPasteHost::Failed` at the moment the run fails) and
// refreshes the list afterwards; it lends the run what only it can do (`IPasteHost`).
//
// On this computer the copy is made beside the target under a hidden work name and prepared there
// before it takes the target's place; through the server the database copy restores under a work name.
// A paste that fails or throws puts the target's own state back.
#include "data/uAccRecord.h"
#include "data/uCatalogueRowIntent.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <functional>
#include <memory>
#include <string>

namespace zr {

class TBackupRestoreThread;

enum class TPasteFailure {
    None,
    InUse,              // another process writes the target's data set (no copy made)
    InsideSource,       // the target folder lies inside the source folder (no copy made)
    CopyFailed,         // the copy of the files failed (the copy showed its own box)
    ServerCopyFailed,   // the server's database copy failed (the box gives the thread's report)
};

// The box of a paste's failure; `report` is the thread's report for ServerCopyFailed ("" when it gave
// none). An information box is the dialog's framework box of kind 2, its text split into lines at each
// "\r"; every other kind is the platform's message box. An empty text means no box.
TFailureBox PasteFailureBox(TPasteFailure failure, const std::string& report = {});

// The row a paste works on.
struct TPasteRef {
    std::string Source;                // the source's working folder, without a trailing delimiter
    std::string Folder;                // the target's working folder, likewise
    byte TargetKind = 0;               // the target row's combined-data kind
    std::int32_t TargetStatus = 1;     // the target's state before the paste (1 free, 10 damaged)
    bool ClientServer = false;
    copypaste::TCopyValues Values;     // what the copy takes over from the source
    // The rows of the target entry's members (an entry's own row on this computer): its old content
    // takes them along.
    TDataListArray OldMembers;
    // The target row's intent (uCatalogueRowIntent.h): where it lies once the copy may stand.
    rowintent::TRowIntent RowIntent;
};

// What the dialog lends the paste.
class IPasteHost {
public:
    virtual ~IPasteHost() = default;
    // Client/server: the target row held by the operator Code in the catalogue (0 frees it).
    virtual void HoldTargetRow(std::int32_t Code) = 0;
    // Runs the prepared database copy of the server to its end, looking every PollMs.
    virtual void RunCopyThread(TBackupRestoreThread& Thread, std::int32_t PollMs) = 0;
    // Runs the copy of the files, the long part on this computer, off the window thread.
    virtual void RunLong(const std::function<void()>& Step) = 0;
    // The target row takes the copy's values (Info null: the copy's information could not be read).
    virtual void TakeCopy(const TDataInfomationRec* Info) = 0;
    // The old members' rows that no member of the copy stands over go.
    virtual void DropOldMemberRows(const TDataListArray& Old) = 0;
    // Shows a failure's box (the run closed the progress window first).
    virtual void Failed(const TFailureBox& Box) = 0;
};

class TPasteRun {
public:
    // The server's copy is looked after every PollMs.
    static constexpr std::int32_t kPollMs = 500;

    TPasteRun(TPasteRef Ref, IDataSentakuInfo& Info, IPasteHost& Host, TProgressSink& Progress);

    // The paste to its end; an exception passes on after the target's own state is back. Progress:
    // step 0 starts once the target says "貼り付け中", step 1 when the server's copy starts; close()
    // before a box of the run's own.
    TPasteFailure Run();

private:
    TPasteFailure copyHere();
    TPasteFailure copyOnServer();
    void takeCopy();
    void mark();
    void unmark();
    void dropRowIntent();
    TPasteFailure fail(TPasteFailure Failure, const std::string& Report = {});

    TPasteRef Ref;
    IDataSentakuInfo& info_;
    IPasteHost& host_;
    TProgressSink& progress_;
    bool marked_ = false;
    bool hadStatusFile_ = false;
    bool oldMembersGo_ = false;
    std::string intentFolder_, intentName_;
    std::unique_ptr<TDataSetWrite> copyScope_;   // the copy's write scope, taken before it takes the place
};

} // namespace zr
