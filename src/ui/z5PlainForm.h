#pragma once
// The plain framework form under the message and input boxes: modal results keep the program's
// numbers (the close box and Esc give 2), and Esc and Enter act when the key comes up, as the
// framework's forms do. Enter clicks the focused push button and moves on from any other control.
#include "platform/uiservice.h"

#include <QDialog>
#include <QString>

#include <string>
#include <utility>

class QColor;

namespace zr {

class TPlainForm : public QDialog {
    Q_OBJECT
public:
    explicit TPlainForm(QWidget* parent = nullptr);

    // The close box, Esc and reject() all end the modal run with 2.
    void reject() override;
    // Sets the modal result: any value other than 0 ends the modal run with it.
    void setModalResult(int result);

    // Where the form opens when shown; poDesigned leaves it where it is.
    void setPosition(TPosition position) { position_ = position; }
    TPosition position() const { return position_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Watches the key releases of the form's controls too: an edit takes the release of Esc and
    // Enter for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Turns autoDefault off on every push button, so that no key press clicks one behind our back.
    void noAutoDefaultButtons();

private:
    // Esc and Enter coming up: true when the form acted on the key.
    bool keyUp(QKeyEvent* event);
    int pressedKey_ = 0; // a key acts on release only when this form saw its press
    bool fixedWhileShown_ = false; // the size was fixed by showing (a form may resize itself while hidden)
    TPosition position_ = poDesigned;
};

// The program-wide cursor: the hourglass while a start or a long step is under way, else the
// default. It is one value, however many times it was set.
bool ScreenCursorIsHourglass();
void SetScreenCursorHourglass();
void SetScreenCursorDefault();

// A stored colour ($00BBGGRR, or a system colour) as a Qt colour; system colours give the palette's
// text colour.
QColor toQColor(TColor color);
QString qs(const std::string& text);
std::string ss(const QString& text);

// The short and long part of a hint "short|long" (the whole text for both without a "|").
std::pair<QString, QString> splitHint(const QString& hint);

} // namespace zr
