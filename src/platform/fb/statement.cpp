/*
 * Wraps one Firebird statement for a database and transaction, from SQL text to typed reads of
 * result columns. setSql rewrites `:name` parameters as `?` and maps each place to a distinct
 * named value; prepare then compiles the SQL through the attachment and records the input and
 * output column layouts. open and execute call fillInput, which encodes the values into a message
 * whose layout is rebuilt only when a value no longer fits, then run the statement or open a
 * cursor. fetch fills outBuf_ with the current row, and Field reads and converts columns from that
 * buffer. Values must be set before open or execute, Field reads are valid only while a row is
 * present, and setSql or unprepare discards everything prepare derived.
 */
#include "platform/fb/statement.h"

#include "platform/fb/detail.h"
#include "platform/cp932.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zr::fb {

using detail::Status;

namespace {

// ISC_DATE counts days from 1858-11-17; the serial counts from 1899-12-30.
constexpr int kSerialOffset = 15018;
// 86400 seconds a day times 10000 units a second gives 864000000 units per day.
constexpr int64_t kTimeUnitsPerDay = 864000000;   // ISC_TIME is 1/10000 s
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetSjis = 5;

// A parameter name must start with a letter or underscore; digits and '$' may follow but cannot
// start it, so ":1" stays literal text.
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Multiplies by 10 n times, so any n of zero or less returns 1.
int64_t pow10(int n)
{
    int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// value * 10^shift, rounding half away from zero when shift < 0.
int64_t rescale(int64_t value, int shift)
{
    if (shift >= 0)
        return value * pow10(shift);
    // Worked example: value 12345 with shift -2 gives d=100, q=123, r=45; 90 < 100, so the result
    // is 123. Value -12355 gives q=-123, r=-55; 110 >= 100, so q becomes -124.
    int64_t d = pow10(-shift);
    int64_t q = value / d, r = value % d;
    if (2 * (r < 0 ? -r : r) >= d)
        q += value < 0 ? -1 : 1;
    return q;
}

using Column = detail::Column;

// Copies the engine's description of column i into a Column. Clearing the low bit of the type
// drops the engine's nullable flag, so later switches compare against the plain SQL_* codes.
// Status is checked once, after all the reads.
Column describe(Firebird::IMessageMetadata* meta, unsigned i, Status& st)
{
    Column c{};
    c.type = meta->getType(&st, i) & ~1u;
    c.subType = meta->getSubType(&st, i);
    c.scale = meta->getScale(&st, i);
    c.charset = meta->getCharSet(&st, i);
    c.length = meta->getLength(&st, i);
    c.offset = meta->getOffset(&st, i);
    c.nullOffset = meta->getNullOffset(&st, i);
    st.check();
    return c;
}

// value in decimal, at least width digits with leading zeros (printf's "%0<width>u").
void appendDigits(std::string& out, uint64_t value, int width)
{
    // Digits are produced least significant first, padded with zeros, then copied out in reverse.
    // For example, value 7 with width 2 gives "07".
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width)
        buf[n++] = '0';
    while (n > 0)
        out += buf[--n];
}

// Uses the client library's decodeDate and writes the result as "yyyy/mm/dd".
void appendDate(std::string& out, ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    detail::util()->decodeDate(d, &y, &m, &day);
    appendDigits(out, y, 4);
    out += '/';
    appendDigits(out, m, 2);
    out += '/';
    appendDigits(out, day, 2);
}

// "hh:mm:ss" of a time of day in 1/10000 s.
void appendTime(std::string& out, ISC_TIME t)
{
    // Integer division drops the fraction of a second. For example, 45296 seconds gives 12:34:56.
    const unsigned secs = t / 10000;
    appendDigits(out, secs / 3600, 2);
    out += ':';
    appendDigits(out, secs / 60 % 60, 2);
    out += ':';
    appendDigits(out, secs % 60, 2);
}

// to_chars writes the shortest form that reads back exactly, both for integers and for doubles.
template <typename T>
void appendNumber(std::string& out, T v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes v scaled by 10^scale with no trailing fractional zeros. For example, 1050 at scale -3
// gives integer part 1 and fraction 50 over 3 digits; one zero is stripped, leaving 5 over 2
// digits, so the output is "1.05". A value of -1500 at scale -2 gives "-15".
void appendScaled(std::string& out, int64_t v, int scale)
{
    if (scale >= 0) {
        appendNumber(out, v * pow10(scale));
        return;
    }
    const auto d = static_cast<uint64_t>(pow10(-scale));
    // The magnitude is negated in unsigned arithmetic, so the most negative int64 still has a
    // representable absolute value.
    const uint64_t a = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0)
        out += '-';
    appendNumber(out, a / d);
    uint64_t frac = a % d;
    if (frac == 0)
        return;
    int digits = -scale;
    while (frac % 10 == 0)
        frac /= 10, --digits;
    out += '.';
    appendDigits(out, frac, digits);
}

// CP932 bytes of the wire as UTF-8, appended; text in ASCII, the most of it, is taken as it stands.
void appendFromWire(std::string& out, std::string_view bytes)
{
    detail::fromWireAppend(out, bytes);
}

// Decimal text -> fixed point with 4 decimals; false when it is not a number.
bool parseMoney(std::string_view text, int64_t& out)
{
    // Blanks are trimmed first. An optional sign, then integer digits, then an optional '.' and
    // fraction digits are accepted; anything left over makes the parse fail.
    std::string s = text::trim(text);
    if (s.empty())
        return false;
    bool neg = false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        neg = s[i++] == '-';
    int64_t whole = 0, frac = 0;
    int fracDigits = 0, digits = 0, roundDigit = -1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        // Refuses any digit that would carry the whole part past what an int64 can hold once it is
        // multiplied by 10000.
        if (whole > (std::numeric_limits<int64_t>::max() / 10000 - 9) / 10)
            return false;
        whole = whole * 10 + (s[i] - '0');
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
            // Four fraction digits are kept, the fifth decides rounding, and later digits are
            // ignored. For example, "12.34567" gives 120000 + 3456 + 1 = 123457.
            if (fracDigits < 4)
                frac = frac * 10 + (s[i] - '0'), ++fracDigits;
            else if (roundDigit < 0)
                roundDigit = s[i] - '0';
        }
    }
    // This rejects inputs with no digits at all, such as "" after the sign, ".", or "-", and any
    // input with trailing text such as "1e3".
    if (i != s.size() || digits == 0)
        return false;
    // Short fractions are padded to four digits: "-0.5" gives 5 * 1000 = 5000, then -5000.
    // Rounding adds 1 to the magnitude before the sign is applied, so halves round away from zero.
    int64_t v = whole * 10000 + frac * pow10(4 - fracDigits) + (roundDigit >= 5 ? 1 : 0);
    out = neg ? -v : v;
    return true;
}

// A whole decimal number (blanks around it and a leading "+" allowed).
template <typename T>
bool parseNumber(std::string_view text, T& out)
{
    // from_chars rejects a leading '+', so one '+' is removed first. The whole trimmed text must
    // be consumed. For a double T, this also accepts fractions and exponents.
    std::string s = text::trim(text);
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "yyyy/mm/dd" or "yyyy-mm-dd", optionally followed by " hh:mm[:ss]".
bool parseDateTime(std::string_view text, double& serial)
{
    std::string s = text::trim(text);
    unsigned y, m, d, hh = 0, mi = 0, ss = 0;
    char sep1, sep2;
    int n = 0;
    // %n stores how many characters the date part consumed. Both separators must be the same
    // character, either '/' or '-'.
    if (std::sscanf(s.c_str(), "%4u%c%2u%c%2u%n", &y, &sep1, &m, &sep2, &d, &n) != 5 || sep1 != sep2 ||
        (sep1 != '/' && sep1 != '-'))
        return false;
    std::string rest = text::trim(std::string_view(s).substr(static_cast<std::size_t>(n)));
    if (!rest.empty()) {
        int k = 0;
        // The time part needs hours and minutes. Seconds are read only when more text follows the
        // minutes.
        if (std::sscanf(rest.c_str(), "%2u:%2u%n", &hh, &mi, &k) != 2)
            return false;
        if (static_cast<std::size_t>(k) < rest.size() &&
            std::sscanf(rest.c_str() + k, ":%2u%n", &ss, &k) != 1)
            return false;
        if (hh > 23 || mi > 59 || ss > 59)
            return false;
    }
    // February is allowed 29 days here; the leap-year test below rejects day 29 in other years.
    static const unsigned mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > mdays[m - 1])
        return false;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return false;
    ISC_DATE date = detail::util()->encodeDate(y, m, d);
    // Subtracting kSerialOffset turns the engine's day count into the serial. The time becomes a
    // fraction of a day, so 12:00 adds 43200/86400 = 0.5.
    serial = (date - kSerialOffset) + (hh * 3600 + mi * 60 + ss) / 86400.0;
    return true;
}

} // namespace

// ---------------------------------------------------------------- named parameters

ParsedSql parseNamedParams(std::string_view sql)
{
    // Quoted text and comments are copied unchanged, so colons inside them do not become
    // parameters. An unclosed quote or block comment runs to the end of the text. Each parameter
    // is recorded in order, upper-cased. For example, "a = :id and b = ':x'" becomes "a = ? and b
    // = ':x'" with names ["ID"].
    ParsedSql out;
    out.sql.reserve(sql.size());
    std::size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            std::size_t end = sql.find(c, i + 1);
            end = end == std::string_view::npos ? n : end + 1;
            out.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            std::size_t end = sql.find('\n', i);
            end = end == std::string_view::npos ? n : end;
            out.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            std::size_t end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? n : end + 2;
            out.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < n && isIdentStart(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < n && isIdentChar(sql[end]))
                ++end;
            out.names.push_back(text::upperAscii(sql.substr(i + 1, end - i - 1)));
            out.sql += '?';
            i = end;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, Transaction& tx) : db_(&db), tx_(&tx)
{
    // Registers this statement with its database. The destructor removes it only while db_ is
    // still set.
    db_->statements_.insert(this);
}

Statement::~Statement()
{
    unprepare();
    if (db_)
        db_->statements_.erase(this);
}

void Statement::setTransaction(Transaction& tx)
{
    // Any open cursor was opened under the old transaction, so it is closed before the switch.
    close();
    tx_ = &tx;
}

void Statement::setSql(std::string sql)
{
    // Changing the SQL drops the prepared handle and every parameter value.
    unprepare();
    sql_ = std::move(sql);
    // With checking off, the text is passed through unchanged and has no names. prepare then
    // throws if the SQL contains any '?' placeholder, because the counts differ.
    parsed_ = paramCheck_ ? parseNamedParams(sql_) : ParsedSql{sql_, {}};
    params_.clear();
    placeParam_.clear();
    lastParam_ = 0;
    // params_ gets one entry per distinct name, and placeParam_ maps each placeholder to its
    // entry. For example, ":A, :B, :A" gives params_ [A, B] and placeParam_ [0, 1, 0].
    for (const std::string& n : parsed_.names) {
        unsigned k = 0;
        while (k < params_.size() && params_[k].name != n)
            ++k;
        if (k == params_.size())
            params_.push_back(Param{n, std::monostate{}, {}, false});
        placeParam_.push_back(k);
    }
}

void Statement::setParamCheck(bool on)
{
    paramCheck_ = on;
    // Re-parses the current SQL under the new setting; setSql moves the text straight back into
    // sql_.
    setSql(std::move(sql_));
}

const Statement::Param* Statement::findParam(std::string_view name) const
{
    // Callers set a statement's parameters in the same order row after row: look where the last one ended.
    const std::size_t n = params_.size();
    // This is a circular search starting at lastParam_. When names are set in declaration order,
    // each lookup matches on its first comparison. lastParam_ changes even in this const method.
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t i = lastParam_ + k;
        if (i >= n)
            i -= n;
        if (text::equalsIgnoreCaseAscii(params_[i].name, name)) {
            lastParam_ = i + 1 == n ? 0 : i + 1;
            return &params_[i];
        }
    }
    return nullptr;
}

Statement::Param& Statement::param(std::string_view name)
{
    const Param* p = findParam(name);
    // Naming a parameter that is not in the SQL is an error and never adds a new one.
    if (!p)
        throw FbError::client("parameter " + std::string(name) + " does not occur in the statement");
    // findParam returns a pointer into params_, which this non-const object owns, so casting away
    // const is allowed.
    return const_cast<Param&>(*p);
}

bool Statement::hasParam(std::string_view name) const
{
    return findParam(name) != nullptr;
}

template <typename T>
void Statement::setParam(std::string_view name, T v)
{
    Param& p = param(name);
    p.value = v;
    // Clearing wireValid makes fillInput encode text again before the next run.
    p.wireValid = false;
}

void Statement::setText(std::string_view name, std::string_view v, bool bytes)
{
    // The string a parameter already holds is written over: a statement run row after row allocates nothing.
    Param& p = param(name);
    // Bytes and std::string are kept as separate alternatives because fillInput gives them
    // different character sets when the column is not textual.
    if (bytes) {
        if (auto* b = std::get_if<Bytes>(&p.value))
            b->b.assign(v);
        else
            p.value = Bytes{std::string(v)};
    } else {
        if (auto* t = std::get_if<std::string>(&p.value))
            t->assign(v);
        else
            p.value = std::string(v);
    }
    p.wireValid = false;
}

void Statement::setNull(std::string_view name) { setParam(name, std::monostate{}); }
void Statement::setInteger(std::string_view name, int32_t v) { setParam(name, v); }
void Statement::setInt64(std::string_view name, int64_t v) { setParam(name, v); }
void Statement::setMoney(std::string_view name, int64_t v) { setParam(name, Money{v}); }
void Statement::setDouble(std::string_view name, double v) { setParam(name, v); }
void Statement::setString(std::string_view name, std::string_view v) { setText(name, v, false); }
void Statement::setDate(std::string_view name, int serial) { setParam(name, Date{serial}); }
void Statement::setDateTime(std::string_view name, double serial) { setParam(name, DateTime{serial}); }
void Statement::setBytes(std::string_view name, std::string_view b) { setText(name, b, true); }
void Statement::setBoolean(std::string_view name, bool v) { setParam(name, v); }

// Every value becomes NULL, but the names and the built input layout are kept, so the next run can
// reuse the message.
void Statement::clearParams()
{
    for (Param& p : params_) {
        p.value = std::monostate{};
        p.wireValid = false;
    }
}

void Statement::forget()
{
    // Called when the connection ends: the engine frees these handles with the attachment.
    if (resultSet_)
        resultSet_->release(), resultSet_ = nullptr;
    if (statement_)
        statement_->release(), statement_ = nullptr;
    releaseInput();
    if (inMeta_)
        inMeta_->release(), inMeta_ = nullptr;
    if (outMeta_)
        outMeta_->release(), outMeta_ = nullptr;
    inColumns_.clear();
    // Unlike unprepare, this only releases handles and never calls close or free. The flags make
    // next() and Field reads behave as if no row is present.
    eof_ = true;
    hasRow_ = false;
}

void Statement::releaseInput()
{
    // After the message is dropped, the next fillInput has to rebuild the layout.
    if (inMessage_)
        inMessage_->release(), inMessage_ = nullptr;
    inSlots_.clear();
    inBuf_.clear();
}

void Statement::close()
{
    // A successful close also disposes of the result set's interface, so release is needed only
    // when close fails.
    if (resultSet_) {
        Status st;
        resultSet_->close(&st);
        if (st.failed())
            resultSet_->release();
        resultSet_ = nullptr;
    }
    eof_ = true;
}

void Statement::unprepare()
{
    close();
    if (statement_) {
        Status st;
        // The same rule as close applies: free disposes of the interface on success, and release
        // is called only on failure.
        statement_->free(&st);
        if (st.failed())
            statement_->release();
        statement_ = nullptr;
    }
    releaseInput();
    if (inMeta_)
        inMeta_->release(), inMeta_ = nullptr;
    if (outMeta_)
        outMeta_->release(), outMeta_ = nullptr;
    // Resets everything prepare derived, so a later prepare starts from an empty layout.
    inColumns_.clear();
    fieldNames_.clear();
    fieldFirst_.clear();
    lastField_ = 0;
    fieldLabels_.clear();
    columns_.clear();
    outBuf_.clear();
    hasRow_ = false;
    rowsAffected_ = 0;
}

Firebird::ITransaction* Statement::activeTransaction()
{
    // Throws when there is no transaction; otherwise it returns the transaction's current handle.
    if (!tx_)
        throw FbError::client("statement has no transaction");
    return tx_->handle();
}

void Statement::prepare()
{
    // If a handle already exists, this returns at once; the SQL is compiled only once per setSql.
    if (statement_)
        return;
    if (!db_)
        throw FbError::client("statement without a database");
    Firebird::IAttachment* att = db_->attachment();
    Firebird::ITransaction* tra = activeTransaction();
    // The SQL is converted to the wire encoding before the engine sees it.
    std::string wire = detail::toWire(parsed_.sql);
    Status st;
    Firebird::IStatement* stmt = att->prepare(&st, tra, static_cast<unsigned>(wire.size()), wire.c_str(), 3,
                                              Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    statement_ = stmt;
    try {
        type_ = stmt->getType(&st);
        st.check();
        inMeta_ = stmt->getInputMetadata(&st);
        st.check();
        outMeta_ = stmt->getOutputMetadata(&st);
        st.check();
        unsigned inCount = inMeta_->getCount(&st);
        st.check();
        // Each '?' in the engine's view must match exactly one recorded name, or binding by name
        // would bind the wrong places.
        if (inCount != parsed_.names.size())
            throw FbError::client("statement has " + std::to_string(inCount) + " parameters but " +
                                  std::to_string(parsed_.names.size()) + " names");
        for (unsigned i = 0; i < inCount; ++i)
            inColumns_.push_back(describe(inMeta_, i, st));
        unsigned outCount = outMeta_->getCount(&st);
        // The output buffer is sized to the engine's message length, and fetch and execute write
        // each row into it.
        outBuf_.assign(outMeta_->getMessageLength(&st), 0);
        st.check();
        for (unsigned i = 0; i < outCount; ++i) {
            const char* alias = outMeta_->getAlias(&st, i);
            st.check();
            fieldLabels_.push_back(detail::decodeEngineText(alias ? alias : ""));
            fieldNames_.push_back(text::upperAscii(fieldLabels_.back()));
            unsigned first = 0;
            // fieldFirst_ points each column at the first column with the same upper-cased name.
            // For example, ID, NAME, ID gives [0, 1, 0].
            while (fieldNames_[first] != fieldNames_.back())
                ++first;
            fieldFirst_.push_back(first);
            columns_.push_back(describe(outMeta_, i, st));
        }
    } catch (...) {
        // Releases the partly set-up statement and its metadata, so a failed prepare leaves
        // nothing held.
        unprepare();
        throw;
    }
}

namespace {

bool isTextual(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// The most a VARCHAR parameter holds.
constexpr std::size_t kMaxTextParam = 32765;

} // namespace

// Builds an input layout from the prepared input metadata, with one form per place. Offsets are
// then read back and inBuf_ is zero-filled to the new length. The previous message is replaced
// only after everything has succeeded, so a failure leaves the old layout in use.
void Statement::buildInputMessage(const std::vector<Slot>& places)
{
    Status st;
    Firebird::IMetadataBuilder* b = inMeta_->getBuilder(&st);
    st.check();
    Firebird::IMessageMetadata* meta = nullptr;
    try {
        for (unsigned i = 0; i < places.size(); ++i) {
            const Column& c = inColumns_[i];
            // The engine keeps the column's length when only the type changes: set both,
            // or a value wider than the column overruns the message buffer.
            switch (places[i].form) {
            case SlotForm::Described:
                // Setting bit 1 keeps the column's own type but marks it nullable, so a NULL can
                // be sent in that place.
                b->setType(&st, i, c.type | 1);
                break;
            case SlotForm::Long:
                b->setType(&st, i, SQL_LONG | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 4);
                break;
            case SlotForm::Int64:
                b->setType(&st, i, SQL_INT64 | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 8);
                break;
            case SlotForm::Money:
                b->setType(&st, i, SQL_INT64 | 1), b->setScale(&st, i, -4), b->setLength(&st, i, 8);
                break;
            case SlotForm::Double:
                b->setType(&st, i, SQL_DOUBLE | 1), b->setScale(&st, i, 0), b->setLength(&st, i, 8);
                break;
            case SlotForm::Boolean:
                b->setType(&st, i, SQL_BOOLEAN | 1), b->setLength(&st, i, 1);
                break;
            case SlotForm::Date:
                b->setType(&st, i, SQL_TYPE_DATE | 1), b->setLength(&st, i, 4);
                break;
            case SlotForm::Stamp:
                b->setType(&st, i, SQL_TIMESTAMP | 1), b->setLength(&st, i, 8);
                break;
            case SlotForm::Text:
                b->setType(&st, i, SQL_VARYING | 1);
                b->setLength(&st, i, places[i].capacity);
                b->setCharSet(&st, i, places[i].charset);
                b->setScale(&st, i, 0);
                break;
            case SlotForm::Blob:   // the column's own blob type carries the blob's id
                break;
            }
            // Status is checked after each place, so a failure stops the building. The catch then
            // releases the builder.
            st.check();
        }
        meta = b->getMetadata(&st);
        st.check();
        b->release();
    } catch (...) {
        b->release();
        throw;
    }
    std::vector<Slot> laid = places;
    try {
        for (unsigned i = 0; i < laid.size(); ++i) {
            laid[i].offset = meta->getOffset(&st, i);
            laid[i].nullOffset = meta->getNullOffset(&st, i);
        }
        // The offset reads share this single status check.
        const unsigned length = meta->getMessageLength(&st);
        st.check();
        inBuf_.assign(length, 0);
    } catch (...) {
        meta->release();
        throw;
    }
    if (inMessage_)
        inMessage_->release();
    inMessage_ = meta;
    inSlots_ = std::move(laid);
}

Firebird::IMessageMetadata* Statement::fillInput()
{
    const std::size_t places = placeParam_.size();
    // With no placeholders there is no message; execute and open then pass null for both metadata
    // and buffer.
    if (places == 0)
        return nullptr;

    // 1. The form each value needs; the message is built again only when a value does not fit its place.
    bool fits = inMessage_ != nullptr;
    std::vector<Slot> wanted;
    for (std::size_t i = 0; i < places; ++i) {
        Param& p = params_[placeParam_[i]];
        const Column& c = inColumns_[i];
        Slot need;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    need.form = SlotForm::Described;
                else if constexpr (std::is_same_v<T, int32_t>)
                    need.form = SlotForm::Long;
                else if constexpr (std::is_same_v<T, int64_t>)
                    need.form = SlotForm::Int64;
                else if constexpr (std::is_same_v<T, Money>)
                    need.form = SlotForm::Money;
                else if constexpr (std::is_same_v<T, double>)
                    need.form = SlotForm::Double;
                else if constexpr (std::is_same_v<T, bool>)
                    need.form = SlotForm::Boolean;
                else if constexpr (std::is_same_v<T, Date>)
                    need.form = SlotForm::Date;
                else if constexpr (std::is_same_v<T, DateTime>)
                    need.form = SlotForm::Stamp;
                else {
                    // Text is encoded once per value change. The fast converter writes into a
                    // buffer of the UTF-8 length; when it reports npos, the general toWire result
                    // is used instead.
                    if (!p.wireValid) {
                        if constexpr (std::is_same_v<T, std::string>) {
                            p.wire.resize(x.size());
                            const std::size_t n = cp932::fromUtf8Into(x, p.wire.data());
                            if (n == std::string::npos)
                                p.wire = detail::toWire(x);
                            else
                                p.wire.resize(n);
                        } else {
                            p.wire.assign(x.b);
                        }
                        p.wireValid = true;
                    }
                    // A blob column takes the encoded bytes through a blob that fillInput creates,
                    // not inline in the message.
                    if (c.type == SQL_BLOB) {
                        need.form = SlotForm::Blob;
                    } else {
                        if (p.wire.size() > kMaxTextParam)
                            throw FbError::withCode(code::arithExcept,
                                                    "text parameter " + p.name + " longer than 32765 bytes");
                        need.form = SlotForm::Text;
                        // A textual column keeps its own character set. Otherwise a std::string is
                        // sent as kCharsetSjis and Bytes as kCharsetOctets.
                        need.charset = isTextual(c.type) ? c.charset
                                       : std::is_same_v<T, std::string> ? kCharsetSjis
                                                                        : kCharsetOctets;
                        need.capacity = static_cast<unsigned>(p.wire.size());
                    }
                }
            },
            p.value);
        if (fits) {
            const Slot& have = inSlots_[i];
            // A NULL fits any place. Other values need the same form, and text also needs the same
            // character set and room for the value. For example, a 12-byte value fits a text place
            // of 40, but a 50-byte value forces a rebuild.
            if (need.form == SlotForm::Described || (have.form == need.form && (need.form != SlotForm::Text ||
                                                      (have.charset == need.charset && have.capacity >= need.capacity))))
                continue;
            fits = false;
        }
        // The wanted forms start from the current slots, so places before the first misfit keep
        // their forms. When the slot count differs, they start from default slots.
        if (wanted.empty()) {
            // Places before the first misfit keep their forms.
            if (inSlots_.size() == places)
                wanted = inSlots_;
            else
                wanted.resize(places);
        }
        if (need.form == SlotForm::Described)
            continue;   // a NULL keeps the place's form
        Slot& w = wanted[i];
        if (need.form == SlotForm::Text) {
            // Room for the column's own width (or the longest value yet) so that the next rows fit too.
            unsigned capacity = std::max(need.capacity, 1u);
            if (isTextual(c.type))
                capacity = std::max(capacity, c.length);
            if (w.form == SlotForm::Text && w.charset == need.charset)
                capacity = std::max(capacity, w.capacity);
            w = need;
            w.capacity = std::min<unsigned>(capacity, kMaxTextParam);
        } else {
            w = need;
        }
    }
    if (!fits)
        buildInputMessage(wanted);

    // 2. The values into the message.
    unsigned char* buf = inBuf_.data();
    for (std::size_t i = 0; i < places; ++i) {
        const Param& p = params_[placeParam_[i]];
        const Slot& slot = inSlots_[i];
        unsigned char* at = buf + slot.offset;
        const bool null = std::holds_alternative<std::monostate>(p.value);
        // The engine reads -1 as NULL and 0 as a value present; a NULL place gets no value bytes.
        const int16_t indicator = null ? -1 : 0;
        std::memcpy(buf + slot.nullOffset, &indicator, sizeof indicator);
        if (null)
            continue;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                              std::is_same_v<T, double>) {
                    std::memcpy(at, &x, sizeof x);
                } else if constexpr (std::is_same_v<T, Money>) {
                    std::memcpy(at, &x.v, sizeof x.v);
                } else if constexpr (std::is_same_v<T, bool>) {
                    *at = x ? 1 : 0;
                } else if constexpr (std::is_same_v<T, Date>) {
                    // Serial 0 becomes engine day 15018, the serial's starting day.
                    ISC_DATE d = x.serial + kSerialOffset;
                    std::memcpy(at, &d, sizeof d);
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    // floor keeps negative serials on the earlier day. For example, serial 1.5
                    // gives day 1 and time 432000000, which is stored as {15019, 432000000}. When
                    // rounding reaches a full day, the value rolls over to the next midnight.
                    double days = std::floor(x.serial);
                    int64_t t = std::llround((x.serial - days) * kTimeUnitsPerDay);
                    if (t >= kTimeUnitsPerDay)
                        days += 1, t = 0;
                    ISC_TIMESTAMP ts{static_cast<ISC_DATE>(days) + kSerialOffset, static_cast<ISC_TIME>(t)};
                    std::memcpy(at, &ts, sizeof ts);
                }
            },
            p.value);
        if (slot.form == SlotForm::Blob) {
            const std::string& bytes = p.wire;
            Status st;
            ISC_QUAD id{};
            // The blob is created in the active transaction and written in segments of at most
            // 32768 bytes. Only its id goes into the message.
            Firebird::IBlob* blob = db_->attachment()->createBlob(&st, activeTransaction(), &id, 0, nullptr);
            st.check();
            for (std::size_t pos = 0; pos < bytes.size() && !st.failed(); pos += 32768)
                blob->putSegment(&st, static_cast<unsigned>(std::min<std::size_t>(32768, bytes.size() - pos)),
                                 bytes.data() + pos);
            // The failure is copied out before release, then rethrown.
            if (st.failed()) {
                FbError e = st.error();
                blob->release();
                throw e;
            }
            blob->close(&st);
            st.check();
            std::memcpy(at, &id, sizeof id);
        } else if (slot.form == SlotForm::Text) {
            // VARYING is laid out as a 2-byte length followed by the bytes. The first pass made
            // the capacity at least the wire size, so the copy stays inside the place.
            const auto len = static_cast<uint16_t>(p.wire.size());
            std::memcpy(at, &len, sizeof len);
            std::memcpy(at + 2, p.wire.data(), p.wire.size());
        }
    }
    return inMessage_;
}

void Statement::fetch()
{
    // One Status is allocated per statement and cleared before each row, so reading rows does not
    // create a new status each time.
    if (!fetchStatus_)
        fetchStatus_ = std::make_unique<Status>();
    Status& st = *fetchStatus_;
    st.clear();
    int r = resultSet_->fetchNext(&st, outBuf_.data());
    st.check();
    // RESULT_OK means outBuf_ now holds a row. Any other result ends the cursor.
    if (r == Firebird::IStatus::RESULT_OK) {
        hasRow_ = true;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void Statement::open()
{
    // An open always starts a new cursor. After a select, the first row is already fetched, so
    // callers read it before calling next().
    close();
    prepare();
    hasRow_ = false;
    rowsAffected_ = 0;
    Firebird::ITransaction* tra = activeTransaction();
    // Only selects open a cursor; every other statement type is passed on to execute.
    if (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd) {
        Firebird::IMessageMetadata* meta = fillInput();
        Status st;
        Firebird::IResultSet* rs = statement_->openCursor(&st, tra, meta, meta ? inBuf_.data() : nullptr, outMeta_, 0);
        st.check();
        resultSet_ = rs;
        fetch();
    } else {
        execute();
    }
}

bool Statement::next()
{
    // Without a cursor, or once the end has been reached, next() does no fetch and reports false.
    if (resultSet_ && !eof_)
        fetch();
    else
        eof_ = true;
    return !eof_;
}

void Statement::execute()
{
    if (!statement_)
        prepare();
    // A select is sent to open, which in turn hands back only non-selects, so the two calls never
    // loop.
    if (type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd) {
        open();
        return;
    }
    close();
    hasRow_ = false;
    Firebird::ITransaction* tra = activeTransaction();
    Firebird::IMessageMetadata* meta = fillInput();
    Status st;
    // When the statement returns output columns, the single row of output is written into outBuf_
    // and can be read at once through Field.
    const bool output = !fieldNames_.empty();
    statement_->execute(&st, tra, meta, meta ? inBuf_.data() : nullptr, output ? outMeta_ : nullptr,
                        output ? outBuf_.data() : nullptr);
    st.check();
    // The affected-record count is stored so callers can read it once execute has returned.
    rowsAffected_ = static_cast<int64_t>(statement_->getAffectedRecords(&st));
    st.check();
    hasRow_ = output;
    eof_ = !output;
}

unsigned Statement::fieldCount() const { return static_cast<unsigned>(fieldNames_.size()); }

namespace {

// Position of name among the upper-cased names, or npos; compared in place, nothing allocated. Readers
// take a row's columns in the same order row after row: the search starts where the last one ended.
std::size_t findName(const std::vector<std::string>& names, std::string_view name, std::size_t& from)
{
    const std::size_t n = names.size();
    if (from >= n)
        from = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t i = from + k;
        if (i >= n)
            i -= n;
        if (text::equalsIgnoreCaseAscii(names[i], name)) {
            from = i + 1 == n ? 0 : i + 1;
            return i;
        }
    }
    return std::string::npos;
}

} // namespace

bool Statement::hasField(std::string_view name) const
{
    // The search starts at lastField_ and moves it forward, so a row read field after field finds
    // each name with its first comparison.
    return findName(fieldNames_, name, lastField_) != std::string::npos;
}

unsigned Statement::fieldIndex(std::string_view name) const
{
    const std::size_t i = findName(fieldNames_, name, lastField_);
    if (i == std::string::npos)
        throw FbError::client("field " + std::string(name) + " not found");
    // For example, with columns ID, NAME, ID, looking up "id" returns 0 even when the search
    // matched the third column.
    return fieldFirst_[i];   // of two columns of one name, the first
}

Field Statement::field(std::string_view name) const
{
    return Field(this, fieldIndex(name));
}

Field Statement::field(unsigned index) const
{
    // Index access addresses every column, including a repeated name that name lookup cannot
    // reach.
    if (index >= fieldNames_.size())
        throw FbError::client("field index " + std::to_string(index) + " out of range");
    return Field(this, index);
}

// ---------------------------------------------------------------- Field

namespace {

struct Raw {
    Column c;
    const unsigned char* p;
};

template <typename T>
T load(const unsigned char* p)
{
    // memcpy reads the value from the byte buffer without needing any alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// Returns the alias as the engine reported it, not the upper-cased form used for lookup.
const std::string& Field::name() const { return s_->fieldLabels_[index_]; }

bool Field::isNull() const
{
    // With no current row or no output layout, every field reads as NULL.
    if (!s_->hasRow_ || !s_->outMeta_)
        return true;
    return load<int16_t>(s_->outBuf_.data() + s_->columns_[index_].nullOffset) != 0;
}

// The column's value as an exact scaled integer, when it is a number.
static bool exactValue(const Column& c, const unsigned char* p, int64_t& v, int& scale)
{
    // A boolean is read as 0 or 1 with scale 0. The integer types carry the column's scale, so a
    // NUMERIC holding 12.50 reads as v=1250, scale=-2.
    scale = c.scale;
    switch (c.type) {
    case SQL_SHORT: v = load<int16_t>(p); return true;
    case SQL_LONG: v = load<int32_t>(p); return true;
    case SQL_INT64: v = load<int64_t>(p); return true;
    case SQL_BOOLEAN: v = *p ? 1 : 0, scale = 0; return true;
    default: return false;
    }
}

static bool floatValue(const Column& c, const unsigned char* p, double& d)
{
    if (c.type == SQL_FLOAT) {
        d = load<float>(p);
        return true;
    }
    // SQL_D_FLOAT is read as an 8-byte double, the same way as SQL_DOUBLE.
    if (c.type == SQL_DOUBLE || c.type == SQL_D_FLOAT) {
        d = load<double>(p);
        return true;
    }
    return false;
}

int64_t Field::asInt64() const
{
    if (isNull())
        return 0;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    int64_t v;
    int scale;
    double d;
    // Scaled integers are rounded half away from zero: 12.50 as (1250, -2) gives 13.
    if (exactValue(c, p, v, scale))
        return rescale(v, scale);
    if (floatValue(c, p, d)) {
        // NaN fails this test too, so it is reported as out of range.
        if (!(std::fabs(d) < 9.2e18))
            throw FbError::withCode(code::arithExcept, "field " + name() + " out of integer range");
        return std::llround(d);
    }
    if (c.type == SQL_TYPE_DATE || c.type == SQL_TIMESTAMP)
        return asDate();
    // Text is tried first as a whole number, then as a decimal rounded to an integer: "12.5" gives
    // 125000 from parseMoney, then 13.
    std::string s = asString();
    if (parseNumber(s, v))
        return v;
    int64_t m;
    if (parseMoney(s, m))
        return rescale(m, -4);
    throw FbError::client("field " + name() + " does not hold an integer: " + s);
}

// The slow path runs asInt64, then checks the int32 range.
int32_t Field::asInteger() const
{
    // A whole-number column of the engine's own integer types, the most read, without the general way.
    if (s_->hasRow_ && s_->outMeta_) {
        const Column& c = s_->columns_[index_];
        const unsigned char* base = s_->outBuf_.data();
        // The fast path applies only to unscaled, non-NULL LONG or SHORT columns; every other case
        // goes through asInt64.
        if (c.scale == 0 && load<int16_t>(base + c.nullOffset) == 0) {
            if (c.type == SQL_LONG)
                return load<int32_t>(base + c.offset);
            if (c.type == SQL_SHORT)
                return load<int16_t>(base + c.offset);
        }
    }
    int64_t v = asInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw FbError::withCode(code::arithExcept, "field " + name() + " out of integer range");
    return static_cast<int32_t>(v);
}

// Returns the amount in ten-thousandths. A NULL reads as 0.
int64_t Field::asMoney() const
{
    if (isNull())
        return 0;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    int64_t v;
    int scale;
    double d;
    if (exactValue(c, p, v, scale))
        return rescale(v, scale + 4);
    if (floatValue(c, p, d))
        return std::llround(d * 10000.0);
    std::string s = asString();
    if (parseMoney(s, v))
        return v;
    throw FbError::client("field " + name() + " does not hold an amount: " + s);
}

double Field::asDouble() const
{
    if (isNull())
        return 0;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    int64_t v;
    int scale;
    double d;
    if (exactValue(c, p, v, scale))
        return scale >= 0 ? static_cast<double>(v) * static_cast<double>(pow10(scale))
                          : static_cast<double>(v) / static_cast<double>(pow10(-scale));
    if (floatValue(c, p, d))
        return d;
    if (c.type == SQL_TYPE_DATE || c.type == SQL_TIMESTAMP)
        return asDateTime();
    std::string s = asString();
    if (parseNumber(s, d))
        return d;
    throw FbError::client("field " + name() + " does not hold a number: " + s);
}

double Field::asDateTime() const
{
    if (isNull())
        return 0;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    switch (c.type) {
    case SQL_TYPE_DATE:
        // DATE gives whole days; TIMESTAMP adds the time as a fraction of a day; TIME alone gives
        // only that fraction, such as 0.5 for noon.
        return load<ISC_DATE>(p) - kSerialOffset;
    case SQL_TIMESTAMP: {
        auto ts = load<ISC_TIMESTAMP>(p);
        return (ts.timestamp_date - kSerialOffset) + static_cast<double>(ts.timestamp_time) / kTimeUnitsPerDay;
    }
    case SQL_TYPE_TIME:
        return static_cast<double>(load<ISC_TIME>(p)) / kTimeUnitsPerDay;
    default:
        break;
    }
    int64_t v;
    int scale;
    double d;
    // Numeric columns are read as their plain value through asDouble, taken as a serial.
    if (exactValue(c, p, v, scale) || floatValue(c, p, d))
        return asDouble();
    std::string s = asString();
    // Blank text reads as serial 0 instead of failing.
    if (text::trim(s).empty())
        return 0;
    if (parseDateTime(s, d))
        return d;
    throw FbError::client("field " + name() + " does not hold a date: " + s);
}

int Field::asDate() const
{
    if (isNull())
        return 0;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    // DATE and TIMESTAMP columns give the day directly. Other types go through asDateTime, and
    // floor keeps negative serials on the earlier day.
    if (c.type == SQL_TYPE_DATE)
        return load<ISC_DATE>(p) - kSerialOffset;
    if (c.type == SQL_TIMESTAMP)
        return load<ISC_TIMESTAMP>(p).timestamp_date - kSerialOffset;
    return static_cast<int>(std::floor(asDateTime()));
}

bool Field::asBoolean() const
{
    if (isNull())
        return false;
    const Column& c = s_->columns_[index_];
    // Text and blobs are true only when they read "TRUE" in any case, ignoring blanks. Other types
    // are true when their numeric value is nonzero.
    if (c.type == SQL_TEXT || c.type == SQL_VARYING || c.type == SQL_BLOB)
        return text::upperAscii(text::trim(asString())) == "TRUE";
    return asDouble() != 0;
}

// Returns the raw bytes as stored. Unlike appendString, CHAR keeps its padding and text is not
// converted from the wire encoding.
std::string Field::asBytes() const
{
    if (isNull())
        return {};
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    switch (c.type) {
    case SQL_TEXT:
        return std::string(reinterpret_cast<const char*>(p), c.length);
    case SQL_VARYING:
        return std::string(reinterpret_cast<const char*>(p) + 2, load<uint16_t>(p));
    case SQL_BLOB: {
        auto* self = const_cast<Statement*>(s_);
        Firebird::IAttachment* att = self->db_->attachment();
        Firebird::ITransaction* tra = self->activeTransaction();
        auto id = load<ISC_QUAD>(p);
        Status st;
        // The blob is read in the active transaction, in segments of up to sizeof buf bytes, until
        // the engine reports no more data.
        Firebird::IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
        st.check();
        std::string out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (st.failed())
                break;
            out.append(buf, got);
            // RESULT_NO_DATA can arrive together with the final bytes, so the append is done
            // before this check.
            if (r == Firebird::IStatus::RESULT_NO_DATA)
                break;
        }
        if (st.failed()) {
            FbError e = st.error();
            blob->release();
            throw e;
        }
        blob->close(&st);
        st.check();
        return out;
    }
    default:
        // Non-text types are formatted by asString and then converted to the wire encoding.
        return detail::toWire(asString());
    }
}

std::string Field::asString() const
{
    std::string s;
    // Builds on appendString, so a NULL gives an empty string.
    appendString(s);
    return s;
}

void Field::appendString(std::string& out) const
{
    // A NULL appends nothing, so it cannot be told apart from an empty text here.
    if (isNull())
        return;
    const Column& c = s_->columns_[index_];
    const unsigned char* p = s_->outBuf_.data() + c.offset;
    int64_t v;
    int scale;
    double d;
    switch (c.type) {
    case SQL_TEXT: {
        // CHAR is padded to its length in bytes (characters x 2 for SJIS_0208); the blanks are not text.
        std::string_view b(reinterpret_cast<const char*>(p), c.length);
        const std::size_t end = b.find_last_not_of(' ');
        // find_last_not_of gives npos for an all-blank CHAR, which then becomes empty text.
        appendFromWire(out, b.substr(0, end == std::string_view::npos ? 0 : end + 1));
        return;
    }
    case SQL_VARYING:
        appendFromWire(out, std::string_view(reinterpret_cast<const char*>(p) + 2, load<uint16_t>(p)));
        return;
    case SQL_BLOB:
        out += detail::fromWire(asBytes());
        return;
    case SQL_TYPE_DATE:
        appendDate(out, load<ISC_DATE>(p));
        return;
    case SQL_TIMESTAMP: {
        auto ts = load<ISC_TIMESTAMP>(p);
        appendDate(out, ts.timestamp_date);
        // A timestamp at exactly midnight prints only its date. Other times add " hh:mm:ss" with
        // the fractions of a second dropped.
        if (ts.timestamp_time != 0) {
            out += ' ';
            appendTime(out, ts.timestamp_time);
        }
        return;
    }
    case SQL_TYPE_TIME:
        appendTime(out, load<ISC_TIME>(p));
        return;
    case SQL_BOOLEAN:
        out += *p ? "True" : "False";
        return;
    default:
        break;
    }
    // Scaled integers print exactly, such as (1250, -2) as "12.5". Floats print in their shortest
    // round-trip form, and any other type appends nothing.
    if (exactValue(c, p, v, scale))
        appendScaled(out, v, scale);
    else if (floatValue(c, p, d))
        appendNumber(out, d);
}

} // namespace zr::fb
