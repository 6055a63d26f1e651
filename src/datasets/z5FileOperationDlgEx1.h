#pragma once
// TFileOperationBoxEx1, the location dialog with a choice between the chosen place (btnSelect1) and
// the program's default place (btnSelect2); the restore of a data set uses it in folder kind 2. With
// the second choice the place controls are disabled, OK gives SourceChoice 2 at once and no history
// is written.
#include "datasets/z5FileOperationDlg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TFileOperationBoxEx1; }

namespace zr {

class TFileOperationBoxEx1 : public TFileOperationBox {
    Q_OBJECT
public:
    // SourceChoice.
    enum : std::int32_t { scChosenPlace = 1, scDefaultPlace = 2 };

    explicit TFileOperationBoxEx1(QWidget* parent = nullptr);
    ~TFileOperationBoxEx1() override;

    // ---- out ----
    std::int32_t SourceChoice = scChosenPlace;

    void Setup(std::int32_t Ready) override;
    void ShowOptions() override;
    void SetHints() override;

    void SetSelect1Caption(const std::string& Text);
    void SetSelect2Caption(const std::string& Text);
    // Checks btnSelect1 (1) or btnSelect2 (2) and enables the place controls accordingly.
    void SetChoice(std::int32_t Choice);

    // The place controls are enabled exactly while btnSelect1 is checked.
    void btnSelect1Click();
    void btnOKClick() override;

private:
    std::unique_ptr<Ui::TFileOperationBoxEx1> ex_;
};

} // namespace zr
