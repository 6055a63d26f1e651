#pragma once
// The decisions of the shared-data dialog's copy and paste (F2) that depend only on values: which way a
// paste goes for a target (nothing, a refusal, the damaged-data confirmation or the collation). The name
// a copy bears is sentakurules::CopyName, the same for both list dialogs. The steps themselves are
// methods of TServerSentakuBox in z5ServerSentakuCopy.cpp.
#include "data/uDataInfomationIntf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr::serverrules {

// Steps 2 and 3 of the paste: the target before its state is read.
enum class PasteTarget { Nothing, RefuseCloud, ReadState };
PasteTarget DecidePasteTarget(const std::string& SourceFolder, const std::string& TargetFolder, bool CloudRestricted,
                              std::int32_t TargetCloud);

// Step 4 and 6: what the target's STATUS leaves (a busy target has had its state box already).
enum class PasteConsent { Stop, ConfirmDamaged, Collate };
PasteConsent ConsentFor(std::int32_t TargetStatus);

// Starting copy mode: a cloud-share row fetches its newest copy first.
bool FetchesCloudCopy(bool CloudRestricted, std::int32_t RowCloud);

extern const char* const kPasteCloudRefusal;
extern const char* const kTargetInsideSource;

} // namespace zr::serverrules
