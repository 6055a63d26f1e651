#pragma once
// The detail lines of a collation of two data sets' information, shared by the overwrite checks of the
// selection dialog and the receive of the data communication: each difference (company name, period
// start, period end, fewer journal entries) as a heading, the source's and the target's value and an
// empty line. The callers differ only in how a date is shown and in a note after the company line.
#include "data/uDataInfomationIntf.h"
#include "platform/uiservice.h"

#include <functional>
#include <string>
#include <vector>

namespace zr::collation {

std::vector<std::string> DifferenceLines(const std::string& Word, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target,
                                         const std::function<std::string(const std::string&)>& Date,
                                         const std::vector<std::string>& AfterCompany = {});

// The box that shows those lines and asks to go on with the operation (Word: "復元", "受信" …).
TMessageInfoRec AgreementBox(const std::string& Word, const std::vector<std::string>& Lines);

} // namespace zr::collation
