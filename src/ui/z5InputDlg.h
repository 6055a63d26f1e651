#pragma once
// The input dialog: one value asked for as a text or password, a choice from a list, an amount or a
// pair of dates. Callers set the fields, call Setup and show it modally, then read ValueText or the
// dates after a result of 1 (Esc, the close box and cancel give 2). ShowInputDlgBox does all of that
// through the UI service.
//
// MaxLen of the text, list and amount inputs counts CP932 bytes: 40 holds 40 half-width or 20
// full-width characters. The amount is the framework's numeric edit, the date pair two era date edits
// (an empty edit reads as 0; a wrong date shows its box and keeps the dialog open).
#include "platform/uiservice.h"
#include "ui/CorvelEdit.h"
#include "ui/CorvelExDateEdit.h"
#include "ui/z5PlainForm.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui { class TInputDlgBox; }
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zr {

InputDlgAnswer ShowInputDlgBox(const InputDlgRequest& Request);

// Whether the text input takes a typed character under a key filter: 10 numbers ("-", "." and
// digits), 20 ASCII letters, 30 ASCII letters and digits (each also Backspace), 40 everything but
// the characters a file name may not hold; Enter always; any other filter everything.
bool InputKeyAccepted(std::int32_t KeyFilter, char32_t Key);

class TInputDlgBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TInputDlgBox(QWidget* parent = nullptr);
    ~TInputDlgBox() override;

    std::int32_t InputKind = 0; // 0 text, 1 password, 2 list choice, 3 amount, 4 date pair
    std::string CaptionText;
    std::string MessageText;
    TColor MessageColor = clWindowText;
    std::string ValueText;
    double Date1 = 0, MinDate1 = 0, MaxDate1 = 0;
    double Date2 = 0, MinDate2 = 0, MaxDate2 = 0;
    std::string HintText;
    std::int32_t MaxLen = 0;
    TImeMode InputImeMode = imDontCare;
    bool Required = false;
    std::vector<std::string> Items;

    // Copies the request's fields.
    void Assign(const InputDlgRequest& Request);
    void Setup();
    void SetKeyFilter(std::int32_t Value);
    std::int32_t KeyFilter() const { return keyFilter_; }

    QLabel* lblMain() const;
    QLineEdit* txtInput() const;
    QCheckBox* btnFuseji() const;
    QComboBox* cmbInput() const;
    TCorvelEdit* txtKingaku() const;
    TCorvelExDateEdit* txtHizuke1() const;
    TCorvelExDateEdit* txtHizuke2() const;
    QPlainTextEdit* HintArea() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;
    // The input panel that Setup shows for the kind.
    QWidget* inputPanel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnOKClick();
    void btnFusejiClick();
    void showHint(QWidget* focused);
    void limitBytes(QLineEdit* edit);
    bool filterTextInput(QEvent* event);
    bool f12Up(QKeyEvent* event);

    std::unique_ptr<Ui::TInputDlgBox> ui_;
    std::int32_t keyFilter_ = 0;
    bool forwarding_ = false;
    int textLimit_ = 0; // CP932 bytes of the text and list inputs; 0: none
};

} // namespace zr
