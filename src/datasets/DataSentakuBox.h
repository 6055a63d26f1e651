#pragma once
// TDataSentakuBox, the data-set selection dialog ("データ選択"): it lists the catalogue of the
// current data place with the members of combined data sets under their entries, filters and sorts
// it, and lets the operator choose a data set (or an empty place) for the program that opened it by
// the plug-in ID "XqDataSenkaku". The result goes into the system settings (selected data folder and
// catalogue folder, or the "PATH1=…\rPATH2=…" result text), the modal result says how it ended.
//
// The dialog holds its companions (search conditions dialog, message box, catalogue control, and the
// ones of DataSentakuCompanions.h) from creation to destruction. The handlers keep the names the rest of
// the data-set screens use, so that its actions (DataSentakuBoxActions.h) can call them. The key bar, the search filter and the
// choose key's refusals are decided by the plain functions of DataSentakuRules.h; the dialog only hands
// them its state and applies their answers.
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/SentakuListBox.h"
#include "ui/uAccInterface.h"

#include <QPixmap>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class QWidget;

namespace Ui { class TDataSentakuBox; }

namespace zr {

class TCloudShareIO;
class TDataListKensakuBox;
class TMessageBox;
class TPerfectGrid;
class TxAnimeProgressDialog;
class TxComboBox;
class TxEdit;
class TxPlButton;

// The collation box of a paste or restore (both selection dialogs): the difference Lines and the agree
// box; true when the operator agreed and pressed OK.
bool AskCollationAgreement(const std::string& Operation, const std::vector<std::string>& Lines);

// Registers the dialog under "XqDataSenkaku"; the program calls it once at start-up.
void RegisterDataSentakuBox();
inline constexpr const char* kDataSentakuFormID = "XqDataSenkaku";

// Grid columns of the data list (column -1 is the hidden row header holding REC).
namespace sentakucol {
inline constexpr int No = 0, Code = 1, Cloud = 2, Name = 3, Nendo = 4, Kikan = 5, Folder = 6, Version = 7,
                     LockMark = 8, KyoyuMark = 9, DataLock = 10, Kyoyu = 11, VersionNo = 12, DbUpdate = 13,
                     Gassan = 14, EntryIndex = 15, ChildIndex = 16, DataStatus = 17, CloudFlag = 18,
                     ReadOnly = 19, Count = 20;
}

// What one grid row shows: an entry of DataList, or one member row of that entry.
struct TSentakuRowRef {
    std::int32_t Entry = -1;    // index into DataList; -1 when the row shows no record
    std::int32_t Member = -1;   // index into the entry's CHILDLIST; -1 for the entry's own row
};

class TDataSentakuBox : public TSentakuListBox, public IPluginForm {
    Q_OBJECT
public:
    explicit TDataSentakuBox(QWidget* parent = nullptr);
    ~TDataSentakuBox() override;   // FormDestroy

    // ---- entry state ----
    std::vector<std::string> Params;
    byte ModalStart = 0;
    byte SyoriType = 0;                  // 0..5
    TDataKensakuRec JyokenParam;         // conditions given by the parameters
    std::int32_t OnlySAMode = 0;         // SyoriType 5: 0 bring back ("Backup"), 1 take out ("Restore")
    std::string OnlySABackupPath;
    std::int32_t SavedKyoyuAuto = 0;
    TFormStyle FormStyle = TFormStyle::fsMDIChild;

    // ---- list state ----
    TDataSentakuRecArray DataList;
    TDataListArray ChildList;
    TDataSentakuRecDispArray DispList;
    std::vector<TSentakuRowRef> RowRefs;   // one per grid row, kept in step with the grid by FillGrid
    TDataKensakuRec JyokenUser;
    TDataKensakuRec JyokenList;
    std::int32_t SortCol = -1;
    byte SortDesc = 0;
    std::int32_t DataPlaceNo = 0;
    std::string DataPlacePath;
    std::string PrevDataPath;
    std::string ResultPath;
    std::string ResultPasName;
    std::int32_t GridRow = 0;
    std::int32_t DispIndex = 0;
    std::int32_t KeyBarState = 0;        // 0 no usable row, 1 a row is current, 2 a paste is pending
    byte CopyPending = 0;
    std::string CopySourcePath;
    std::int32_t CopySourceIndex = -1;   // entry index of the copy source
    TDataListRec CopySourceRec;          // the copy source's record
    byte LocateOnShow = 1;
    byte NoCloseConfirm = 0;
    std::string IncSerchText;
    std::int32_t SearchTag = 0;          // the search button's tag: 1 while conditions are applied
    TDataInfomationRec DataInfoRec;      // the information last read by a status check

    // ---- components ----
    QToolButton* btnKyoyuDataDown = nullptr;
    QToolButton* btnKyoyuDataUp = nullptr;
    QToolButton* btnCloudShare = nullptr;
    QWidget* pnlDataMan = nullptr;
    QLabel* Label1 = nullptr;
    TxComboBox* cmbDataMan = nullptr;
    QToolButton* btnDataMan = nullptr;
    QCheckBox* cboxKyoyuDataAuto = nullptr;
    QWidget* pnlUpper = nullptr;
    QWidget* pnlGrid = nullptr;
    std::array<QPixmap, 3> ImageList1;   // blank, lock mark, shared-data mark
    std::array<QPixmap, 2> ImageList3;   // no cloud share, cloud share

    // ---- companions ----
    std::unique_ptr<TDataListKensakuBox> KensakuBox;
    std::unique_ptr<TMessageBox> MessageBox;
    std::vector<std::string> MessageLines;
    std::unique_ptr<IDataSyosaiInfoBox> SyosaiInfoBox;
    std::unique_ptr<IDbUpdateCheck> DbUpdateBox;
    std::unique_ptr<TDataSentakuListCtl> DataListCtl;
    std::unique_ptr<IDataSentakuInfo> DataInfo;
    std::unique_ptr<IServerSentakuBox> ServerSentakuBox;
    std::unique_ptr<IDataPlaceBox> DataPlaceBox;
    std::unique_ptr<IDataTusin> DataTusin;
    std::unique_ptr<ITusinSettei> TusinSettei;   // made on first use of the cloud button
    std::unique_ptr<IDataSentakuActions> Actions;
    // The cloud-share line reader of the paste and restore actions: made last, on the data module's
    // data-set connection (none without the data module).
    std::unique_ptr<TCloudShareIO> CloudShareIO;

    // ---- plug-in form ----
    void SetParams(const std::vector<std::string>& Params) override;
    std::int32_t Execute(bool Modal) override;
    void SetSyoriType(std::int32_t Value);   // above 5: the range error
    void PrepareSyoriType(bool Modal);

    // ---- life cycle and list display ----
    bool CreationComplete() const { return InitOK; }
    void InitDataList();
    std::int32_t LoadDataList();
    void FilterDataList();
    void FillGrid(std::int32_t Index);
    void SetGridRow(std::int32_t Row, const TDataListRec& Rec);
    void LocateSelectedData();
    // The row's colour and font while it is current (Got) or after (Lost).
    void SetFocusRowColor(std::int32_t Row, bool Got);
    // FormCloseQuery: false refuses the close (the modal result may change on the way).
    bool FormCloseQuery(int& Result);

    // ---- key bar and hints ----
    void SetFKeyCaptions();
    void SetHints();
    // Whether the grid counts as the active control for the key bar (it has or last had the focus).
    bool GridIsActive() const;

    // ---- row helpers ----
    TDataListRec GetRowDataListRec(std::int32_t Row) const;
    // The record in DataList that a row shows (the entry, or the member in its CHILDLIST); nullptr when
    // the row shows none.
    TDataListRec* RowRecord(std::int32_t Row);
    // The row's reference; nullptr for a row outside the grid or one that shows no record.
    const TSentakuRowRef* RowRef(std::int32_t Row) const;
    std::string GetRowDataPath(std::int32_t Row) const;
    std::int32_t GetParentRow(std::int32_t Row) const;
    std::int32_t GetKyoyuState(std::int32_t Source, std::int32_t Index) const;
    std::int32_t GetDispIndex(std::int32_t Row) const;
    std::int32_t CheckDbUpdateMark(std::int32_t Row, std::int32_t Ask);
    void NumberChildRows(std::int32_t Row);
    void SetDataStatus(const std::string& Folder, std::int32_t Status);
    std::int32_t CheckDataStatus(const std::string& Folder, bool ReportMissing, bool ReportState);
    void SelectDataListRow(std::int32_t TopRow, const TDataListRec& Rec);
    void RebuildBunsanRows(std::int32_t Row);
    void ResetChildRows(std::int32_t Row, std::int32_t All);
    void CopyChildRows(std::int32_t Row);
    void SetGassanSetting(std::int32_t Row);
    void WriteGassanSetting(std::int32_t Row, byte Kind, std::int32_t Count);
    void SetKyoyuLock(std::int32_t Value, TDataSentakuRec& Entry);
    bool PrepareKyoyuData();
    // The folder text of column 6: the data root written "~".
    std::string FolderDisplayText(const std::string& Folder) const;

    // ---- selecting and navigating ----
    std::int32_t CheckDataFolder(const std::string& Folder);
    void ESCClick() override;
    void F1Click() override;
    void F2Click() override;
    void F3Click() override;
    void F4Click() override;
    void F5Click() override;
    void F6Click() override;
    void F7Click() override;
    void F8Click() override;
    void F12Click() override;
    void PerfectGrid1CellClick(int Row, int Col) override;
    void PerfectGrid1CellGotFocus(int Row, int Col) override;
    void PerfectGrid1CellLostFocus(int Row, int Col) override;
    void PerfectGrid1DblClick() override;
    void PerfectGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void PerfectGrid1KeyPress(int& Key) override;
    void IncSerchTimerTimer() override;
    // Makes the first row whose PASNAME equals Folder (case ignored) current and shows it.
    void LocateRowByFolder(const std::string& Folder);
    // Re-focus of the key handlers: the grid gets the focus and its current cell's got-focus runs.
    void RefocusGrid();
    void RunWorkerKey(int Key, const std::function<void()>& Work);
    // A click on the lock column of a data row (client/server modes): lock, release or say who holds it.
    void LockColumnClick(int Row);
    // Shared-data automation of SyoriType 5 for one direction (download or upload); 1 when nothing to do.
    std::int32_t KyoyuAutomation(bool Download, const TDataListRec& Rec);
    // Ends a modal run with ModalResult when a handler set one.
    void EndWithModalResult();
    // The state box of a data folder: caption, message and the holder's lines from DataInfoRec.
    void ShowStateDetail(const std::string& Caption, const std::string& Message, const std::string& Folder);

    // ---- checks before a data set is overwritten (DataSentakuBoxOverwrite.cpp) ----
    // The combined-kind check, then the collation: 1 when the paste or restore (Operation "貼り付け" or
    // "復元") may overwrite the data set in TargetFolder, 0 when it may not. Target, when given, is the
    // target's information read by the caller before it held the row (a held row reads as the catalogue's
    // lock only); otherwise it is read here.
    std::int32_t CheckGassanKubun(const std::string& Operation, const TDataInfomationRec& Source,
                                  const std::string& TargetFolder, const TDataInfomationRec* Target = nullptr);
    // The collation box of the differences of Source and Target: 1 nothing differs or the operator
    // agreed, 0 otherwise.
    std::int32_t DataSyougouCheck(const std::string& Operation, const TDataInfomationRec& Source,
                                  const TDataInfomationRec& Target);

    // ---- list refresh ----
    bool DataListRefresh(std::int32_t Row);
    void SetDataListRecFromInfo(TDataListRec& Rec, std::int32_t Empty);
    void WriteDataListRec(const TDataListRec& Rec);
    void btnListUpdateClick() override;
    // The all-rows refresh from Row on, one row per turn of the event loop until the end or Cancel.
    void RefreshRowsFrom(std::int32_t Row);
    // Closes the refresh's progress window; with a failure, shows it.
    void EndListUpdate(const std::exception* Failure);

    // ---- upper buttons ----
    void btnKyoyuDataDownClick();
    void btnKyoyuDataUpClick();
    // The transfers of the current row's shared data; a test may stand in for them.
    virtual std::int32_t KyoyuDataDownExec(std::int32_t Silent);
    virtual std::int32_t KyoyuDataUpExec(std::int32_t Silent);
    void btnCloudShareClick();
    void cmbDataManChange();
    void cmbDataManExit();
    void btnDataManClick();
    // Fills cmbDataMan with the named places and chooses DataPlaceNo's; when that place is not listed,
    // place 0 and false.
    bool FillPlaceCombo();
    void btnDataInfoClick() override;
    void btnSearchClick(QToolButton* Sender) override;
    void cboxKyoyuDataAutoClick();

    // ---- actions of F2 to F8 (through Actions) ----
    void DataCopyPaste();
    void DataCreate();
    void BunsanDataAdd();
    void DataTakeOut();
    void KyoyuDataUnassign();
    void DataAreaAdd();
    void DataDelete();
    std::int32_t DataHozon(const std::string& Folder);
    std::int32_t DataFukugen(const std::string& File);
    void DataListPrint();

    void done(int r) override;

protected:
    void FormClose(TCloseAction& Action) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildControls();
    void fitHintArea();
    void layoutGrid();
    void focusChanged(QWidget* now);
    std::int32_t sortKeyOf(std::int32_t Col) const;

    std::unique_ptr<Ui::TDataSentakuBox> ui_;
    QWidget* lastFocus_ = nullptr;
    bool inCloseQuery_ = false;
    // A whole-list fill in progress: every entry's member rows are already in the grid below it.
    bool rowsReady_ = false;
};

} // namespace zr
