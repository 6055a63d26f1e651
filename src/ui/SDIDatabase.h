#pragma once
// What the base form keeps in the databases: its size and position per operator (FORMRSIZE, system
// database), the operation history of the open data set (OPINF), and the re-reading of the open data
// set's basic information. Each operation reports its own failure (through the database error
// reporter) and answers false, so the form still opens or closes with what it has.
#include "data/DateSerial.h"

#include <cstdint>
#include <string>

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

// The store the forms use; nullptr: forms keep nothing.
TBSDIDatabase* SDIDatabase();
void SetSDIDatabase(TBSDIDatabase* db);

} // namespace zr
