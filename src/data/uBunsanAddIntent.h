#pragma once
// The intent a distributed member's adding leaves in the combined data set's folder while the member
// stands under its final name but its catalogue row may not be written yet. The start-up settlement
// finds it only when the adding was cut off, and then takes the member back out: its folder and any
// catalogue row of it go, so that a combined data set never keeps half a member.
#include "platform/fb/database.h"

#include <cstdint>
#include <string>

namespace zr::bunsan {

inline constexpr const char* kAddIntent = ".bunsan-add.intent";

void WriteAddIntent(const std::string& Folder, const std::string& Member, std::int32_t Rec, std::int32_t RowNo);
void DropAddIntent(const std::string& Folder);
// Undoes the cut-off adding an intent in Folder names (Def: the system database), then drops the intent.
// The caller owns the combined data set.
void SettleAdd(const std::string& Folder, fb::Database& Def);

} // namespace zr::bunsan
