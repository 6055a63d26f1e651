// The wizard's pages, page checks and summary, the export run, and the choice, fetch and release of
// the data set.
#include "app/ExportWizardForm.h"
#include "ui_ExportWizardForm.h"
#include "platform/log.h"

#include "app/AppStartup.h"
#include "app/ExportWizardKindRules.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccRecord.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "export/KsSisanFbSource.h"
#include "export/XMLSaveDoc.h"
#include "platform/ini_file.h"
#include "platform/uiservice.h"
#include "platform/worker.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xPlButton.h"
#include "ui/z5MessageDlg2.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <filesystem>

namespace zr {

namespace {

const char* const kConnectFailed = "データの接続に失敗しました。";
const char* const kChooseAnother = "データ選択画面を開き、別のデータを選択しますか？";

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    if (auto p = text.find(what); p != std::string::npos)
        text.replace(p, what.size(), with);
    return text;
}

// The folder part of a path with its trailing "/", as the file page compares it; "" for a bare name.
std::string folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file the file page's text names: a full path as it stands; any other name, bare or with a folder
// part, lies in the Documents folder, never in the working folder the program happened to start in.
std::string exportFileOf(const std::string& text, const std::string& documents) {
    return !text.empty() && text.front() == '/' ? text : documents + "/" + text;
}

std::string withTrailingSlash(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string animationFile() { return SysDef.ProgramFolder + "/" + kProgramAnimationFile; }

bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

TForm1::TForm1(const std::vector<std::string>& Args, const std::string& ExeFile, QWidget* parent)
    : QWidget(parent), Args(Args), ExeFileName(ExeFile), ui_(std::make_unique<Ui::TForm1>()) {
    setupControls();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::setupControls() {
    ui_->setupUi(this);
    Wizard1 = ui_->Wizard1;
    Bevel1 = ui_->Bevel1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    btnCancel = ui_->btnCancel;
    Memo1a = ui_->Memo1a;
    Memo1b = ui_->Memo1b;
    Label2a = ui_->Label2a;
    btnDataSentaku = ui_->btnDataSentaku;
    listDataInfo = ui_->listDataInfo;
    Label2c = ui_->Label2c;
    Label4a = ui_->Label4a;
    GroupBox4a = ui_->GroupBox4a;
    Edit4a = ui_->Edit4a;
    BitBtn4a = ui_->BitBtn4a;
    Label4b = ui_->Label4b;
    Memo5a = ui_->Memo5a;
    Memo5b = ui_->Memo5b;
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);
    bindKindControls();

    setFixedSize(677, 439);
    // A single border with the system menu only: no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Wizard1->setNextButton(Button2);
    Wizard1->setBackButton(Button1);
    Wizard1->OnNextClicking = [this](QObject* s, bool f, bool& allow) { Wizard1NextClicking(s, f, allow); };
    Wizard1->OnNextClick = [this](QObject* s, bool f) { Wizard1NextClick(s, f); };
    Wizard1->OnPageChanged = [this](QObject* s) { Wizard1PageChanged(s); };

    // The welcome panel is disabled so that its memos take neither focus nor input; they still read
    // as normal text, as a memo on a disabled panel does on the original platform.
    for (QPlainTextEdit* memo : {Memo1a, Memo1b}) {
        QPalette p = memo->palette();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
        }
        memo->setPalette(p);
    }

    btnDataSentaku->CaptionA.SetCaption("データ選択を開く");
    btnDataSentaku->OnClick = [this](QObject*) { btnDataSentakuClick(); };
    QObject::connect(BitBtn4a, &QPushButton::clicked, this, [this] { BitBtn4aClick(); });

    listDataInfo->setColumnCount(2);
    listDataInfo->setColumnWidth(0, 150);
    listDataInfo->setColumnWidth(1, 261);
    listDataInfo->horizontalHeader()->setVisible(false);
    listDataInfo->verticalHeader()->setVisible(false);
    listDataInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDataInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of from cell to cell.
    listDataInfo->setTabKeyNavigation(false);
    ClearDataInfo();
}

// Enter on a focused button presses it; the form's other controls keep their own keys.
void TForm1::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        TxPlButton::DispatchDialogKey(this, event))
        return;
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Pages, page checks and summary

void TForm1::Wizard1NextClicking(QObject*, bool, bool& AllowChange) {
    AllowChange = false;
    const std::string page = Wizard1->ActivePage().toStdString();
    if (page == "page2") {
        if (!CheckSelectedData() || !DataPageNextByKind())
            return;
        // With a caller the file page is gone: the summary is due now unless a calculation page follows.
        if (HasCaller && app::kinds::IsWholePeriodKind(Export->DataKind))
            MakeSummary();
        AllowChange = true;
        return;
    }
    if (page == "page3") {
        if (!PeriodPageNext())
            return;
        if (HasCaller)
            MakeSummary();
        AllowChange = true;
        return;
    }
    if (page == "page7") {
        if (HasCaller)
            MakeSummary();
        AllowChange = true;
        return;
    }
    if (page == "page4") {
        if (HasCaller || !Edit4a) {
            AllowChange = true;
            return;
        }
        const std::string file = Edit4a->text().toStdString();
        if (file.empty() || namePart(file).empty()) {
            ui().messageBox(MsgDlgType::Warning, "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r",
                            mbOK);
            Button2->setText(Wizard1->NextButtonCap);
            return;
        }
        // The root of the system drive is no place for the file (ordinary users cannot write there).
        const std::string folder = folderPart(file);
        if (!folder.empty() && withTrailingSlash(folder) == withTrailingSlash(SystemDrive)) {
            ui().messageBox(MsgDlgType::Warning,
                            replaceFirst("ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(%s)直下にﾌｧｲﾙは指定できません。", "%s", SystemDrive) +
                                "\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r",
                            mbOK);
            Button2->setText(Wizard1->NextButtonCap);
            return;
        }
        MakeSummary();
        AllowChange = true;
        return;
    }
    AllowChange = true;
}

void TForm1::Wizard1PageChanged(QObject*) {
    if (Wizard1->ActivePage() == QStringLiteral("page2") && DataInfoEmpty())
        btnDataSentaku->setFocus();
    // The calculation page is there to choose the period: the arrow keys go to its panel.
    if (Wizard1->ActivePage() == QStringLiteral("page3"))
        if (QWidget* panel = Wizard1->findChild<QWidget*>(QStringLiteral("xKikanPanel3a")))
            panel->setFocus();
    // The file page is there to type a name: the keys go into the edit, its text ready to be replaced.
    if (Wizard1->ActivePage() == QStringLiteral("page4") && Edit4a) {
        Edit4a->setFocus();
        Edit4a->selectAll();
    }
}

void TForm1::btnDataSentakuClick() {
    if (SelectData(3, true)) {
        ClearDataInfo();
        const std::string kind = AccInf.CodeTypeName.empty() ? AccInf.DataTypeName
                                                              : AccInf.DataTypeName + "／" + AccInf.CodeTypeName;
        AddDataInfo("データ区分", kind);
        if (AccInf.DATATYPE == 1)
            AddDataInfo("会社名", AccInf.SHOUGOU);
        else if (AccInf.DATATYPE == 2)
            AddDataInfo("データ名", AccInf.SHOUGOU);
        AddDataInfo("会計年度", std::to_string(AccInf.NENDO) + "期");
        AddDataInfo("会計期間", uAccFunction2::KikanToStr(AccInf.KISHU, AccInf.KIMATU));
        LoadRendoSettings();
    }
    if (DataConnected && !SysDef.DataDir.empty())
        return;
    ClearDataInfo();
    if (DM && DM->IBDatabaseDAT.connected())
        DM->AccDatDisconnect(SysDef.DataDir, 1, 0);
    DataConnected = false;
}

void TForm1::BitBtn4aClick() {
    if (!Edit4a)
        return;
    FileDialogRequest request;
    request.save = true;
    request.title = "中間ﾌｧｲﾙの指定";
    request.initialDir = DocumentsFolder;
    request.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    request.defaultExt = "xml";
    const std::string current = exportFileOf(Edit4a->text().toStdString(), DocumentsFolder);
    request.fileName = fileExists(current) ? current : std::string();
    const FileDialogAnswer answer = ui().fileDialog(request);
    if (answer.accepted)
        Edit4a->setText(qs(answer.fileName));
}

bool TForm1::CheckSelectedData() {
    if (SysDef.DataDir.empty() || DataInfoEmpty()) {
        ui().messageBox(MsgDlgType::Warning,
                        "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。", mbOK);
        btnDataSentaku->setFocus();
        return false;
    }
    SetUpPeriodPage();
    TComDataExport& ex = *Export;
    ex.SelectedDataPath = SysDef.DataDir;
    ex.KomonsakiName = AccInf.SHOUGOU;
    ex.FiscalYearNo = AccInf.NENDO;
    ex.PeriodFrom = AccInf.KISHU;
    ex.PeriodTo = AccInf.KIMATU;
    ex.SimeDay = AccInf.SIME;
    ex.StartIndex = AccInf.KaisiCell;
    ex.EndIndex = AccInf.KimatuCell;
    ex.LastIndex = AccInf.KimatuCell;
    ex.TaxExcluded = AccInf.TAXDEFUH;
    ex.KanniFlag = AccInf.TAXKANNI;
    ex.TaxJigyou = AccInf.TAXJIGYOU;
    ex.TsumiageFlag = 0;
    ex.HoujinKojin = AccInf.DATATYPE;
    ex.CodeType = AccInf.CODETYPE;
    ex.SyotokuSyurui = 0;
    if (AccInf.DATATYPE == 2)
        ex.SyotokuSyurui = AccInf.CODETYPE == 2 ? 3 : AccInf.CODETYPE == 4 ? 4 : 1;
    if ((ex.DataKind == "ST" || ex.DataKind == "ST_G") && AccInf.DATATYPE != 2) {
        ui().messageBox(MsgDlgType::Warning,
                        "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r", mbOK);
        return false;
    }
    return true;
}

void TForm1::MakeSummary() {
    TComDataExport& ex = *Export;
    QStringList lines;
    auto add = [&](const std::string& line) { lines << qs(line); };
    add("【連動元情報】");
    add(" 会社名        : " + ex.KomonsakiName);
    add(" 会計年度      : " + (ex.FiscalYearNo > 0 ? std::to_string(ex.FiscalYearNo) : std::string("-")) + " 期");
    add(" 会計期間      : " + uAccFunction2::FormatWarekiKanji("yyyy年m月d日", 1, ex.PeriodFrom) + " ～ " +
        uAccFunction2::FormatWarekiKanji("yyyy年m月d日", 1, ex.PeriodTo));
    if (app::kinds::IsWholePeriodKind(ex.DataKind)) {
        ex.StartIndex = AccInf.KaisiCell;
        ex.EndIndex = AccInf.KimatuCell;
        ex.LastIndex = AccInf.KimatuCell;
    }
    for (const std::string& line : KindSummaryBeforeFile())
        add(line);
    if (!HasCaller && Edit4a) {
        std::string file = exportFileOf(Edit4a->text().toStdString(), DocumentsFolder);
        // A name without an extension gets the file page's own: the file dialog's filter shows only that.
        if (namePart(file).find('.') == std::string::npos)
            file += ".xml";
        ex.ExportFile = file;
        add("");
        add("【中間ﾌｧｲﾙ】");
        add(" " + file);
    }
    for (const std::string& line : KindSummaryAfterFile())
        add(line);
    Memo5b->setPlainText(lines.join(QLatin1Char('\n')));
}

std::vector<std::string> TForm1::DataInfoLines() const {
    std::vector<std::string> out;
    for (int r = 0; r < listDataInfo->rowCount(); ++r) {
        const QTableWidgetItem* name = listDataInfo->item(r, 0);
        const QTableWidgetItem* value = listDataInfo->item(r, 1);
        if (!name && !value)
            continue;
        out.push_back((name ? name->text().toStdString() : std::string()) + "=" +
                      (value ? value->text().toStdString() : std::string()));
    }
    return out;
}

bool TForm1::DataInfoEmpty() const { return DataInfoLines().empty(); }

void TForm1::ClearDataInfo() {
    // The list always keeps one row; with nothing listed it is empty.
    listDataInfo->clearContents();
    listDataInfo->setRowCount(1);
}

void TForm1::AddDataInfo(const std::string& Name, const std::string& Value) {
    int row = listDataInfo->rowCount();
    if (DataInfoEmpty())
        row = 0;
    else
        listDataInfo->setRowCount(row + 1);
    listDataInfo->setItem(row, 0, new QTableWidgetItem(qs(Name)));
    listDataInfo->setItem(row, 1, new QTableWidgetItem(qs(Value)));
}

// ---------------------------------------------------------------------------------------------
// Export run

void TForm1::Wizard1NextClick(QObject*, bool FinalState) {
    if (!FinalState)
        return;
    xAnimeProgressDialog1->setCaption(QStringLiteral("連動データの作成中"));
    xAnimeProgressDialog1->setInfoLabel(QStringLiteral("連動データの作成中です…"));
    xAnimeProgressDialog1->setAviFile(qs(animationFile()));
    xAnimeProgressDialog1->setCancelBtnShow(false);
    xAnimeProgressDialog1->Execute(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::int32_t status = 1;
    try {
        struct Cleanup {
            TxAnimeProgressDialog* dialog;
            ~Cleanup() {
                dialog->Close();
                QGuiApplication::restoreOverrideCursor();
            }
        } cleanup{xAnimeProgressDialog1};
        status = RunExport();
        SaveRendoSettings();
    } catch (const std::exception& e) {
        // Reported as it came; the wizard stays open and the result stands.
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        return;
    }
    switch (status) {
    case 1:
        if (!HasCaller)
            ui().messageBox(MsgDlgType::Information, "中間ファイルが作成されました。\r" + Export->ExportFile, mbOK);
        ResultCode = 0;
        close();
        break;
    case 3:
        ResultCode = 1;
        break;
    case 4:
        ui().messageBox(MsgDlgType::Error, "中間ファイルの作成に失敗しました。\r", mbOK);
        ResultCode = 2;
        close();
        break;
    default:
        break;
    }
}

std::int32_t TForm1::RunExport() {
    std::int32_t result = 4;
    TKsSisanFbSource source(DM->IBDatabaseDAT, DM->IBTransactionDAT);
    struct SourceGuard {
        THojinZeiGenkaDataExport& ex;
        ~SourceGuard() { ex.AssetSource = nullptr; }
    } guard{*Export};
    Export->AssetSource = &source;
    try {
        // Reading the data set and writing the file take seconds on a large data set: they run on the
        // worker while the progress window keeps painting. The window thread takes no input meanwhile,
        // so nothing else reaches the data-set connection until the worker is done with it.
        // The file is written while the rows are read, so its size costs no memory.
        RunOnWorker([this] { Export->WriteExportFile(Export->ExportFile); });
        result = 1;
    } catch (const EDataExportError& e) {
        xAnimeProgressDialog1->setAnimeActive(false);
        const std::string text = std::string(e.what()) + "\r" + e.Detail + "\r";
        if (e.Code == 16 || e.Code == 6) {
            ui().messageBox(MsgDlgType::Information, text, mbOK);
            result = 3;
        } else {
            ui().messageBox(MsgDlgType::Error, text, mbOK);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Data-set choice, fetch and release

std::string TForm1::SelectionParams(std::int32_t SyoriType) const {
    const std::int32_t kindClass = Export ? Export->KindClass : 0;
    const std::string major = Export ? Export->VerMajorText : std::string();
    std::string text = "SyoriType=" + std::to_string(SyoriType) + "\rJyokenSet=1";
    if (kindClass == 1 || kindClass == 2) {
        text += "\rDataType=" + std::to_string(kindClass == 1 ? -13 : 2);
        text += "\rCodeType=0";
    }
    text += "\rDataVerMajor=" + major;
    return text;
}

bool TForm1::SelectData(std::int32_t SyoriType, bool OpenDialog) {
    std::string& S = SysDef.DataDir;
    std::string& P = PrevDataFolder;
    auto ask = [&]() -> std::int32_t {
        if (!OpenDialog) {
            OpenDialog = true;
            return 1;
        }
        return OnSyoriKidou ? OnSyoriKidou("XqDataSenkaku", 1, SelectionParams(SyoriType)) : -1;
    };

    if (SyoriType == stSelect) {
        // Only the choice: nothing is connected.
        for (;;) {
            if (ask() != 1) {
                S = P;
                return false;
            }
            if (FetchData() >= 1)
                return true;
        }
    }

    if (S.empty())
        OpenDialog = true;
    SysDef.DataVersion.clear();
    SysDef.DialogStarted = 0;
    bool result = false;
    bool again = true;
    while (again) {
        again = false;
        // Give the previous data set back before another one is chosen.
        if (RunMode == rmAccounting && DataOpened) {
            if (DM->IBDatabaseDAT.connected())
                DM->AccDatDisconnect(S, 1, 0);
            DataConnected = false;
            ReleaseData();
        }
        bool chosen = false;
        while (!chosen) {
            if (ask() == 1) {
                result = true;
            } else if (DataOpened && !P.empty()) {
                result = true;
                S = P;
            } else {
                // Nothing good to go back to (a refused data set is never the previous one, and it was
                // given back before the dialog opened): no data set is chosen.
                result = false;
                P.clear();
                S.clear();
                DataOpened = false;
            }
            if (S.empty())
                goto done;
            DataConnected = DM->fnAccDatConnected(SysDef.HostName, S, 1);
            if (!DataConnected || !DM->fnGetAccInfo()) {
                // Connected but unreadable: give the in-use mark back, whatever the answer.
                if (DataConnected) {
                    DM->AccDatDisconnect(S, 1, 0);
                    DataConnected = false;
                }
                if (askQuestion({kConnectFailed, kChooseAnother}))
                    continue;
                result = false;
                goto done;
            }
            // The read is done: give the in-use mark back before fetching, so that a refused fetch
            // leaves the data set free (the connection below marks it again).
            DM->AccDatDisconnect(S, 1, 0);
            DataConnected = false;
            if (FetchData() < 1) {
                S = P;
                continue;
            }
            chosen = true;
        }

        DataOpened = true;
        startProgress("接続中", "会計データに接続中です…");
        {
            ProgressGuard progress{this};
            DataConnected = DM->fnAccDatConnected(SysDef.HostName, S, 1);
            if (!DataConnected) {
                if (!askQuestion({kConnectFailed, kChooseAnother})) {
                    result = false;
                    goto done;
                }
                again = true;
                continue;
            }
            // A refused data set is released and never becomes the previous one: a cancelled choice
            // after it goes back to the last data set that passed these checks, or to none, instead of
            // opening the refused one and asking the same question again.
            auto refuse = [&](const std::vector<std::string>& lines) {
                const bool yes = askQuestion(lines);
                DM->AccDatDisconnect(S, 1, 0);
                DataConnected = false;
                return yes;
            };
            if (!DM->fnGetAccInfo()) {
                // Released like the refusals below, so the data set is not left marked in use.
                if (!refuse({kConnectFailed, kChooseAnother})) {
                    result = false;
                    goto done;
                }
                again = true;
                continue;
            }
            if (!DM->fnGetExistsOpeDefSisetu()) {
                if (!refuse({"このデータを扱う権限がありません。", kChooseAnother})) {
                    result = false;
                    goto done;
                }
                again = true;
                continue;
            }
            DM->fnGetDataBaseVer(SysDef.DataVersion);
            if (!IsVersionSupported(SysDef.DataVersion, Export->MinVersion)) {
                if (!refuse({"このプログラムで処理できるデータバージョンに達していません。",
                             "データバージョン:" + Export->MinVersion + "以降のデータを選択して下さい。", kChooseAnother})) {
                    result = false;
                    goto done;
                }
                again = true;
                continue;
            }
            P = S;
        }
    }
done:
    if (RunMode == rmAccounting && !result && DataOpened)
        ReleaseData();
    return result;
}

void TForm1::closeDataDatabase() {
    if (!DM)
        return;
    try {
        DM->IBDatabaseDAT.disconnect();
    } catch (const std::exception& e) {
        qCWarning(lcApp(), "zarumi_rendo: data set not closed: %s", e.what());
    }
}

namespace {
// A short pause that keeps the windows painted.
void settle() { PauseWindowThread(100); }
} // namespace

std::int32_t TForm1::FetchData() {
    if (DataConnected) {
        closeDataDatabase();
        DataConnected = false;
    }
    std::int32_t result = 1;
    if (FetchSharedData(SysDef.KyoyuDataAuto) < 1)
        result = -912;
    else if (CloudShareExchange(false) < 1)
        result = -922;
    if (DataConnected || (DM && DM->IBDatabaseDAT.connected()))
        closeDataDatabase();
    DataConnected = false;
    settle();
    return result;
}

std::int32_t TForm1::ReleaseData() {
    if (DataConnected) {
        closeDataDatabase();
        DataConnected = false;
    }
    std::int32_t result = 1;
    if (CloudShareExchange(true) < 1)
        result = -921;
    else if (StoreSharedData(SysDef.KyoyuDataAuto) < 1)
        result = -911;
    if (DataConnected || (DM && DM->IBDatabaseDAT.connected()))
        closeDataDatabase();
    DataConnected = false;
    settle();
    return result;
}

IDataSentakuListCtl* TForm1::listCtl() {
    if (!DataListCtl)
        DataListCtl = makeIfInstalled<IDataSentakuListCtl>();
    if (DataListCtl)
        DataListCtl->SetConnectMode(ConnectMode);
    return DataListCtl.get();
}

void TForm1::dataInfo() {
    if (!DataInfo)
        DataInfo = makeIfInstalled<IDataInfomation>();
    if (DataInfo)
        DataInfo->SetDataPlaceKbn(ConnectMode);
}

std::int32_t TForm1::FetchSharedData(std::int32_t Fetch) {
    const std::string& S = SysDef.DataDir;
    if (RunMode != rmAccounting || ConnectMode != cmStandAlone || S.empty())
        return 1;
    std::string sharedPath;
    std::int32_t netDrive = 0, kyoyuLock = 0;
    IDataSentakuListCtl* ctl = listCtl();
    if (!ctl || !ctl->ConvLocalPathToSharePath(S, sharedPath, netDrive, kyoyuLock)) {
        showInfoBox({"共有データパスの変換に失敗しました。データ選択画面を開きます。"});
        return 0;
    }
    if (netDrive != 1 || kyoyuLock != 0)
        return 1;
    if (Fetch == 0) {
        showInfoBox({"このデータは共有取得が行われていません。データ選択画面を開きます。"});
        return 0;
    }
    dataInfo();
    std::int32_t result = 0;
    startProgress("共有データ受信中", "共有データから受信中…");
    try {
        TDataSentakuRec row;
        ctl->GetKyoyuDataListRecord(S, row);
        result = ctl->KyoyuDataDown(row, 1);
    } catch (const std::exception& e) {
        xAnimeProgressDialog1->setAnimeActive(false);
        ui().messageBox(MsgDlgType::Warning, e.what(), mbOK);
        result = 0;
    }
    closeProgress();
    const bool present = fileExists(S + "/" + DataDbFileName);
    if (result == 0 || (result == 1 && !present)) {
        showInfoBox({"共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。",
                     "共有データパス: " + sharedPath});
        return 0;
    }
    if (result == 1) {
        if (!DM->fnAccDatConnected(SysDef.HostName, S, 0)) {
            result = 0;
            showInfoBox({"このデータは破損している可能性があり、基本情報が取得できませんでした。"});
        } else {
            DM->fnGetAccInfo();
        }
        closeDataDatabase();
    }
    return result;
}

std::int32_t TForm1::StoreSharedData(std::int32_t Store) {
    const std::string& S = SysDef.DataDir;
    if (RunMode != rmAccounting || ConnectMode != cmStandAlone || S.empty())
        return 1;
    // A damaged data set never overwrites the shared copy.
    if (SysDef.DataHasonState == 1)
        return 0;
    if (Store == 0)
        return 1;
    std::string sharedPath;
    std::int32_t netDrive = 0, kyoyuLock = 0;
    IDataSentakuListCtl* ctl = listCtl();
    if (!ctl || !ctl->ConvLocalPathToSharePath(S, sharedPath, netDrive, kyoyuLock)) {
        showInfoBox({"共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。"});
        return 0;
    }
    if (netDrive != 1 || kyoyuLock != 1)
        return 1;
    dataInfo();
    std::int32_t result = 0;
    startProgress("共有データ送信中", "共有データへ送信中…");
    try {
        TDataSentakuRec row;
        ctl->GetKyoyuDataListRecord(S, row);
        auto folderOf = [](const TDataListRec& r) { return r.LOCALPASNAME.empty() ? r.PASNAME : r.LOCALPASNAME; };
        bool sound = DM->DataHasonCheck(SysDef.HostName, folderOf(row), 1, 0) == 1;
        for (const TDataListRec& member : row.CHILDLIST)
            sound = DM->DataHasonCheck(SysDef.HostName, folderOf(member), 1, 0) == 1 && sound;
        if (sound) {
            result = ctl->KyoyuDataUp(row, 1);
        } else {
            xAnimeProgressDialog1->setAnimeActive(false);
            showInfoBox({"合算・分散データに破損したデータが存在するため、共有データの自動保管を中止します。",
                         "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。"});
            result = 0;
        }
    } catch (const std::exception& e) {
        xAnimeProgressDialog1->setAnimeActive(false);
        ui().messageBox(MsgDlgType::Warning, e.what(), mbOK);
        result = 0;
    }
    closeProgress();
    return result;
}

std::int32_t TForm1::CloudShareExchange(bool Send) {
    if (OemKind == 1 || ConnectMode == cmTerminalServer)
        return 1;
    if (!DataTusin)
        DataTusin = makeIfInstalled<IDataTusin>();
    if (RunMode != rmAccounting || AccInf.CLOUD_LINE <= 0)
        return 1;
    const std::string& S = SysDef.DataDir;
    auto failed = [](std::int32_t v) { return v >= 1 && v <= 9; };
    std::int32_t result = 1;
    if (!Send) {
        if (!SetCloudDataLock(true))
            result = -1;
        if (result == 1 && (!DataTusin || failed(DataTusin->CloudShareReceive(S, 1, 0))))
            result = -1;
        return result;
    }
    // The upload takes seconds, also while the wizard closes: its progress window stays up until the
    // upload has ended, under the send's own wait window while that shows.
    startProgress("クラウドシェア送信中", "クラウドシェアへ送信中…");
    ProgressGuard progress{this};
    if (!DataTusin || failed(DataTusin->CloudShareSend(S, "", 1)))
        result = -1;
    if (!SetCloudDataLock(false) && result == 1)
        result = -1;
    return result;
}

bool SetCloudDataLock(bool Take) {
    const std::string& S = SysDef.DataDir;
    if (uAccFunction::TrimZenkaku(S).empty())
        return false;
    if (ConnectMode == cmClientServer) {
        if (auto ctl = makeIfInstalled<IDataSentakuListCtl>()) {
            ctl->SetConnectMode(ConnectMode);
            ctl->SetDataPlaceRec(SysDef.DataPlace);
            TDataSentakuRec row;
            ctl->InitDataListRec(row, S);
            ctl->GetDataListRecord(1, row, 1);
            row.DATALOCK = Take ? SysDef.OpCode % 10000 : 0;
            ctl->UpdateDataListRecord(row, 0, 1);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Boxes and the progress window

bool TForm1::askQuestion(const std::vector<std::string>& Lines) {
    InitMessage2InfoRec(3, MessageInfo);
    for (std::size_t i = 0; i < Lines.size() && i < MessageInfo.Lines.size(); ++i)
        MessageInfo.Lines[i].Text = Lines[i];
    return ShowMessageBox2(MessageInfo) == mrOk;
}

void TForm1::showInfoBox(const std::vector<std::string>& Lines) {
    InitMessage2InfoRec(2, MessageInfo);
    for (std::size_t i = 0; i < Lines.size() && i < MessageInfo.Lines.size(); ++i)
        MessageInfo.Lines[i].Text = Lines[i];
    ShowMessageBox2(MessageInfo);
}

void TForm1::startProgress(const std::string& Caption, const std::string& Info) {
    xAnimeProgressDialog1->setCaption(qs(Caption));
    xAnimeProgressDialog1->setInfoLabel(qs(Info));
    xAnimeProgressDialog1->setAviFile(qs(animationFile()));
    xAnimeProgressDialog1->setCancelBtnShow(false);
    xAnimeProgressDialog1->Execute(this);
}

void TForm1::closeProgress() {
    if (xAnimeProgressDialog1->Showing() || xAnimeProgressDialog1->Handle())
        xAnimeProgressDialog1->Close();
}

// ---------------------------------------------------------------------------------------------
// Data-damage check

std::uint32_t DoDataHasonCheck(const std::string& Host, const std::string& Folder, bool Silent) {
    SysDef.DataHasonState = 0;
    if (!DM)
        return 1;
    const std::string file = Folder + "/" + DataDbFileName;
    const bool local = Host.empty() || Host == "127.0.0.1";
    const TValidateResult verdict = DM->ValidateFDB(local ? ProtocolLocal : ProtocolTCP, Host, file);
    // A check that could not run (the data set held elsewhere, unreachable) marks nothing.
    if (verdict != TValidateResult::Damaged)
        return static_cast<std::uint32_t>(verdict);
    SysDef.DataHasonState = 1;
    if (!Silent)
        ui().messageBox(MsgDlgType::Error,
                        "データ検証の結果、このデータは破損している恐れがあります。\r"
                        "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
                        "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。",
                        mbOK);
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        std::int32_t rec = 0, rowNo = 0;
        DM->GetDataRecByPath(Folder, rec, rowNo);
        if (rec > 0 && rowNo == 0) {
            DM->IBSQLDEF.setSql("UPDATE DATALIST SET DATA_STATUS=1\nWHERE REC=:REC");
            DM->IBSQLDEF.setInteger("REC", rec);
            DM->IBSQLDEF.execute();
        } else if (rec > 0 && rowNo > 0) {
            DM->IBSQLDEF.setSql("UPDATE CHILD_DATALIST SET DATA_STATUS=1\nWHERE REC=:REC AND ROWNO=:ROWNO");
            DM->IBSQLDEF.setInteger("REC", rec);
            DM->IBSQLDEF.setInteger("ROWNO", rowNo);
            DM->IBSQLDEF.execute();
        }
        tx.commit();
        // The folder status file keeps the state in stand-alone use; the catalogue holds it otherwise.
        if (ConnectMode == cmStandAlone) {
            if (auto info = makeIfInstalled<IDataInfomation>()) {
                info->SetDataPlaceKbn(ConnectMode);
                info->WriteDataStatus(Folder, 10);
            }
        }
    } catch (const std::exception& e) {
        // The warning has been given; a catalogue that cannot be marked changes nothing more.
        logPassedOver(lcApp(), "damage mark of the data set", e);
    }
    return static_cast<std::uint32_t>(verdict);
}

} // namespace zr
