// Server-side file operations as a Firebird UDR module ("zarumi_fileops"): the procedures
// FILEOPERATION, DIRECTORYTEST and LONGTOSHORTFILENAME of the system database and the functions
// SP_FILETOBLOB and SP_BLOBTOFILE of the file-manager database (declared in schema/).
//
// Paths arrive as the connection sends them, CP932 bytes of an SJIS_0208 parameter, and are turned
// into the file system's UTF-8 here. Every path passes the root guard (fileops_guard.h) before any
// file is touched; a refused path is an error of the statement, an operation that simply did not
// succeed answers WBOOL 0. Files are written to a temporary name beside the target and renamed
// into place, so a failure never leaves a half-written file where a good one was.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include "fileops_guard.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

using namespace Firebird;
namespace fs = std::filesystem;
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

// The allowed roots, read afresh for every call: a changed configuration counts at once.
std::string guarded(const std::string& path, Access access)
{
    return zr::udr::check(zr::udr::loadRoots(zr::udr::configPath()), path, access);
}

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

// A file written under a temporary name beside its target; commit() renames it into place, the
// destructor removes what was not committed.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& target) : target_(target)
    {
        const fs::path t(target);
        temp_ = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkstemp(temp_.data());
        if (fd_ < 0)
            temp_.clear();
    }
    ~AtomicFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlink(temp_.c_str());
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
        if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0)
            return false;
        temp_.clear();
        return true;
    }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

class InputFile {
public:
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // A readable regular file (not a folder or a device).
    bool regular(struct stat& st) const { return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode); }
    // Bytes read, 0 at the end, -1 on an error.
    ssize_t read(char* buf, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buf, size);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

private:
    int fd_;
};

mode_t newFileMode(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0640;
}

bool isFolder(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool copyFile(const std::string& source, const std::string& target)
{
    InputFile in(source);
    struct stat st;
    if (!in.regular(st) || isFolder(target))
        return false;
    AtomicFile out(target);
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
    return out.commit(st.st_mode & 07777);
}

bool deleteFile(const std::string& p)
{
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(p.c_str()) == 0;
}

bool makeFolder(const std::string& p)
{
    if (isFolder(p))
        return true;
    std::error_code ec;
    fs::create_directories(p, ec);
    return !ec && isFolder(p);
}

bool removeFolder(const std::string& p)
{
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::error_code ec;
    fs::remove_all(p, ec);   // links inside are removed, never followed
    return !ec && ::lstat(p.c_str(), &st) != 0;
}

int fileOperation(const std::string& mode, const std::string& path1, const std::string& path2)
{
    if (mode == "FEXIST")
        return isFile(guarded(path1, Access::Read));
    if (mode == "FCOPY") {
        const std::string source = guarded(path1, Access::Read);
        return copyFile(source, guarded(path2, Access::Write));
    }
    if (mode == "FDEL")
        return deleteFile(guarded(path1, Access::Delete));
    throw std::runtime_error("FILEOPERATION: unknown mode " + mode);
}

int directoryTest(const std::string& mode, const std::string& path)
{
    if (mode == "DEXIST")
        return isFolder(guarded(path, Access::Read));
    if (mode == "MKDIR")
        return makeFolder(guarded(path, Access::Write));
    if (mode == "RMDIR")
        return removeFolder(guarded(path, Access::Delete));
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

} // namespace

// SELECT WBOOL FROM FILEOPERATION(:MODE, :FILEPATH1, :FILEPATH2); the mode in capitals, as the data
// module sends it.
FB_UDR_BEGIN_PROCEDURE(fileoperation)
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
            out->wbool = fileOperation(text(in->mode, in->modeNull), text(in->filepath1, in->filepath1Null),
                                       text(in->filepath2, in->filepath2Null));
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
FB_UDR_BEGIN_PROCEDURE(directorytest)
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
FB_UDR_BEGIN_PROCEDURE(longtoshortfilename)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(4000), longname)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_VARCHAR(4000), shortname)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        reportingErrors(status, [&] {
            const std::string p = guarded(text(in->longname, in->longnameNull), Access::Read);
            std::error_code ec;
            const fs::path real = fs::exists(p, ec) ? fs::canonical(p, ec) : fs::path();
            setText(out->shortname, out->shortnameNull, ec ? std::string() : real.string());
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
FB_UDR_BEGIN_FUNCTION(file_to_blob)
    FB_UDR_MESSAGE(InMessage,
        (FB_VARCHAR(4000), filepath)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_BLOB, content)
    );

    FB_UDR_EXECUTE_FUNCTION
    {
        reportingErrors(status, [&] {
            const std::string path = guarded(text(in->filepath, in->filepathNull), Access::Read);
            const std::string unreadable = "ファイルを読み込めません。<" + path + ">";
            InputFile file(path);
            struct stat st;
            if (!file.regular(st))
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
FB_UDR_BEGIN_FUNCTION(blob_to_file)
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
            const std::string path = guarded(text(in->filepath, in->filepathNull), Access::Write);
            const std::string unwritable = "ファイルに書き込めません。<" + path + ">";
            if (in->contentNull)
                throw std::runtime_error("書き込む内容がありません。<" + path + ">");
            if (isFolder(path))
                throw std::runtime_error(unwritable);
            AtomicFile file(path);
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
            if (!file.commit(newFileMode(path)))
                throw std::runtime_error(unwritable);
            out->written = total;
            out->writtenNull = FB_FALSE;
        });
    }
FB_UDR_END_FUNCTION

FB_UDR_IMPLEMENT_ENTRY_POINT
