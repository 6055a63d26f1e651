/*
 * Reads and writes two settings tables of the data set through statements bound to the data
 * module's connections. Each public store routine hands its SQL to inDataSetTransaction as a
 * lambda. That helper builds an ACCDAT statement, opens a transaction scope on the data-set
 * transaction, runs the lambda, then closes the statement and commits. An exception skips the
 * commit and leaves the rollback to the scope. The text store (ACCREG) converts between typed
 * values and stored text with the TypeWord functions, while the binary store (ACCREG_BLOB_BINARY)
 * moves image files and CP932 memo text to and from bytes.
 */
#include "data/uAccFunctionReg.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "platform/cp932.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace zr::uAccFunction {

namespace {

// Returns null instead of throwing, both when DM is missing and when the statement constructor
// throws, so callers test the pointer; only the exact name "ACCDEF" picks the system database, and
// Snapshot is ignored for it.
std::unique_ptr<fb::Statement> bound(const std::string& Name, bool Snapshot) {
    if (!DM)
        return nullptr;
    try {
        if (Name == "ACCDEF")
            return std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
        return std::make_unique<fb::Statement>(DM->IBDatabaseDAT,
                                               Snapshot ? DM->IBTransactionDATSS : DM->IBTransactionDAT);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Turns the null of a missing data module into an exception, so no store routine goes on to reach
// DM through a null pointer.
std::unique_ptr<fb::Statement> dataSetQuery() {
    auto q = CreateAccQuery("ACCDAT", false);
    if (!q)
        throw std::runtime_error("the data module does not exist");
    return q;
}

// Runs body in the data set's default transaction by the store's rule.
template <class Body>
void inDataSetTransaction(Body body) {
    // The statement is made before the transaction scope, so a missing DM throws here before
    // DM->IBTransactionDAT is touched.
    auto q = dataSetQuery();
    fb::TransactionScope tx(DM->IBTransactionDAT);
    // An exception thrown by body skips both the close and the commit below.
    body(*q);
    q->close();
    tx.commit();   // leaving without it rolls back what was started here
}

// Counts the rows of a group and key with "SELECT COUNT(<first>) …" and prepares the update or insert.
bool rowExists(fb::Statement& q, const std::string& countSql, const char* groupParam, const std::string& group,
               const char* keyParam, const std::string& key) {
    q.setSql(countSql);
    q.setString(groupParam, group);
    q.setString(keyParam, key);
    q.open();
    // An empty result and a count of 0 both give false; RECCNT is the alias the callers' SQL must
    // give the count, and the statement is closed again so the caller can set new SQL on it.
    const bool exists = !q.eof() && q.field("RECCNT").asInteger() > 0;
    q.close();
    return exists;
}

// Lines of a text (CR LF, LF or CR), each followed by CR LF.
std::string withCrLfLines(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    // Example: "a\r\nb\rc" gives "a\r\nb\r\nc\r\n"; a final line end adds no empty line ("a\n"
    // gives "a\r\n"), and an empty text stays empty.
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        out += text.substr(pos, end - pos);
        out += "\r\n";
        // A CR followed by LF is one line end; skipping the LF here keeps it from ending an extra
        // empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    return out;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed stream open does not always set errno; ENOENT is reported when it is 0.
    if (!in)
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A new file "accreg-<stamp><ext>" in the process's private work folder (no other user can put a file
// of the name there or read the image), or with "-2", "-3" … before the extension when that name is
// taken, so that two reads never hand out the same file.
std::string writeNewTempFile(const std::string& ext, const std::string& bytes) {
    const std::string folder = paths::privateWorkDir();
    const std::string base = folder + "/accreg-" + date::format("yyyymmddhhnnss", date::now());
    // Names are tried as base, base-2, base-3 and so on up to base-9999; the "x" mode makes fopen
    // fail with EEXIST instead of opening a file that already exists, so a name taken between two
    // calls is never reused.
    for (int n = 1; n < 10000; ++n) {
        const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ext;
        std::FILE* f = std::fopen(path.c_str(), "wbx");
        if (!f) {
            if (errno == EEXIST)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot create " + path);
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // The file is closed even when the write came up short, and the partial file is removed
        // before the error is thrown, so no path to a truncated image is returned.
        if (std::fclose(f) != 0 || !ok) {
            std::remove(path.c_str());
            throw std::system_error(EIO, std::generic_category(), "cannot write " + path);
        }
        return path;
    }
    throw std::runtime_error("no free temporary file name for " + base);
}

} // namespace

// Both creators are the same call into bound; each returns a statement the caller owns, or null.
std::unique_ptr<fb::Statement> CreateAccQuery(const std::string& Name, bool Snapshot) { return bound(Name, Snapshot); }

std::unique_ptr<fb::Statement> CreateAccSQL(const std::string& Name, bool Snapshot) { return bound(Name, Snapshot); }

void GetAccReg(const std::string& Group, const std::string& Code, const std::string& TypeWord, TAccValue& Value,
               const std::string& Default) {
    inDataSetTransaction([&](fb::Statement& q) {
        // Only ATEXT is used below; the conversion follows the caller's TypeWord, not the stored
        // ATYPE.
        q.setSql("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
        q.setString("AGROUP", Group);
        q.setString("ACODE", Code);
        q.open();
        std::string text;
        if (!q.eof()) {
            text = q.field("ATEXT").asString();
            q.close();
        } else {
            q.close();
            text = Default;
            q.setSql("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
            q.setString("AGROUP", Group);
            q.setString("ACODE", Code);
            q.setString("ATYPE", TypeWord);
            q.setString("ATEXT", Default);
            q.execute();
        }
        // An empty text, whether stored or taken from Default, converts as a single blank.
        if (text.empty())
            text = " ";
        Value = TypeWordTextToValue(TypeWord, text, TypeWordStore::AccReg);
    });
}

void PutAccReg(const std::string& Group, const std::string& Code, const std::string& TypeWord,
               const TAccValue& Value) {
    inDataSetTransaction([&](fb::Statement& q) {
        // Existence is counted first because the UPDATE and INSERT texts differ; only the INSERT
        // sets ATYPE, so an existing row keeps its stored type word.
        if (rowExists(q, "SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)",
                      "AGROUP", Group, "ACODE", Code)) {
            q.setSql("UPDATE ACCREG SET ATEXT=:ATEXT WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
        } else {
            q.setSql("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
            q.setString("ATYPE", TypeWord);
        }
        q.setString("AGROUP", Group);
        q.setString("ACODE", Code);
        // A value with no text form is stored as NULL rather than as an empty string.
        if (const auto text = TypeWordValueToText(TypeWord, Value, TypeWordStore::AccReg))
            q.setString("ATEXT", *text);
        else
            q.setNull("ATEXT");
        q.execute();
    });
}

void DeleteAccReg(const std::string& Group, const std::string& Code) {
    inDataSetTransaction([&](fb::Statement& q) {
        q.setSql("DELETE FROM ACCREG WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
        q.setString("AGROUP", Group);
        q.setString("ACODE", Code);
        q.execute();
    });
}

void GetAccRegBlob(const std::string& Group, const std::string& Key, const std::string& /*Kind*/,
                   TAccValue& Value) {
    inDataSetTransaction([&](fb::Statement& q) {
        q.setSql("SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
        q.setString("FGROUP", Group);
        q.setString("FKEY", Key);
        q.open();
        // Returning here still lets inDataSetTransaction close the statement and commit, and
        // leaves Value unchanged.
        if (q.eof())
            return;
        const std::string kind = q.field("FTYPE").asString();
        const std::string bytes = q.field("FVALUE").asBytes();
        q.close();
        // Both image kinds are written as .bmp files, and each call makes a new file, even for the
        // same row.
        if (kind == kBlobImage || kind == kBlobBmp)
            Value = TAccValue::Text(writeNewTempFile(".bmp", bytes));
        else if (kind == kBlobJpg)
            Value = TAccValue::Text(writeNewTempFile(".jpg", bytes));
        else if (kind == kBlobMemo)
            Value = TAccValue::Text(withCrLfLines(cp932::toUtf8(bytes)));
    });
}

void PutAccRegBlob(const std::string& Group, const std::string& Key, const std::string& Kind,
                   const TAccValue& Value) {
    // The file is read before anything is written, so a missing image changes nothing.
    std::optional<std::string> bytes;
    // Kinds other than the four leave bytes empty, so FVALUE is stored as NULL while FTYPE still
    // records Kind.
    if (Kind == kBlobImage || Kind == kBlobBmp || Kind == kBlobJpg)
        bytes = readFileBytes(Value.asText());
    else if (Kind == kBlobMemo)
        bytes = cp932::fromUtf8(withCrLfLines(Value.asText()));
    inDataSetTransaction([&](fb::Statement& q) {
        if (rowExists(q,
                      "SELECT COUNT(FGROUP) AS RECCNT FROM ACCREG_BLOB_BINARY WHERE (FGROUP=:FGROUP) AND (FKEY=:FKEY)",
                      "FGROUP", Group, "FKEY", Key))
            q.setSql("UPDATE ACCREG_BLOB_BINARY SET FTYPE=:FTYPE,FVALUE=:FVALUE WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
        else
            q.setSql("INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE) VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)");
        // Both statement texts take the same four parameters, so they are bound once after the
        // choice.
        q.setString("FGROUP", Group);
        q.setString("FKEY", Key);
        q.setString("FTYPE", Kind);
        if (bytes)
            q.setBytes("FVALUE", *bytes);
        else
            q.setNull("FVALUE");
        q.execute();
    });
}

void GetAccReg(const TTypedSetting& Setting, TAccValue& Value) {
    GetAccReg(Setting.Group, Setting.Key, Setting.TypeWord, Value, Setting.Default);
}

void PutAccReg(const TTypedSetting& Setting, const TAccValue& Value) {
    PutAccReg(Setting.Group, Setting.Key, Setting.TypeWord, Value);
}

void DeleteAccReg(const TTypedSetting& Setting) { DeleteAccReg(Setting.Group, Setting.Key); }

} // namespace zr::uAccFunction
