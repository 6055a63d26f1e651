#pragma once
// System step 7.0.0: before its script, the office information of the system settings (row 10 of
// SYSTEMINI, lines "NAME=", "JYUSHO=", "TEL=") is read into the system settings and, where it was kept
// in the old form, written back in the new one with single CR line ends and the converted mark.
#include "dbupdate/DbUpdateIsql.h"

namespace zr::dbupdate {

// The system database is connected; its errors raise.
void ConvertSystemIniText();

// The step's work before its script: connect, convert, let the database go again.
void Step_7_0_0(TFileStep& Step);

} // namespace zr::dbupdate
