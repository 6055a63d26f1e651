#pragma once
// Scripted network clients for the transfer runs: an FTP server held in memory (folders of named files,
// each step able to be refused) and a membership service that answers each request code with the lines
// a test gives it. They stand where no real server is wanted: the runs' own decisions over every answer.
#include "platform/net/transports.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zr::test {

struct ScriptedFtpServer {
    // "/03" -> name -> contents.
    std::map<std::string, std::map<std::string, std::string>> folders;
    std::set<net::FtpFailure> refused;   // the steps the server refuses
    bool shortGet = false;               // a fetch that ends early, reported as done
    std::vector<std::string> calls;      // "CONNECT", "CWD /03", "SIZE x", "RNFR x", "DELE x", "STOR x", "RETR x", "QUIT"
};

class ScriptedFtpSession : public net::FtpSession {
public:
    explicit ScriptedFtpSession(ScriptedFtpServer& server) : s_(server) {}

    net::FtpResult connect(const net::FtpLogin&) override { return step(net::FtpFailure::Connect, "CONNECT"); }
    net::FtpResult changeFolder(const std::string& folder) override {
        net::FtpResult r = step(net::FtpFailure::ChangeFolder, "CWD " + folder);
        if (r.ok() && !s_.folders.count(folder))
            return refuse(net::FtpFailure::ChangeFolder);
        folder_ = folder;
        return r;
    }
    net::FtpResult size(const std::string& name, std::int64_t& bytes) override {
        bytes = -1;
        net::FtpResult r = step(net::FtpFailure::Size, "SIZE " + name);
        if (!r.ok() || !files().count(name))
            return refuse(net::FtpFailure::Size);
        bytes = static_cast<std::int64_t>(files()[name].size());
        return r;
    }
    net::FtpResult rename(const std::string& from, const std::string& to) override {
        net::FtpResult r = step(net::FtpFailure::Rename, "RNFR " + from);
        if (!r.ok() || !files().count(from))
            return refuse(net::FtpFailure::Rename);
        files()[to] = files()[from];
        files().erase(from);
        return r;
    }
    net::FtpResult remove(const std::string& name) override {
        net::FtpResult r = step(net::FtpFailure::Delete, "DELE " + name);
        if (!r.ok() || files().erase(name) == 0)
            return refuse(net::FtpFailure::Delete);
        return r;
    }
    net::FtpResult put(const std::string& local, const std::string& name) override {
        net::FtpResult r = step(net::FtpFailure::Put, "STOR " + name);
        if (!r.ok())
            return r;
        std::ifstream in(local, std::ios::binary);
        files()[name] = std::string(std::istreambuf_iterator<char>(in), {});
        return r;
    }
    net::FtpResult get(const std::string& name, const std::string& local) override {
        net::FtpResult r = step(net::FtpFailure::Get, "RETR " + name);
        if (!r.ok() || !files().count(name))
            return refuse(net::FtpFailure::Get);
        const std::string& bytes = files()[name];
        std::ofstream(local, std::ios::binary) << (s_.shortGet ? bytes.substr(0, bytes.size() / 2) : bytes);
        return r;
    }
    net::FtpResult quit() override { return step(net::FtpFailure::Quit, "QUIT"); }

private:
    std::map<std::string, std::string>& files() { return s_.folders[folder_]; }
    net::FtpResult step(net::FtpFailure kind, const std::string& call) {
        s_.calls.push_back(call);
        return s_.refused.count(kind) ? refuse(kind) : net::FtpResult{};
    }
    static net::FtpResult refuse(net::FtpFailure kind) {
        net::FtpResult r;
        r.failure = kind;
        r.cause = net::Cause::Refused;
        r.detail = "550 refused";
        return r;
    }

    ScriptedFtpServer& s_;
    std::string folder_ = "/";
};

// The membership service: the body lines each request code answers with (after the status line and
// the headers); a code without lines breaks the connection off.
struct ScriptedService {
    std::map<std::string, std::vector<std::string>> replies;
    std::vector<std::string> codes;   // the request codes in the order asked
};

class ScriptedLineClient : public net::TlsLineClient {
public:
    explicit ScriptedLineClient(ScriptedService& service) : s_(service) {}
    net::LineResult connect(const net::Endpoint&) override { return {}; }
    net::LineResult write(std::string_view bytes) override {
        const std::string text(bytes);
        const auto at = text.find("Scode=");
        const std::string code = at == std::string::npos ? "" : text.substr(at + 6, 4);
        s_.codes.push_back(code);
        lines_ = {"HTTP/1.1 200 OK", "Content-Type: text/plain", ""};
        for (const std::string& line : s_.replies[code])
            lines_.push_back(line);
        return {};
    }
    net::LineResult readLine(std::string& line) override {
        if (next_ >= lines_.size()) {
            net::LineResult r;
            r.failure = net::LineFailure::Exchange;
            r.cause = net::Cause::Closed;
            r.detail = "closed";
            return r;
        }
        line = lines_[next_++];
        return {};
    }
    void close() override {}

private:
    ScriptedService& s_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

class ScriptedTransports : public net::Transports {
public:
    std::unique_ptr<net::TlsLineClient> lineClient(const net::NetOptions&) override {
        return std::make_unique<ScriptedLineClient>(service);
    }
    std::unique_ptr<net::HttpsClient> httpsClient(const net::NetOptions&) override { return nullptr; }
    std::unique_ptr<net::FtpSession> ftpSession(const net::NetOptions&) override {
        return std::make_unique<ScriptedFtpSession>(ftp);
    }

    ScriptedFtpServer ftp;
    ScriptedService service;
};

// A result line of the membership service with the code at its eleventh character.
inline std::string ResultLine(const std::string& code) { return "RESULTCODE" + code; }
// Line 5 of 1830/1833 with a time from its eighth character on.
inline std::string TimeLine(const std::string& time) { return "TIMELIN" + time; }

} // namespace zr::test
