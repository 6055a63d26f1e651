#pragma once
// TfmDataTusin, the data communication form: every exchange with the membership service and its relay
// server runs through it. One class serves three families of operations chosen by the operation kind
// FSyoriType: the relay-server list (send, receive, server check), the automatic cash-book and master
// exchange, and the cloud-share operations that other dialogs call directly.
//
// This unit holds the form itself: resource, fields, parameters, creation, showing, closing, keys, the
// helpers that connect, disconnect and mark the data set, the pause between visible steps, the request
// client it owns, and (z5DataTusinDb.cpp) the values it reads and writes on its own connection to a
// data set that the data module may not be holding.
//
// Long steps run through tusin::RunBlocking and pauses through the form's Clock (z5DataTusinSteps.h).
#include "comm/TusinRequestClient.h"
#include "comm/xPzConv.h"
#include "comm/z5DataTusinCashBookRules.h"
#include "comm/z5DataTusinReceiveRun.h"
#include "comm/z5DataTusinSteps.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "data/uDataSetWrite.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "ui/SDI.h"
#include "ui/uAccInterface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace Ui { class TfmDataTusin; }
namespace zr::net { class Transports; }

namespace zr {

class TBackupRestoreThread;
class TDataInfomation;
class TfmWaitMess;
class TPerfectGrid;
class TxAnimeProgressDialog;
class TxPlButton;

// Form ID of the plug-in registry.
inline constexpr const char* kDataTusinFormID = "XqDataTusin";
// Registers the form under its ID; start-up calls it once.
void RegisterDataTusin();

// Whether the data set's journals hold an approved entry (the cash-book exchange refuses such data);
// read in its own transaction on the given statement.
bool AnyApprovedJournal(fb::Transaction& transaction, fb::Statement& statement);

class TfmDataTusin : public TBSDI, public IPluginForm {
    Q_OBJECT
public:
    explicit TfmDataTusin(QWidget* parent = nullptr);
    ~TfmDataTusin() override;

    // ---- plug-in form ----
    void SetParams(const std::vector<std::string>& Params) override;
    std::int32_t Execute(bool Modal) override;

    // ---- fields ----
    std::int32_t FSyoriType = 0;
    std::vector<std::string> FParams;
    TFormStyle FormStyle = TFormStyle::fsMDIChild;
    std::string FTargetFolder;
    std::string FWaitCaption;
    std::string FBackupFileName;
    bool FAutoMode = false;
    std::int32_t FCloudKind = 0;
    std::string FTitleWord;
    bool FCloseDisconnect = false;
    bool FReceiveDone = false;
    std::int32_t FWaitCount = 0;
    TDateTime FWaitUntil = 0;
    std::string FReceiveFolder;
    std::array<std::int32_t, 3> FDataVersion{};   // major, minor1, minor2
    TDataSentakuRecArray FDataRows;
    // The archiver is linked in: it is always there.
    bool FArchiverLoaded = true;
    std::string FHelpFile;                         // manual page of the current kind (F1)
    std::int32_t FSetupValue = 0;                  // what SetupMode was given
    // The combined-data kind and count between ReadCombinedDataKind and WriteCombinedDataKind.
    std::string FGassanKbn;
    std::string FGassanCount;

    // The membership service's client: the area table, the relay values and the server's last time
    // (FAreaTable, FRelayHost, FRelayPassword, FSendTimeFull, FAreaUseTime) live in it.
    tusin::TTusinRequestClient& Client() { return *client_; }

    // The form's own connection to the operation's data set.
    fb::Database IBDatabaseDAT;

    // Every pause between and inside the steps; tests put a recording clock in its place.
    std::unique_ptr<tusin::TStepClock> Clock;
    // The network clients of the transfers: the worker's over the real ones unless a test scripts them.
    net::Transports* Transports = nullptr;

    // ---- components ----
    TPerfectGrid* PerfectGrid1() const;
    QLabel* Label1() const;
    QPlainTextEdit* HintArea() const;
    TxPlButton* ESC() const;
    TxPlButton* FKey(int N) const;   // F1 .. F8, F12
    TxAnimeProgressDialog* xAnimeProgressDialog1 = nullptr;

    // ---- the area list (z5DataTusinAreaList.cpp) ----
    // Loads the server information with the wait window and fills the list (kinds 1, 2, 25, 26).
    void RefreshServerInfo();
    // Lays out and fills the list from the area table.
    void FillAreaGrid();
    // The list's rows, headers and column widths for the current kind (part of FillAreaGrid).
    void LayoutAreaGrid();
    void PerfectGrid1CellGotFocus(int Row, int Col);
    void PerfectGrid1CellLostFocus(int Row, int Col);
    // The choice of the cloud-share list, for the caller once the list has closed.
    bool AreaSelected() const { return FAreaSelected; }
    std::int32_t SelectedArea() const { return FSelectedArea; }
    const std::string& SelectedAreaName() const { return FSelectedAreaName; }
    const std::string& SelectedAreaState() const { return FSelectedAreaState; }

    // ---- deletion of server data (z5DataTusinDelete.cpp) ----
    // The selected row's area of the relay or cloud-share list.
    void DeleteServerData();
    // Cash-book folder "01", "02" or "03" of row 0, 1 or 2.
    void DeleteCashBookData(int Row);

    // ---- handlers ----
    void FormCloseQuery(bool& CanClose);
    void ESCClick(QObject* Sender);
    void F1Click(QObject* Sender);
    void CMFocusChanged();

    // ---- helpers of the operations ----
    void SetupMode(std::int32_t Value);
    bool ConnectDataSet(bool Keep);
    bool DisconnectDataSet();
    void PutDataStatus(const std::string& Folder, byte Status);
    void WaitBetweenSteps();
    void SetKeyCaptions();
    // The data folder of the operation: the selected one below kind 20, the target folder from 20 on.
    std::string OperationFolder() const;

    // ---- requests (the client's, with the form's values) ----
    bool GetServerInfo();
    static std::string EscapeParam(std::string_view Text) { return tusin::EscapeParam(Text); }
    bool SetCloudShareFlag(int Area, int Share);
    bool CheckCloudStart();
    // The client's context from AccInf, the system settings and the form's fields.
    void FillRequestContext();

    // ---- the data-set transfer ----
    // Each returns true when the transfer failed or was refused, after its own messages.
    bool SendData();      // z5DataTusinSend.cpp
    // The send's backup of the operation's data set into the send work folder, with the backup
    // information trailer; true when the backup file was written (z5DataTusinSendBackup.cpp).
    bool BackupForSend(bool ShowError);
    // The send work folder "ComS" in the process's private work folder.
    static std::string SendWorkFolder();
    bool ReceiveData();   // z5DataTusinReceive.cpp
    // The cash-book row 0, 1 or 2 received from its relay folder and imported into the open data set;
    // true when it was imported (z5DataTusinReceive.cpp).
    bool ReceiveCashBook(std::int32_t Row);
    // The cash-book receive of kind 4, 6 or 10 after the server information: the row, the checks, the
    // receive and the deletion of the received row (z5DataTusinCashBook.cpp).
    std::int32_t CashBookReceive(int Kind);
    // The open data set sent into the cash-book folder of the operation kind (3, 5, 7, 9), with the
    // cash journal entries marked by TCashBookSender; true when the send went through
    // (z5DataTusinSend.cpp).
    bool SendCashBook();
    // The cash-book sends of kinds 3, 7 and 9 and the master send of kind 5 after the server
    // information; the comparison of cash-book row 0 to 2 with the open data set: -1 not confirmed,
    // 1 confirmed, 2 nothing differs (z5DataTusinCashSend.cpp).
    std::int32_t CashBookSend(int Kind);
    std::int32_t MasterSend();
    std::int32_t CompareRelayData(int Row);
    bool RowHoldsData(int Row);
    // The receive's questions for area 1 to 10: true when it may start (z5DataTusinReceive.cpp).
    bool MayReceive(int Area);
    // The receive's restore and catalogue steps (z5DataTusinRestore.cpp) and the comparison of the
    // received data with the data in use (z5DataTusinCompare.cpp).
    bool RestoreReceived(bool ShowError);
    std::int32_t GetDataListRecord();
    void UpdateDataListRecord(std::int32_t Index);
    bool CheckDataDifference(const std::string& Word, const TDataInfomationRec& Source,
                             const TDataInfomationRec& Target);
    bool CompareRestoredData(const std::string& Word, const std::string& Host, const std::string& TargetFolder,
                             const std::string& SourceFolder);
    bool CompareDataInfo(const std::string& Word, const TDataInfomationRec& Source, const std::string& TargetFolder);
    // The data set in use as it was before the receive touched it (database and status file copied
    // beside it under a work name, its catalogue row remembered) until the receive ends: put back when a
    // step fails, removed when the receive succeeds.
    std::string FKeptDatabase;
    bool OwnDataSet(const std::string& Folder);
    bool KeepDataSet(const std::string& Folder);
    void DropKeptDatabase();
    bool PutBackKeptDatabase();

    // ---- cloud-share operations (z5DataTusinCloudShare.cpp); 0 done, 1 not ----
    std::int32_t CloudShareSend(const std::string& Folder, const std::string& WaitCaption, bool Auto);
    // 5 and 6 in the quiet call only.
    std::int32_t CloudShareReceive(const std::string& Folder, bool Auto, bool Quiet);
    std::int32_t CloudShareReceiveKyoyu(const std::string& Folder, bool Auto);
    std::int32_t CloudShareRelease(const std::string& Folder);
    // The cloud-share area list (kinds 25 and 26): 0 once the list was shown, 1 when it was not.
    std::int32_t CloudShareAreaSelect(const std::string& Folder);
    std::int32_t CloudShareAreaSelectNextYear(const std::string& Folder);
    // The transfers these operations run (true: failed or refused); tests put other steps in their place.
    std::function<bool()> SendStep = [this] { return SendData(); };
    std::function<bool()> ReceiveStep = [this] { return ReceiveData(); };
    // The authentication window (a TfmWaitMess2) while it exists.
    QPointer<QDialog> FAuthWindow;
    void ShowAuthWindow();
    void ShowAuthWindowDone();
    void FreeAuthWindow();

    // ---- values on the form's own connection (z5DataTusinDb.cpp) ----
    std::int32_t ReadCombinedDataKind();
    std::int32_t WriteCombinedDataKind();
    bool HasApprovedJournals();
    bool CheckDataVersion(bool ReadOnly);
    bool UpdateCloudTime(TDateTime Time);
    bool CheckCloudShareID();
    static std::string GetVersionText(int Major, int Minor);
    // The cloud analysis upload for the selected area (row + 1); its network steps run through
    // RunBlocking so the windows keep painting. True on status "000".
    bool UploadCloudAnalysis();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;

private:
    // ---- the form's own state ----
    bool FRefreshOnActivate = false;
    TDateTime FWaitNow = 0;
    std::int32_t FCashRow = 0;
    bool FMasterReceive = false;
    bool FLoaderFailed = false;
    bool FAreaSelected = false;
    std::int32_t FSelectedArea = 0;
    std::string FSelectedAreaName;
    std::string FSelectedAreaState;
    std::unique_ptr<TBackupRestoreThread> FBackupThread;
    std::unique_ptr<TDataInfomation> FDataInfo;
    TMessageInfoRec FMessageInfo;                  // the framework message box of the comparison
    std::vector<std::string> FDetailLines;
    TxPzConv PzConv1;
    // The rest of the form's own connection to the operation's data set (IBDatabaseDAT above).
    fb::Transaction IBTransaction1{IBDatabaseDAT};
    fb::Statement IBSQL3{IBDatabaseDAT, IBTransaction1};
    // The kept data set of a receive (FKeptDatabase above).
    std::string FKeptStatusFile;
    std::optional<TDataSentakuRec> FKeptRow;
    // Set once the restore began to replace the kept data set.
    bool FKeptReplaced = false;
    // The receive owns the data set from before it is kept until it ends (data/uDataSetWrite.h);
    // false when another process owns it.
    std::unique_ptr<TDataSetWrite> FDataSetOwner;

    void PrepareGrid();
    // A receive run of the form's transfer with its wait window and its host (z5DataTusinReceive.cpp).
    tusin::TReceiveFailure RunReceive(tusin::TReceiveJob Job, tusin::TProgressSink& Wait, tusin::IReceiveHost& Host);
    // The comparison window of a cash-book receive laid out by `Layout` (z5DataTusinCashBook.cpp).
    int ShowCashReceiveWindow(const std::string& Title1, const tusin::THikakuLayout& Layout, bool Refusal,
                              const tusin::TAreaRow& Row);
    // Execute (z5DataTusinExecute.cpp): the checks and steps of the automatic kinds, the modal list of
    // kinds 1, 2 and 8, the end of a call, and F12 of kinds 1 and 2.
    std::int32_t ExecuteSteps(bool Modal, bool& Ended);
    std::int32_t ExecuteModal(bool Modal);
    void ExecuteEnd();
    void NarrowForServerCheck();
    void TransferFromList();
    // The wait window of the checks before the server information (step boxes 2 and 3).
    void OpenCheckWindow(const char* Box3);
    void CheckWindowAsksServer(const char* Box3);
    std::unique_ptr<TfmWaitMess> FWaitMess;
    // The list's keys (z5DataTusinAreaList.cpp): F4 release, F12 choice of a cloud-share area.
    void ReleaseArea();
    void ChooseArea();
    std::int32_t ShowAreaList(int Kind, const std::string& Folder);
    // The deletion's request with the progress dialog; the code, or nothing when it did not reach the
    // service (after the message in both failures).
    bool RunDeletion(const std::function<tusin::TRequestReply()>& Request);
    // Opens the own connection to the operation's data set; false after the error was reported.
    bool ConnectOwnDatabase();
    // The steps of RestoreReceived (z5DataTusinRestore.cpp): the checks and the copy the restore works
    // on, the comparison (true: go on), the restore itself, the catalogue row of the restored data set.
    tusin::TRestoreFailure PrepareRestore(const std::string& Copy);
    bool CompareReceived(const std::string& Copy, TBackupRestoreThread& Info, bool& HasInfo);
    bool RestoreCopy(const std::string& Copy, std::int32_t UseMyNumber, std::string& StatusFolder);
    bool WriteRestoredRow();
    void EndSystemTransaction();

    std::unique_ptr<Ui::TfmDataTusin> ui_;
    std::unique_ptr<tusin::TTusinRequestClient> client_;
};

} // namespace zr
