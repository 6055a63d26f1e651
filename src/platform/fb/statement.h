#pragma once
// Statement: one SQL text on a connection and transaction, with named parameters ":NAME" (a name may
// occur several times; a colon inside a string literal, a quoted identifier or a comment is text).
// Parameters keep their values between executions; a parameter never set is NULL. The input message is
// built at the first execution and kept while the values keep their types and fit: a statement run row
// after row builds it once. Values are UTF-8 in memory and CP932 on the wire. Reading is lenient, as the data module's callers expect: NULL reads as
// 0, "" or date 0; any integer column (COUNT, SUM) reads as an integer; NUMERIC(16,4) is money in
// 1/10000; dates are serial days since 1899-12-30 (0 = none), date-times serial days with a fraction.
//
// open() positions on the first row (eof() when there is none); next() moves on. execute() runs any
// statement; EXECUTE PROCEDURE leaves its output row readable; a SELECT is opened. The transaction must
// be active (see TransactionScope).
#include "platform/fb/database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
class IResultSet;
}

namespace zr::fb {

namespace detail {
class Status;
}

// The SQL text with "?" in place of each ":NAME", and the upper-cased names in order of occurrence.
struct ParsedSql {
    std::string sql;
    std::vector<std::string> names;
};
ParsedSql parseNamedParams(std::string_view sql);

class Statement;

namespace detail {
// An output column as the engine describes it, taken once at prepare so that reading a field asks
// the engine nothing.
struct Column {
    unsigned type;
    int subType;
    int scale;
    unsigned charset;
    unsigned length;
    unsigned offset;
    unsigned nullOffset;
};
} // namespace detail

// A column of the current row, read leniently.
class Field {
public:
    bool isNull() const;
    int32_t asInteger() const;
    int64_t asInt64() const;
    int64_t asMoney() const;          // 1/10000
    double asDouble() const;
    std::string asString() const;     // UTF-8
    // asString's text appended to out: a reader of many rows builds its lines without a string per value.
    void appendString(std::string& out) const;
    int asDate() const;               // serial days, 0 = none
    double asDateTime() const;        // serial days with the time as fraction, 0 = none
    std::string asBytes() const;      // raw bytes (BLOB contents, CP932 text)
    bool asBoolean() const;
    const std::string& name() const;

private:
    friend class Statement;
    Field(const Statement* s, unsigned index) : s_(s), index_(index) {}
    const Statement* s_;
    unsigned index_;
};

class Statement {
public:
    Statement(Database& db, Transaction& tx);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // New SQL text: closes and unprepares; parameters are parsed now, so a setter for a name the text
    // does not hold fails at once.
    void setSql(std::string sql);
    const std::string& sql() const { return sql_; }
    // Off: the text goes to the server as written (bodies of procedures and triggers hold ":var").
    void setParamCheck(bool on);
    void setTransaction(Transaction& tx);
    Transaction* transaction() const { return tx_; }

    void prepare();   // done by open()/execute() when needed
    bool prepared() const { return statement_ != nullptr; }

    const std::vector<std::string>& paramNames() const { return parsed_.names; }   // in order, with repeats
    bool hasParam(std::string_view name) const;
    void setNull(std::string_view name);
    void setInteger(std::string_view name, int32_t v);
    void setInt64(std::string_view name, int64_t v);
    void setMoney(std::string_view name, int64_t tenThousandths);
    void setDouble(std::string_view name, double v);
    void setString(std::string_view name, std::string_view utf8);
    void setDate(std::string_view name, int serial);
    void setDateTime(std::string_view name, double serial);
    void setBytes(std::string_view name, std::string_view bytes);   // BLOB contents or OCTETS text
    void setBoolean(std::string_view name, bool v);
    void clearParams();   // every parameter back to NULL

    void open();
    bool next();          // true while a row is current
    bool eof() const { return eof_; }
    void close();
    bool isOpen() const { return resultSet_ != nullptr; }
    void execute();
    int64_t rowsAffected() const { return rowsAffected_; }

    unsigned fieldCount() const;
    Field field(std::string_view name) const;   // case-insensitive; unknown name is an error
    Field field(unsigned index) const;
    bool hasField(std::string_view name) const;
    // The position of a column, for a reader that looks its names up once and reads many rows by
    // position (field(index)); case-insensitive, an unknown name is an error. Valid until setSql.
    unsigned fieldIndex(std::string_view name) const;

private:
    friend class Field;
    friend class Database;
    friend class Transaction;

    struct Money { int64_t v; };
    struct Date { int serial; };
    struct DateTime { double serial; };
    struct Bytes { std::string b; };
    using Value = std::variant<std::monostate, int32_t, int64_t, Money, double, std::string, Date, DateTime,
                               Bytes, bool>;

    // A parameter by name: its value, and its text's wire bytes, made once per value set.
    struct Param {
        std::string name;   // upper-cased
        Value value;
        std::string wire;
        bool wireValid = false;
    };
    // How a place of the input message holds its value; a place keeps its form from one execution to
    // the next while its values fit, so the message is built once per prepare for a statement whose
    // values keep their types (a NULL fits any form).
    enum class SlotForm : unsigned char { Described, Long, Int64, Money, Double, Boolean, Date, Stamp, Text, Blob };
    struct Slot {
        SlotForm form = SlotForm::Described;
        unsigned charset = 0;    // Text
        unsigned capacity = 0;   // Text: the longest value in bytes the place holds
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    Param& param(std::string_view name);
    const Param* findParam(std::string_view name) const;
    template <typename T> void setParam(std::string_view name, T v);
    void setText(std::string_view name, std::string_view v, bool bytes);
    void forget();   // the connection went away: drop handles without talking to the server
    void unprepare();
    void releaseInput();
    Firebird::IMessageMetadata* fillInput();   // the input message for this execution (null: no parameters)
    void buildInputMessage(const std::vector<Slot>& places);
    Firebird::ITransaction* activeTransaction();
    void fetch();

    Database* db_;
    Transaction* tx_;
    std::string sql_;
    bool paramCheck_ = true;
    ParsedSql parsed_;
    std::vector<Param> params_;         // one per distinct name, in order of first occurrence
    std::vector<unsigned> placeParam_;  // per "?" of the text: its entry of params_
    mutable std::size_t lastParam_ = 0; // where the previous look-up by name ended
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    std::vector<detail::Column> inColumns_;        // the input as the engine describes it, taken at prepare
    Firebird::IMessageMetadata* inMessage_ = nullptr;   // the message as last built, with inSlots_
    std::vector<Slot> inSlots_;
    std::vector<unsigned char> inBuf_;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    Firebird::IResultSet* resultSet_ = nullptr;
    unsigned type_ = 0;
    std::vector<unsigned char> outBuf_;
    std::vector<std::string> fieldNames_;     // upper-cased aliases
    std::vector<std::string> fieldLabels_;    // as the server gives them
    mutable std::size_t lastField_ = 0;       // where the previous look-up of a field by name ended
    std::vector<unsigned> fieldFirst_;        // per field: the first field of its name
    std::vector<detail::Column> columns_;             // of the output message, in field order
    bool eof_ = true;
    bool hasRow_ = false;
    int64_t rowsAffected_ = 0;
    // The status of every row's fetch: one for the statement's life, not one made and disposed per row.
    std::unique_ptr<detail::Status> fetchStatus_;
};

} // namespace zr::fb
