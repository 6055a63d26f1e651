#pragma once
// The intent a worker leaves while the data set in a folder is replaced and its catalogue row does not
// follow yet (a paste: the copy takes the target's place first, the row is written after). Cut off in
// between, the row would name the data set that was replaced. The start-up finds the intent, reads the
// information of whatever data set now stands in the folder and writes the row from it, so that the row
// always names the data set its folder holds; the worker drops the intent once it has written the row.
//
// On this computer the intent lies in the data set's folder (inside the new content when that is a
// folder, so that it stands exactly when the swap does); for a data set on a server it lies in this
// computer's data root, under a name of the row, and the start in client/server work settles it.
#include "platform/fb/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zr {
struct TDataInfomationRec;
}

namespace zr::rowintent {

inline constexpr const char* kRowIntent = ".catalogue-row.intent";

struct TRowIntent {
    std::string Host;        // the data server; empty on this computer
    std::string Folder;      // the data set's folder
    std::int32_t Rec = 0;    // the catalogue row: REC, ROWNO (0 a main row) and data place (0 the main list)
    std::int32_t RowNo = 0;
    std::int32_t Place = 0;
};

// Where the intent of a data set on a server lies: this computer's data root's "temp" folder, a name of
// its own for each row.
std::string ServerIntentFolder();
std::string ServerIntentName(const TRowIntent& Intent);

void WriteRowIntent(const std::string& Folder, const std::string& Name, const TRowIntent& Intent);
std::optional<TRowIntent> ReadRowIntent(const std::string& Folder, const std::string& Name);
void DropRowIntent(const std::string& Folder, const std::string& Name);

// Writes the row Intent names from Info, the information of the data set in its folder (Def: the system
// database): the name shown is the data set's list name, else its company.
void WriteRowFromInfo(fb::Database& Def, const TRowIntent& Intent, const TDataInfomationRec& Info);

// The take-out mark a bring-back lifts from a server row so that its restore may run: cut off before
// the restore has brought the books back and the worker has dropped this intent, the start puts the mark
// back, so that the server's older books never stand free while the newer ones are only here. Cut off
// once its restore has put the books brought back in place (the server's database is another than when
// the mark was lifted), the row stays free, as the finished bring-back leaves it.
struct TMarkIntent {
    std::string Host;        // the data server
    std::int32_t Rec = 0;    // the server row and its data place
    std::int32_t Place = 0;
    std::int32_t Mark = 0;   // the operator code the row carried
    std::string Folder;      // the data set's folder on the server
    std::string Before;      // DatabaseStamp of its database when the mark was lifted; "" not known
};
inline constexpr const char* kMarkIntentPrefix = ".takeout-mark-";
std::string MarkIntentName(const TMarkIntent& Intent);   // in ServerIntentFolder()
void WriteMarkIntent(const TMarkIntent& Intent);
std::optional<TMarkIntent> ReadMarkIntent(const std::string& Name);
void DropMarkIntent(const TMarkIntent& Intent);
// Puts the mark back on the row (Def: the server's system database).
void WriteMark(fb::Database& Def, const TMarkIntent& Intent);
// The creation time of the data set's database in Folder as its server keeps it: a restore puts a new
// database in place. "" when it cannot be read.
std::string DatabaseStamp(const std::string& Host, const std::string& Folder);

// A take-out of a server data set to this computer, recorded before its first change (the server save
// into the work file) and completed once the local folder is known, before the nested restore touches it.
// The take-out drops it once the server row is marked, or once nothing stands here. Cut off, the next start
// in client/server work finishes it when the copy stands here (its row written from it, the server row
// marked) and undoes it otherwise (the server row left free); the server save's work file goes either way.
struct TTakeOutIntent {
    std::string Host;             // the data server
    std::int32_t ServerRec = 0;   // the server row and its data place
    std::int32_t ServerPlace = 0;
    std::int32_t Mark = 0;        // the operator code the server row takes
    std::string Work;             // the server save's work file
    std::string Owner;            // the taking process's own work folder: it lives while the folder stands
    std::string LocalFolder;      // the folder of this computer's row the copy goes to; empty: none chosen yet
    std::int32_t LocalRec = 0;    // this computer's row
    std::int32_t LocalRowNo = 0;
    std::string Prior;            // FileIdentity of the folder's database before the restore
};
inline constexpr const char* kTakeOutIntentPrefix = ".takeout-";
// The file's identity (device and inode): a restored database takes the place under a new one. "none"
// when there is no such file.
std::string FileIdentity(const std::string& File);
// Writes (again) the intent of Name in ServerIntentFolder().
void WriteTakeOutIntent(const std::string& Name, const TTakeOutIntent& Intent);
std::optional<TTakeOutIntent> ReadTakeOutIntent(const std::string& Name);
void DropTakeOutIntent(const std::string& Name);

} // namespace zr::rowintent
