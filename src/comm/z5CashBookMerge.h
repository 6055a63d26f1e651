#pragma once
// The merge of a received database into the open data set: the account structure is compared, the
// received sub-accounts, the opening balances of the cash account and the cash journal entries are
// carried over, and the cash balances of both sides are compared. Every step works inside the import's
// one transaction over both databases and reports its findings as log entries; the import commits or
// rolls back as a whole.
#include "data/uAccRecord.h"
#include "platform/fb/database.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace zr {

class TSitenList;

namespace cashbook {

// A step ended the run after logging its own entry: the driver rolls back and adds no final entry.
struct TMergeStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The group code an account of an older received database (major version below 6) is compared under:
// the accounts that later versions keep under "5685" are mapped to it, by edition, data type and code
// type of the open data set.
std::string MapGroupCode(const std::string& KCode, const std::string& GroupM0, byte Edition, std::int32_t DataType,
                         std::int32_t CodeType);

// One received account as the structure check compares it.
struct TReceiveKamokuInfo {
    std::string GroupM0, UserCode, KName;
    std::int32_t Use = 0;
    std::string HojoSw;
};

// The class of a received journal entry by its DELFLG and RESERVE1 (0: not merged).
int SiwakeClass(std::int32_t DelFlg, std::int32_t Reserve1);

// Whether a received valid entry overwrites its local counterpart.
bool IsReceivedNewer(std::int32_t LocalReserve1, std::int32_t LocalReserve2, std::int32_t ReceivedLinkRec,
                     std::int32_t ReceivedReserve1);

class TCashBookMerge {
public:
    TCashBookMerge(fb::Database& Received, fb::Database& Data, fb::Transaction& Tx, byte DataKind,
                   const TSitenList& Branches);
    ~TCashBookMerge();
    TCashBookMerge(const TCashBookMerge&) = delete;
    TCashBookMerge& operator=(const TCashBookMerge&) = delete;

    // The import's log and progress.
    std::function<void(byte Kind, std::int32_t Code, const std::string& Message)> AddLog;
    std::function<std::int32_t()> Result;
    std::function<void(const std::string& Text)> Announce;
    std::function<void()> Step;

    // The steps in order, each while the run's result is not negative; TMergeStopped when one ended it.
    void Run();

    bool CheckKamokuTaikei();
    void ImportHojo();
    void ImportOpeningBalance();
    bool ImportCashSiwake();
    void CompareCashBalance();

    std::tuple<std::int32_t, std::int32_t, std::int32_t> FRecvVersion{0, 0, 0};

private:
    [[noreturn]] void StepFailed(const std::string& Message, const std::exception& e);
    bool OldReceived() const { return std::get<0>(FRecvVersion) < 6; }
    void SwitchHojoInsMode(bool Back);
    std::string CashCode() const;
    void ReadReceivedVersion();

    fb::Database& FReceived;
    fb::Database& FData;
    fb::Transaction& FTx;
    byte FDataKind;
    const TSitenList& FBranches;
    std::int32_t FHojoInsMode = 0;
};

} // namespace cashbook
} // namespace zr
