/*
 * Imports a received accounting database into the data set. TCashBookImport::Run takes the data
 * set for writing, refuses when others use it, and connects the received database. RunImport then
 * runs every step in one transaction over both databases and closes both connections; for a
 * replace it also copies the received file beside the data file and renames it over. Each step
 * reports through AddLog, the result is recomputed from the log by cashbook::LogResult, and a
 * failing step throws after logging so the driver only rolls back. TCashBookLoaderBox starts the
 * run on a worker, mirrors its log, step texts and progress on the window thread, and can save the
 * log as CSV or text.
 */
#include "comm/z5CashBookLoader.h"

#include "comm/z5CashBookMerge.h"
#include "comm/z5FileLoader.h"
#include "data/uAccConnection.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccDM.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccLimbo.h"
#include "data/uAccModes.h"
#include "data/uAccSitenList.h"
#include "data/uDataSetWrite.h"
#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/uiservice_window_thread.h"
#include "platform/worker.h"
#include "ui_z5CashBookLoader.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace zr {

namespace {

constexpr const char* kLoaderInUse =
    "現在、他のユーザーがデータを使用中です。他のユーザーがデータを使用している間は現金出納帳の取り込みは行えません。";
constexpr const char* kLoaderConnectFailed = "会計データの接続に失敗しました。";
constexpr const char* kStopped = "取り込み処理を中止しました。";
constexpr const char* kLoaderSucceeded = "取り込み処理が成功しました。";
constexpr const char* kMasterSendAdvice = " （次回の送信時は、マスター送信を行って下さい。）";
constexpr const char* kLoaderCopyFailed = "受信データの移行処理後のコピーに失敗しました。";
constexpr const char* kPreparing = "準備中です…";
constexpr const char* kJisyoFile = "vqzjisyo.txt";
// A replace that starts its own transaction calls Step seven times: branch list, receive check,
// the three replace steps, post-processing and commit. Merge steps count through their own
// callback.
constexpr int kProgressMax = 7;

// A step's failure after its entry was logged: the driver rolls back and adds no final entry.
struct TStepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using TVersion = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Reads the highest version row, ordered by its three parts; an empty ACCVERSION gives 0.0.0.
TVersion readVersion(fb::Database& db, fb::Transaction& tx)
{
    fb::Statement s(db, tx);
    s.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION"
             " ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    s.open();
    TVersion v{0, 0, 0};
    if (!s.eof())
        v = {s.field(0u).asInteger(), s.field(1u).asInteger(), s.field(2u).asInteger()};
    s.close();
    return v;
}

void execute(fb::Database& db, fb::Transaction& tx, const std::string& sql)
{
    fb::Statement s(db, tx);
    s.setSql(sql);
    s.execute();
}

// host() is empty in stand-alone mode and the configured host name otherwise.
byte location() { return static_cast<byte>(ConnectMode); }
std::string host() { return ConnectMode == cmStandAlone ? std::string() : SysDef.HostName; }

// The file replacement's one step: a rename over the file, on this computer or by the server's file
// operation, the folder's entry flushed.
bool replaceOnSide(const std::string& from, const std::string& to)
{
    // On a server connection the rename goes to the server's FRename operation, and no folder sync
    // is done here.
    if (ConnectMode != cmStandAlone)
        return DM->ServerFileOperation("FRename", from, to);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    dataswap::SyncFolder(std::filesystem::path(to).parent_path().string());
    return true;
}

} // namespace

// ---------------------------------------------------------------- the rules

namespace cashbook {

// The first entry that is an error (kind 3) or carries rcSuccess decides. Otherwise the last
// entry's code counts, and an empty log gives 0. Example: entries (1, 5), (3, rcFailed), (1,
// rcSuccess) give rcFailed, so a later success entry never hides an earlier error.
std::int32_t LogResult(const TTorveliSyoriLog& Log)
{
    for (const TTorveliSyoriInfo& e : Log)
        if (e.Kind == 3 || e.Code == rcSuccess)
            return e.Code;
    return Log.empty() ? 0 : Log.back().Code;
}

// Each entry becomes three fields: kind text, code and message. The CSV form wraps each field in
// apostrophes and ends it with a comma; the text form ends each with a tab. Every entry closes
// with two CR LF pairs; code 7 becomes '7', in CSV.
std::string LogFileText(const TTorveliSyoriLog& Log, bool Csv)
{
    std::string out;
    for (const TTorveliSyoriInfo& e : Log) {
        for (const std::string& field : {TorveliSyoriKindText(e.Kind), std::to_string(e.Code), e.Message})
            out += Csv ? "'" + field + "'," : field + "\t";
        out += "\r\n\r\n";
    }
    return out;
}

// A result of 0 counts as stopped, as does any negative code; only a positive result gets the
// completion titles.
TResultTitles ResultTitles(byte DataKind, std::int32_t Result)
{
    const bool cash = DataKind == dkCashBook;
    if (Result <= 0)
        return {cash ? "現金出納帳データの取り込みが中止されました。" : "データの取り込みが中止されました。",
                "下記の情報より、中止された理由を確認して下さい。"};
    return {cash ? "現金出納帳データの取り込みを行いました。" : "データの取り込みを行いました。",
            "下記の情報を確認して下さい。"};
}

} // namespace cashbook

// ---------------------------------------------------------------- TCashBookImport

TCashBookImport::TCashBookImport()
    : CopyFile([](const std::string& from, const std::string& to) { return DM->FCopy(from, to, location()); })
{
}

// Closing here drops any transaction a run left open before the databases disconnect.
TCashBookImport::~TCashBookImport() { CloseConnections(); }

// The name and parameters are cleared first. An empty path, or one that is not a regular file,
// leaves the database nameless, and Run then reports the connection failure without trying to open
// it.
void TCashBookImport::SetReceivePath(const std::string& Path)
{
    FReceivePath = Path;
    ReceiveIBDatabase.setName({});
    ReceiveIBDatabase.clearParams();
    std::error_code ec;
    if (Path.empty() || !std::filesystem::is_regular_file(Path, ec))
        return;
    ReceiveIBDatabase.setName(Path);
}

std::int32_t TCashBookImport::GetResult()
{
    // Recomputed from the whole log on each call, so FResult follows the latest entry.
    FResult = cashbook::LogResult(FLog);
    return FResult;
}

void TCashBookImport::AddLog(byte Kind, std::int32_t Code, const std::string& Message)
{
    // The result is updated before OnLog runs, so the handler and the next FResult check both see
    // this entry's effect.
    FLog.push_back(TTorveliSyoriInfo{{}, Kind, Code, Message});
    GetResult();
    if (OnLog)
        OnLog(FLog.back());
}

void TCashBookImport::StepFailed(const std::string& Message, const std::exception& e)
{
    // RunImport catches the thrown TStepFailed without adding an entry, so this message, with the
    // exception's text as its cause, stays the run's last entry.
    AddLog(3, cashbook::rcFailed, Message + "原因: " + e.what());
    throw TStepFailed(Message);
}

void TCashBookImport::Announce(const std::string& Text)
{
    if (OnStep)
        OnStep(Text);
}

void TCashBookImport::Step()
{
    ++FPosition;
    if (OnProgress)
        OnProgress(FPosition, kProgressMax);
}

void TCashBookImport::CloseConnections()
{
    ReceiveIBTransaction.reset();   // rolls back what is still active
    // The transaction spans both databases, so it is dropped before either one disconnects.
    ReceiveIBDatabase.disconnect();
    if (DM)
        DM->IBDatabaseDAT.disconnect();
}

std::int32_t TCashBookImport::Run()
{
    FLog.clear();
    FResult = 0;
    // The data file may be replaced: the run owns the data set while it runs, as every writer does.
    const std::string target = paths::joinPath(SysDef.DataDir, DataDbFileName);
    // The writer lock is held through the whole run and released before reconnecting. A null lock
    // or another connection to the data folder stops the run with the in-use entry.
    std::unique_ptr<TDataSetWrite> owner = TDataSetWrite::Take(location(), target);
    if (!owner || DM->AccDatInConnection(1, SysDef.HostName, 0, SysDef.DataDir)) {
        AddLog(3, cashbook::rcFailed, kLoaderInUse);
    } else {
        bool connected = false;
        try {
            if (ReceiveIBDatabase.name().empty())
                throw std::runtime_error("no received database: " + FReceivePath);
            OpenDatabase(ReceiveIBDatabase, ReceiveIBDatabase.name());
            // The data module's database is either already connected or connected here. Any
            // exception, including the one for a missing name, is logged and leaves connected
            // false.
            connected = DM->IBDatabaseDAT.connected() || DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "connections of the received-data import", e);
        }
        if (!connected) {
            ReceiveIBDatabase.disconnect();
            AddLog(3, cashbook::rcFailed, kLoaderConnectFailed);
        } else {
            RunImport();
        }
    }
    owner.reset();
    // RunImport ends by closing the data module's database, so it is reopened here whatever the
    // outcome.
    if (!DM->IBDatabaseDAT.connected())
        DM->fnAccDatConnected(SysDef.HostName, SysDef.DataDir, 0);
    // Account information is read again only after a positive result.
    if (GetResult() > 0)
        DM->fnGetAccInfo();
    return FResult;
}

void TCashBookImport::PrepareRun()
{
    FResult = 0;
    FLog.clear();
    FPosition = 0;
    if (OnPrepare)
        OnPrepare();
    Announce(kPreparing);
    if (OnProgress)
        OnProgress(0, kProgressMax);
}

void TCashBookImport::UseTransaction()
{
    // One transaction covers the received database and the data module's. When it is already
    // active, FOwnTransaction is true, and the run neither starts, commits nor rolls it back.
    ReceiveIBTransaction = std::make_unique<fb::Transaction>(ReceiveIBDatabase, DM->IBDatabaseDAT);
    FOwnTransaction = ReceiveIBTransaction->active();
    if (!FOwnTransaction)
        ReceiveIBTransaction->start();
}

void TCashBookImport::RunImport()
{
    PrepareRun();
    // A cash-book replace goes no further: the connections close and the log stays empty, so the
    // result is 0.
    if (FDataKind == cashbook::dkCashBook && FLoadKind == cashbook::lkReplace) {
        CloseConnections();
        return;
    }
    bool committed = false;
    try {
        UseTransaction();
        fb::Transaction& tx = *ReceiveIBTransaction;
        TSitenList branches;
        // The branch list is read through the run's transaction and handed to the merge.
        branches.SetTransaction(tx);
        branches.Options = TSitenList::OptBranches;
        branches.Execute(-1);
        Step();
        // Its return value is not used; a refusal acts through the kind-3 entry it logs, which
        // LogResult then makes the result.
        CheckReceiveData();
        Step();
        if (FLoadKind == cashbook::lkReplace) {
            // Member-function steps run in order, each announced and counted. The loop stops
            // before the next step once the result is negative.
            const std::array<std::pair<const char*, void (TCashBookImport::*)()>, 3> steps{{
                {"現金仕訳の整合中です…", &TCashBookImport::CheckCashSiwake},
                {"摘要／取引先辞書の移行中です…", &TCashBookImport::MigrateJisyo},
                {"データリスト名称の移行中です…", &TCashBookImport::UpdateDataListName},
            }};
            for (const auto& [text, step] : steps) {
                if (FResult < 0)
                    break;
                Announce(text);
                (this->*step)();
                Step();
            }
        } else if (FResult >= 0) {
            // The merge reports through callbacks into this object, so its entries, progress and
            // stop checks share the import's log and FResult.
            cashbook::TCashBookMerge merge(ReceiveIBDatabase, DM->IBDatabaseDAT, tx, FDataKind, branches);
            merge.AddLog = [this](byte kind, std::int32_t code, const std::string& text) { AddLog(kind, code, text); };
            merge.Result = [this] { return FResult; };
            merge.Announce = [this](const std::string& text) { Announce(text); };
            merge.Step = [this] { Step(); };
            merge.Run();
        }
        // A negative result after the steps rolls back the run's own transaction and ends with the
        // stopped entry. Otherwise post-processing runs in the same transaction before the commit.
        if (FResult < 0) {
            Announce("データ廃棄中です…");
            if (!FOwnTransaction) {
                tx.rollback();
                Step();
            }
            AddLog(3, cashbook::rcFailed, kStopped);
        } else {
            Announce("データ整合中です…");
            PostProcessReceived();
            Step();
            Announce("データ確定中です…");
            if (!FOwnTransaction) {
                tx.commit();
                Step();
            }
            committed = true;
        }
    } catch (const TStepFailed&) {
        // The step logged its own entry.
    } catch (const cashbook::TMergeStopped&) {
        // The merge step logged its own entries.
    } catch (const std::exception& e) {
        // The branch list or the commit itself.
        AddLog(3, cashbook::rcFailed, std::string(kStopped) + "原因: " + e.what());
    }
    // Whenever the run started the transaction, rollbackQuietly is called here, committed or not,
    // before the connections close.
    if (ReceiveIBTransaction && !FOwnTransaction)
        fb::rollbackQuietly(*ReceiveIBTransaction);
    CloseConnections();
    // Without a commit nothing follows: no file replacement and no success entry.
    if (!committed)
        return;
    // The file is replaced only after both databases are closed, and success is told only after it.
    if (FLoadKind == cashbook::lkReplace && !ReplaceDataFile()) {
        AddLog(3, cashbook::rcFailed, kLoaderCopyFailed);
        AddLog(3, cashbook::rcFailed, kStopped);
        return;
    }
    bool advise = false;
    // Any entry with rcMasterSendAdvised adds the master-send advice to the success message.
    for (const TTorveliSyoriInfo& e : FLog)
        advise = advise || e.Code == cashbook::rcMasterSendAdvised;
    AddLog(1, cashbook::rcSuccess, std::string(kLoaderSucceeded) + (advise ? kMasterSendAdvice : ""));
}

bool TCashBookImport::CheckReceiveData()
{
    // Only a merge checks versions. The tuples compare part by part, so received 8.0.1 against own
    // 8.0.2 is refused, while 8.1.0 passes.
    if (FLoadKind != cashbook::lkMerge)
        return true;
    fb::Transaction& tx = *ReceiveIBTransaction;
    const TVersion received = readVersion(ReceiveIBDatabase, tx);
    // Both reads go through the one transaction that spans both databases.
    const TVersion own = readVersion(DM->IBDatabaseDAT, tx);
    if (received >= own)
        return true;
    char text[128];
    std::snprintf(text, sizeof text, "受信したデータバージョンがVer%d.%d.%dに達していません。", std::get<0>(own),
                  std::get<1>(own), std::get<2>(own));
    AddLog(3, cashbook::rcFailed,
           std::string(text) + (FDataKind == cashbook::dkCashBook
                                    ? "顧問先へ「コルベル現金出納帳」のプログラム更新を行うように連絡して下さい。"
                                    : "送信元へ「コルベル財務」のプログラム更新を行うように連絡して下さい。"));
    return false;
}

void TCashBookImport::CheckCashSiwake() {}

void TCashBookImport::MigrateJisyo()
{
    fb::Transaction& tx = *ReceiveIBTransaction;
    std::int32_t count = 0;
    try {
        fb::Statement s(DM->IBDatabaseDAT, tx);
        s.setSql("SELECT COUNT(TEKCODE) AS RECCNT FROM TEKDIC");
        s.open();
        count = s.eof() ? 0 : s.field(0u).asInteger();
        s.close();
    } catch (const std::exception& e) {
        StepFailed("辞書分類件数の取得」に失敗しました。 ", e);
    }
    // No TEKDIC entries in the data set means there is no dictionary to carry, and the step ends
    // without touching the received database.
    if (count == 0)
        return;
    // The file holds the client's dictionaries: it lives in this process's own folder and goes at the end.
    const std::string file = paths::joinPath(paths::privateWorkDir(), kJisyoFile);
    // The destructor removes the file on every exit, including the exceptions StepFailed throws.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove(path); }
    } removeFile{file};
    comm::TJisyoLoader loader(DM->IBDatabaseDAT, tx);
    loader.DictionaryChoice = 0;
    loader.AllCodeSystems = true;
    loader.SetVersion("1.1");
    try {
        const TVersion v = readVersion(DM->IBDatabaseDAT, tx);
        loader.Header.CompanyName = AccInf.SHOUGOU;
        loader.Header.DataType = AccInf.DATATYPE;
        // Example: version parts 8, 0, 2 give the header's DataVersion 8.0.2.
        loader.Header.DataVersion = std::to_string(std::get<0>(v)) + "." + std::to_string(std::get<1>(v)) + "." +
                                    std::to_string(std::get<2>(v));
        if (!loader.ExportToFile(file))
            throw std::runtime_error("no file name");
    } catch (const std::exception& e) {
        StepFailed("「摘要・取引先辞書の移行(エクスポート)」に失敗しました。 ", e);
    }
    try {
        // The same loader then reads the file into the received database within the run's
        // transaction.
        loader.SetDatabase(ReceiveIBDatabase);
        loader.SetTransaction(tx);
        if (!loader.ImportFromFile(file))
            throw std::runtime_error("the dictionary file was not read");
    } catch (const std::exception& e) {
        StepFailed("「摘要・取引先辞書の移行(インポート)」に失敗しました。 ", e);
    }
}

void TCashBookImport::UpdateDataListName()
{
    fb::Transaction& tx = *ReceiveIBTransaction;
    try {
        fb::Statement read(DM->IBDatabaseDAT, tx);
        read.setSql("SELECT ENTTEXT, DATALOCK FROM ACCDEF1 WHERE REC=1");
        read.open();
        // A missing row or NULL fields give an empty name and lock 0.
        const std::string name = read.eof() || read.field(0u).isNull() ? std::string() : read.field(0u).asString();
        const std::int32_t lock = read.eof() || read.field(1u).isNull() ? 0 : read.field(1u).asInteger();
        read.close();
        fb::Statement write(ReceiveIBDatabase, tx);
        write.setSql("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT"
                     ",PASWORD=:PASWORD,WEB_HOLDER=:WEB_HOLDER,DATALOCK=:DATALOCK"
                     ",READ_ONLY=:READ_ONLY"
                     " WHERE REC=1");
        // Name and lock are carried over from the data set; in the received row PASWORD and
        // WEB_HOLDER are emptied and READ_ONLY is set to 0.
        write.setString("ENTTEXT", name);
        write.setString("PASWORD", "");
        write.setString("WEB_HOLDER", "");
        write.setInteger("DATALOCK", lock);
        write.setInteger("READ_ONLY", 0);
        write.execute();
    } catch (const std::exception& e) {
        StepFailed("「データリスト名称の更新」に失敗しました。 ", e);
    }
}

void TCashBookImport::PostProcessReceived()
{
    if (FLoadKind != cashbook::lkReplace)
        return;
    fb::Transaction& tx = *ReceiveIBTransaction;
    try {
        // Only a replace gets this clean-up: these four tables are emptied in the received
        // database.
        for (const char* table : {"OPINF", "OPHIST", "OPLICENSE", "OPDEFSISETU"})
            execute(ReceiveIBDatabase, tx, std::string("DELETE FROM ") + table);
        fb::Statement s(ReceiveIBDatabase, tx);
        s.setSql("DELETE FROM ACCREG"
                 " WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
        // One prepared delete runs twice, with the group fixed and the code changed.
        for (const char* code : {"合算データ区分", "合算データ数"}) {
            s.setString("AGROUP", "基本設定");
            s.setString("ACODE", code);
            s.execute();
        }
    } catch (const std::exception& e) {
        StepFailed("取り込み後処理に失敗しました。 ", e);
    }
}

bool TCashBookImport::ReplaceDataFile()
{
    // location() decides whether the file calls act on this computer or through the server.
    const byte where = location();
    const std::string target = paths::joinPath(SysDef.DataDir, DataDbFileName);
    const std::string work = DataFileReplaceWorkName(target);
    const auto owner = TDataSetWrite::Take(where, target);
    // Without the writer lock nothing is copied, and RunImport logs the copy failure.
    if (!owner)
        return false;
    auto dropWork = [&] {
        if (DM->FExist(work, where))
            DM->FDel(work, where, false);
    };
    // A work file left from an earlier run is removed before the copy.
    dropWork();
    // The received file is copied and checked beside the target first, so that whatever cuts the run
    // off leaves either the old file or a whole new one under the target's name.
    if (!CopyFile(FReceivePath, work) || !DataFileOpens(host(), work)) {
        dropWork();
        return false;
    }
    // One rename puts the copy over the file: at every instant the target is the old file or the new one.
    if (!replaceOnSide(work, target)) {
        dropWork();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- TCashBookLoaderBox

TCashBookLoaderBox::TCashBookLoaderBox(QWidget* parent)
    : TPlainForm(parent), FDataKind(import_.FDataKind), FLoadKind(import_.FLoadKind),
      ui_(std::make_unique<Ui::TCashBookLoaderBox>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setPosition(poScreenCenter);
    noAutoDefaultButtons();
    ui_->ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    Timer1.setParent(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ui_->btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(ui_->btnOutput, &QPushButton::clicked, this, [this] { btnOutputClick(); });
    connect(ui_->ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1SelectItem(); });
    // The dialog starts in auto mode: showEvent starts Timer1, and its first tick runs btnOkClick
    // after 1.5 seconds.
    SetAutoMode();
    FDataKind = cashbook::dkCashBook;
    FLoadKind = cashbook::lkMerge;
    ui_->pnlProgress->hide();
    ui_->Animate1->setRange(0, 1);
    ui_->btnOutput->setEnabled(false);

    // The run works on a worker; what it tells the dialog is shown on the window thread.
    import_.OnPrepare = [this] {
        RunOnWindowThread([this] {
            ui_->ListView1->clear();
            ui_->RichEdit1->clear();
        });
    };
    import_.OnStep = [this](const std::string& text) { RunOnWindowThread([&] { ui_->Label1->setText(qs(text)); }); };
    import_.OnProgress = [this](int position, int maximum) {
        RunOnWindowThread([&] {
            ui_->ProgressBar1->setRange(0, maximum);
            // Positions above the maximum show as a full bar.
            ui_->ProgressBar1->setValue(std::min(position, maximum));
        });
    };
    import_.OnLog = [this](const TTorveliSyoriInfo& e) {
        RunOnWindowThread([&] {
            static const QStyle::StandardPixmap kIcons[] = {
                QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
            auto* item = new QTreeWidgetItem(ui_->ListView1);
            item->setText(0, qs(TorveliSyoriKindText(e.Kind)));
            item->setText(1, qs(e.Message));
            // Kinds 1 to 3 map to the information, warning and critical icons; other kinds show no
            // icon.
            if (e.Kind >= 1 && e.Kind <= 3)
                item->setIcon(0, style()->standardIcon(kIcons[e.Kind - 1]));
        });
    };
}

TCashBookLoaderBox::~TCashBookLoaderBox() = default;

void TCashBookLoaderBox::SetAutoMode()
{
    ui_->btnOk->hide();
    ui_->btnOk->setEnabled(false);
    ui_->btnCancel->setEnabled(false);
    ui_->btnCancel->setText(QStringLiteral("閉じる"));
    Timer1.stop();
    Timer1.setInterval(1500);
    FAutoRun = true;
}

void TCashBookLoaderBox::PrepareListView()
{
    const int ppi = logicalDpiX();
    // Column widths and button positions are scaled from their 96-dpi sizes to the screen's
    // logical dpi.
    ui_->ListView1->setColumnWidth(0, uAccFunction2::ScaleByPPI(80, ppi, 96));
    ui_->ListView1->setColumnWidth(1, uAccFunction2::ScaleByPPI(500, ppi, 96));
    const bool cash = FDataKind == cashbook::dkCashBook;
    ui_->lblTitle1->setText(cash ? QStringLiteral("現金出納帳データの取り込みを行います。")
                                 : QStringLiteral("データの取り込みを行います。"));
    ui_->lblTitle2->setText(cash ? QStringLiteral("この処理を実行することにより、顧問先と現金残高の同期が行われます。")
                                 : QStringLiteral("この処理を実行することにより、送信元とデータの同期が行われます。"));
    ui_->lblTitle3->setText({});
    QPalette p = ui_->lblTitle3->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    ui_->lblTitle3->setPalette(p);
    ui_->btnOk->move(uAccFunction2::ScaleByPPI(450, ppi, 96), ui_->btnOk->y());
    ui_->btnCancel->move(uAccFunction2::ScaleByPPI(540, ppi, 96), ui_->btnCancel->y());
}

void TCashBookLoaderBox::ShowResultTitles()
{
    const cashbook::TResultTitles t = cashbook::ResultTitles(FDataKind, import_.GetResult());
    ui_->lblTitle1->setText(qs(t.Title1));
    ui_->lblTitle2->setText(qs(t.Title2));
}

void TCashBookLoaderBox::showEvent(QShowEvent* event)
{
    TPlainForm::showEvent(event);
    PrepareListView();
    repaint();
    // Auto mode starts the timer and a running animation. A dialog opened by btnOkClick after a
    // failed hidden run shows the failure titles instead.
    if (FAutoRun) {
        Timer1.start();
        ui_->Animate1->setRange(0, 0);
        ui_->Label1->setText(QString::fromUtf8(kPreparing));
        ui_->pnlProgress->show();
    } else if (FShowOnError && import_.GetResult() < 0) {
        ui_->Animate1->setRange(0, 1);
        ui_->pnlProgress->hide();
        ShowResultTitles();
    }
    SetScreenCursorDefault();
}

void TCashBookLoaderBox::Timer1Timer()
{
    Timer1.stop();
    if (FAutoRun)
        btnOkClick();
}

void TCashBookLoaderBox::AutoRun()
{
    // Only an accounting data kind runs at once; the timer is stopped so that it does not start
    // the run a second time.
    if (FDataKind != cashbook::dkAccounting)
        return;
    Timer1.stop();
    PrepareListView();
    if (FAutoRun)
        btnOkClick();
}

void TCashBookLoaderBox::btnOkClick()
{
    // running_ keeps the timer or a click from starting a second run while one is in progress;
    // btnCancelClick checks it as well.
    if (running_)
        return;
    running_ = true;
    ui_->btnCancel->setText(QStringLiteral("閉じる"));
    ui_->btnOk->setEnabled(false);
    ui_->btnCancel->setEnabled(false);
    ui_->Animate1->setRange(0, 0);
    ui_->pnlProgress->show();
    {
        // The window keeps painting its progress meanwhile; the boxes the data module shows for a
        // failed connection or file operation come up on the window thread.
        WindowThreadBoxes boxes;
        RunOnWorker([this] { import_.Run(); });
    }
    // Selecting the first entry shows its message in RichEdit1 through ListView1SelectItem.
    if (ui_->ListView1->topLevelItemCount() > 0)
        ui_->ListView1->setCurrentItem(ui_->ListView1->topLevelItem(0));
    // Leaving auto mode here keeps a later showEvent from starting the timer again.
    FAutoRun = false;
    ShowResultTitles();
    ui_->Animate1->setRange(0, 1);
    ui_->pnlProgress->hide();
    ui_->btnOutput->setEnabled(ui_->ListView1->topLevelItemCount() > 0);
    ui_->btnCancel->setEnabled(true);
    running_ = false;
    if (isVisible()) {
        ui_->btnCancel->setFocus();
    } else if (import_.GetResult() < 0) {
        FShowOnError = true;
        exec();
    }
}

void TCashBookLoaderBox::btnCancelClick()
{
    if (running_)
        return;
    // The closing text set by SetAutoMode and btnOkClick ends the dialog with mrOk; any other text
    // ends it with mrCancel.
    setModalResult(ui_->btnCancel->text() == QStringLiteral("閉じる") ? mrOk : mrCancel);
}

void TCashBookLoaderBox::ListView1SelectItem()
{
    // Rows and log entries match by position: the list is cleared at each run's start and gets one
    // item per entry, in order.
    const int row = ui_->ListView1->indexOfTopLevelItem(ui_->ListView1->currentItem());
    const TTorveliSyoriLog& log = import_.Log();
    ui_->RichEdit1->setPlainText(row >= 0 && row < static_cast<int>(log.size())
                                     ? qs(log[static_cast<std::size_t>(row)].Message).replace('\r', '\n')
                                     : QString());
}

void TCashBookLoaderBox::btnOutputClick()
{
    FileDialogRequest request;
    request.save = true;
    request.title = "ファイル出力";
    request.filter = "ＣＳＶシート(*.csv)|*.CSV|テキストファイル(*.txt)|*.TXT";
    request.filterIndex = 1;
    request.defaultExt = "csv";
    request.fileName = "現金出納帳の受信ログ";
    request.initialDir = uAccFunction2::GetAppDataFolder(0);
    const FileDialogAnswer answer = ui().fileDialog(request);
    if (!answer.accepted)
        return;
    std::string fileName = answer.fileName;
    if (!uAccFunction2::CheckSaveFileName(fileName))
        return;
    try {
        // Filter index 2, the text files, gives the tab form, and any other index the CSV form.
        // The text is converted to CP932 and written through writeFileAtomically, and a failure is
        // shown in a message box rather than thrown.
        writeFileAtomically(fileName, cp932::fromUtf8(cashbook::LogFileText(import_.Log(), answer.filterIndex != 2)));
    } catch (const std::exception& e) {
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
    }
}

} // namespace zr
