#pragma once
// A small progress window with a busy indicator, one information line and an optional cancel button,
// shown over a form while the caller works, on the main thread or on the worker while the main thread
// waits in its event loop (the indicator then keeps turning). Execute disables the form and shows
// the window without waiting; the caller sets InfoLabel as the work advances (each change repaints at
// once) and calls Close at the end, which gives the form its input back.
//
// With OnShow assigned, Execute runs the window modally instead and calls OnShow from inside the
// modal loop; an exception from OnShow reaches Execute's caller after the window has closed.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QTimer;

namespace zr {

enum class TxLabelPosition { xlpRight, xlpBottom };

// The program's animation, named in the program folder: the busy indicator plays it without a file.
inline constexpr const char* kProgramAnimationFile = "progress.avi";
enum class TCommonAVI { aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
                        aviRecycleFile, aviEmptyRecycle, aviDeleteFile };

// The busy indicator, drawn by the program: a ring of dots whose bright dot goes round while active.
class TxBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TxBusyIndicator(QWidget* parent = nullptr);
    void setCommonAVI(TCommonAVI value) { common_ = value; }
    void setFileName(const QString& file) { file_ = file; }
    // Something to play: a system animation or a file.
    bool hasAnimation() const { return common_ != TCommonAVI::aviNone || !file_.isEmpty(); }
    void setActive(bool active);
    bool active() const;
    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCommonAVI common_ = TCommonAVI::aviNone;
    QString file_;
    QTimer* timer_;
    int step_ = 0;
};

class TxAnimeProgressDialog;

class TxProgressForm : public QDialog {
    Q_OBJECT
public:
    TxProgressForm(TxAnimeProgressDialog* owner, QWidget* parent);
    void allowClose() { closing_ = true; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {} // the operator cannot close it; the caller does
    void showEvent(QShowEvent* event) override;

private:
    void RunShowHandler();
    TxAnimeProgressDialog* owner_;
    bool closing_ = false;
};

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TxAnimeProgressDialog(QObject* owner = nullptr);
    ~TxAnimeProgressDialog() override;

    // The progress window while it exists, else nullptr.
    QWidget* Handle() const { return form_.data(); }
    // The window that takes no input while the progress window shows.
    QWidget* ParentHandle() const { return parent_.data(); }
    void setParentHandle(QWidget* window) { parent_ = window; }

    QString Caption() const { return caption_; }
    void setCaption(const QString& value);
    QString InfoLabel() const { return info_; }
    void setInfoLabel(const QString& value);
    TxLabelPosition LabelPosition() const { return labelPosition_; }
    void setLabelPosition(TxLabelPosition value);
    TCommonAVI CommonAVI() const { return commonAVI_; }
    void setCommonAVI(TCommonAVI value);
    QString AviFile() const { return aviFile_; }
    void setAviFile(const QString& value);
    bool AnimeActive() const;
    void setAnimeActive(bool value);
    bool CancelBtnShow() const { return cancelBtnShow_; }
    void setCancelBtnShow(bool value) { cancelBtnShow_ = value; }

    std::function<void(QWidget* Sender)> OnShow;
    std::function<void(TxAnimeProgressDialog* Sender)> OnClose;

    bool Cancelled() const { return cancelled_; }
    bool Showing() const { return showing_; }

    void Execute(QWidget* Form);
    int Close();
    // Waits without processing events.
    static bool Wait(int Milliseconds);

    // The window's controls while it exists.
    QLabel* infoLabelControl() const { return label_.data(); }
    QPushButton* cancelButton() const { return cancelButton_.data(); }
    TxBusyIndicator* animation() const { return anime_.data(); }

private:
    friend class TxProgressForm;
    void ArrangeControls();
    void PlaceOverParent(QWidget* parent);
    void PlayAnime(bool active);
    void runShowHandler();
    void formClosed();
    void freeForm();

    QPointer<QWidget> formGiven_;
    QPointer<QWidget> parent_;
    QPointer<TxProgressForm> form_;
    QPointer<TxBusyIndicator> anime_;
    QPointer<QLabel> label_;
    QPointer<QPushButton> cancelButton_;
    QString caption_;
    QString info_;
    TxLabelPosition labelPosition_ = TxLabelPosition::xlpRight;
    TCommonAVI commonAVI_ = TCommonAVI::aviNone;
    QString aviFile_;
    bool cancelBtnShow_ = true;
    bool cancelled_ = false;
    bool showing_ = false;
    std::exception_ptr pendingException_;
};

} // namespace zr
