// TDM's file and folder operations: on this computer in stand-alone mode, on the database server
// through the system database's procedures in the client/server modes (the server's UDR module
// refuses paths outside its data and work roots, and deletes of a root, a system folder or a mount
// point, as the local guarded delete does).
#include "data/uAccDM.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccIBError.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace zr {

namespace {

namespace fs = std::filesystem;

// Blank as the original's Trim sees it: nothing but control characters and blanks.
bool blankPath(const std::string& s)
{
    for (unsigned char c : s)
        if (c > ' ')
            return false;
    return true;
}

using text::upperAscii;

std::string fillMode(const std::string& mode)
{
    static const char kText[] = "サーバーへのファイル操作(%s)に失敗しました。";
    std::string text = kText;
    text.replace(text.find("%s"), 2, mode);
    return text;
}

// The server module's own refusal, for a path this side already knows it would refuse.
const char kServerRefusal[] = "許可されていない場所のため、サーバーのファイル操作は行えません。";

// A control byte as "?": a NUL would end the text of the box.
std::string shownPath(std::string path)
{
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return path;
}

// A path holding NUL or another control byte never goes to the server (a NUL ends the name its file
// system sees while the text goes on): refused here with the module's text, as the module refuses it.
bool refusedBeforeTheServer(const std::string& Tag, const std::string& Message, const std::string& Path1,
                            const std::string& Path2)
{
    for (const std::string* path : {&Path1, &Path2})
        if (paths::hasControlByte(*path)) {
            uAccFunction::ReportError(std::runtime_error(kServerRefusal + ("<" + shownPath(*path) + ">")), Tag,
                                      Message, true);
            return true;
        }
    return false;
}

// The server's system data folder (SYSDIR) and every folder holding it, and the system and file-manager
// databases themselves, are never deleted on the server: refused here as the module refuses them.
bool protectedOnServer(const std::string& Path)
{
    const std::string p = paths::lexicallyNormal(Path);
    const std::string name = p.substr(p.rfind('/') + 1);
    if (::strcasecmp(name.c_str(), "vqaccdef.fdb") == 0 || ::strcasecmp(name.c_str(), "vqfileman.fdb") == 0)
        return true;
    if (blankPath(SysDef.SysDir))
        return p == "/";
    const std::string sys = paths::lexicallyNormal(SysDef.SysDir);
    return p == "/" || p == sys || sys.rfind(p + "/", 0) == 0;
}

bool isLocation(byte Location, byte a, byte b) { return Location == a || Location == b; }
bool onServer(byte Location) { return isLocation(Location, 1, 2); }

// A file moved to another file system: copied beside the target under a temporary name, put in
// place only when the target name is still free, then the source removed.
bool moveAcrossFileSystems(const std::string& Source, const std::string& Target)
{
    struct stat st;
    if (::lstat(Source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const fs::path target(Target);
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int out = ::mkstemp(temp.data());
    if (out < 0)
        return false;
    const int in = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    if (in >= 0)
        ::close(in);
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    // Renaming without replacing: a target that appeared meanwhile is kept.
    ok = ok && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return ::unlink(Source.c_str()) == 0;
}

} // namespace

bool TDM::ServerFileOperation(const std::string& Mode, const std::string& Path1, const std::string& Path2)
{
    const std::string mode = upperAscii(Mode);
    const bool fileMode = mode == "FEXIST" || mode == "FCOPY" || mode == "FDEL" || mode == "FRENAME";
    const bool folderMode = mode == "DEXIST" || mode == "MKDIR" || mode == "RMDIR";
    if (!fileMode && !folderMode)
        return false;
    if (blankPath(Path1) || ((mode == "FCOPY" || mode == "FRENAME") && blankPath(Path2)))
        return false;
    if (refusedBeforeTheServer("TDM.ServerFileOperation", fillMode(mode), Path1, fileMode ? Path2 : std::string()))
        return false;
    if ((mode == "FDEL" || mode == "RMDIR" || mode == "FRENAME") && protectedOnServer(Path1)) {
        uAccFunction::ReportError(std::runtime_error("ルート・システムディレクトリは、削除できません。<" +
                                                     shownPath(Path1) + ">"),
                                  "TDM.ServerFileOperation", fillMode(mode), true);
        return false;
    }

    const bool wasConnected = IBDatabaseDEF.connected();
    if (!wasConnected && !fnAccDefConnected(SysDef.HostName, 1))
        return false;
    bool result = false;
    {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql(fileMode ? "SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)"
                                     : "SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
            IBSQLDEF.setString("MODE", mode);
            IBSQLDEF.setString("FILEPATH1", Path1);
            if (fileMode)
                IBSQLDEF.setString("FILEPATH2", Path2);
            if (!IBSQLDEF.prepared())
                IBSQLDEF.prepare();
            IBSQLDEF.open();
            result = !IBSQLDEF.eof() && IBSQLDEF.field("WBOOL").asInteger() == 1;
            IBSQLDEF.close();
            tx.commit();
        } catch (const std::exception& e) {
            result = false;
            uAccFunction::ReportError(e, "TDM.ServerFileOperation", fillMode(mode), true);
            IBSQLDEF.close();
            fb::rollbackQuietly(tx);
        }
    }
    if (!wasConnected)
        IBDatabaseDEF.disconnect();
    return result;
}

void TDM::ServerLongToShortFileName(const std::string& LongName, std::string& ShortName)
{
    ShortName.clear();
    if (blankPath(LongName))
        return;
    if (refusedBeforeTheServer("TDM.ServerLongToShortFileName",
                               "サーバーからのファイル名の変換(LongToShort)に失敗しました。", LongName, {}))
        return;
    const bool wasConnected = IBDatabaseDEF.connected();
    if (!wasConnected && !fnAccDefConnected(SysDef.HostName, 1))
        return;
    {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            IBSQLDEF.setSql("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
            IBSQLDEF.setString("LONGNAME", LongName);
            IBSQLDEF.open();
            ShortName = IBSQLDEF.eof() ? std::string() : IBSQLDEF.field("SHORTNAME").asString();
            IBSQLDEF.close();
            tx.commit();
        } catch (const std::exception& e) {
            ShortName.clear();
            uAccFunction::ReportError(e, "TDM.ServerLongToShortFileName",
                                      "サーバーからのファイル名の変換(LongToShort)に失敗しました。", true);
            IBSQLDEF.close();
            fb::rollbackQuietly(tx);
        }
    }
    if (!wasConnected)
        IBDatabaseDEF.disconnect();
}

bool TDM::DExist(const std::string& Path, byte Location)
{
    if (Location == 0) {
        std::error_code ec;
        return !blankPath(Path) && fs::is_directory(Path, ec);
    }
    return onServer(Location) && ServerFileOperation("DExist", Path, "");
}

bool TDM::MkDir(const std::string& Path, byte Location)
{
    if (Location == 0)
        return uAccFunction2::MakeDir(Path);
    return onServer(Location) && ServerFileOperation("MkDir", Path, "");
}

bool TDM::RmDir(const std::string& Path, byte Location, bool Recycle)
{
    if (Location == 0)
        return uAccFunction::SafeFileOperation(Path, uAccFunction::FO_DELETE, Recycle ? 1 : 0, 1);
    return onServer(Location) && ServerFileOperation("RmDir", Path, "");
}

bool TDM::FExist(const std::string& Path, byte Location)
{
    if (Location == 0) {
        std::error_code ec;
        return !blankPath(Path) && fs::is_regular_file(Path, ec);
    }
    return onServer(Location) && ServerFileOperation("FExist", Path, "");
}

bool TDM::FDel(const std::string& Path, byte Location, bool Recycle)
{
    if (Location == 0)
        return uAccFunction::SafeFileOperation(Path, uAccFunction::FO_DELETE, Recycle ? 1 : 0, 1);
    return onServer(Location) && ServerFileOperation("FDel", Path, "");
}

bool TDM::FMove(const std::string& Source, const std::string& Target, byte Location)
{
    if (Location == 0) {
        if (blankPath(Source) || blankPath(Target))
            return false;
        if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        return errno == EXDEV && moveAcrossFileSystems(Source, Target);
    }
    if (!onServer(Location))
        return false;
    // The source goes only after its copy arrived.
    return ServerFileOperation("FCopy", Source, Target) && ServerFileOperation("FDel", Source, "");
}

bool TDM::FCopy(const std::string& Source, const std::string& Target, byte Location)
{
    if (Location == 0)
        return uAccFunction::SafeFolderCopyMove(Source, Target, uAccFunction::FO_COPY);
    return onServer(Location) && ServerFileOperation("FCopy", Source, Target);
}

void TDM::LongToShortFileName(const std::string& Path, byte Location, std::string& ShortPath)
{
    ShortPath.clear();
    if (Location == 0) {
        try {
            uAccFunction2::GetShortPath(Path, ShortPath);
        } catch (const std::exception&) {
            ShortPath = Path;
        }
    } else if (onServer(Location)) {
        ServerLongToShortFileName(Path, ShortPath);
    }
}

namespace {

// Runs work on the file-manager database's connection, made here when it was not there and let go
// again afterwards; false when no connection could be made or the work raised (logged).
template <class Work>
bool onFileManager(TDM& dm, const char* what, Work&& work)
{
    const bool wasConnected = dm.IBFileMan.connected();
    if (!wasConnected && !dm.fnFileManConnected(SysDef.HostName))
        return false;
    bool done = false;
    try {
        fb::Transaction tx(dm.IBFileMan);
        fb::Statement st(dm.IBFileMan, tx);
        fb::inTransaction(tx, st, [&] { work(st); });
        done = true;
    } catch (const std::exception& e) {
        logPassedOver(lcData(), what, e);
    }
    if (!wasConnected) {
        try {
            dm.IBFileMan.disconnect();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "file-manager database after a server file", e);
        }
    }
    return done;
}

} // namespace

// A file read or written whole on the server passes the same check on this side as every other server
// file operation; the server's module judges it again.
bool TDM::ReadServerFile(const std::string& Path, std::string& Bytes)
{
    if (blankPath(Path) ||
        refusedBeforeTheServer("TDM.ReadServerFile", fillMode("SP_FILETOBLOB"), Path, {}))
        return false;
    return onFileManager(*this, "server file read", [&](fb::Statement& st) {
        st.setSql("SELECT SP_FILETOBLOB(:FILEPATH) AS CONTENT FROM RDB$DATABASE");
        st.setString("FILEPATH", Path);
        st.open();
        Bytes = st.eof() ? std::string() : st.field("CONTENT").asBytes();
        st.close();
    });
}

bool TDM::WriteServerFile(const std::string& Path, const std::string& Bytes)
{
    if (blankPath(Path) ||
        refusedBeforeTheServer("TDM.WriteServerFile", fillMode("SP_BLOBTOFILE"), Path, {}))
        return false;
    return onFileManager(*this, "server file write", [&](fb::Statement& st) {
        st.setSql("SELECT SP_BLOBTOFILE(:FILEPATH, :CONTENT) AS WRITTEN FROM RDB$DATABASE");
        st.setString("FILEPATH", Path);
        st.setBytes("CONTENT", Bytes);
        st.open();
        const bool written = !st.eof() && st.field("WRITTEN").asInt64() == static_cast<std::int64_t>(Bytes.size());
        st.close();
        if (!written)
            throw std::runtime_error("not written whole: " + Path);
    });
}

} // namespace zr
