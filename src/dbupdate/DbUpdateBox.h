#pragma once
// The database update dialog. It holds the catalogue of update steps of the system database and of a
// data-set database, and answers whether a database is older than the last step (CheckDbUpdate).
// Callers that only ask never show it. Shown, its OK (or F12) runs the pending steps: refused while
// others use the database, with a backup before the first step and its restore after a failed one.
// A marker beside the backup, one pair per database (data/uDbUpdateRun.h), says the database is being
// updated, so that a run cut off anywhere is undone from the backup before anything else touches it.
#include "data/uAccRecord.h"
#include "dbupdate/DbUpdateList.h"
#include "dbupdate/DbUpdateRun.h"
#include "platform/uiservice.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TDbUpdateBox; }
class QKeyEvent;
class QLabel;
class QProgressBar;
class QShowEvent;
class QTextEdit;
class QTreeWidget;
class QWidget;

namespace zr {

namespace fb {
class Database;
class Statement;
class Transaction;
} // namespace fb

class FKeyBar;
class TxAnimeProgressDialog;
class TxCheckBox;
class TxPlButton;

// What the update says of a data set whose version information is damaged.
inline constexpr const char* kVersionDamagedText =
    "会計データのバージョン情報が破損しているため、データベースの更新を中止します。";

class TDbUpdateBox : public QDialog {
    Q_OBJECT
public:
    explicit TDbUpdateBox(QWidget* parent = nullptr);
    ~TDbUpdateBox() override;

    // 0 system database, 1 data-set database.
    std::uint8_t Mode = 0;
    bool UpdateNeeded = false;
    bool UpdateDone = false;
    TArrayDbUpdateListRec SysList;
    TArrayDbUpdateListRec UserList;
    TArrayDbUpdateListRec* CurList = &SysList;
    std::int32_t DbMajor = 0, DbMinor1 = 0, DbMinor2 = 0;
    std::int32_t NewMajor = 0, NewMinor1 = 0, NewMinor2 = 0;
    std::int32_t FirstIndex = -1;
    std::int32_t LastIndex = -1;
    std::int32_t BackupCount = 0;
    std::string BackupFile;
    TErrInfomation ErrInfo;
    TMessage2InfoRec FailMsgInfo;
    // Mode 1: the data set's version row reads older than the objects its database holds (a row that
    // is missing or holds no numbers reads 0.0.0): its version information is damaged, and no update is
    // offered or run, since the steps from that version on would drop what later steps made.
    bool VersionDamaged = false;

    // Mode 0 or 1; an empty VersionText reads the version from the database of that mode.
    void CheckDbUpdate(std::uint8_t Mode, const std::string& VersionText);
    void SetDbVersion();
    void SetDbVersionFromText(const std::string& Text);
    // The latest step whose objects the data set's database holds, as {major, minor1, minor2}; 0.0.0
    // when it holds none of them.
    static std::array<std::int32_t, 3> DatasetVersionShownByObjects(fb::Database& Db);

    void ListView1SelectItem();
    void cboxAgreeClick();
    // The run: refusal checks, ExecDbUpdate, the failure message, reconnection; the dialog's result.
    void btnOkClick();
    void btnCancelClick();
    // The pending steps through TDbUpdateRun, off the window thread: 1 all pending steps done, 0 a step
    // failed and the database is as before, -1 nothing ran, the data set was in use or the restore failed.
    std::int32_t ExecDbUpdate();
    // Mode 0: the other operators logged on, "[ %.4d ]:  %s" each with a CR; mode 1: empty.
    std::string GetLoginUserText();
    // The OK button's tag: 1 while a run is in progress.
    std::int32_t OkTag() const { return okTag_; }

    QTreeWidget* ListView1() const;
    QTextEdit* RichEdit1() const;
    QLabel* ImageRed() const;
    QLabel* ImageGrn() const;
    QLabel* lblTitle1() const;
    QLabel* lblTitle2() const;
    QLabel* lblTitle3() const;
    TxCheckBox* cboxAgree() const;
    TxPlButton* btnOk() const;
    TxPlButton* btnCancel() const;
    QWidget* pnlProgress() const;
    QProgressBar* ProgressBar1() const;
    // The progress window of the backup and the restore.
    TxAnimeProgressDialog* xAnimeProgressDialog1() const { return progress_.get(); }
    // The version read's own transactions; none before the first read of that mode.
    fb::Transaction* IBTransactionDEF() const { return transactionDEF_.get(); }
    fb::Transaction* IBTransactionDAT() const { return transactionDAT_.get(); }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    // The dialog's result; a modal dialog that is showing ends with it.
    void SetModalResult(int Result);
    std::string DatabaseFileOfMode() const;
    // Mode 1, before anything runs: reads the selected data set's version and objects again; false (with
    // ErrInfo saying so) when its version information is damaged.
    bool DatasetVersionSound();
    // The failure message of a run that did not complete, with ErrInfo's message and detail.
    void ShowRunFailure();
    // The box of a refusal or failure the run tells apart.
    void ShowFailureBox(TDbUpdateFailure Failure);
    void MarkRow(std::int32_t Row, std::int32_t StepResult);
    // The transaction of the current mode, made anew when the data module's connection is another one.
    fb::Transaction& ModeTransaction(fb::Database& Db);

    std::unique_ptr<Ui::TDbUpdateBox> ui_;
    FKeyBar* keys_ = nullptr;   // Esc and F12, owned by the form
    std::unique_ptr<TxAnimeProgressDialog> progress_;
    std::int32_t okTag_ = 0;
    TDbUpdateFailure lastFailure_ = TDbUpdateFailure::None;   // how the last ExecDbUpdate ended
    std::unique_ptr<fb::Transaction> transactionDEF_;
    std::unique_ptr<fb::Transaction> transactionDAT_;
    fb::Database* databaseDEF_ = nullptr;
    fb::Database* databaseDAT_ = nullptr;
};

} // namespace zr
