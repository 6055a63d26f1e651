#pragma once
// TfmHikakuMess2: asks before a send overwrites relay-server data that differs from the data in use
// (password, company name, period). The caller rewrites its texts, tops and visibility, shows it
// modally and reads Overwrite: "はい" answers yes, "いいえ" no, and any other way of closing it keeps yes.
#include "ui/z5PlainForm.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui { class TfmHikakuMess2; }

namespace zr {

class TfmHikakuMess2 : public TPlainForm {
    Q_OBJECT
public:
    explicit TfmHikakuMess2(QWidget* parent = nullptr);
    ~TfmHikakuMess2() override;

    // The overwrite answer.
    bool Overwrite = true;

    QLabel* Label(int Index) const;   // Label1 .. Label9
    QPushButton* Button1() const;
    QPushButton* Button2() const;

    void Button1Click();
    void Button2Click();

private:
    std::unique_ptr<Ui::TfmHikakuMess2> ui_;
};

} // namespace zr
