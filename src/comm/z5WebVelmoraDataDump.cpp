// The cloud analysis upload: the run step by step, its clean-up and the status texts.
#include "comm/z5WebVelmoraDataDump.h"

#include "comm/TusinRequestRules.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/log.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

namespace zr {

namespace fs = std::filesystem;

namespace {

struct StatusEntry {
    const char* code;
    const char* text;
};

// Codes 801-831 are set by the upload; the others are the service's vocabulary.
constexpr StatusEntry StatusTable[] = {
    {"000", "正常終了"},
    {"001", "「xzaimu」データ無し"},
    {"002", "「xzaimu」データより、認証不許可"},
    {"003", "「FtpUsers」データ無し"},
    {"801", "通信IDなし"},
    {"802", "データリスト番号不正"},
    {"811", "SQLDumpファイル作成失敗"},
    {"812", "SQLDumpファイル作成失敗(結果0バイト)"},
    {"813", "SQLDumpファイルZip圧縮失敗"},
    {"814", "SQLDumpファイルZip圧縮失敗(結果0バイト)"},
    {"821", "FTP コネクト失敗"},
    {"822", "FTP ログアウト失敗"},
    {"823", "FTP ディレクトリ移動失敗"},
    {"824", "FTP アップロード失敗"},
    {"825", "FTP ダウンロード失敗"},
    {"831", "HTTP GET失敗"},
    {"900", "ユーザーエージェント不正"},
    {"901", "制御モード不明"},
    {"902", "通信ID不明"},
    {"903", "該当制御コード無し"},
    {"911", "データ管理番号不正"},
    {"912", "データバージョン不正"},
    {"913", "データバージョン内容不正"},
    {"921", "Zipオープン失敗"},
    {"922", "Zip解凍パスワード失敗"},
    {"923", "Zip展開失敗"},
    {"924", "SQLDumpファイル不明"},
    {"999", "サーバープログラム例外エラー"},
};
constexpr const char* UnknownStatusText = "原因不明のエラー発生";

// An empty ZIP archive is 22 bytes (its end record alone).
constexpr std::int64_t EmptyZipSize = 22;

constexpr int FirstArea = 1;
constexpr int LastArea = 10;

// A file's size; -1 when it cannot be read.
std::int64_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string areaFolder(int number)
{
    char folder[16];
    std::snprintf(folder, sizeof folder, "./%.2d", number);
    return folder;
}

// Thrown by a step to end the run with its status; the clean-up follows.
struct Stop {};

} // namespace

TVelmoraSettings VelmoraSettingsOf(const z5AppInfo::TAppInfoRec& info)
{
    TVelmoraSettings s;
    s.serviceHost = info.WebVelmoraServer;
    if (info.WebVelmoraFtpPort > 0)
        s.ftpPort = info.WebVelmoraFtpPort;
    s.options.caFile = info.TlsCAFile;
    if (info.NetConnectTimeout > 0)
        s.options.connectTimeout = std::chrono::seconds(info.NetConnectTimeout);
    if (info.NetReadTimeout > 0)
        s.options.readTimeout = std::chrono::seconds(info.NetReadTimeout);
    return s;
}

std::string VelmoraDataVersionText(int major, int minor, int revision)
{
    if (major < 8 || (major == 8 && minor == 0 && revision < 2))
        return "8.0.0";
    return std::to_string(major) + "." + std::to_string(minor) + ".0";
}

TFtpWebDbSqlDump::TFtpWebDbSqlDump()
    : writeDump(&WriteDataSetDump),
      runStep([](const std::function<void()>& step) { step(); }),
      FSettings(VelmoraSettingsOf(z5AppInfo::AppInfo)),
      FTransports(net::realTransports()),
      FDumpFilePath(SysDef.TempFolder + "/" + DumpFolderName + "/" + DumpFileName)
{
}

std::string TFtpWebDbSqlDump::ArchiveFilePath() const
{
    return fs::path(FDumpFilePath).replace_extension(".zip").string();
}

void TFtpWebDbSqlDump::StatusText(const QString& Status, QString& Message)
{
    const std::string code = Status.toStdString();
    for (const StatusEntry& entry : StatusTable) {
        if (code == entry.code) {
            Message = QString::fromUtf8(entry.text);
            return;
        }
    }
    Message = QString::fromUtf8(UnknownStatusText);
}

void TFtpWebDbSqlDump::Upload(const QString& ID, int Number, QString& Status)
{
    try {
        run(ID.toStdString(), Number);
    } catch (const Stop&) {
    } catch (...) {
        // The dump writer's error for a file it cannot open; every other failure is a status.
        cleanUp();
        throw;
    }
    cleanUp();
    Status = QString::fromStdString(FStatus);
}

bool TFtpWebDbSqlDump::runNetworkStep(const std::function<void()>& step)
{
    try {
        runStep(step);
        return true;
    } catch (const std::exception& e) {
        logPassedOver(lcComm(), "cloud analysis upload: a network step", e);
    } catch (...) {
        logPassedOver(lcComm(), "cloud analysis upload: a network step");
    }
    return false;
}

void TFtpWebDbSqlDump::fail(const char* status)
{
    FStatus = status;
    throw Stop{};
}

void TFtpWebDbSqlDump::httpsGet(const std::string& url)
{
    net::HttpsResponse response;
    if (!runNetworkStep([&] { response = FHttps->get(url, UserAgent); }))
        fail(StHttpGet);
    FReply = response;
    if (!response.ok()) {
        qCDebug(lcComm) << "cloud analysis request failed:" << response.detail.c_str();
        fail(StHttpGet);
    }
}

void TFtpWebDbSqlDump::ftpStep(const char* status, const std::function<net::FtpResult()>& step)
{
    net::FtpResult result;
    if (!runNetworkStep([&] { result = step(); }))
        fail(status);
    if (!result.ok()) {
        qCDebug(lcComm) << "cloud analysis FTP step failed:" << net::causeName(result.cause) << result.detail.c_str();
        fail(status);
    }
}

void TFtpWebDbSqlDump::run(const std::string& id, int number)
{
    using tusin::PercentEncode;

    // The run's values.
    FCommId.clear();
    for (const char c : id)
        if (c != '-')
            FCommId += c;
    FNumber = number;
    FDatabaseName = "velmo_d_" + FCommId + "_" + std::to_string(number);
    FStatus = StOk;
    FFtpHost.clear();
    FFtpPassword.clear();
    FReply = {};

    if (FCommId.empty())
        fail(StNoId);
    if (number < FirstArea || number > LastArea)
        fail(StBadArea);

    // The dump; the writer's error for a file it cannot open passes on to the caller.
    if (!writeDump(QString::fromStdString(FDatabaseName), QString::fromStdString(FDumpFilePath)))
        fail(StDumpFailed);

    if (sizeOf(FDumpFilePath) <= 0)
        fail(StDumpEmpty);

    // The archive of the last run goes.
    const fs::path dump(FDumpFilePath);
    const std::string folder = dump.parent_path().string();
    FZipFileName = dump.filename().replace_extension(".zip").string();
    const std::string archive = ArchiveFilePath();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(archive, ec)))
        fs::remove(archive, ec);

    // The archive, beside the dump; any error on the way is the archiver's failure.
    try {
        if (!fs::exists(folder))
            fs::create_directories(folder);
        const std::string options = std::string("-D -P ") + ArchivePassword + " -q -j";
        TLinkedZipLibrary linked;
        const int result = ZipWithDll(zipLibrary ? *zipLibrary : linked, options, inQuotes(archive),
                                      inQuotes(FDumpFilePath));
        if (result != 0) {
            qCDebug(lcComm) << "cloud analysis archive: archiver result" << result;
            fail(StZipFailed);
        }
    } catch (const Stop&) {
        throw;
    } catch (const std::exception& e) {
        logPassedOver(lcComm(), "cloud analysis archive", e);
        fail(StZipFailed);
    } catch (...) {
        logPassedOver(lcComm(), "cloud analysis archive");
        fail(StZipFailed);
    }

    if (sizeOf(archive) <= EmptyZipSize)
        fail(StZipEmpty);

    // The upload announced; the reply names the FTP server and its password.
    FHttps = FTransports.httpsClient(FSettings.options);
    const std::string base = "https://" + FSettings.serviceHost + "/request.php?pmd=";
    httpsGet(base + "1000&fnm=" + PercentEncode(FCommId));
    // Each header line splits at its first ":", so a password holding one reaches the login whole.
    FFtpHost = FReply.header("X-Add");
    FFtpPassword = FReply.header("X-Pas");
    FStatus = FReply.header("X-Status");
    if (FStatus != StOk)
        throw Stop{};

    // The archive into the area's folder below the FTP start folder.
    FFtp = FTransports.ftpSession(FSettings.options);
    const net::FtpLogin login{{FFtpHost, FSettings.ftpPort}, FCommId, FFtpPassword};
    ftpStep(StFtpConnect, [&] { return FFtp->connect(login); });
    FFtpConnected = true;
    ftpStep(StFtpFolder, [&] { return FFtp->changeFolder(areaFolder(number)); });
    ftpStep(StFtpPut, [&] { return FFtp->put(archive, FZipFileName); });
    FFtpConnected = false;   // the log-out ends the connection whatever it answers
    ftpStep(StFtpLogout, [&] { return FFtp->quit(); });
    FFtp.reset();

    // The upload reported as done; the service's answer is the run's status.
    FDataVersionText = VelmoraDataVersionText(AccInf.VerMajor, AccInf.VerMinor1, AccInf.VerMinor2);
    httpsGet(base + "1100&fnm=" + PercentEncode(FCommId) + "&dno=" + std::to_string(number) +
             "&dvr=" + PercentEncode(FDataVersionText) + "&fpa=" + PercentEncode(ArchivePassword));
    FStatus = FReply.header("X-Status");
}

void TFtpWebDbSqlDump::cleanUp()
{
    if (FFtp && FFtpConnected)
        runNetworkStep([&] { FFtp->quit(); });
    FFtpConnected = false;
    FFtp.reset();
    FHttps.reset();
    // Whatever the run reached, no unencrypted copy of the books stays behind.
    std::error_code ec;
    const auto state = fs::symlink_status(FDumpFilePath, ec);
    if (fs::is_regular_file(state) || fs::is_symlink(state)) {
        if (!fs::remove(FDumpFilePath, ec) && ec)
            qCWarning(lcComm) << "the cloud analysis dump could not be deleted:" << FDumpFilePath.c_str()
                              << ec.message().c_str();
    }
}

} // namespace zr
