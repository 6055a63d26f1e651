#pragma once
// What the base form keeps in the databases: its size and position per operator (FORMRSIZE, system
// database), the operation history of the open data set (OPINF), and the re-reading of the open data
// set's basic information. Each operation reports its own failure (through the database error
// reporter) and answers false, so the form still opens or closes with what it has.
#include "data/DateSerial.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zr::fb {
class Database;
class Transaction;
}

namespace zr {

struct FormSizeRow {
    std::int32_t Top = 0, Left = 0, Height = 0, Width = 0;
    bool operator==(const FormSizeRow&) const = default;
};

class TBSDIDatabase {
public:
    virtual ~TBSDIDatabase() = default;
    // The operator's stored rectangle of the form into `row` (found true); with none stored, `row` (the
    // default) is inserted as the position, size and default size (found false).
    virtual bool GetFormSize(std::int32_t OpCode, const std::string& FmName, FormSizeRow& row, bool& found) = 0;
    virtual bool PutFormSize(std::int32_t OpCode, const std::string& FmName, const FormSizeRow& row) = 0;
    // Mode 0 at the start (ends a left-over entry with "エラー終了", then inserts the new one), 1 at the
    // end ("正常終了").
    virtual bool PutProcRirekiInfo(int Mode, std::int32_t OpCode, const std::string& JobName,
                                   const std::string& PcName, TDateTime Now) = 0;
    virtual void RefreshAccInfo() = 0;
};

// The store over the program's connections: FORMRSIZE through the system database's default
// transaction (started when none is active, committed only if started here), OPINF in a transaction of
// its own on the data set's connection. A connection that is not open keeps nothing and reports
// nothing (no data set is open yet).
class TBSDIFbStore : public TBSDIDatabase {
public:
    TBSDIFbStore(fb::Database& sysDb, fb::Transaction& sysTx, fb::Database& datDb);
    ~TBSDIFbStore() override;

    bool GetFormSize(std::int32_t OpCode, const std::string& FmName, FormSizeRow& row, bool& found) override;
    bool PutFormSize(std::int32_t OpCode, const std::string& FmName, const FormSizeRow& row) override;
    bool PutProcRirekiInfo(int Mode, std::int32_t OpCode, const std::string& JobName, const std::string& PcName,
                           TDateTime Now) override;
    void RefreshAccInfo() override;

private:
    fb::Database& sysDb_;
    fb::Transaction& sysTx_;
    fb::Database& datDb_;
    std::unique_ptr<fb::Transaction> datTx_; // the forms' own transaction on the data set
};

// The store in force through Service<TBSDIDatabase> (platform/service.h; tests, another program);
// nullptr: the data module's connections.
TBSDIDatabase* SDIDatabase();
// Runs f on the installed store, else on a store over the data module's connections; nothing without
// either.
void WithFormStore(const std::function<void(TBSDIDatabase&)>& f);

// How the open data set's basic information is read again (the data module's information read); the
// forms' first show calls it when their refresh option is set. The composition root installs it
// (platform/service.h); without one nothing is read.
class IAccInfoReader {
public:
    virtual ~IAccInfoReader() = default;
    virtual void ReadAccInfo() = 0;
};

} // namespace zr
