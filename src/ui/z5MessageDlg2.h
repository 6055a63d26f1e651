#pragma once
// The framework's rich message box: an icon, up to ten coloured lines (a line may be a link), up to
// three buttons and an optional agreement box that can gate the first button. Callers describe the
// box in a TMessage2InfoRec (uiservice.h) or name a message of the catalogue by its number, and call
// ShowMessageBox2, which goes through the UI service so that tests can script the answer.
#include "platform/uiservice.h"
#include "ui/z5PlainForm.h"

#include <QPointer>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
namespace Ui { class TMessageBox2; }

namespace zr {

// Fills Info from the catalogue entry of Number (kind, buttons, caption, lines); false when the
// number is not in the catalogue. MessageID stays as it is.
bool Message2CatalogueEntry(std::int32_t Number, TMessage2InfoRec& Info);

// Shows the box through the UI service; returns the pressed button's result (2 for Esc and the close
// box) and stores the agreement box's final state into Info.Agreed.
int ShowMessageBox2(TMessage2InfoRec& Info);

class TMessageBox2 : public TPlainForm {
    Q_OBJECT
public:
    explicit TMessageBox2(QWidget* parent = nullptr);
    ~TMessageBox2() override;

    void SetMessageInfo(const TMessage2InfoRec& Info);
    void SetMessageID(std::int32_t Number);
    void Setup();
    bool GetAgreed() const;

    // The controls, for the service and the tests.
    QLabel* label(int index) const { return labels_[static_cast<std::size_t>(index)]; }
    QPushButton* button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
    QCheckBox* agreeBox() const;
    QWidget* agreePanel() const;
    QLabel* image() const;
    const TMessage2InfoRec& info() const { return info_; }
    // The text Ctrl+C puts on the clipboard.
    QString clipboardText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnButton1Click(QPushButton* button);
    void btnAgreeClick();
    void linkClick(QLabel* label);
    int scaled(int pixels) const;

    std::unique_ptr<Ui::TMessageBox2> ui_;
    TMessage2InfoRec info_;
    std::int32_t messageID_ = 0;
    std::int32_t agreeMode_ = 0;
    std::string agreeText_;
    bool agreed_ = false;
    std::array<QLabel*, 10> labels_{};
    std::array<QPushButton*, 3> buttons_{};
};

} // namespace zr
