#pragma once
// The wait windows of the data communication: TfmWaitMess with the five step boxes of a transfer
// (z5WaitMess2.h has the one-box window of the cloud-share check). The caller creates one over its own
// form, sets its size, shows it without waiting, ticks, relabels, colours or hides the step boxes as the
// transfer goes on (repainting after each change) and frees it at the end.
//
// The busy indicator stands where the animation stood: (40, 16), 32 x 32, its top moved to half the
// client height less 20; a 100 ms timer starts it again whenever it has stopped. Esc and the window
// manager's close request do nothing: only the caller ends the window.
#include "platform/uiservice.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QCheckBox;
class QTimer;

namespace Ui { class TfmWaitMess; }

namespace zr {

class TxBusyIndicator;

// What the two wait windows share.
class TWaitWindow : public QDialog {
    Q_OBJECT
public:
    // Owner: the caller's form (the window stays above it); may be null.
    explicit TWaitWindow(QWidget* Owner);
    ~TWaitWindow() override;

    TxBusyIndicator* Animate() const { return animate_; }
    QTimer* Timer1() const { return timer_; }

    // The step box colours the callers use.
    static constexpr TColor StepRunning = 0xFF0000;   // blue
    static constexpr TColor StepDone = 0x808080;      // grey
    static void SetFontColor(QCheckBox* Box, TColor Color);

    void reject() override {}

protected:
    // Call once the resource is set up: places the indicator in the client area.
    void CreateAnimation();
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Timer1Timer();
    TxBusyIndicator* animate_ = nullptr;
    QTimer* timer_ = nullptr;
};

class TfmWaitMess : public TWaitWindow {
    Q_OBJECT
public:
    explicit TfmWaitMess(QWidget* Owner = nullptr);
    ~TfmWaitMess() override;

    // CheckBox1 .. CheckBox5.
    QCheckBox* CheckBox(int Index) const;

    // A step box as a step starts (caption, checked, blue, focused; repainted), ends (caption, grey;
    // repainted) or waits for its turn (caption, unchecked, black).
    void MarkRunning(int Box, const char* Caption);
    void MarkFinished(int Box, const char* Caption);
    void MarkWaiting(int Box, const char* Caption);

private:
    std::unique_ptr<Ui::TfmWaitMess> ui_;
};

} // namespace zr
