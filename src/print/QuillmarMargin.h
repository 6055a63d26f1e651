#pragma once
// The margin dialog of the preview: shifts the printout up/down and left/right (1/10 mm, -100..100)
// and corrects the vertical and horizontal spacing (1/10 %, -50..50). After OK the four values hold
// the two shifts and the two spacing ratios (1000 plus the correction).
#include <QDialog>

#include <memory>

namespace Ui { class Tfmyohaku; }

namespace zr {

class TEditQuillmar;
class TUpDown;

class Tfmyohaku : public QDialog {
    Q_OBJECT
public:
    explicit Tfmyohaku(QWidget* owner = nullptr);
    ~Tfmyohaku() override;

    void SetTopShift(int value);
    void SetLeftShift(int value);
    // Ratios in 1/10 %, 1000 = 100 %.
    void SetVerticalSpacing(int value);
    void SetHorizontalSpacing(int value);

    int TopShift() const { return topShift_; }
    int LeftShift() const { return leftShift_; }
    int VerticalSpacing() const { return verticalSpacing_; }
    int HorizontalSpacing() const { return horizontalSpacing_; }

    // The spacing group shown (dialog height 320) or hidden (220), as the preview decides.
    void SetSpacingVisible(bool visible);

    // The four edits, by their meaning.
    TEditQuillmar* TopEdit() const { return top_; }
    TEditQuillmar* LeftEdit() const { return left_; }
    TEditQuillmar* VerticalEdit() const { return vertical_; }
    TEditQuillmar* HorizontalEdit() const { return horizontal_; }

    void ED_TOPExit(TEditQuillmar* edit);
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TEditQuillmar* makeEdit(QWidget* group, int left, int top, TUpDown* upDown, const char* name);

    std::unique_ptr<Ui::Tfmyohaku> ui_;
    TEditQuillmar* top_ = nullptr;
    TEditQuillmar* left_ = nullptr;
    TEditQuillmar* vertical_ = nullptr;
    TEditQuillmar* horizontal_ = nullptr;
    int topShift_ = 0;
    int leftShift_ = 0;
    int verticalSpacing_ = 0;
    int horizontalSpacing_ = 0;
};

} // namespace zr
