#include "datasets/z5FileOperationDlgEx1.h"

#include "data/uAccFunction2Win.h"
#include "ui/z5PlainForm.h"
#include "ui_z5FileOperationDlg.h"
#include "ui_z5FileOperationDlgEx1.h"

#include <QRadioButton>

#include <iterator>

namespace zr {

namespace {

// The form's design height; the place controls stand between the two choices.
constexpr int kEx1DesignHeight = 327;
constexpr int kEx1Select2Top = 186;
constexpr int kEx1ButtonsTop = 238;

} // namespace

TFileOperationBoxEx1::TFileOperationBoxEx1(QWidget* parent)
    : TFileOperationBox(parent), ex_(std::make_unique<Ui::TFileOperationBoxEx1>()) {
    setObjectName("FileOperationBoxEx1");
    ex_->setupUi(this);
    Ui::TFileOperationBox& f = form();
    // The place controls move in under the first choice.
    f.lblFileSelect->move(36, 80);
    f.cmbFileSelect->setGeometry(36, 100, 280, f.cmbFileSelect->height());
    f.btnSansyo->move(322, 99);
    f.btnHistDelete->move(400, 99);
    f.lblFileName->move(36, 132);
    f.txtFileName->setGeometry(36, 152, 358, f.txtFileName->height());
    ex_->btnSelect2->move(ex_->btnSelect2->x(), kEx1Select2Top);
    f.btnOK->move(f.btnOK->x(), kEx1ButtonsTop);
    f.btnCancel->move(f.btnCancel->x(), kEx1ButtonsTop);
    f.HintArea->setGeometry(8, 274, 479, 48);
    // Top to bottom: the first choice, its place controls, the second choice, OK and キャンセル.
    QWidget* const order[] = {ex_->btnSelect1, f.cmbFileSelect, f.btnSansyo, f.btnHistDelete,
                              f.txtFileName,   ex_->btnSelect2, f.btnOK,     f.btnCancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    SourceChoice = scChosenPlace;
    // Either radio's click lands here: the first one's toggle covers both.
    connect(ex_->btnSelect1, &QRadioButton::toggled, this, [this] { btnSelect1Click(); });
}

TFileOperationBoxEx1::~TFileOperationBoxEx1() = default;

void TFileOperationBoxEx1::Setup(std::int32_t Ready) {
    const bool folderKind = OperationKind == okFolder || OperationKind == okSaveFolder;
    // Without the file name the second choice takes its place.
    ex_->btnSelect2->move(ex_->btnSelect2->x(), folderKind ? form().txtFileName->y() : kEx1Select2Top);
    TFileOperationBox::Setup(Ready);
}

void TFileOperationBoxEx1::ShowOptions() {
    const bool first = FirstSetup;
    TFileOperationBox::ShowOptions();
    if (first)
        setFixedHeight(uAccFunction2::ScaleByPPI(kEx1DesignHeight, PixelsPerInch, 96));
    const bool folderKind = OperationKind == okFolder || OperationKind == okSaveFolder;
    // Without the file name the second choice moved up, and the buttons follow it.
    PlaceButtonsAndHint(folderKind ? kEx1Select2Top : kEx1ButtonsTop);
    btnSelect1Click();
}

void TFileOperationBoxEx1::SetHints() {
    TFileOperationBox::SetHints();
    SetHint(ex_->btnSelect1, "選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。|"
                             "選択した場所に保存されているﾃﾞｰﾀを復元する場合に選択します。");
    SetHint(ex_->btnSelect2,
            "ｼｽﾃﾑが随所で行う自動ﾊﾞｯｸｱｯﾌﾟﾃﾞｰﾀを復元し、ﾃﾞｰﾀを元に戻す場合に選択します。|"
            "「仕訳の全削除」、「仕訳のｲﾝﾎﾟｰﾄ」は処理実行時に実行前ﾃﾞｰﾀをﾊﾞｯｸｱｯﾌﾟするように設定されています。\r\n"
            "［OK］を押すと現在のﾃﾞｰﾀをこれらの処理を実行する前の状態に戻す事ができます。\r\n"
            "尚、ﾊﾞｯｸｱｯﾌﾟを取らずにこれらの処理を実行することも出来ますので、確実に実行前の状態に戻せるとは限りません。");
}

void TFileOperationBoxEx1::SetSelect1Caption(const std::string& Text) { ex_->btnSelect1->setText(qs(Text)); }

void TFileOperationBoxEx1::SetSelect2Caption(const std::string& Text) { ex_->btnSelect2->setText(qs(Text)); }

void TFileOperationBoxEx1::SetChoice(std::int32_t Choice) {
    (Choice == scDefaultPlace ? ex_->btnSelect2 : ex_->btnSelect1)->setChecked(true);
    btnSelect1Click();
}

void TFileOperationBoxEx1::btnSelect1Click() {
    const bool chosen = ex_->btnSelect1->isChecked();
    Ui::TFileOperationBox& f = form();
    for (QWidget* w : {static_cast<QWidget*>(f.lblFileSelect), static_cast<QWidget*>(f.cmbFileSelect),
                       static_cast<QWidget*>(f.btnSansyo), static_cast<QWidget*>(f.btnHistDelete),
                       static_cast<QWidget*>(f.lblFileName), static_cast<QWidget*>(f.txtFileName)})
        w->setEnabled(chosen);
}

void TFileOperationBoxEx1::btnOKClick() {
    if (ex_->btnSelect1->isChecked()) {
        SourceChoice = scChosenPlace;
        TFileOperationBox::btnOKClick();
        return;
    }
    // The program's own place: nothing chosen here, nothing remembered.
    SourceChoice = scDefaultPlace;
    ResultPath.clear();
    ModalResult = mrOk;
}

} // namespace zr
