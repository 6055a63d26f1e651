#pragma once
// TForm1, the wizard's main form: the pages of the export wizard in Wizard1, the page checks and the
// summary, the export run, the choice, fetch and release of the data set, and around them the
// program's start-up step, the command line, the login on first show and the close-down with the
// result for a calling program.
#include "app/xWizard.h"
#include "export/hj19.h"
#include "platform/uiservice.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QTableWidget;

namespace Ui {
class TForm1;
}

namespace zr {

class IDataInfomation;
class IDataSentakuListCtl;
class IDataTusin;
class TxAnimeProgressDialog;
class TxKikanPanel16;
class TxPlButton;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Args: the program's command-line arguments without the program itself; ExeFile: the program
    // file (AppInfo.ini is read beside it). Construction runs FormCreate.
    TForm1(const std::vector<std::string>& Args, const std::string& ExeFile, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- controls of the form (owned by the form) ----
    TxWizard* Wizard1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* Button1 = nullptr;      // Back
    QPushButton* Button2 = nullptr;      // Next / Finish
    QPushButton* btnCancel = nullptr;
    QPlainTextEdit* Memo1a = nullptr;
    QPlainTextEdit* Memo1b = nullptr;
    QLabel* Label2a = nullptr;
    TxPlButton* btnDataSentaku = nullptr;
    QTableWidget* listDataInfo = nullptr;   // name-value rows; one empty row when nothing is listed
    QLabel* Label2c = nullptr;
    QLabel* Label4a = nullptr;
    QGroupBox* GroupBox4a = nullptr;
    QLineEdit* Edit4a = nullptr;
    QPushButton* BitBtn4a = nullptr;
    QLabel* Label4b = nullptr;
    QPlainTextEdit* Memo5a = nullptr;
    QPlainTextEdit* Memo5b = nullptr;
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

    // ---- start-up ----
    std::vector<std::string> Args;
    std::string ExeFileName;
    std::string InitErrorMessage;
    bool InitApplication();
    void InitSystemFolders();
    bool CreateConnectionIni();

    // ---- creation, command line and login ----
    std::int64_t CallerWnd = 0;          // the caller's X11 window id
    std::int32_t CallerMsg = 0;
    std::int32_t CallerParam = 0;
    std::string CallerFile;
    bool HasCaller = false;              // the command line carried the caller's argument
    std::string SystemDrive;             // the system drive root, "/"
    std::int32_t ResultCode = 2;         // 0 created, 1 cancelled, 2 failed
    std::unique_ptr<THojinZeiGenkaDataExport> Export;
    TExportEnvironment ExportEnv;
    std::string DocumentsFolder;
    std::string PrevDataFolder;
    bool DataOpened = false;
    bool LogonResult = false;
    bool LoggedIn = false;
    std::vector<void*> PackageHandles;

    void FormCreate();
    static bool IsVersionSupported(const std::string& Version, const std::string& MinVersion);
    static std::int64_t PackVersion(const std::string& Version);
    void ApplyAppInfo();
    std::vector<std::string> GetPluginPackageNames() const;
    void LoadPluginPackages();
    void CMShowingChanged();
    bool Logon();

    // ---- pages, page checks and summary ----
    void Wizard1NextClicking(QObject* Sender, bool FinalState, bool& AllowChange);
    void Wizard1PageChanged(QObject* Sender);
    void btnDataSentakuClick();
    void BitBtn4aClick();
    bool CheckSelectedData();
    void MakeSummary();
    void LoadRendoSettings();
    void SaveRendoSettings();

    // ---- branches of the other data kinds (ExportWizardFormKinds.cpp) ----
    // The kind's set-up of the pages kept, after the page removal of the creation handler.
    void SetUpKind();
    // The calculation page from the open data set: its period panel and tax buttons.
    void SetUpPeriodPage();
    // The kind's part of Next on the data page (after the data check) and on the calculation page;
    // false: the page stays.
    bool DataPageNextByKind();
    bool PeriodPageNext();
    // The closing date of the start ("START") or end ("END") month of the calculation period; 0 else.
    TDate GetCalcPeriodDate(const std::string& Which) const;
    void xKikanPanel3aMouseUp();
    bool SetIryouPanel();
    void SakuseiCheck9Click();
    // The summary lines of the other kinds before and after the file block; they also copy the page's
    // choices into the export object.
    std::vector<std::string> KindSummaryBeforeFile();
    std::vector<std::string> KindSummaryAfterFile() const;
    // The data information list: its rows as "name=value", and whether it holds only its empty row.
    std::vector<std::string> DataInfoLines() const;
    bool DataInfoEmpty() const;
    void ClearDataInfo();
    void AddDataInfo(const std::string& Name, const std::string& Value);

    // ---- export run ----
    void Wizard1NextClick(QObject* Sender, bool FinalState);
    std::int32_t RunExport();

    // ---- close-down ----
    void btnCancelClick();
    void FormCloseQuery(bool& CanClose);
    void CloseDown();
    void FormDestroy();

    // ---- data-set choice, fetch and release ----
    bool DataConnected = false;
    std::unique_ptr<IDataSentakuListCtl> DataListCtl;
    std::unique_ptr<IDataInfomation> DataInfo;
    std::unique_ptr<IDataTusin> DataTusin;
    TMessage2InfoRec MessageInfo;

    bool SelectData(std::int32_t SyoriType, bool OpenDialog);
    std::int32_t FetchData();
    std::int32_t ReleaseData();
    std::int32_t FetchSharedData(std::int32_t Fetch);
    std::int32_t StoreSharedData(std::int32_t Store);
    std::int32_t CloudShareExchange(bool Send);
    // The parameter lines for the data-set selection dialog.
    std::string SelectionParams(std::int32_t SyoriType) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupControls();
    // A framework question box of kind 3 with the lines given; true for OK.
    bool askQuestion(const std::vector<std::string>& Lines);
    // A framework box of kind 2 ("情報") with the lines given.
    void showInfoBox(const std::vector<std::string>& Lines);
    void startProgress(const std::string& Caption, const std::string& Info);
    void closeProgress();
    // Closes the progress window when the scope ends, however it ends.
    struct ProgressGuard {
        TForm1* form;
        ~ProgressGuard() { form->closeProgress(); }
    };
    // The catalogue control and the data-set information object, made on first use and set to the
    // connection mode; nullptr when the program has none.
    IDataSentakuListCtl* listCtl();
    void dataInfo();
    void closeDataDatabase();

    // Centred on the screen, or over a caller's window that is on the screen, frame included; the frame's
    // size is known only once a window manager has framed the window, so the placement is repeated when
    // the frame's size changes after the show.
    void placeCentred();

    // The controls of the pages only other kinds keep; null once their page is removed.
    struct KindControls {
        QPointer<QLabel> Label3a, Label3b, lblKikanComment;
        QPointer<QGroupBox> GroupBox3a, GroupBox3b, GroupBox3c, GroupSyotokuRendo;
        QPointer<TxKikanPanel16> xKikanPanel3a;
        QPointer<QRadioButton> RadioButton3a, RadioButton3b, RadioButton3c, RadioButton3d;
        QPointer<QCheckBox> checkSinkokuUtiwake, SakuseiCheck9;
        QPointer<QLabel> Label1, Label2, Label3;
        QPointer<QPlainTextEdit> Memo1;
        QPointer<QListWidget> KamokuList9a, KamokuList9b;
        QPointer<QFrame> pnlHojinIryou;
    } kc_;
    void bindKindControls();
    bool hasPeriodPage() const;
    // Shows the period information box of the corporation kinds.
    void informFullYear(const char* Text);
    std::string rendoFile() const;

    std::unique_ptr<Ui::TForm1> ui_;
    bool showHandled_ = false;
    QSize centredFrame_;
    // The caller's window with its frame, asked for when the wizard is first shown.
    std::optional<QRect> callerFrame_;
};

// Takes (Take true) or releases the cloud-share lock of the selected data set's catalogue row; only
// client/server mode writes it. False when no data set is selected.
bool SetCloudDataLock(bool Take);

// The data-damage check behind OnDataHasonCheck: validates Folder's database and, when it is damaged,
// warns (unless Silent) and marks the data set damaged in the catalogue and its status file. Non-zero:
// sound, or the check could not run.
std::uint32_t DoDataHasonCheck(const std::string& Host, const std::string& Folder, bool Silent);

// The wizard's hook routines: the host-menu callback answers 0 for every code.
std::int32_t MenuCallbackStub(std::int32_t Code, const std::string& Text);
// The height the frame adds twice beyond the standard 4 pixels; 0 below 5.
std::int32_t GetExtraFrameHeight(std::int32_t FrameHeight);

} // namespace zr
