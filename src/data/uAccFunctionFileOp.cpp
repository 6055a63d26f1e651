#include "data/uAccFunctionFileOp.h"

#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "platform/errno_text.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/uiservice.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <strings.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zr::uAccFunction {

namespace fs = std::filesystem;

namespace {

bool isBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

std::string format1(const char* fmt, const std::string& a) {
    std::string out = fmt;
    out.replace(out.find("%s"), 2, a);
    return out;
}

void showError(const std::string& text) { ui().messageBox(MsgDlgType::Error, text, mbOK); }

bool hasPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A pattern's folder is what the guard must judge: "/home/*" would empty the home folder.
std::string guardedPart(const std::string& path) {
    const fs::path p(path);
    if (hasPattern(p.filename().string())) return p.parent_path().empty() ? "." : p.parent_path().string();
    return path;
}

bool isMountPoint(const std::string& normalized) {
    if (netdrive::isMounted(normalized)) return true;
    for (auto& [letter, mp] : netdrive::driveTable().entries())
        if (mp == normalized) return true;
    return false;
}

// The entries a path names: itself, or the matches of a pattern in its last component.
std::vector<fs::path> expand(const std::string& path, std::error_code& ec) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    std::vector<fs::path> out;
    if (!hasPattern(name)) {
        out.push_back(p);
        return out;
    }
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (::fnmatch(name.c_str(), n.c_str(), FNM_PERIOD) == 0) out.push_back(it->path());
    }
    return out;
}

const char kCopyMark[] = ".~";
const char kCopyEnd[] = ".tmp";

fs::path tempSibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (;;) {
        fs::path t = dir / (kCopyMark + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                            std::to_string(counter++) + kCopyEnd);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(t, ec))) return t;
    }
}

bool syncFile(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// One file to `target`, through a temporary file that replaces the target only when complete.
bool copyFileAtomic(const fs::path& source, const fs::path& target, std::error_code& ec) {
    const fs::path tmp = tempSibling(target);
    if (!fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec) || !syncFile(tmp)) {
        if (!ec) ec = std::error_code(errno, std::generic_category());
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return false;
    }
    return true;
}

// Copies `source` (file, folder or link) to exactly `target`, merging into an existing folder.
bool copyTo(const fs::path& source, const fs::path& target, std::error_code& ec) {
    const auto st = fs::symlink_status(source, ec);
    if (ec) return false;
    const auto tst = fs::symlink_status(target);
    if (fs::is_symlink(st)) {
        const fs::path tmp = tempSibling(target);
        fs::copy_symlink(source, tmp, ec);
        if (!ec) fs::rename(tmp, target, ec);
        return !ec;
    }
    if (fs::is_directory(st)) {
        if (fs::exists(tst)) {
            if (!fs::is_directory(tst)) {
                ec = std::make_error_code(std::errc::not_a_directory);
                return false;
            }
            for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
                if (!copyTo(it->path(), target / it->path().filename(), ec)) return false;
            return !ec;
        }
        // A new folder appears only once it is complete.
        const fs::path tmp = tempSibling(target);
        fs::create_directory(tmp, source, ec);
        bool ok = !ec;
        for (fs::directory_iterator it(source, ec), end; ok && !ec && it != end; it.increment(ec))
            ok = copyTo(it->path(), tmp / it->path().filename(), ec);
        if (ok && !ec) fs::rename(tmp, target, ec);
        if (ec || !ok) {
            std::error_code ignore;
            fs::remove_all(tmp, ignore);
            if (!ec) ec = std::make_error_code(std::errc::io_error);
            return false;
        }
        return true;
    }
    if (fs::is_directory(tst)) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    return copyFileAtomic(source, target, ec);
}

// Whether `trash` is a trash folder of the freedesktop.org rules: the home trash, or the trash of
// a mounted file system at its top ("<top>/.Trash-<uid>", "<top>/.Trash/<uid>").
bool isTrashFolder(const fs::path& trash) {
    std::error_code ec;
    const std::string xdg = paths::normalize(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                                 .toStdString());
    const fs::path real = fs::weakly_canonical(trash, ec);
    if (ec)
        return false;
    if (!xdg.empty() && real == fs::weakly_canonical(fs::path(xdg) / "Trash", ec) && !ec)
        return true;
    const std::string uid = std::to_string(::getuid());
    fs::path top;
    if (real.filename() == ".Trash-" + uid)
        top = real.parent_path();
    else if (real.filename() == uid && real.parent_path().filename() == ".Trash")
        top = real.parent_path().parent_path();
    else
        return false;
    struct stat here {};
    struct stat above {};
    return ::stat(top.c_str(), &here) == 0 && ::stat((top / "..").c_str(), &above) == 0 &&
           (here.st_dev != above.st_dev || here.st_ino == above.st_ino);
}

// To the trash; false (the entry where it was) when no trash of the rules took it. A trash that
// cannot be made can make the move land in the working folder ("files/", "info/"): it is taken back.
bool moveToTrash(const fs::path& p, std::error_code& ec) {
    QString landed;
    if (!QFile::moveToTrash(QString::fromStdString(p.string()), &landed)) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return false;
    }
    const fs::path at = fs::absolute(landed.toStdString(), ec);
    if (!ec && at.parent_path().filename() == "files" && isTrashFolder(at.parent_path().parent_path()))
        return true;
    const fs::path info = at.parent_path().parent_path() / "info" / (at.filename().string() + ".trashinfo");
    std::error_code ignore;
    fs::rename(at, p, ec);
    const bool back = !ec;
    if (!back)
        fs::remove_all(at, ignore);   // it can stay neither there nor half-moved: the delete goes on
    fs::remove(info, ignore);
    fs::remove(info.parent_path(), ignore);   // the stray folders, when they hold nothing else
    fs::remove(at.parent_path(), ignore);
    ec = back ? std::make_error_code(std::errc::operation_not_permitted) : std::error_code();
    return !back;
}

bool removeEntry(const fs::path& p, bool recycle, std::error_code& ec) {
    if (recycle)
        return moveToTrash(p, ec);
    fs::remove_all(p, ec);
    return !ec;
}

} // namespace

std::string GetSystemDir() { return "/usr"; }

bool IsOperableFolder(const std::string& Path) {
    if (isBlank(Path)) return false;
    const std::string p = paths::normalize(Path);
    if (p == "/" || paths::isSystemFolder(p) || p == paths::normalize(GetSystemDir())) return false;
    // Judged by what the path leads to as well as by its spelling (isSystemFolder refuses the unresolvable).
    const std::string real = paths::resolvedPath(p);
    return !isMountPoint(p) && !isMountPoint(real) && real != paths::resolvedPath(GetSystemDir());
}

namespace {

bool isSystemDatabaseName(const std::string& Name) {
    for (const char* db : {"vqaccdef.fdb", "vqfileman.fdb"})
        if (::strcasecmp(Name.c_str(), db) == 0) return true;
    return false;
}

// The path names a system or file-manager database, or a folder holding one below it (links are not
// followed). An entry that cannot be looked at counts as holding one.
bool holdsSystemDatabase(const fs::path& Path) {
    if (isSystemDatabaseName(Path.filename().string())) return true;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(Path, ec))) return false;
    fs::recursive_directory_iterator it(Path, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (isSystemDatabaseName(it->path().filename().string())) return true;
    return static_cast<bool>(ec);
}

// Same folder by spelling or by what either leads to.
bool sameFolderAs(const std::string& Path, const std::string& Folder) {
    if (isBlank(Folder)) return false;
    const std::string p = paths::normalize(Path), f = paths::normalize(Folder);
    const std::string pReal = paths::resolvedPath(p), fReal = paths::resolvedPath(f);
    return p == f || (!pReal.empty() && (pReal == f || pReal == fReal)) || (!fReal.empty() && p == fReal);
}

} // namespace

bool IsDeletableFolder(const std::string& Path) {
    if (!IsOperableFolder(Path)) return false;
    if (sameFolderAs(Path, SysDef.SysDir) || (!isBlank(SysDef.DataRoot) && sameFolderAs(Path, SysDef.DataRoot + "/data")))
        return false;
    const std::string real = paths::resolvedPath(paths::normalize(Path));
    return !real.empty() && !holdsSystemDatabase(real);
}

namespace {

// A pattern is judged by its folder and by every entry it expands to: "<parent>/*" must not reach the
// data root through its parent, nor "<link>/*" a protected folder through a link. False refuses the
// whole operation before anything is touched. A delete judges the entries as deletes.
bool operableWithEntries(const std::string& Path, bool Deleting = false) {
    if (!IsOperableFolder(guardedPart(Path))) return false;
    const auto judge = [&](const std::string& p) { return Deleting ? IsDeletableFolder(p) : IsOperableFolder(p); };
    if (!hasPattern(fs::path(Path).filename().string())) return !Deleting || judge(Path);
    std::error_code ec;
    for (const auto& e : expand(Path, ec))
        if (!judge(e.string())) return false;
    return true;
}

} // namespace

bool SafeFileOperation(const std::string& Path, std::int32_t Kind, std::uint8_t Recycle,
                       std::int32_t ShowErrors, const std::string& NewName) {
    if (Kind != FO_DELETE && Kind != FO_RENAME) return false;
    if (!operableWithEntries(Path, Kind == FO_DELETE)) {
        ShowMessageLines(format1(Kind == FO_DELETE ? "ルート・システムディレクトリは、削除できません。<%s> "
                                                   : "ルート・システムディレクトリは、変更できません。<%s> ",
                                 Path),
                         MsgDlgType::Error);
        return false;
    }
    std::error_code ec;
    bool ok = true;
    if (Kind == FO_DELETE) {
        const auto entries = expand(Path, ec);
        for (const auto& e : entries) {
            if (ec) break;
            if (!fs::exists(fs::symlink_status(e, ec))) {
                if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
                break;
            }
            if (!removeEntry(e, Recycle != 0, ec)) break;
        }
        ok = !ec;
        if (!ok && ShowErrors != 0)
            showError("削除できませんでした。<" + Path + ">\r" + ErrorCodeText(ec));
        return ok;
    }
    if (isBlank(NewName)) return false;
    fs::path target(NewName);
    if (target.is_relative() && !target.has_parent_path()) target = fs::path(Path).parent_path() / target;
    if (!IsOperableFolder(target.string()) || fs::exists(fs::symlink_status(target, ec))) {
        if (ShowErrors != 0) showError("名前を変更できませんでした。<" + Path + "->" + NewName + ">");
        return false;
    }
    fs::rename(Path, target, ec);
    if (ec && ShowErrors != 0) showError("名前を変更できませんでした。<" + Path + "->" + NewName + ">\r" + ErrorCodeText(ec));
    return !ec;
}

bool SafeFolderCopyMove(const std::string& Source, const std::string& Target, std::int32_t Kind) {
    if (Kind != FO_COPY && Kind != FO_MOVE) return false;
    if (!operableWithEntries(Source) || !IsOperableFolder(Target)) {
        ShowMessageLines("指定ディレクトリ[" + Source + "->" + Target + "]の複写・移動はできません。 ", MsgDlgType::Error);
        return false;
    }
    const auto fail = [&](const std::string& reason) {
        showError("複写・移動できませんでした。<" + Source + "->" + Target + ">\r" + reason);
        return false;
    };
    std::error_code ec;
    const bool pattern = hasPattern(fs::path(Source).filename().string());
    const auto sources = expand(Source, ec);
    if (ec) return fail(ErrorCodeText(ec));
    const fs::path target(Target);
    const bool targetIsFolder = fs::is_directory(target, ec);
    ec.clear();
    if (pattern && !targetIsFolder) {
        fs::create_directories(target, ec);
        if (ec) return fail(ErrorCodeText(ec));
    }
    // Where each source lands: inside an existing folder (or a pattern's target), else as Target.
    std::vector<std::pair<fs::path, fs::path>> plan;
    for (const auto& s : sources) {
        if (!fs::exists(fs::symlink_status(s, ec))) return fail(ErrnoText(ENOENT));
        const fs::path dest = (pattern || targetIsFolder) ? target / s.filename() : target;
        const std::string ns = paths::normalize(s.string()), nd = paths::normalize(dest.string());
        if (ns == nd || nd.rfind(ns + "/", 0) == 0)
            return fail("コピー先がコピー元のフォルダの中にあります。");
        plan.emplace_back(s, dest);
    }
    for (const auto& [s, dest] : plan) {
        // Missing folders on the way to the target are made without asking, as the shell does.
        if (dest.has_parent_path() && !fs::exists(dest.parent_path())) {
            fs::create_directories(dest.parent_path(), ec);
            if (ec) return fail(ErrorCodeText(ec));
        }
        if (Kind == FO_MOVE && !fs::exists(fs::symlink_status(dest))) {
            fs::rename(s, dest, ec);  // same file system: one atomic step
            if (!ec) continue;
            if (ec != std::errc::cross_device_link) return fail(ErrorCodeText(ec));
            ec.clear();
        }
        if (!copyTo(s, dest, ec)) return fail(ErrorCodeText(ec));
        if (Kind == FO_MOVE) {
            fs::remove_all(s, ec);
            if (ec) return fail(ErrorCodeText(ec));
        }
    }
    return true;
}

bool CopyFileOverwrite(const std::string& Source, const std::string& Target) {
    std::error_code ec;
    if (!fs::is_regular_file(Source, ec) || fs::is_directory(Target, ec)) return false;
    if (paths::normalize(Source) == paths::normalize(Target)) return true;
    return copyFileAtomic(Source, Target, ec);
}

void RemoveDeadCopyLeftovers(const std::string& Folder) {
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kCopyMark, 0) != 0 || name.size() <= sizeof kCopyEnd ||
            name.compare(name.size() - (sizeof kCopyEnd - 1), sizeof kCopyEnd - 1, kCopyEnd) != 0)
            continue;
        // ".~<name>.<pid>.<n>.tmp": the process id is the last number but one.
        const std::string stem = name.substr(0, name.size() - (sizeof kCopyEnd - 1));
        const auto counterDot = stem.rfind('.');
        const auto pidDot = counterDot == std::string::npos || counterDot == 0 ? std::string::npos
                                                                                 : stem.rfind('.', counterDot - 1);
        if (pidDot == std::string::npos)
            continue;
        const std::string pid = stem.substr(pidDot + 1, counterDot - pidDot - 1);
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
            continue;
        const long owner = std::stol(pid);
        if (owner == ::getpid() || paths::processRuns(owner))
            continue;
        std::error_code ignore;
        fs::remove_all(it->path(), ignore);
    }
}

} // namespace zr::uAccFunction
