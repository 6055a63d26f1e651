#pragma once
// TxPlButton, the framework's owner-drawn push button: vertical gradient face, up to two caption lines,
// an optional bitmap or icon, five frame styles, a pressed state and a focus mark. Function-key bars
// ("F12:閉じる") and the OK and cancel buttons of the dialogs are made of it. A click hands the
// button's ModalResult to its form before OnClick runs, so a handler may still take it back.
#include "platform/uiservice.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace zr {

class TxPlButton;

enum TxPlButtonStyle : std::uint8_t { bsNormal, bsFlat, bsFlatNoFrame, bsRoundRect, bsRoundRectNoFrame };
enum TxPlBtnFrameType : std::uint8_t { bffFlat, bffEtched, bffBump };
// Scoped: the report's alignment (print/Quillmar.h) has a taCenter of its own with another value.
enum class TxPlBtnAlignment : std::uint8_t { taCenter, taLeft, taRight, taEven };

// One caption line; every setter repaints the button on a change.
class TxPlBtnCaption {
public:
    explicit TxPlBtnCaption(TxPlButton* owner) : owner_(owner) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& v);
    TxPlBtnAlignment Alignment() const { return alignment_; }
    void SetAlignment(TxPlBtnAlignment v);
    int Left() const { return left_; }
    void SetLeft(int v);
    int Right() const { return right_; }
    void SetRight(int v);
    void Assign(const TxPlBtnCaption& other);

private:
    TxPlButton* owner_;
    std::string caption_;
    TxPlBtnAlignment alignment_ = TxPlBtnAlignment::taCenter;
    int left_ = 0;
    int right_ = 0;
};

// The picture part: a bitmap or an icon, nothing else.
class TxPlBtnImage {
public:
    explicit TxPlBtnImage(TxPlButton* owner) : owner_(owner) {}
    bool HasPicture() const { return !bitmap_.isNull() || !icon_.isNull(); }
    QSize PictureSize() const;
    const QPixmap& Bitmap() const { return bitmap_; }
    const QIcon& Icon() const { return icon_; }
    void SetBitmap(const QPixmap& bitmap);
    void SetIcon(const QIcon& icon, QSize size);
    void ClearPicture();
    // Loads a picture file; only a bitmap (BMP) or an icon (ICO) is taken, any other graphic leaves the
    // picture empty. True when a picture was taken.
    bool LoadFromFile(const std::string& path);

    int Left() const { return left_; }
    void SetLeft(int v);        // turns HorzCenter off
    int Top() const { return top_; }
    void SetTop(int v);         // turns VertCenter off
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool TransParent() const { return transparent_; }
    void SetTransParent(bool v);
    bool VertCenter() const { return vertCenter_; }
    void SetVertCenter(bool v); // turning it off waits for the next repaint
    bool HorzCenter() const { return horzCenter_; }
    void SetHorzCenter(bool v);
    void Assign(const TxPlBtnImage& other);

private:
    friend class TxPlButton;
    TxPlButton* owner_;
    QPixmap bitmap_;
    QIcon icon_;
    QSize iconSize_;
    int left_ = 10;
    int top_ = 0;
    bool visible_ = true;
    bool transparent_ = false;
    bool vertCenter_ = true;
    bool horzCenter_ = false;
};

class TxPlButton : public QWidget {
    Q_OBJECT
public:
    explicit TxPlButton(QWidget* parent = nullptr);
    ~TxPlButton() override;

    using NotifyEvent = std::function<void(QObject* Sender)>;
    using MouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
    NotifyEvent OnClick;
    MouseMoveEvent OnMouseEnter;
    MouseMoveEvent OnMouseLeave;

    TxPlBtnCaption CaptionA{this};
    TxPlBtnCaption CaptionB{this};
    TxPlBtnImage Image{this};

    TxPlButtonStyle ButtonStyle() const { return style_; }
    void SetButtonStyle(TxPlButtonStyle v);
    bool Cancel = false;          // Esc presses the button
    int ModalResult = mrNone;     // handed to the form on a click
    bool Gradation() const { return gradation_; }
    void SetGradation(bool v);
    QColor GradBeginColor() const { return gradBegin_; }
    void SetGradBeginColor(QColor v);
    QColor GradEndColor() const { return gradEnd_; }
    void SetGradEndColor(QColor v);
    bool HasFocus() const { return hasFocus_; }
    void SetHasFocus(bool v);
    int CaptionLineSpace() const { return lineSpace_; }
    void SetCaptionLineSpace(int v);
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int v);    // turns CaptionVertCenter off
    bool CaptionVertCenter() const { return captionVertCenter_; }
    void SetCaptionVertCenter(bool v);
    TxPlBtnFrameType FlatFrameType() const { return frameType_; }
    void SetFlatFrameType(TxPlBtnFrameType v);
    // Without Gradation the face is filled with this colour.
    QColor Color() const { return color_; }
    void SetColor(QColor v);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    bool Pressed() const { return pressed_; }

    // The click: the pressed state ends, the form's pending modal result becomes ModalResult (also 0),
    // OnClick runs, and a modal form whose pending result is still not 0 ends with it.
    void Click();

    // Dialog keys of a window: Esc presses a visible, enabled button of that window whose Cancel is set;
    // Enter presses the focused button. Only buttons with HasFocus answer, and only with no Shift, Ctrl
    // or Alt held. True when a button took the key.
    static bool DispatchDialogKey(QWidget* window, QKeyEvent* event);

    // Painting arithmetic, kept apart so it can be checked without pixels.
    // Colour of pixel row y of a face `height` rows high.
    static QColor GradientColor(int y, int height, QColor begin, QColor end);
    // Left x of each character of a caption spread evenly ("taEven") between left + 2 and
    // width − right − 2, given each character's width.
    static std::vector<int> EvenPositions(const std::vector<int>& charWidths, int width, int left, int right);
    // Top of the first caption line when centred.
    static int CenteredCaptionTop(int height, int lineHeight, int lineSpace, bool secondLine);

    void Changed() { update(); }

signals:
    // OnEnter and OnExit: raised only while HasFocus is set.
    void entered();
    void exited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyShape();
    void paintFace(QPainter& p);
    bool roundStyle() const { return style_ == bsRoundRect || style_ == bsRoundRectNoFrame; }

    TxPlButtonStyle style_ = bsNormal;
    bool gradation_ = true;
    QColor gradBegin_{0xFF, 0xFF, 0xFF};
    QColor gradEnd_{0xC0, 0xC0, 0xC0};
    bool hasFocus_ = true;
    int lineSpace_ = 4;
    int captionTop_ = 0;
    bool captionVertCenter_ = true;
    TxPlBtnFrameType frameType_ = bffFlat;
    QColor color_;
    bool parentColor_ = false;
    bool pressed_ = false;
    bool spacePressed_ = false;
    bool captionFromName_ = true; // the first caption follows the component name until set
    friend class TxPlBtnCaption;
};

} // namespace zr
