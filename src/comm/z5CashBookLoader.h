#pragma once
// Taking a database received through the relay server into the open data set: cash-book data sent by a
// client's cash-book program or accounting data sent by another installation, merged into the data set
// or replacing its database file.
//
// TCashBookImport is the run without a window: every database step inside one transaction over the
// received database and the data set's (two-phase commit), a log of numbered entries, and after the
// commit the replacement of the data file, which makes a checked copy of the received database beside
// it under the data-set swap's work name and renames it over the file. TCashBookLoaderBox is its dialog:
// the log list, the progress panel and the log export.
#include "data/uAccRecord.h"
#include "platform/fb/database.h"
#include "ui/z5PlainForm.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui { class TCashBookLoaderBox; }

namespace zr {

namespace cashbook {

enum : byte { dkCashBook = 0, dkAccounting = 1 };   // FDataKind
enum : byte { lkReplace = 0, lkMerge = 1 };         // FLoadKind
enum : std::int32_t { rcSuccess = 1, rcFailed = -100, rcMasterSendAdvised = 101 };

// The run's result from its log: the code of the first error entry or of the success entry, else the
// last entry's code; 0 for an empty log.
std::int32_t LogResult(const TTorveliSyoriLog& Log);
// The log as the export writes it (UTF-8; the file is CP932): CSV fields in "'" followed by ",", text
// fields followed by a tab; each entry's line ends with CR LF and is followed by an empty line.
std::string LogFileText(const TTorveliSyoriLog& Log, bool Csv);
// The titles of the dialog after a run, by data kind and result.
struct TResultTitles {
    std::string Title1, Title2;
};
TResultTitles ResultTitles(byte DataKind, std::int32_t Result);

} // namespace cashbook

// The import run. The data set is the data module's open one (the selected data folder); the caller
// sets the kinds and the received file, then calls Run.
class TCashBookImport {
public:
    TCashBookImport();
    ~TCashBookImport();
    TCashBookImport(const TCashBookImport&) = delete;
    TCashBookImport& operator=(const TCashBookImport&) = delete;

    byte FDataKind = cashbook::dkCashBook;
    byte FLoadKind = cashbook::lkMerge;

    // Keeps the path; only an existing file becomes the received connection's database.
    void SetReceivePath(const std::string& Path);
    const std::string& ReceivePath() const { return FReceivePath; }

    // The checks before the import (another client on the data set, the two connections), the import,
    // and the replacement of the data file; both connections are closed afterwards and the data
    // module's data-set connection is opened again. The result is also GetResult().
    std::int32_t Run();
    std::int32_t GetResult();
    const TTorveliSyoriLog& Log() const { return FLog; }

    // What the dialog shows of a run.
    std::function<void(const std::string& text)> OnStep;      // the step being announced
    std::function<void(int position, int maximum)> OnProgress;
    std::function<void(const TTorveliSyoriInfo& entry)> OnLog;  // an entry was appended
    std::function<void()> OnPrepare;                            // the log was emptied
    // Copies the received file beside the data file; a test makes it fail. Default: the data module's
    // file copy by connection mode.
    std::function<bool(const std::string& from, const std::string& to)> CopyFile;

private:
    void RunImport();
    void PrepareRun();
    void UseTransaction();
    bool CheckReceiveData();
    void CheckCashSiwake();
    void MigrateJisyo();
    void UpdateDataListName();
    void PostProcessReceived();
    bool ReplaceDataFile();
    void AddLog(byte Kind, std::int32_t Code, const std::string& Message);
    // A failed step: its entry with the cause, then raised to end the run.
    [[noreturn]] void StepFailed(const std::string& Message, const std::exception& e);
    void Announce(const std::string& Text);
    void Step();
    void CloseConnections();

    std::string FReceivePath;
    std::int32_t FResult = 0;
    TTorveliSyoriLog FLog;
    bool FOwnTransaction = false;
    int FPosition = 0;
    fb::Database ReceiveIBDatabase;
    std::unique_ptr<fb::Transaction> ReceiveIBTransaction;
};

// The dialog of the import: shown modally it starts 1500 ms after it appears; a hidden run (accounting
// data) starts at once through AutoRun and shows the dialog only when it failed.
class TCashBookLoaderBox : public TPlainForm {
    Q_OBJECT
public:
    explicit TCashBookLoaderBox(QWidget* parent = nullptr);
    ~TCashBookLoaderBox() override;

    byte& FDataKind;
    byte& FLoadKind;

    void SetReceivePath(const std::string& Path) { import_.SetReceivePath(Path); }
    void AutoRun();
    std::int32_t GetResult() { return import_.GetResult(); }
    TCashBookImport& Import() { return import_; }

    void btnOkClick();
    void btnCancelClick();
    void btnOutputClick();
    void Timer1Timer();
    void ListView1SelectItem();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetAutoMode();
    void PrepareListView();
    void ShowResultTitles();

    std::unique_ptr<Ui::TCashBookLoaderBox> ui_;
    TCashBookImport import_;
    QTimer Timer1;
    bool FAutoRun = false;
    bool FShowOnError = false;
    bool running_ = false;   // btnOk's tag
};

} // namespace zr
