#pragma once
// TGassanDataCtl, the control object of a combined data set (合算データ) and its distributed members
// (分散データ): it reads which members a combined data set has and calls for, adds a member (a copy of
// the combined data set's database reset for distributed input, in a sub-folder of its folder, with its
// catalogue row), and writes the combined-data settings of the data set. It works through the data
// module's data-set connection, connecting the combined data set or the new member in turn, and only
// in stand-alone mode.
//
// A member is made under a hidden work name beside its final folder and takes that name only once its
// copy is complete and reset; an intent file in the combined folder names it until its catalogue row is
// written, so that the start-up settlement (uBunsanAddIntent.h) removes a member whose adding was cut off.
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace zr {

class TDataInfomation;
class TDataSentakuListCtl;
namespace fb {
class Statement;
}

// The loaded combined data set.
struct TGassanDataRec {
    std::int32_t REC = 0;
    std::int32_t Reserved = 0;      // always 0
    std::string BasePath;           // without trailing delimiter
    std::int32_t Siten = 0;         // branch flag: members are named by facility code
    std::int32_t MemberCount = 0;   // "合算データ数", or with the branch flag the number of facilities
};

// One member.
struct TGassanChildDataRec {
    std::int32_t REC = 0;           // the combined data set's
    std::int32_t ROWNO = 0;         // 1-based
    std::string Name;               // facility code with the branch flag, else empty
    std::string Path;               // member folder
};
using TGassanChildDataArray = std::vector<TGassanChildDataRec>;

namespace gassan {
inline constexpr const char* kResetFailedText = "分散入力用データの初期化に失敗しました。";
inline constexpr const char* kFolderLimitText = "作成できるフォルダ名は[999]までです。";
inline constexpr const char* kResetTag = "TGassanDataCtl.AccDataSyokika";

// The highest number among Names (a name that is not a number counts as 0) plus Step, as "%.3d"; throws
// std::runtime_error with kFolderLimitText when that reaches 1000.
std::string NextFolderName(const std::vector<std::string>& Names, std::int32_t Step);
// Whether a sub-folder name stands for a member: a number above 0, or "00" for a medical corporation.
bool IsMemberFolderName(const std::string& Name, bool Medical);
// The statements that reset a copied data set for distributed input, in the order they run (the audit
// update, the balances, the journals, the generators); the settings and facilities follow them apart.
std::vector<std::string> ResetStatements();
// Writes the combined-data kind and member count (0 for kinds 0 and 10) into the data set of Folder,
// through the data module's data-set connection, which is dropped afterwards with status write-back.
void WriteSetting(const std::string& Folder, byte Kind, std::int32_t Count);
// The same two settings, in one transaction, into the data set the data module has connected now.
void PutSetting(byte Kind, std::int32_t Count);
} // namespace gassan

class TGassanDataCtl {
public:
    TGassanDataCtl();
    virtual ~TGassanDataCtl();
    TGassanDataCtl(const TGassanDataCtl&) = delete;
    TGassanDataCtl& operator=(const TGassanDataCtl&) = delete;

    std::int32_t Active = 0;
    std::string BasePath;
    std::int32_t Rec = 0;
    TGassanDataRec GassanData;
    TGassanChildDataArray Members;          // found in the sub-folders
    TGassanChildDataArray PlannedMembers;   // called for by the settings
    std::int32_t NetDrive = 0;
    std::string SharePath;
    std::string MemberPath;                 // the member being added
    std::string FacilityCode;
    TDataListRec MemberRow;
    TDataInfomationRec MemberInfo;

    void SetBasePath(const std::string& Folder);
    void SetRec(std::int32_t Value);
    void SetActive(std::int32_t Flag);
    void LoadGassanData();
    // Index in Members of the member in Path, or -1.
    std::int32_t FindMember(const std::string& Path) const;
    // The highest member ROWNO plus Step; Step - 1 without members.
    std::int32_t NextRowNo(std::int32_t Step) const;
    // "" when Folder does not exist; else the next "%.3d" name (see gassan::NextFolderName).
    std::string NextMemberFolder(const std::string& Folder, std::int32_t Step) const;
    // Resets the data set in MemberPath for distributed input. A failure is reported and passed on.
    void AccDataSyokika();
    // Writes the combined data set's kind and member count (0 for kinds 0 and 10).
    void PutGassanSetting(std::int32_t Kind, std::int32_t Count);
    // Adds a member in the folder Name (empty: the next "%.3d" folder): 1 added, 0 failed.
    std::int32_t AddBunsanData(const std::string& Name);
    // The settings (PutGassanSetting) the next AddBunsanData writes once its member and row stand and
    // before the adding is final, so that a cut-off adding never leaves the member without its count.
    void SetAddedSetting(std::int32_t Kind, std::int32_t Count);

protected:
    // Runs one statement of the reset; the tests make one of them fail.
    virtual void ExecuteReset(fb::Statement& Query);

private:
    void resetMember();
    bool addMember(const std::string& Name);
    // Made on first use: they need the data module.
    TDataSentakuListCtl& listCtl();
    TDataInfomation& info();

    std::unique_ptr<TDataSentakuListCtl> listCtl_;
    std::unique_ptr<TDataInfomation> info_;
    std::optional<std::pair<std::int32_t, std::int32_t>> addedSetting_;   // kind, count
};

} // namespace zr
