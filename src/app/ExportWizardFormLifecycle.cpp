// Start-up step, creation handler with the command line, login on first show and close-down of the
// wizard's main form.
#include "app/ExportWizardForm.h"

#include "app/AppCommandLine.h"
#include "app/AppStartup.h"
#include "app/WizardPlacement.h"
#include "app/WizardServices.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "data/z5AppInfo.h"
#include "datasets/SessionStart.h"
#include "platform/caller_link.h"
#include "platform/service.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cstdio>

namespace zr {

namespace {

std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    std::string out = pattern;
    for (const std::string* v : {&a, &b})
        if (auto p = out.find("%s"); p != std::string::npos)
            out.replace(p, 2, *v);
    return out;
}

} // namespace

bool TForm1::InitApplication() {
    return app::InitApplication(
        this,
        [this] {
            // A creation handler that stopped early left no export object: the step fails.
            if (!Export)
                throw std::runtime_error("no export object");
            return Export->AppTitle;
        },
        InitErrorMessage);
}

void TForm1::InitSystemFolders() { app::InitSystemFolders(InitErrorMessage, font()); }

bool TForm1::CreateConnectionIni() { return app::CreateConnectionIni(); }

void TForm1::FormCreate() {
    app::InstallFrameworkHooks(DoDataHasonCheck);
    LoadPluginPackages();
    SystemDrive = "/";
    ResultCode = 2;
    Wizard1->setActivePage(QStringLiteral("page1"));
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Every way out from here on tells a waiting caller, whose window may already be disabled.
    auto haltAtOnce = [this](const std::string& message) {
        ui().messageBox(MsgDlgType::Error, message, mbOK);
        if (HasCaller)
            app::NotifyCaller(static_cast<std::int32_t>(CallerWnd), CallerMsg, CallerParam, ResultCode);
        Service<IStartupHalt>::get().Halt(2);
    };

    const app::TCommandLine cl = app::ParseCommandLine(Args);
    if (cl.kind == app::TCommandLine::TooMany) {
        haltAtOnce(app::BadArgumentsMessage);
        return;
    }
    if (cl.kind == app::TCommandLine::Caller) {
        HasCaller = true;
        CallerWnd = cl.CallerWnd;
        CallerMsg = cl.CallerMsg;
        CallerParam = cl.CallerParam;
        if (!cl.ConversionError.empty()) {
            // The rest of the creation is skipped; the initialisation step then fails, and the form's
            // destruction gives the caller its result.
            ui().messageBox(MsgDlgType::Error, cl.ConversionError, mbOK);
            return;
        }
        CallerFile = cl.CallerFile;
        callerLink().disable(static_cast<CallerWindow>(CallerWnd));
        // The file page goes with its controls: nothing may reach them afterwards.
        Wizard1->DeletePage(QStringLiteral("page4"));
        Label4a = nullptr;
        GroupBox4a = nullptr;
        Edit4a = nullptr;
        BitBtn4a = nullptr;
        Label4b = nullptr;
    }

    const std::int32_t read = z5AppInfo::ReadAppInfo(ExeFileName, z5AppInfo::AppInfo);
    if (read != 1) {
        haltAtOnce(z5AppInfo::ReadAppInfoErrorText(read));
        return;
    }
    ApplyAppInfo();

    ExportEnv.ExePath = ExeFileName;
    ExportEnv.HomeDir = z5AppInfo::AppInfo.ZaimuHomeDir;
    ExportEnv.AppRegKey = z5AppInfo::AppInfo.RegKey;
    ExportEnv.ZaimuRegKey = z5AppInfo::AppInfo.ZaimuRegKey;
    try {
        Export = Service<IExportFactory>::get().Make(ExportEnv, CallerFile, CallerParam, !HasCaller);
    } catch (const ERegistryUnreadable& e) {
        haltAtOnce(app::DamagedSettingsFileMessage(e.FileName));
        return;
    }
    if (Export->ShortTitle.empty()) {
        haltAtOnce(app::ShortTitleMissingMessage);
        return;
    }
    if (!IsVersionSupported(Export->ProductVersion, Export->MinVersion)) {
        haltAtOnce(app::VersionRefusedMessage(z5AppInfo::AppInfo.ZaimuAppTitle, Export->MinVersion));
        return;
    }

    DocumentsFolder = uAccFunction2::GetMyDocumentsFolder();
    PrevDataFolder.clear();
    DataOpened = false;
    setWindowTitle(qs(Export->AppTitle));

    const std::string& P = Export->ProductName;
    const std::string& T = Export->ShortTitle;
    if (HasCaller)
        Memo1a->setPlainText(qs(format("『%s』から『%s』へデータの連動を行います。", P, T)));
    else
        Memo1a->setPlainText(qs(format("『%s』から『%s』へデータを連動させるための", P, T) + "\n中間ファイルを作成します。"));
    Memo1b->setPlainText(qs(format("『%s』が起動している場合は終了してください。", P) +
                            "\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。"));
    Label2a->setText(QStringLiteral("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
    if (!HasCaller)
        Label4a->setText(qs(format("連動先となる『%s』で使用する中間ファイルを指定します。", T)));

    // This export's kind ("RC_G") uses pages 1, 2, 4 and 5; the other kinds keep pages of their own.
    const std::string& kind = Export->DataKind;
    for (const char* page : {"page6", "page7", "page8"})
        Wizard1->DeletePage(QString::fromLatin1(page));
    if (kind != "HJ" && kind != "RC")
        Wizard1->DeletePage(QStringLiteral("page9"));
    if (kind == "HJ_G" || kind == "ST_G" || kind == "RC_G")
        Wizard1->DeletePage(QStringLiteral("page3"));
    if (kind != "UG_G")
        Wizard1->DeletePage(QStringLiteral("page10"));
    Wizard1->setActivePage(QStringLiteral("page1"));
    SetUpKind();

    if (Edit4a)
        Edit4a->setText(qs(Export->ExportFile));
}

std::int64_t TForm1::PackVersion(const std::string& Version) { return app::PackVersion(Version); }

bool TForm1::IsVersionSupported(const std::string& Version, const std::string& MinVersion) {
    return app::IsVersionSupported(Version, MinVersion);
}

void TForm1::ApplyAppInfo() { z5AppInfo::ApplyAppInfo(z5AppInfo::AppInfo); }

std::vector<std::string> TForm1::GetPluginPackageNames() const { return {}; }

void TForm1::LoadPluginPackages() {
    // This program loads no run-time packages: its forms are linked in and registered at start-up.
    for (const std::string& name : GetPluginPackageNames())
        (void)name;
}

void TForm1::CMShowingChanged() {
    if (!isVisible())
        return;
    repaint();
    SysDef.AppTitle = app::AppNameForMessages;
    const TSessionStart start = StartSession([this] { return Logon(); });
    LoggedIn = start != TSessionStart::NotLoggedIn;
    LogonResult = LoggedIn;
    if (start != TSessionStart::Started)
        QCoreApplication::quit();
}

bool TForm1::Logon() {
    ILogonDialog* dialog = Service<ILogonDialog>::find();
    return dialog && dialog->Run();
}

void TForm1::placeCentred() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    centredFrame_ = frameGeometry().size();
    move(app::WizardFramePlace(screen->availableGeometry(), centredFrame_, callerFrame_));
}

void TForm1::showEvent(QShowEvent* event) {
    if (!showHandled_ && !event->spontaneous()) {
        callerFrame_.reset();
        if (HasCaller) {
            // The caller's window in the screen's pixels (the X server counts device pixels).
            if (const auto caller = callerLink().geometry(static_cast<CallerWindow>(CallerWnd))) {
                const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
                const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
                callerFrame_ = QRectF(caller->x / ratio, caller->y / ratio, caller->width / ratio, caller->height / ratio)
                                   .toRect();
            }
        }
        placeCentred();
        // A window manager frames the window a moment after it is shown and tells its frame's size
        // without an event of its own: look a few times and place the window again with its frame.
        auto* watch = new QTimer(this);
        watch->setInterval(50);
        QObject::connect(watch, &QTimer::timeout, this, [this, watch, looks = 0]() mutable {
            if (frameGeometry().size() != centredFrame_)
                placeCentred();
            if (++looks >= 40) {
                watch->stop();
                watch->deleteLater();
            }
        });
        watch->start();
    }
    QWidget::showEvent(event);
    if (showHandled_ || event->spontaneous())
        return;
    showHandled_ = true;
    // The login runs once the form is on the screen, from the message loop.
    QTimer::singleShot(0, this, [this] { CMShowingChanged(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close request from outside (the close box, the window manager, another program) cancels.
    if (event->spontaneous())
        ResultCode = 1;
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
    if (canClose)
        QCoreApplication::quit();
}

void TForm1::btnCancelClick() {
    const int answer = ui().messageBox(
        MsgDlgType::Information,
        "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r", mbYes | mbNo);
    if (answer != mrYes)
        return;
    ResultCode = 1;
    close();
}

void TForm1::FormCloseQuery(bool& CanClose) {
    if (CanClose)
        CloseDown();
}

void TForm1::CloseDown() {
    if (!DM) {
        DataConnected = false;
        LoggedIn = false;
        return;
    }
    if (DataConnected && !uAccFunction::TrimView(SysDef.DataDir).empty()) {
        std::int32_t R = 1;
        if (RunMode == rmAccounting)
            R = CloudShareExchange(true);
        if (!DM->IBDatabaseDAT.connected())
            DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
        if (DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(SysDef.DataDir, 1, 1);
        DataConnected = false;
        if (RunMode == rmAccounting && R == 1)
            StoreSharedData(SysDef.KyoyuDataAuto);
    }
    if (LoggedIn) {
        if (!DM->IBDatabaseDEF.connected())
            DM->fnAccDefConnected(SysDef.HostName, 1);
        DM->DeleteLogonInfo();
        try {
            DM->IBDatabaseDEF.disconnect();
        } catch (const std::exception& e) {
            logPassedOver(lcApp(), "disconnect of the system database", e);
        }
    }
    LoggedIn = false;
}

void TForm1::FormDestroy() {
    // The export object writes the wizard settings file; nothing it meets may keep the caller waiting.
    try {
        Export.reset();
    } catch (const std::exception& e) {
        qCWarning(lcApp(), "zarumi_rendo: settings not written: %s", e.what());
    }
    DataListCtl.reset();
    DataInfo.reset();
    DataTusin.reset();
    delete SysDef.AppFont;
    SysDef.AppFont = nullptr;
    delete SysDef.DialogFont;
    SysDef.DialogFont = nullptr;
    app::ClearFrameworkHooks();
    PackageHandles.clear();
    if (HasCaller || CallerWnd != 0)
        app::NotifyCaller(static_cast<std::int32_t>(CallerWnd), CallerMsg, CallerParam, ResultCode);
}

std::int32_t MenuCallbackStub(std::int32_t Code, const std::string& Text) { return app::MenuCallbackStub(Code, Text); }

std::int32_t GetExtraFrameHeight(std::int32_t FrameHeight) { return app::GetExtraFrameHeight(FrameHeight); }

} // namespace zr
