#pragma once
// The edit control of the print library's dialogs (a TxEdit that also aligns its text) and the
// up-down control bound to such an edit: its arrows step a position within a range and the edit shows
// the position.
#include "ui/xEdit.h"

#include <QWidget>

class QToolButton;

namespace zr {

class TEditQuillmar : public TxEdit {
    Q_OBJECT
public:
    enum TEditAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
    explicit TEditQuillmar(QWidget* parent = nullptr);

    TEditAlignment Alignment() const { return alignment_; }
    void SetAlignment(TEditAlignment value);

    // At most this many CP932 bytes can be typed (0: no limit). Unlike the line edit's own limit it
    // does not cut a text the program sets, so a value that the dialog limits on exit can be longer.
    int MaxLength = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TEditAlignment alignment_ = taLeftJustify;
};

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Increment() const { return increment_; }
    void SetRange(int min, int max);
    void SetIncrement(int value) { increment_ = value; }

    int Position() const { return position_; }
    // Kept within the range; the bound edit shows the position.
    void SetPosition(int value);

    // Binds the edit and places the control at the edit's right edge.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return edit_; }

    // What the arrows do: the position from the edit's number, then one step.
    void StepUp() { step(+1); }
    void StepDown() { step(-1); }

private:
    void step(int direction);

    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
    int position_ = 0;
    QLineEdit* edit_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

} // namespace zr
