#pragma once
// The decisions of the data-set selection dialog that depend only on values: which keys the key bar
// offers for the current row, which catalogue entries the search conditions let through, and whether
// the choose key takes the current row or refuses it with which message, and what the checks before a
// data set is overwritten refuse or list. The dialog packs its widget state into the input records,
// calls these functions and applies the answers; nothing here touches a widget, the data module or a
// file, so each rule is tested with a table of plain values.
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtl.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zr::sentakurules {

// ---- key bar ----------------------------------------------------------------------------------------

// Positions of the ten key captions: ESC, F1 … F8, F12.
inline constexpr std::size_t kKeyEsc = 0, kKeyF12 = 9;
inline constexpr std::size_t keyF(int n) { return static_cast<std::size_t>(n); }   // F1 … F8

// The full captions a rebuilt key bar starts from, and the bare captions that disable a key.
extern const std::array<const char*, 10> kFullCaptions;
extern const std::array<const char*, 10> kBareCaptions;

struct KeyBarInput {
    std::int32_t SyoriType = 0;
    byte ConnectMode = 0;
    byte RunMode = 0;
    bool GridActive = false;          // the grid is the dialog's active control
    bool HasRow = false;              // the grid has a current row
    bool CopyPending = false;
    bool CloudShareMode = false;      // the program offers cloud share for this list
    TDataListRec Row;                 // the current row's record (read only with GridActive and HasRow)
    byte ParentGassan = 0;            // for a member row: GASSAN of its entry
    bool RowMarkedDamaged = false;    // the grid shows the current row as damaged
    bool AutoBoxVisible = false;      // the shared-data automation check box is shown
    bool AutoBoxChecked = false;
    std::int32_t KyoyuDataAuto = 0;   // the operator's automation setting
    bool GridEnabled = true;          // the grid and the bottom panel are enabled
};

struct KeyBar {
    std::array<std::string, 10> Captions;
    std::int32_t State = 0;                  // 0 no usable row, 1 a row is current, 2 a paste is pending
    bool PasteHint = false;                  // the grid's hint becomes the paste hint
    std::optional<bool> KyoyuDownEnabled;    // "共有取得"; unset: left as it is
    std::optional<bool> KyoyuUpEnabled;      // "共有保管"; unset: left as it is
    bool CloudEnabled = false;
    bool HideKyoyu = false;                  // the two shared-data buttons and the automation check box
    bool HideSearchAndCloud = false;         // the search, search-cancel and cloud buttons
    bool DisableSearch = false;              // the search and search-cancel buttons
};

KeyBar ComputeKeyBar(const KeyBarInput& in);

// ---- name filter ------------------------------------------------------------------------------------

// A name as the name conditions compare it: mapped to full-width characters, full-width letters
// upper-cased (both lists' filters use it).
std::string FullWidthUpper(const std::string& Text);

// The positions in Entries that the conditions let through, in list order. Name parts are compared
// after folding to full-width upper case, codes by their start with ASCII case ignored.
// A registered data set (not an empty slot) that is marked damaged or whose version cannot be read:
// listed whatever the version and kind conditions say, and drawn as a damaged row.
bool IsDamagedRow(const TDataListRec& Row);
// What a row drawn red shows in place of its version, so the operator reads why: "破損" for a data set
// marked damaged, "状態不明" for one whose version cannot be read; empty for every other row.
std::string DamagedRowStatusText(const TDataListRec& Row);
std::vector<std::int32_t> FilterEntries(const std::vector<TDataSentakuRec>& Entries, const TDataKensakuRec& Conditions);

// ---- the choose key (F12) ---------------------------------------------------------------------------

struct ChooseInput {
    std::int32_t SyoriType = 0;
    byte ConnectMode = 0;
    std::int32_t KyoyuDataAuto = 0;
    std::int32_t OnlySAMode = 0;
    TDataListRec Row;                    // the current row's record
    bool UpdateMarked = false;           // the row carries the mark of a pending database update
    bool CloudShareMode = false;
    bool IsSelectedData = false;         // the row's folder is the data set selected now
    bool SelectedIsShared = false;       // the selected data set is worked on away from its shared folder
    bool TargetOutsideShare = false;     // the row's working folder is its registered folder (no share)
};

enum class ChooseStep {
    Nothing,              // an operation kind without a choice: the key does nothing
    CheckFolder,          // go on: the folder check answers next
    RefuseNotFetched,     // shared data still on the server
    RefuseSelectedData,   // a target that is the selected data set
    RefuseBadFolder,      // the folder check failed: the row is refreshed
    RefuseNoData,         // no data set in the place
    RestoreHere,          // an empty place of a take-out run: the backup is restored into it
    RefuseUpdateMark,     // a data set marked for the database update
    RefuseCloudShare,     // cloud-share data in a take-out run
    SaveOrRestore,        // a data set in a take-out run: saved or restored, then chosen
    Choose,               // the data set is chosen
    RefuseOccupied,       // a target place that already holds a data set
    AskLeavingShare,      // a target outside the shared-data area: asked first, then chosen
    ChooseTarget,         // the target place is chosen
};

// FolderAnswer is unset before the folder check, else its answer: 1 a data set, 0 none, < 0 failed.
ChooseStep DecideChoose(const ChooseInput& in, std::optional<std::int32_t> FolderAnswer);

// The text of a refusal that says no more than its text (an information box, or for cloud-share data a
// framework box); empty for every other step.
std::string ChooseRefusalText(ChooseStep Step);

// ---- copy and paste (F2, both list dialogs) ---------------------------------------------------------

// The name a copy bears: the registered name followed by "～コピー", cut or padded to 40 CP932 bytes (a
// double-byte character cut in half becomes a blank), then trimmed of blanks and full-width blanks.
std::string CopyName(const std::string& Name);

// The paste's target before its state is read.
struct PasteTargetInput {
    std::string SourceFolder;        // the marked source's working folder
    std::string TargetFolder;        // the target row's working folder
    bool CloudShareMode = false;     // the program restricts cloud-share data
    std::int32_t TargetCloud = 0;    // CLOUD of the target row
    std::int32_t SourceGassan = 0;   // combined-data kind of the remembered source
    std::int32_t SourceRec = 0;      // REC of the remembered source
    std::int32_t TargetRec = 0;      // REC of the target row
};
enum class PasteTarget {
    Release,           // the source row itself: the source is released without a word
    RefuseCloud,       // a cloud-share target
    RefuseSameBlock,   // a member source onto a row of its own combined block
    ReadStatus,        // go on: the target's state answers next
};
PasteTarget DecidePasteTarget(const PasteTargetInput& in);
// The information box of a refusal; empty for the other answers.
std::string PasteTargetRefusalText(PasteTarget Step);

// What the target's state leaves (a folder without a data file reads as free).
enum class PasteConsent {
    Check,            // free: the combined-kind check and the collation
    ConfirmDamaged,   // damaged: one question instead of the collation
    Stop,             // any other state: the source is released
    StopInUse,        // another operator's in client/server work: said, then released
};
PasteConsent DecidePasteConsent(std::int32_t TargetStatus, bool ClientServer);

inline constexpr const char* kPasteCloudRefusal = "クラウドシェアデータのため貼り付け処理は行えません。";
inline constexpr const char* kPasteSameBlockRefusal = "同ブロックの分散入力データからの貼り付けは行えません。";
inline constexpr const char* kPasteInUseRefusal = "このデータは他のオペレータが使用中のため貼り付けは行えません。";
inline constexpr const char* kPasteInsideSource = "貼付先にコピー元のパスが含まれています。処理を中断します。";
inline constexpr const char* kCopyInUseQuestion = "このデータは他のオペレータが使用中です。コピーしますか？";
inline constexpr const char* kPasteDamagedQuestion =
    "このデータは破損データのため、データ間の照合チェックは行わずに貼り付けを行います。";
// The three lines that refuse a combined source with a damaged member.
extern const std::array<const char*, 3> kCopyDamagedMemberLines;


// ---- checks before a data set is overwritten (paste and restore, both dialogs) -----------------------

// The refused pairs of combined-data kinds (0 ordinary, 1 combined, 2 combined with branches, 10
// member): the index into kGassanPatternLines of the pattern a source kind onto a target kind breaks,
// unset when the two may meet.
std::optional<std::size_t> GassanPairRefusal(std::int32_t SourceKind, std::int32_t TargetKind);
// The pattern list a refusal shows under its heading, every pattern whichever was broken.
extern const std::array<const char*, 4> kGassanPatternLines;
inline constexpr const char* kGassanPatternHeading = "以下のパターンの復元（貼付）は禁止されています。";
// The refusal's message for an operation word ("貼り付け", "復元").
std::string GassanRefusalMessage(const std::string& Operation);

inline constexpr const char* kOpPaste = "貼り付け";
inline constexpr const char* kOpRestore = "復元";

// The lines of the collation box for an operation word: a heading and the source's and the target's
// value for each difference of company name, period start and end (as "yyyy/mm/dd", or in the era form
// when the era display is on) and, when the source has fewer, of the journal entries (as "#,##0 件"),
// each group followed by an empty line. A stand-alone restore onto a combined data set from another
// company says under the company lines that the members go. Empty when nothing differs.
std::vector<std::string> CollateDataInfo(const std::string& Operation, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target, bool StandAlone);
// The warning that refuses a collation of information that names nothing (source first); empty when
// both records name a company or a period.
std::string CollationInputRefusal(const std::string& Operation, const TDataInfomationRec& Source,
                                  const TDataInfomationRec& Target);

// The combined-data settings a data set takes when a paste or restore brings a source of kind Source
// into a row of kind Target (ChildCount: the target entry's members); unset when it keeps its own.
struct GassanSetting {
    std::int32_t Kind = 0;
    std::int32_t Count = 0;
    bool operator==(const GassanSetting&) const = default;
};
std::optional<GassanSetting> GassanSettingFor(byte ConnectMode, byte Source, byte Target, std::int32_t ChildCount);

// ---- the delete (F5) ----------------------------------------------------------------------------------

struct DeleteInput {
    std::int32_t SyoriType = 0;
    byte ConnectMode = 0;
    TDataListRec Row;                  // the row's record (DATA_STATUS, NETDRIVE, GASSAN, CLOUD)
    byte EntryGassan = 0;              // GASSAN of the row's entry (the row itself for an entry row)
    bool MemberDamaged = false;        // one of the entry's member rows is marked damaged
    bool CloudShareMode = false;
    bool IsSelectedData = false;       // the row's folder is the data set chosen last
};

enum class DeleteStep {
    GoOn,          // before the status check: check the status next; after it: ask for the agreement
    Refuse,        // an information box with Lines, then the worker ends
    EndSilently,   // the status check has said what it had to; the worker ends
};

struct DeleteVerdict {
    DeleteStep Step = DeleteStep::GoOn;
    std::vector<std::string> Lines;
    bool ClearCopyPending = false;     // a pending paste is dropped with the refusal
    bool operator==(const DeleteVerdict&) const = default;
};

// Whether the delete goes on for a row. Status unset: the checks before the status check, in their
// order (a row marked damaged passes them all); set: the status check's answer, of which only 1 goes on.
DeleteVerdict DecideDelete(const DeleteInput& in, std::optional<std::int32_t> Status);

} // namespace zr::sentakurules
