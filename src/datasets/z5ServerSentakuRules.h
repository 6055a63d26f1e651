#pragma once
// The decisions of the shared-data selection dialog that depend only on values: which shared drives
// it offers, which keys its key bar gives for the current row, which areas the search conditions let
// through, and whether the choose key takes the current area or refuses it with which message. The
// dialog packs its state into the input records and applies the answers; nothing here touches a
// widget, the database or a file (the drive list takes its mount and folder tests as functions).
#include "data/uAccServices.h"
#include "datasets/DataSentakuListCtl.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zr::serverrules {

// ---- drives -----------------------------------------------------------------------------------------

struct DriveListInput {
    std::map<char, std::string> Drives;                       // the drive table: letter -> mount point
    std::function<bool(const std::string&)> IsMounted;       // the mount table knows the mount point
    std::function<bool(const std::string&)> FolderExists;    // the folder is there
    std::string ShareDir;                                     // the shared root folder's name
    std::string KyoyuDrive;                                   // the letter chosen last ("" none)
};

struct DriveList {
    std::vector<std::string> Texts;     // what the drop-down shows
    std::vector<std::string> Letters;   // one per text; a single "" when no drive qualifies
    int Selected = 0;
    std::string KyoyuDrive;
    std::string KyoyuRootPath;          // "<mount point>/<ShareDir>"; "" when no drive qualifies
};

// The root folder of a drive: "<mount point>/<ShareDir>".
std::string RootPathOf(const std::string& MountPoint, const std::string& ShareDir);
DriveList MakeDriveList(const DriveListInput& in);

// ---- key bar ----------------------------------------------------------------------------------------

inline constexpr std::size_t kKeyEsc = 0, kKeyF12 = 9;
extern const std::array<const char*, 10> kFullCaptions;   // ESC, F1 … F8, F12
extern const std::array<const char*, 10> kBareCaptions;
extern const char* const kGridHint;
extern const char* const kPasteHint;
extern const char* const kNoDriveHint;
extern const char* const kNoAreaHint;

struct KeyBarInput {
    bool GridFocused = false;   // the grid has the focus
    bool GridEnabled = true;    // the grid and the key bar are enabled
    bool HasDrive = false;      // a shared root path is set
    bool HasEntries = false;    // the list holds entries
    bool HasRow = false;        // the grid has a current row
    bool CopyMode = false;
    TDataListRec Row;           // the current row's record
    bool MemberRow = false;
    bool TakenOut = false;      // column 9 is 1
};

struct KeyBar {
    std::array<std::string, 10> Captions;
    std::int32_t State = 0;     // 0 no row, 1 a row, 2 a row in copy mode
    std::string GridHint;       // "" when the grid has no focus (the hint area stays as it is)
    bool F12Enabled = true;
};

KeyBar ComputeKeyBar(const KeyBarInput& in);

// ---- area maintenance: adding an area, deleting a data set ----------------------------------------
// (defined with the commands in z5ServerSentakuEdit.cpp)

inline constexpr std::int32_t kMaxAreas = 2000;       // areas of one shared drive
inline constexpr std::int32_t kAreaNameBytes = 10;    // CP932 bytes of a new area's folder name

// The folder name of a new area from what was typed: ASCII letters lower-cased (every other character
// kept), blanks and full-width blanks trimmed at both ends; "" means nothing is made.
std::string AreaFolderName(const std::string& Input);
// What a folder name cannot hold (the file systems of a share's clients included), and the warning that
// refuses a name holding one of them.
inline constexpr const char* kNotInFolderName = "\"*,/:;<>?\\|";
inline constexpr const char* kNotInFolderNameText = "フォルダ名に次の文字は使えません。\r\" * , / : ; < > ? \\ |";
std::string AreaLimitText();                                  // the 2000th area is refused
std::string AreaExistsText(const std::string& Folder);        // the folder is there already
std::string AreaCreateFailedText(const std::string& Folder);  // the folder could not be made

struct DeleteInput {
    bool HasRow = false;
    bool MemberRow = false;
    bool CloudRestricted = false;   // cloud-share restrictions apply
    std::int32_t Cloud = 0;         // the row's CLOUD
};
// Nothing (no row, a member row), the cloud-share refusal, or on to the state check and the agreement.
enum class DeleteStep { Nothing, RefuseCloud, Ask };
DeleteStep DecideDelete(const DeleteInput& in);
extern const char* const kDeleteCloudText;
extern const char* const kDeleteFailedText;
// The agreement box's detail lines of a row, its texts as the grid shows them.
std::vector<std::string> DeleteDetailLines(const std::string& Name, const std::string& Period,
                                           const std::string& Folder);

// ---- filter -----------------------------------------------------------------------------------------

bool IsEmptyArea(const TDataListRec& Row);
// Whether an entry passes the active conditions (the conditions' use flag is not looked at: the
// dialog clears the fields of unused conditions).
bool PassesFilter(const TDataKensakuRec& Conditions, const TDataListRec& Entry);
std::vector<std::int32_t> FilterEntries(const std::vector<TDataSentakuRec>& Entries, const TDataKensakuRec& Conditions);

// ---- the choose key ---------------------------------------------------------------------------------

struct ChooseInput {
    bool KeyBare = false;
    bool HasRow = false;
    bool MemberRow = false;
    TDataListRec Entry;
    std::int32_t ShareStatus = 1;                 // the area folder's SHARE_STATUS
    bool FolderExists = true;
    std::vector<std::int32_t> MemberDataStatus;   // DATA_STATUS of the members, in order
};

enum class ChooseStep { Nothing, RefuseCreating, RefuseMissing, RefuseDamagedMember, Choose };

struct ChooseAnswer {
    ChooseStep Step = ChooseStep::Nothing;
    std::int32_t DamagedMember = -1;   // index of the member named by RefuseDamagedMember
};

ChooseAnswer DecideChoose(const ChooseInput& in);

extern const char* const kCreatingText;
extern const char* const kMissingText;
extern const char* const kDamagedMemberText;

} // namespace zr::serverrules
