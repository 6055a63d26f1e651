// The writer of the analysis dump: file, frame, value literals and the engine over the sections of
// WebDbSqlDumpSections.cpp, with the hand-written sections.
#include "comm/WebDbSqlDump.h"

#include "data/uAccDM.h"
#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace zr {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";
const std::string kSeparator = "-- " + std::string(46, '=');

// Serials of 1970-01-01 and 2038-01-01 (days since 1899-12-30): the bounds of the service's date-times.
constexpr double kLowBound = 25569.0;
constexpr double kHighBound = 50406.0;

// The default colours of the desktop's scheme by system colour index (scroll bar … menu bar), as
// red × 65536 + green × 256 + blue. A system colour stored in a setting is written as its default.
constexpr std::int32_t kDefaultSystemColors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
    0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54,
    0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF,
    0xF0F0F0,
};

std::string sqlQuoted(std::string_view text) {
    return "'" + TWebDbSqlDump::EscapeSqlQuote(text) + "'";
}

// A bounded date or date-time literal: NULL, the text, or one of the two bounds.
std::string boundedLiteral(bool isNull, const std::string& text, double serial, bool withTime) {
    if (isNull)
        return withTime ? "'0000-00-00 00:00:00'" : "'0000-00-00'";
    if (serial <= kLowBound)
        return withTime ? "'1970-01-02 00:00:00'" : "'1970-01-02'";
    if (serial >= kHighBound)
        return withTime ? "'2038-01-01 00:00:00'" : "'2038-01-01'";
    return "'" + text + "'";
}

std::string intText(const fb::Field& f) {
    const std::string s = f.asString();
    std::int64_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    auto r = std::from_chars(first, last, v);
    if (first == last || r.ec != std::errc() || r.ptr != last || v < INT32_MIN || v > INT32_MAX)
        return "0";
    return std::to_string(v);
}

std::string elapsedText(TDateTime start, TDateTime end) {
    long secs = std::lround((end - start) * 86400.0);
    if (secs < 0)
        secs = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}

std::string dateLiteral(TDate serial) {
    return "'" + date::format("yyyy/mm/dd", serial) + "'";
}

} // namespace

// ---- the file ----------------------------------------------------------------------------------

// Buffered writing of the dump file: the text gathers in memory (rows are built in place there) and
// goes to the file in pieces of 256 KiB; every failure of the file system is an error with its reason.
class TWebDbSqlDump::Writer {
public:
    explicit Writer(std::FILE* f) : f_(f) {
        std::setvbuf(f_, nullptr, _IONBF, 0);
        text_.reserve(kPiece + (1 << 16));
    }
    ~Writer() {
        if (f_)
            std::fclose(f_);
    }
    // The text not yet written; a row is appended to it in place, then flushIfFull.
    std::string& text() { return text_; }
    void flushIfFull() {
        if (text_.size() >= kPiece)
            flush();
    }
    void put(std::string_view s) {
        text_.append(s);
        flushIfFull();
    }
    void line(std::string_view s = {}) {
        text_.append(s);
        text_.append(kCrLf);
        flushIfFull();
    }
    void close() {
        std::FILE* f = f_;
        try {
            flush();
        } catch (...) {
            f_ = nullptr;
            std::fclose(f);
            throw;
        }
        f_ = nullptr;
        if (std::fclose(f) != 0)
            throw std::system_error(errno, std::generic_category(), "SQLDump write");
    }

private:
    static constexpr std::size_t kPiece = 1 << 18;
    void flush() {
        if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), f_) != text_.size())
            throw std::system_error(errno, std::generic_category(), "SQLDump write");
        text_.clear();
    }
    std::FILE* f_;
    std::string text_;
};

TWebDbSqlDump::TWebDbSqlDump() {
    TableScriptPath = QString::fromStdString(SysDef.BaseFolder + "/init/velmora_empty_data.sql");
    IndexScriptPath = QString::fromStdString(SysDef.BaseFolder + "/init/velmora_empty_index.sql");
    DumpFile = QString::fromStdString(SysDef.TempFolder + "/CorvelVelmora_Sql/") + DumpFileName;
    JobLevel = AccInf.DATATYPE == 3 ? 1200 : 200;
}

TWebDbSqlDump::~TWebDbSqlDump() = default;

bool DumpFrom802(std::int32_t major, std::int32_t minor, std::int32_t revision) {
    return major > 8 || (major == 8 && minor > 0) || (major == 8 && minor == 0 && revision >= 2);
}

bool TWebDbSqlDump::WriteDump() {
    if (DatabaseName.isEmpty())
        return false;
    const TDateTime started = date::now();
    JobLevel = AccInf.DATATYPE == 3 ? 1200 : 200;

    const std::string path = DumpFile.toStdString();
    const auto inUse = [&] { return std::runtime_error("\r\"" + path + "\"が使用中です。"); };
    std::error_code ec;
    const fs::path file(path);
    if (fs::exists(fs::symlink_status(file, ec)) && !fs::remove(file, ec))
        throw inUse();
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw inUse();

    Writer out(f);
    try {
        writeFile(out, date::format("yyyy/mm/dd hh:nn:ss", started));
        out.line();
        out.line("--   Created Time: " + elapsedText(started, date::now()));
        out.close();
        return true;
    } catch (const std::exception& e) {
        // The file keeps what was written; the caller removes it.
        try {
            out.close();
        } catch (const std::exception&) {
        }
        uAccFunction::ShowErrorDetail("SQLDumpファイルの作成に失敗しました。", e.what());
        return false;
    }
}

void TWebDbSqlDump::writeFile(Writer& out, const std::string& started) {
    const std::string path = DumpFile.toStdString();
    const std::string name = DatabaseName.toStdString();
    std::string version = SysDef.DataVersion;
    if (version.empty())
        version = std::to_string(AccInf.VerMajor) + "." + std::to_string(AccInf.VerMinor1) + "." +
                  std::to_string(AccInf.VerMinor2);
    out.line("-- ");
    out.line("-- Web Velmora DataBase Dump");
    out.line("--   Application     : " + SysDef.AppTitle + " (" + SysDef.AppVersionText + ")");
    out.line("--   DataBase Version: " + version);
    out.line("--   Creation File   : " + path);
    out.line("--   Creation Date   : " + started);
    out.line("--   mysql importline: mysql.exe -u root < \"" + path + "\"");
    out.line("-- ");
    out.line();
    out.line("DROP DATABASE /*!32312 IF EXISTS*/ `" + name + "`;");
    out.line("CREATE DATABASE /*!32312 IF NOT EXISTS*/ `" + name +
             "` /*!40100 DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci */;");
    out.line("USE `" + name + "`;");
    out.line();
    out.line(kSeparator);
    out.line("--  Table Create");
    out.line(kSeparator);
    out.line();
    copyScript(out, TableScriptPath);
    out.line();
    out.line(kSeparator);
    out.line("--  ZaimuData Area");
    out.line(kSeparator);
    out.line();
    writeSections(out);
    out.line(kSeparator);
    out.line("--  Index Create");
    out.line(kSeparator);
    out.line();
    copyScript(out, IndexScriptPath);
    out.line();
}

// The script's lines as they are, each ended with CR LF.
void TWebDbSqlDump::copyScript(Writer& out, const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in)
        throw std::runtime_error("\"" + path.toStdString() + "\" を開けません。");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("\"" + path.toStdString() + "\" を読めません。");
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::size_t stop = end > at && text[end - 1] == '\r' ? end - 1 : end;
        out.line(std::string_view(text).substr(at, stop - at));
        at = end + 1;
    }
}

// ---- value helpers -----------------------------------------------------------------------------

namespace {

// The escape of each byte the service's loader reads specially, none for the others; the table is
// read once per byte (a set searched per byte cost a library call each).
struct EscapeTable {
    char code[256] = {};
    constexpr EscapeTable() {
        code[static_cast<unsigned char>('\\')] = '\\';
        code[static_cast<unsigned char>('\'')] = '\'';
        code[0] = '0';
        code[static_cast<unsigned char>('\n')] = 'n';
        code[static_cast<unsigned char>('\r')] = 'r';
        code[0x1A] = 'Z';
    }
};
constexpr EscapeTable kEscape;

// The place of the first byte of text from 'from' on that needs an escape, or text.size().
std::size_t firstToEscape(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (kEscape.code[static_cast<unsigned char>(text[i])])
            return i;
    return text.size();
}

// text appended to out with each special byte escaped by a backslash.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t at = firstToEscape(text); at < text.size(); at = firstToEscape(text, done)) {
        out.append(text.substr(done, at - done));
        out += '\\';
        out += kEscape.code[static_cast<unsigned char>(text[at])];
        done = at + 1;
    }
    out.append(text.substr(done));
}

} // namespace

std::string TWebDbSqlDump::EscapeSqlQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

// Our text is UTF-8 already (the database layer converts from the data set's code page).
std::string TWebDbSqlDump::EncodeDumpLine(std::string_view line) {
    return std::string(line);
}

std::string TWebDbSqlDump::ColorToDumpInt(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    const std::uint32_t high = c & 0xFF000000u;
    if (high == 0x80000000u || high == 0xFF000000u) {
        const std::uint32_t index = c & 0xFFu;
        const std::int32_t rgb = index < std::size(kDefaultSystemColors) ? kDefaultSystemColors[index] : 0;
        return std::to_string(rgb);
    }
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return std::to_string(r * 65536 + g * 256 + b);
}

std::string TWebDbSqlDump::FieldToSqlLiteral(const fb::Field& column, std::string_view kind) {
    const std::string k = text::upperAscii(kind);
    const bool isNull = column.isNull();
    if (k == "STR")
        return isNull ? "null" : sqlQuoted(column.asString());
    if (k == "DATETIME" || k == "DATE")
        return boundedLiteral(isNull, isNull ? std::string() : column.asString(),
                              isNull ? 0.0 : column.asDateTime(), k == "DATETIME");
    return isNull ? "null" : column.asString();
}

std::string TWebDbSqlDump::DateToSqlLiteral(std::string_view kind, TDateTime value) {
    const std::string k = text::upperAscii(kind);
    if (k == "DATETIME")
        return boundedLiteral(false, date::format("yyyy-mm-dd hh:nn:ss", value), value, true);
    if (k == "DATE")
        return boundedLiteral(false, date::format("yyyy-mm-dd", value), value, false);
    return "'0000-00-00'";
}

// ---- the sections ------------------------------------------------------------------------------

namespace {

// A value of the list with its column's place in the current query.
struct BoundValue {
    const TDumpValue* value;
    unsigned index = 0;
    bool timestamp = false;
};

// The text of a column as this program shows values, appended: a TIMESTAMP keeps its time part at
// midnight too.
void appendColumnText(std::string& row, const fb::Field& f, bool timestamp) {
    const std::size_t at = row.size();
    f.appendString(row);
    if (timestamp && row.size() - at == 10)
        row += " 00:00:00";
}

// The column's text escaped between apostrophes.
void appendQuoted(std::string& row, const fb::Field& f, bool timestamp) {
    row += '\'';
    const std::size_t at = row.size();
    appendColumnText(row, f, timestamp);
    if (firstToEscape(row, at) < row.size()) {
        const std::string text = row.substr(at);
        row.resize(at);
        appendEscaped(row, text);
    }
    row += '\'';
}

void appendValue(std::string& row, const BoundValue& b, const fb::Statement& q, long rowNumber) {
    const TDumpValue& v = *b.value;
    switch (v.form) {
    case TDumpForm::RowNumber: {
        char digits[24];
        row.append(digits, std::to_chars(digits, digits + sizeof digits, rowNumber).ptr);
        return;
    }
    case TDumpForm::Fixed:
        row += v.text;
        return;
    default:
        break;
    }
    const fb::Field f = q.field(b.index);
    const bool isNull = f.isNull();
    switch (v.form) {
    case TDumpForm::Plain:
    case TDumpForm::Number:
        if (isNull)
            row += "null";
        else
            appendColumnText(row, f, b.timestamp);
        break;
    case TDumpForm::Quoted:
        if (isNull)
            row += "''";
        else
            appendQuoted(row, f, b.timestamp);
        break;
    case TDumpForm::Str:
        if (isNull)
            row += "null";
        else
            appendQuoted(row, f, b.timestamp);
        break;
    case TDumpForm::DateTime: {
        // boundedLiteral with the text only where it is written.
        const double serial = isNull ? 0.0 : f.asDateTime();
        if (isNull || serial <= kLowBound || serial >= kHighBound) {
            row += boundedLiteral(isNull, std::string(), serial, true);
        } else {
            row += '\'';
            appendColumnText(row, f, b.timestamp);
            row += '\'';
        }
        break;
    }
    case TDumpForm::IntText:
        row += intText(f);
        break;
    case TDumpForm::ChartType: {
        const std::int32_t t = f.asInteger();
        row += t == 2 || t == 5 ? "2" : t == 3 || t == 4 ? "3" : "0";
        break;
    }
    case TDumpForm::Color:
        row += TWebDbSqlDump::ColorToDumpInt(f.asInteger());
        break;
    default:
        break;
    }
}

} // namespace

void TWebDbSqlDump::loadTimestampColumns(fb::Statement& q) {
    timestampColumns_.clear();
    q.setSql("SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME)\n"
             "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
             "WHERE F.RDB$FIELD_TYPE = 35 AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0");
    for (q.open(); !q.eof(); q.next())
        timestampColumns_.push_back(q.field(0u).asString());
    q.close();
    std::sort(timestampColumns_.begin(), timestampColumns_.end());
}

void TWebDbSqlDump::writeSections(Writer& out) {
    TDumpVariant v;
    v.medical = AccInf.DATATYPE == 3;
    v.from802 = DumpFrom802(AccInf.VerMajor, AccInf.VerMinor1, AccInf.VerMinor2);
    const TDate previous = AccInf.zKISHU != 0 ? AccInf.zKISHU : uAccDateCmp::IncMonthEx(-12, AccInf.KISHU);
    const TDate secondPrevious = AccInf.zzKISHU != 0 ? AccInf.zzKISHU : uAccDateCmp::IncMonthEx(-12, previous);
    v.previousStart = dateLiteral(previous);
    v.secondPreviousStart = dateLiteral(secondPrevious);
    const std::vector<TDumpSection> sections = DumpSections(v);

    if (!DM)
        throw std::runtime_error("no data module");
    TransactionWasActive = DM->IBTransactionDAT.active();
    fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    // Only a transaction started here is committed, or rolled back when a section fails.
    fb::inTransaction(DM->IBTransactionDAT, q, [&] {
        loadTimestampColumns(q);
        for (const auto& s : sections)
            writeSection(out, q, s, v);
        q.close();
    });
}

void TWebDbSqlDump::writeSection(Writer& out, fb::Statement& q, const TDumpSection& s, const TDumpVariant& v) {
    out.line("DELETE FROM " + s.table + ";");
    switch (s.kind) {
    case TDumpSectionKind::AccVersion:
        for (const auto& h : s.head)
            out.line(h);
        out.line(EncodeDumpLine("(0,0,0," + DateToSqlLiteral("DATETIME", date::now()) + ");"));
        return;
    case TDumpSectionKind::BudgetRules:
        if (v.from802)
            writeBudgetRules(out, q, s);
        out.line();
        return;
    case TDumpSectionKind::AccountGroups:
        writeAccountGroups(out, q, s, v);
        return;
    case TDumpSectionKind::JobControl:
        if (!v.from802)
            return;
        break;
    default:
        if (s.from802 && !v.from802) {
            out.line();
            return;
        }
        break;
    }
    q.setSql(DumpSectionQuery(s));
    if (q.hasParam("AGROUP"))
        q.setString("AGROUP", "経営ベルモラ");
    if (q.hasParam("LEVELNO"))
        q.setInteger("LEVELNO", JobLevel);
    long rowNumber = 0;
    const long rows = writeRows(out, q, s, s.values, 0, rowNumber);
    if (rows == 0 && s.kind == TDumpSectionKind::ChartInf)
        out.put(EncodeDumpLine("INSERT INTO CHARTINF VALUES"
                               "(100009999,0,0,0,0,16777215,0,3,2,255,16776960,16711680,65535,20,0,0,0,0,0,0);"));
    out.line();
    if (s.kind == TDumpSectionKind::AccReg)
        writeAccRegRows(out);
}

long TWebDbSqlDump::writeRows(Writer& out, fb::Statement& q, const TDumpSection& s,
                              const std::vector<TDumpValue>& values, int limit, long& rowNumber) {
    const std::string table = s.from.empty() ? s.table : s.from;
    q.open();
    if (q.eof()) {
        q.close();
        return 0;
    }
    std::vector<BoundValue> bound;
    bound.reserve(values.size());
    for (const auto& v : values) {
        BoundValue b{&v};
        if (v.form != TDumpForm::RowNumber && v.form != TDumpForm::Fixed) {
            bool found = false;
            for (unsigned i = 0; i < q.fieldCount() && !found; ++i)
                if (q.field(i).name() == v.text) {
                    b.index = i;
                    found = true;
                }
            if (!found)
                throw std::runtime_error("column " + v.text + " missing in the query of " + s.table);
            b.timestamp = std::binary_search(timestampColumns_.begin(), timestampColumns_.end(),
                                             table + "." + v.text);
        }
        bound.push_back(b);
    }
    const auto head = [&] {
        if (s.head.empty())
            out.line("INSERT INTO " + s.table + " VALUES");
        for (const auto& h : s.head)
            out.line(h);
    };
    head();
    // Each row is built straight into the writer's text (EncodeDumpLine leaves text as it is); a row
    // that fails half-way is taken back out, so the file ends at the last whole row.
    std::string& text = out.text();
    long written = 0;
    for (;;) {
        ++rowNumber;
        ++written;
        const std::size_t rowStart = text.size();
        try {
            text += '(';
            for (std::size_t i = 0; i < bound.size(); ++i) {
                if (i)
                    text += ',';
                appendValue(text, bound[i], q, rowNumber);
            }
            text += ')';
        } catch (...) {
            text.resize(rowStart);
            throw;
        }
        out.flushIfFull();
        if (limit > 0 && written >= limit)
            break;
        if (!q.next())
            break;
        if (s.batched && written % BatchSize == 0) {
            out.put(";");
            out.line();
            head();
        } else {
            out.put(",");
        }
    }
    out.put(";");
    q.close();
    return written;
}

// The operator's settings the service reads, as fixed rows after the data set's own.
void TWebDbSqlDump::writeAccRegRows(Writer& out) {
    const auto flag = [](std::int32_t value, int n) { return (value >> (n - 1)) & 1; };
    struct Row {
        const char* group;
        const char* key;
        bool text;
        std::int32_t number;
        std::string value;
    };
    const TSystemDef& d = SysDef;
    const char* env = "環境設定";
    const char* kessan = "決算書";
    const Row rows[] = {
        {env, "証憑列表示区分", false, flag(d.Reserve4, 3), {}},
        {env, "支店毎連番表示区分", false, flag(d.Reserve4, 4), {}},
        {env, "３期比較年度出力順区分", false, flag(d.Reserve4, 11), {}},
        {env, "部門帳票２行印刷区分", false, d.SwkLine, {}},
        {env, "税額参考印刷区分", false, d.Reserve1, {}},
        {env, "元帳最終取引残高印刷区分", false, d.MotochoZandaka, {}},
        {env, "元帳タイトル科目名称出力区分", false, d.MotochoTitleKbn, {}},
        {env, "両面印刷罫線出力区分", false, d.UramenKeisen, {}},
        {env, "インデックス出力区分", false, d.MotochoFusen, {}},
        {env, "名称金額出力区分", false, d.KingakuPlus, {}},
        {env, "試算表集計区分印刷区分", false, d.SisanSyukeiKbn, {}},
        {env, "貸借対照表集計期間印刷区分", false, d.SisanKikanKbn, {}},
        {env, "負債の部改ページ区分", false, d.SisanBSKaiPage, {}},
        {env, "試算表タイトル変更区分", false, d.SisanTitleKbn, {}},
        {env, "試算表タイトル", true, 0, d.SisanTitle},
        {env, "２期試算表タイトル", true, 0, d.Sisan2KiTitle},
        {env, "試算表貸借対照表", true, 0, d.StatementTitles[0][0]},
        {env, "試算表資産の部", true, 0, d.StatementTitles[1][0]},
        {env, "試算表負債・純資産の部", true, 0, d.StatementTitles[2][0]},
        {env, "試算表損益計算書", true, 0, d.StatementTitles[3][0]},
        {env, "試算表販売費・一般管理費", true, 0, std::string()},
        {kessan, "損失金額△区分", false, d.SankakuPlus, {}},
        {kessan, "残高０円科目出力区分", false, d.ZeroPrint, {}},
        {kessan, "負債の部改ページ区分", false, flag(d.Reserve2, 1), {}},
        {kessan, "外枠可変区分", false, flag(d.Reserve2, 2), {}},
    };
    for (const Row& r : rows) {
        const std::string value = r.text ? sqlQuoted(r.value) : std::to_string(r.number);
        out.line(EncodeDumpLine(std::string("INSERT INTO ACCREG VALUES('") + r.group + "','" + r.key + "','" +
                                (r.text ? "文字" : "整数") + "'," + value + ",'');"));
    }
}

void TWebDbSqlDump::writeBudgetRules(Writer& out, fb::Statement& q, const TDumpSection& s) {
    q.setSql("SELECT COUNT(FKOMOKU) AS RECCNT\nFROM AOPRO_YOSAN_KIHONRULE");
    q.open();
    const std::int64_t count = q.eof() ? 0 : q.field(0u).asInt64();
    q.close();
    if (count == 0) {
        // The defaults go in with a transaction of their own, committed, so that they stay in the data
        // set without committing anything of the caller's.
        fb::Transaction seed(DM->IBDatabaseDAT);
        fb::Statement ins(DM->IBDatabaseDAT, seed);
        fb::inTransaction(seed, ins, [&] {
            const std::string head = "INSERT INTO AOPRO_YOSAN_KIHONRULE(FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,"
                                     "FHIZUKE,FKINGAKU) VALUES";
            for (const char* values : {"('売上債権',1,'現金',100.0,0,'','1899/12/31',0)",
                                       "('売上債権',2,'掛',0.0,2,'','1899/12/31',0)",
                                       "('売上債権',3,'手形',0.0,2,'','1899/12/31',0)",
                                       "('仕入債務',1,'現金',100,0.0,'','1899/12/31',0)",
                                       "('仕入債務',2,'掛',0.0,2,'','1899/12/31',0)",
                                       "('仕入債務',3,'手形',0.0,2,'','1899/12/31',0)"}) {
                ins.setSql(head + values);
                ins.execute();
            }
        });
    }
    long fid = 0;
    const auto group = [&](const std::string& where, const std::string& orderBy, int limit) {
        TDumpSection g = s;
        g.where = where;
        g.orderBy = orderBy;
        q.setSql(DumpSectionQuery(g));
        if (writeRows(out, q, g, g.values, limit, fid) > 0)
            out.line();
    };
    group("(FKOMOKU<>'納税')AND(FKOMOKU<>'その他')", "FKOMOKU,FROW", 0);
    out.line(EncodeDumpLine("DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='売上債権') AND (FKBN='設定単位');"));
    out.line(EncodeDumpLine("DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='仕入債務') AND (FKBN='設定単位');"));
    out.line(EncodeDumpLine("DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='未払金／未払費用');"));
    group("FKOMOKU='納税'", "FKOMOKU,FHIZUKE,FROW", 10);
    group("FKOMOKU='その他'", "FKOMOKU,FHIZUKE,FROW", 10);
}

void TWebDbSqlDump::writeAccountGroups(Writer& out, fb::Statement& q, const TDumpSection& s, const TDumpVariant& v) {
    out.line();
    if (v.from802) {
        q.setSql(DumpSectionQuery(s));
        long rowNumber = 0;
        writeRows(out, q, s, s.values, 0, rowNumber);
    }
    out.line(EncodeDumpLine("DELETE FROM KAMOKU_KOSEI_GROUP WHERE (FGNAME='未払金／未払費用');"));
}

} // namespace zr
