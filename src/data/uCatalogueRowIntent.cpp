/*
 * Writes, reads and drops three kinds of intent files (catalogue row, take-out mark, take-out) as
 * key/value sets through dataswap, and makes the database writes that a start-up settlement needs.
 * Row intents go to a folder and name the caller gives; mark and take-out intents lie in
 * ServerIntentFolder, which each of their writers creates first. Each reader answers nullopt for a
 * missing file or for a missing or unreadable number field, so a damaged intent reads as absent.
 * WriteRowFromInfo and WriteMark update the system database in one transaction each. DatabaseStamp
 * and FileIdentity give the values that show whether a restore has replaced a database.
 */
#include "data/uCatalogueRowIntent.h"

#include "data/uAccConnection.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccFunction2.h"
#include "data/uAccRecord.h"
#include "data/uDataInfomationIntf.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace zr::rowintent {

namespace {

// Throws for a missing key, and std::stoi throws for text with no leading number. The readers'
// catch turns both cases into nullopt.
std::int32_t intOf(const dataswap::TIntent& Values, const char* Key) {
    const auto at = Values.find(Key);
    if (at == Values.end())
        throw std::runtime_error(std::string("intent without ") + Key);
    return std::stoi(at->second);
}

} // namespace

std::string ServerIntentFolder() { return SysDef.DataRoot + "/temp"; }

// Place 2, Rec 15, RowNo 0 give ".catalogue-row-2-15-0.intent", so each row has a file of its own
// in the shared folder.
std::string ServerIntentName(const TRowIntent& Intent) {
    return ".catalogue-row-" + std::to_string(Intent.Place) + "-" + std::to_string(Intent.Rec) + "-" +
           std::to_string(Intent.RowNo) + ".intent";
}

void WriteRowIntent(const std::string& Folder, const std::string& Name, const TRowIntent& Intent) {
    std::error_code ec;
    // The error code keeps a failed create from throwing, and an existing folder is not an error;
    // the intent is written either way.
    std::filesystem::create_directories(Folder, ec);
    dataswap::WriteIntent(Folder, Name,
                          {{"HOST", Intent.Host},
                           {"FOLDER", Intent.Folder},
                           {"REC", std::to_string(Intent.Rec)},
                           {"ROWNO", std::to_string(Intent.RowNo)},
                           {"PLACE", std::to_string(Intent.Place)}});
}

std::optional<TRowIntent> ReadRowIntent(const std::string& Folder, const std::string& Name) {
    const auto values = dataswap::ReadIntent(Folder, Name);
    // FOLDER is required. HOST may be absent, which reads as this computer. REC, ROWNO and PLACE
    // must parse as numbers.
    if (!values || !values->count("FOLDER"))
        return std::nullopt;
    TRowIntent intent;
    try {
        intent.Host = values->count("HOST") ? values->at("HOST") : std::string();
        intent.Folder = values->at("FOLDER");
        intent.Rec = intOf(*values, "REC");
        intent.RowNo = intOf(*values, "ROWNO");
        intent.Place = intOf(*values, "PLACE");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return intent;
}

void DropRowIntent(const std::string& Folder, const std::string& Name) { dataswap::DropIntent(Folder, Name); }

void WriteRowFromInfo(fb::Database& Def, const TRowIntent& Intent, const TDataInfomationRec& Info) {
    // The intent picks the table. A RowNo above 0 is a member row in CHILD_DATALIST; otherwise a
    // Place above 0 is a row of DATALIST_EX; otherwise it is the main DATALIST row. For example,
    // Rec 7, RowNo 0, Place 3 updates DATALIST_EX where REC=7 AND DATAPLACEREC=3.
    const bool member = Intent.RowNo > 0;
    const std::string table = member ? "CHILD_DATALIST" : Intent.Place > 0 ? "DATALIST_EX" : "DATALIST";
    const std::string name = Info.DATALISTNAME.empty() ? Info.SHOUGOU : Info.DATALISTNAME;
    fb::Transaction tx(Def);
    fb::Statement st(Def, tx);
    fb::inTransaction(tx, st, [&] {
        // An older system database lacks the later columns.
        const auto hasColumn = [&](const char* Column) {
            // RDB$RELATION_FIELDS has one row per column of each table. The uppercase table and
            // column names match how unquoted identifiers are stored there.
            st.setSql("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:T AND RDB$FIELD_NAME=:F");
            st.setString("T", table);
            st.setString("F", Column);
            st.open();
            const bool there = !st.eof() && st.field(0u).asInt64() > 0;
            st.close();
            return there;
        };
        const bool cloud = hasColumn("CLOUD");
        const bool readOnly = hasColumn("READ_ONLY");
        std::string where = " WHERE REC=:REC";
        if (member)
            where += " AND ROWNO=:ROWNO";
        else if (Intent.Place > 0)
            where += " AND DATAPLACEREC=:PLACE";
        // DATA_STATUS is always reset to 0. GASSAN is set only on main rows, and CLOUD and
        // READ_ONLY only where their columns exist. The bindings below follow the same conditions,
        // so every named parameter in this SQL receives a value.
        st.setSql("UPDATE " + table +
                  " SET ENTTEXT=:ENTTEXT, SHOUGOU=:SHOUGOU, DATACODE=:DATACODE, NENDO=:NENDO, KISHU=:KISHU, "
                  "KIMATU=:KIMATU, DATATYPE=:DATATYPE, CODETYPE=:CODETYPE, TANTOU=:TANTOU, VER_MAJOR=:VER_MAJOR, "
                  "VER_MINOR1=:VER_MINOR1, VER_MINOR2=:VER_MINOR2, VER_TEXT=:VER_TEXT, UPDATE_LOCK=:UPDATE_LOCK, "
                  "DATA_STATUS=0" +
                  std::string(member ? "" : ", GASSAN=:GASSAN") + (cloud ? ", CLOUD=:CLOUD" : "") +
                  (readOnly ? ", READ_ONLY=:READ_ONLY" : "") + where);
        st.setString("ENTTEXT", name);
        st.setString("SHOUGOU", Info.SHOUGOU);
        st.setString("DATACODE", Info.CODE);
        st.setInteger("NENDO", Info.NENDO);
        // The information carries its dates as text, and they are converted here for the KISHU and
        // KIMATU columns.
        st.setDateTime("KISHU", uAccFunction2::StrToDateFixed(Info.KISHU));
        st.setDateTime("KIMATU", uAccFunction2::StrToDateFixed(Info.KIMATU));
        st.setInteger("DATATYPE", Info.DATAKBN);
        st.setInteger("CODETYPE", Info.CODEKBN);
        st.setInteger("TANTOU", Info.TANTO);
        st.setInteger("VER_MAJOR", Info.VerMajor);
        st.setInteger("VER_MINOR1", Info.VerMinor1);
        st.setInteger("VER_MINOR2", Info.VerMinor2);
        st.setString("VER_TEXT", Info.VERSION2);
        st.setInteger("UPDATE_LOCK", Info.UPDATE_LOCK);
        if (!member)
            st.setInteger("GASSAN", Info.GASSANKBN);
        if (cloud)
            st.setInteger("CLOUD", Info.CLOUD_SHARE);
        if (readOnly)
            st.setInteger("READ_ONLY", Info.READ_ONLY);
        st.setInteger("REC", Intent.Rec);
        if (member)
            st.setInteger("ROWNO", Intent.RowNo);
        else if (Intent.Place > 0)
            st.setInteger("PLACE", Intent.Place);
        st.execute();
    });
}

std::string MarkIntentName(const TMarkIntent& Intent) {
    // Place 0, Rec 15 give kMarkIntentPrefix followed by "0-15.intent". A second lift of the same
    // server row therefore uses the same file name.
    return std::string(kMarkIntentPrefix) + std::to_string(Intent.Place) + "-" + std::to_string(Intent.Rec) + ".intent";
}

void WriteMarkIntent(const TMarkIntent& Intent) {
    std::error_code ec;
    std::filesystem::create_directories(ServerIntentFolder(), ec);
    dataswap::WriteIntent(ServerIntentFolder(), MarkIntentName(Intent),
                          {{"HOST", Intent.Host},
                           {"REC", std::to_string(Intent.Rec)},
                           {"PLACE", std::to_string(Intent.Place)},
                           {"MARK", std::to_string(Intent.Mark)},
                           {"FOLDER", Intent.Folder},
                           {"BEFORE", Intent.Before}});
}

std::optional<TMarkIntent> ReadMarkIntent(const std::string& Name) {
    const auto values = dataswap::ReadIntent(ServerIntentFolder(), Name);
    if (!values)
        return std::nullopt;
    TMarkIntent intent;
    // Only REC, PLACE and MARK are required. An absent FOLDER makes DatabaseStamp answer "", and
    // an absent BEFORE reads as the not-known stamp.
    try {
        intent.Host = values->count("HOST") ? values->at("HOST") : std::string();
        intent.Rec = intOf(*values, "REC");
        intent.Place = intOf(*values, "PLACE");
        intent.Mark = intOf(*values, "MARK");
        intent.Folder = values->count("FOLDER") ? values->at("FOLDER") : std::string();
        intent.Before = values->count("BEFORE") ? values->at("BEFORE") : std::string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return intent;
}

void DropMarkIntent(const TMarkIntent& Intent) { dataswap::DropIntent(ServerIntentFolder(), MarkIntentName(Intent)); }

void WriteMark(fb::Database& Def, const TMarkIntent& Intent) {
    fb::Transaction tx(Def);
    fb::Statement st(Def, tx);
    fb::inTransaction(tx, st, [&] {
        // The table is chosen from Place as for catalogue rows: the operator code goes into
        // DATALOCK of DATALIST_EX for a data place, else of DATALIST.
        st.setSql(Intent.Place > 0 ? "UPDATE DATALIST_EX SET DATALOCK=:L WHERE REC=:REC AND DATAPLACEREC=:PLACE"
                                   : "UPDATE DATALIST SET DATALOCK=:L WHERE REC=:REC");
        st.setInteger("L", Intent.Mark);
        st.setInteger("REC", Intent.Rec);
        if (Intent.Place > 0)
            st.setInteger("PLACE", Intent.Place);
        st.execute();
    });
}

std::string DatabaseStamp(const std::string& Host, const std::string& Folder) {
    // Without a folder there is no database to ask, so the not-known answer "" is returned.
    if (Folder.empty())
        return {};
    try {
        fb::Database db;
        OpenDatabase(db, ConnectionName(Host, Folder + "/" + DataDbFileName));
        fb::Transaction tx(db);
        fb::Statement st(db, tx);
        return fb::inTransaction(tx, st, [&] {
            // The creation date is cast to text so that it can be stored in an intent and compared
            // as a string.
            st.setSql("SELECT CAST(MON$CREATION_DATE AS VARCHAR(40)) FROM MON$DATABASE");
            st.open();
            std::string stamp = st.eof() ? std::string() : st.field(0u).asString();
            st.close();
            return stamp;
        });
    } catch (const std::exception& e) {
        // Any connection or query failure is logged and read as not known, so the caller never
        // sees an exception from here.
        logPassedOver(lcData(), "creation time of a data set's database", e);
        return {};
    }
}

std::string FileIdentity(const std::string& File) {
    // Device and inode together identify the file, and a database that takes the old one's place
    // under the same path gets a new identity. For example, device 2049 and inode 131 give
    // "2049:131".
    struct stat st{};
    if (::stat(File.c_str(), &st) != 0)
        return "none";
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

void WriteTakeOutIntent(const std::string& Name, const TTakeOutIntent& Intent) {
    std::error_code ec;
    std::filesystem::create_directories(ServerIntentFolder(), ec);
    dataswap::WriteIntent(ServerIntentFolder(), Name,
                          {{"HOST", Intent.Host},
                           {"SERVERREC", std::to_string(Intent.ServerRec)},
                           {"SERVERPLACE", std::to_string(Intent.ServerPlace)},
                           {"MARK", std::to_string(Intent.Mark)},
                           {"WORK", Intent.Work},
                           {"OWNER", Intent.Owner},
                           {"LOCALFOLDER", Intent.LocalFolder},
                           {"LOCALREC", std::to_string(Intent.LocalRec)},
                           {"LOCALROWNO", std::to_string(Intent.LocalRowNo)},
                           {"PRIOR", Intent.Prior}});
}

std::optional<TTakeOutIntent> ReadTakeOutIntent(const std::string& Name) {
    const auto values = dataswap::ReadIntent(ServerIntentFolder(), Name);
    if (!values)
        return std::nullopt;
    // Text fields default to empty, while every number field is required. An intent recorded
    // before its local part is completed still reads, with LocalFolder empty and the local numbers
    // as written.
    const auto text = [&](const char* Key) {
        const auto at = values->find(Key);
        return at == values->end() ? std::string() : at->second;
    };
    TTakeOutIntent intent;
    try {
        intent.Host = text("HOST");
        intent.ServerRec = intOf(*values, "SERVERREC");
        intent.ServerPlace = intOf(*values, "SERVERPLACE");
        intent.Mark = intOf(*values, "MARK");
        intent.Work = text("WORK");
        intent.Owner = text("OWNER");
        intent.LocalFolder = text("LOCALFOLDER");
        intent.LocalRec = intOf(*values, "LOCALREC");
        intent.LocalRowNo = intOf(*values, "LOCALROWNO");
        intent.Prior = text("PRIOR");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return intent;
}

// Takes the full file name, the same one WriteTakeOutIntent was given; unlike the mark intent, the
// name is built by the caller.
void DropTakeOutIntent(const std::string& Name) { dataswap::DropIntent(ServerIntentFolder(), Name); }

} // namespace zr::rowintent
