#pragma once
// TfmWaitMess2: the wait window of the cloud-share check, one step box `CheckBox1` beside the busy
// indicator. Created with the caller's form as owner, sized and shown by the caller, freed by it.
#include "comm/z5WaitMess.h"

#include <memory>

namespace Ui { class TfmWaitMess2; }

namespace zr {

class TfmWaitMess2 : public TWaitWindow {
    Q_OBJECT
public:
    explicit TfmWaitMess2(QWidget* Owner = nullptr);
    ~TfmWaitMess2() override;

    QCheckBox* CheckBox1() const;

private:
    std::unique_ptr<Ui::TfmWaitMess2> ui_;
};

} // namespace zr
