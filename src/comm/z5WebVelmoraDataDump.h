#pragma once
// The cloud analysis upload: the open data set's SQL dump, packed into a password-protected ZIP archive,
// announced to the cloud analysis service by HTTPS, put by FTP into the folder of the data set's area and
// reported as done by a second HTTPS request. The whole run yields one three-character status code
// ("000" success); `StatusText` gives the user's message for a code.
//
// Network and archive trouble always ends in a status code; the only error that leaves `Upload` is the
// dump writer's for a dump file that cannot be opened, after the clean-up. The clean-up deletes the dump
// whenever it exists, so no unencrypted copy of the books stays in the temporary folder; the archive
// stays until the next run.
//
// Two seams: `writeDump` writes the dump (the data set's dump writer by default), and `runStep` runs each
// network step, so that the data communication form can hand them to its worker while its window keeps
// painting. `runStep` must return only after the step has run.
#include "comm/uAccZip.h"
#include "platform/net/net_options.h"
#include "platform/net/transports.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace zr {

namespace z5AppInfo { struct TAppInfoRec; }

// Writes the open data set's SQL dump for the MySQL database `databaseName` to `dumpPath`. False after
// a failure the writer has reported; raises only when the file cannot be opened.
bool WriteDataSetDump(const QString& databaseName, const QString& dumpPath);

// Where the service and its FTP server are and how they are reached: WebVelmoraServer ("host" or
// "host:port", else 443), WebVelmoraFtpPort (21 when not set), TlsCAFile, NetConnectTimeout and
// NetReadTimeout (0 or less keeps the client's default).
struct TVelmoraSettings {
    std::string serviceHost;
    int ftpPort = 21;
    net::NetOptions options;
};
TVelmoraSettings VelmoraSettingsOf(const z5AppInfo::TAppInfoRec& info);

// The `dvr` value: "major.minor.0", or "8.0.0" for data older than 8.0.2.
std::string VelmoraDataVersionText(int major, int minor, int revision);

class TFtpWebDbSqlDump {
public:
    // Status codes that `Upload` sets itself; the others come from the service.
    static constexpr const char* StOk = "000";
    static constexpr const char* StNoId = "801";
    static constexpr const char* StBadArea = "802";
    static constexpr const char* StDumpFailed = "811";
    static constexpr const char* StDumpEmpty = "812";
    static constexpr const char* StZipFailed = "813";
    static constexpr const char* StZipEmpty = "814";
    static constexpr const char* StFtpConnect = "821";
    static constexpr const char* StFtpLogout = "822";
    static constexpr const char* StFtpFolder = "823";
    static constexpr const char* StFtpPut = "824";
    static constexpr const char* StHttpGet = "831";

    static constexpr const char* ArchivePassword = "Zizevu7150";
    static constexpr const char* UserAgent = "Torveli";
    static constexpr const char* DumpFolderName = "CorvelVelmora_Sql";
    static constexpr const char* DumpFileName = "vqacc.sql";

    // Takes the service settings from the application information and the dump folder from the
    // temporary folder of the system settings; opens nothing.
    TFtpWebDbSqlDump();

    // The whole hand-over for the data set's web holder ID and its area number (1 to 10).
    void Upload(const QString& ID, int Number, QString& Status);
    // The message of a status code; a code not in the table gives "原因不明のエラー発生".
    void StatusText(const QString& Status, QString& Message);

    // Writes the dump (step 3); by default `WriteDataSetDump`.
    std::function<bool(const QString& databaseName, const QString& dumpPath)> writeDump;
    // Runs one network step and returns when it has run; by default calls it directly.
    std::function<void(const std::function<void()>&)> runStep;
    // The archiver binding; null takes the linked archiver.
    TZipLibrary* zipLibrary = nullptr;

    // Where the dump is written: "<temporary folder>/CorvelVelmora_Sql/vqacc.sql".
    const std::string& DumpFilePath() const { return FDumpFilePath; }
    // The archive beside it ("vqacc.zip").
    std::string ArchiveFilePath() const;

private:
    bool runNetworkStep(const std::function<void()>& step);
    [[noreturn]] void fail(const char* status);
    void httpsGet(const std::string& url);
    void ftpStep(const char* status, const std::function<net::FtpResult()>& step);
    void run(const std::string& id, int number);
    void cleanUp();

    TVelmoraSettings FSettings;
    net::Transports& FTransports;
    std::unique_ptr<net::HttpsClient> FHttps;
    std::unique_ptr<net::FtpSession> FFtp;
    bool FFtpConnected = false;

    std::string FFtpHost;
    std::string FFtpPassword;
    std::string FStatus;
    std::string FCommId;
    int FNumber = 0;
    std::string FDatabaseName;
    std::string FDumpFilePath;
    std::string FZipFileName;
    net::HttpsResponse FReply;   // the last reply, for its header lines
    std::string FDataVersionText;
};

} // namespace zr
