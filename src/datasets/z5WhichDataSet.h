#pragma once
// TWhichDataSetBox ("データの持ち出し／持ち帰り"): in client/server work, asks whether the highlighted
// data set is to be taken out to this computer or whether data taken out earlier has been brought back.
// The take-out worker sets Choice and TakenOut, calls Setup(1), shows it modally and reads Choice after
// OK. Only the OK button (clicked, or Enter while it has the focus) confirms: F12 does not.
#include "ui/SDI.h"

#include <cstdint>
#include <memory>

namespace Ui { class TWhichDataSetBox; }

namespace zr {

class TWhichDataSetBox : public TBSDI {
    Q_OBJECT
public:
    enum : std::int32_t { chTakeOut = 0, chBringBack = 1 };

    explicit TWhichDataSetBox(QWidget* parent = nullptr);
    ~TWhichDataSetBox() override;

    std::int32_t Choice = chTakeOut;   // in/out
    std::int32_t TakenOut = 0;         // 1: the row is already taken out

    void Setup(std::int32_t Ready);
    void btnOKClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    void SetHints();
    std::unique_ptr<Ui::TWhichDataSetBox> ui_;
    std::int32_t Ready_ = 0;
};

} // namespace zr
