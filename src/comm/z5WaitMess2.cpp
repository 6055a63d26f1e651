/*
 * Builds the one-box wait window: sets up its form, lets the step box ignore mouse clicks, then
 * places the busy indicator.
 */
#include "comm/z5WaitMess2.h"

#include "ui_z5WaitMess2.h"

#include <QCheckBox>

namespace zr {

TfmWaitMess2::TfmWaitMess2(QWidget* Owner) : TWaitWindow(Owner), ui_(std::make_unique<Ui::TfmWaitMess2>()) {
    ui_->setupUi(this);
    ui_->CheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    CreateAnimation();
}

TfmWaitMess2::~TfmWaitMess2() = default;

QCheckBox* TfmWaitMess2::CheckBox1() const { return ui_->CheckBox1; }

} // namespace zr
