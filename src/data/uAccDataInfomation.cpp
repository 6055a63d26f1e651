/*
 * Builds the summary record of an accounting data set (TDataInfomationRec) from three places: the
 * data set's own database (ACCDEF1, ACCVERSION and the branch and department masters), the status
 * file beside it with its DATASTS and DATAINFO sections, and the DATALIST or DATALIST_EX table of
 * the system database for data places 1 and 2. ReadIniFile chooses the source by DataPlaceKbn, and
 * the status-file writers act only where writesHere allows. WriteServerIniFile edits a server's
 * status file through a copy in the private work folder. The shared-data methods copy the database
 * and its status file between a shared and a local folder and mark each step in both status files,
 * while the admission checks connect, ask and always disconnect. The member records DataInfo and
 * MessageInfo are overwritten by several of these methods, so their contents are only as fresh as
 * the last call.
 */
#include "data/uAccDataInfomation.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccModes.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "data/uAccSitenList.h"
#include "data/z5AppInfo.h"
#include "platform/atomic_file.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <filesystem>
#include <map>

namespace zr {

namespace {

namespace fs = std::filesystem;

// Section of the status file holding the use and share status of the data set.
const char kDataSts[] = "DATASTS";
// Section holding the data set's summary.
const char kDataInfoSec[] = "DATAINFO";
// Firebird status code that GetDataInfoRec passes back to its caller instead of showing it.
constexpr std::int32_t kDynamicSqlError = 335544569;

// Thrown by GetKyoyuData when the shared copy is marked with STATUS 10 and the call is not silent.
const char kDamagedText[] = "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
                            "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
// Thrown by GetKyoyuData when the shared folder is not a reachable directory and the call is not
// silent.
const char kUnreachableText[] = "共有サーバーが起動していない、接続が切断されている \r"
                                "または 共有サーバー上のデータ領域が削除された可能性があります。\r処理を中止します。";

using paths::joinPath;
using text::upperAscii;

// A decimal integer with an optional sign, else the default.
std::int32_t lenientInt(const std::string& text, std::int32_t def) {
    // For example "-12" gives -12, "" or "+" or "1a" or " 5" give the default, "2147483648" gives
    // the default and "-2147483648" gives INT32_MIN, since the loop lets a magnitude of 2147483648
    // through and the last check sorts out the sign.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return def;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return def;
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL)
            return def;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX)
        return def;
    return static_cast<std::int32_t>(v);
}

// The "major.minor.minor" form used for VERSION1 and for the version comparisons, such as
// "12.0.0".
std::string versionText(std::int32_t a, std::int32_t b, std::int32_t c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

// A date serial of 0 becomes an empty text rather than a formatted date.
std::string dateText(fb::Statement& q, const char* column) {
    const int serial = q.field(column).asDate();
    return serial == 0 ? std::string() : FormatAccDate(serial);
}

// One section of the status file, its keys folded to upper case, read in one go.
class SectionValues {
public:
    // Reads the whole section once; an IniError leaves whole_ false, and every later lookup then
    // asks the file key by key.
    SectionValues(const IniFile& ini, const std::string& section) : ini_(ini), section_(section) {
        try {
            for (const auto& line : ini.sectionValues(section)) {
                const auto eq = line.find('=');
                // The map keeps the first of two keys that fold to the same upper-case text.
                values_.emplace(upperAscii(line.substr(0, eq)), line.substr(eq + 1));
            }
            whole_ = true;
        } catch (const IniError& e) {
            // A value that is no CP932 text: every other key is still read on its own.
            logPassedOver(lcData(), "status file value that is no CP932 text", e);
        }
    }
    // In whole mode the lookup ignores letter case through the folded keys; in fallback mode a key
    // that fails to read gives the default.
    std::string text(const std::string& key, const std::string& def) const {
        if (!whole_) {
            try {
                return ini_.readString(section_, key, def);
            } catch (const IniError&) {
                return def;
            }
        }
        const auto it = values_.find(upperAscii(key));
        return it == values_.end() ? def : it->second;
    }
    // A missing key reads as empty text and so as the default, as does any text lenientInt
    // rejects.
    std::int32_t integer(const std::string& key, std::int32_t def) const { return lenientInt(text(key, ""), def); }

private:
    // Referenced, not copied: the IniFile must outlive this object, as it does in readStatusFile.
    const IniFile& ini_;
    std::string section_;
    std::map<std::string, std::string> values_;
    bool whole_ = false;
};

// Missing STATUS and SHARE_STATUS keys read as 1, every other missing number as 0.
void readStatusFile(const std::string& path, TDataInfomationRec& Rec) {
    const IniFile ini(path);
    const SectionValues sts(ini, kDataSts);
    Rec.STATUS = static_cast<byte>(sts.integer("STATUS", 1));
    Rec.OPCODE = sts.integer("OPCODE", 0);
    Rec.OPERATOR = sts.text("OPERATOR", "");
    Rec.SHARE_STATUS = static_cast<byte>(sts.integer("SHARE_STATUS", 1));
    Rec.SHARE_OPCODE = sts.integer("SHARE_OPCODE", 0);
    Rec.SHARE_OPERATOR = sts.text("SHARE_OPERATOR", "");
    Rec.UPDATE_LOCK = sts.integer("UPDATE_LOCK", 0);
    Rec.READ_ONLY = sts.integer("READ_ONLY", 0);

    const SectionValues info(ini, kDataInfoSec);
    Rec.DATALISTNAME = info.text("DATALISTNAME", "");
    Rec.CODE = info.text("CODE", "");
    Rec.DATAKBN = info.integer("DATAKBN", 0);
    Rec.CODEKBN = info.integer("CODEKBN", 0);
    Rec.SHOUGOU = info.text("SHOUGOU", "");
    Rec.KANA = info.text("KANA", "");
    Rec.NENDO = info.integer("NENDO", 0);
    Rec.KISHU = info.text("KISHU", "");
    Rec.KIMATU = info.text("KIMATU", "");
    Rec.TANTO = info.integer("TANTO", 0);
    Rec.SITEN = info.integer("SITEN", 0);
    Rec.SITENCNT = info.integer("SITENCNT", 0);
    Rec.BUMON = info.integer("BUMON", 0);
    Rec.BUMONCNT = info.integer("BUMONCNT", 0);
    Rec.SIWAKE = info.integer("SIWAKE", 0);
    Rec.TOTALSIWAKE = info.integer("TOTALSIWAKE", 0);
    std::vector<std::string> parts;
    const std::string version = info.text("VERSION1", "0.0.0");
    for (std::size_t from = 0;;) {
        const auto dot = version.find('.', from);
        parts.push_back(version.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    Rec.VerMajor = lenientInt(parts[0], 0);
    Rec.VerMinor1 = lenientInt(parts[1], 0);
    Rec.VerMinor2 = lenientInt(parts[2], 0);
    Rec.VERSION2 = info.text("VERSION2", "");
    Rec.GASSANKBN = static_cast<byte>(info.integer("GASSANKBN", 0));
    Rec.USEMYNUMBER = info.integer("USEMYNUMBER", 0);
    Rec.CLOUD_SHARE = static_cast<byte>(info.integer("CLOUD_SHARE", 0));
    // An empty list name falls back to the trade name.
    if (Rec.DATALISTNAME.empty())
        Rec.DATALISTNAME = Rec.SHOUGOU;
}

// Each key from the application info replaces the TSeihinRegKeys default only when it is
// non-empty.
TSeihinRegKeys regKeysOfAppInfo() {
    TSeihinRegKeys keys;
    const auto& info = z5AppInfo::AppInfo;
    if (!info.RegKey.empty())
        keys.Application = info.RegKey;
    if (!info.ZaimuRegKey.empty())
        keys.Zaimu = info.ZaimuRegKey;
    if (!info.VelmoraRegKey.empty())
        keys.Velmora = info.VelmoraRegKey;
    if (!info.ZuvevedoRegKey.empty())
        keys.Zuvevedo = info.ZuvevedoRegKey;
    return keys;
}

// A folder counts as local when GetUNCPath returns it unchanged.
bool isLocalPath(const std::string& folder) { return uAccFunction2::GetUNCPath(folder) == folder; }

// Every method that needs the data module throws here when DM has not been created.
TDM& dm() {
    if (!DM)
        throw std::runtime_error("the data module is not created");
    return *DM;
}

} // namespace

// The version list is filled once at construction; GetVersionName only searches it.
TDataInfomation::TDataInfomation() : SeihinVersionList(regKeysOfAppInfo()) {
    SeihinVersionList.Execute(0);
    ClearDataInfoRec(DataInfo);
    InitMessage2InfoRec(2, MessageInfo);
}

void TDataInfomation::ClearDataInfoRec(TDataInfomationRec& Rec) { Rec = TDataInfomationRec{}; }

std::string TDataInfomation::StatusFileName(const std::string& Folder) { return joinPath(Folder, StatusIniFileName); }

// The name starts as "major.minor", for example "11.2"; major 0 with a minor above 0 becomes 評価版,
// otherwise the first matching list entry replaces it.
void TDataInfomation::GetVersionName(std::int32_t Major, std::int32_t Minor, std::string& Name) const {
    Name = std::to_string(Major) + "." + std::to_string(Minor);
    if (Major == 0 && Minor > 0) {
        Name = "評価版";
        return;
    }
    for (const auto& v : SeihinVersionList.Versions)
        if (v.Major == Major && v.Minor == Minor) {
            Name = v.Name;
            return;
        }
}

// ---- reading the connected data set ----------------------------------------------------------------

std::int32_t TDataInfomation::GetDataInfoRec(TDataInfomationRec& Rec) {
    // Cleared first so that a failed read leaves an empty record.
    ClearDataInfoRec(Rec);
    TDM& d = dm();
    // The connection and transaction states are noted so that only what this call opened is ended
    // by it.
    const bool wasConnected = d.IBDatabaseDAT.connected();
    bool started = false;
    static const char kMessage[] = "基本情報の取得に失敗しました。\r(iniファイル)";
    try {
        if (!wasConnected)
            d.IBDatabaseDAT.connect();
        started = !d.IBTransactionDAT.active();
        if (started)
            d.IBTransactionDAT.start();
        fb::Statement& q = d.IBQACC1;
        q.setSql("SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK\n"
                 "FROM ACCDEF1\nWHERE REC=1");
        // Every REC 1 row overwrites the fields, so the last one wins and no row leaves the
        // cleared values.
        for (q.open(); !q.eof(); q.next()) {
            Rec.DATALISTNAME = q.field("ENTTEXT").asString();
            Rec.CODE = q.field("SCODE1").asString();
            Rec.DATAKBN = q.field("DATATYPE").asInteger();
            Rec.CODEKBN = q.field("CODETYPE").asInteger();
            Rec.SHOUGOU = q.field("SHOUGOU").asString();
            Rec.KANA = q.field("SKANA").asString();
            Rec.NENDO = q.field("NENDO").asInteger();
            Rec.KISHU = dateText(q, "KISHU");
            Rec.KIMATU = dateText(q, "KIMATU");
            Rec.TANTO = q.field("TANTOU").asInteger();
            Rec.SITEN = q.field("SITEN").asInteger();
            Rec.BUMON = q.field("BUMON").asInteger();
            Rec.UPDATE_LOCK = q.field("DATALOCK").asInteger();
            // Reset here and filled by the counts below.
            Rec.SITENCNT = Rec.BUMONCNT = Rec.SIWAKE = Rec.TOTALSIWAKE = Rec.READ_ONLY = 0;
            Rec.CLOUD_SHARE = 0;
        }
        q.close();

        // The settings read here are the ones DataInfoSettings names.
        try {
            // A failed GassanKbn read is not fatal: the record falls back to gkNormal.
            TAccValue v;
            uAccFunction::GetAccReg(accreg::GassanKbn, v);
            Rec.GASSANKBN = static_cast<byte>(v.asInteger());
        } catch (const std::exception&) {
            Rec.GASSANKBN = gkNormal;
        }

        // Ordered ascending, so with several rows the first and lowest version is the one taken.
        q.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION\nWHERE REC=1\nORDER BY MAJOR,MINOR1,MINOR2");
        q.open();
        if (!q.eof()) {
            Rec.VerMajor = q.field("MAJOR").asInteger();
            Rec.VerMinor1 = q.field("MINOR1").asInteger();
            Rec.VerMinor2 = q.field("MINOR2").asInteger();
            GetVersionName(Rec.VerMajor, Rec.VerMinor1, Rec.VERSION2);
        }
        q.close();

        // Runs a COUNT query and returns its RECCNT, or 0 without a row.
        const auto count = [&](const char* sql) {
            q.setSql(sql);
            q.open();
            const std::int32_t n = q.eof() ? 0 : q.field("RECCNT").asInteger();
            q.close();
            return n;
        };
        // Counted only when the data set uses branches or departments.
        if (Rec.SITEN > 0)
            Rec.SITENCNT = count("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST\nWHERE SCODE <> ''");
        if (Rec.BUMON > 0)
            Rec.BUMONCNT = count("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST\nWHERE BCODE <> ''");

        Rec.SIWAKE = d.GetYukouSiwakeCount("");
        Rec.TOTALSIWAKE = d.GetSiwakeCountTotal("");

        {
            // Unlike GassanKbn, a failure here is not caught locally and fails the whole read.
            TAccValue v;
            uAccFunction::GetAccReg(accreg::MyNumberUse, v);
            Rec.USEMYNUMBER = v.asInteger();
        }

        const std::string version = versionText(Rec.VerMajor, Rec.VerMinor1, Rec.VerMinor2);
        // CLOUD_LINE is read only in cloud share mode and only for versions strictly newer than
        // 11.0.0, so 11.0.0 itself keeps 0; READ_ONLY is read from 12.0.0 on.
        if (d.IsCloudShareMode(0) && uAccFunction2::IsNewerVersion(version, "11.0.0")) {
            q.setSql("SELECT CLOUD_LINE\nFROM ACCDEF1\nWHERE REC=1");
            q.open();
            Rec.CLOUD_SHARE = (!q.eof() && q.field("CLOUD_LINE").asInteger() > 0) ? 1 : 0;
            q.close();
        }
        if (uAccFunction2::IsSameOrNewerVersion(version, "12.0.0")) {
            q.setSql("SELECT READ_ONLY\nFROM ACCDEF1\nWHERE REC=1");
            q.open();
            if (!q.eof())
                Rec.READ_ONLY = q.field("READ_ONLY").asInteger();
            q.close();
        }
        if (started)
            d.IBTransactionDAT.commit();
        // 1 on success; the connection this call opened is left open on this path.
        return 1;
    } catch (const fb::FbError& e) {
        // Query closed and a transaction started here ended before the error is dealt with.
        d.IBQACC1.close();
        if (started)
            fb::commitQuietly(d.IBTransactionDAT);
        // This status is rethrown without a message; the disconnect further down is then skipped.
        if (e.statusCode() == kDynamicSqlError)
            throw;
        uAccFunction::ShowIBError(e, "TDataInfomation.GetDataInfoRec", kMessage, true);
    } catch (const std::exception&) {
        d.IBQACC1.close();
        if (started)
            fb::commitQuietly(d.IBTransactionDAT);
        uAccFunction::ShowErrorDetail(kMessage, "", MsgDlgType::Error);
    }
    // Reached only after a shown error, which then returns 0.
    if (!wasConnected)
        d.IBDatabaseDAT.disconnect();
    return 0;
}

// Returns 0 without a message when the database file is missing or the connect fails, else
// GetDataInfoRec's result, disconnecting on every path including a rethrown exception.
std::int32_t TDataInfomation::GetDataInfoRecByPath(const std::string& Folder, TDataInfomationRec& Rec) {
    TDM& d = dm();
    if (!d.FExist(joinPath(Folder, DataDbFileName), DataPlaceKbn))
        return 0;
    if (!d.fnAccDatConnected(SysDef.HostName, Folder, 0))
        return 0;
    std::int32_t result = 0;
    try {
        result = GetDataInfoRec(Rec);
    } catch (...) {
        d.AccDatDisconnect(Folder, 0, 0);
        throw;
    }
    d.AccDatDisconnect(Folder, 0, 0);
    return result;
}

// Same as GetDataInfoRecByPath for a database file opened directly; the connection is closed on
// both the normal and the exception path.
std::int32_t TDataInfomation::GetDataInfoRecOfFile(const std::string& Host, const std::string& File,
                                                  TDataInfomationRec& Rec) {
    TDM& d = dm();
    std::int32_t result = 0;
    try {
        d.AccDatConnectFile(Host, File);
        result = GetDataInfoRec(Rec);
    } catch (...) {
        d.IBDatabaseDAT.disconnect();
        throw;
    }
    d.IBDatabaseDAT.disconnect();
    return result;
}

// A name that is empty after trimming full-width blanks is replaced by Current; the result is cut
// with LeftFixStr to 40 and trimmed again.
std::string StoredDataListName(std::string_view Name, std::string_view Current) {
    const std::string_view name = uAccFunction::TrimZenkaku(Name).empty() ? Current : Name;
    return uAccFunction::TrimZenkaku(uAccFunction::LeftFixStr(name, 40));
}

// False when the connect fails or the write fails; the disconnect runs either way.
bool TDataInfomation::UpdateDataInfomation(const std::string& Host, const std::string& Folder,
                                           TDataInfomationRec& Rec) {
    TDM& d = dm();
    const bool written = d.fnAccDatConnected(Host, Folder, 0) && writeDataInfomation(Rec);
    d.AccDatDisconnect(Folder, 0, 0);
    return written;
}

// A connect failure is reported here and gives false; the connection is closed in every case.
bool TDataInfomation::UpdateDataInfomationOfFile(const std::string& Host, const std::string& File,
                                                 TDataInfomationRec& Rec) {
    TDM& d = dm();
    bool written = false;
    try {
        d.AccDatConnectFile(Host, File);
        written = writeDataInfomation(Rec);
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "TDM.UpdateDataInfomation", "データ情報の更新に失敗しました。", true);
    }
    d.IBDatabaseDAT.disconnect();
    return written;
}

// Writes the list name, the lock and, from version 12.0.0 on, the read-only mark into ACCDEF1 and
// stores the final name and the data set's version back into Rec.
bool TDataInfomation::writeDataInfomation(TDataInfomationRec& Rec) {
    TDM& d = dm();
    static const char kMessage[] = "データ情報の更新に失敗しました。";
    bool started = false;
    fb::Statement& q = d.IBQACC1;
    try {
        started = !d.IBTransactionDAT.active();
        if (started)
            d.IBTransactionDAT.start();
        std::string current;
        // The current ENTTEXT is fetched only when the new name is blank, since StoredDataListName
        // uses it only then.
        if (uAccFunction::TrimZenkaku(Rec.DATALISTNAME).empty()) {
            q.setSql("SELECT ENTTEXT FROM ACCDEF1\nWHERE REC=1");
            for (q.open(); !q.eof(); q.next())
                current = q.field("ENTTEXT").asString();
            q.close();
        }
        Rec.DATALISTNAME = StoredDataListName(Rec.DATALISTNAME, current);
        q.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION\nWHERE REC=1");
        // No ACCVERSION row leaves the caller's version fields in Rec, and those then decide the
        // READ_ONLY column.
        for (q.open(); !q.eof(); q.next()) {
            Rec.VerMajor = q.field("MAJOR").asInteger();
            Rec.VerMinor1 = q.field("MINOR1").asInteger();
            Rec.VerMinor2 = q.field("MINOR2").asInteger();
        }
        q.close();
        const bool readOnly =
            uAccFunction2::IsSameOrNewerVersion(versionText(Rec.VerMajor, Rec.VerMinor1, Rec.VerMinor2), "12.0.0");
        // For version 11.5.0 the statement is just "UPDATE ACCDEF1 SET
        // ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK WHERE REC=1".
        q.setSql(std::string("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK") +
                 (readOnly ? ",READ_ONLY=:READ_ONLY" : "") + "\nWHERE REC=1");
        q.setString("ENTTEXT", Rec.DATALISTNAME);
        q.setInteger("DATALOCK", Rec.UPDATE_LOCK);
        if (readOnly)
            q.setInteger("READ_ONLY", Rec.READ_ONLY);
        q.execute();
        if (started)
            d.IBTransactionDAT.commit();
        return true;
    } catch (const std::exception& e) {
        // On failure the query is closed, a transaction started here is ended, and the error
        // reported; the result is false.
        q.close();
        if (started)
            fb::commitQuietly(d.IBTransactionDAT);
        uAccFunction::ReportError(e, "TDM.UpdateDataInfomation", kMessage, true);
    }
    return false;
}

// ---- the state for the selection screens -------------------------------------------------------------

std::int32_t TDataInfomation::ReadIniFile(const std::string& Host, const std::string& Folder,
                                          TDataInfomationRec& Rec) {
    // Returns 0 when the folder holds neither file or the data set is locked by someone (STATUS
    // 3), and 1 in every other case, an empty folder included.
    ClearDataInfoRec(Rec);
    if (Folder.empty())
        return 1;
    TDM& d = dm();
    if (DataPlaceKbn == 0) {
        const std::string dataFile = joinPath(Folder, DataDbFileName);
        const std::string iniFile = StatusFileName(Folder);
        std::error_code ec;
        const bool dataThere = fs::is_regular_file(dataFile, ec);
        const bool iniThere = fs::is_regular_file(iniFile, ec);
        if (!dataThere && !iniThere)
            return 0;
        // A local folder with a database but no status file is opened once in mode 1 to create the
        // file; a failed open gives STATUS 0 and result 1.
        if (dataThere && !iniThere && isLocalPath(Folder)) {
            // The connect and disconnect cycle writes a fresh status file.
            if (!d.fnAccDatConnected(Host, Folder, 1)) {
                Rec.STATUS = 0;
                return 1;
            }
            d.AccDatDisconnect(Folder, 1, 0);
        }
        readStatusFile(iniFile, Rec);
        return 1;
    }
    // Other data places return 1 with the cleared record.
    if (DataPlaceKbn != 1 && DataPlaceKbn != 2)
        return 1;

    // The standard data places live in DATALIST, the others in DATALIST_EX.
    const std::string folderUp = upperAscii(uAccFunction2::ExcludeLastDelimiter(Folder));
    const std::string dataUp = upperAscii(uAccFunction2::ExcludeLastDelimiter(SysDef.SysDir));
    const bool standard = !dataUp.empty() && folderUp.rfind(dataUp + "/", 0) == 0;
    const std::string table = standard ? "DATALIST" : "DATALIST_EX";

    const bool defWasConnected = d.IBDatabaseDEF.connected();
    bool started = false;
    try {
        if (!defWasConnected)
            d.fnAccDefConnected(Host, 0);
        started = !d.IBTransactionDEF.active();
        if (started)
            d.IBTransactionDEF.start();
        fb::Statement& q = d.IBSQLDEF;
        // Only rows locked by someone (DATALOCK not 0) for this folder and group; the left join
        // keeps the row with an empty operator name when no operator matches.
        q.setSql("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,\n"
                 "D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,D.UPDATE_LOCK,"
                 "D.VER_TEXT\n,D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2\n,D.CLOUD\n,D.READ_ONLY\nFROM " +
                 table +
                 " D\n"
                 "LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)\n"
                 "WHERE (D.DATALOCK<>0)AND(UPPER(D.PASNAME)=:PASNAME)AND(D.GROUPID=:GROUPID)");
        q.setString("PASNAME", upperAscii(Folder));
        q.setInteger("GROUPID", SysDef.GroupId);
        for (q.open(); !q.eof(); q.next()) {
            Rec.STATUS = 3;
            // The table holds the group-local code: 5 in group 3 becomes 30005.
            Rec.OPCODE = q.field("OPCODE").asInteger() + SysDef.GroupId * 10000;
            Rec.OPERATOR = q.field("OPNAME").asString();
            Rec.DATALISTNAME = q.field("ENTTEXT").asString();
            Rec.CODE = q.field("DATACODE").asString();
            Rec.DATAKBN = q.field("DATATYPE").asInteger();
            Rec.CODEKBN = q.field("CODETYPE").asInteger();
            Rec.SHOUGOU = q.field("SHOUGOU").asString();
            Rec.NENDO = q.field("NENDO").asInteger();
            Rec.KISHU = dateText(q, "KISHU");
            Rec.KIMATU = dateText(q, "KIMATU");
            Rec.TANTO = q.field("TANTOU").asInteger();
            Rec.UPDATE_LOCK = q.field("UPDATE_LOCK").asInteger();
            Rec.VerMajor = q.field("VER_MAJOR").asInteger();
            Rec.VerMinor1 = q.field("VER_MINOR1").asInteger();
            Rec.VerMinor2 = q.field("VER_MINOR2").asInteger();
            Rec.VERSION2 = q.field("VER_TEXT").asString();
            Rec.CLOUD_SHARE = static_cast<byte>(q.field("CLOUD").asInteger());
            Rec.READ_ONLY = q.field("READ_ONLY").asInteger();
        }
        q.close();
        if (started)
            d.IBTransactionDEF.commit();
    } catch (const std::exception& e) {
        // Only Firebird errors are shown; any failure here falls through to the data set itself
        // with the status still unknown.
        d.IBSQLDEF.close();
        if (dynamic_cast<const fb::FbError*>(&e))
            uAccFunction::ShowIBError(static_cast<const fb::FbError&>(e), "TDataInfomation.ReadIniFile",
                                      "ロック情報の取得に失敗しました。", true);
        if (started)
            fb::commitQuietly(d.IBTransactionDEF);
    }

    std::int32_t result = 1;
    // A locked data set is not opened; its record is the DATALIST row.
    if (Rec.STATUS == 3) {
        result = 0;
    } else if (!d.fnAccDatConnected(Host, Folder, 0)) {
        Rec.STATUS = 0;
    } else {
        try {
            GetDataInfoRec(Rec);
        } catch (...) {
            d.AccDatDisconnect(Folder, 0, 0);
            if (!defWasConnected)
                d.IBDatabaseDEF.disconnect();
            throw;
        }
        d.AccDatDisconnect(Folder, 0, 0);
        // After the summary is read, STATUS is 2 when AccDatInConnection reports a connection and
        // 1 otherwise.
        Rec.STATUS = d.AccDatInConnection(1, Host, 0, Folder) ? 2 : 1;
    }
    if (!defWasConnected)
        d.IBDatabaseDEF.disconnect();
    return result;
}

std::int32_t TDataInfomation::ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) {
    return ReadIniFile(SysDef.HostName, Folder, Rec);
}

// ---- writing the status file ---------------------------------------------------------------------------

bool TDataInfomation::writesHere(const std::string& Folder) const {
    // Places 1 and 2 keep their state in the system database, so no status file is written there.
    return !Folder.empty() && DataPlaceKbn != 1 && DataPlaceKbn != 2;
}

void TDataInfomation::WriteIniFile(const std::string& Folder, const std::string& Section,
                                   const TDataInfomationRec& Rec) {
    if (!writesHere(Folder))
        return;
    // DataInfo takes Rec even when the section name matches neither section and nothing is
    // written.
    DataInfo = Rec;
    if (const auto sections = statusSections(Section, DataInfo); !sections.empty())
        IniFile(StatusFileName(Folder)).replaceSections(sections);
}

std::vector<IniFile::SectionContent> TDataInfomation::statusSections(const std::string& Section,
                                                                     const TDataInfomationRec& Rec) {
    const TDataInfomationRec& r = Rec;
    const auto n = [](std::int32_t v) { return std::to_string(v); };
    std::vector<IniFile::SectionContent> sections;
    // An empty section name writes both sections.
    if (Section.empty() || Section == kDataSts) {
        std::vector<std::pair<std::string, std::string>> keys;
        keys.emplace_back("STATUS", n(r.STATUS));
        // The operator keys are left out when the code is 0, which readStatusFile reads back as 0
        // and empty.
        if (r.OPCODE != 0) {
            keys.emplace_back("OPCODE", n(r.OPCODE));
            keys.emplace_back("OPERATOR", r.OPERATOR);
        }
        keys.emplace_back("SHARE_STATUS", n(r.SHARE_STATUS));
        if (r.SHARE_OPCODE != 0) {
            keys.emplace_back("SHARE_OPCODE", n(r.SHARE_OPCODE));
            keys.emplace_back("SHARE_OPERATOR", r.SHARE_OPERATOR);
        }
        keys.emplace_back("UPDATE_LOCK", n(r.UPDATE_LOCK));
        keys.emplace_back("READ_ONLY", n(r.READ_ONLY));
        sections.emplace_back(kDataSts, std::move(keys));
    }
    if (Section.empty() || Section == kDataInfoSec) {
        sections.emplace_back(kDataInfoSec,
                              std::vector<std::pair<std::string, std::string>>{
                                  {"DATALISTNAME", r.DATALISTNAME},
                                  {"CODE", r.CODE},
                                  {"DATAKBN", n(r.DATAKBN)},
                                  {"CODEKBN", n(r.CODEKBN)},
                                  {"SHOUGOU", r.SHOUGOU},
                                  {"KANA", r.KANA},
                                  {"NENDO", n(r.NENDO)},
                                  {"KISHU", r.KISHU},
                                  {"KIMATU", r.KIMATU},
                                  {"TANTO", n(r.TANTO)},
                                  {"SITEN", n(r.SITEN)},
                                  {"SITENCNT", n(r.SITENCNT)},
                                  {"BUMON", n(r.BUMON)},
                                  {"BUMONCNT", n(r.BUMONCNT)},
                                  {"SIWAKE", n(r.SIWAKE)},
                                  {"TOTALSIWAKE", n(r.TOTALSIWAKE)},
                                  {"VERSION1", versionText(r.VerMajor, r.VerMinor1, r.VerMinor2)},
                                  {"VERSION2", r.VERSION2},
                                  {"GASSANKBN", n(r.GASSANKBN)},
                                  {"USEMYNUMBER", n(r.USEMYNUMBER)},
                                  {"CLOUD_SHARE", n(r.CLOUD_SHARE)}});
    }
    return sections;
}

// Returns true with nothing to do when the folder is empty, the connect mode is neither
// client-server nor terminal server, or the server has no status file; false when reading, editing
// or writing back fails.
bool TDataInfomation::WriteServerIniFile(const std::string& Folder, const std::string& Section,
                                         const TDataInfomationRec& Rec, const std::vector<IniFile::KeyChange>& Status) {
    const auto location = static_cast<byte>(ConnectMode);
    if (Folder.empty() || (location != cmClientServer && location != cmTerminalServer))
        return true;
    TDM& d = dm();
    const std::string file = StatusFileName(Folder);
    if (!d.FExist(file, location))
        return true;
    std::string bytes;
    if (!d.ReadServerFile(file, bytes))
        return false;
    // Changed on a copy in this process's own work folder by the writer of this computer's status files,
    // so that both keep every other line alike; the server puts the result in place whole.
    const std::string copy = joinPath(paths::privateWorkDir(), "server-" + StatusIniFileName);
    const auto dropCopy = [&copy] {
        std::error_code ec;
        fs::remove(copy, ec);
    };
    try {
        // The server bytes go into the copy, are edited there and read back into bytes for the
        // upload.
        writeFileAtomically(copy, bytes);
        IniFile ini(copy);
        if (const auto sections = statusSections(Section, Rec); !sections.empty())
            ini.replaceSections(sections);
        // Key changes are applied after the section replacement, so they override Rec's values for
        // the same keys.
        if (!Status.empty())
            ini.writeValues(kDataSts, Status);
        if (!readWholeFile(copy, bytes))
            throw std::runtime_error("status file copy not read back: " + copy);
    } catch (const std::exception& e) {
        dropCopy();
        logPassedOver(lcData(), "status file on the server", e);
        return false;
    }
    // The copy is removed before the upload, as it is on the failure path.
    dropCopy();
    return d.WriteServerFile(file, bytes);
}

void TDataInfomation::WriteIniValue(const std::string& Folder, const std::string& Section, const std::string& Key,
                                    const TAccValue& Value, bool Delete) {
    if (!writesHere(Folder))
        return;
    uAccFunction2::WriteIniValue(StatusFileName(Folder), Section, Key, Value, Delete);
}

// Status 1 passes no value for OPCODE and OPERATOR; any other status records the current operator.
void TDataInfomation::WriteDataStatus(const std::string& Folder, byte Status) {
    if (!writesHere(Folder))
        return;
    using V = std::optional<std::string>;
    const bool free = Status == 1;
    IniFile(StatusFileName(Folder))
        .writeValues(kDataSts, {{"STATUS", std::to_string(Status)},
                                {"OPCODE", free ? V() : V(std::to_string(SysDef.OpCode))},
                                {"OPERATOR", free ? V() : V(SysDef.OpName)}});
}

// Share status 1 passes no value for the share operator keys; any other status records the current
// operator.
void TDataInfomation::WriteShareStatus(const std::string& Folder, byte Status) {
    if (!writesHere(Folder))
        return;
    using V = std::optional<std::string>;
    const bool home = Status == 1;
    IniFile(StatusFileName(Folder))
        .writeValues(kDataSts, {{"SHARE_STATUS", std::to_string(Status)},
                                {"SHARE_OPCODE", home ? V() : V(std::to_string(SysDef.OpCode))},
                                {"SHARE_OPERATOR", home ? V() : V(SysDef.OpName)}});
}

// Overwrites DataInfo with a fresh read; returns 0 for a status other than 1 or 2 or one already
// stored, 1 after writing.
std::int32_t TDataInfomation::ChangeShareStatus(const std::string& Folder, byte Status) {
    if (Status != 1 && Status != 2)
        return 0;
    ReadDataInfo(Folder, DataInfo);
    if (DataInfo.SHARE_STATUS == Status)
        return 0;
    WriteShareStatus(Folder, Status);
    return 1;
}

// With a section name the status file is rewritten from a cleared record, refreshed from the data
// set for DATAINFO; without one only a local folder is opened once in mode 1, which rewrites the
// file.
void TDataInfomation::UpdateIniFile(const std::string& Folder, const std::string& Section) {
    if (!writesHere(Folder))
        return;
    TDM& d = dm();
    if (!Section.empty()) {
        ClearDataInfoRec(DataInfo);
        if (Section == kDataInfoSec) {
            // A data set that does not open keeps the summary it had rather than an empty one.
            if (!d.fnAccDatConnected(SysDef.HostName, Folder, 0)) {
                // Disconnected even after the failed connect.
                d.AccDatDisconnect(Folder, 0, 0);
                return;
            }
            try {
                GetDataInfoRec(DataInfo);
            } catch (...) {
                d.AccDatDisconnect(Folder, 0, 0);
                throw;
            }
            d.AccDatDisconnect(Folder, 0, 0);
        }
        WriteIniFile(Folder, Section, DataInfo);
        return;
    }
    if (!isLocalPath(Folder))
        return;
    if (d.fnAccDatConnected(SysDef.HostName, Folder, 1))
        d.AccDatDisconnect(Folder, 1, 0);
}

// ---- shared data -------------------------------------------------------------------------------------

bool TDataInfomation::copyDataFiles(const std::string& Source, const std::string& Target, std::int32_t Silent) {
    // A protected folder on either side is refused before anything is touched, in the guard's words.
    if (!uAccFunction::IsOperableFolder(Source) || !uAccFunction::IsOperableFolder(Target)) {
        if (Silent != 1)
            uAccFunction::ShowMessageLines("指定ディレクトリ[" + Source + "->" + Target + "]の複写・移動はできません。 ",
                                           MsgDlgType::Error);
        return false;
    }
    // The database and its status file, by name: nothing else of the folder travels.
    bool copied = true;
    // The database is required; the status file is skipped when the source has none.
    const std::string names[] = {DataDbFileName, StatusIniFileName};
    for (const std::string& name : names) {
        const std::string from = joinPath(Source, name);
        const std::string to = joinPath(Target, name);
        std::error_code ec;
        // The entry is told apart by its address in the array, so the two names may even be equal.
        const bool isDatabase = &name == &names[0];
        if (!isDatabase && !fs::exists(from, ec))
            continue;
        // The first failure stops the loop, so a failed database copy also leaves the status file
        // uncopied.
        if (!uAccFunction2::MakeDir(Target) || !uAccFunction::CopyFileOverwrite(from, to)) {
            if (Silent != 1)
                uAccFunction::ShowErrorDetail("複写・移動できませんでした。<" + from + "->" + to + ">", "",
                                              MsgDlgType::Error);
            copied = false;
            break;
        }
    }
    return copied;
}

// Stores a taken-out local copy back to the share: both sides are marked home, the share gets
// STATUS 7 for the copy, the files go up, and both return to STATUS 1; a failed copy restores
// SHARE_STATUS 2 on both, so the local copy still counts as taken out, and returns 0.
std::int32_t TDataInfomation::PutKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                                           std::int32_t Silent) {
    if (SharedFolder.empty() || LocalFolder.empty())
        return 0;
    ChangeShareStatus(SharedFolder, 1);
    WriteShareStatus(LocalFolder, 1);
    try {
        // Only this mark is guarded: a failure is shown as information unless silent, and the copy
        // still goes ahead.
        WriteDataStatus(SharedFolder, 7);
    } catch (const std::exception&) {
        if (Silent != 1)
            ui().messageBox(MsgDlgType::Information,
                            "共有サーバー上のデータ領域が削除された可能性があります。\r"
                            "現在の領域設定情報でデータ領域を作成します。",
                            mbOK);
    }
    // A failed store-back is always shown, Silent or not: the operator must not leave believing the
    // share has the work while it keeps the old copy.
    const bool copied = copyDataFiles(LocalFolder, SharedFolder, 0);
    // The shared side may be the very thing that cannot be written: its marks are best effort, and the
    // local copy keeps its own marks either way.
    const auto shared = [](auto&& write) {
        try {
            write();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "status of the shared copy", e);
        }
    };
    WriteDataStatus(LocalFolder, 1);
    shared([&] { WriteDataStatus(SharedFolder, 1); });
    if (copied)
        return 1;
    WriteShareStatus(LocalFolder, 2);
    shared([&] { ChangeShareStatus(SharedFolder, 2); });
    return 0;
}

// True only when both local files exist and the local status file says the data was taken out
// (SHARE_STATUS 2) by this operator.
bool TDataInfomation::holdsOwnTakenOutWork(const std::string& LocalFolder) {
    std::error_code ec;
    const std::string statusFile = StatusFileName(LocalFolder);
    if (!fs::is_regular_file(joinPath(LocalFolder, DataDbFileName), ec) || !fs::is_regular_file(statusFile, ec))
        return false;
    TDataInfomationRec local;
    readStatusFile(statusFile, local);
    return local.SHARE_STATUS == 2 && local.SHARE_OPCODE == SysDef.OpCode;
}

// Takes the shared data out to the local folder: 1 when copied, 0 on a failed folder, copy or
// silent unreachable share, and -1 when the share is damaged and silent or already taken out.
std::int32_t TDataInfomation::GetKyoyuData(const std::string& SharedFolder, const std::string& LocalFolder,
                                           std::int32_t Silent) {
    if (SharedFolder.empty() || LocalFolder.empty())
        return 0;
    if (!uAccFunction2::MakeDir(LocalFolder)) {
        if (Silent != 1)
            ui().messageBox(MsgDlgType::Warning, "\"" + LocalFolder + "\"の作成に失敗しました。", mbYes);
        return 0;
    }
    ReadDataInfo(SharedFolder, DataInfo);
    // A damaged share is never copied: silent calls get -1, others the exception.
    if (DataInfo.STATUS == 10) {
        if (Silent == 1)
            return -1;
        throw std::runtime_error(kDamagedText);
    }
    std::error_code ec;
    const bool sharedThere = fs::is_directory(SharedFolder, ec);
    // Already taken out: an unreachable share throws unless silent, otherwise the local copy is
    // refreshed unless it holds this operator's own work; every such case returns -1.
    if (DataInfo.SHARE_STATUS == 2) {
        if (!sharedThere) {
            if (Silent != 1)
                throw std::runtime_error(kUnreachableText);
        } else if (!holdsOwnTakenOutWork(LocalFolder)) {
            copyDataFiles(SharedFolder, LocalFolder, Silent);
        }
        return -1;
    }
    if (!sharedThere) {
        if (Silent != 1)
            throw std::runtime_error(kUnreachableText);
        return 0;
    }
    // The share is marked in use for the copy; after a 300 ms wait both sides return to STATUS 1
    // and both are marked taken out, even when the copy failed and 0 is returned.
    WriteDataStatus(SharedFolder, 7);
    const bool copied = copyDataFiles(SharedFolder, LocalFolder, Silent);
    uAccFunction2::WaitMilliSec(300);
    WriteDataStatus(LocalFolder, 1);
    WriteDataStatus(SharedFolder, 1);
    WriteShareStatus(LocalFolder, 2);
    ChangeShareStatus(SharedFolder, 2);
    return copied ? 1 : 0;
}

// ---- admission -------------------------------------------------------------------------------------

void TDataInfomation::showRefusal(const std::string& Line1, const std::string& Line4) {
    // The message record is reset on every refusal; only its first and fourth lines are filled.
    InitMessage2InfoRec(2, MessageInfo);
    MessageInfo.Lines[0].Text = Line1;
    MessageInfo.Lines[3].Text = Line4;
    ui().messageBox2(MessageInfo);
}

// True without further checks when the database file is missing or the operator holds every
// facility right; a failed connect gives false without a message.
bool TDataInfomation::IsDataSiyouKengen(const std::string& Folder) {
    if (Folder.empty())
        return false;
    TDM& d = dm();
    if (!d.FExist(joinPath(Folder, DataDbFileName), DataPlaceKbn) || TDM::IsAllSisetuKengen())
        return true;
    bool result = false;
    bool started = false;
    try {
        if (d.fnAccDatConnected(SysDef.HostName, Folder, 0)) {
            started = !d.IBTransactionDAT.active();
            if (started)
                d.IBTransactionDAT.start();
            result = d.fnGetExistsOpeDefSisetu();
            if (result) {
                // Admitted only when the operator holds every branch of the data set.
                result = false;
                if (d.fnGetAccInfo()) {
                    TSitenList list;
                    list.SetTransaction(d.IBTransactionDAT);
                    list.Options = TSitenList::OptBranches;
                    // Execute(-1) lists every branch and Execute(OpCode) those of the operator:
                    // with 5 branches in all and 4 held, the operator is refused.
                    list.Execute(-1);
                    const std::int32_t all = list.Count;
                    list.Execute(SysDef.OpCode);
                    result = all == list.Count;
                }
            }
            if (!result)
                showRefusal("このデータを扱う権限がありません、他のデータを選択して下さい。",
                            "権限を付与するには管理者でログインし、「オペレータ登録」より[選択中のデータを処理します]に"
                            "チェックを入れて下さい。");
        }
    } catch (const std::exception& e) {
        // Whatever failed, the operator is not admitted on a guess.
        result = false;
        // The error is reported only when this call started the transaction; otherwise the false
        // result stands without a message.
        if (started) {
            uAccFunction::ReportError(e, "TDataInfomation.IsDataSiyouKengen",
                                      "データ使用権限の問い合わせに失敗しました。", true);
            fb::commitQuietly(d.IBTransactionDAT);
        }
    }
    // Runs on every path, including after a failed connect.
    d.AccDatDisconnect(Folder, 0, 0);
    return result;
}

// True without asking when the database file is missing; otherwise CheckDataPassword decides,
// which passes without a dialog in electronic ledger and cash book modes or without a password,
// and fails on a cancel or on three wrong answers, both then shown as a refusal.
bool TDataInfomation::IsDataPasswordAuth(const std::string& Folder) {
    if (Folder.empty())
        return false;
    TDM& d = dm();
    if (!d.FExist(joinPath(Folder, DataDbFileName), DataPlaceKbn))
        return true;
    bool result = false;
    bool started = false;
    try {
        if (d.fnAccDatConnected(SysDef.HostName, Folder, 0)) {
            started = !d.IBTransactionDAT.active();
            if (started)
                d.IBTransactionDAT.start();
            // A failed account-info read gives false with no message.
            if (d.fnGetAccInfo()) {
                result = d.CheckDataPassword();
                if (!result)
                    showRefusal("このデータに設定されている「パスワード」と一致しませんでした。", "他のデータを選択して下さい。");
            }
        }
    } catch (const std::exception& e) {
        if (started) {
            uAccFunction::ReportError(e, "TDataInfomation.IsDataPasswordAuth", "データのパスワード認証に失敗しました。",
                                      true);
            fb::commitQuietly(d.IBTransactionDAT);
        }
    }
    d.AccDatDisconnect(Folder, 0, 0);
    return result;
}

} // namespace zr
