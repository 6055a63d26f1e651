#pragma once
// TServerSentakuBox, the shared-data selection dialog ("共有データの選択"): it lists the data areas
// kept under the shared root folder of a network drive of the drive table, from the shared catalogue
// copy (SERVERDATALIST, CHILD_SERVERDATALIST) or rebuilt from the folders themselves, and lets the
// operator choose one for the selection dialog's "共有取得". The selection dialog creates one and keeps
// it; each use is Setup, one modal showing, close.
//
// The grid shows one row per entry and one per member of a combined data set; RowRefs maps every grid
// row to its {entry, member}, so no record index is ever read back from a cell. The drive list, the
// key bar, the filter and the choose key's refusals are the plain functions of z5ServerSentakuRules.h.
// The list model (loading, filtering, showing, rebuilding, status files, writing rows back) is in
// z5ServerSentakuList.cpp.
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/uiservice.h"
#include "datasets/SentakuListBox.h"

#include <QPixmap>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class QWidget;

namespace Ui { class TServerSentakuBox; }

namespace zr::dataswap {
class TNewContent;
}

namespace zr {

class TCloudShareIO;
class TDataInfomation;
class TDataListKensakuBox;
class TMessageBox;
class TPerfectGrid;
class TServerSentakuBox;
class TxAnimeProgressDialog;
class TxEdit;
class TxPlButton;

// Grid columns of the shared list.
namespace servercol {
inline constexpr int No = 0, Code = 1, Cloud = 2, Name = 3, Nendo = 4, Kikan = 5, Folder = 6, Version = 7, Share = 8,
                     ShareValue = 9, VersionNo = 10, UpdateLock = 11, Gassan = 12, EntryIndex = 13, MemberIndex = 14,
                     DataStatus = 15, CloudFlag = 16, ReadOnly = 17, Count = 18;
}

inline constexpr std::uint32_t kServerOddRowColor = 0xFFF0E1;
inline constexpr std::uint32_t kServerFocusTextColor = 0x804000;
inline constexpr std::uint32_t kServerDamagedColor = 0x0000FF;

// The workers behind F2 (copy and paste), F4 (add an area), F5 (delete a data set) and F8 (print the
// list). Each runs on the dialog it is given.
class IServerSentakuWorkers {
public:
    virtual ~IServerSentakuWorkers() = default;
    virtual void DataCopyPaste(TServerSentakuBox& Box) = 0;
    virtual void DataAreaAdd(TServerSentakuBox& Box) = 0;
    virtual void DataDelete(TServerSentakuBox& Box) = 0;
    virtual void PrintList(TServerSentakuBox& Box) = 0;
};

class TServerSentakuWorkers : public IServerSentakuWorkers {
public:
    void DataCopyPaste(TServerSentakuBox&) override;
    void DataAreaAdd(TServerSentakuBox&) override;
    void DataDelete(TServerSentakuBox&) override;
    void PrintList(TServerSentakuBox&) override;
};

// What one grid row shows: an entry, or one member of it.
struct TServerRowRef {
    std::int32_t Entry = -1;    // index into Entries
    std::int32_t Member = -1;   // index into the entry's CHILDLIST; -1 for the entry's own row
};

class TServerSentakuBox : public TSentakuListBox, public IServerSentakuBox {
    Q_OBJECT
public:
    explicit TServerSentakuBox(QWidget* parent = nullptr);
    ~TServerSentakuBox() override;   // FormDestroy

    // ---- IServerSentakuBox ----
    void Setup(std::int32_t Ready) override;
    std::int32_t Execute() override;
    void WriteBackRow(const TDataListRec& Row) override;
    bool ChangeShareStatus(const std::string& Folder, std::int32_t Status) override;

    // ---- the area operations the workers run (z5ServerSentakuCopy.cpp, z5ServerSentakuEdit.cpp) ----
    // F2: starts copy mode in key state 1, pastes in key state 2; 1 when a paste copied the data set.
    std::int32_t CopyPaste();
    // F4: adds an area under the shared root.
    void AddArea();
    // F5: deletes the current row's data set; ShowFailure 0 keeps a failure silent after its own box.
    void DeleteData(std::int32_t ShowFailure);
    // F8: prints the list.
    void PrintList();

    // The dialog's own reader of the cloud-share line (apart from the selection dialog's).
    TCloudShareIO* CloudShareReader() const { return CloudShareIO.get(); }

protected:
    void FormClose(TCloseAction& Action) override;
    void showEvent(QShowEvent* event) override;

private:
    // ---- dialog state ----
    std::string KyoyuRootPath;
    byte CopyMode = 0;
    std::string CopySourcePath;          // with a trailing "/"
    TDataListRec CopySourceRec;
    std::int32_t CopySourceIndex = -1;
    std::int32_t KeyState = 0;           // 0 no row, 1 a row, 2 a row in copy mode
    std::int32_t SortColumn = -1;
    byte SortDesc = 0;
    TDataKensakuRec JyokenUser;          // the stored conditions
    TDataKensakuRec JyokenList;          // the active conditions
    TDataSentakuRecArray Entries;
    TDataListArray Members;
    TDataSentakuRecDispArray DispList;
    std::vector<TServerRowRef> RowRefs;  // one per grid row
    std::vector<std::string> DriveLetters;
    std::string IncSerchText;
    TDataInfomationRec DataInfoRec;      // the status record of the folder read last

    // ---- components ----
    QWidget* pnlClient = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cmbDrive = nullptr;
    QToolButton* btnMount = nullptr;
    QCheckBox* cboxDataListUpdate = nullptr;
    std::array<QPixmap, 2> SharePictures;   // free, taken out
    std::array<QPixmap, 2> CloudPictures;   // no cloud share, cloud share

    // ---- companions ----
    std::unique_ptr<TDataSentakuListCtl> DataListCtl;
    std::unique_ptr<TDataInfomation> DataInfo;
    std::unique_ptr<TDataListKensakuBox> KensakuBox;
    std::unique_ptr<TMessageBox> MessageBox;
    std::vector<std::string> MessageLines;
    std::unique_ptr<IDataSyosaiInfoBox> SyosaiInfoBox;
    std::unique_ptr<IDataTusin> DataTusin;
    std::unique_ptr<IServerSentakuWorkers> Workers;

    // ---- preparing and drives ----
    void PrepareList();
    void MakeDriveList();
    void cmbDriveChange();
    void btnMountClick();

    // ---- list model ----
    void LoadList(bool Rebuild);
    void FilterList();
    void ShowList(std::int32_t Index);
    void RebuildList();
    void SetRowCells(std::int32_t Row, const TDataListRec& Rec);
    void SetRowFromInfo(TDataListRec& Rec, std::int32_t Empty);
    void CheckDataFile(TDataListRec& Rec);
    std::int32_t CheckDataStatus(const std::string& Folder, bool Warn, bool ShowState);
    std::int32_t GetShareStatus(const std::string& Folder);
    TDataListRec GetRowRec(std::int32_t Row) const;
    std::int32_t GetParentRow(std::int32_t Row) const;
    const TServerRowRef* RowRef(std::int32_t Row) const;
    // The record a row shows, in Entries (the entry or its member); nullptr for no such row.
    TDataListRec* RowRecord(std::int32_t Row);
    bool IsMemberRow(std::int32_t Row) const;

    // ---- commands ----
    void SetFunctionKeys();
    void SetHints();
    void ESCClick() override;
    void F1Click() override;
    void F2Click() override;
    void F3Click() override {}
    void F4Click() override;
    void F5Click() override;
    void F6Click() override {}
    void F7Click() override {}
    void F8Click() override;
    void F12Click() override;
    void btnSearchClick(QToolButton* Sender) override;
    void btnDataInfoClick() override;
    void btnListUpdateClick() override;
    void cboxDataListUpdateClick();
    void PerfectGrid1CellClick(int Row, int Col) override;
    void PerfectGrid1CellGotFocus(int Row, int Col) override;
    void PerfectGrid1CellLostFocus(int Row, int Col) override;
    void PerfectGrid1DblClick() override;
    void PerfectGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void PerfectGrid1KeyPress(int& Key) override;
    void IncSerchTimerTimer() override;

    // ---- area maintenance: copy and paste (z5ServerSentakuCopy.cpp) ----
    std::unique_ptr<TCloudShareIO> CloudShareIO;
    void StartCopyMode();
    std::int32_t Paste();
    // 1 to go on, 0 to stop.
    std::int32_t DataCompareCheck(const std::string& KindText, const std::string& SourceFolder,
                                  const std::string& TargetFolder);
    // The member rows of the entry row Row (its member folders went with its old content).
    void ClearMembers(std::int32_t Row);
    void CopyMembers(std::int32_t Row);
    bool replaceTarget(std::int32_t Row, dataswap::TNewContent& Content, std::string& Failure);

    // ---- area maintenance: adding an area, deleting a data set, printing the list
    // (z5ServerSentakuEdit.cpp): the operations above ----
    std::unique_ptr<InputDlgRequest> AreaInputDlg;   // the add-area input, made on first use

    bool GridHasFocus() const;

    void FormCreate();
    void buildControls();
    void layoutGrid();
    void showState(const std::string& Message, const std::string& Folder, bool WithOperator);
    void afterWorkerKey();
    // F2 to F8: the worker runs unless the key is bare, then the grid takes the focus back.
    void runWorkerKey(int N, void (IServerSentakuWorkers::*Worker)(TServerSentakuBox&));
    void endCopyMode();

    std::unique_ptr<Ui::TServerSentakuBox> ui_;
};

} // namespace zr
