/*
 * Implements the page notebook that steers separate Back and Next buttons. Setting a button
 * connects its click to Next or Back and drops the previous button's connection. Next first asks
 * OnNextClicking, which may veto the move; it then either moves one page on or, on the last page,
 * stays and reports FinalState true through OnNextClick. Back moves one page back and hides itself
 * on the first page. Captions come from the header and info lists by page index, and buttons and
 * labels are held through QPointer, so a deleted one reads as null.
 */
#include "app/xWizard.h"

namespace zr {

TxWizard::TxWizard(QWidget* parent) : QStackedWidget(parent) {
    if (NextButtonCap.isEmpty())
        NextButtonCap = QStringLiteral("次へ(&N) >");
    if (NextButtonFinCap.isEmpty())
        NextButtonFinCap = QStringLiteral("完了(&F)");
    if (BackButtonCap.isEmpty())
        BackButtonCap = QStringLiteral("< 戻る(&B)");
    // Fires on each current-page change, whatever caused it: Next, Back, setPageIndex or
    // setActivePage.
    connect(this, &QStackedWidget::currentChanged, this, [this](int) {
        if (OnPageChanged)
            OnPageChanged(this);
    });
}

void TxWizard::setNextButton(QPushButton* button) {
    if (next_)
        disconnect(nextConn_);
    next_ = button;
    if (!button)
        return;
    nextConn_ = connect(button, &QPushButton::clicked, this, [this, button] { Next(button); });
    // The caption is set once here from the page count, so a one-page notebook shows the finish
    // caption straight away.
    button->setText(count() == 1 ? NextButtonFinCap : NextButtonCap);
}

void TxWizard::setBackButton(QPushButton* button) {
    if (back_)
        disconnect(backConn_);
    back_ = button;
    if (!button)
        return;
    backConn_ = connect(button, &QPushButton::clicked, this, [this, button] { Back(button); });
    // Back starts hidden whatever the current page is; only Next makes it visible again.
    button->setVisible(false);
    button->setText(BackButtonCap);
}

void TxWizard::setLblHeader(QLabel* label) {
    header_ = label;
    showCaptions();
}

void TxWizard::setLblInfo(QLabel* label) {
    info_ = label;
    showCaptions();
}

void TxWizard::showCaptions() {
    // A label keeps its text on a page that has no line of its own.
    const int index = PageIndex();
    if (header_ && index >= 0 && index < headerLines_.size())
        header_->setText(headerLines_[index]);
    if (info_ && index >= 0 && index < infoLines_.size())
        info_->setText(infoLines_[index]);
}

void TxWizard::setPageIndex(int index) {
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

QStringList TxWizard::Pages() const {
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << widget(i)->objectName();
    return names;
}

QWidget* TxWizard::Page(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->objectName() == name)
            return widget(i);
    return nullptr;
}

QString TxWizard::ActivePage() const {
    return currentWidget() ? currentWidget()->objectName() : QString();
}

void TxWizard::setActivePage(const QString& name) {
    if (QWidget* page = Page(name))
        setCurrentWidget(page);
}

bool TxWizard::DeletePage(const QString& name) {
    QWidget* page = Page(name);
    if (!page)
        return false;
    removeWidget(page);
    delete page;
    return true;
}

void TxWizard::Next(QObject* Sender) {
    const int pages = count();
    const int index = PageIndex();
    bool finalState = false;
    bool allowChange = true;
    if (OnNextClicking)
        OnNextClicking(Sender, false, allowChange);
    if (!allowChange)
        return;
    // On the last page nothing moves, and the owner decides what finishing means.
    if (pages == 1 || index + 1 == pages) {
        finalState = true;
    } else {
        setCurrentIndex(index + 1);
        showCaptions();
        if (back_)
            back_->setVisible(true);
    }
    // Checked after the move: with three pages, Next from index 1 lands on 2, and 2 + 1 == 3
    // switches the caption to finish.
    if (PageIndex() + 1 == count() && next_)
        next_->setText(NextButtonFinCap);
    if (OnNextClick)
        OnNextClick(Sender, finalState);
}

void TxWizard::Back(QObject* Sender) {
    // On the first page Back only hides itself, but OnBackClick is still called.
    if (count() == 1 || PageIndex() == 0) {
        if (back_)
            back_->setVisible(false);
    } else {
        setCurrentIndex(PageIndex() - 1);
        showCaptions();
        if (next_)
            next_->setText(NextButtonCap);
        if (PageIndex() == 0 && count() > 1 && back_)
            back_->setVisible(false);
    }
    if (OnBackClick)
        OnBackClick(Sender);
}

} // namespace zr
