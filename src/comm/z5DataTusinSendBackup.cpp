// TfmDataTusin: the send's backup of the data set in use, with the backup information trailer that the
// receiving side checks before it restores.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"

#include "data/DateSerial.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "platform/fb/transaction.h"
#include "platform/paths.h"
#include "platform/uiservice.h"

#include <cstdio>
#include <optional>

namespace zr {

namespace {

constexpr const char* kBackupFailed = "データの保存に失敗しました。\r保存処理を中止しました。";
constexpr std::int32_t kThreadPollMs = 300;

std::string versionText(int major, int minor1, int minor2) {
    char text[40];
    std::snprintf(text, sizeof text, "%d.%d.%d", major, minor1, minor2);
    return text;
}

} // namespace

std::string TfmDataTusin::SendWorkFolder() { return paths::joinPath(paths::privateWorkDir(), "ComS"); }

bool TfmDataTusin::BackupForSend(bool ShowError) {
    FDataInfo->SetDataPlaceKbn(ConnectMode);
    // The form's own transaction on the data set in use, first as the send has always begun. It is not
    // the data module's: the journal counts below start and end that one themselves and so report their
    // own errors. It reads and writes nothing and ends with the backup.
    std::optional<fb::Transaction> formTransaction;
    if (DM && DM->IBDatabaseDAT.connected()) {
        formTransaction.emplace(DM->IBDatabaseDAT);
        try {
            formTransaction->start();
        } catch (const std::exception&) {
            formTransaction.reset();   // a connection that is gone: the counts meet it and report it
        }
    }
    const std::string folder = OperationFolder();
    PutDataStatus(folder, 4);

    if (!FBackupThread)
        FBackupThread = std::make_unique<TBackupRestoreThread>(true);
    TBackupRestoreThread& thread = *FBackupThread;
    thread.Mode = 0;
    thread.RemoteMode = ConnectMode != 0 ? 1 : 0;
    thread.HostName = SysDef.HostName;
    thread.DatabaseFile = paths::joinPath(folder, DataDbFileName);
    thread.BackupFile = paths::joinPath(SendWorkFolder(), FBackupFileName);
    thread.ReplaceMode = 1;
    thread.ClearBackupInfo();
    thread.SHOUGOU = AccInf.SHOUGOU;
    thread.KISHU = date::format("yyyy/mm/dd", AccInf.KISHU);
    thread.KIMATU = date::format("yyyy/mm/dd", AccInf.KIMATU);
    bool ok = false;
    try {
        thread.SIWAKE = DM ? DM->GetYukouSiwakeCount("") : 0;
        thread.TOTALSIWAKE = DM ? DM->GetSiwakeCountTotal("") : 0;
        thread.DATAVARSION = FSyoriType == tusin::skCloudFirst
                                 ? versionText(FDataVersion[0], FDataVersion[1], FDataVersion[2])
                                 : versionText(AccInf.VerMajor, AccInf.VerMinor1, AccInf.VerMinor2);
        thread.GASSAN = AccInf.GassanKbn;
        thread.USEMYNUMBER = AccInf.MyNumberUse;
        thread.AddBackupInfo = 1;
        thread.AskInclude = 0;
        thread.WithMyNumber = 1;
        thread.ProcName = FSyoriType == tusin::skCloudFirst ? "クラウドシェア送信" : "データ送信";

        // The thread hands its steps, and the boxes they may show, to this thread: the wait processes
        // window messages with input allowed, so that such a box can be answered.
        thread.Resume();
        WaitBackupRestore(thread, kThreadPollMs);
        ok = thread.ResultOK != 0;
        if (!ok)
            ui().messageBox(MsgDlgType::Warning, thread.ErrInfo.Message + "\r" + thread.ErrInfo.Detail, mbYes);
    } catch (const std::exception&) {
        // A count that could not be read was reported where it failed; the backup is not made.
        ok = false;
        if (thread.isRunning())
            WaitBackupRestore(thread, kThreadPollMs);
    }
    FBackupThread.reset();
    if (formTransaction && formTransaction->active())
        fb::commitQuietly(*formTransaction);

    PutDataStatus(folder, 1);
    if (FSyoriType == tusin::skDataSend && isVisible()) {
        raise();
        activateWindow();
    }
    if (!ok && ShowError)
        ui().messageBox(MsgDlgType::Error, kBackupFailed, mbYes);
    return ok;
}

} // namespace zr
