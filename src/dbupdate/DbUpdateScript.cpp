/*
 * Builds the text of the isql script an update step runs, along with the helpers it needs: version
 * and folder texts, MEMO texts, SQL quoting, the CONNECT line and line splitting. A TUpdateScript
 * is filled in a fixed order: the constructor writes the header and connection lines, then the
 * step adds its statements, script files and version record, and Save writes the result. Lines are
 * held as UTF-8 in memory and become CP932 with CR LF only in Bytes. A file-scope note records why
 * a shipped script file could not be used, until the run takes it.
 */
#include "dbupdate/DbUpdateScript.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace zr::dbupdate {

namespace {

// Width handed to LeftFixStr for the LongFixed and LongFixedTrimmed MEMO forms.
constexpr std::int32_t kMemoBytes = 127;

// Comma-separated numbers for the VALUES list of the system record; for example, (2,0,4) gives
// "2,0,4". 64 bytes holds three int32 values of up to 11 characters each, plus two commas.
std::string VersionRecordValues(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%d,%d,%d", Major, Minor1, Minor2);
    return Buffer;
}

} // namespace

std::string ScriptNowText() {
    const TDateTime Now = Service<TScriptClock>::find() ? Service<TScriptClock>::get().Now() : date::now();
    return date::format("yyyy/mm/dd hh:nn:ss", Now);
}

std::string MemoText(TMemoForm Form) {
    const std::string Now = ScriptNowText();
    // The DateTime form returns here, before any operator or workstation field is read.
    if (Form == TMemoForm::DateTime)
        return Now;
    // The operator's own code, without the group part that OpCode carries.
    const std::string Long =
        Now + "," + std::to_string(SysDef.LoginCode) + "," + SysDef.OpName + "," + SysDef.PcName;
    if (Form == TMemoForm::Long)
        return Long;
    // A long text is cut or padded to the fixed width, and the trimmed form then removes the
    // padding blanks. The plain LongFixed form keeps them in the MEMO.
    const std::string Fixed = uAccFunction::LeftFixStr(Long, kMemoBytes);
    return Form == TMemoForm::LongFixed ? Fixed : text::trim(Fixed);
}

// Doubling each quote keeps a name such as O'Neil, written as O''Neil, inside its literal. The
// reserve is only a lower bound, since every quote adds a byte.
std::string SqlQuoted(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (const char C : Text) {
        Out += C;
        if (C == '\'')
            Out += '\'';
    }
    return Out;
}

std::string ConnectLine(TDbKind Kind) {
    const bool System = Kind == TDbKind::System;
    // The system kind names SysDir with SysDbFileName, and the data set kind names DataDir with
    // DataDbFileName. The full name is quoted before it goes into CONNECT.
    const std::string Name = TDM::DatabaseName(SysDef.HostName, System ? SysDef.SysDir : SysDef.DataDir,
                                               System ? SysDbFileName : DataDbFileName);
    return "CONNECT '" + SqlQuoted(Name) + "';";
}

// Empty input gives no lines, and a final line end adds no empty last line. "a\r\n\nb" gives "a",
// "", "b", so inner empty lines are kept for the caller to drop.
std::vector<std::string> SplitScriptLines(const std::string& Bytes) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    while (Start < Bytes.size()) {
        std::size_t End = Bytes.find('\n', Start);
        if (End == std::string::npos)
            End = Bytes.size();
        std::string Line = Bytes.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(std::move(Line));
        Start = End + 1;
    }
    return Lines;
}

std::string VersionText(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2) {
    char Buffer[48];
    std::snprintf(Buffer, sizeof Buffer, "%d.%d.%d", Major, Minor1, Minor2);
    return Buffer;
}

std::string NoProcedureText(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2) {
    return "Ver " + VersionText(Major, Minor1, Minor2) + "の更新処理がありません。";
}

// The numbers are joined without separators: (3,0,3) gives folder "303" and (10,0,0) gives "1000",
// under SqlFolder.
std::string ScriptFileFolder(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2) {
    char Buffer[48];
    std::snprintf(Buffer, sizeof Buffer, "%d%d%d", Major, Minor1, Minor2);
    return paths::joinPath(SysDef.SqlFolder, Buffer);
}

namespace {
// The update runs one step at a time on one thread: the last note is the one its run asks for.
TScriptFileProblem gScriptFileProblem;
} // namespace

// Checks run from the outside in: the script folder first, then the file, and only if both exist
// is the file called unreadable. The error_code overloads do not throw, so a failed check counts
// as "not found". Each call overwrites both the message and the detail.
std::string NoteScriptFileProblem(const std::string& Folder, const std::string& File) {
    std::error_code Ec;
    TScriptFileProblem& P = gScriptFileProblem;
    if (!std::filesystem::is_directory(SysDef.SqlFolder, Ec))
        P.Message = "更新ファイルのフォルダ(" + SysDef.SqlFolder + ")が見つかりません。";
    else if (!std::filesystem::exists(paths::joinPath(Folder, File), Ec))
        P.Message = "更新ファイル(" + File + ")が見つかりません。";
    else
        P.Message = "更新ファイル(" + File + ")を読み込めません。";
    P.Detail = "ファイル: " + File + "　フォルダ: " + Folder;
    return P.Message;
}

// Returns the last note and resets it, so a second take without a new note yields empty texts.
TScriptFileProblem TakeScriptFileProblem() { return std::exchange(gScriptFileProblem, {}); }

std::string WorkScriptPath() { return paths::joinPath(paths::privateWorkDir(), "vqzdataup.sql"); }
std::string WorkLogPath() { return paths::joinPath(paths::privateWorkDir(), "vqzdataup.log"); }

// The header comment carries OpCode, while MemoText uses LoginCode. SET NAMES is added only after
// the CONNECT line, because it applies to that connection.
TUpdateScript::TUpdateScript(TDbKind Kind, bool SetNames) : kind_(Kind) {
    lines_.push_back("/* " + ScriptNowText() + "," + SysDef.PcName + "," + std::to_string(SysDef.OpCode) + " */");
    lines_.emplace_back();
    lines_.push_back(ConnectLine(Kind));
    if (SetNames)
        lines_.emplace_back("SET NAMES SJIS_0208;");
}

// The system kind inserts a new VERSION row. The data set kind overwrites the single ACCVERSION
// row with REC=1. The MEMO literal is quoted, so operator and workstation names cannot end it
// early.
void TUpdateScript::AddVersionRecord(std::int32_t Major, std::int32_t Minor1, std::int32_t Minor2, TMemoForm Memo,
                                     bool TwoLines) {
    const std::string Values = VersionRecordValues(Major, Minor1, Minor2);
    const std::string MemoLiteral = "'" + SqlQuoted(MemoText(Memo)) + "'";
    if (kind_ == TDbKind::System) {
        const std::string Head = "INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)";
        const std::string Tail = "VALUES(" + Values + "," + MemoLiteral + ");";
        if (TwoLines) {
            lines_.push_back(Head);
            lines_.push_back(Tail);
        } else {
            lines_.push_back(Head + " " + Tail);
        }
        return;
    }
    char Buffer[96];
    // The format text with three int32 values needs at most 84 bytes, so 96 is enough. The MEMO is
    // appended outside the buffer, so its length is not limited by it.
    std::snprintf(Buffer, sizeof Buffer, "UPDATE ACCVERSION SET MAJOR=%d,MINOR1=%d,MINOR2=%d,MEMO=", Major, Minor1,
                  Minor2);
    lines_.push_back(Buffer + MemoLiteral);
    lines_.emplace_back("WHERE REC=1;");
}

// Returns false both when the path is not a regular file and when readWholeFile reports failure.
bool TUpdateScript::AddScriptFile(const std::string& Path) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Path, Ec))
        return false;
    std::string Bytes;
    if (!readWholeFile(Path, Bytes))
        return false;
    // Blank lines are dropped. The other lines are converted from CP932 to UTF-8, so that Bytes
    // can convert every line back the same way.
    for (const std::string& Line : SplitScriptLines(Bytes))
        if (!Line.empty())
            lines_.push_back(cp932::toUtf8(Line));
    return true;
}

// Every line, including the last, ends with CR LF.
std::string TUpdateScript::Bytes() const {
    std::string Out;
    for (const std::string& Line : lines_) {
        Out += cp932::fromUtf8(Line);
        Out += "\r\n";
    }
    return Out;
}

// The script goes to the fixed work path, so each Save replaces the previous step's script.
void TUpdateScript::Save() const { writeFileAtomically(WorkScriptPath(), Bytes()); }

} // namespace zr::dbupdate
