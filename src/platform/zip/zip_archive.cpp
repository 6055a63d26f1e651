/*
 * Builds a one-entry ZIP with libzip. The source is checked first, then the archive is opened with
 * truncation, the file is added under its base name, the entry is optionally encrypted with
 * traditional PKWARE, and the archive is closed. Every failure path discards the handle and
 * returns a positive libzip error code.
 */
#include "platform/zip/zip_archive.h"

#include <zip.h>

#include <sys/stat.h>

namespace zr::zip {

namespace {

// Non-positive codes become ZIP_ER_INTERNAL, which keeps createArchive's promise of a code above 0
// on failure.
int codeOf(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    return code > 0 ? code : ZIP_ER_INTERNAL;
}

} // namespace

bool traditionalEncryptionSupported() {
    // The second argument 1 asks about encoding, that is writing, rather than decoding.
    return zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1) != 0;
}

int createArchive(const std::string& archive, const std::string& source, const std::string& password) {
    // The library reads the source only when the archive is closed; a missing or unreadable source is
    // refused before anything is written.
    struct stat st{};
    // A path that cannot be stat'ed reports ZIP_ER_OPEN; a directory or other non-regular file
    // reports ZIP_ER_INVAL.
    if (::stat(source.c_str(), &st) != 0)
        return ZIP_ER_OPEN;
    if (!S_ISREG(st.st_mode))
        return ZIP_ER_INVAL;
    // The entry name is the part after the last '/', or the whole path when there is none.
    const auto slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);

    int openError = 0;
    // ZIP_TRUNCATE replaces an existing archive; openError carries the library's code when the
    // open fails.
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!za)
        return openError > 0 ? openError : ZIP_ER_OPEN;
    zip_source_t* src = zip_source_file(za, source.c_str(), 0, -1);
    if (!src) {
        const int code = codeOf(zip_get_error(za));
        zip_discard(za);
        return code;
    }
    const zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_GUESS);
    // A source that zip_file_add refused still belongs to the caller, so it is freed here.
    if (index < 0) {
        const int code = codeOf(zip_get_error(za));
        zip_source_free(src);
        zip_discard(za);
        return code;
    }
    // An empty password leaves the entry unencrypted.
    if (!password.empty() &&
        zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
        const int code = codeOf(zip_get_error(za));
        zip_discard(za);
        return code;
    }
    // zip_close is where the source is read and the file written; when it fails the handle stays
    // open and is discarded.
    if (zip_close(za) != 0) {
        const int code = codeOf(zip_get_error(za));
        zip_discard(za);
        return code;
    }
    return 0;
}

} // namespace zr::zip
