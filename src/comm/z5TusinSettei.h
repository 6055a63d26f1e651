#pragma once
// TfrmTusinSettei, the communication settings dialog: the communication ID and password of the open
// data set (mode 1), of its cash-book exchange (mode 2), and in the cloud-share modes (5, and 6 for a
// data set carried into a new fiscal year) whether the data set is shared and in which area.
//
// Modes 1 and 2 are opened by form ID through the plug-in host; the cloud-share modes through
// CloudShareSettei, on an instance the data-set selection dialog keeps: it only hides when it closes,
// and the caller reads FNewCloudLine and FCloudSend afterwards.
//
// The values are stored as the dialog closes, before the close checks: a close the operator then
// refuses has already stored them.
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "ui/SDI.h"
#include "ui/uAccInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace Ui { class TfrmTusinSettei; }

namespace zr {

namespace z5AppInfo { struct TAppInfoRec; }

class TfmDataTusin;
class TxEdit;
class TxMaskEdit;
class TxPlButton;
class TxRadioButton;

// Form ID of the plug-in registry.
inline constexpr const char* kTusinSetteiFormID = "XqTusinSettei";
// Registers the dialog under its ID; start-up calls it once.
void RegisterTusinSettei();

namespace tusin {
// A stored ID shown in three groups of four ("abcd-1234-5678"): only a value of exactly twelve
// characters once every blank is removed; anything else shows as no ID.
std::string IdForDisplay(const std::string& Stored);
// An ID edit's text is complete at 14 characters (twelve and the two hyphens) without blanks.
bool IdComplete(const std::string& Text);
// The stored form of an ID edit's text: characters 1-4, 6-9 and 11-14, blanks kept.
std::string IdForStorage(const std::string& Text);
// Caption and manual page of a mode in a connection mode.
struct TSetteiPage {
    const char* Caption;
    const char* Page;
};
TSetteiPage SetteiPageOf(std::int32_t Mode, std::int32_t Connection);
// The cloud analysis service's login page: the setting, else the service host's root over HTTPS.
std::string VelmoraLoginUrl(const z5AppInfo::TAppInfoRec& Info);
} // namespace tusin

// Whether the machine is on the internet; tests put their own in place (platform/service.h).
class IInternetState {
public:
    virtual ~IInternetState() = default;
    virtual bool Connected() = 0;
};
// Qt's network information: disconnected or local only is offline; online, site, unknown or no
// backend at all counts as online (the browser then says what is wrong).
class TNetworkInformationState : public IInternetState {
public:
    bool Connected() override;
};

class TfrmTusinSettei : public TBSDI, public IPluginForm {
    Q_OBJECT
public:
    explicit TfrmTusinSettei(QWidget* parent = nullptr);
    ~TfrmTusinSettei() override;

    // ---- plug-in form ----
    void SetParams(const std::vector<std::string>& Params) override;
    std::int32_t Execute(bool Modal) override;

    // The cloud-share setting of the data set in DataPath: 0 confirmed, 9 cancelled or refused, 1 no
    // folder. Opens the data set for the dialog and closes it again.
    std::int32_t CloudShareSettei(const std::string& DataPath);

    // ---- fields ----
    std::int32_t FSyoriType = 0;
    std::vector<std::string> FParams;
    TFormStyle FormStyle = TFormStyle::fsMDIChild;
    std::string FDataPath;
    std::int32_t FOldCloudLine = 0;
    std::int32_t FCloudLine = 0;
    std::int32_t FNewCloudLine = 0;
    bool FCloudSend = false;
    bool FCancelled = false;
    bool FIdSaved = false;
    std::string FHelpFile;

    // The area list's form is made here; tests adjust it (its pause clock) before it runs.
    std::function<void(TfmDataTusin&)> PrepareAreaList;

    // ---- components ----
    TxMaskEdit* txtConID() const;
    TxEdit* txtConPasswd() const;
    QCheckBox* CheckBox1() const;
    TxPlButton* xURLButton() const;
    TxRadioButton* RadioButton1() const;
    TxRadioButton* RadioButton2() const;
    QLabel* Label5() const;
    TxPlButton* btnKyouyu() const;
    QPlainTextEdit* HintArea() const;
    TxPlButton* ESC() const;
    TxPlButton* F1() const;
    TxPlButton* F12() const;

    // The ID edit's text as the operator sees it, a blank for each empty place ("    -    -    ").
    std::string IdText() const;

    // ---- operations and handlers ----
    void Setup(bool Ready);
    void ESCClick();
    void F1Click(QObject* Sender);
    void txtConIDExit();
    void txtConPasswdExit();
    void btnKyouyuClick();
    void xURLButtonClick();
    bool IsInternetConnected();
    // Approved journal entries in the open data set, on a connection of its own; nothing when that
    // connection failed (reported).
    std::optional<bool> ExistsShoninSiwake();
    bool OpenSetteiData();
    bool CloseSetteiData();

protected:
    void FormClose(TCloseAction& Action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSettei();
    void ArrangeControls();
    void FormCloseQuery();
    // F12: the cloud-share modes' checks, then the close.
    void F12Click();
    void ClearArea();
    std::unique_ptr<Ui::TfrmTusinSettei> ui_;
    bool inExit_ = false;
    // The ID (hyphenated, as the edit shows it) and password as the dialog loaded them, for Esc to put
    // back and for an area to be dropped when the ID changes; the password goes with the dialog.
    std::string FSavedConID;
    std::string FSavedConPasswd;
    // The cloud analysis switch as the settings hold it.
    std::int32_t FTusinCloudKubun = 0;

    // The approved-entry check's own connection.
    fb::Database IBDatabaseDAT;
    fb::Transaction IBTransaction1{IBDatabaseDAT};
    fb::Statement IBSQL3{IBDatabaseDAT, IBTransaction1};
};

} // namespace zr
