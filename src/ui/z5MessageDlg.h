#pragma once
// The message dialog: a message, an optional scrolling list of detail lines and an optional agreement
// box, with OK and cancel. The data-set selection keeps one and reuses it (set the fields, then
// SetDetailLines and Setup, then show it modally); ShowMessageBox shows a one-off through the UI
// service.
#include "platform/uiservice.h"
#include "ui/z5PlainForm.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui { class TMessageBox; }
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zr {

// 1 for OK, 2 for cancel, Esc and the close box.
int ShowMessageBox(const TMessageInfoRec& Info);

class TMessageBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TMessageBox(QWidget* parent = nullptr);
    ~TMessageBox() override;

    std::int32_t Kind = 0; // 0 OK+cancel, 1 single OK, 2 OK gated by the agreement box, 3 box without gating
    std::string CaptionText;
    std::string MessageText;
    TColor MessageColor = clWindowText;
    std::vector<std::string> Details;
    bool AgreeVisible = false;
    std::string AgreeText = "同意する";
    bool Agreed = false;

    void SetDetailLines(const std::vector<std::string>& List) { Details = List; }
    void Setup();

    QLabel* lblMain() const;
    QPlainTextEdit* MessageArea() const;
    QCheckBox* cboxAgree() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cboxAgreeClick();
    void buttonClick(QPushButton* button);

    std::unique_ptr<Ui::TMessageBox> ui_;
    QSize designSize_;
};

} // namespace zr
