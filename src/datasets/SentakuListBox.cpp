/*
 * Builds the shared skeleton of the two data-list dialogs and draws the grid pictures they paint
 * by program. A descendant runs its construction through createListBox and calls buildSkeleton
 * after setupUi. buildSkeleton looks up the named controls, puts a code-built grid into "pnlGrid",
 * creates the search timer and progress window, and routes every key, grid, timer and button event
 * to the pure virtual handlers the descendant supplies. releaseSkeleton cuts the grid handlers and
 * the focus-change connection again before the descendant's members go. startListUpdateProgress
 * shows the progress window during a list update.
 */
#include "datasets/SentakuListBox.h"
#include "datasets/SentakuPictures.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/xEdit.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace zr {

namespace sentakupics {

// A 16×16 fully transparent pixmap: the blank cell picture, and the canvas Cloud paints on.
QPixmap Blank() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return p;
}

// Three overlapping ellipses plus a rectangle that fills the gap beneath them make one blue cloud
// shape. With no pen the shapes merge without outlines, and antialiasing smooths their edges on
// the small canvas.
QPixmap Cloud() {
    QPixmap p = Blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(70, 140, 230));
    g.drawEllipse(QRect(1, 6, 8, 7));
    g.drawEllipse(QRect(5, 3, 8, 9));
    g.drawEllipse(QRect(8, 6, 7, 7));
    g.drawRect(QRect(4, 9, 8, 4));
    return p;
}

} // namespace sentakupics

TSentakuListBox::TSentakuListBox(QWidget* parent) : TBSDI(parent, bsDialog) {}

// Build runs outside the try, so an exception from it reaches the descendant's constructor. Only a
// std::exception from Create is caught: it becomes InitOK false and a warning "Name: message" in
// the datasets log category.
void TSentakuListBox::createListBox(const char* Name, const std::function<void()>& Build,
                                    const std::function<void()>& Create) {
    Build();
    try {
        Create();
    } catch (const std::exception& e) {
        InitOK = false;
        qCWarning(lcDatasets(), "%s: %s", Name, e.what());
    }
}

// Disconnecting with a null slot removes every connection from the application's focusChanged
// signal to this object. Together with the cleared grid handlers, this stops callbacks into a
// descendant that is being destroyed.
void TSentakuListBox::releaseSkeleton() {
    if (PerfectGrid1)
        PerfectGrid1->ClearHandlers();
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// A missing button counts as bare, so callers treat an absent key like a disabled one.
bool TSentakuListBox::IsBareCaption(const TxPlButton* Button) {
    return !Button || FKeyBar::IsBare(Button->CaptionA.Caption());
}

// The object names must match the descendant's form; findChild searches all descendants, not only
// direct children.
void TSentakuListBox::buildSkeleton(int Columns, const FKeyBar::Captions& Captions) {
    btnSearch = findChild<QToolButton*>("btnSearch");
    btnSearchCancel = findChild<QToolButton*>("btnSearchCancel");
    btnDataInfo = findChild<QToolButton*>("btnDataInfo");
    btnListUpdate = findChild<QToolButton*>("btnListUpdate");
    pnlBottom = findChild<QWidget*>("pnlBottom");
    PanelHint = findChild<QWidget*>("PanelHint");
    HintArea = findChild<QPlainTextEdit*>("HintArea");
    txtIncSerch = findChild<TxEdit*>("txtIncSerch");

    auto* gridPanel = findChild<QWidget*>("pnlGrid");
    // The grid is made here with the given column count and fills "pnlGrid" edge to edge through a
    // margin-less layout.
    PerfectGrid1 = new TPerfectGrid(Columns, gridPanel);
    PerfectGrid1->setObjectName("PerfectGrid1");
    auto* box = new QVBoxLayout(gridPanel);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(PerfectGrid1);

    IncSerchTimer = new QTimer(this);
    IncSerchTimer->setObjectName("IncSerchTimer");
    // With a zero interval, a started timer fires on a later pass of the event loop rather than
    // inside the call that starts it.
    IncSerchTimer->setInterval(0);
    xAnimeProgressDialog1 = new TxAnimeProgressDialog(this);

    // The key bar: every key acts whatever modifier is held, and a click on a key's button does what
    // the key does. A click leaves the focus on the list, so that its current row, key bar and hint
    // stay as they were while the key's work runs.
    FKeyBar& keys = Keys();
    keys.AnyModifiers = true;
    // The handlers are listed in key order (ESC, F1 to F8, F12), so index k pairs with key k. A
    // change to the key enumeration must change this list as well.
    const std::array<std::function<void()>, FKeyBar::kKeys> handlers = {
        [this] { ESCClick(); }, [this] { F1Click(); }, [this] { F2Click(); }, [this] { F3Click(); },
        [this] { F4Click(); },  [this] { F5Click(); }, [this] { F6Click(); }, [this] { F7Click(); },
        [this] { F8Click(); },  [this] { F12Click(); }};
    for (std::size_t k = 0; k < FKeyBar::kKeys; ++k) {
        const auto key = static_cast<FKeyBar::Key>(k);
        keys.On(key, handlers[k], true);
        keys.Button(key)->SetHasFocus(false);
    }
    ESC = keys.Button(FKeyBar::Esc);
    // F1 to F8 use their enum values 1 to 8 as indices, so FKeys[0] stays null.
    for (int k = 1; k <= 8; ++k)
        FKeys[static_cast<std::size_t>(k)] = keys.Button(static_cast<FKeyBar::Key>(k));
    F12 = keys.Button(FKeyBar::F12);
    keys.Apply(Captions);
    // With no modal result, a click on the ESC button leaves closing to ESCClick.
    ESC->ModalResult = mrNone;
    F12Button = F12;

    // Each grid event is forwarded through a lambda that captures this; these are the handlers
    // releaseSkeleton clears.
    PerfectGrid1->OnCellClick = [this](int r, int c) { PerfectGrid1CellClick(r, c); };
    PerfectGrid1->OnCellGotFocus = [this](int r, int c) { PerfectGrid1CellGotFocus(r, c); };
    PerfectGrid1->OnCellLostFocus = [this](int r, int c) { PerfectGrid1CellLostFocus(r, c); };
    PerfectGrid1->OnDblClick = [this] { PerfectGrid1DblClick(); };
    // The key arrives by reference, so the handler can change it.
    PerfectGrid1->OnKeyDown = [this](int& k, Qt::KeyboardModifiers s) { PerfectGrid1KeyDown(k, s); };
    PerfectGrid1->OnKeyPress = [this](int& k) { PerfectGrid1KeyPress(k); };
    connect(IncSerchTimer, &QTimer::timeout, this, [this] { IncSerchTimerTimer(); });
    // Both search buttons go to one handler, which tells them apart by the sender pointer.
    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(btnSearch); });
    connect(btnSearchCancel, &QToolButton::clicked, this, [this] { btnSearchClick(btnSearchCancel); });
    connect(btnDataInfo, &QToolButton::clicked, this, [this] { btnDataInfoClick(); });
    connect(btnListUpdate, &QToolButton::clicked, this, [this] { btnListUpdateClick(); });
    // The upper buttons are Tab stops that show their focus and answer Space and Enter there; a click
    // still leaves the focus on the list.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->focusPolicy() == Qt::NoFocus)
            b->setFocusPolicy(Qt::TabFocus);
}

void TSentakuListBox::startListUpdateProgress() {
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    progress.setCaption(QStringLiteral("更新中"));
    progress.setInfoLabel(QStringLiteral("データリストの更新中…"));
    // The animation file is progress.avi in the program directory; Execute receives this dialog as
    // the owner.
    progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    progress.setCancelBtnShow(true);
    progress.Execute(this);
}

} // namespace zr
