#include "app/AppStartup.h"

#include "app/AppCommandLine.h"
#include "comm/z5DataTusin.h"
#include "comm/z5TusinSettei.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "datasets/AppIniCreate.h"
#include "datasets/DataSentakuBox.h"
#include "platform/caller_link.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/uiservice.h"
#include "ui/PluginFormHost.h"
#include "ui/SDIDatabase.h"
#include "ui/WebMenuL.h"
#include "ui/uAccInterface.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace zr::app {

namespace {

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    if (auto p = text.find(what); p != std::string::npos)
        text.replace(p, what.size(), with);
    return text;
}

using text::upperAscii;
using text::lowerAscii;

bool isFile(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::exists(p, ec);
}

[[noreturn]] void raise(std::string& store, const std::string& message) {
    store = message;
    throw std::runtime_error(message);
}

} // namespace

const std::array<TInstanceMutex, 3>& InstanceMutexes() {
    static const std::array<TInstanceMutex, 3> table{{
        {"TORVELI000", "Brovane財務が起動しています。同時に起動することは出来ません。"},
        {"TORVELI_TOOLS", "Brovane財務ツールが起動しています。同時に起動することは出来ません。"},
        {OwnMutexName, "アプリケーションは既に起動しています。"},
    }};
    return table;
}

std::string RunningInstanceMessage() {
    for (const auto& m : InstanceMutexes()) {
        bool exists = false;
        try {
            exists = NamedMutex::exists(m.Name);
        } catch (const std::exception& e) {
            // No lock folder can be made: no other process can hold anything there either.
            logPassedOver(lcApp(), "test of a start-up lock", e);
        }
        if (exists)
            return m.Message;
    }
    return "";
}

std::string InitFailedMessage(const std::string& AppName) {
    return replaceFirst("アプリケーションの初期化に失敗しました。\r%sを終了します。", "%s", AppName);
}

std::string VersionRefusedMessage(const std::string& ZaimuAppTitle, const std::string& MinVersion) {
    return "このアプリケーションはインストールされている「" + ZaimuAppTitle + "」のバージョンに対応していません。\r" +
           "バージョン:" + MinVersion + "以降をインストールしてください。\r\rアプリケーションを強制終了します。";
}

std::string DamagedSettingsFileMessage(const std::string& FileName) {
    return "設定ファイル(" + FileName + ")を読み込めませんでした。ファイルが壊れている可能性があります。\r"
           "アプリケーションを強制終了します。";
}

std::int64_t PackVersion(const std::string& Version) {
    std::vector<std::string> items;
    std::string cur;
    for (char c : Version) {
        if (c == '.') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    items.push_back(cur);
    if (items.size() > 3)
        return 0;
    std::int32_t parts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!TryStrToInt(std::string(uAccFunction::TrimView(items[i])), parts[i]))
            parts[i] = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", parts[0], parts[1], parts[2]);
    std::int64_t packed = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;   // a negative part leaves no number
        packed = packed * 10 + (*p - '0');
        if (packed > 999999999999LL)
            return 0;
    }
    return packed;
}

bool IsVersionSupported(const std::string& Version, const std::string& MinVersion) {
    const std::int64_t v = PackVersion(Version);
    return v > 0 && v >= PackVersion(MinVersion);
}

int GetExtraFrameHeight(int FrameHeight) { return FrameHeight >= 5 ? (FrameHeight - 4) * 2 : 0; }

bool CreateConnectionIni() {
    TAppIniCreateBox box(nullptr);
    if (!box.Initialized)
        return false;
    try {
        return box.WriteIniFile(1);
    } catch (const std::exception&) {
        return false;
    }
}

void InitSystemFolders(std::string& InitErrorMessage, const QFont& DialogFont,
                       const std::function<bool()>& CreateIni) {
    namespace f2 = uAccFunction2;
    // Values up to the data root.
    SysDef.AppTitle.clear();
    SysDef.OsMajorVersion = f2::GetOSMajorVersion();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyle* style = app->style();
        const int font = QFontMetrics(QApplication::font()).height();
        SysDef.MenuHeight = font + 2 * (style->pixelMetric(QStyle::PM_MenuBarVMargin) +
                                        style->pixelMetric(QStyle::PM_MenuBarPanelWidth)) + 4;
        SysDef.CaptionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    }
    // The window manager draws the frame outside the window; the forms count it as 4 pixels.
    SysDef.FrameHeight = 4;
    SysDef.FrameExtra = GetExtraFrameHeight(SysDef.FrameHeight);
    RunMode = rmAccounting;
    SysDef.WinUserName = f2::GetWinUserName();
    SysDef.PcName = uAccFunction::GetPCName();
    SysDef.ProgramFolder = paths::programDir();
    SysDef.BaseFolder = paths::installDir();
    SysDef.PrintFolder = SysDef.BaseFolder + "/print";
    SysDef.HelpFolder = SysDef.BaseFolder + "/help";
    SysDef.SqlFolder = SysDef.BaseFolder + "/sql";
    const std::string appData = f2::GetAppDataFolder(1);
    SysDef.DataRoot = appData + "/" + ProductFolderName;
    if (appData.empty())
        raise(InitErrorMessage, InitFailedMessage(SysDef.AppTitle) + "\rデータフォルダの取得に失敗しました。");
    // No delete of the program may reach the data root itself.
    paths::addProtectedFolder(SysDef.DataRoot);

    // The remaining values.
    SysDef.IniFolder = SysDef.DataRoot + "/ini";
    SysDef.LogFolder = SysDef.DataRoot + "/log";
    SysDef.TempFolder = SysDef.DataRoot + "/temp";
    // The temporary folder of the platform (TEMP, else the process's temporary folder).
    SysDef.WinTempFolder = f2::GetTempFolder(paths::tempDir());
    SysDef.SystemFolder = f2::GetSystemFolder();
    SysDef.DocumentsFolder = f2::GetMyDocumentsFolder() + "/" + ProductFolderName;
    SysDef.ViewerTempFolder = SysDef.WinTempFolder + "/" + z5AppInfo::AppInfo.EChoboDataDir;
    SysDef.SysDir = SysDef.DataRoot + "/data";
    SysDef.DataDir.clear();
    SysDef.HostName = SysDef.PcName;
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    delete SysDef.AppFont;
    delete SysDef.DialogFont;
    SysDef.AppFont = new QFont(DialogFont);
    SysDef.DialogFont = new QFont(DialogFont);
    for (const std::string& folder : {SysDef.IniFolder, SysDef.LogFolder, SysDef.TempFolder, SysDef.DocumentsFolder})
        f2::MakeDir(folder);

    SysDef.IniFileName = SysDef.DataRoot + "/" + ConnectIniBaseName + ".ini";
    const std::string notSetUp =
        replaceFirst("アプリケーションの初期設定がおこなわれていないため\r%sを終了します。", "%s", SysDef.AppTitle);
    bool exists = isFile(SysDef.IniFileName);
    for (int pass = 0;; ++pass) {
        if (RunMode == rmAccounting || RunMode == rmCloudAnalysis) {
            if (!exists && !CreateIni())
                raise(InitErrorMessage, notSetUp);
            // A file that is there but cannot be read is not "not set up": asking for the settings
            // again would write into the damaged file and come back to the same place.
            auto readLocal = [&] {
                try {
                    return IniFile(SysDef.IniFileName).sectionValues("LOCAL");
                } catch (const std::exception& e) {
                    logPassedOver(lcApp(), "connection settings file", e);
                    raise(InitErrorMessage, DamagedSettingsFileMessage(SysDef.IniFileName));
                }
            };
            std::vector<std::string> lines = readLocal();
            std::string joined;
            for (const auto& l : lines)
                joined += l + "\r\n";
            if (uAccFunction::TrimView(joined).empty()) {
                if (!CreateIni())
                    raise(InitErrorMessage, notSetUp);
                lines = readLocal();
            }
            auto value = [&](const char* key) {
                const std::string k = upperAscii(key);
                for (const auto& l : lines) {
                    const auto eq = l.find('=');
                    if (eq != std::string::npos && upperAscii(std::string(uAccFunction::TrimView(l.substr(0, eq)))) == k)
                        return std::string(uAccFunction::TrimView(l.substr(eq + 1)));
                }
                return std::string();
            };
            SysDef.HostName = value("HOSTNAME");
            SysDef.GoGlobal = upperAscii(value("GOGLOBAL")) == "YES" ? 1 : 0;
            SysDef.UseGroup = upperAscii(value("GROUP")) == "YES" ? 1 : 0;
            SysDef.SysDir = value("SYSDIR");
            SysDef.DbUser = upperAscii(value("USER"));
            SysDef.DbPassword = lowerAscii(value("PASSWORD"));
        }
        if (ConnectMode == cmTerminalServer) {
            SysDef.GroupId = SysDef.UseGroup ? 0 : 10000;
            break;
        }
        if (ConnectMode == cmClientServer) {
            SysDef.GoGlobal = 0;
            SysDef.UseGroup = 0;
            if (!SysDef.HostName.empty()) {
                SysDef.GroupId = 10000;
                break;
            }
            ui().messageBox(MsgDlgType::Information,
                            "データベースサーバーのコンピュータ名が設定されていません。\r初期設定画面を開きます。", mbOK);
            // The rewritten section would carry the same empty host again: one repeat, then give up.
            if (pass > 0)
                raise(InitErrorMessage, notSetUp);
            exists = false;
            continue;
        }
        SysDef.HostName.clear();
        SysDef.GoGlobal = 0;
        SysDef.GroupId = 10000;
        break;
    }
}

bool InitApplication(QWidget* MainForm, const std::function<std::string()>& FullTitle,
                     std::string& InitErrorMessage, const std::function<bool()>& CreateIni) {
    InitErrorMessage = InitFailedMessage("");
    bool ok = false;
    try {
        InitSystemFolders(InitErrorMessage, MainForm ? MainForm->font() : QApplication::font(), CreateIni);
        const QString title = QString::fromStdString(FullTitle());
        SetApplicationTitle(title.toStdString());
        if (MainForm)
            MainForm->setWindowTitle(title);
        if (!DM)
            DM = new TDM();
        ok = true;
    } catch (...) {
        logPassedOver(lcApp(), "system initialisation");
    }
    if (!ok)
        ui().messageBox(MsgDlgType::Error, InitErrorMessage, mbYes);
    return ok;
}

namespace {
std::string applicationTitle;
} // namespace

void SetApplicationTitle(const std::string& Title) { applicationTitle = Title; }

const std::string& ApplicationTitle() { return applicationTitle; }

std::int32_t MenuCallbackStub(std::int32_t, const std::string&) { return 0; }

void InstallFrameworkHooks(const TDamageCheck& DamageCheck) {
    OnMenuCallback = MenuCallbackStub;
    OnSyoriKidou = [](const std::string& FormID, std::int32_t Mode, const std::string& Params) {
        return OpenPluginForm(FormID, Mode, Params);
    };
    OnDataHasonCheck = DamageCheck;
}

void ClearFrameworkHooks() {
    OnMenuCallback = nullptr;
    OnSyoriKidou = nullptr;
    OnDataHasonCheck = nullptr;
}

void RegisterPluginForms() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDataSentakuBox();
    RegisterDataTusin();
    RegisterTusinSettei();
    RegisterWebMenuL();
}

void NotifyCaller(std::int32_t CallerWnd, std::int32_t CallerMsg, std::int32_t CallerParam, std::int32_t Result) {
    if (CallerWnd == 0)
        return;
    CallerLink& link = callerLink();
    const auto wnd = static_cast<CallerWindow>(CallerWnd);
    link.activate(wnd);
    link.enable(wnd);
    link.postResult(wnd, CallerMsg, CallerParam, Result);
}

} // namespace zr::app
