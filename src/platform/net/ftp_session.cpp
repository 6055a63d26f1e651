// The FTP session on one libcurl handle and a multi handle of its own, which keeps the logged-in
// control connection between transfers; each step is one transfer whose URL names the folder and
// file. With the single-CWD method and paths taken as they are, a folder reaches the server in one
// "CWD" exactly as the caller wrote it, and libcurl sends no further CWD while the folder stays the
// same.
#include "platform/net/ftp_session.h"

#include "platform/net/curl_common.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace zr::net {

namespace {

// The longest wait for a socket event of a transfer before libcurl looks at its state again.
constexpr int kLongestWaitMs = 10;

// Percent-encodes a path for the URL; "/" stays a separator except at the start, where it must reach
// the server as part of the folder ("/03" is absolute, not below the start folder).
std::string urlPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || (c == '/' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

std::size_t readFromFile(char* data, std::size_t size, std::size_t count, void* file)
{
    auto* f = static_cast<std::FILE*>(file);
    const std::size_t got = std::fread(data, 1, size * count, f);
    if (got == 0 && std::ferror(f))
        return CURL_READFUNC_ABORT;
    return got;
}

// A list of commands for the control connection, freed with the object.
class CommandList {
public:
    CommandList(std::initializer_list<std::string> commands)
    {
        for (const std::string& c : commands)
            list_ = curl_slist_append(list_, c.c_str());
    }
    ~CommandList() { curl_slist_free_all(list_); }
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

class CurlFtpSession final : public FtpSession {
public:
    explicit CurlFtpSession(const NetOptions& options) : options_(options), watchdog_(options)
    {
        detail::initCurl();
    }
    ~CurlFtpSession() override { dropHandle(); }

    FtpResult connect(const FtpLogin& login) override
    {
        dropHandle();
        handle_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!handle_ || !multi_) {
            dropHandle();
            return {FtpFailure::Connect, Cause::Other, "libcurl could not make a handle"};
        }
        folder_.clear();
        detail::applyCommon(handle_, options_, errorBuffer_);
        watchdog_.install(handle_);
        curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(handle_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        curl_easy_setopt(handle_, CURLOPT_USERNAME, login.user.c_str());
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, login.password.c_str());
        curl_easy_setopt(handle_, CURLOPT_FTPPORT, nullptr);   // passive
        curl_easy_setopt(handle_, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(handle_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(handle_, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(handle_, CURLOPT_TRANSFERTEXT, 0L);   // binary
        curl_easy_setopt(handle_, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &discard);
        const std::string host = login.server.host.find(':') != std::string::npos ? "[" + login.server.host + "]"
                                                                                    : login.server.host;
        base_ = "ftp://" + host + ":" + std::to_string(login.server.port) + "/";
        FtpResult result = run(FtpFailure::Connect, folderUrl(""));
        if (!result.ok())
            dropHandle();
        return result;
    }

    FtpResult changeFolder(const std::string& folder) override
    {
        if (!handle_)
            return notConnected(FtpFailure::ChangeFolder);
        if (folder.empty() || hasLineBreak(folder))
            return {FtpFailure::ChangeFolder, Cause::Other, "no usable folder name"};
        FtpResult result = run(FtpFailure::ChangeFolder, folderUrl(folder));
        if (result.ok())
            folder_ = folder;
        return result;
    }

    FtpResult size(const std::string& remoteName, std::int64_t& bytes) override
    {
        bytes = -1;
        if (!handle_)
            return notConnected(FtpFailure::Size);
        if (hasLineBreak(remoteName))
            return {FtpFailure::Size, Cause::Other, "no usable file name"};
        prepare(fileUrl(remoteName));
        const CURLcode code = perform();
        if (code == CURLE_REMOTE_FILE_NOT_FOUND)
            return {};
        if (code != CURLE_OK)
            return failure(FtpFailure::Size, code);
        curl_off_t length = -1;
        if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            bytes = length;
        return {};
    }

    FtpResult rename(const std::string& from, const std::string& to) override
    {
        if (!handle_)
            return notConnected(FtpFailure::Rename);
        if (hasLineBreak(from) || hasLineBreak(to))
            return {FtpFailure::Rename, Cause::Other, "no usable file name"};
        const CommandList commands{"RNFR " + from, "RNTO " + to};
        return runAfter(FtpFailure::Rename, commands);
    }

    FtpResult remove(const std::string& remoteName) override
    {
        if (!handle_)
            return notConnected(FtpFailure::Delete);
        if (hasLineBreak(remoteName))
            return {FtpFailure::Delete, Cause::Other, "no usable file name"};
        const CommandList commands{"DELE " + remoteName};
        return runAfter(FtpFailure::Delete, commands);
    }

    FtpResult put(const std::string& localPath, const std::string& remoteName) override
    {
        if (!handle_)
            return notConnected(FtpFailure::Put);
        if (hasLineBreak(remoteName))
            return {FtpFailure::Put, Cause::Other, "no usable file name"};
        std::error_code ec;
        const auto length = std::filesystem::file_size(localPath, ec);
        std::FILE* file = ec ? nullptr : std::fopen(localPath.c_str(), "rb");
        if (!file)
            return {FtpFailure::Put, Cause::Local, "the local file cannot be read"};
        prepare(fileUrl(remoteName));
        curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle_, CURLOPT_APPEND, 0L);
        curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &readFromFile);
        curl_easy_setopt(handle_, CURLOPT_READDATA, file);
        curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(length));
        const CURLcode code = perform();
        std::fclose(file);
        curl_easy_setopt(handle_, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(handle_, CURLOPT_READDATA, nullptr);
        return code == CURLE_OK ? FtpResult{} : failure(FtpFailure::Put, code);
    }

    FtpResult get(const std::string& remoteName, const std::string& localPath) override
    {
        if (!handle_)
            return notConnected(FtpFailure::Get);
        if (hasLineBreak(remoteName))
            return {FtpFailure::Get, Cause::Other, "no usable file name"};
        std::FILE* file = std::fopen(localPath.c_str(), "wb");
        if (!file)
            return {FtpFailure::Get, Cause::Local, "the local file cannot be written"};
        prepare(fileUrl(remoteName));
        curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(handle_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, file);
        CURLcode code = perform();
        if (std::fclose(file) != 0 && code == CURLE_OK)
            code = CURLE_WRITE_ERROR;
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
        if (code == CURLE_OK)
            return {};
        std::error_code ec;
        std::filesystem::remove(localPath, ec);
        return failure(FtpFailure::Get, code);
    }

    FtpResult quit() override
    {
        if (!handle_)
            return notConnected(FtpFailure::Quit);
        const CommandList commands{"QUIT"};
        // The root without changing folders: nothing may follow the QUIT on the closing connection.
        prepare(base_ + "%2F");
        curl_easy_setopt(handle_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(handle_, CURLOPT_QUOTE, commands.get());
        const CURLcode code = perform();
        const FtpResult result = code == CURLE_OK ? FtpResult{} : failure(FtpFailure::Quit, code);
        dropHandle();
        return result;
    }

private:
    static FtpResult notConnected(FtpFailure step) { return {step, Cause::Other, "not connected"}; }

    std::string folderUrl(const std::string& folder) const
    {
        if (folder.empty())
            return base_;
        return base_ + urlPath(folder.back() == '/' ? folder : folder + "/");
    }

    std::string fileUrl(const std::string& name) const
    {
        if (!name.empty() && name.front() == '/')
            return base_ + urlPath(name);
        return folderUrl(folder_) + urlPath(name);
    }

    // Options of one step back to a plain look-up: no body, no upload, no commands, output discarded.
    void prepare(const std::string& url)
    {
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(handle_, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(handle_, CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, nullptr);
        curl_easy_setopt(handle_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    }

    // One transfer, driven here rather than by curl_easy_perform: libcurl's own loop waits up to a
    // second for a socket event, and when the reply to EPSV comes in before its command step has ended
    // it waits that second out before it opens the data connection (a third of the downloads of a
    // loopback server). Waits of at most kLongestWaitMs go on at once with such a step; the session's
    // connections stay in the session's own multi handle, so the log-in still serves every step.
    CURLcode perform()
    {
        errorBuffer_[0] = '\0';
        allowForIdle();
        watchdog_.start();
        if (const CURLMcode added = curl_multi_add_handle(multi_, handle_); added != CURLM_OK)
            return multiFailure(added);
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            CURLMcode m = curl_multi_perform(multi_, &running);
            if (m == CURLM_OK && running > 0)
                m = curl_multi_poll(multi_, nullptr, 0, kLongestWaitMs, nullptr);
            if (m != CURLM_OK) {
                result = multiFailure(m);
                break;
            }
            if (running == 0)
                break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle_)
                result = message->data.result;
        curl_multi_remove_handle(multi_, handle_);
        lastStepEnd_ = std::chrono::steady_clock::now();
        return result;
    }

    // libcurl counts the wait for a reply from the last reply it read, across the steps of a session:
    // a connection left idle between two steps for longer than the read time-out failed the next step
    // with "server response timeout" before its command was even sent. Each step's allowance adds the
    // time since the last step ended, so that only the wait after its own command counts.
    void allowForIdle()
    {
        long seconds = static_cast<long>(options_.readTimeout.count());
        if (seconds > 0 && lastStepEnd_) {
            const auto idle = std::chrono::steady_clock::now() - *lastStepEnd_;
            seconds += static_cast<long>(std::chrono::ceil<std::chrono::seconds>(idle).count());
        }
        curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    }

    // As curl_easy_perform reports a failure of its multi handle.
    static CURLcode multiFailure(CURLMcode code)
    {
        return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    }

    FtpResult run(FtpFailure step, const std::string& url)
    {
        prepare(url);
        const CURLcode code = perform();
        return code == CURLE_OK ? FtpResult{} : failure(step, code);
    }

    // Commands sent in the current folder, after libcurl has changed to it.
    FtpResult runAfter(FtpFailure step, const CommandList& commands)
    {
        prepare(folderUrl(folder_));
        curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, commands.get());
        const CURLcode code = perform();
        curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, nullptr);
        return code == CURLE_OK ? FtpResult{} : failure(step, code);
    }

    FtpResult failure(FtpFailure step, CURLcode code) const
    {
        // After the log-in every step runs on a standing connection.
        const bool connected = step != FtpFailure::Connect || watchdog_.connected();
        const Cause cause = detail::causeOf(code, watchdog_.fired(), connected);
        return {step, cause,
                watchdog_.fired() ? std::string("no answer within the read time-out")
                                  : detail::errorText(code, errorBuffer_)};
    }

    // The handle, then the multi handle with the connections it keeps.
    void dropHandle()
    {
        if (handle_)
            curl_easy_cleanup(handle_);
        handle_ = nullptr;
        if (multi_)
            curl_multi_cleanup(multi_);
        multi_ = nullptr;
        lastStepEnd_.reset();
    }

    NetOptions options_;
    detail::Watchdog watchdog_;
    CURL* handle_ = nullptr;
    CURLM* multi_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::optional<std::chrono::steady_clock::time_point> lastStepEnd_;   // of the session's last step
    std::string base_;
    std::string folder_;
};

} // namespace

std::unique_ptr<FtpSession> makeFtpSession(const NetOptions& options)
{
    return std::make_unique<CurlFtpSession>(options);
}

} // namespace zr::net
