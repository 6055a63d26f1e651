#pragma once
// The intent a distributed member's adding leaves in the combined data set's folder while the member
// stands under its final name but its catalogue row and the combined data set's member count may not be
// written yet. The start-up settlement finds it only when the adding was cut off, and then takes the
// member back out: its folder and any catalogue row of it go, and the count is set again from the member
// rows that stay, so that a combined data set never keeps half a member nor a count that lies.
#include "platform/fb/database.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zr::bunsan {

inline constexpr const char* kAddIntent = ".bunsan-add.intent";

void WriteAddIntent(const std::string& Folder, const std::string& Member, std::int32_t Rec, std::int32_t RowNo);
void DropAddIntent(const std::string& Folder);
// Undoes the cut-off adding an intent in Folder names (Def: the system database; Connect attaches a
// database file), then drops the intent. The caller owns the combined data set.
using TConnectFile = std::function<void(fb::Database&, const std::string& File)>;
void SettleAdd(const std::string& Folder, fb::Database& Def, const TConnectFile& Connect);

} // namespace zr::bunsan
