#pragma once
// Code-structure definitions ("コード体系"): account-code layouts that a new data set can be created
// from. TCodeTaikeiIO loads a definition file (CP932 comma text, one record a line) into a USERCODE row
// of the system database and repairs the type columns of rows stored by older versions.
#include "data/uMojiBunkatu.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zr {

struct TCodeTaikeiRec2 {
    std::int32_t RECNO = 0;
    std::string NAME;
    std::int32_t DATATYPE = 0;
    std::int32_t CODETYPE = 0;
    std::string SpareText1;
    std::int32_t Spare1 = 0, Spare2 = 0, Spare3 = 0;
    std::string SeihinKubun = "-";   // product tag of the header line
    std::uint8_t SpareByte = 0;
    std::array<std::vector<std::string>, 8> INIDAT;   // INIDAT1 .. INIDAT8: the lines of each blob
    std::string SpareText2;
    std::int32_t Spare4 = 0, Spare5 = 0;
};

struct TCodeTaikeiFormatVersion {
    std::int32_t Major = 1;
    std::int32_t Minor = 0;
    std::string Text = "1.0";
};

class TCodeTaikeiIO {
public:
    // Runs KubunSyufuku at once.
    TCodeTaikeiIO(fb::Database& DatabaseDEF, fb::Transaction& TransactionDEF);
    // On the data module's system database and its default transaction.
    TCodeTaikeiIO();
    TCodeTaikeiIO(const TCodeTaikeiIO&) = delete;
    TCodeTaikeiIO& operator=(const TCodeTaikeiIO&) = delete;

    fb::Statement SQL;
    fb::Statement Query;
    TMojiBunkatu Splitter;
    TCodeTaikeiFormatVersion FormatVersion;

    // Reads the definition file into row RecNo. A file that cannot be opened or read as CP932 raises
    // std::runtime_error; a refused product tag is shown in an information box and gives False.
    bool ReadTaikeiFile(const std::string& FileName, std::int32_t RecNo);
    // Reads the file's lines into a record without touching the database (the first step of
    // ReadTaikeiFile).
    TCodeTaikeiRec2 ParseTaikeiFile(const std::string& FileName);
    // Writes the record into its existing row. False without a name or types, or on a database error
    // (reported).
    bool UpDateRecored(const TCodeTaikeiRec2& Rec);
    // Rows stored with data type 1 and code type 1 take the types their header line names.
    void KubunSyufuku();
    // Whether definitions of that product tag may be loaded by this program; Message says why not.
    bool CheckSeihinKubun(const std::string& Tag, std::string& Message) const;

    // The text of one blob: its lines, each followed by CR LF.
    static std::string BlobText(const std::vector<std::string>& Lines);
};

} // namespace zr
