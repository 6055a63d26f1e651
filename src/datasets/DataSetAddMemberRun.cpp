/*
 * Checks whether a distributed member may be added to a combined entry, runs the adding through
 * the data module, and turns a refusal into its box. Run repeats AddMemberAllowed first, so a
 * refused entry never touches the data module. The folder, record, active flag and new count are
 * set on the module before the long step calls AddBunsanData.
 */
#include "datasets/DataSetAddMemberRun.h"

#include "data/uAccRecord.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5GassanSyori.h"

namespace zr {

TFailureBox AddMemberFailureBox(TAddMemberFailure failure) {
    if (failure == TAddMemberFailure::TooMany)
        return {MsgDlgType::Information, bunsanadd::kLimitText, mbOK};
    return {MsgDlgType::Information, {}, mbOK};
}

TAddMemberFailure AddMemberAllowed(const TAddMemberRef& Ref) {
    if (!IsParentKind(static_cast<byte>(Ref.Kind)))
        return TAddMemberFailure::NotCombined;
    // A count of kMaxMembers - 1 still passes, so after the adding the entry holds at most
    // kMaxMembers.
    if (Ref.MemberCount > bunsanadd::kMaxMembers - 1)
        return TAddMemberFailure::TooMany;
    return TAddMemberFailure::None;
}

TAddMemberRun::TAddMemberRun(TAddMemberRef ref, TGassanDataCtl& ctl, TProgressSink& progress,
                             std::function<void(const std::function<void()>&)> runLong)
    : Ref(std::move(ref)), ctl_(ctl), progress_(progress), runLong_(std::move(runLong)) {}

TAddMemberFailure TAddMemberRun::Run() {
    if (const TAddMemberFailure refused = AddMemberAllowed(Ref); refused != TAddMemberFailure::None)
        return refused;
    progress_.step(0, TStepState::Running);
    // A failed adding changes neither the count nor the list; the count is written by the adding
    // itself, before it is final.
    ctl_.SetBasePath(Ref.Folder);
    ctl_.SetRec(Ref.Rec);
    ctl_.SetActive(1);
    // The count is one more than now, e.g. 3 members gives 4.
    ctl_.SetAddedSetting(Ref.Kind, Ref.MemberCount + 1);
    std::int32_t added = 0;
    runLong_([&] { added = ctl_.AddBunsanData(""); });
    // Only a result of exactly 1 counts as success; added stays 0 if runLong_ never calls the
    // lambda, and step 0 then stays Running.
    if (added != 1)
        return TAddMemberFailure::NotAdded;
    progress_.step(0, TStepState::Done);
    return TAddMemberFailure::None;
}

} // namespace zr
