/*
 * A button that paints itself. TxPlBtnCaption holds each of the two caption lines and TxPlBtnImage
 * holds a bitmap or an icon; both call their owner's Changed() when edited. paintFace draws the
 * background, the picture, caption A, caption B, the frame of the chosen style and the focus mark,
 * in that order. A mouse release inside the button, a Space release, or Enter or Escape through
 * DispatchDialogKey leads to Click. Click hands ModalResult to the form and may end a modal
 * dialog. hasFocus_ decides whether the button takes the focus and shows the focus mark, the
 * pressed offset and the embossed disabled look.
 */
#include "ui/xPlButton.h"

#include "ui/SDI.h"
#include "ui/SilentAbort.h"

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QStyleOptionFocusRect>

namespace zr {

namespace {
// Used halved, as a 5-pixel radius, both for the shape mask and for the rounded frame.
constexpr int kCornerRadius = 10;
// The inner frame colour of a pressed normal-style button.
const QColor kShadow(0x80, 0x80, 0x80);
} // namespace

// ---- TxPlBtnCaption ------------------------------------------------------------------------------
void TxPlBtnCaption::SetCaption(const std::string& v) {
    // Any set of the first caption, even to the same text, ends the rule that it follows the
    // object name. The name handler in the constructor restores the flag after its own set.
    // Setting the second caption leaves the flag alone.
    owner_->captionFromName_ = owner_->captionFromName_ && this != &owner_->CaptionA;
    if (v == caption_)
        return;
    caption_ = v;
    owner_->Changed();
}
void TxPlBtnCaption::SetAlignment(TxPlBtnAlignment v) {
    if (v != alignment_) {
        alignment_ = v;
        owner_->Changed();
    }
}
void TxPlBtnCaption::SetLeft(int v) {
    if (v != left_) {
        left_ = v;
        owner_->Changed();
    }
}
void TxPlBtnCaption::SetRight(int v) {
    if (v != right_) {
        right_ = v;
        owner_->Changed();
    }
}
void TxPlBtnCaption::Assign(const TxPlBtnCaption& other) {
    if (this == &other)
        return;
    // Goes through SetCaption, so copying into the first caption also ends the name rule. Changed
    // then runs once more for the layout fields, whether or not they differ.
    SetCaption(other.caption_);
    alignment_ = other.alignment_;
    left_ = other.left_;
    right_ = other.right_;
    owner_->Changed();
}

// ---- TxPlBtnImage --------------------------------------------------------------------------------
QSize TxPlBtnImage::PictureSize() const {
    // A bitmap wins over an icon. An icon reports its stored size, and with no picture the size is
    // empty.
    if (!bitmap_.isNull())
        return bitmap_.size();
    return icon_.isNull() ? QSize() : iconSize_;
}
void TxPlBtnImage::SetBitmap(const QPixmap& bitmap) {
    // A bitmap and an icon never coexist: each setter clears the other.
    icon_ = QIcon();
    bitmap_ = bitmap;
    owner_->Changed();
}
void TxPlBtnImage::SetIcon(const QIcon& icon, QSize size) {
    bitmap_ = QPixmap();
    icon_ = icon;
    // An invalid size falls back to 32×32.
    iconSize_ = size.isValid() ? size : QSize(32, 32);
    owner_->Changed();
}
void TxPlBtnImage::ClearPicture() {
    bitmap_ = QPixmap();
    icon_ = QIcon();
    owner_->Changed();
}
// Only the BMP and ICO formats are accepted, as QImageReader detects them. An icon file becomes an
// icon at the image's own size. Any other format, or a failed read, clears the picture and returns
// false.
bool TxPlBtnImage::LoadFromFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QByteArray format = reader.format().toLower();
    QImage image;
    if ((format == "bmp" || format == "ico") && reader.read(&image)) {
        if (format == "bmp")
            SetBitmap(QPixmap::fromImage(image));
        else
            SetIcon(QIcon(QPixmap::fromImage(image)), image.size());
        return true;
    }
    ClearPicture();
    return false;
}
void TxPlBtnImage::SetLeft(int v) {
    // An explicit position ends horizontal centring. While centring is on, paintFace overwrites
    // left_ at each paint.
    left_ = v;
    horzCenter_ = false;
    owner_->Changed();
}
void TxPlBtnImage::SetTop(int v) {
    top_ = v;
    vertCenter_ = false;
    owner_->Changed();
}
void TxPlBtnImage::SetVisible(bool v) {
    if (v != visible_) {
        visible_ = v;
        owner_->Changed();
    }
}
void TxPlBtnImage::SetTransParent(bool v) {
    if (v != transparent_) {
        transparent_ = v;
        owner_->Changed();
    }
}
void TxPlBtnImage::SetVertCenter(bool v) {
    if (v != vertCenter_) {
        vertCenter_ = v;
        // Only turning centring on repaints. Turning it off keeps the last centred position in
        // top_, so nothing visible changes.
        if (v)
            owner_->Changed();
    }
}
void TxPlBtnImage::SetHorzCenter(bool v) {
    if (v != horzCenter_) {
        horzCenter_ = v;
        if (v)
            owner_->Changed();
    }
}
void TxPlBtnImage::Assign(const TxPlBtnImage& other) {
    if (this == &other)
        return;
    bitmap_ = other.bitmap_;
    icon_ = other.icon_;
    iconSize_ = other.iconSize_;
    left_ = other.left_;
    top_ = other.top_;
    visible_ = other.visible_;
    transparent_ = other.transparent_;
    vertCenter_ = other.vertCenter_;
    horzCenter_ = other.horzCenter_;
    owner_->Changed();
}

// ---- TxPlButton ----------------------------------------------------------------------------------
TxPlButton::TxPlButton(QWidget* parent) : QWidget(parent) {
    // Default size of 75×26. The face colour starts as the palette's button colour.
    resize(75, 26);
    setFocusPolicy(Qt::StrongFocus);
    color_ = palette().color(QPalette::Button);
    // The first caption shows the component name until a caption is given (a form's function-key
    // buttons are named by their key).
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (captionFromName_) {
            CaptionA.SetCaption(name.toStdString());
            // SetCaption on the first caption has just cleared the flag; it is set again so later
            // renames keep following the name.
            captionFromName_ = true;
        }
    });
}

TxPlButton::~TxPlButton() = default;

void TxPlButton::SetButtonStyle(TxPlButtonStyle v) {
    if (v == style_)
        return;
    style_ = v;
    // The style decides whether the rounded mask is set or cleared.
    applyShape();
    update();
}
void TxPlButton::SetGradation(bool v) {
    if (v == gradation_)
        return;
    gradation_ = v;
    // Gradation replaces the parent colour. Turning gradation off does not bring the parent colour
    // back.
    if (v)
        parentColor_ = false;
    update();
}
void TxPlButton::SetGradBeginColor(QColor v) {
    if (v != gradBegin_) {
        gradBegin_ = v;
        update();
    }
}
void TxPlButton::SetGradEndColor(QColor v) {
    if (v != gradEnd_) {
        gradEnd_ = v;
        update();
    }
}
void TxPlButton::SetHasFocus(bool v) {
    hasFocus_ = v;
    // Without it the button never takes the focus: a click leaves the focus where it is, and Tab passes
    // it by (it would show no focus and answer no key there; its key acts through the form's key bar).
    setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus);
    update();
}
void TxPlButton::SetCaptionLineSpace(int v) {
    if (v != lineSpace_) {
        lineSpace_ = v;
        update();
    }
}
void TxPlButton::SetCaptionTop(int v) {
    // An explicit top ends vertical centring of the captions.
    captionTop_ = v;
    captionVertCenter_ = false;
    update();
}
void TxPlButton::SetCaptionVertCenter(bool v) {
    if (v != captionVertCenter_) {
        captionVertCenter_ = v;
        if (v)
            update();
    }
}
void TxPlButton::SetFlatFrameType(TxPlBtnFrameType v) {
    if (v != frameType_) {
        frameType_ = v;
        update();
    }
}
void TxPlButton::SetColor(QColor v) {
    color_ = v;
    // An explicit colour ends following the parent's colour.
    parentColor_ = false;
    update();
}
void TxPlButton::SetParentColor(bool v) {
    parentColor_ = v;
    // Without a parent, color_ keeps its value. changeEvent calls this again on reparenting and on
    // palette changes.
    if (v && parentWidget())
        color_ = parentWidget()->palette().color(QPalette::Window);
    update();
}

void TxPlButton::applyShape() {
    if (roundStyle()) {
        QPainterPath path;
        // The path is one pixel larger than the widget. The mask clips both painting and mouse
        // hits to the rounded shape, and resizeEvent rebuilds it.
        path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), kCornerRadius / 2.0, kCornerRadius / 2.0);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void TxPlButton::Click() {
    // ModalResult is copied to the form before the handler runs, so the handler can read it or
    // take it back.
    pressed_ = false;
    QWidget* form = window();
    auto* sdi = qobject_cast<TBSDI*>(form);
    if (sdi)
        sdi->ModalResult = ModalResult;
    // A handler that ends in the silent abort has told the operator already: the form stays as it is.
    const bool aborted = OnClick && !RunAbortable([this] { OnClick(this); });
    update();
    if (aborted) {
        if (sdi)
            sdi->ModalResult = mrNone;
        return;
    }
    // Like a modal loop that looks at the form's result after each message: a handler may have taken
    // the result back (0) to keep the dialog open.
    const int result = sdi ? sdi->ModalResult : ModalResult;
    auto* dialog = qobject_cast<QDialog*>(form);
    // Only a visible, modal QDialog is closed, and only with a non-zero result.
    if (dialog && result != mrNone && dialog->isVisible() && dialog->testAttribute(Qt::WA_ShowModal))
        dialog->done(result);
}

bool TxPlButton::DispatchDialogKey(QWidget* window, QKeyEvent* event) {
    // Enter or Escape with Shift, Ctrl or Alt held is left to the caller.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = QApplication::focusWidget();
        auto* b = qobject_cast<TxPlButton*>(focus);
        // The focused button must belong to this window, take the focus (hasFocus_) and be
        // enabled; a disabled focus widget falls through to the check below.
        if (b && b->window() == window && b->hasFocus_ && b->isEnabled()) {
            b->Click();
            event->accept();
            return true;
        }
        // A plain push or tool button with the focus is pressed by Enter as well, as the operator
        // expects from every button (Qt leaves that to default buttons of dialogs only).
        auto* push = qobject_cast<QPushButton*>(focus) ? qobject_cast<QAbstractButton*>(focus)
                                                       : qobject_cast<QToolButton*>(focus);
        if (push && push->window() == window && push->isEnabled() && push->isVisible()) {
            event->accept();
            push->click();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape) {
        for (TxPlButton* b : window->findChildren<TxPlButton*>()) {
            // The first matching button in findChildren order is clicked; any other Cancel buttons
            // are ignored.
            if (b->Cancel && b->hasFocus_ && b->isVisible() && b->isEnabled()) {
                b->Click();
                event->accept();
                return true;
            }
        }
    }
    return false;
}

QColor TxPlButton::GradientColor(int y, int height, QColor begin, QColor end) {
    // A height of 0 or 1 returns begin, which avoids dividing by zero.
    if (height <= 1)
        return begin;
    // Linear per channel with integer division: y = 0 gives begin and y = height − 1 gives end.
    // For red from 0 to 255 over 256 rows, row 128 gives 128. The result has no alpha from the
    // inputs.
    auto channel = [&](int b, int e) { return b + y * (e - b) / (height - 1); };
    return QColor(channel(begin.red(), end.red()), channel(begin.green(), end.green()),
                  channel(begin.blue(), end.blue()));
}

std::vector<int> TxPlButton::EvenPositions(const std::vector<int>& charWidths, int width, int left, int right) {
    std::vector<int> xs;
    const int n = static_cast<int>(charWidths.size());
    if (n == 0)
        return xs;
    int total = 0;
    for (int w : charWidths)
        total += w;
    // The caption spans the width minus both margins and a 2-pixel inset on each side.
    const int span = width - right - left - 4;
    const int free = span - total;
    // Example: widths {10,10,10}, width 75 and no margins give span 71, free 41, gap 20 and
    // remainder 1. That yields x = 2, 33, 63, and the last character ends 2 pixels inside the
    // right edge.
    const int gap = n > 1 ? free / (n - 1) : 0;
    int rest = n > 1 ? free % (n - 1) : 0; // the first gaps take the remainder, one pixel each
    int x = left + 2;
    for (int i = 0; i < n; ++i) {
        xs.push_back(x);
        x += charWidths[i] + gap;
        if (rest > 0) {
            ++x;
            --rest;
        } else if (rest < 0) {
            --x;
            ++rest;
        }
    }
    return xs;
}

int TxPlButton::CenteredCaptionTop(int height, int lineHeight, int lineSpace, bool secondLine) {
    // Example with h = 26 and a line height of 13: one line gives (26 − 13)/2 + 1 = 7, and two
    // lines with no spacing give 0.
    return secondLine ? (height - 2 * lineHeight - lineSpace) / 2 : (height - lineHeight) / 2 + 1;
}

void TxPlButton::paintEvent(QPaintEvent*) {
    // Qt paints widgets double-buffered already, so both colour modes draw the same way.
    QPainter p(this);
    paintFace(p);
}

void TxPlButton::paintFace(QPainter& p) {
    const int w = width(), h = height();
    // 1. background
    if (gradation_) {
        for (int y = 0; y < h; ++y) {
            p.setPen(GradientColor(y, h, gradBegin_, gradEnd_));
            p.drawLine(0, y, w - 1, y);
        }
    } else {
        p.fillRect(rect(), parentColor_ && parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                          : color_);
    }
    // The pressed offset moves the picture and the captions one pixel down and right, and only for
    // a button that takes the focus.
    const int d = (pressed_ && hasFocus_) ? 1 : 0;
    // 2. picture
    if (Image.visible_ && Image.HasPicture()) {
        const QSize ps = Image.PictureSize();
        if (Image.vertCenter_)
            Image.top_ = (h - ps.height()) / 2;
        if (Image.horzCenter_)
            Image.left_ = (w - ps.width()) / 2;
        if (!Image.bitmap_.isNull()) {
            QPixmap pm = Image.bitmap_;
            if (Image.transparent_) {
                // The bottom-left pixel is the transparent colour, as for any transparent bitmap.
                const QImage img = pm.toImage();
                // A transparent bitmap is drawn without the pressed offset and without the
                // disabled look.
                pm.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, img.height() - 1))));
                p.drawPixmap(Image.left_, Image.top_, pm);
            } else {
                p.drawPixmap(Image.left_ + d, Image.top_ + d,
                             (!isEnabled() && hasFocus_) ? QIcon(pm).pixmap(pm.size(), QIcon::Disabled) : pm);
            }
        } else {
            Image.icon_.paint(&p, QRect(QPoint(Image.left_ + d, Image.top_ + d), ps), Qt::AlignCenter,
                              (!isEnabled() && hasFocus_) ? QIcon::Disabled : QIcon::Normal);
        }
    }
    // 3-4. captions
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lh = fm.height();
    const bool hasA = !CaptionA.Caption().empty();
    const bool hasB = !CaptionB.Caption().empty();
    if (captionVertCenter_)
        captionTop_ = CenteredCaptionTop(h, lh, lineSpace_, hasB);
    const int topA = captionTop_;
    int topB;
    if (hasA)
        topB = topA + lh + lineSpace_;
    else
        topB = captionVertCenter_ ? (h - lh) / 2 : captionTop_;
    auto drawLine = [&](const TxPlBtnCaption& c, int top) {
        const QString text = QString::fromStdString(c.Caption());
        if (text.isEmpty())
            return;
        std::vector<QString> chars;
        // The text is split at characters, keeping surrogate pairs together, so even spacing
        // places whole code points.
        for (int i = 0; i < text.size();) {
            const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            chars.push_back(text.mid(i, len));
            i += len;
        }
        using enum TxPlBtnAlignment;
        TxPlBtnAlignment align = c.Alignment();
        if (align == taEven && chars.size() == 1)
            align = taCenter;
        auto put = [&](int dx, int dy, const QColor& colour) {
            p.setPen(colour);
            const int baseline = top + d + dy + fm.ascent();
            switch (align) {
            case taCenter: p.drawText(w / 2 - fm.horizontalAdvance(text) / 2 + d + dx, baseline, text); break;
            case taLeft: p.drawText(c.Left() + 2 + d + dx, baseline, text); break;
            case taRight: p.drawText(w - c.Right() - 2 - fm.horizontalAdvance(text) + d + dx, baseline, text); break;
            case taEven: {
                std::vector<int> widths;
                for (const QString& ch : chars)
                    widths.push_back(fm.horizontalAdvance(ch));
                const std::vector<int> xs = EvenPositions(widths, w, c.Left(), c.Right());
                for (std::size_t i = 0; i < chars.size(); ++i)
                    p.drawText(xs[i] + d + dx, baseline, chars[i]);
                break;
            }
            }
        };
        // A disabled button that takes the focus is drawn embossed: the light copy sits one pixel
        // down and right, with the dark copy over it.
        if (!isEnabled() && hasFocus_) {
            put(1, 1, palette().color(QPalette::Light));
            put(0, 0, palette().color(QPalette::Dark));
        } else {
            put(0, 0, isEnabled() ? palette().color(QPalette::ButtonText)
                                  : palette().color(QPalette::Disabled, QPalette::Text));
        }
    };
    drawLine(CaptionA, topA);
    drawLine(CaptionB, topB);
    // 5. frame
    p.setBrush(Qt::NoBrush);
    switch (style_) {
    case bsNormal:
        // Pressed draws two sunken rectangles. Raised draws light edges top-left, and shadow and
        // dark edges bottom-right.
        if (pressed_) {
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(0, 0, w - 1, h - 1);
            p.setPen(kShadow);
            p.drawRect(1, 1, w - 3, h - 3);
        } else {
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(0, 0, w - 1, 0);
            p.drawLine(0, 0, 0, h - 1);
            p.setPen(palette().color(QPalette::Shadow));
            p.drawLine(0, h - 1, w - 1, h - 1);
            p.drawLine(w - 1, 0, w - 1, h - 1);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(1, h - 2, w - 2, h - 2);
            p.drawLine(w - 2, 1, w - 2, h - 2);
        }
        break;
    case bsFlat: {
        const QColor hi = palette().color(QPalette::Light), lo = palette().color(QPalette::Dark);
        const bool etched = frameType_ == bffEtched;
        // Etched swaps the light and dark pens. Every other frame type draws a light rectangle
        // with dark lines along the right and bottom.
        p.setPen(etched ? lo : hi);
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(etched ? hi : lo);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
        break;
    }
    case bsRoundRect:
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0x75, 0x75, 0x75), 1));
        p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), kCornerRadius / 2.0, kCornerRadius / 2.0);
        break;
    case bsFlatNoFrame:
    case bsRoundRectNoFrame: break;
    }
    // 6. focus mark
    if (QWidget::hasFocus() && hasFocus_) {
        if (roundStyle()) {
            QPen pen(QColor(0x20, 0x20, 0x20), 1, Qt::DotLine);
            pen.setCosmetic(true);
            p.setPen(pen);
            p.drawRoundedRect(QRect(2, 2, w - 5, h - 5), 4, 4);
        } else {
            int extra = 0;
            // A bump frame widens the mark by one pixel and an etched frame narrows it by one. At
            // a width of 75 the normal mark spans x = 3 to 71.
            if (style_ == bsFlat && frameType_ == bffBump)
                extra = 1;
            else if (style_ == bsFlat && frameType_ == bffEtched)
                extra = -1;
            // White combined by exclusive-or, as the window system draws a focus rectangle: it shows
            // on the light gradient as well as on a dark face.
            p.save();
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(3, 3, w - 7 + extra, h - 7 + extra);
            p.restore();
        }
    }
}

void TxPlButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The mask depends on the size, so it is rebuilt.
    applyShape();
    update();
}

void TxPlButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
    else if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        // A reparented button, or one whose palette changed, takes the new parent's window colour
        // when it follows the parent.
        if (parentColor_)
            SetParentColor(true);
    }
}

void TxPlButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Only a button that takes the focus shows Space as pressed. Auto-repeated presses are
    // accepted but change nothing.
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier && hasFocus_ && isEnabled()) {
        event->accept();
        if (!event->isAutoRepeat()) {
            spacePressed_ = true;
            pressed_ = true;
            update();
        }
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // As a dialog key the focused button performs the whole click; otherwise only its handler runs.
        if (DispatchDialogKey(window(), event))
            return;
        // This is reached when DispatchDialogKey declines, for example with Shift, Ctrl or Alt
        // held. Only the handler then runs: there is no silent-abort guard and ModalResult is not
        // handed over.
        if (isEnabled()) {
            event->accept();
            if (OnClick)
                OnClick(this);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TxPlButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pressed_ = false;
        update();
    }
    // Space presses the button down and its release clicks it, as on any push button.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && event->modifiers() == Qt::NoModifier &&
        spacePressed_) {
        spacePressed_ = false;
        event->accept();
        if (isEnabled())
            Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TxPlButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A button without hasFocus_ still shows pressed. It draws the pressed frame but no
        // offset.
        if (hasFocus_)
            setFocus(Qt::MouseFocusReason);
        pressed_ = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TxPlButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool wasPressed = pressed_;
        pressed_ = false;
        update();
        // A release outside the button, or one after leaveEvent has cleared pressed_, clicks
        // nothing.
        if (wasPressed && rect().contains(event->position().toPoint()))
            Click();
        // A left-button release is not passed on to QWidget.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TxPlButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    const QPoint pos = event->position().toPoint();
    // The handler receives the enter position with no modifiers. The repaint follows only while
    // this button holds an explicit mouse grab.
    if (OnMouseEnter)
        OnMouseEnter(this, Qt::NoModifier, pos.x(), pos.y());
    if (QWidget::mouseGrabber() == this)
        update();
}

void TxPlButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The position is taken from the cursor, because a leave event carries none.
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (OnMouseLeave)
        OnMouseLeave(this, Qt::NoModifier, pos.x(), pos.y());
    // Leaving drops the pressed look, so a later release no longer clicks.
    pressed_ = false;
    update();
}

void TxPlButton::focusInEvent(QFocusEvent* event) {
    // With hasFocus_ off, the focus change is swallowed: no entered signal and no repaint.
    if (!hasFocus_)
        return;
    QWidget::focusInEvent(event);
    emit entered();
    update();
}

void TxPlButton::focusOutEvent(QFocusEvent* event) {
    // A Space pressed here and released elsewhere clicks nothing.
    if (spacePressed_) {
        spacePressed_ = false;
        pressed_ = false;
    }
    if (!hasFocus_)
        return;
    QWidget::focusOutEvent(event);
    emit exited();
    update();
}

} // namespace zr
