/*
 * The dialog's public fields are copied onto its widgets by ShowOptions, which Setup calls, and OK
 * reads the widgets back into ResultPath. Places come from the history section through LoadHistory
 * and the fileop rules, and go back through SaveHistory. ChoosePlace is the one route by which a
 * browsed or accepted place becomes the combo's selected item. btnOKClick only sets ModalResult,
 * and the OK button's connection turns mrOk into done(mrOk). Clearing FirstSetup in Setup makes
 * the form's size get fixed on the first Setup only.
 */
#include "datasets/z5FileOperationDlg.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccRecord.h"
#include "datasets/z5FileOperationRules.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system_colors.h"
#include "platform/text.h"
#include "ui/FKeyBar.h"
#include "ui/xKeyStyle.h"
#include "ui/z5MessageDlg2.h"
#include "ui/z5PlainForm.h"
#include "ui_z5FileOperationDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>
#include <filesystem>

namespace zr {

namespace {

constexpr const char* kBrowseTitle = "ファイルの選択";
constexpr const char* kFolderTitle = "フォルダの選択";
constexpr const char* kAllFilesFilter = "すべてのﾌｧｲﾙ(*.*)|*.*";
constexpr const char* kDeleteQuestion = "履歴を削除します。よろしいですか？";
constexpr int kDropDownWidth = 500;
// The buttons' top with the file name row shown, and without it (they move up into its place).
constexpr int kButtonsTop = 160;
constexpr int kButtonsTopNoFileName = 112;

std::string comboText(const QComboBox* Combo) { return Combo->currentText().toStdString(); }

// Enter in the closed place list moves on to the next control, as Enter does in the program's other
// lists, so that 参照 is reached and pressed by keys alone.
class PlaceListEnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter with Shift, Ctrl or Alt is passed on to the combo untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return false;
        MoveFocus(static_cast<QWidget*>(watched), true);
        // Returning true consumes the key, so the combo itself never acts on this Enter.
        return true;
    }
};

} // namespace

TFileOperationBox::TFileOperationBox(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(std::make_unique<Ui::TFileOperationBox>()) {
    setObjectName("FileOperationBox");
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    HintMemo = ui_->HintArea;
    // Its owner keeps it: closing only hides it.
    ManualFree = true;
    // Only a default: the caller may replace it before Setup, since HistoryFile reads it at each
    // load and save.
    HistoryFolder = SysDef.IniFolder;
    MessageColor = clWindowText;
    SaveDialog1.save = true;
    ui_->cmbFileSelect->view()->setMinimumWidth(kDropDownWidth);
    // The filter is parented to the combo, so it is deleted together with it.
    ui_->cmbFileSelect->installEventFilter(new PlaceListEnterFilter(ui_->cmbFileSelect));
    SetHint(ui_->btnSansyo, "ﾌｧｲﾙ選択ﾀﾞｲｱﾛｸﾞを開きます。");

    // The refusal steps of btnOKClick leave ModalResult at mrNone, so the dialog stays open for a
    // correction.
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        if (ModalResult == mrOk)
            done(mrOk);
    });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ui_->btnSansyo, &QPushButton::clicked, this, [this] { btnSansyoClick(); });
    connect(ui_->btnHistDelete, &QPushButton::clicked, this, [this] { btnHistDeleteClick(); });
    // F12 is the OK key.
    Keys().Press(FKeyBar::F12, "btnOK", true);
    InitOK = true;
}

TFileOperationBox::~TFileOperationBox() = default;

void TFileOperationBox::Setup(std::int32_t Ready) {
    Ready_ = Ready;
    ShowOptions();
    // ShowOptions has already read FirstSetup, so only the first Setup fixes the form size; later
    // Setups just refill the widgets.
    FirstSetup = false;
}

void TFileOperationBox::ShowOptions() {
    SetHints();
    const bool fileKind = OperationKind == okOpenFile || OperationKind == okSaveFile;
    ui_->lblFileName->setVisible(fileKind);
    ui_->txtFileName->setVisible(fileKind);
    // Every Setup resets the name to DefaultFileName, and folder kinds get an empty name.
    ui_->txtFileName->setText(fileKind ? qs(DefaultFileName) : QString());
    ui_->btnHistDelete->setVisible(ShowHistoryDelete);
    setWindowTitle(qs(CaptionText));
    ui_->lblMain->setText(qs(MessageText));
    QPalette p = ui_->lblMain->palette();
    p.setColor(QPalette::WindowText, ColorToQColor(MessageColor, palette()));
    ui_->lblMain->setPalette(p);
    ui_->lblFileSelect->setText(qs(LocationLabel));
    // Cleared first because LoadHistory, when there is no history file, rebuilds from the combo's
    // current items; starting empty leaves only the default folder, if it is not blank.
    ui_->cmbFileSelect->clear();
    LoadHistory(ui_->cmbFileSelect, HistoryList);
    if (FirstSetup)
        setFixedSize(size());
    PlaceButtonsAndHint(fileKind ? kButtonsTop : kButtonsTopNoFileName);
}

void TFileOperationBox::PlaceButtonsAndHint(int ButtonsTop) {
    ui_->btnOK->move(ui_->btnOK->x(), ButtonsTop);
    ui_->btnCancel->move(ui_->btnCancel->x(), ButtonsTop);
    // For example, with ButtonsTop 160 and a 25-pixel button, the hint starts at 193, and a
    // 300-pixel form leaves it 300-193-4=103 pixels. std::max keeps a form that is too short from
    // producing a negative height.
    const int top = ButtonsTop + ui_->btnOK->height() + 8;
    ui_->HintArea->setGeometry(ui_->HintArea->x(), top, ui_->HintArea->width(), std::max(0, height() - top - 4));
}

void TFileOperationBox::SetHints() {
    SetHint(ui_->cmbFileSelect, LocationHint);
    SetHint(ui_->btnSansyo, LocationHint);
    SetHint(ui_->btnHistDelete, "履歴を削除します。|履歴を削除します。");
    SetHint(ui_->txtFileName, FileNameHint);
    SetHint(ui_->btnOK, "処理を確定します。");
    SetHint(ui_->btnCancel, "処理をキャンセルします。");
}

std::string TFileOperationBox::HistoryFile() const {
    if (HistoryFolder.empty() || HistoryFileName.empty() || HistorySection.empty())
        return {};
    return paths::joinPath(HistoryFolder, HistoryFileName);
}

void TFileOperationBox::LoadHistory(QComboBox* Combo, std::vector<std::string>& List) {
    std::vector<std::string> items;
    const std::string file = HistoryFile();
    if (!file.empty()) {
        // With a file, List is rebuilt from it alone; when the read throws, text stays empty, so
        // List and the history part of the combo end up empty.
        List.clear();
        std::string text;
        try {
            uAccFunction2::ReadIniSectionText(file, HistorySection, text);
        } catch (const IniError& e) {
            // An unreadable history only costs the places offered; the dialog still works.
            qCWarning(lcDatasets) << "TFileOperationBox.LoadHistory:" << e.what();
        }
        List = fileop::HistoryPlaces(text);
        items = List;
    } else {
        // Without a file, List is left as it is and the combo's own items are reused.
        for (int i = 0; i < Combo->count(); ++i)
            items.push_back(Combo->itemText(i).toStdString());
    }
    items = fileop::ComboPlaces(items, DefaultFolder);
    Combo->clear();
    for (const std::string& place : items)
        Combo->addItem(qs(place));
    // Index -1 when there is neither history nor a non-blank default folder.
    Combo->setCurrentIndex(Combo->count() > 0 ? 0 : -1);
}

void TFileOperationBox::SaveHistory(QComboBox* Combo, std::vector<std::string>& List) {
    // List gains the place even when no file is written, so later saves in this session still see
    // it.
    List = fileop::PlaceInFront(List, comboText(Combo));
    const std::string file = HistoryFile();
    if (file.empty())
        return;
    try {
        uAccFunction2::WriteIniSectionList(file, HistorySection, fileop::HistoryLines(List));
    } catch (const IniError& e) {
        // The history is a convenience: the operation the operator chose goes on without it.
        qCWarning(lcDatasets) << "TFileOperationBox.SaveHistory:" << e.what();
    }
}

void TFileOperationBox::ChoosePlace(QComboBox* Combo, const std::string& Place) {
    for (int i = 0; i < Combo->count(); ++i) {
        if (fileop::SamePlace(Combo->itemText(i).toStdString(), Place)) {
            // The item takes Place's spelling: an item "/data/" chosen as "/data" becomes "/data",
            // so the latest form of the place is what gets shown and saved.
            Combo->setItemText(i, qs(Place));
            Combo->setCurrentIndex(i);
            return;
        }
    }
    Combo->insertItem(0, qs(Place));
    Combo->setCurrentIndex(0);
}

void TFileOperationBox::btnHistDeleteClick() {
    TMessage2InfoRec info;
    InitMessage2InfoRec(3, info);
    info.Lines[0].Text = kDeleteQuestion;
    if (ShowMessageBox2(info) != mrOk)
        return;
    const QString shown = ui_->cmbFileSelect->currentText();
    // Only the place shown survives: SaveHistory below puts it in front of the emptied list, so
    // the file keeps it as HIST1, or keeps nothing when it is blank.
    ui_->cmbFileSelect->clear();
    ui_->cmbFileSelect->addItem(shown);
    ui_->cmbFileSelect->setCurrentIndex(0);
    HistoryList.clear();
    SaveHistory(ui_->cmbFileSelect, HistoryList);
}

void TFileOperationBox::btnSansyoClick() {
    QComboBox* combo = ui_->cmbFileSelect;
    const std::string place = comboText(combo);
    if (OperationKind == okFolder || OperationKind == okSaveFolder) {
        std::string folder = place;
        // The folder picker starts from the shown place; trailing delimiters are dropped so
        // ChoosePlace can match an existing item.
        if (uAccFunction2::SelectFolder(kFolderTitle, folder))
            ChoosePlace(combo, uAccFunction2::ExcludeLastDelimiter(folder));
        return;
    }
    // Any other kind has nothing to browse.
    if (OperationKind != okOpenFile && OperationKind != okSaveFile)
        return;
    const std::string path =
        paths::joinPath(place.empty() ? "/" : place, uAccFunction::TrimZenkaku(ui_->txtFileName->text().toStdString()));
    std::string filter;
    if (!FilterName.empty() && !DefaultExt.empty())
        filter = FilterName + " (*." + text::lowerAscii(DefaultExt) + ")|*." + text::upperAscii(DefaultExt) + "|";
    filter += kAllFilesFilter;

    std::string chosen;
    if (OperationKind == okOpenFile) {
        OpenDialog1.title = kBrowseTitle;
        OpenDialog1.filter = filter;
        OpenDialog1.initialDir = DefaultFolder;
        OpenDialog1.defaultExt = DefaultExt;
        std::error_code ec;
        // The error_code form keeps a failing check from throwing; it then counts as no file.
        if (std::filesystem::is_regular_file(path, ec)) {
            OpenDialog1.fileName = path;
        } else {
            OpenDialog1.fileName.clear();
            // Without an existing file, the browser starts in the shown place rather than
            // DefaultFolder.
            OpenDialog1.initialDir = place;
        }
        const FileDialogAnswer answer = ui().fileDialog(OpenDialog1);
        if (!answer.accepted)
            return;
        chosen = answer.fileName;
    } else {
        SaveDialog1.title = kBrowseTitle;
        SaveDialog1.filter = filter;
        SaveDialog1.initialDir = DefaultFolder;
        SaveDialog1.defaultExt = DefaultExt;
        // The save dialog is always given the path, whether or not the file exists yet.
        SaveDialog1.fileName = path;
        chosen = path;
        // When ExecuteFileDialog answers false, neither the place nor the file name changes.
        if (!uAccFunction2::ExecuteFileDialog(SaveDialog1, chosen))
            return;
    }
    const std::filesystem::path file(chosen);
    // The chosen file is split: its folder becomes the selected place and its name goes to the
    // file name field.
    ChoosePlace(combo, file.parent_path().string());
    ui_->txtFileName->setText(qs(file.filename().string()));
}

bool TFileOperationBox::CheckFolder(std::string& Folder) { return uAccFunction2::CheckSaveFolder(Folder); }

void TFileOperationBox::btnOKClick() {
    // Reset first, so every early return below leaves the dialog open.
    ModalResult = mrNone;
    fileop::TAcceptInput in;
    in.OperationKind = OperationKind;
    in.Place = comboText(ui_->cmbFileSelect);
    in.FileName = ui_->txtFileName->text().toStdString();
    // The check goes through the virtual CheckFolder, so an override can refuse the place or
    // rewrite it.
    const fileop::TAcceptResult r = fileop::AcceptPlace(in, [this](std::string& f) { return CheckFolder(f); });
    switch (r.Step) {
    case fileop::TAcceptStep::NeedFileName:
        ui().messageBox(MsgDlgType::Information, fileop::kNeedFileNameText, mbYes);
        ui_->txtFileName->setFocus(Qt::OtherFocusReason);
        return;
    case fileop::TAcceptStep::NoPlace:
        // No message here: the focus just returns to the place list.
        ui_->cmbFileSelect->setFocus(Qt::OtherFocusReason);
        return;
    case fileop::TAcceptStep::FolderRefused: return;
    case fileop::TAcceptStep::Accepted: break;
    }
    ResultPath = r.ResultPath;
    // The place actually used is the one shown and remembered, also when the check replaced it.
    ChoosePlace(ui_->cmbFileSelect, r.UsedPlace);
    if (ShowHistoryDelete)
        SaveHistory(ui_->cmbFileSelect, HistoryList);
    ModalResult = mrOk;
}

void TFileOperationBox::FormShow() {
    TBSDI::FormShow();
    repaint();
    // As if reached by a key: the place list shows its focus frame from the start.
    FocusByKey(ui_->cmbFileSelect, Qt::OtherFocusReason);
    SetScreenCursorDefault();
}

void TFileOperationBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    // Set after the base call so that it overrides whatever the base chose: the dialog is hidden,
    // never freed.
    Action = caHide;
}

} // namespace zr
