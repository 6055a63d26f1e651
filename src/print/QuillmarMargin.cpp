/*
 * A modal dialog that edits two print shifts and two spacing corrections through four numeric
 * edits, each tied to an up-down control. Callers set the starting values through the Set methods,
 * run the dialog, and read the four getters once it is accepted. Typed keys pass through the
 * signed-integer key filter, leaving an edit clamps it to its range, and OK reads all four edits
 * afresh before closing. Spacing values are held as 1000 plus the correction, so an edit showing
 * 20 yields 1020.
 */
#include "print/QuillmarMargin.h"

#include "print/QuillmarEdit.h"
#include "print/QuillmarHelpers.h"
#include "ui_QuillmarMargin.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace zr {

namespace {

// Shifts run -100..100, spacing corrections -50..50, and spacingBase is the ratio that means no
// correction.
enum : int { shiftLimit = 100, spacingLimit = 50, spacingBase = 1000 };

int numberOf(const TEditQuillmar* edit) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // An edit whose text is not a whole number, such as "-" or an empty one, counts as 0.
    return ok ? value : 0;
}

} // namespace

Tfmyohaku::Tfmyohaku(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::Tfmyohaku>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedWidth(width());
    // UpDown1 and UpDown2 move the left and top shifts in steps of 10; UpDown3 and UpDown4 move
    // the spacing in steps of 1.
    for (TUpDown* u : {ui_->UpDown1, ui_->UpDown2}) {
        u->SetRange(-shiftLimit, shiftLimit);
        u->SetIncrement(10);
    }
    for (TUpDown* u : {ui_->UpDown3, ui_->UpDown4}) {
        u->SetRange(-spacingLimit, spacingLimit);
        u->SetIncrement(1);
    }
    top_ = makeEdit(ui_->GroupBox2, 28, 68, ui_->UpDown2, "edTopShift");
    left_ = makeEdit(ui_->GroupBox2, 88, 33, ui_->UpDown1, "edLeftShift");
    vertical_ = makeEdit(ui_->GroupBox3, 89, 25, ui_->UpDown3, "edVerticalSpacing");
    horizontal_ = makeEdit(ui_->GroupBox3, 89, 49, ui_->UpDown4, "edHorizontalSpacing");
    // The edits are made at run time, so the tab chain is set by hand to run top, left, vertical,
    // horizontal, then the OK button.
    setTabOrder(top_, left_);
    setTabOrder(left_, vertical_);
    setTabOrder(vertical_, horizontal_);
    setTabOrder(horizontal_, ui_->Button1);
    // The values are taken from the edits before accept(), so the getters hold them by the time
    // exec() returns.
    connect(ui_->Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
}

Tfmyohaku::~Tfmyohaku() = default;

TEditQuillmar* Tfmyohaku::makeEdit(QWidget* group, int left, int top, TUpDown* upDown, const char* name) {
    auto* edit = new TEditQuillmar(group);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, 30, 20);
    // Each edit starts at "0", and its up-down is set to 0 so the two agree.
    edit->MaxLength = 3;
    edit->setText(QStringLiteral("0"));
    edit->SetAlignment(TEditQuillmar::taRightJustify);
    edit->SetKeyEdit3D(bsNone3D);
    edit->SetImeMode(imDisable);
    // The dialog filters the edit's events, which is how focus-out and key presses reach
    // eventFilter.
    edit->installEventFilter(this);
    upDown->SetAssociate(edit);
    upDown->SetPosition(0);
    return edit;
}

bool Tfmyohaku::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<TEditQuillmar*>(watched);
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        ED_TOPExit(edit);
    } else if (event->type() == QEvent::KeyPress) {
        // Enter passes; every typed character goes through the numeric key filter.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Enter, empty texts, control keys other than backspace (8), and DEL (127) go on to the
        // edit unfiltered.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || text.isEmpty())
            return false;
        const char16_t c = text.at(0).unicode();
        if (c < 32 && c != 8)
            return false;
        if (c == 127)
            return false;
        // allSelected is true only when the selection covers the whole text, so a minus may
        // replace it.
        const bool all = edit->hasSelectedText() && edit->selectedText() == edit->text();
        // Kind 3 is a signed whole number; returning true consumes a refused key so it never
        // reaches the edit.
        if (quillmar::FilterNumericKey(edit->text().toStdString(), c, 3, all) == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfmyohaku::keyPressEvent(QKeyEvent* event) {
    // Enter moves between the edits; it never closes the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfmyohaku::ED_TOPExit(TEditQuillmar* edit) {
    const bool shift = edit == top_ || edit == left_;
    const int limit = shift ? shiftLimit : spacingLimit;
    int value = numberOf(edit);
    // Example: "75" in a spacing edit is rewritten to "50", and verticalSpacing_ becomes 1050; a
    // value inside the range leaves the text untouched.
    if (value > limit || value < -limit) {
        value = std::clamp(value, -limit, limit);
        edit->setText(QString::number(value));
    }
    if (edit == top_)
        topShift_ = value;
    else if (edit == left_)
        leftShift_ = value;
    else if (edit == vertical_)
        verticalSpacing_ = spacingBase + value;
    else if (edit == horizontal_)
        horizontalSpacing_ = spacingBase + value;
}

void Tfmyohaku::Button1Click() {
    // The edits are read again here without clamping, so the values are whatever the edits show at
    // that moment.
    topShift_ = numberOf(top_);
    leftShift_ = numberOf(left_);
    verticalSpacing_ = spacingBase + numberOf(vertical_);
    horizontalSpacing_ = spacingBase + numberOf(horizontal_);
}

void Tfmyohaku::SetTopShift(int value) {
    // The up-down moves only when the value differs from the stored one; the stored value is then
    // replaced either way.
    if (value != topShift_)
        ui_->UpDown2->SetPosition(value);
    topShift_ = value;
}

void Tfmyohaku::SetLeftShift(int value) {
    if (value != leftShift_)
        ui_->UpDown1->SetPosition(value);
    leftShift_ = value;
}

namespace {
// Example: 1020 gives 20 and 950 gives -50, but 1200 gives 0; the stored ratio stays the value
// passed in.
int correctionOf(int ratio) { return ratio >= 950 && ratio <= 1050 ? ratio - spacingBase : 0; }
} // namespace

void Tfmyohaku::SetVerticalSpacing(int value) {
    ui_->UpDown3->SetPosition(correctionOf(value));
    verticalSpacing_ = value;
}

void Tfmyohaku::SetHorizontalSpacing(int value) {
    ui_->UpDown4->SetPosition(correctionOf(value));
    horizontalSpacing_ = value;
}

void Tfmyohaku::SetSpacingVisible(bool visible) {
    ui_->GroupBox3->setVisible(visible);
    // The button panel is moved to the new bottom edge, so it stays visible at either height.
    const int height = visible ? 320 : 220;
    setFixedHeight(height);
    ui_->Panel1->move(0, height - ui_->Panel1->height());
}

} // namespace zr
