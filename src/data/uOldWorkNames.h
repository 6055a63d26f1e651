#pragma once
// Work files under the names an earlier version of the program gave them, found at start-up: settled
// once, as that version would have settled them, so that what it left never stays beside the data.
namespace zr {

// From TDM::RecoverRestores, before the current work names are settled.
void SettleOldWorkNames();

} // namespace zr
