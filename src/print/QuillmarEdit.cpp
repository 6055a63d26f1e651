/*
 * Two input widgets for the print dialogs. TEditQuillmar maps its three alignment values onto Qt
 * alignments and, when MaxLength is set, refuses a printable keystroke that would push the CP932
 * byte count past the limit. TUpDown is a pair of auto-repeating arrow buttons that step a clamped
 * position and write it into a bound line edit; each step starts from the number the edit shows.
 */
#include "print/QuillmarEdit.h"

#include "platform/cp932.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

TEditQuillmar::TEditQuillmar(QWidget* parent) : TxEdit(parent) { SetAlignment(taLeftJustify); }

void TEditQuillmar::SetAlignment(TEditAlignment value) {
    alignment_ = value;
    switch (value) {
    case taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    }
}

void TEditQuillmar::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Only printable keys are checked: characters below 32 and DEL pass through, so Backspace and
    // Delete still work on a full text.
    if (MaxLength > 0 && !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127) {
        auto bytes = [](const QString& s) {
            try {
                return static_cast<int>(cp932::byteLength(s.toStdString()));
            } catch (const std::exception&) {
                return static_cast<int>(s.toUtf8().size());
            }
        };
        // The selection is subtracted because the typed text replaces it: with a limit of 10, a
        // 10-byte text with 2 bytes selected and a double-byte character typed gives 10 - 2 + 2 =
        // 10, which is accepted.
        if (bytes(text()) - bytes(selectedText()) + bytes(typed) > MaxLength) {
            event->accept();
            return;
        }
    }
    TxEdit::keyPressEvent(event);
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    setFocusPolicy(Qt::NoFocus);
}

void TUpDown::SetRange(int min, int max) {
    min_ = min;
    // A maximum below the minimum collapses the range, so SetRange(5, 2) gives 5..5, and the
    // position is then re-clamped.
    max_ = std::max(min, max);
    SetPosition(position_);
}

void TUpDown::SetPosition(int value) {
    position_ = std::clamp(value, min_, max_);
    if (edit_)
        edit_->setText(QString::number(position_));
}

void TUpDown::SetAssociate(QLineEdit* edit) {
    edit_ = edit;
    if (!edit)
        return;
    setParent(edit->parentWidget());
    setGeometry(edit->geometry().right() + 1, edit->geometry().top(), 15, edit->height());
    show();
    SetPosition(position_);
}

void TUpDown::step(int direction) {
    if (edit_) {
        bool ok = false;
        // With range 0..10 and "50" shown, the position becomes 10, so stepping up stays at 10.
        // Text that is not a number keeps the stored position.
        const int shown = edit_->text().trimmed().toInt(&ok);
        if (ok)
            position_ = std::clamp(shown, min_, max_);
    }
    SetPosition(position_ + direction * increment_);
}

} // namespace zr
