#pragma once
// What the data-set steps that read shipped script files share: the names "vqzup01.sql" …, which
// files a data set of the medical-corporation kind (or any other kind) leaves out, and the work a step
// does on the data set's own database before its script is written.
#include "dbupdate/DbUpdateIsql.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zr::fb { class Statement; }

namespace zr::dbupdate {

// "vqzup01.sql" to "vqzupNN.sql".
std::vector<std::string> VqzFiles(int Count);

// Leaves out the files named for a medical corporation (flag 1) or for any other data set (flag 0),
// and, when given, every file More refuses. Numbers name "vqzupNN.sql".
void LeaveOutByKind(TFileStep& Step, std::initializer_list<int> MedicalOut, std::initializer_list<int> OtherOut,
                    std::function<bool(const std::string& File)> More = {});
// Adds a rule to the step's own: a file is taken only when both take it.
void AlsoWanted(TFileStep& Step, std::function<bool(const std::string& File)> Rule);

// Connects the data set (not marked in use), runs Work on a statement of its transaction (started
// here when none is active; committed when Work returns, rolled back when it throws), then frees the
// statement and lets the database go, also on an error, which passes on.
void OnDataSet(const std::function<void(fb::Statement&)>& Work);

// Whether the data set's database holds a trigger of the name.
bool ExistsTrigger(fb::Statement& Sql, const std::string& Name);

} // namespace zr::dbupdate
