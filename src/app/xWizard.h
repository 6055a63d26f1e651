#pragma once
// TxWizard: a notebook of named pages, one visible at a time, that drives a Back and a Next button
// placed elsewhere on the form. It keeps the Next button's caption right on the last page and can
// show a header and an information line per page. It never closes anything: Next on the last page
// is reported to the owner with FinalState true.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

#include <functional>

namespace zr {

class TxWizard : public QStackedWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TNextClickEvent = std::function<void(QObject* Sender, bool FinalState)>;
    using TNextClickingEvent = std::function<void(QObject* Sender, bool FinalState, bool& AllowChange)>;

    explicit TxWizard(QWidget* parent = nullptr);

    // Captions; empty ones get their defaults when the control is created.
    QString NextButtonCap;
    QString NextButtonFinCap;
    QString BackButtonCap;

    QPushButton* NextButton() const { return next_.data(); }
    void setNextButton(QPushButton* button);
    QPushButton* BackButton() const { return back_.data(); }
    void setBackButton(QPushButton* button);
    QLabel* LblHeader() const { return header_.data(); }
    void setLblHeader(QLabel* label);
    QLabel* LblInfo() const { return info_.data(); }
    void setLblInfo(QLabel* label);
    const QStringList& HeaderCaption() const { return headerLines_; }
    void setHeaderCaption(const QStringList& lines) { headerLines_ = lines; }
    const QStringList& InfoCaption() const { return infoLines_; }
    void setInfoCaption(const QStringList& lines) { infoLines_ = lines; }

    TNotifyEvent OnBackClick;
    TNextClickEvent OnNextClick;
    TNextClickingEvent OnNextClicking;
    // The notebook's own page-change event: after every change of the current page.
    TNotifyEvent OnPageChanged;

    // ---- the notebook: pages are named by their object names ----
    int PageIndex() const { return currentIndex(); }
    void setPageIndex(int index);
    QStringList Pages() const;
    int PageCount() const { return count(); }
    QWidget* Page(const QString& name) const;
    QString ActivePage() const;
    void setActivePage(const QString& name);
    // Removes and frees the page of that name; false when there is none.
    bool DeletePage(const QString& name);

    // The buttons' click handlers; Sender is passed on to the events.
    void Next(QObject* Sender);
    void Back(QObject* Sender);

private:
    void showCaptions();

    QPointer<QPushButton> next_;
    QPointer<QPushButton> back_;
    QPointer<QLabel> header_;
    QPointer<QLabel> info_;
    QMetaObject::Connection nextConn_;
    QMetaObject::Connection backConn_;
    QStringList headerLines_;
    QStringList infoLines_;
};

} // namespace zr
