#include "ui/SDI.h"

#include "data/uAccDM.h"
#include "data/uAccFunction2Win.h"
#include "data/uGamenKeyValue.h"
#include "data/uAccRecord.h"
#include "platform/service.h"
#include "ui/FKeyBar.h"
#include "ui/SDIDatabase.h"
#include "ui/SDILayout.h"
#include "ui/SilentAbort.h"
#include "ui/xPlButton.h"
#include "ui/z5PlainForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <ctime>

namespace zr {

namespace {

QPointer<QWidget>& mainForm() {
    static QPointer<QWidget> form;
    return form;
}

constexpr int kMaxCapturedColumns = 2001;
constexpr const char* kHintProperty = "Hint";

// Whether a layout (or one nested in it) places the widget; such widgets keep the layout's geometry.
bool layoutHolds(QLayout* layout, QWidget* w) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || layoutHolds(item->layout(), w))
            return true;
    }
    return false;
}
bool placedByLayout(QWidget* w) {
    return w->parentWidget() && layoutHolds(w->parentWidget()->layout(), w);
}

// A plain container: the form itself, a panel (QFrame or QWidget) or a group box. Widgets inside other
// controls (a combo box's editor, a scroll area's bars) are parts of those controls, not of the form.
bool isContainer(const QWidget* w, const QWidget* form) {
    if (w == form)
        return true;
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || m == &QGroupBox::staticMetaObject;
}
bool isPanel(const QWidget* w) {
    return w->metaObject() == &QFrame::staticMetaObject || w->metaObject() == &QWidget::staticMetaObject;
}

// The form's own controls, in creation order, parts of composite controls left out.
std::vector<QWidget*> formControls(QWidget* form) {
    std::vector<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->isWindow())
            continue;
        QWidget* p = w->parentWidget();
        bool own = true;
        for (; p && p != form; p = p->parentWidget())
            if (!isContainer(p, form)) {
                own = false;
                break;
            }
        if (own && p == form)
            out.push_back(w);
    }
    return out;
}

// The height the lines of Text take in Font, wrapped at Width.
qreal wrappedHeight(const QString& Text, const QFont& Font, qreal Width) {
    qreal height = 0;
    for (const QString& paragraph : Text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, Font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(Width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

// A hint memo shows every line of its hint: when the text needs more room than the memo has at its
// own font size, the font is made smaller (not below 9 pixels) until it fits.
void fitHintMemo(QPlainTextEdit* e) {
    constexpr const char* kOwnSize = "zrHintOwnPixelSize";
    QFont f = e->font();
    if (!e->property(kOwnSize).isValid())
        e->setProperty(kOwnSize, f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
    const int own = e->property(kOwnSize).toInt();
    if (own <= 0)
        return;
    const qreal margin = e->document()->documentMargin();
    const QRect room = e->contentsRect();
    const QString text = e->toPlainText();
    int size = own;
    for (; size > 9; --size) {
        f.setPixelSize(size);
        if (wrappedHeight(text, f, room.width() - 2 * margin - 1) <= room.height() - 2 * margin)
            break;
    }
    f.setPixelSize(size);
    if (e->font() != f)
        e->setFont(f);
}

void setTargetText(QWidget* target, const QString& text) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(target)) {
        e->setPlainText(text);
        fitHintMemo(e);
    } else if (auto* t = qobject_cast<QTextEdit*>(target))
        t->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(target))
        l->setText(text);
    else if (auto* le = qobject_cast<QLineEdit*>(target))
        le->setText(text);
}

int fontSize(const QFont* font, const QFont& fallback) {
    const QFont& f = font ? *font : fallback;
    return f.pointSize() > 0 ? f.pointSize() : qRound(f.pointSizeF());
}

} // namespace

QWidget* MainForm() { return mainForm(); }
void SetMainForm(QWidget* form) { mainForm() = form; }

TBSDI::TBSDI(QWidget* parent, TFormBorderStyle borderStyle) : QDialog(parent), borderStyle_(borderStyle) {
    // The base form resource.
    // A dialog border: a title with the system menu and the close box, no minimise and no maximise
    // (Qt adds its own default buttons unless the hints are customised).
    if (borderStyle == bsDialog)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    else
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
    resize(656, 415);
    setWindowTitle(QStringLiteral("( W=1005 * H=620 )"));
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(13);
    setFont(f);
    setSizeGripEnabled(false);

    // FormCreate. The short date format is the program's fixed "yyyy/MM/dd" already.
    ShowHint = SysDef.ShowHint != 0;
    const bool notDialog = borderStyle != bsDialog;
    ProcRirekiSave = notDialog;
    SkipScreenCheck = notDialog;
    FormSizeSave = notDialog;
    AccInfoRefresh = notDialog;
    ActivateFlag = notDialog;
    InitMessage2InfoRec(0, MessageInfo);
    // The window system keeps the owner as it is when asked to make a window its own owner.
    SetParentWindow(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { CMFocusChanged(now); });
    qApp->installEventFilter(this);
}

TBSDI::~TBSDI() {
    // Children still lose their focus while QWidget's destructor runs: by then this is no TBSDI any more.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    FreeLayout();
    // The bar goes while this is still the form it reports to.
    delete keyBar_;
}

void TBSDI::SetHint(QWidget* control, const std::string& hint) {
    if (!control)
        return;
    control->setProperty(kHintProperty, QString::fromStdString(hint));
    control->setToolTip(QString::fromStdString(sdi::ShortHint(hint)));
}

std::string TBSDI::Hint(const QWidget* control) {
    if (!control)
        return {};
    const QVariant v = control->property(kHintProperty);
    return v.isValid() ? v.toString().toStdString() : control->toolTip().toStdString();
}

void TBSDI::ShowFocusHint(QWidget* Control, QWidget* Target) {
    if (!Control || !Target)
        return;
    // A hint whose long part is empty ("what it does|") shows its short part, so the memo never goes
    // blank on a control that has something to say.
    const std::string hint = Hint(Control);
    const std::string longPart = sdi::LongHint(hint);
    setTargetText(Target, QString::fromStdString(longPart.empty() ? sdi::ShortHint(hint) : longPart));
}

void TBSDI::SetParentWindow(QWidget* Handle) {
    parentWindow_ = Handle;
    // Making another window the owner: a dialog of another form stays above it.
    if (Handle && Handle != this && Handle->window() != this && parentWidget() != Handle)
        setParent(Handle, windowFlags());
}

void TBSDI::DoFormActivate() {
    if (OnFormActivate)
        OnFormActivate(ActivateFlag ? 1 : 0, ActivateValue);
}

void TBSDI::SetupKikanControls() {
    kikanSetupDone_ = true;
    if (IKikanSetup* setup = Service<IKikanSetup>::find())
        setup->SetupKikanControls(*this);
}

int TBSDI::KaisiNoToCell(int N) {
    if (N < 1 || N > 12)
        return 0;
    return (N - 1) + (N - 1) / 3;
}

// ---- show ----------------------------------------------------------------------------------------
void TBSDI::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // the window system showing it again (after minimising) is no new show
    ModalResult = mrNone;
    FormShow();
    HoldDialogSize(true);
    CMShowingChanged();
    if (!InitOK) {
        // After the form is up, as the dialogs' own showing handlers do.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ui().messageBox(MsgDlgType::Error,
                                windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。", mbYes);
                close();
            },
            Qt::QueuedConnection);
    }
}

// A dialog border cannot be resized: while shown its window asks the window manager for its one size, so
// that none offers to maximise or minimise it. The widget keeps no minimum of its own, and the program
// may still size it while hidden.
void TBSDI::HoldDialogSize(bool shown) {
    QWindow* w = windowHandle();
    if (!IsDialogStyle() || !w)
        return;
    w->setMinimumSize(shown ? size() : QSize(0, 0));
    w->setMaximumSize(shown ? size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TBSDI::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        HoldDialogSize(false);
}

void TBSDI::FormShow() {
    // Keys act on key-up: no button may take Enter on key press.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    if (ShowDone)
        return;
    // Creation's last base step, taken here: a descendant's controls exist only after the base
    // constructor. A form that set its controls up itself keeps what it made of them.
    if (!kikanSetupDone_)
        SetupKikanControls();
    if (ProcRirekiSave) {
        // A failed history write has been reported; the form still opens.
        PutProcRirekiInfo(0);
        SysDef.DialogStarted = 1;
    }
    if (AccInfoRefresh)
        WithFormStore([](TBSDIDatabase& db) { db.RefreshAccInfo(); });
    FrameAdjust();
    SaveLayout();
    ScaleForm();
    GetFormSize();
    ShowDone = true;
}

void TBSDI::CMShowingChanged() {
    // Type-ahead and clicks made before the form appeared are dropped once the form's event loop runs:
    // working through pending events inside the show itself could end a modal form before its loop
    // has started, and the loop would then wait for ever.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                uAccFunction2::FlushInputMessages(this);
        },
        Qt::QueuedConnection);
    SysDef.MenuHostFlag = 0;
    if (OnMenuCallback) {
        if (MenuRegister && OnMenuCallback(10, "") > 0)
            MenuRegister = false;
        if (MenuRegister) {
            SysDef.MenuHostFlag = static_cast<byte>(OnMenuCallback(11, "TorveliMenu"));
            OnMenuCallback(4, "");
        }
    }
    SetScreenCursorDefault();
}

void TBSDI::CMFocusChanged(QWidget* now) {
    if (now && now->window() == this && HintMemo)
        ShowFocusHint(now, HintMemo);
}

void TBSDI::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            FormActivate();
        } else {
            keysDown_.Forget();
            FormDeactivate();
        }
    }
}

void TBSDI::FormActivate() { DoFormActivate(); }

// ---- keys ----------------------------------------------------------------------------------------
namespace sdi {

void TKeyUpGate::Pressed(int Key) {
    if (std::find(down_.begin(), down_.end(), Key) == down_.end())
        down_.push_back(Key);
}

bool TKeyUpGate::Released(int Key) {
    const auto it = std::find(down_.begin(), down_.end(), Key);
    if (it == down_.end())
        return false;
    down_.erase(it);
    return true;
}

} // namespace sdi

void TBSDI::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Not QDialog's: Esc would reject and Enter press a default button on key press. A cancel
        // button or the focused button still answers as a dialog key.
        if (!TxPlButton::DispatchDialogKey(this, event))
            event->accept();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

FKeyBar& TBSDI::Keys() {
    if (!keyBar_)
        new FKeyBar(*this);
    return *keyBar_;
}

void TBSDI::FormKeyUp(QKeyEvent* event) {
    if (keyBar_ && keyBar_->FormKeyUp(event))
        return;
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ||
        QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (IsDialogStyle()) {
            event->accept();
            close();
        }
        break;
    case Qt::Key_F12:
        if (!IsDialogStyle()) {
            event->accept();
            close();
        } else if (F12Button && F12Button->isVisible() && F12Button->isEnabled() && F12Button->OnClick) {
            if (F12SetFocus)
                F12Button->setFocus(Qt::OtherFocusReason);
            event->accept();
            RunAbortable([this] { F12Button->OnClick(F12Button); });
        }
        break;
    default: break;
    }
}

// The form sees every key-up before its controls (an edit would take it otherwise), and tool tips are
// dropped while the operator has hints off.
bool TBSDI::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        if (event->type() == QEvent::KeyPress)
            lastKeyUp_ = nullptr;
        // A shortcut takes its key's press before the control sees it: its override counts as the press.
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (w && w->window() == this && !key->isAutoRepeat())
            keysDown_.Pressed(key->key());
        break;
    }
    case QEvent::KeyRelease: {
        auto* w = qobject_cast<QWidget*>(watched);
        // A key-up travels from the control up to the form; it is looked at once.
        if (!w || w->window() != this || event == lastKeyUp_)
            break;
        lastKeyUp_ = event;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || !keysDown_.Released(key->key()))
            break;
        key->ignore();
        FormKeyUp(key);
        if (key->isAccepted())
            return true;
        key->accept();
        break;
    }
    case QEvent::ToolTip:
        if (!ShowHint) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == this)
                return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- close ---------------------------------------------------------------------------------------
void TBSDI::done(int r) {
    if (inClose_) {
        QDialog::done(r);
        return;
    }
    TCloseAction action = caHide;
    inClose_ = true;
    FormClose(action);
    inClose_ = false;
    if (action == caNone) {
        ModalResult = mrNone;
        return;
    }
    ModalResult = r;
    QDialog::done(r);
    if (action == caMinimize)
        showMinimized();
    else if (action == caFree)
        deleteLater();
}

void TBSDI::FormClose(TCloseAction& Action) {
    SetScreenCursorHourglass();
    // Each failure has been reported where it happened; the form closes all the same.
    if (FormSizeSave)
        PutFormSize();
    if (ProcRirekiSave)
        PutProcRirekiInfo(1);
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->commit();
    SetScreenCursorDefault();
    if (!ManualFree)
        Action = caFree;
}

// ---- layout and scaling --------------------------------------------------------------------------
void TBSDI::FrameAdjust() {
    const int extra = SysDef.FrameExtra;
    if (IsDialogStyle() || extra < 0)
        return;
    for (QWidget* c : formControls(this)) {
        if (placedByLayout(c))
            continue;
        const bool leftPanel = isPanel(c) && c->property("Align").toString() == QLatin1String("alLeft");
        if (leftPanel) {
            if (c->x() == 0)
                c->resize(c->width() - extra, c->height());
            else if (c->property("Anchors").toString() == QLatin1String("akLeft,akTop,akRight,akBottom"))
                c->resize(c->width() + extra, c->height());
            continue;
        }
        QWidget* parent = c->parentWidget();
        if (qobject_cast<QGroupBox*>(parent))
            continue;
        bool inFixedPanel = false;
        for (QWidget* p = parent; p && p != this && isPanel(p); p = p->parentWidget())
            if (p->objectName() == QLatin1String("pnlSwkInA") || p->objectName() == QLatin1String("pnlChoseiNasi"))
                inFixedPanel = true;
        if (inFixedPanel)
            continue;
        c->move(std::max(c->x() - extra, 0), c->y());
    }
}

void TBSDI::SaveLayout() {
    FreeLayout();
    if (FormSizeSave && !IsDialogStyle()) {
        if (minimumWidth() == 0)
            setMinimumWidth(width() * 60 / 100);
        if (minimumHeight() == 0)
            setMinimumHeight(height() * 60 / 100);
    } else {
        setMinimumSize(0, 0);
    }
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (logicalDpiY() <= 96 && screen())
        setMaximumSize(screen()->size());

    const bool iryou = AccInf.IryouHoujin != 0;
    for (QWidget* c : formControls(this)) {
        // Hints: the short part is the tool tip; the operator's setting turns tool tips off.
        const QVariant hint = c->property(kHintProperty);
        if (hint.isValid() && c->toolTip().isEmpty())
            c->setToolTip(QString::fromStdString(sdi::ShortHint(hint.toString().toStdString())));
        if (iryou) {
            if (auto* label = qobject_cast<QLabel*>(c))
                label->setText(QString::fromStdString(sdi::IryouLabel(label->text().toStdString())));
        }
        LayoutRecord rec;
        if (auto* table = qobject_cast<QTableView*>(c)) {
            rec.defaultRowHeight = table->verticalHeader()->defaultSectionSize();
            const int cols = std::min(table->horizontalHeader()->count(), kMaxCapturedColumns);
            for (int i = 0; i < cols; ++i)
                rec.columnWidths.push_back(table->columnWidth(i));
        } else if (auto* tree = qobject_cast<QTreeView*>(c)) {
            const int cols = std::min(tree->header()->count(), kMaxCapturedColumns);
            for (int i = 0; i < cols; ++i)
                rec.columnWidths.push_back(tree->columnWidth(i));
        } else {
            continue;
        }
        rec.control = c;
        layout_.push_back(std::move(rec));
    }
}

void TBSDI::ScaleForm() {
    const QFont appFont = QApplication::font();
    const int standard = fontSize(SysDef.AppFont, appFont);
    const int display = fontSize(SysDef.DialogFont ? SysDef.DialogFont : SysDef.AppFont, appFont);
    const int ppi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const sdi::FormScale s = sdi::ComputeFormScale(standard, display, ppi);
    setUpdatesEnabled(false);
    PixelsPerInch = s.target;
    if (s.target != s.base) {
        // Scale-by: positions and sizes of what no layout places, and every font set on a control.
        auto scale = [&](int v) { return static_cast<int>(static_cast<long long>(v) * s.target / s.base); };
        for (QWidget* c : formControls(this)) {
            if (!placedByLayout(c))
                c->setGeometry(scale(c->x()), scale(c->y()), scale(c->width()), scale(c->height()));
            if (c->testAttribute(Qt::WA_SetFont)) {
                QFont f = c->font();
                if (f.pixelSize() > 0)
                    f.setPixelSize(scale(f.pixelSize()));
                else
                    f.setPointSizeF(f.pointSizeF() * s.target / s.base);
                c->setFont(f);
            }
        }
        resize(scale(width()), scale(height()));
    }
    auto S = [&](int v) { return uAccFunction2::ScaleByPPI(v, s.target, 96); };
    for (const LayoutRecord& rec : layout_) {
        if (!rec.control)
            continue;
        if (auto* table = qobject_cast<QTableView*>(rec.control.data())) {
            table->verticalHeader()->setDefaultSectionSize(S(rec.defaultRowHeight));
            for (std::size_t i = 0; i < rec.columnWidths.size(); ++i)
                table->setColumnWidth(static_cast<int>(i), S(rec.columnWidths[i]));
        } else if (auto* tree = qobject_cast<QTreeView*>(rec.control.data())) {
            for (std::size_t i = 0; i < rec.columnWidths.size(); ++i)
                tree->setColumnWidth(static_cast<int>(i), S(rec.columnWidths[i]));
        }
    }
    for (TxPlButton* b : findChildren<TxPlButton*>()) {
        if (!b->Image.HasPicture()) {
            b->SetCaptionVertCenter(true);
            b->Image.SetVertCenter(true);
        }
    }
    if (SysDef.DialogFont)
        setFont(*SysDef.DialogFont);
    setUpdatesEnabled(true);
}

void TBSDI::FreeLayout() { layout_.clear(); }

sdi::GridColorSet TBSDI::GridColorsNow(int Mode) {
    return sdi::GridColors(Mode, SysDef.ColHeaderColor, SysDef.ActiveColor, SysDef.ClientColor, SysDef.ClientColor1,
                           SysDef.ClientColor2, ConnectMode);
}

// ---- size memory, history, placement --------------------------------------------------------------
std::string TBSDI::FormName() const {
    if (!objectName().isEmpty())
        return objectName().toStdString();
    std::string name = metaObject()->className();
    const auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

QRect TBSDI::AvailableArea() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void TBSDI::GetFormSize() {
    if (!FormSizeSave)
        return;
    const QRect def = sdi::DefaultFormRect(PixelsPerInch, SysDef.FrameHeight);
    FormSizeRow row{def.top(), def.left(), def.height(), def.width()};
    bool found = false, ok = false;
    WithFormStore([&](TBSDIDatabase& db) { ok = db.GetFormSize(SysDef.OpCode, FormName(), row, found); });
    if (!ok)
        return; // nothing kept, or reported: the form opens with its current size
    const QRect stored(row.Left, row.Top, row.Width, row.Height);
    const QRect r = found ? sdi::ClampFormRect(stored, AvailableArea()) : stored;
    move(r.topLeft());
    resize(r.size());
}

void TBSDI::PutFormSize() {
    if (!FormSizeSave)
        return;
    FreeLayout();
    QWidget* main = MainForm();
    const QSize mainClient = main ? main->size() : AvailableArea().size();
    const sdi::StoredFormSize s =
        sdi::FormSizeToStore(isMaximized(), QRect(pos(), size()), mainClient, SysDef.FrameHeight);
    WithFormStore([&](TBSDIDatabase& db) {
        db.PutFormSize(SysDef.OpCode, FormName(), FormSizeRow{s.top, s.left, s.height, s.width});
    });
}

void TBSDI::PutProcRirekiInfo(int Mode) {
    WithFormStore([&](TBSDIDatabase& db) {
        db.PutProcRirekiInfo(Mode, SysDef.OpCode, windowTitle().toStdString(), SysDef.PcName, date::now());
    });
}

void TBSDI::GetGamenKeyValue() {
    if (!DM)
        return;
    if (!GamenKeyValue)
        GamenKeyValue = std::make_unique<TGamenKeyValue>();
    GamenKeyValue->FukugenValue(FormName(), GamenKeyText);
}

void TBSDI::PutGamenKeyValue() {
    if (!DM)
        return;
    if (!GamenKeyValue)
        GamenKeyValue = std::make_unique<TGamenKeyValue>();
    GamenKeyValue->HozonValue(FormName(), GamenKeyText);
}

void TBSDI::SetFormPosition(int X, int Y, int W, int H, std::uint8_t Mode) {
    sdi::FormPositionInput in;
    in.workArea = AvailableArea();
    in.firstSetup = FirstSetup;
    in.current = pos();
    in.size = size();
    QWidget* main = MainForm();
    in.mainShowing = main && main->isVisible();
    if (main)
        in.mainForm = QRect(main->pos(), main->size());
    in.frame = SysDef.FrameHeight;
    in.caption = SysDef.CaptionHeight;
    in.menu = SysDef.MenuHeight;
    in.X = X;
    in.Y = Y;
    in.W = W;
    in.H = H;
    in.mode = Mode;
    in.dialogStyle = IsDialogStyle();
    const sdi::FormPositionResult r = sdi::ComputeFormPosition(in);
    if (r.keep)
        return;
    if (r.screenCenter) {
        // Centred when shown, as the class library does for a screen-centred form.
        const QRect a = in.workArea;
        move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
        return;
    }
    move(r.pos);
}

} // namespace zr
