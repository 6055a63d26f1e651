#pragma once
// TfmWebMenuL, the list of the other operators logged on to the system database, opened by the ID
// "WebMenuL" before a version upgrade: while anyone else works the upgrade waits. The form reads the
// logon list when it is created; with nobody else logged on it closes as soon as it shows.
#include "ui/SDI.h"
#include "ui/uAccInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfmWebMenuL;
}

namespace zr {

class TPerfectGrid;
class TxPlButton;

inline constexpr const char* kWebMenuLFormID = "WebMenuL";

// One listed logon.
struct TLoginUserR {
    std::int32_t OperatorCode = 0;
    std::int32_t GroupID = 0;
    std::string OpName;
};

class TfmWebMenuL : public TBSDI, public IPluginForm {
    Q_OBJECT
public:
    // The most other logons the list holds.
    static constexpr int kMaxLogons = 99;

    explicit TfmWebMenuL(QWidget* parent = nullptr);
    ~TfmWebMenuL() override;

    // IPluginForm: modal, the list is shown and the answer is 1 when others are logged on, else 0;
    // modeless, the form shows itself and answers 1.
    std::int32_t Execute(bool Modal) override;
    void SetParams(const std::vector<std::string>& Params) override;

    virtual void Setup();
    // Reads the other logons and their operators' names; true when at least one was found. A database
    // error is logged by the reporter and passed on.
    bool fnDBConect_OP();

    // Entries 1 .. Count() are used; entry 0 stays empty.
    const std::vector<TLoginUserR>& LoginUsers() const { return users_; }
    int Count() const { return count_; }
    std::int32_t SyoriType() const { return syoriType_; }
    TFormStyle FormStyle() const { return formStyle_; }
    const std::vector<std::string>& Params() const { return params_; }

protected:
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    void F1Click(QObject* Sender);
    TPerfectGrid& Grid() const { return *grid_; }

    std::unique_ptr<Ui::TfmWebMenuL> ui_;
    TPerfectGrid* grid_ = nullptr;
    std::vector<TLoginUserR> users_;
    int count_ = 0;
    bool nobodyElse_ = false;
    std::vector<std::string> params_;
    std::int32_t syoriType_ = 0;
    TFormStyle formStyle_ = TFormStyle::fsMDIChild;
};

// Registers the form under "WebMenuL".
void RegisterWebMenuL();

} // namespace zr
