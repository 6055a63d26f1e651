#pragma once
// Personal numbers ("マイナンバー") of a data set: its three settings in the typed settings store, the
// access log MYNUMBER_LOG, and the question for the management password. The backup, restore and copy
// steps log what they do with a data set that holds personal numbers and carry its settings and log.
#include "data/uAccRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr {

// One row of MYNUMBER_LOG.
struct TMyNumberLogRec {
    TDateTime FHIZUKE = 0;   // 0: stamped with the current time when inserted
    std::string FSERIAL;     // identifier of the installation
    std::string FOPCODE;     // operator's login code
    std::string FOPNAME;
    std::string FHOST;       // workstation
    byte FSTATE = 0;         // kind of operation (0 … 10)
    std::string FPROCNAME;
    std::string FCOMMENT;

    bool operator==(const TMyNumberLogRec&) const = default;
};
using TMyNumberLogList = std::vector<TMyNumberLogRec>;

// The keyword that makes GetMyNumberInfo reset the settings (compared without regard to case).
inline constexpr const char kMyNumberClearKeyword[] = "TALVOR_SKEPQIN";

// The identifier written into FSERIAL: the same for every row this installation writes.
std::string MyNumberInstallationSerial();

// Works on the open data set of DM, or, for the "by path" operations, on the data set in a folder,
// which it connects for the operation when no data set is open. Failures are shown, never raised.
class TMyNumberIO {
public:
    TMyNumberIO();

    std::string Shougou;
    std::int32_t LogCount = 0;
    TMyNumberLogList LogList;
    TMyNumberLogRec KeptLog;     // the row written when the settings were reset
    std::int32_t UseMyNumber = 0;
    std::string KeyText;
    std::string ValueText;
    bool SettingsReset = false;  // the last GetMyNumberInfo reset the settings (the reset was committed)

    void MakeLogRec(TMyNumberLogRec& Rec, byte Kind, const std::string& ProcName);
    // Order 1: newest first; anything else: oldest first.
    void GetLogList(std::int32_t Order);
    void GetLogListByPath(const std::string& Host, const std::string& Folder);
    void AddLog(TMyNumberLogRec& Rec);
    void AddLogByPath(const TMyNumberLogRec& Rec, const std::string& Host, const std::string& Folder);
    void MergeLog(const std::string& Host, const std::string& Folder);
    void DeleteLog(const TMyNumberLogRec& Rec);
    void GetMyNumberInfo(const std::string& Host, const std::string& Folder, const std::string& Keyword,
                         const std::string& ProcName);
    void SetMyNumberInfo(const std::string& Host, const std::string& Folder);

private:
    // Runs work on the data set in Folder (a data folder or its database file); false when it could
    // not be reached. checkFolder: do nothing unless the folder exists.
    template <class Work>
    bool onDataSet(const std::string& Host, const std::string& Folder, bool checkFolder, Work work);
};

namespace z5ComMyNumber {
// Asks the personal-number administrator for the management password (three attempts); True when
// the operator may go on. Operators without the administrator right pass without a question.
bool CheckMyNumberPassword(const std::string& Password);
} // namespace z5ComMyNumber

} // namespace zr
