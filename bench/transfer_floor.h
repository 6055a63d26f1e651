#pragma once
// The floor of the data-set transfer: the work of a send and a receive done without the program, with
// the engine's own tool, the libraries the formats need and our own small pieces where no library or
// tool writes the format (bench/floor_lh5.h). Send: gbak backup beside the target name and renamed into
// place, the "-lh5-" archive, its check through liblhasa, AES-256-GCM with the key from 600 000 rounds
// of PBKDF2-HMAC-SHA256, the upload with libcurl under a staged name, its size asked and renamed into
// place. Receive: the download, the decryption, the extraction through liblhasa with its CRC, the data
// set copied aside, gbak restore beside it and renamed over it, the copy dropped. Every written file is
// flushed and renamed into place as the program does. Each step is timed, wall and CPU (the CPU of gbak
// included).
#include "bench_clock.h"
#include "floor_lh5.h"

#include <curl/curl.h>
#include <lhasa.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::bench::transfer_floor {

struct Setup {
    std::string work;        // the floor's folder; its database stands for the data set
    std::string database;    // work/floor.uvu
    std::string ftpBase;     // ftp://127.0.0.1:<port>/03/
    std::string userPassword;
    std::string passPhrase;
};

using Steps = std::vector<std::pair<std::string, Sample>>;

inline std::vector<std::uint8_t> readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != data.size())
        throw std::runtime_error("cannot read " + path);
    return data;
}

inline void syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        throw std::runtime_error("cannot flush " + path);
    ::close(fd);
}

// The file flushed under a work name, renamed into place, its folder flushed.
inline void renameSynced(const std::string& temp, const std::string& path) {
    syncPath(temp, O_RDONLY);
    std::filesystem::rename(temp, path);
    syncPath(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
}

inline void writeStaged(const std::string& path, const std::vector<std::uint8_t>& data) {
    {
        std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + path);
    }
    renameSynced(path + ".tmp", path);
}

inline void runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed");
}

// PBKDF2 key, then AES-256-GCM over the data in 64 KiB pieces, the header as additional data.
inline std::vector<std::uint8_t> seal(const std::vector<std::uint8_t>& plain, const std::string& phrase) {
    std::vector<std::uint8_t> out(28);
    RAND_bytes(out.data(), 28);
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), out.data(), 16, 600000, EVP_sha256(), 32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, out.data() + 16);
    EVP_EncryptUpdate(ctx, nullptr, &len, out.data(), 28);
    out.resize(28 + plain.size() + 16);
    for (std::size_t at = 0; at < plain.size(); at += 65536) {
        const int n = static_cast<int>(std::min<std::size_t>(65536, plain.size() - at));
        EVP_EncryptUpdate(ctx, out.data() + 28 + at, &len, plain.data() + at, n);
    }
    EVP_EncryptFinal_ex(ctx, out.data(), &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 28 + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

inline std::vector<std::uint8_t> unseal(const std::vector<std::uint8_t>& sealed, const std::string& phrase) {
    if (sealed.size() < 44)
        throw std::runtime_error("sealed file too short");
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), sealed.data(), 16, 600000, EVP_sha256(), 32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data() + 16);
    EVP_DecryptUpdate(ctx, nullptr, &len, sealed.data(), 28);
    const std::size_t size = sealed.size() - 44;
    std::vector<std::uint8_t> plain(size + 16);
    for (std::size_t at = 0; at < size; at += 65536) {
        const int n = static_cast<int>(std::min<std::size_t>(65536, size - at));
        EVP_DecryptUpdate(ctx, plain.data() + at, &len, sealed.data() + 28 + at, n);
    }
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(sealed.data() + 28 + size));
    const bool ok = EVP_DecryptFinal_ex(ctx, plain.data() + size, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("sealed file does not open");
    plain.resize(size);
    return plain;
}

// The first member of the archive through liblhasa: checked only, or its bytes with the CRC compared.
inline std::vector<std::uint8_t> readMember(const std::string& archive, bool checkOnly) {
    std::string name = archive;
    LHAInputStream* stream = lha_input_stream_from(name.data());
    LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
    LHAFileHeader* header = reader ? lha_reader_next_file(reader) : nullptr;
    std::vector<std::uint8_t> data;
    bool ok = header != nullptr;
    if (ok && checkOnly) {
        ok = lha_reader_check(reader, nullptr, nullptr) != 0;
    } else if (ok) {
        data.resize(header->length);
        std::size_t got = 0, n = 0;
        while ((n = lha_reader_read(reader, data.data() + got, std::min<std::size_t>(65536, data.size() - got))) > 0)
            got += n;
        ok = got == data.size() && floor_lh5::crc16(data.data(), data.size()) == header->crc;
    }
    if (reader)
        lha_reader_free(reader);
    if (stream)
        lha_input_stream_free(stream);
    if (!ok)
        throw std::runtime_error("archive unsound: " + archive);
    return data;
}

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
    const auto step = [&](const char* name, auto&& work) { steps.push_back({name, measure(work, true)}); };
    step("backup", [&] {
        std::filesystem::remove(fbk);
        runTool({"gbak", "-b", "-g", s.database, s.work + "/floor.fb_"});
        renameSynced(s.work + "/floor.fb_", fbk);
    });
    step("archive", [&] {
        struct stat st{};
        ::stat(fbk.c_str(), &st);
        writeStaged(lzh, floor_lh5::archive(readAll(fbk), "floor.fbk", static_cast<std::uint32_t>(st.st_mtime)));
    });
    step("check", [&] { readMember(lzh, true); });
    step("encryption", [&] { writeStaged(wen, seal(readAll(lzh), s.passPhrase)); });
    step("upload", [&] {
        FILE* in = std::fopen(wen.c_str(), "rb");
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
    step("decryption", [&] { writeStaged(lzh, unseal(readAll(wen), s.passPhrase)); });
    step("extraction", [&] { writeStaged(fbk, readMember(lzh, false)); });
    step("copy aside", [&] {
        std::filesystem::copy_file(s.database, s.database + ".kept", std::filesystem::copy_options::overwrite_existing);
        syncPath(s.database + ".kept", O_RDONLY);
    });
    step("restore", [&] {
        const std::string fresh = s.work + "/fresh.uvu";
        std::filesystem::remove(fresh);
        runTool({"gbak", "-rep", "-bu", "4096", "-p", "16384", fbk, fresh});
        renameSynced(fresh, s.database);
        std::filesystem::remove(s.database + ".kept");
    });
    for (const auto& f : {wen, lzh, fbk})
        std::filesystem::remove(f);
    return steps;
}

} // namespace zr::bench::transfer_floor
