#pragma once
// The isql script every update step writes: a comment line naming when, where and who, an empty line,
// the connection line, the step's statements with its version record, and "EXIT;". The script is
// saved as CP932 with CR LF line ends to "vqzdataup.sql" in the process's private work folder.
//
// The connection line carries no user or password (isql gets them from its environment), so the
// echoed script that ends up in the error logs holds no secret. Every run-time text put into a SQL
// literal has its quotes doubled: an operator or folder name with a quote must not break the script.
#include "data/DateSerial.h"
#include "platform/service.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::dbupdate {

// Step results.
enum : std::int32_t {
    DBUP_OK = 1,
    DBUP_SCRIPT_ERROR = 16,
    DBUP_ISQL_ERROR = 17,
    DBUP_FILE_MISSING = 18,
    DBUP_POST_ERROR = 19,
};

// "%d.%d.%d": how messages and folders name a step.
std::string VersionText(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2);
// The failure text of a step that has nothing to run yet.
std::string NoProcedureText(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2);

// Which database a step updates.
enum class TDbKind { System, DataSet };

// The time the scripts write (header and MEMO). Without an installed one, the local time; tests put
// their own in force with ScopedService<TScriptClock>.
class TScriptClock {
public:
    virtual ~TScriptClock() = default;
    virtual TDateTime Now() = 0;
};
// "YYYY/MM/DD hh:nn:ss" of the script clock's time.
std::string ScriptNowText();

// The forms of the MEMO column of a version record.
enum class TMemoForm {
    DateTime,           // the date and time alone
    Long,               // date-time, operator code, operator name, workstation name, uncut
    LongFixed,          // the long form brought to 127 CP932 bytes (cut or padded with blanks)
    LongFixedTrimmed,   // the same, trailing blanks trimmed
};
std::string MemoText(TMemoForm Form);

// The lines of a script or log text, without their line ends (LF or CR LF).
std::vector<std::string> SplitScriptLines(const std::string& Bytes);

// A text inside a SQL string literal: every quote doubled.
std::string SqlQuoted(std::string_view Text);

// "CONNECT '<database>';" for the database of the kind, named as the data module names it (the
// system folder or the selected data folder; "host:path" through a server).
std::string ConnectLine(TDbKind Kind);

// The folder of a step's shipped script files: the script folder + the three numbers run together.
std::string ScriptFileFolder(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2);

// Why a step could not use one of its shipped script files, for the run's failure message: what is wrong
// (no script folder, no file, a file that cannot be read) and, on the detail line, the file and the
// folder it was looked for in. A step notes it when it stops for a file; the run takes it (and so
// clears it) after a step that did not succeed. NoteScriptFileProblem returns the message.
struct TScriptFileProblem {
    std::string Message, Detail;
};
std::string NoteScriptFileProblem(const std::string& Folder, const std::string& File);
TScriptFileProblem TakeScriptFileProblem();

// The script and the log of the isql run, in the process's private work folder.
std::string WorkScriptPath();
std::string WorkLogPath();

class TUpdateScript {
public:
    // The header, the empty line, the connection line and, when SetNames, "SET NAMES SJIS_0208;".
    TUpdateScript(TDbKind Kind, bool SetNames);

    void Add(std::string Line) { lines_.push_back(std::move(Line)); }
    // The version record of the step: system "INSERT INTO VERSION…" on one line (or two when
    // TwoLines), data set "UPDATE ACCVERSION SET …" and "WHERE REC=1;". No COMMIT.
    void AddVersionRecord(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2, TMemoForm Memo,
                          bool TwoLines = false);
    // Adds every non-empty line of a shipped script file unchanged (CP932 on disk). False when the file
    // does not exist; a file that cannot be read throws.
    bool AddScriptFile(const std::string& Path);

    TDbKind Kind() const { return kind_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    // The file's bytes: CP932, every line followed by CR LF.
    std::string Bytes() const;
    // Writes the script over WorkScriptPath(); throws when it cannot.
    void Save() const;

private:
    TDbKind kind_;
    std::vector<std::string> lines_;
};

} // namespace zr::dbupdate
