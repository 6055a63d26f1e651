#pragma once
// The update steps as data: one table per database kind, a row per step in the order of the list. A
// row holds what the catalogue shows (version, backup flag, texts, the distributor wording where a
// step has one) and what the step runs: statements compiled into the program, shipped script files,
// and a C++ hook only where a step needs logic beyond its statements. GetDbUpdateListRec and
// DbUpdateProc are the table's accessors; the update dialog fills its two lists through them.
//
// A step's embedded statements are the files of its folder in the program's resources
// (":/dbupdate/<system|dataset>/<a.b.c>"), UTF-8, read in name order; each file is one fragment of
// statements, its lines taken as they are.
#include "dbupdate/DbUpdateIsql.h"
#include "dbupdate/DbUpdateList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::dbupdate {

struct TStepVersion {
    std::int32_t Major = 0;
    std::int32_t Minor1 = 0;
    std::int32_t Minor2 = 0;
};

enum class TStepWork {
    None,     // nothing to run yet: the run reports the step as without procedure
    Embedded, // the frame, the embedded fragments (when the step has a folder), the hook's statements
    Files,    // the frame and the shipped script files of the row
};

// Where a text names the product: replaced by the product title when the list is filled.
inline constexpr std::string_view kAppTitle = "{AppTitle}";

// One fragment of a step's embedded statements: its file name and its lines.
struct TStatementFragment {
    std::string Name;
    std::vector<std::string> Lines;
};

struct TStepRow {
    TStepVersion Version{};
    std::int32_t Backup = 0;
    const char* Title = "";
    // Lines separated by "\r".
    const char* Description = "";
    // The texts of distributor installations; null where they see the ordinary ones.
    const char* OemTitle = nullptr;
    const char* OemDescription = nullptr;
    TStepWork Work = TStepWork::None;
    bool SetNames = false;
    TMemoForm Memo = TMemoForm::DateTime;
    bool TwoLineVersion = false;
    // Files: the shipped script files in order, and whether a missing one stops the step.
    std::vector<std::string> Files{};
    bool MissingStops = false;
    // Embedded: puts the statements together from the fragments itself (conditions, computed lines,
    // pre and post work); without it every fragment goes in, in order.
    void (*EmbeddedHook)(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) = nullptr;
    // Files: leaves files out, adds statements after them, pre and post work.
    void (*FileHook)(TFileStep& Step) = nullptr;
};

const std::vector<TStepRow>& SystemStepTable();
const std::vector<TStepRow>& DatasetStepTable();
const std::vector<TStepRow>& StepTable(TDbKind Kind);

// Fills slot Index of the kind's list: version, backup flag, the texts of this installation kind, and
// the step function where the step has something to run.
void GetDbUpdateListRec(TDbKind Kind, std::size_t Index, TDbUpdateListRec& Rec);
// Every slot of the kind's list.
TArrayDbUpdateListRec DbUpdateList(TDbKind Kind);
// Writes and runs the script of slot Index and returns the step result. Throws for a step without
// anything to run, and where its statements cannot be read.
std::int32_t DbUpdateProc(TDbKind Kind, std::size_t Index);

// ":/dbupdate/system/0.3.1" and the like.
std::string EmbeddedFolder(TDbKind Kind, const TStepVersion& Version);
// The fragments of a folder in file-name order; none when the folder does not exist.
std::vector<TStatementFragment> ReadStatementFragments(const std::string& Folder);

} // namespace zr::dbupdate
