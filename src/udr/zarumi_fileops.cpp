// Server-side file operations as a Firebird UDR module ("zarumi_fileops"): the procedures
// FILEOPERATION (FEXIST, FCOPY, FDEL, FRENAME, and FLOCK/FUNLOCK for data-set owners), DIRECTORYTEST and LONGTOSHORTFILENAME of the system
// database and the functions SP_FILETOBLOB and SP_BLOBTOFILE of the file-manager database (declared
// in schema/).
//
// Paths arrive as the connection sends them, CP932 bytes of an SJIS_0208 parameter, and are turned
// into the file system's UTF-8 here. Every path passes the root guard (fileops_guard.h), which hands
// back the folder holding it, opened beneath its root without following links; the operation acts on
// the name relative to that folder, never on the path again. A refused path is an error of the
// statement, an operation that simply did not succeed answers WBOOL 0. Only regular files are read
// or replaced, and they are opened without blocking, so a FIFO or a device never holds a server
// worker. Files are written to a temporary name beside the target and renamed into place, so a
// failure never leaves a half-written file where a good one was.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include "fileops_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using namespace Firebird;
using zr::udr::Access;

namespace {

// ---- text ---------------------------------------------------------------------------------------

std::string convert(const char* to, const char* from, std::string_view in)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw zr::udr::Refused("パス名の文字を変換できません。");
    out.resize(out.size() - dstLeft);
    return out;
}

std::string fromWire(std::string_view cp932) { return convert("UTF-8", "CP932", cp932); }
std::string toWire(const std::string& utf8) { return convert("CP932", "UTF-8", utf8); }

template <unsigned N>
std::string text(const FbVarChar<N>& v, ISC_SHORT null)
{
    if (null)
        return {};
    return fromWire(std::string_view(v.str, v.length));
}

template <unsigned N>
void setText(FbVarChar<N>& v, ISC_SHORT& null, const std::string& utf8)
{
    const std::string bytes = toWire(utf8);
    if (bytes.size() > N)
        throw std::runtime_error("result longer than the declared column");
    v.length = static_cast<ISC_USHORT>(bytes.size());
    std::memcpy(v.str, bytes.data(), bytes.size());
    null = FB_FALSE;
}

// The path judged against the allowed roots and held open at its folder. The roots are those resolved
// when the module first read its configuration: resolved again per call, a root swapped for a link
// would lead the call wherever the link points. A changed configuration counts at once.
zr::udr::Place guarded(const std::string& path, Access access, bool makeFolders = false)
{
    return zr::udr::open(zr::udr::heldRoots(zr::udr::configPath()), path, access, makeFolders);
}

// The configuration is read as the engine loads the module, before any call can race a swap.
[[maybe_unused]] const bool rootsHeldAtLoad = (zr::udr::heldRoots(zr::udr::configPath()), true);

// An error of the statement with a readable text.
[[noreturn]] void fail(ThrowStatusWrapper* status, const std::string& why)
{
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(why.c_str()), isc_arg_end};
    throw FbException(status, vector);
}

// Runs body; any failure that is not already the engine's becomes an error of the statement.
template <typename F>
void reportingErrors(ThrowStatusWrapper* status, F&& body)
{
    try {
        body();
    } catch (const FbException&) {
        throw;
    } catch (const std::exception& e) {
        fail(status, e.what());
    }
}

// ---- files --------------------------------------------------------------------------------------

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file written under a temporary name in its target's folder; commit() renames it into place, the
// destructor removes what was not committed. Every step is relative to the folder's descriptor.
class AtomicFile {
public:
    AtomicFile(int dir, const std::string& name) : dir_(dir), name_(name)
    {
        static thread_local unsigned seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char suffix[8];
            for (char& c : suffix)
                c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[::rand_r(&seed) % 62];
            temp_ = "." + name + "." + std::string(suffix, 6);
            fd_ = ::openat(dir_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            temp_.clear();
    }
    ~AtomicFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlinkat(dir_, temp_.c_str(), 0);
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool write(const char* data, std::size_t size) { return fd_ >= 0 && writeAll(fd_, data, size); }
    bool commit(mode_t mode)
    {
        if (fd_ < 0 || ::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
            return false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || ::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
            return false;
        temp_.clear();
        return true;
    }

private:
    int dir_;
    std::string name_;
    std::string temp_;
    int fd_ = -1;
};

// What stands at a name of a folder, links not followed; false when nothing does.
bool statAt(const zr::udr::Place& place, struct stat& st)
{
    return place.parent && ::fstatat(place.parent.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A regular file opened for reading, or nothing. The open neither follows a link nor blocks (a FIFO
// would wait for a writer for ever), and the open file is checked again, since the name may have
// changed between the look and the open.
class InputFile {
public:
    explicit InputFile(const zr::udr::Place& place)
    {
        struct stat st;
        if (!statAt(place, st) || !S_ISREG(st.st_mode))
            return;
        fd_ = zr::udr::Fd(::openat(place.parent.get(), place.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd_ || ::fstat(fd_.get(), &st_) != 0 || !S_ISREG(st_.st_mode)) {
            fd_ = zr::udr::Fd();
            return;
        }
        ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
    }

    bool ok() const { return static_cast<bool>(fd_); }
    mode_t mode() const { return st_.st_mode & 07777; }
    bool sync() const { return ::fsync(fd_.get()) == 0; }
    // Bytes read, 0 at the end, -1 on an error.
    ssize_t read(char* buf, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), buf, size);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

private:
    zr::udr::Fd fd_;
    struct stat st_ {};
};

// A target that may be written: its folder exists and nothing but a regular file stands at its name.
// The mode of a file it replaces, else `fresh`.
bool writableTarget(const zr::udr::Place& place, mode_t fresh, mode_t& mode)
{
    if (!place.parent)
        return false;
    struct stat st;
    if (!statAt(place, st)) {
        mode = fresh;
        return errno == ENOENT;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    mode = st.st_mode & 07777;
    return true;
}

// A folder's entries to the disk. The descriptors the guard hands out are O_PATH, which fsync does
// not take: the folder is opened again through it.
void syncFolder(int dir)
{
    const zr::udr::Fd fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

bool isFolder(const zr::udr::Place& place)
{
    struct stat st;
    return statAt(place, st) && S_ISDIR(st.st_mode);
}

bool isFile(const zr::udr::Place& place)
{
    struct stat st;
    return statAt(place, st) && S_ISREG(st.st_mode);
}

// A link as the last name is refused for reading and writing: it is never followed.
const zr::udr::Place& noLink(const zr::udr::Place& place, const std::string& path)
{
    struct stat st;
    if (statAt(place, st) && S_ISLNK(st.st_mode))
        throw zr::udr::Refused("許可されていない場所のため、サーバーのファイル操作は行えません。<" + path + ">");
    return place;
}

bool copyFile(const std::string& sourcePath, const std::string& targetPath)
{
    const zr::udr::Place source = guarded(sourcePath, Access::Read);
    const zr::udr::Place target = guarded(targetPath, Access::Write);
    InputFile in(noLink(source, sourcePath));
    mode_t ignored;
    if (!in.ok() || !writableTarget(noLink(target, targetPath), 0, ignored))
        return false;
    AtomicFile out(target.parent.get(), target.name);
    if (!out.ok())
        return false;
    static thread_local char buf[1 << 16];
    for (;;) {
        const ssize_t n = in.read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.write(buf, static_cast<std::size_t>(n)))
            return false;
    }
    return out.commit(in.mode());
}

// Gives the source file the target's name in one step, replacing a file there: the target is at
// every instant the old file or the new one whole. Both names must be regular files (or the target
// nothing) on one file system; the source leaves its name, so it is judged as a delete. The source's
// data and both folders reach the disk before the call answers.
bool renameFile(const std::string& sourcePath, const std::string& targetPath)
{
    const zr::udr::Place source = guarded(sourcePath, Access::Delete);
    const zr::udr::Place target = guarded(targetPath, Access::Write);
    InputFile in(noLink(source, sourcePath));
    mode_t ignored;
    if (!in.ok() || !writableTarget(noLink(target, targetPath), 0, ignored) || !in.sync())
        return false;
    if (::renameat(source.parent.get(), source.name.c_str(), target.parent.get(), target.name.c_str()) != 0)
        return false;
    syncFolder(target.parent.get());
    syncFolder(source.parent.get());
    return true;
}

bool deleteFile(const std::string& path)
{
    const zr::udr::Place place = guarded(path, Access::Delete);
    struct stat st;
    if (!statAt(place, st) || S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(place.parent.get(), place.name.c_str(), 0) == 0;   // a link goes, not its target
}

bool makeFolder(const std::string& path)
{
    const zr::udr::Place place = guarded(path, Access::Write, true);
    if (!place.parent)
        return false;
    ::mkdirat(place.parent.get(), place.name.c_str(), 0777);
    return isFolder(noLink(place, path));
}

// Removes a folder tree below `dir`, every step relative to an open folder and without following
// links (a link inside is removed as a link); another file system mounted inside is not entered.
bool removeTree(int dir, const std::string& name, dev_t device)
{
    zr::udr::Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_dev != device)
        return false;
    DIR* d = ::fdopendir(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!d)
        return false;
    bool ok = true;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) {
        struct stat est;
        if (::fstatat(fd.get(), n.c_str(), &est, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(est.st_mode))
            ok = removeTree(fd.get(), n, device) && ok;
        else if (::unlinkat(fd.get(), n.c_str(), 0) != 0 && errno != ENOENT)
            ok = false;
    }
    return ok && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0;
}

bool removeFolder(const std::string& path)
{
    const zr::udr::Place place = guarded(path, Access::Delete);
    struct stat st;
    if (!statAt(place, st) || !S_ISDIR(st.st_mode))
        return false;
    return removeTree(place.parent.get(), place.name, st.st_dev);
}

int fileOperation(const std::string& mode, const std::string& path1, const std::string& path2)
{
    if (mode == "FEXIST")
        return isFile(noLink(guarded(path1, Access::Read), path1));
    if (mode == "FCOPY")
        return copyFile(path1, path2);
    if (mode == "FDEL")
        return deleteFile(path1);
    if (mode == "FRENAME")
        return renameFile(path1, path2);
    throw std::runtime_error("FILEOPERATION: unknown mode " + mode);
}

int directoryTest(const std::string& mode, const std::string& path)
{
    if (mode == "DEXIST")
        return isFolder(noLink(guarded(path, Access::Read), path));
    if (mode == "MKDIR")
        return makeFolder(path);
    if (mode == "RMDIR")
        return removeFolder(path);
    throw std::runtime_error("DIRECTORYTEST: unknown mode " + mode);
}

// The attachment and transaction of the calling statement, released when done.
struct CallContext {
    CallContext(ThrowStatusWrapper* status, IExternalContext* context)
        : att(context->getAttachment(status)), tra(context->getTransaction(status))
    {
    }
    ~CallContext()
    {
        if (tra)
            tra->release();
        if (att)
            att->release();
    }
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;
    IAttachment* att;
    ITransaction* tra;
};

// ---- owner locks of data sets ---------------------------------------------------------------------
// The owner lock of a database on this server, as the program takes it beside a database of its own
// computer: a flock on "<database>.lck", here held by the server process for the attachment that took
// it ("FLOCK"), until that attachment lets go ("FUNLOCK") or is gone. Attachments that are gone are
// looked up whenever a lock is asked for, so a workstation that died never keeps a data set.

struct OwnerLock {
    std::string database;   // the database the lock was taken through: attachment numbers are its own
    ISC_INT64 attachment;
    std::string path;   // the lock file, as judged
    zr::udr::Fd folder;
    std::string name;
    zr::udr::Fd file;
};

std::mutex ownerMutex;
std::vector<OwnerLock> ownerLocks;   // under ownerMutex

std::vector<ISC_INT64> attachmentIds(ThrowStatusWrapper* status, IExternalContext* context, IAttachment* att,
                                     ITransaction* tra, const char* sql)
{
    FB_MESSAGE(Id, ThrowStatusWrapper, (FB_BIGINT, id));
    Id row(status, context->getMaster());
    IResultSet* rs = att->openCursor(status, tra, 0, sql, 3, nullptr, nullptr, row.getMetadata(), nullptr, 0);
    std::vector<ISC_INT64> ids;
    while (rs->fetchNext(status, row.getData()) == IStatus::RESULT_OK)
        ids.push_back(row->id);
    rs->close(status);
    return ids;
}

// The file name of the database the calling attachment works in.
std::string databaseName(ThrowStatusWrapper* status, IExternalContext* context, IAttachment* att, ITransaction* tra)
{
    FB_MESSAGE(Name, ThrowStatusWrapper, (FB_VARCHAR(1024), name));
    Name row(status, context->getMaster());
    IResultSet* rs = att->openCursor(status, tra, 0, "SELECT MON$DATABASE_NAME FROM MON$DATABASE", 3, nullptr,
                                     nullptr, row.getMetadata(), nullptr, 0);
    std::string name;
    if (rs->fetchNext(status, row.getData()) == IStatus::RESULT_OK && !row->nameNull)
        name.assign(row->name.str, row->name.length);
    rs->close(status);
    return name;
}

void release(OwnerLock& lock)
{
    ::unlinkat(lock.folder.get(), lock.name.c_str(), 0);   // still locked: a waiter finds a new file
    lock.file = zr::udr::Fd();
}

int ownerLock(ThrowStatusWrapper* status, IExternalContext* context, IAttachment* att, ITransaction* tra,
              const std::string& mode, const std::string& database)
{
    // Where no lock file can be made, no other owner can have made one either.
    zr::udr::Place place = guarded(database + ".lck", Access::Write);
    if (!place.parent)
        return 1;
    const std::string here = databaseName(status, context, att, tra);
    const ISC_INT64 self = attachmentIds(status, context, att, tra, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").at(0);
    const std::vector<ISC_INT64> living =
        attachmentIds(status, context, att, tra, "SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS");
    // Only the locks taken through this database can be judged by its attachments.
    auto mine = [&](const OwnerLock& lock) { return lock.database == here && lock.attachment == self; };
    std::lock_guard guard(ownerMutex);
    for (auto it = ownerLocks.begin(); it != ownerLocks.end();) {
        const bool gone =
            it->database == here && std::find(living.begin(), living.end(), it->attachment) == living.end();
        const bool letGo = mode == "FUNLOCK" && mine(*it) && it->path == place.path;
        if (gone || letGo) {
            release(*it);
            it = ownerLocks.erase(it);
        } else {
            ++it;
        }
    }
    if (mode == "FUNLOCK")
        return 1;
    for (const OwnerLock& lock : ownerLocks)
        if (lock.path == place.path)
            return mine(lock) ? 1 : 0;
    for (;;) {
        zr::udr::Fd file(::openat(place.parent.get(), place.name.c_str(),
                                  O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0640));
        if (!file)
            return 1;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            return 0;   // held by a program on this computer
        struct stat opened;
        struct stat named;
        if (::fstat(file.get(), &opened) == 0 && ::fstatat(place.parent.get(), place.name.c_str(), &named,
                                                           AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            ownerLocks.push_back(OwnerLock{here, self, place.path, std::move(place.parent), place.name, std::move(file)});
            return 1;
        }
    }
}

} // namespace

// ---- the routine objects the engine asks for --------------------------------------------------------
// The engine keeps the objects it gets for a routine in lists of its own that can outlive the attachment
// they served, and after a dropped client it may dispose one of them again (the server once died in a
// second dispose of a freed object of this module). The routines here keep nothing of a call or of an
// attachment in their objects, so each routine has one object for the module's life that serves every
// attachment, and disposing it does nothing: whatever the engine calls it with, it stays valid.
namespace {

template <class Routine>
class SharedProcedureFactory
    : public IUdrProcedureFactoryImpl<SharedProcedureFactory<Routine>, ThrowStatusWrapper> {
public:
    explicit SharedProcedureFactory(const char* name) {
        Udr::FactoryRegistration::schedule<IUdrProcedureFactory>(name, this, &Udr::regProcedures);
    }
    void dispose() {}
    void setup(ThrowStatusWrapper* status, IExternalContext*, IRoutineMetadata*, IMetadataBuilder* in,
               IMetadataBuilder* out) {
        Routine::InMessage::setup(status, in);
        Routine::OutMessage::setup(status, out);
    }
    IExternalProcedure* newItem(ThrowStatusWrapper*, IExternalContext* context, IRoutineMetadata*) {
        static Routine shared(nullptr, context, nullptr);
        return &shared;
    }
};

template <class Routine>
class SharedFunctionFactory
    : public IUdrFunctionFactoryImpl<SharedFunctionFactory<Routine>, ThrowStatusWrapper> {
public:
    explicit SharedFunctionFactory(const char* name) {
        Udr::FactoryRegistration::schedule<IUdrFunctionFactory>(name, this, &Udr::regFunctions);
    }
    void dispose() {}
    void setup(ThrowStatusWrapper* status, IExternalContext*, IRoutineMetadata*, IMetadataBuilder* in,
               IMetadataBuilder* out) {
        Routine::InMessage::setup(status, in);
        Routine::OutMessage::setup(status, out);
    }
    IExternalFunction* newItem(ThrowStatusWrapper*, IExternalContext* context, IRoutineMetadata*) {
        static Routine shared(nullptr, context, nullptr);
        return &shared;
    }
};

} // namespace

// The library's routine macros with the shared objects above in place of one object per attachment.
#define ZR_UDR_BEGIN_PROCEDURE(name)                                            \
    namespace Proc##name {                                                      \
    class Impl;                                                                 \
    static SharedProcedureFactory<Impl> factory(#name);                         \
    class Impl : public ::Firebird::Udr::Procedure<Impl, FB_UDR_STATUS_TYPE> { \
    public:                                                                     \
        FB__UDR_COMMON_IMPL                                                     \
        void dispose() {}

#define ZR_UDR_BEGIN_FUNCTION(name)                                            \
    namespace Func##name {                                                     \
    class Impl;                                                                \
    static SharedFunctionFactory<Impl> factory(#name);                         \
    class Impl : public ::Firebird::Udr::Function<Impl, FB_UDR_STATUS_TYPE> { \
    public:                                                                    \
        FB__UDR_COMMON_IMPL                                                    \
        void dispose() {}

// SELECT WBOOL FROM FILEOPERATION(:MODE, :FILEPATH1, :FILEPATH2); the mode in capitals, as the data
// module sends it.
ZR_UDR_BEGIN_PROCEDURE(fileoperation)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(20), mode)
        (FB_VARCHAR(4000), filepath1)
        (FB_VARCHAR(4000), filepath2)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_INTEGER, wbool)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        reportingErrors(status, [&] {
            const std::string mode = text(in->mode, in->modeNull);
            if (mode == "FLOCK" || mode == "FUNLOCK") {
                CallContext call(status, context);
                out->wbool = ownerLock(status, context, call.att, call.tra, mode, text(in->filepath1, in->filepath1Null));
            } else {
                out->wbool = fileOperation(mode, text(in->filepath1, in->filepath1Null),
                                           text(in->filepath2, in->filepath2Null));
            }
            out->wboolNull = FB_FALSE;
        });
    }

    bool fetched = false;

    FB_UDR_FETCH_PROCEDURE
    {
        if (fetched)
            return false;
        fetched = true;
        return true;
    }
FB_UDR_END_PROCEDURE

// SELECT WBOOL FROM DIRECTORYTEST(:MODE, :FILEPATH1)
ZR_UDR_BEGIN_PROCEDURE(directorytest)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(20), mode)
        (FB_VARCHAR(4000), filepath1)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_INTEGER, wbool)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        reportingErrors(status, [&] {
            out->wbool = directoryTest(text(in->mode, in->modeNull), text(in->filepath1, in->filepath1Null));
            out->wboolNull = FB_FALSE;
        });
    }

    bool fetched = false;

    FB_UDR_FETCH_PROCEDURE
    {
        if (fetched)
            return false;
        fetched = true;
        return true;
    }
FB_UDR_END_PROCEDURE

// SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME): there are no 8.3 names here; the short form
// is the path with every link and "."/".." resolved, one name for one file. Empty for a missing path.
ZR_UDR_BEGIN_PROCEDURE(longtoshortfilename)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(4000), longname)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_VARCHAR(4000), shortname)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        reportingErrors(status, [&] {
            const std::string longName = text(in->longname, in->longnameNull);
            const zr::udr::Place place = guarded(longName, Access::Read);
            struct stat st;
            // No link is followed on the way, so the judged path is the resolved one.
            setText(out->shortname, out->shortnameNull,
                    statAt(noLink(place, longName), st) ? place.path : std::string());
        });
    }

    bool fetched = false;

    FB_UDR_FETCH_PROCEDURE
    {
        if (fetched)
            return false;
        fetched = true;
        return true;
    }
FB_UDR_END_PROCEDURE

// SP_FILETOBLOB(FILEPATH): the file's bytes as a new blob.
ZR_UDR_BEGIN_FUNCTION(file_to_blob)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(4000), filepath)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_BLOB, content)
    );

    FB_UDR_EXECUTE_FUNCTION
    {
        reportingErrors(status, [&] {
            const std::string path = text(in->filepath, in->filepathNull);
            const zr::udr::Place place = guarded(path, Access::Read);
            const std::string unreadable = "ファイルを読み込めません。<" + place.path + ">";
            InputFile file(noLink(place, path));
            if (!file.ok())
                throw std::runtime_error(unreadable);
            CallContext call(status, context);
            IBlob* blob = call.att->createBlob(status, call.tra, &out->content, 0, nullptr);
            try {
                static thread_local char buf[32768];
                for (ssize_t n; (n = file.read(buf, sizeof buf)) != 0;) {
                    if (n < 0)
                        throw std::runtime_error(unreadable);
                    blob->putSegment(status, static_cast<unsigned>(n), buf);
                }
                blob->close(status);   // releases the blob
            } catch (...) {
                blob->release();
                throw;
            }
            out->contentNull = FB_FALSE;
        });
    }
FB_UDR_END_FUNCTION

// SP_BLOBTOFILE(FILEPATH, CONTENT): writes the blob into the file (replacing it); answers the size.
ZR_UDR_BEGIN_FUNCTION(blob_to_file)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(4000), filepath)
        (FB_BLOB, content)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_BIGINT, written)
    );

    FB_UDR_EXECUTE_FUNCTION
    {
        reportingErrors(status, [&] {
            const std::string path = text(in->filepath, in->filepathNull);
            const zr::udr::Place place = guarded(path, Access::Write);
            const std::string unwritable = "ファイルに書き込めません。<" + place.path + ">";
            if (in->contentNull)
                throw std::runtime_error("書き込む内容がありません。<" + place.path + ">");
            mode_t mode = 0640;
            if (!writableTarget(noLink(place, path), 0640, mode))
                throw std::runtime_error(unwritable);
            AtomicFile file(place.parent.get(), place.name);
            if (!file.ok())
                throw std::runtime_error(unwritable);
            CallContext call(status, context);
            IBlob* blob = call.att->openBlob(status, call.tra, &in->content, 0, nullptr);
            ISC_INT64 total = 0;
            try {
                static thread_local char buf[32768];
                for (;;) {
                    unsigned got = 0;
                    if (blob->getSegment(status, sizeof buf, buf, &got) == IStatus::RESULT_NO_DATA)
                        break;
                    if (!file.write(buf, got))
                        throw std::runtime_error(unwritable);
                    total += got;
                }
                blob->close(status);
            } catch (...) {
                blob->release();
                throw;
            }
            if (!file.commit(mode))
                throw std::runtime_error(unwritable);
            out->written = total;
            out->writtenNull = FB_FALSE;
        });
    }
FB_UDR_END_FUNCTION

FB_UDR_IMPLEMENT_ENTRY_POINT
