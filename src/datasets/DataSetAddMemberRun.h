#pragma once
// The adding of a distributed member to a combined data set (stand-alone) as a run without a window:
// the next member folder below the combined data set, its copy reset for distributed input, its row
// and the combined data set's count. The dialog asks its question between `AddMemberAllowed` and the
// run, shows the box of a failure (`AddMemberFailureBox`) and reads the members again afterwards.
//
// The member stands whole with its row and the count, or not at all (TGassanDataCtl::AddBunsanData).
#include "platform/progress_sink.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zr {

class TGassanDataCtl;

enum class TAddMemberFailure {
    None,
    NotCombined,   // the row's entry is no combined data set (no message)
    TooMany,       // the combined data set has the most members it takes
    NotAdded,      // the member could not be made (the adding showed its own messages, if any)
};

// The box of an adding's failure; an empty text means no box.
TFailureBox AddMemberFailureBox(TAddMemberFailure failure);

// The combined entry a member is added to.
struct TAddMemberRef {
    std::string Folder;             // the entry's working folder
    std::int32_t Rec = 0;           // the entry's catalogue record
    std::int32_t Kind = 0;          // its combined-data kind
    std::int32_t MemberCount = 0;   // the members it has now
};

// The checks before the question: None when a member may be added.
TAddMemberFailure AddMemberAllowed(const TAddMemberRef& Ref);

class TAddMemberRun {
public:
    // RunLong runs the adding itself (copy and reset of the database) off the window thread.
    TAddMemberRun(TAddMemberRef Ref, TGassanDataCtl& Ctl, TProgressSink& Progress,
                  std::function<void(const std::function<void()>&)> RunLong);

    // The adding to its end; an exception passes on. The data module may still hold the entry's data
    // set afterwards: the dialog lets go of it once it has read the members again. Progress: step 0 the
    // adding.
    TAddMemberFailure Run();

private:
    TAddMemberRef Ref;
    TGassanDataCtl& ctl_;
    TProgressSink& progress_;
    std::function<void(const std::function<void()>&)> runLong_;
};

} // namespace zr
