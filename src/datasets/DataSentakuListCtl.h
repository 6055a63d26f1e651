#pragma once
// The data-set catalogue (its row records are shared, in data/uAccServices.h): the search conditions, and
// TDataSentakuListCtl, which reads the catalogue of the logged-on operator's group (DATALIST, or
// DATALIST_EX for a data place, with member rows in CHILD_DATALIST), keeps its rows in step with the
// data sets, keeps the copy of a shared drive's areas (SERVERDATALIST, CHILD_SERVERDATALIST), and
// fetches shared data sets into their local working folders and stores them back.
//
// Folders are POSIX paths stored as they are. A shared drive is a letter of the program's drive table
// (its mount point); DRIVELETTER is the letter of the mount point that holds a folder.
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/statement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

// Fixed catalogue slots of a group or data place.
inline constexpr std::int32_t DataListSlotCount = 120;
// Registered names that mark free areas of shared data.
inline constexpr const char* KyoyuFreeAreaName = "空き領域";
inline constexpr const char* KyoyuNewAreaName = "新しい領域";

// One set of search conditions of a list.
struct TDataKensakuRec {
    std::int32_t OPCODE = 0;
    std::int32_t LISTTYPE = 0;
    std::int32_t JYOKENUSE = 0;
    std::int32_t DATATYPE = 0;   // 0 any, -13 corporations and medical corporations
    std::int32_t CODETYPE = 0;
    std::string DATACODE;
    std::string DATANAME;
    std::int32_t TANTO = 0;
    std::string DATAVER;
    std::string DATAVER2;
    std::int32_t DATAVERKIND = 0;
    std::string SEIHINNAME;
    std::int32_t SORTCOL = 0;
    std::int32_t SORTTYPE = 0;
    std::string SPARE_TEXT1;
    std::string SPARE_TEXT2;
};

// Clears what the conditions filter by (kind, code, name, person in charge, version, product); whose
// they are, whether they are in use and the sort stay.
inline void ClearKensakuFilter(TDataKensakuRec& Rec) {
    Rec.DATATYPE = 0;
    Rec.CODETYPE = 0;
    Rec.DATACODE.clear();
    Rec.DATANAME.clear();
    Rec.TANTO = 0;
    Rec.DATAVER.clear();
    Rec.SEIHINNAME.clear();
}

// GASSAN 0, 1, 2 are main rows (a set of 0..15, so any other value is not); 1 and 2 have members.
inline bool IsMainRowKind(byte Gassan) { return Gassan <= gkCombinedBranch; }
inline bool IsParentKind(byte Gassan) { return Gassan == gkCombined || Gassan == gkCombinedBranch; }

// Display name of a data-set STATUS value.
std::string GetDataLockName(std::int32_t Status);

// The drive letter of a folder: the letter of the drive-table mount point that holds it, else its first
// character upper-cased.
std::string DriveLetterOf(const std::string& Folder);

// Works on the system database connection of the data module DM, which must exist first.
class TDataSentakuListCtl {
public:
    TDataSentakuListCtl();
    ~TDataSentakuListCtl();

    byte RunMode = 0;      // 0 stand-alone, 1 client/server, 2 terminal server
    byte ServerList = 0;   // 1: the object lists a shared drive's catalogue copy
    std::vector<std::string> MsgList;
    fb::Statement SQL1;
    fb::Statement SQL2;
    std::int32_t DataCount = 0;
    TDataSentakuRecArray DataList;
    std::int32_t ChildCount = 0;
    TDataListArray ChildList;
    std::vector<std::string> FileList;
    std::int32_t DataPlaceRec = 0;
    std::string TableName = "DATALIST";
    byte HasCloud = 0;
    byte HasReadOnly = 0;
    // The pause after shared member folders were removed (tests replace it).
    std::function<void(int MilliSec)> Pause;

    // ---- records (no database) ----
    void SetConnectMode(byte Mode) { RunMode = Mode; }
    void SetDataPlaceRec(std::int32_t Place);
    void InitDataListRec(TDataListRec& Row, const std::string& Folder);
    void InitDataListRec(TDataSentakuRec& Row, const std::string& Folder) {
        InitDataListRec(static_cast<TDataListRec&>(Row), Folder);
    }
    std::string GetLocalWorkPath(const TDataListRec& Row) const;
    void SetDataInfoRec(const TDataInfomationRec& Info, TDataListRec& Row) const;
    void ClearList();

    // ---- reading lists ----
    void Execute(byte SortKey, bool Descending);
    void ServerExecute(byte Mode, const std::string& DriveRoot, byte SortKey, bool Descending);

    // ---- rows ----
    void GetDataListRecord(byte Mode, TDataListRec& Row, std::int32_t ShowErrors);
    void GetDataListRecord(byte Mode, TDataSentakuRec& Row, std::int32_t ReportErrors) {
        GetDataListRecord(Mode, static_cast<TDataListRec&>(Row), ReportErrors);
    }
    bool GetLocalPathToData(const std::string& Folder, TDataListRec& Row);
    std::int32_t GetDataRecNo(const std::string& Folder);
    bool InsertDataListRecord(TDataListRec& Row, bool ShowErrors);
    bool UpdateDataListRecord(const TDataListRec& Row, bool WithNames, bool ShowErrors);
    bool UpdateDataListRecord(const TDataSentakuRec& Row, std::int32_t Shared, byte ReportErrors) {
        return UpdateDataListRecord(static_cast<const TDataListRec&>(Row), Shared != 0, ReportErrors != 0);
    }
    bool DeleteDataListRecord(const TDataListRec& Row, bool ShowErrors);
    void RenumberExtraRecs();
    void GetDataListChildRecord(TDataSentakuRec& Row, bool ShowErrors);
    bool UpdateDataListChildRecord(const TDataListRec& Row, bool WithNames, bool ShowErrors);
    bool DeleteDataListChildRecord(const TDataListRec& Row, bool ShowErrors);
    std::int32_t GetDataFolderName(std::int32_t Offset);
    bool IsDataPathToroku(const std::string& Folder);
    std::int32_t GetRecByPath(const std::string& Folder);
    static void NumberChildNames(TDataSentakuRec& Row);
    static void DeleteChildEntry(TDataSentakuRec& Row, std::int32_t Index);
    static void GetDataSubFolders(const std::string& Folder, std::vector<std::string>& List);
    static void GetSharedSubFolders(const TDataListRec& Row, std::vector<std::string>& List);
    static void GetLocalSubFolders(const TDataListRec& Row, std::vector<std::string>& List);

    // ---- the shared drive's catalogue copy ----
    bool UpdateServerDataListRecord(TDataListRec& Row, bool WithNames, bool ShowErrors);
    bool UpdateServerDataListChildRecord(TDataListRec& Row, bool WithNames, bool ShowErrors);
    bool DeleteServerDataListChildRecord(const TDataListRec& Row, bool ShowErrors);
    void GetNewServerFolderName(const std::string& Root, std::int32_t Offset, std::string& Name);
    void GetKyoyuLocalPath(const std::string& SharedPath, byte Kind, std::string& LocalPath);

    // ---- shared data ----
    bool ConvLocalPathToSharePath(const std::string& LocalPath, std::string& SharePath, std::int32_t& NetDrive,
                                  std::int32_t& KyoyuLock);
    std::int32_t GetKyoyuDataListRecord(const std::string& LocalPath, TDataSentakuRec& Row);
    // Fetches the shared data set of Row (members too) into its local working folder: 1 fetched, -1
    // refused (damaged or in use; the state message was shown), 0 failed or nothing to do.
    std::int32_t KyoyuDataDown(TDataSentakuRec& Row, std::int32_t Silent);
    // Stores Row's local working folder (members too) back into the shared folder: 1 stored, -1 refused
    // (in use or damaged; the state message was shown), 0 failed or nothing to do. Until every member is
    // back the data set stays marked as fetched.
    std::int32_t KyoyuDataUp(TDataSentakuRec& Row, std::int32_t Silent);

private:
    std::string placeLine() const;          // "AND (DATAPLACEREC=:DATAPLACEREC)" or ""
    std::string placeLineWritten() const;   // the same with the number written in
    std::string optionalColumnsLine() const;  // ",CLOUD"/",0 AS CLOUD" and the READ_ONLY part
    void setPlace(fb::Statement& q) const;
    void fillRow(const fb::Statement& q, TDataListRec& Row) const;
    // The row columns' positions in the result of the statement fillRow reads (-1: not selected), found
    // once per statement text rather than by name for every row.
    mutable const fb::Statement* columnsOf_ = nullptr;
    mutable std::string columnsSql_;
    mutable std::vector<int> columns_;
    // The period text of the last row read: rows of one catalogue mostly share their business year,
    // and the text depends only on the two dates and the era setting.
    mutable bool kikanKnown_ = false;
    mutable double kikanFrom_ = 0, kikanTo_ = 0;
    mutable std::int32_t kikanWareki_ = 0;
    mutable std::string kikan_;
    void bindRowColumns(fb::Statement& q, const TDataListRec& Row) const;
    void showStateMessage(const std::string& Message);
    void operatorLines(const std::string& Folder, const TDataInfomationRec& Info);
    void showUnreachable(const std::string& SharedPath);
};

} // namespace zr
