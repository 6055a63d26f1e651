#include "comm/z5FileLoader.h"

#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/fb/transaction.h"
#include "platform/text.h"

#include <QDate>
#include <QDateTime>

#include <stdexcept>

namespace zr::comm {

namespace {

const QDateTime kSerialZero(QDate(1899, 12, 30), QTime(0, 0));

std::string dataTypeText(int type)
{
    switch (type) {
    case 1: return "法人";
    case 2: return "個人";
    case 3: return "医療法人";
    default: return "不明";
    }
}

// The part of a version before the point; a version not of the form major.minor counts as 0.
int majorOf(const std::string& version)
{
    const auto dot = version.find('.');
    std::int32_t major = 0;
    if (dot == std::string::npos || !text::parseInt32(version.substr(0, dot), major) ||
        !text::allDigits(version.substr(dot + 1)) || dot + 1 == version.size())
        return 0;
    return major;
}

std::string nullable(const fb::Field& f) { return f.isNull() ? std::string() : f.asString(); }
std::string number(const fb::Field& f) { return std::to_string(f.isNull() ? 0 : f.asInteger()); }

std::int32_t intOr(const std::string& s, std::int32_t def) { return text::toInt32Def(text::trim(s), def); }

void setTextOrNull(fb::Statement& s, std::string_view name, const std::string& v)
{
    if (v.empty())
        s.setNull(name);
    else
        s.setString(name, v);
}

const std::string kKindLine = "// ファイル種別: ";
const std::string kVersionLine = "// ファイルVer : ";

} // namespace

// ---------------------------------------------------------------- TBaseLoader

TBaseLoader::TBaseLoader(fb::Database& db, fb::Transaction& tx) : db_(&db), tx_(&tx) {}

TBaseLoader::~TBaseLoader() = default;

void TBaseLoader::SetDatabase(fb::Database& db) { db_ = &db; }
void TBaseLoader::SetTransaction(fb::Transaction& tx) { tx_ = &tx; }

void TBaseLoader::WriteHeader()
{
    const std::string today =
        Header.Today.empty() ? QDate::currentDate().toString("yyyy/MM/dd").toStdString() : Header.Today;
    Lines.push_back(kKindLine + FileKind);
    Lines.push_back(kVersionLine + FileVersion);
    Lines.push_back("// データ名    : " + Header.CompanyName);
    Lines.push_back("// データ種別  : " + dataTypeText(Header.DataType));
    Lines.push_back("// データVer   : " + Header.DataVersion);
    Lines.push_back("// 作成日      : " + today);
}

bool TBaseLoader::CheckHeader() const
{
    bool kind = false;
    for (const std::string& line : Lines) {
        if (line == kKindLine + FileKind)
            kind = true;
        else if (VersionCheck && line.rfind(kVersionLine, 0) == 0 &&
                 majorOf(text::trim(line.substr(kVersionLine.size()))) != majorOf(FileVersion))
            return false;
    }
    return kind;
}

std::string TBaseLoader::quoteText(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '"')
            out += "''";
        else
            out += c;
    }
    return quoted(out);
}

std::string TBaseLoader::unquoteText(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
            out += '"';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> TBaseLoader::splitLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quotedField = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quotedField) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quotedField = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quotedField = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

void TBaseLoader::loadFile(const std::string& fileName)
{
    std::string bytes;
    if (!readWholeFile(fileName, bytes))
        throw std::runtime_error("file not found: " + fileName);
    const std::string utf8 = cp932::toUtf8(bytes);
    Lines.clear();
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Lines.push_back(std::move(line));
        start = end + 1;
    }
}

void TBaseLoader::saveFile(const std::string& fileName) const
{
    std::string utf8;
    for (const std::string& line : Lines)
        utf8 += line + "\r\n";
    writeFileAtomically(fileName, cp932::fromUtf8(utf8));
}

// ---------------------------------------------------------------- TJisyoLoader

TJisyoLoader::TJisyoLoader(fb::Database& db, fb::Transaction& tx) : TBaseLoader(db, tx)
{
    FileKind = "摘要・取引先辞書設定";
    SetVersion("1.1");
}

void TJisyoLoader::SetVersion(const std::string& version)
{
    FileVersion = version;
    const bool current = version == "1.1";
    TekCategoryCode = "200";
    TekEntryCode = current ? "202" : "201";
    TorCategoryCode = "300";
    TorEntryCode = current ? "302" : "301";
}

int TJisyoLoader::CountRecords()
{
    try {
        int count = 0;
        for (const std::string& line : Lines) {
            if (line.rfind("//", 0) == 0)
                continue;
            const std::vector<std::string> f = splitLine(line);
            if (f.empty() || f[0].empty())
                continue;
            const bool tek = DictionaryChoice != 2 && (f[0] == TekCategoryCode || f[0] == TekEntryCode);
            const bool tor = DictionaryChoice != 1 && (f[0] == TorCategoryCode || f[0] == TorEntryCode);
            if (tek || tor)
                ++count;
        }
        return count;
    } catch (const std::exception&) {
        return 0;
    }
}

bool TJisyoLoader::ExportToFile(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    Lines.clear();
    fb::inTransaction(*tx_, [&] {
        WriteHeader();
        if (DictionaryChoice == 0 || DictionaryChoice == 1)
            exportDictionary(false);
        if (DictionaryChoice == 0 || DictionaryChoice == 2)
            exportDictionary(true);
    });
    saveFile(fileName);
    return true;
}

void TJisyoLoader::exportDictionary(bool partners)
{
    const std::string head = partners ? "TORDICTI" : "TEKDICTI";
    const std::string where = AllCodeSystems ? "" : " WHERE SCODE=:SCODE";
    fb::Statement s(*db_, *tx_);
    s.setSql("SELECT CREC,SCODE,SORTCODE,TEXT,MOVEMENT FROM " + head + where + " ORDER BY SCODE,SORTCODE");
    if (!AllCodeSystems)
        s.setString("SCODE", SCODE);
    s.open();
    std::string scode = "\x01";
    int category = 0;
    for (; !s.eof(); s.next()) {
        const std::string rowScode = nullable(s.field("SCODE"));
        category = rowScode == scode ? category + 1 : 1;
        scode = rowScode;
        Lines.push_back(quoted(partners ? TorCategoryCode : TekCategoryCode) + "," + number(s.field("CREC")) + "," +
                        quoted(rowScode.empty() ? " " : rowScode) + "," + std::to_string(category) + "," +
                        quoteText(nullable(s.field("TEXT"))) + "," + number(s.field("MOVEMENT")) + ",");
    }
    s.close();

    const std::string table = partners ? "TORDIC" : "TEKDIC";
    s.setSql(std::string("SELECT T.CREC,T.KANA,T.TEXT,") + (partners ? "T.TEKTEXT," : "") +
             "T.SCODE,"
             "T.KAR_KCODE,T.KAR_HCODE,T.KAR_BCODE,T.KAR_TAXCODE,K1.USERCODE AS KAR_UC_KCODE,"
             "T.KAS_KCODE,T.KAS_HCODE,T.KAS_BCODE,T.KAS_TAXCODE,K2.USERCODE AS KAS_UC_KCODE,"
             "T.WAITFLG,T.TAXOLD,T.TAXNUM,T.MOVEMENT," +
             (partners ? "0 AS HAIBUN" : "T.HAIBUN") + ",T.RTIME FROM " + table + " T INNER JOIN " + head +
             " H ON (H.CREC=T.CREC) LEFT  JOIN KAMOKUMST K1 ON (T.KAR_KCODE=K1.KCODE) "
             "LEFT  JOIN KAMOKUMST K2 ON (T.KAS_KCODE=K2.KCODE)" +
             (AllCodeSystems ? "" : " WHERE H.SCODE=:SCODE") + " ORDER BY H.SCODE,H.SORTCODE,T.KANA");
    if (!AllCodeSystems)
        s.setString("SCODE", SCODE);
    const bool user = FileVersion == "1.1";
    s.open();
    for (; !s.eof(); s.next()) {
        const std::string rowScode = nullable(s.field("SCODE"));
        std::string rtime;
        if (DictionaryChoice == 0 && !s.field("RTIME").isNull()) {
            const double serial = s.field("RTIME").asDateTime();
            rtime = kSerialZero.addMSecs(static_cast<qint64>(serial * 86400000.0 + 0.5))
                        .toString("yyyy/MM/dd HH:mm:ss")
                        .toStdString();
        }
        std::string line = quoted(partners ? TorEntryCode : TekEntryCode) + "," + number(s.field("CREC")) + "," +
                           quoted(rowScode.empty() ? " " : rowScode) + "," + quoted(nullable(s.field("KANA"))) +
                           "," + quoteText(nullable(s.field("TEXT"))) + "," +
                           (partners ? quoteText(nullable(s.field("TEKTEXT"))) : quoted("")) + ",";
        for (const char* side : {"KAR", "KAS"}) {
            const std::string p(side);
            line += quoted(nullable(s.field(user ? p + "_UC_KCODE" : p + "_KCODE"))) + "," +
                    quoted(nullable(s.field(p + "_HCODE"))) + "," + quoted(nullable(s.field(p + "_BCODE"))) + "," +
                    quoted(nullable(s.field(p + "_TAXCODE"))) + ",";
        }
        for (const char* n : {"WAITFLG", "TAXOLD", "TAXNUM", "MOVEMENT", "HAIBUN"})
            line += number(s.field(n)) + ",";
        line += quoted(rtime) + ",";
        Lines.push_back(std::move(line));
    }
    s.close();
}

bool TJisyoLoader::ImportFromFile(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    loadFile(fileName);
    if (Lines.empty() || !CheckHeader() || CountRecords() == 0)
        return false;
    fb::inTransaction(*tx_, [&] {
        if (DictionaryChoice == 0 || DictionaryChoice == 1)
            importDictionary(false);
        if (DictionaryChoice == 0 || DictionaryChoice == 2)
            importDictionary(true);
    });
    return true;
}

void TJisyoLoader::loadAccounts(const std::string& scode)
{
    Accounts.clear();
    fb::Statement s(*db_, *tx_);
    s.setSql("SELECT KCODE,USERCODE,HCODE,BCODE FROM KAMOKU_VIEW WHERE SCODE=:SCODE " +
             std::string(FileVersion == "1.1" ? "ORDER BY USERCODE,HCODE,BCODE" : "ORDER BY KCODE,HCODE,BCODE"));
    s.setString("SCODE", scode);
    s.open();
    for (; !s.eof(); s.next())
        Accounts.push_back({nullable(s.field("KCODE")), nullable(s.field("USERCODE")), nullable(s.field("HCODE")),
                            nullable(s.field("BCODE"))});
    s.close();
    loadedScode_ = scode;
}

TJisyoLoader::Side TJisyoLoader::MapAccount(const std::string& entryCode, const Side& side) const
{
    const bool internal = entryCode == "201" || entryCode == "301";
    const TKamokuCodeRec* found = nullptr;
    for (const TKamokuCodeRec& r : Accounts) {
        const std::string& key = internal ? r.KCODE : r.USERCODE;
        if (key == side.Account) {
            found = &r;
            break;
        }
        if (key > side.Account)
            break;
    }
    if (side.Account.empty() || !found)
        return {};
    Side out{found->KCODE, {}, {}};
    for (const TKamokuCodeRec& r : Accounts) {
        if (r.KCODE != found->KCODE)
            continue;
        if (!side.Sub.empty() && r.HCODE == side.Sub)
            out.Sub = side.Sub;
        if (!side.Department.empty() && r.BCODE == side.Department)
            out.Department = side.Department;
    }
    return out;
}

void TJisyoLoader::importDictionary(bool partners)
{
    const std::string head = partners ? "TORDICTI" : "TEKDICTI";
    const std::string table = partners ? "TORDIC" : "TEKDIC";
    const std::string categoryCode = partners ? TorCategoryCode : TekCategoryCode;
    fb::Statement s(*db_, *tx_);
    fb::Statement w(*db_, *tx_);
    s.setSql("DELETE FROM " + table + (AllCodeSystems ? "" : " WHERE SCODE=:SCODE"));
    if (!AllCodeSystems)
        s.setString("SCODE", SCODE);
    s.execute();
    if (AllCodeSystems) {
        s.setSql("UPDATE " + head + " SET TEXT=''");
        s.execute();
    }
    // Categories are matched by their place within the code system: number them 1, 2, ... first.
    s.setSql("SELECT CREC,SCODE FROM " + head + (AllCodeSystems ? "" : " WHERE SCODE=:SCODE") +
             " ORDER BY SCODE,SORTCODE");
    if (!AllCodeSystems)
        s.setString("SCODE", SCODE);
    w.setSql("UPDATE " + head + " SET SORTCODE=:SORTCODE WHERE CREC=:CREC");
    s.open();
    std::string scode = "\x01";
    int n = 0;
    for (; !s.eof(); s.next()) {
        const std::string rowScode = nullable(s.field("SCODE"));
        n = rowScode == scode ? n + 1 : 1;
        scode = rowScode;
        w.setInteger("SORTCODE", n);
        w.setInteger("CREC", s.field("CREC").asInteger());
        w.execute();
    }
    s.close();

    categoryMap_.clear();
    scode = "\x01";
    n = 0;
    fb::Statement ins(*db_, *tx_);
    ins.setSql(partners ? "INSERT INTO TORDIC(TEKCODE,CREC,KANA,MCODE,TEXT,TEKTEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,"
                          "KAR_BCODE,KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,"
                          "MOVEMENT,RTIME) VALUES(:TEKCODE,:CREC,:KANA,:MCODE,:TEXT,:TEKTEXT,:SCODE,:ROW,:COL,"
                          ":KAR_KCODE,:KAR_HCODE,:KAR_BCODE,:KAR_TAXCODE,:KAS_KCODE,:KAS_HCODE,:KAS_BCODE,"
                          ":KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,:MOVEMENT,:RTIME)"
                        : "INSERT INTO TEKDIC(TEKCODE,CREC,KANA,FNUM,TEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,"
                          "KAR_BCODE,KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,"
                          "MOVEMENT,HAIBUN,RTIME) VALUES(:TEKCODE,:CREC,:KANA,:FNUM,:TEXT,:SCODE,:ROW,:COL,"
                          ":KAR_KCODE,:KAR_HCODE,:KAR_BCODE,:KAR_TAXCODE,:KAS_KCODE,:KAS_HCODE,:KAS_BCODE,"
                          ":KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,:MOVEMENT,:HAIBUN,:RTIME)");
    for (const std::string& line : Lines) {
        if (line.rfind("//", 0) == 0)
            continue;
        const std::vector<std::string> f = splitLine(line);
        if (f.empty())
            continue;
        auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
        std::string lineScode = AllCodeSystems ? text::trim(at(2)) : SCODE;
        if (f[0] == categoryCode) {
            n = lineScode == scode ? n + 1 : 1;
            scode = lineScode;
            w.setSql("UPDATE " + head + " SET TEXT=:TEXT WHERE SCODE=:SCODE AND SORTCODE=:SORTCODE");
            w.setString("TEXT", unquoteText(at(4)));
            w.setString("SCODE", lineScode);
            w.setInteger("SORTCODE", n);
            w.execute();
            w.setSql("SELECT CREC FROM " + head + " WHERE SCODE=:SCODE AND SORTCODE=:SORTCODE");
            w.setString("SCODE", lineScode);
            w.setInteger("SORTCODE", n);
            w.open();
            categoryMap_[at(1) + "-" + lineScode] = w.eof() ? 0 : w.field("CREC").asInteger();
            w.close();
            continue;
        }
        const bool entry = partners ? (f[0] == "301" || f[0] == "302") : (f[0] == "201" || f[0] == "202");
        if (!entry)
            continue;
        const auto mapped = categoryMap_.find(at(1) + "-" + lineScode);
        if (mapped == categoryMap_.end() || mapped->second < 1)
            continue;
        if (lineScode != loadedScode_)
            loadAccounts(lineScode);
        const Side kar = MapAccount(f[0], {at(6), at(7), at(8)});
        const Side kas = MapAccount(f[0], {at(10), at(11), at(12)});
        ins.setInteger("TEKCODE", 0);
        ins.setInteger(partners ? "MCODE" : "FNUM", 0);
        ins.setInteger("ROW", 0);
        ins.setInteger("COL", 0);
        ins.setInteger("CREC", mapped->second);
        ins.setString("KANA", at(3));
        ins.setString("TEXT", unquoteText(at(4)));
        if (partners)
            ins.setString("TEKTEXT", unquoteText(at(5)));
        ins.setString("SCODE", lineScode);
        setTextOrNull(ins, "KAR_KCODE", kar.Account);
        setTextOrNull(ins, "KAR_HCODE", kar.Sub);
        setTextOrNull(ins, "KAR_BCODE", kar.Department);
        ins.setInteger("KAR_TAXCODE", intOr(at(9), 910));
        setTextOrNull(ins, "KAS_KCODE", kas.Account);
        setTextOrNull(ins, "KAS_HCODE", kas.Sub);
        setTextOrNull(ins, "KAS_BCODE", kas.Department);
        ins.setInteger("KAS_TAXCODE", intOr(at(13), 910));
        ins.setInteger("WAITFLG", intOr(at(14), 0));
        ins.setInteger("TAXOLD", intOr(at(15), 0));
        ins.setInteger("TAXNUM", intOr(at(16), 0));
        ins.setInteger("MOVEMENT", intOr(at(17), 0));
        if (!partners)
            ins.setInteger("HAIBUN", intOr(at(18), 0));
        const std::string rtime = text::trim(at(19));
        if (rtime.empty()) {
            ins.setNull("RTIME");
        } else {
            QDateTime when = QDateTime::fromString(QString::fromStdString(rtime), "yyyy/MM/dd HH:mm:ss");
            if (!when.isValid())
                when = QDateTime::currentDateTime();
            ins.setDateTime("RTIME", static_cast<double>(kSerialZero.msecsTo(when)) / 86400000.0);
        }
        ins.execute();
    }
}

} // namespace zr::comm
