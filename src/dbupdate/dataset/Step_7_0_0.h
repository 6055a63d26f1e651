#pragma once
// Data-set steps 7.0.0 to 7.0.4: which of their shipped files a data set takes, and their work before
// the script: the data password stored again in its coded form (7.0.0), the test for tax code 116,
// whose two files are left out when the data set has it (7.0.4).
#include "dbupdate/DbUpdateIsql.h"

namespace zr::dbupdate::dataset {

// On the connected data set: "データパスワード" of "基本設定" removed, and the password, trimmed of
// blanks and full-width blanks, stored coded as "データパスワードV2" unless it is empty.
void ConvertDataPassword();

void Step_7_0_0(TFileStep& Step);
void Step_7_0_3(TFileStep& Step);
void Step_7_0_4(TFileStep& Step);

} // namespace zr::dbupdate::dataset
