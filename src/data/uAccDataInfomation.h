#pragma once
// TDataInfomation: the summary and state of a data set as the catalogue and the selection screens show
// it. It reads them from the data set's database, from the status file "vqacc.ini" beside the database
// (stand-alone use) or from the catalogue of the system database (client/server use); it writes the
// status file and the registered name back, moves shared data between a shared folder and a local
// working folder, and answers the two admission questions (branch rights, data password).
#include "data/uAccRecord.h"
#include "data/uAccRegValue.h"
#include "data/uAccSettings.h"
#include "data/uDataInfomationIntf.h"
#include "data/uSeihinVersionList.h"
#include "platform/ini_file.h"
#include "platform/uiservice.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// The data set's settings that reading its information takes, each written with its default when it is
// missing (as every read of a setting does). A copy gets them before it takes a data set's place, so
// that reading it there writes nothing.
inline constexpr const TTypedSetting* DataInfoSettings[] = {&accreg::GassanKbn, &accreg::MyNumberUse};

// The catalogue name as a data set's own record (ACCDEF1.ENTTEXT) keeps it: trimmed of blanks and at
// most 40 bytes; a blank Name keeps the name the record has (Current).
std::string StoredDataListName(std::string_view Name, std::string_view Current);

class TDataInfomation : public IDataInfomation {
public:
    TDataInfomation();

    // 0 the folder status file; 1 and 2 the catalogue; above 2 reads give a cleared record and writes act
    // as for 0.
    byte DataPlaceKbn = 0;
    TDataInfomationRec DataInfo;
    TSeihinVersionList SeihinVersionList;
    TMessage2InfoRec MessageInfo;

    void SetDataPlaceKbn(byte Kbn) override { DataPlaceKbn = Kbn; }
    static void ClearDataInfoRec(TDataInfomationRec& Rec);

    // Reads the data set connected to the data module; 1 read, 0 failed (reported). Dynamic SQL errors
    // are passed on unreported.
    std::int32_t GetDataInfoRec(TDataInfomationRec& Rec) override;
    // Connects the data set of Folder, reads it and disconnects; 0 when there is none or it did not open.
    std::int32_t GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec);
    // Writes the registered name, update lock and read-only flag into the data set; True when written.
    bool UpdateDataInfomation(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec);
    // The same two on the database File itself (Host "" this computer's engine): a data set that is not
    // in a folder of its own yet, such as a restored database under its work name or a trial copy.
    std::int32_t GetDataInfoRecOfFile(const std::string& Host, const std::string& File, TDataInfomationRec& Rec);
    bool UpdateDataInfomationOfFile(const std::string& Host, const std::string& File, TDataInfomationRec& Rec);

    // The state and summary for the selection screens.
    std::int32_t ReadIniFile(const std::string& Host, const std::string& Folder, TDataInfomationRec& Rec);
    std::int32_t ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec);

    // The writers do nothing for an empty Folder or in the catalogue modes (1, 2). A status file that
    // cannot be written raises IniError.
    void WriteIniFile(const std::string& Folder, const std::string& Section,
                      const TDataInfomationRec& Rec) override;
    void WriteIniValue(const std::string& Folder, const std::string& Section, const std::string& Key,
                       const TAccValue& Value, bool Delete);
    void WriteDataStatus(const std::string& Folder, byte Status) override;
    void WriteShareStatus(const std::string& Folder, byte Status);
    // 1 when the folder's SHARE_STATUS was changed to Status (1 or 2).
    std::int32_t ChangeShareStatus(const std::string& Folder, byte Status);
    void UpdateIniFile(const std::string& Folder, const std::string& Section);
    // Client/server: the status file a data set's folder on the server holds (one the data set brought
    // along; the writers above keep none there) takes what WriteIniFile writes and the DATASTS changes
    // given, through the server, so that it names the data set that stands. Nothing when the folder
    // holds none; False when it could not be written (logged).
    bool WriteServerIniFile(const std::string& Folder, const std::string& Section, const TDataInfomationRec& Rec,
                            const std::vector<IniFile::KeyChange>& Status);

    // Shared data: 1 stored back, 0 failed (the local copy stays and both sides stay marked taken out).
    std::int32_t PutKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                              std::int32_t Silent) override;
    // 1 taken out, 0 failed, -1 not taken out (already out, or damaged). Unless Silent is 1, a damaged or
    // unreachable shared data set raises std::runtime_error with the text for the user.
    std::int32_t GetKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                              std::int32_t Silent) override;

    bool IsDataSiyouKengen(const std::string& Folder);
    bool IsDataPasswordAuth(const std::string& Folder);
    void GetVersionName(std::int32_t Major, std::int32_t Minor, std::string& Name) const;

    // "<Folder>/vqacc.ini".
    static std::string StatusFileName(const std::string& Folder);

private:
    bool writesHere(const std::string& Folder) const;
    // The sections WriteIniFile writes (an empty Section: both).
    static std::vector<IniFile::SectionContent> statusSections(const std::string& Section, const TDataInfomationRec& Rec);
    // Writes Rec's name, update lock and read-only flag into the connected data set; errors reported.
    bool writeDataInfomation(TDataInfomationRec& Rec);
    // Copies the database and the status file of Source into Target; True when the database arrived.
    bool copyDataFiles(const std::string& Source, const std::string& Target, std::int32_t Silent);
    // The local copy is this operator's own taken-out data set: it may hold work not yet stored back
    // (a store-back that failed keeps it so), and the shared copy never goes over it.
    static bool holdsOwnTakenOutWork(const std::string& LocalFolder);
    void showRefusal(const std::string& Line1, const std::string& Line4);
};

} // namespace zr
