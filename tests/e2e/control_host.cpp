// zarumi_test_control_host: a test-only host for the framework's controls in a real window. It runs the
// program's own start-up and login, opens the data set whose folder is its one argument, and shows one
// framework form that holds the controls under test, set up by the base form's first show. Keys only:
//   F12  prints one line per period panel, "<name> Stno=<s> Edno=<e> LastNo=<l>", then the two era
//        date edits, "DateEdit<n>=yyyy/mm/dd" (empty for an empty edit; a wrong input shows its box)
//   F5   asks for a date pair in the input dialog and prints "DatePair=<result> <date1> <date2>"
//   F6   shows the transfer wait window of the data communication form over the form and prints
//        "WaitWindow=<X11 window id>"
//   Esc  closes the form and ends the host
// SIGINT, SIGTERM and SIGHUP end it as the program ends on them: boxes answered, the form closed, the
// data set given back.
// Each mouseUp of a panel prints "<name> mouseUp". Users never get this program.
#include "app/AppEntry.h"
#include "app/AppMain.h"
#include "app/AppStartup.h"
#include "app/CompositionRoot.h"
#include "app/ExportWizardForm.h"
#include "app/SignalEnding.h"
#include "app/WizardServices.h"
#include "comm/z5WaitMess.h"
#include "data/uAccDM.h"
#include "data/uAccRecord.h"
#include "datasets/SessionStart.h"
#include "platform/desktop_setup.h"
#include "platform/fb/environment.h"
#include "platform/paths.h"
#include "platform/service.h"
#include "platform/termination_signals.h"
#include "platform/uiservice.h"
#include "ui/CorvelExDateEdit.h"
#include "ui/FKeyBar.h"
#include "ui/SDI.h"
#include "ui/xPlButton.h"
#include "ui/xKikanPanel.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// One framework form with the controls under test, in tab order.
class TControlHostForm : public zr::TBSDI {
public:
    TControlHostForm() : TBSDI(nullptr, zr::bsDialog) {
        setObjectName("ControlHost");
        setWindowTitle(QString::fromUtf8("コントロールの確認"));
        resize(560, 240);
        // First in the tab order, so that the walk tabs into the first panel.
        auto* f12 = new zr::TxPlButton(this);
        f12->setObjectName("F12");
        f12->CaptionA.SetCaption("F12:表示");
        f12->setGeometry(440, 200, 110, 30);
        f12->OnClick = [this](QObject*) { printPanels(); printDates(); };
        auto* p16 = new zr::TxKikanPanel16(this);
        place(p16, "KikanPanel16", 10);
        auto* p12 = new zr::TxKikanPanel12(this);
        place(p12, "KikanPanel12", 40);
        auto* p4 = new zr::TxKikanPanel4(this);
        place(p4, "KikanPanel4", 70);
        auto* p2 = new zr::TxKikanPanel4(this);
        p2->setBtnCnt(2);
        place(p2, "KikanPanel2", 100);
        panels_ = {p16, p12, p4, p2};
        // After the panels in the tab order: two era date edits and the button that asks for a date pair.
        for (int i = 0; i < 2; ++i) {
            dateEdits_[i] = new zr::TCorvelExDateEdit(this);
            dateEdits_[i]->setObjectName(QString("DateEdit%1").arg(i + 1));
            dateEdits_[i]->move(kLeft, 135 + 30 * i);
        }
        auto* f5 = new zr::TxPlButton(this);
        f5->setObjectName("F5");
        f5->CaptionA.SetCaption("F5:期間入力");
        f5->setGeometry(320, 200, 110, 30);
        f5->OnClick = [](QObject*) { askDatePair(); };
        Keys().Press(zr::FKeyBar::F5, "F5", true);
        Keys().On(zr::FKeyBar::F6, [this] { showWaitWindow(); });

        // The button takes the focus first, so that the control being left reports its change.
        Keys().Press(zr::FKeyBar::F12, "F12", true);
        Keys().On(zr::FKeyBar::Esc, [this] { close(); });
        // The period panels and date edits are set up by the base form's own show.
        InitOK = true;
    }

    // Strip positions the walk reads the screen at.
    static constexpr int kLeft = 10;

private:
    void place(zr::TxKikanPanelBase* panel, const char* name, int top) {
        panel->setObjectName(name);
        panel->move(kLeft, top);
        connect(panel, &zr::TxKikanPanelBase::mouseUp, this, [name] { say(std::string(name) + " mouseUp"); });
    }

    void printPanels() {
        for (zr::TxKikanPanelBase* p : panels_) {
            int lastNo = p->LastSelectable();
            if (auto* p16 = qobject_cast<zr::TxKikanPanel16*>(p))
                lastNo = p16->LastNo();
            else if (auto* p12 = qobject_cast<zr::TxKikanPanel12*>(p))
                lastNo = p12->LastNo();
            say(p->objectName().toStdString() + " Stno=" + std::to_string(p->Stno()) +
                " Edno=" + std::to_string(p->Edno()) + " LastNo=" + std::to_string(lastNo));
        }
    }

    static std::string dateText(double value) { return value > 0 ? zr::date::format("yyyy/mm/dd", value) : ""; }

    // Both read first: a wrong one has shown its box and leaves by the silent abort.
    void printDates() {
        const double first = dateEdits_[0]->DateTime();
        const double second = dateEdits_[1]->DateTime();
        say("DateEdit1=" + dateText(first));
        say("DateEdit2=" + dateText(second));
    }

    static void askDatePair() {
        zr::InputDlgRequest r;
        r.InputKind = 4;
        r.CaptionText = "期間入力";
        r.MessageText = "期間を入力して下さい。";
        const zr::InputDlgAnswer a = zr::ui().inputDialog(r);
        say("DatePair=" + std::to_string(a.result) + " " + dateText(a.Date1) + " " + dateText(a.Date2));
    }

    // As a transfer shows it: owned by the form, sized by the caller, shown without waiting.
    void showWaitWindow() {
        if (!wait_) {
            wait_ = new zr::TfmWaitMess(this);
            wait_->resize(435, 194);
        }
        wait_->show();
        say("WaitWindow=" + std::to_string(wait_->winId()));
    }

    std::vector<zr::TxKikanPanelBase*> panels_;
    zr::TfmWaitMess* wait_ = nullptr;
    zr::TCorvelExDateEdit* dateEdits_[2] = {};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("使い方: zarumi_test_control_host <データフォルダ>\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    zr::app::EnsureRuntimeFolder();
    // As the program's own main: our handlers before the database client's first call, which then leaves
    // the attachments to the close-down instead of shutting them on the signal.
    zr::TerminationSignals::installHandlers();
    zr::app::TApplication app(argc, argv);
    zr::fb::configureEnvironment(zr::app::FirebirdRootFor(QCoreApplication::applicationDirPath().toStdString()));
    zr::fb::keepAttachmentsOnSignal();
    zr::app::TSignalEnding ending(&zr::app::TApplication::LoopDeliveries);
    auto* termination = new zr::TerminationSignals(&ending);
    QObject::connect(termination, &zr::TerminationSignals::received, &ending, [&ending](int) { ending.request(); });

    zr::app::InstallServices();
    zr::app::RegisterPluginForms();
    zr::InstallFontSubstitutions();
    zr::LoadQtTranslations();

    // The program's start-up: its main form (never shown here) and the initialisation step.
    const std::string exeFile = zr::paths::programDir() + "/zarumi_rendo";
    std::unique_ptr<zr::TForm1> main;
    try {
        main = std::make_unique<zr::TForm1>(std::vector<std::string>{}, exeFile);
    } catch (const zr::app::TStartupHalt& halt) {
        return halt.ExitCode;
    }
    if (!main->InitApplication())
        return 2;

    // The login of the main form's first show.
    int rc = 0;
    if (zr::StartSession([] { return zr::Service<zr::ILogonDialog>::get().Run(); }) != zr::TSessionStart::Started) {
        rc = 1;
    } else {
        if (!zr::DM->fnAccDatConnected(zr::SysDef.HostName, folder, 1) || !zr::DM->fnGetAccInfo()) {
            say("data set not opened: " + folder);
            rc = 2;
        } else {
            {
                auto* form = new TControlHostForm;
                form->ManualFree = true;
                form->show();
                QObject::connect(form, &QDialog::finished, &app, &QCoreApplication::quit);
                ending.setMainForm(form, {});
                // A signal that came during the login or the opening finds the form shown and closes it.
                QApplication::exec();
                ending.setMainForm(nullptr, {});
                delete form;
            }
            zr::DM->AccDatDisconnect(folder, 1, 0);
        }
        zr::DM->DeleteLogonInfo();
    }
    delete zr::DM;
    zr::DM = nullptr;
    main.reset();
    return zr::fb::endWithEngineShutdown(rc);
}
