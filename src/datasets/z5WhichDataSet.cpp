/*
 * Implements a small dialog that asks whether to take data out, copying from the chosen server
 * location into the local data area, or to bring it back. The caller sets TakenOut and any earlier
 * Choice, then calls Setup. Setup disables taking out when TakenOut is 1, and it preselects
 * bringing back unless TakenOut is 0 and Choice is chTakeOut. OK writes Choice from the enabled,
 * checked button and ends with mrOk.
 */
#include "datasets/z5WhichDataSet.h"

#include "ui/FKeyBar.h"
#include "ui/z5PlainForm.h"
#include "ui_z5WhichDataSet.h"

namespace zr {

TWhichDataSetBox::TWhichDataSetBox(QWidget* parent)
    : TBSDI(parent, bsDialog), ui_(std::make_unique<Ui::TWhichDataSetBox>()) {
    setObjectName("WhichDataSetBox");
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    HintMemo = ui_->HintArea;
    // The caller frees it; closing only hides it.
    ManualFree = true;
    // done is called only after btnOKClick has set ModalResult to mrOk.
    connect(ui_->btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        if (ModalResult == mrOk)
            done(mrOk);
    });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The function keys confirm nothing here; Esc still cancels.
    for (FKeyBar::Key k : {FKeyBar::F1, FKeyBar::F2, FKeyBar::F3, FKeyBar::F4, FKeyBar::F5, FKeyBar::F6, FKeyBar::F7,
                           FKeyBar::F8, FKeyBar::F12})
        Keys().Take(k);
    // Taking out stays checked until Setup chooses from TakenOut and Choice.
    ui_->btnMochidashi->setChecked(true);
    InitOK = true;
}

TWhichDataSetBox::~TWhichDataSetBox() = default;

void TWhichDataSetBox::Setup(std::int32_t Ready) {
    Ready_ = Ready;
    SetHints();
    ui_->btnMochidashi->setEnabled(true);
    ui_->btnMochikaeri->setEnabled(true);
    if (TakenOut == 1)
        ui_->btnMochidashi->setEnabled(false);
    if (TakenOut != 0 || Choice != chTakeOut)
        ui_->btnMochikaeri->setChecked(true);
    else
        ui_->btnMochidashi->setChecked(true);
    FirstSetup = false;
}

void TWhichDataSetBox::SetHints() {
    SetHint(ui_->btnMochidashi, "データの処理方法を選択します。|データを持ち出すため、「データ選択（サーバ）」画面で選択した場所に"
                                "あるデータをコンピュータ内のデータエリアへコピーします。");
    SetHint(ui_->btnMochikaeri, "データの処理方法を選択します。|データを持ち帰ったため、「データ選択（サーバ）」画面で選択した場所へ"
                                "コンピュータ内のデータエリアよりコピーします。");
    SetHint(ui_->btnOK, "内容を登録して画面を閉じます。|内容を登録して画面を閉じます。");
    SetHint(ui_->btnCancel, "画面を閉じます。|画面を閉じます。");
}

void TWhichDataSetBox::FormShow() {
    TBSDI::FormShow();
    repaint();
    (ui_->btnMochikaeri->isChecked() ? ui_->btnMochikaeri : ui_->btnMochidashi)->setFocus(Qt::OtherFocusReason);
    SetScreenCursorDefault();
}

void TWhichDataSetBox::btnOKClick() {
    // If neither enabled button is checked, Choice keeps its earlier value.
    if (ui_->btnMochidashi->isEnabled() && ui_->btnMochidashi->isChecked())
        Choice = chTakeOut;
    else if (ui_->btnMochikaeri->isEnabled() && ui_->btnMochikaeri->isChecked())
        Choice = chBringBack;
    ModalResult = mrOk;
}

void TWhichDataSetBox::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    // Whatever action the base sets, this one becomes hide, so Choice can still be read after the
    // box closes.
    Action = caHide;
}

} // namespace zr
