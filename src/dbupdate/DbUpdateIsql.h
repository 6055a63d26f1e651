#pragma once
// The isql run of an update step: the script last saved to the work folder goes to the Firebird tool,
// whose log alone tells whether the step failed. A failed step's log is kept in "ErrDataup.txt" (the
// last failure) and appended to "ErrDataup.log" (every failure) in the log folder.
//
// isql echoes every statement into the log; the failure words are looked for only in the lines that
// are not echoes of the script, so a folder or operator name holding such a word fails no step.
#include "dbupdate/DbUpdateScript.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr::fb { class Statement; }

namespace zr::dbupdate {

// The failure rule: more than two log lines, and a line that is no echo of a script line holds
// "failed" or "Error" (exact case, also inside a longer word). Lines without their line ends.
bool LogShowsFailure(const std::vector<std::string>& LogLines, const std::vector<std::string>& ScriptLines);

// Runs WorkScriptPath() through isql (credentials in its environment, none on its command line), the
// window thread waiting through the worker facility without a time limit. VersionText ("%d.%d.%d")
// names the step in the failure message. Returns DBUP_OK, DBUP_SCRIPT_ERROR, DBUP_ISQL_ERROR or
// DBUP_FILE_MISSING and shows the message of each failure.
std::int32_t ExecIsqlScript(const std::string& VersionText);

// Appends the lines, each with CR LF, to "ErrDataup.log" in the log folder (made when missing).
void AppendErrDataupLog(const std::vector<std::string>& Lines);

// What every step's script has: the database, the version, "SET NAMES", the MEMO form and the version
// record's shape; and, where a step has them, work before its script (Pre), post-processing after a
// successful script (Post, in the frame of RunPostProcessing, or with PostOnDataSet of
// RunDatasetPostProcessing) and work after the script whatever it gave (Finally).
//
// The version moves only once the whole step has succeeded: the version record is the script's last
// statement, isql stops at the script's first failing statement and keeps nothing uncommitted, and a
// step with post-processing writes its version record in the post-processing's transaction instead,
// after the work.
struct TStepFrame {
    TDbKind Kind = TDbKind::DataSet;
    std::int32_t Major = 0, Minor1 = 0, Minor2 = 0;
    bool SetNames = false;
    TMemoForm Memo = TMemoForm::DateTime;
    bool TwoLineVersion = false;
    std::function<void()> Pre;
    // Work before the script that may refuse it: false ends the step with DBUP_SCRIPT_ERROR, no script
    // written or run.
    std::function<bool()> Gate;
    std::function<void(fb::Statement&)> Post;
    bool PostOnDataSet = false;
    std::function<void()> Finally;
};

// The script of a step that writes every statement itself: the frame, the statements in order, the
// version record, "COMMIT;" and "EXIT;". Saved and run; what ExecIsqlScript returns (or Post makes of it).
struct TEmbeddedStep : TStepFrame {
    std::vector<std::string> Statements;
};
std::int32_t RunEmbeddedStep(const TEmbeddedStep& Step);
// A step that records its version and nothing else (MEMO the date and time).
std::int32_t RunVersionOnlyStep(TDbKind Kind, std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2);

// A step that reads shipped script files from its version's folder. A missing file is skipped, or
// (MissingStops) ends the step with DBUP_FILE_MISSING before anything is written or run. Wanted, when
// given, leaves out a file of the table for this data set (tested after the missing-file rule).
struct TFileStep : TStepFrame {
    bool MissingStops = false;
    std::vector<std::string> Files;
    std::function<bool(const std::string& File)> Wanted;
    // Statements before the files' lines.
    std::vector<std::string> Before;
    // Statements after the files' lines.
    std::vector<std::string> After;
};
std::int32_t RunFileStep(const TFileStep& Step);

// The post-processing frame after a successful script: the system database is connected, Work runs on
// a statement of it in the data module's system transaction (started here, committed when Work returns,
// so that the settings store's reads and writes are part of the same work), the database is
// disconnected again; any exception undoes the work and turns the result into DBUP_POST_ERROR without
// a message. A result other than DBUP_OK is returned unchanged without running Work.
std::int32_t RunPostProcessing(std::int32_t Result, const std::function<void(fb::Statement&)>& Work);
// The same for a data-set step: the selected data set is connected (not marked in use) and Work runs
// in its transaction. A failing statement undoes the whole work (the run then restores the backup), so
// no half-done post-processing is ever kept.
std::int32_t RunDatasetPostProcessing(std::int32_t Result, const std::function<void(fb::Statement&)>& Work);

} // namespace zr::dbupdate
