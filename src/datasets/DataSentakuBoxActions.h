#pragma once
// The selection dialog's own actions behind F2 to F8: the questions, boxes, progress windows and list
// refresh around each operation, the row reference they build and the data-set run they start
// (DataSet<Op>Run.h), which does the writing without the dialog. The dialog reaches them as a service
// (platform/service.h) that the composition root installs, so that a test can put its own in their
// place.
#include "datasets/DataSentakuCompanions.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

namespace zr {

class TDataSentakuBox;
class TBackupRestoreThread;
class TFileOperationBox;
class TFileOperationBoxEx1;
class TGassanDataCtl;

// The dialog's actions behind F2 to F8 and the save and restore of the take-out list. Each acts on
// the dialog it is given.
class IDataSentakuActions {
public:
    virtual ~IDataSentakuActions() = default;
    virtual void DataCopyPaste(TDataSentakuBox& Box) = 0;
    virtual void DataCreate(TDataSentakuBox& Box) = 0;
    virtual void BunsanDataAdd(TDataSentakuBox& Box) = 0;
    virtual void DataTakeOut(TDataSentakuBox& Box) = 0;
    virtual void KyoyuDataUnassign(TDataSentakuBox& Box) = 0;
    virtual void DataAreaAdd(TDataSentakuBox& Box) = 0;
    virtual void DataDelete(TDataSentakuBox& Box) = 0;
    // Saves the current data set (into Folder when not empty); 1 saved.
    virtual std::int32_t DataHozon(TDataSentakuBox& Box, const std::string& Folder) = 0;
    // Restores into the current row (from File when not empty); -1 failed.
    virtual std::int32_t DataFukugen(TDataSentakuBox& Box, const std::string& File) = 0;
    virtual void DataListPrint(TDataSentakuBox& Box) = 0;
};

// The real actions of the selection dialog. The copy and paste (F2), the F3 actions, the delete,
// unassign and area add (F4, F5), the save (F6), the restore (F7) and the list print (F8).
class TDataSentakuActions : public IDataSentakuActions {
public:
    TDataSentakuActions();
    ~TDataSentakuActions() override;
    // F2: marks the current row's data set as the copy source (Box.CopyPending 1 on entry) or pastes
    // the marked source into the current row (DataSentakuBoxActCopy.cpp).
    void DataCopyPaste(TDataSentakuBox& Box) override;
    void DataCreate(TDataSentakuBox&) override;
    void BunsanDataAdd(TDataSentakuBox&) override;
    void DataTakeOut(TDataSentakuBox&) override;
    void KyoyuDataUnassign(TDataSentakuBox&) override;
    void DataAreaAdd(TDataSentakuBox&) override;
    void DataDelete(TDataSentakuBox&) override;
    // Saves the current row's data set as "vqacc.fbk" into Folder, or into the place the save location
    // dialog is given when Folder is empty: 1 saved, -1 the backup failed (after its box), 0 nothing
    // done (no row, a refusal, a cancel, a failed check).
    std::int32_t DataHozon(TDataSentakuBox& Box, const std::string& Folder) override;
    // Restores "vqacc.fbk" of SourceFolder, or of the place the restore location dialog is given when
    // SourceFolder is empty, into the current row: 1 restored, -1 refused by a check or the restore
    // failed, 0 nothing done.
    std::int32_t DataFukugen(TDataSentakuBox& Box, const std::string& SourceFolder) override;
    void DataListPrint(TDataSentakuBox& Box) override;

    // The save location dialog, made on first use with the selection dialog as owner and kept.
    TFileOperationBox* HozonBox() const;

    // The delete of the current row's data set (F5): 1 its catalogue rows went, and after every refusal
    // or cancel; 0 it could not be removed or its rows stayed (said in a box when Report is 1).
    std::int32_t DataDelete(TDataSentakuBox& Box, std::int32_t Report);

    // ---- new data and distributed members (DataSentakuBoxActCreate.cpp) ----
    // The combined-data control, made on first use and kept.
    TGassanDataCtl& GassanCtl();

protected:
    // Runs the started backup thread until it has ended, looking every PollMs; a test may act on the
    // data set first. The save and restore look every 300 ms, the paste's copy every 500 ms
    // (TPasteRun::kPollMs).
    static constexpr std::int32_t kBackupPollMs = 300;
    virtual void RunBackup(TBackupRestoreThread& Thread, std::int32_t PollMs = kBackupPollMs);
    // The delete's removal of the row's catalogue rows; a test may make it fail.
    virtual bool DeleteCatalogueRows(TDataSentakuBox& Box, const TDataListRec& Row);
    // Opens the nested selection dialog over this computer's list (take-out and bring-back).
    virtual std::int32_t RunNested(const std::string& Params);

private:
    // Steps 3 (cloud-share fetch) and 7 (the place) of the save; false ends the save.
    bool fetchCloudShare(TDataSentakuBox& Box, int Row, const std::string& Folder);
    bool askTargetFolder(TDataSentakuBox& Box, std::string& Target);
    // Step 4 of the restore: false ends it; Location 0 a place of this computer, else the connection
    // mode (the data set's own folder).
    bool askSourceFolder(TDataSentakuBox& Box, const std::string& Folder, std::string& Source, byte& Location);
    // The restore's checks before its run (TDataSetRestoreRun does the rest).
    struct FukugenRun;
    bool fukugenTarget(FukugenRun& Run);
    bool fukugenStatusAllows(FukugenRun& Run, bool DamagedGoesOn);

    // The two presses of the copy and paste (DataSentakuBoxActCopy.cpp); the paste's copy is a
    // TPasteRun (DataSetPasteRun.h).
    void copyStep(TDataSentakuBox& Box, int Row);
    void pasteStep(TDataSentakuBox& Box, int Row);

    QPointer<TFileOperationBox> hozonBox_;
    QPointer<TFileOperationBoxEx1> fukugenBox_;
    std::unique_ptr<TGassanDataCtl> gassanCtl_;
    // The take-out or bring-back: 1 went through to its end, 0 otherwise.
    std::int32_t takeOut(TDataSentakuBox& Box);
    // The nested dialog run against this computer's system database; afterwards the server's settings
    // are back (Reconnected: its system database too), also when the run throws.
    std::int32_t onThisComputer(bool Restore, const std::string& TransferFolder, bool& Reconnected);
};

namespace takeout {
// The take-out mark of a server row: the lock picture of column 8, the holder's code (Holder, else this
// operator's) in column 10 and in the row's DATALOCK, written back.
void SetTakeOutMark(TDataSentakuBox& Box, std::int32_t Row, bool TakenOut, std::int32_t Holder = 0);
} // namespace takeout

} // namespace zr
