#pragma once
// TWebDbSqlDump: writes the open data set (the data-set connection of DM) as one MySQL script for the
// cloud analysis service: the frame, the table script, one section per table, the index script. The
// whole file is UTF-8 with CR LF line ends. Rows are read one at a time and each row's values go to
// the file at once, so a table of any size is written with the memory of one row.
//
// The sections are data (WebDbSqlDumpSections.cpp): the table, the query, the head lines and the
// value list in a compact notation that one engine here interprets; the few sections whose shape is
// not a query turned into rows (fixed settings rows, the version row, the chart default, the job
// rows, the budget rules, the account groups) are written by hand.
//
// A caller sets DatabaseName (and DumpFile when it wants another path than the temporary folder's)
// and calls WriteDump. The writer commits or rolls back only a transaction it started itself.
#include "data/DateSerial.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

namespace fb {
class Field;
class Statement;
}

// One value of a row, in the forms of the sections' value lists.
enum class TDumpForm : std::uint8_t {
    Plain,       // NAME      the column's text; NULL gives null
    Quoted,      // 'NAME'    the column's text, escaped, between apostrophes; NULL gives ''
    Str,         // NAME:s    null, or the escaped text between apostrophes
    DateTime,    // NAME:t    '0000-00-00 00:00:00', or the text bounded to 1970-01-02 … 2038-01-01
    Number,      // NAME:n    null, or the text
    RowNumber,   // #         the row's running number in the query, from 1
    Fixed,       // =TEXT     TEXT as it stands
    IntText,     // NAME:i    the column's text as an integer, 0 when it is not one
    ChartType,   // NAME:c    2 for 2 and 5, 3 for 3 and 4, else 0
    Color,       // NAME:k    ColorToDumpInt of the column as an integer
};

struct TDumpValue {
    TDumpForm form = TDumpForm::Plain;
    std::string text;   // the column name, or the fixed text
};

// Which hand-written step a section takes in place of, or after, the common query.
enum class TDumpSectionKind : std::uint8_t {
    Query,        // the common frame
    AccReg,       // common frame, then the 25 fixed settings rows
    AccVersion,   // no query: one version row
    ChartInf,     // common frame; no row gives the fixed default row
    JobControl,   // common frame on a parameter; nothing at all below data version 8.0.2
    BudgetRules,  // the seeded rules and three groups
    AccountGroups // the groups with the fixed DELETE behind them
};

struct TDumpSection {
    std::string table;
    TDumpSectionKind kind = TDumpSectionKind::Query;
    std::string select;                 // the query's column list; empty: the columns of the value list
    std::string from;                   // empty: the table
    std::string where;                  // without WHERE
    std::string orderBy;                // without ORDER BY
    std::vector<std::string> head;      // empty: "INSERT INTO <table> VALUES"
    std::vector<TDumpValue> values;
    bool batched = false;
    bool from802 = false;               // skipped below data version 8.0.2 (DELETE line and an empty line)
};

// The facts of the open data set that choose a section's variant.
struct TDumpVariant {
    bool medical = false;   // data type 3
    bool from802 = false;   // data version 8.0.2 or later
    // The starts of the second previous and the previous fiscal year as quoted literals ('yyyy/mm/dd').
    std::string secondPreviousStart = "''";
    std::string previousStart = "''";
};

// "REC, 'KCODE', KNAME:s, …" as a value list; throws std::invalid_argument for an entry it cannot read.
std::vector<TDumpValue> ParseDumpValues(std::string_view list);
// The 46 sections in the order of the file.
std::vector<TDumpSection> DumpSections(const TDumpVariant& variant);
// The source query of a section exactly as the dump runs it (":LEVELNO" and ":AGROUP" as parameters).
std::string DumpSectionQuery(const TDumpSection& section);

// Data version 8.0.2 or later.
bool DumpFrom802(std::int32_t major, std::int32_t minor, std::int32_t revision);

class TWebDbSqlDump {
public:
    TWebDbSqlDump();
    ~TWebDbSqlDump();
    TWebDbSqlDump(const TWebDbSqlDump&) = delete;
    TWebDbSqlDump& operator=(const TWebDbSqlDump&) = delete;

    QString DatabaseName;                    // the MySQL database to create; set by the caller
    QString DumpFile;                        // full path of "vqacc.sql" in the temporary folder
    QString DumpFileName = "vqacc.sql";
    QString TableScriptPath;                 // <installation folder>/init/velmora_empty_data.sql
    QString IndexScriptPath;                 // <installation folder>/init/velmora_empty_index.sql
    std::uint16_t JobLevel = 200;            // 1200 for a medical corporation
    std::int32_t BatchSize = 100;            // the most rows one INSERT of a batched table carries
    bool TransactionWasActive = false;       // the data-set transaction was active when WriteDump began

    // False for an empty database name (nothing touched) or a failure after the file was opened (shown
    // to the operator). Throws std::runtime_error with "\r\"<path>\"が使用中です。" when the file cannot be
    // made; nothing was written then.
    bool WriteDump();

    static std::string EscapeSqlQuote(std::string_view text);
    static std::string EncodeDumpLine(std::string_view line);
    static std::string ColorToDumpInt(std::int32_t colour);
    // The literal of one column of the current row; kind "STR", "DATETIME", "DATE", anything else a number.
    static std::string FieldToSqlLiteral(const fb::Field& column, std::string_view kind);
    static std::string DateToSqlLiteral(std::string_view kind, TDateTime value);

private:
    class Writer;
    void writeFile(Writer& out, const std::string& started);
    void writeSections(Writer& out);
    void writeSection(Writer& out, fb::Statement& q, const TDumpSection& s, const TDumpVariant& v);
    // The head and the rows of the open query, without the line break after them; the running number
    // goes on from rowNumber; limit > 0 stops after that many rows. Answers the rows written.
    long writeRows(Writer& out, fb::Statement& q, const TDumpSection& s, const std::vector<TDumpValue>& values,
                   int limit, long& rowNumber);
    void writeAccRegRows(Writer& out);
    void writeBudgetRules(Writer& out, fb::Statement& q, const TDumpSection& s);
    void writeAccountGroups(Writer& out, fb::Statement& q, const TDumpSection& s, const TDumpVariant& v);
    void copyScript(Writer& out, const QString& path);
    void loadTimestampColumns(fb::Statement& q);

    std::vector<std::string> timestampColumns_;   // "TABLE.COLUMN" of every TIMESTAMP column
};

} // namespace zr
