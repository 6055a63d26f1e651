#pragma once
// The take-out of a data set of the data server to this computer's list, and its bring-back, as a run
// without a window: a save into a transfer folder of the run, the nested selection dialog over this
// computer's list and a restore, with the server row's take-out mark following the copy. The dialog
// asks which of the two before the run and lends it what only it can do (`ITakeOutHost`): the save and
// the restore with their own boxes, the nested dialog, the mark in its grid.
//
// A take-out is recorded before its first change and settled at its end (or at the next start): the
// server save's work file goes, and the mark is set only once the copy stands here. A bring-back lifts
// the mark only for its restore and puts it back when that did not restore.
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <string>

namespace zr {

enum class TTakeOutFailure {
    None,
    SaveFailed,       // take-out: the server's data set was not saved (the save said why)
    NotReconnected,   // the server's system database could not be connected again: the mark stays
    NoRight,          // bring-back: the operator may not use the server's data set
    NothingBrought,   // bring-back: the nested dialog saved no data set of this computer
};

enum class TTakeOutWay { TakeOut, BringBack };

// The server row a take-out or bring-back works on.
struct TTakeOutRow {
    TDataListRec ServerRow;    // its catalogue record
    std::int32_t Place = 0;    // its data place
    std::string Folder;        // its data set's folder on the server
    bool TakenOut = false;     // it carries the take-out mark now
};

// The box of a take-out's failure. Each failure has been said by the step that failed (the save, the
// reconnection, the right check), or needs no word: every text is empty.
TFailureBox TakeOutFailureBox(TTakeOutFailure Failure);

// What the dialog lends the take-out and bring-back.
class ITakeOutHost {
public:
    virtual ~ITakeOutHost() = default;
    // The server's data set saved into Folder; false when refused or failed (said in its own boxes).
    virtual bool Save(const std::string& Folder) = 0;
    // The two lines that tell the operator what comes next.
    virtual void Announce(const std::string& Line1, const std::string& Line2) = 0;
    // The nested selection dialog over this computer's list, restoring from Folder (Restore) or saving
    // into it; its result (1: it did its part). Reconnected: the server's system database is back.
    virtual std::int32_t OnThisComputer(bool Restore, const std::string& Folder, bool& Reconnected) = 0;
    // Whether the operator may use the server's data set of Folder (said when not).
    virtual bool MayUse(const std::string& Folder) = 0;
    // The mark the server row carries now (its holder's operator code, 0 none) and the row's REC.
    virtual std::int32_t Mark() = 0;
    virtual std::int32_t RowRec() = 0;
    // Sets or lifts the server row's mark, written back (Holder 0: this operator's code).
    virtual void SetMark(bool TakenOut, std::int32_t Holder) = 0;
    // The server's data set restored from Folder; false when refused or failed (said in its own boxes).
    virtual bool Restore(const std::string& Folder) = 0;
};

class TDataSetTakeOutRun {
public:
    TDataSetTakeOutRun(TTakeOutRow Row, ITakeOutHost& Host, TProgressSink& Progress);

    // The take-out or bring-back to its end. Progress steps: 0 the save (take-out) or the nested save
    // (bring-back), 1 the nested restore (take-out) or the restore (bring-back). An exception (no
    // transfer folder, no data folder of this computer) passes on after the clean-up.
    TTakeOutFailure Run(TTakeOutWay Way);

private:
    TTakeOutFailure takeOut(const std::string& Transfer);
    TTakeOutFailure bringBack(const std::string& Transfer);

    TTakeOutRow row_;
    ITakeOutHost& host_;
    TProgressSink& progress_;
};

} // namespace zr
