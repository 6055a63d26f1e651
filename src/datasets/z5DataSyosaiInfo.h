#pragma once
// TDataSyosaiInfoBox ("データの詳細情報"): the basic information of one catalogue row's data set, read
// from its folder status file, with what the operator may change of the row: the name shown in the data
// list, the update-lock and journal-input-lock switches, clearing a hanging state, and rebuilding the
// database (a backup restored onto itself). The caller fills the fields, calls Setup and Execute, and
// stores the results itself after OK; the rebuild is the only change the dialog makes on its own.
//
// The decisions of LoadInfo are a plain function (syosai::DecideSyosaiInfo); the dialog copies the
// result onto its widgets.
#include "datasets/DataSentakuCompanions.h"
#include "ui/SDI.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TDataSyosaiInfoBox; }
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zr {

class TBackupRestoreThread;
class TCorvelEdit;
class TxAnimeProgressDialog;
class TxPlButton;

namespace syosai {

// What LoadInfo decides from.
struct TSyosaiInput {
    std::int32_t ShareMode = 0;
    TDataListRec Row;
    TDataInfomationRec Info;
    std::int32_t ConnectMode = 0;
    bool NameEditable = true;      // the caller's permission
    std::int32_t OperatorCode = 0; // the operator's code within the group
    bool AllSisetu = false;        // the operator's all-facility right
    bool Composing = false;        // a composition runs in the name field
    std::string ListName;
    std::string DataFolder;
    std::string DataRoot;
    std::string AppTitle;
};

// What the dialog shows.
struct TSyosaiView {
    bool NameEditable = false;
    bool RebuildAllowed = false;
    bool ClearOffered = false;
    std::bitset<16> ProtectedStates;
    bool OkVisible = false;
    bool ClearVisible = false;
    std::string Status, DataPath, DataPathHint;
    std::string Code, DataKbn, Name, Kana, ListName, Nendo, Kikan, Tanto, Bumon, Siten, Siwake;
    std::string F7Caption;
};

TSyosaiView DecideSyosaiInfo(const TSyosaiInput& in);
// The data kind's name of (DATAKBN, CODEKBN); "設定なし" for other pairs.
std::string DataKbnName(std::int32_t DataKbn, std::int32_t CodeKbn);
// The folder with the data root, compared ignoring ASCII case, written "[<AppTitle>のデータ]".
std::string DataPathText(const std::string& Folder, const std::string& DataRoot, const std::string& AppTitle);
// F7's caption: "F7:再構築" while a rebuild is allowed and no composition runs in the name.
std::string F7Caption(bool RebuildAllowed, bool Composing);

} // namespace syosai

class TDataSyosaiInfoBox : public TBSDI, public IDataSyosaiInfoBox {
    Q_OBJECT
public:
    explicit TDataSyosaiInfoBox(QWidget* parent = nullptr);
    ~TDataSyosaiInfoBox() override;

    bool ClearOffered = false;
    bool RebuildAllowed = false;
    TDataInfomationRec Info;
    std::bitset<16> ProtectedStates;

    void Setup(std::int32_t Ready) override;
    std::int32_t Execute() override;
    void LoadInfo();
    void SetHints();
    void SetFKeys();
    bool Rebuild();
    void SetDataLock(bool Lock);
    void btnOKClick();
    void F1Click(TxPlButton* Sender);
    void txtListNameImeStatusChange();

    QLabel* label(const char* name) const;
    QPlainTextEdit* txtDataPath() const;
    TCorvelEdit* txtListName() const;
    QCheckBox* cboxDataUpdateLock() const;
    QCheckBox* cboxDataReadOnly() const;
    QCheckBox* cboxStatusClear() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;
    TxPlButton* FKey(int n) const;

protected:
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    // Runs the rebuild thread and answers its success; a test may make it fail.
    virtual bool RunRebuildThread(TBackupRestoreThread& Thread);

private:
    std::unique_ptr<Ui::TDataSyosaiInfoBox> ui_;
    std::unique_ptr<IDataSentakuInfo> info_;
    TxAnimeProgressDialog* progress_ = nullptr;
    std::int32_t ready_ = 0;
};

} // namespace zr
