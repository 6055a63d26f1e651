/*
 * Carries out the floor's send and receive as ordered, timed steps, each reading what the step
 * before it left in the work folder and each recorded by name with its Sample in Steps. InFile and
 * OutFile wrap raw descriptors, and OutFile writes under path.tmp so that only commit brings the
 * final name into being. Service builds the engine's service buffers and drains its output. seal
 * and unseal frame the cipher text between a 28-byte head and a 16-byte tag. readMember serves
 * both the check and the extraction.
 */
#pragma once
// The floor of the data-set transfer: the work of a send and a receive done without the program, with
// the engine's own services, the libraries the formats need and our own small pieces where no library
// or tool writes the format (bench/floor_lh5.h).
// Send: the engine's backup service called in this process, as the program calls it, beside the target
// name and renamed into place; the "-lh5-" archive and its check through liblhasa; AES-256-GCM with the
// key from 600 000 rounds of PBKDF2-HMAC-SHA256; the upload with libcurl under a staged name, its size
// asked and renamed into place.
// Receive: the download; the decryption; the extraction through liblhasa with its CRC; the data set
// copied aside; the engine's restore service beside it (4 096 buffers, 16 KiB pages, as the program's)
// and renamed over it, the copy dropped.
// Every written file is flushed and renamed into place as the program does. Each step is timed, wall and
// CPU of the whole process.
#include "bench_clock.h"
#include "floor_lh5.h"

#include <curl/curl.h>
#include <ibase.h>
#include <lhasa.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::bench::transfer_floor {

// Filled by the caller and only read here. ftpBase must end in a slash because file names are
// appended to it directly, and the commands after the upload name /03/ outright, so its folder
// must be that one.
struct Setup {
    std::string work;        // the floor's folder; its database stands for the data set
    std::string database;    // work/floor.uvu
    std::string ftpBase;     // ftp://127.0.0.1:<port>/03/
    std::string userPassword;
    std::string passPhrase;
    std::string user, password;  // of the engine
};

using Steps = std::vector<std::pair<std::string, Sample>>;

// The constructor throws when the path cannot be opened, so a live InFile always holds a valid
// descriptor, closed by the destructor.
class InFile {
public:
    explicit InFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw std::runtime_error("cannot read " + path);
    }
    ~InFile() { ::close(fd_); }
    // Loops over short reads, so it returns fewer than n bytes only at end of file; 0 means
    // nothing was left, which ends the callers' loops.
    std::size_t read(std::uint8_t* p, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t k = ::read(fd_, p + got, n - got);
            if (k < 0)
                throw std::runtime_error("read failed");
            if (k == 0)
                break;
            got += static_cast<std::size_t>(k);
        }
        return got;
    }
    std::uint64_t size() const {
        struct stat st{};
        ::fstat(fd_, &st);
        return static_cast<std::uint64_t>(st.st_size);
    }

private:
    int fd_;
};

// Flushes a file's data or, with O_DIRECTORY, a folder's entries; flushing the folder is what
// makes a rename just done last.
inline void syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        throw std::runtime_error("cannot flush " + path);
    ::close(fd);
}

// The file flushed under a work name, renamed into place, its folder flushed.
inline void renameSynced(const std::string& temp, const std::string& path) {
    // The data is flushed before the rename, so the final name never points at contents still only
    // in memory.
    syncPath(temp, O_RDONLY);
    std::filesystem::rename(temp, path);
    syncPath(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
}

// Written under a work name; commit() flushes it and renames it into place.
class OutFile {
public:
    // Every write lands in path.tmp; the real path is untouched until commit, so a throw part way
    // leaves an earlier file of that name as it was.
    explicit OutFile(std::string path)
        : path_(std::move(path)),
          fd_(::open((path_ + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        if (fd_ < 0)
            throw std::runtime_error("cannot write " + path_);
    }
    // After commit fd_ is -1, so only an uncommitted file is closed here; its .tmp file stays on
    // disk.
    ~OutFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void write(const std::uint8_t* p, std::size_t n) {
        for (std::size_t done = 0; done < n;) {
            const ssize_t k = ::write(fd_, p + done, n - done);
            if (k <= 0)
                throw std::runtime_error("cannot write " + path_);
            done += static_cast<std::size_t>(k);
        }
    }
    // pwrite leaves the file offset alone, so later write calls still append at the end; archive
    // uses it to replace its placeholder header.
    void writeAt(std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
        if (::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write " + path_);
    }
    // The order matters: data flushed, descriptor closed, rename, then the folder flushed so that
    // the new name itself is durable.
    void commit() {
        if (::fsync(fd_) != 0)
            throw std::runtime_error("cannot flush " + path_);
        ::close(fd_);
        fd_ = -1;
        std::filesystem::rename(path_ + ".tmp", path_);
        syncPath(std::filesystem::path(path_).parent_path().string(), O_RDONLY | O_DIRECTORY);
    }

private:
    std::string path_;
    int fd_;
};

// The engine's backup or restore service in this process (the embedded engine), run to its end.
class Service {
public:
    // The attach buffer begins with the version pair and gives user and password one length byte
    // each, while the action requests use two.
    Service(const std::string& user, const std::string& password) {
        std::string spb{char(isc_spb_version), char(isc_spb_current_version)};
        addString(spb, isc_spb_user_name, user, 1);
        addString(spb, isc_spb_password, password, 1);
        char name[] = "service_mgr";
        isc_service_attach(status_, 0, name, &handle_, static_cast<unsigned short>(spb.size()), spb.data());
        check("service attach");
    }
    ~Service() {
        if (handle_)
            isc_service_detach(status_, &handle_);
    }
    void backup(const std::string& database, const std::string& file) {
        std::string r{char(isc_action_svc_backup)};
        addString(r, isc_spb_dbname, database, 2);
        addString(r, isc_spb_bkp_file, file, 2);
        addInt(r, isc_spb_options,
               isc_spb_bkp_ignore_limbo | isc_spb_bkp_no_garbage_collect | isc_spb_bkp_non_transportable);
        run(r);
    }
    void restore(const std::string& file, const std::string& database) {
        std::string r{char(isc_action_svc_restore)};
        addString(r, isc_spb_bkp_file, file, 2);
        addString(r, isc_spb_dbname, database, 2);
        addInt(r, isc_spb_res_buffers, 4096);
        addInt(r, isc_spb_res_page_size, 16384);
        // Replace and create are allowed, but the caller points the restore at a fresh name and
        // renames it afterwards, so the live data set is never written in place.
        addInt(r, isc_spb_options, isc_spb_res_replace | isc_spb_res_create);
        run(r);
    }

private:
    // Appends the tag, the value's length in one or two little-endian bytes, then the bytes:
    // "floor.fbk" with two length bytes becomes tag, 09, 00 and the nine characters.
    static void addString(std::string& b, int tag, const std::string& v, int lengthBytes) {
        b += char(tag);
        b += char(v.size() & 0xFF);
        if (lengthBytes == 2)
            b += char(v.size() >> 8);
        b += v;
    }
    // The tag, then the value as four little-endian bytes: 4096 becomes tag, 00, 10, 00, 00.
    static void addInt(std::string& b, int tag, unsigned v) {
        b += char(tag);
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    }
    // An error status vector holds 1 at [0] and a non-zero code at [1]; the message carries the
    // SQL code isc_sqlcode derives from it.
    void check(const char* what) {
        if (status_[0] == 1 && status_[1] != 0)
            throw std::runtime_error(std::string(what) + " failed: " + std::to_string(isc_sqlcode(status_)));
    }
    // Started, then asked for its output until it has none left: the service has ended.
    void run(std::string& request) {
        isc_service_start(status_, &handle_, nullptr, static_cast<unsigned short>(request.size()), request.data());
        check("service start");
        char items[] = {isc_info_svc_line};
        std::vector<char> buffer(32000);
        for (;;) {
            isc_service_query(status_, &handle_, nullptr, 0, nullptr, sizeof items, items,
                              static_cast<unsigned short>(buffer.size()), buffer.data());
            check("service query");
            // Each answer starts with the item tag and a two-byte little-endian length. The output
            // text itself is discarded. Another first byte, or a line of length 0, ends the loop.
            if (buffer[0] != isc_info_svc_line)
                break;
            const unsigned length = static_cast<unsigned char>(buffer[1]) | static_cast<unsigned char>(buffer[2]) << 8;
            if (length == 0)
                break;
        }
    }

    ISC_STATUS_ARRAY status_{};
    isc_svc_handle handle_ = 0;
};

inline void archive(const std::string& source, const std::string& target, const std::string& name) {
    InFile in(source);
    OutFile out(target);
    struct stat st{};
    ::stat(source.c_str(), &st);
    const auto mtime = static_cast<std::uint32_t>(st.st_mtime);
    // The header is first written with zero sizes and CRC, since these are known only after
    // packing; the rewrite at offset 0 needs the final header to be as long as this one.
    const auto placeholder = floor_lh5::header(0, 0, 0, name, mtime);
    out.write(placeholder.data(), placeholder.size());
    std::uint64_t packed = 0, original = 0;
    // The encoder pulls input through in.read and pushes packed bytes to out, counting them in
    // packed; original, handed to run, is read afterwards as the unpacked length.
    floor_lh5::Encoder encoder([&](std::uint8_t* p, std::size_t n) { return in.read(p, n); },
                               [&](const std::uint8_t* p, std::size_t n) {
                                   out.write(p, n);
                                   packed += n;
                               });
    const std::uint16_t crc = encoder.run(original);
    // No stored member is ever written: an input that does not shrink, say 1 000 bytes packing to
    // 1 000, fails the step.
    if (packed >= original)
        throw std::runtime_error("the floor packs only what gets smaller");
    // A zero byte after the member marks the end of the archive.
    const std::uint8_t endMark = 0;
    out.write(&endMark, 1);
    out.writeAt(0, floor_lh5::header(packed, original, crc, name, mtime));
    out.commit();
}

constexpr std::size_t kChunk = 65536;
constexpr std::size_t kHead = 28, kTag = 16;   // salt and nonce; the GCM tag

// AES-256-GCM of the file in 64 KiB pieces, the key from PBKDF2, salt and nonce as additional data.
inline void seal(const std::string& source, const std::string& target, const std::string& phrase) {
    InFile in(source);
    OutFile out(target);
    unsigned char head[kHead], key[32], tag[kTag];
    // Of the 28 random bytes, the first 16 are the PBKDF2 salt and the last 12 the GCM nonce.
    RAND_bytes(head, kHead);
    PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), head, 16, 600000, EVP_sha256(), 32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, head + 16);
    // The whole head is fed in as additional authenticated data, so a changed salt or nonce in the
    // file makes the tag fail.
    EVP_EncryptUpdate(ctx, nullptr, &len, head, kHead);
    out.write(head, kHead);
    // GCM output is as long as its input, so the 16 extra bytes are only room: a 100 000-byte
    // archive is read as 65 536 then 34 464 bytes and sealed into 28 + 100 000 + 16 = 100 044.
    std::vector<std::uint8_t> plain(kChunk), sealed(kChunk + 16);
    while (const std::size_t n = in.read(plain.data(), kChunk)) {
        EVP_EncryptUpdate(ctx, sealed.data(), &len, plain.data(), static_cast<int>(n));
        out.write(sealed.data(), static_cast<std::size_t>(len));
    }
    // In GCM the final call emits no bytes, but it must run before the tag can be fetched; the tag
    // is written last.
    EVP_EncryptFinal_ex(ctx, sealed.data(), &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag);
    EVP_CIPHER_CTX_free(ctx);
    out.write(tag, kTag);
    out.commit();
}

inline void unseal(const std::string& source, const std::string& target, const std::string& phrase) {
    InFile in(source);
    const std::uint64_t size = in.size();
    unsigned char head[kHead], key[32], tag[kTag];
    if (size < kHead + kTag || in.read(head, kHead) != kHead)
        throw std::runtime_error("sealed file too short");
    PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), head, 16, 600000, EVP_sha256(), 32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, head + 16);
    EVP_DecryptUpdate(ctx, nullptr, &len, head, kHead);
    OutFile out(target);
    std::vector<std::uint8_t> sealed(kChunk), plain(kChunk + 16);
    // The cipher text is everything between head and tag, taken in pieces of at most 64 KiB so the
    // tag is never fed to the cipher.
    for (std::uint64_t left = size - kHead - kTag; left > 0;) {
        const std::size_t n = in.read(sealed.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left)));
        EVP_DecryptUpdate(ctx, plain.data(), &len, sealed.data(), static_cast<int>(n));
        out.write(plain.data(), static_cast<std::size_t>(len));
        left -= n;
    }
    in.read(tag, kTag);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag);
    // Plain text written so far sits only in the .tmp file; commit, and with it the target name,
    // is reached only when the tag matched.
    const bool ok = EVP_DecryptFinal_ex(ctx, plain.data(), &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("sealed file does not open");
    out.commit();
}

// The first member of the archive through liblhasa: checked only, or written to `target` after its CRC
// matched.
inline void readMember(const std::string& archive, const std::string& target) {
    std::string name = archive;
    LHAInputStream* stream = lha_input_stream_from(name.data());
    LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
    // Only the first header is read and any further members are ignored; a failure at any stage
    // leaves the later pointers null and ok false.
    LHAFileHeader* header = reader ? lha_reader_next_file(reader) : nullptr;
    bool ok = header != nullptr;
    // An empty target means check only: liblhasa decompresses and verifies the member without
    // writing anything.
    if (ok && target.empty()) {
        ok = lha_reader_check(reader, nullptr, nullptr) != 0;
    } else if (ok) {
        OutFile out(target);
        std::vector<std::uint8_t> buffer(kChunk);
        std::uint64_t length = 0;
        std::uint16_t crc = 0;
        // Each piece is added to a CRC-16 started at 0; both the byte count and the CRC must equal
        // the header's before the file is committed.
        while (const std::size_t n = lha_reader_read(reader, buffer.data(), buffer.size())) {
            crc = floor_lh5::crc16(buffer.data(), n, crc);
            out.write(buffer.data(), n);
            length += n;
        }
        ok = length == header->length && crc == header->crc;
        if (ok)
            out.commit();
    }
    if (reader)
        lha_reader_free(reader);
    if (stream)
        lha_input_stream_free(stream);
    if (!ok)
        throw std::runtime_error("archive unsound: " + archive);
}

// One libcurl transfer: an upload reads from the given FILE, otherwise the body goes to download;
// the after commands run on the server once the transfer is done.
inline void ftp(const std::string& url, const std::string& userPassword, FILE* upload, FILE* download,
                const std::vector<std::string>& after) {
    CURL* c = curl_easy_init();
    curl_slist* quote = nullptr;
    for (const auto& q : after)
        quote = curl_slist_append(quote, q.c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERPWD, userPassword.c_str());
    if (upload) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READDATA, upload);
    } else {
        curl_easy_setopt(c, CURLOPT_WRITEDATA, download);
    }
    // In libcurl's post-quote list a leading * lets a command fail without failing the transfer.
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, quote);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(quote);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("ftp: ") + curl_easy_strerror(rc));
}

inline Steps send(const Setup& s) {
    Steps steps;
    const std::string fbk = s.work + "/floor.fbk", lzh = s.work + "/floor.lzh", wen = s.work + "/floor.wen";
    // Each step is timed through measure and appended in running order.
    const auto step = [&](const char* name, auto&& work) { steps.push_back({name, measure(work, true)}); };
    step("backup", [&] {
        // Any old backup is removed first; the engine writes floor.fb_, and only the rename gives
        // it the name the archive step reads.
        std::filesystem::remove(fbk);
        Service(s.user, s.password).backup(s.database, s.work + "/floor.fb_");
        renameSynced(s.work + "/floor.fb_", fbk);
    });
    step("archive", [&] { archive(fbk, lzh, "floor.fbk"); });
    step("check", [&] { readMember(lzh, ""); });
    step("encryption", [&] { seal(lzh, wen, s.passPhrase); });
    step("upload", [&] {
        FILE* in = std::fopen(wen.c_str(), "rb");
        // The file goes up as floor.wen.up. Afterwards SIZE must answer for it, the two renames
        // move it onto floor.wen, and these three commands must succeed. The starred ones may
        // fail: the deletes of floor.wen.kept and moving an earlier floor.wen aside, as on a first
        // upload with nothing to keep.
        ftp(s.ftpBase + "floor.wen.up", s.userPassword, in, nullptr,
            {"SIZE /03/floor.wen.up", "*DELE /03/floor.wen.kept", "*RNFR /03/floor.wen", "*RNTO /03/floor.wen.kept",
             "RNFR /03/floor.wen.up", "RNTO /03/floor.wen", "*DELE /03/floor.wen.kept"});
        std::fclose(in);
    });
    for (const auto& f : {fbk, lzh, wen})
        std::filesystem::remove(f);
    return steps;
}

inline Steps receive(const Setup& s) {
    Steps steps;
    const std::string wen = s.work + "/back.wen", lzh = s.work + "/back.lzh", fbk = s.work + "/back.fbk";
    const auto step = [&](const char* name, auto&& work) { steps.push_back({name, measure(work, true)}); };
    step("download", [&] {
        FILE* out = std::fopen(wen.c_str(), "wb");
        ftp(s.ftpBase + "floor.wen", s.userPassword, nullptr, out, {});
        std::fclose(out);
    });
    step("decryption", [&] { unseal(wen, lzh, s.passPhrase); });
    step("extraction", [&] { readMember(lzh, fbk); });
    // The copy is flushed before the restore begins, so a copy of the data set is on disk while
    // the engine writes the new one.
    step("copy aside", [&] {
        std::filesystem::copy_file(s.database, s.database + ".kept", std::filesystem::copy_options::overwrite_existing);
        syncPath(s.database + ".kept", O_RDONLY);
    });
    // The restore writes fresh.uvu, not the data set; renameSynced swaps it in, and the copy is
    // dropped only after that rename.
    step("restore", [&] {
        const std::string fresh = s.work + "/fresh.uvu";
        std::filesystem::remove(fresh);
        Service(s.user, s.password).restore(fbk, fresh);
        renameSynced(fresh, s.database);
        std::filesystem::remove(s.database + ".kept");
    });
    for (const auto& f : {wen, lzh, fbk})
        std::filesystem::remove(f);
    return steps;
}

} // namespace zr::bench::transfer_floor
