// TfmDataTusin: the restore of a received backup over the data set in use (checks, comparison, the
// restore itself) and the two catalogue routines it writes the restored data set's row with.
//
// Nothing touches the data folder before the received file was found, copied into the restore work
// folder and, where the data set already exists, compared and agreed to. Before the restore replaces the
// database, every connection of this process to it is closed and the database is copied aside under a
// work name: the restore itself never leaves a broken database (it writes beside the old one), and the
// copy lets the receive put the old data set back when a step after the restore fails.
#include "comm/z5DataTusin.h"

#include "comm/z5DataTusinReceiveRules.h"
#include "comm/z5DataTusinReceiveRun.h"
#include "comm/z5DataTusinRules.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uBackupRestoreThread.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"

#include <stdexcept>

namespace zr {

namespace {

constexpr const char* kWord = "復元";
constexpr const char* kRestoreInUse = "このデータは他のオペレータが使用中です。 ";
constexpr const char* kCopyFailed = "ワーク領域にファイルをコピー出来なかったため、復元処理は失敗しました。";
constexpr const char* kRestoreFailed = "データの復元に失敗しました。\r復元処理を中止しました。";
constexpr const char* kBadFolder = "データフォルダパスが不正です。\r処理を中止します。";

std::string joined(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string restoreWorkFolder() { return SysDef.DataRoot + "/temp"; }

// Runs the thread to its end while the window messages it hands over are served, its failure shown as
// its error lines. One wait on the worker, as the send's backup waits: polling through the form's
// clock in 1 ms pauses started a worker for every pause.
bool runThread(TBackupRestoreThread& thread) {
    thread.Resume();
    WaitBackupRestore(thread, 300);
    if (!thread.ResultOK) {
        ui().messageBox(MsgDlgType::Warning, thread.ErrInfo.Message + "\r" + thread.ErrInfo.Detail, mbYes);
        return false;
    }
    return true;
}

// "12.0.0" → 12, 0, 0.
void versionOf(const std::string& text, TDataInfomationRec& rec) {
    TVersionRec v;
    uAccFunction2::StrToVersionRec(text, v);
    rec.VerMajor = v.Major;
    rec.VerMinor1 = v.Minor;
    rec.VerMinor2 = v.Release;
}

} // namespace

// ---- the catalogue -------------------------------------------------------------------------------------

std::int32_t TfmDataTusin::GetDataListRecord() {
    fb::Transaction& t = DM->IBTransactionDEF;
    const bool started = !t.active();
    if (started)
        t.start();
    fb::Statement q(DM->IBDatabaseDEF, t);
    try {
        q.setSql("SELECT COUNT(REC) AS RECCNT FROM DATALIST\nWHERE (GROUPID=:GROUPID)");
        q.setInteger("GROUPID", SysDef.GroupId);
        q.open();
        const std::int32_t count = q.eof() ? 0 : q.field("RECCNT").asInteger();
        q.close();
        FDataRows.assign(static_cast<std::size_t>(count), TDataSentakuRec{});
        q.setSql("SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,"
                 "KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT FROM DATALIST\n"
                 "WHERE (GROUPID=:GROUPID)\nORDER BY REC");
        q.setInteger("GROUPID", SysDef.GroupId);
        std::size_t i = 0;
        for (q.open(); !q.eof() && i < FDataRows.size(); q.next(), ++i) {
            TDataSentakuRec& r = FDataRows[i];
            r.REC = q.field("REC").asInteger();
            r.GROUPID = SysDef.GroupId;
            r.ENTTEXT = q.field("ENTTEXT").asString();
            r.SHOUGOU = q.field("SHOUGOU").asString();
            // Kept as stored: our paths use "/" already.
            r.PASNAME = q.field("PASNAME").asString();
            r.NETDRIVE = q.field("NETDRIVE").asInteger();
            r.DATATYPE = q.field("DATATYPE").asInteger();
            r.CODETYPE = q.field("CODETYPE").asInteger();
            r.NENDO = q.field("NENDO").asInteger();
            r.KISHU = q.field("KISHU").asDateTime();
            r.KIMATU = q.field("KIMATU").asDateTime();
            r.KIKAN = date::format("yyyy/mm/dd", r.KISHU) + " ～ " + date::format("yyyy/mm/dd", r.KIMATU);
            r.DATALOCK = q.field("DATALOCK").asInteger();
            r.KYOYULOCK = q.field("KYOYULOCK").asInteger();
            r.TANTOU = q.field("TANTOU").asInteger();
            r.VER_MAJOR = q.field("VER_MAJOR").asInteger();
            r.VER_MINOR1 = q.field("VER_MINOR1").asInteger();
            r.VER_MINOR2 = q.field("VER_MINOR2").asInteger();
            r.VER_TEXT = q.field("VER_TEXT").asString();
        }
        q.close();
        return count;
    } catch (const fb::FbError& e) {
        uAccFunction::ShowIBError(e, "TDataSentakuBox.GetDataListRecord", "データリストの取得に失敗しました。", true);
        if (started)
            fb::commitQuietly(t);
        throw;
    }
}

void TfmDataTusin::UpdateDataListRecord(std::int32_t Index) {
    const TDataSentakuRec& r = FDataRows.at(static_cast<std::size_t>(Index));
    if (uAccFunction::TrimZenkaku(r.PASNAME).empty())
        throw std::runtime_error(kBadFolder);
    const bool clientServer = ConnectMode != cmStandAlone;
    std::string table;
    tusin::TCatalogueKey key;
    if (clientServer) {
        table = tusin::CatalogueTableOf(r.PASNAME, SysDef.SysDir);
    } else {
        std::string first, second;
        TDM::SplitDataPath(r.PASNAME, first, second);
        key = tusin::StandAloneCatalogueKey(first, second, FGassanKbn == "10");
        if (key.Kind == tusin::TCatalogueKey::Invalid) {
            if (FGassanKbn != "10")
                throw std::runtime_error(kBadFolder);
            ui().messageBox(MsgDlgType::Error, "C_DATALISTが更新出来ません。(1)", mbYes);
            return;
        }
        table = key.Kind == tusin::TCatalogueKey::Member ? "Child_DATALIST" : "DATALIST";
    }
    // DATALIST_EX and Child_DATALIST have no read-only column.
    const bool readOnly = table == "DATALIST";
    fb::Statement q(DM->IBDatabaseDEF, DM->IBTransactionDEF);
    try {
        const bool done = fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            std::int32_t rowNo = 0;
            if (key.Kind == tusin::TCatalogueKey::Member) {
                q.setSql("SELECT * FROM Child_DATALIST\nWHERE (REC=:REC) and (PASNAME LIKE :PASNAME)");
                q.setInteger("REC", key.Rec);
                q.setString("PASNAME", "%" + key.MemberName);
                q.open();
                const bool found = !q.eof();
                if (found)
                    rowNo = q.field("ROWNO").asInteger();
                q.close();
                if (!found)
                    return false;
            }
            std::string sql = "UPDATE " + table +
                              "\nSET ENTTEXT=:ENTTEXT,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,VER_MAJOR=:VER_MAJOR,"
                              "VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,UPDATE_LOCK=:UPDATE_LOCK";
            if (readOnly)
                sql += ",READ_ONLY=:READ_ONLY";
            if (clientServer)
                sql += "\nWHERE PASNAME=:PASNAME";
            else if (key.Kind == tusin::TCatalogueKey::Member)
                sql += "\nWHERE (REC=:REC) and (ROWNO=:ROWNO) and (GROUPID=:GROUPID)";
            else
                sql += "\nWHERE REC=:REC";
            q.setSql(sql);
            q.setString("ENTTEXT", r.ENTTEXT);
            q.setInteger("NENDO", r.NENDO);
            q.setDateTime("KISHU", r.KISHU);
            q.setDateTime("KIMATU", r.KIMATU);
            q.setInteger("VER_MAJOR", r.VER_MAJOR);
            q.setInteger("VER_MINOR1", r.VER_MINOR1);
            q.setInteger("VER_MINOR2", r.VER_MINOR2);
            q.setString("VER_TEXT", r.VER_TEXT);
            q.setInteger("UPDATE_LOCK", r.UPDATE_LOCK);
            if (readOnly)
                q.setInteger("READ_ONLY", r.READ_ONLY);
            if (clientServer) {
                q.setString("PASNAME", r.PASNAME);
            } else {
                q.setInteger("REC", key.Rec);
                if (key.Kind == tusin::TCatalogueKey::Member) {
                    q.setInteger("ROWNO", rowNo);
                    q.setInteger("GROUPID", SysDef.GroupId);
                }
            }
            q.execute();
            return true;
        });
        if (!done)
            ui().messageBox(MsgDlgType::Error, "C_DATALISTが更新出来ません。(2)", mbYes);
    } catch (const fb::FbError& e) {
        uAccFunction::ShowIBError(e, "TDataSentakuBox.UpdateDataListRecord", "データリストの更新に失敗しました。", true);
        throw;
    }
}

// ---- the data set kept aside -----------------------------------------------------------------------------

bool TfmDataTusin::OwnDataSet(const std::string& Folder) {
    const std::string database = joined(Folder, DataDbFileName);
    if (!FDataSetOwner || FDataSetOwner->DatabaseFile() != database)
        FDataSetOwner = TDataSetWrite::Take(ConnectMode, database);
    return FDataSetOwner != nullptr;
}

bool TfmDataTusin::KeepDataSet(const std::string& Folder) {
    // The data set stays owned while an earlier copy is dropped.
    auto owner = std::move(FDataSetOwner);
    DropKeptDatabase();
    FDataSetOwner = std::move(owner);
    if (!OwnDataSet(Folder))
        return false;
    // Nothing of this process stays attached to the database while it is copied.
    if (DM->IBDatabaseDAT.connected())
        DM->AccDatDisconnect(Folder, 0, 0);
    IBDatabaseDAT.disconnect();
    // What a cut-off receive left is settled first; a kept copy that had to stay is never overwritten.
    if (!DM->RecoverReceive(ConnectMode, ConnectMode == cmStandAlone ? std::string() : SysDef.HostName, Folder))
        return false;
    const std::string database = joined(Folder, DataDbFileName);
    if (!DM->FExist(database, ConnectMode))
        return true;
    // Kept under the name the start-up recovery knows (TDM::RecoverReceive).
    const std::string aside = TDM::ReceiveKeptName(database);
    if (!DM->FCopy(database, aside, ConnectMode))
        return false;
    FKeptDatabase = aside;
    const std::string status = TDataInfomation::StatusFileName(Folder);
    if (ConnectMode == cmStandAlone && DM->FExist(status, 0)) {
        const std::string statusAside = TDM::ReceiveKeptName(status);
        if (DM->FExist(statusAside, 0))
            DM->FDel(statusAside, 0, false);
        if (DM->FCopy(status, statusAside, 0))
            FKeptStatusFile = statusAside;
    }
    // The catalogue row of the folder as it stands.
    try {
        GetDataListRecord();
    } catch (const std::exception&) {
        return true;   // reported; the row is then left as the restore writes it
    }
    std::string first, second;
    TDM::SplitDataPath(Folder, first, second);
    const tusin::TCatalogueKey key = tusin::StandAloneCatalogueKey(first, second, false);
    for (const TDataSentakuRec& row : FDataRows) {
        const bool same = ConnectMode == cmStandAlone ? key.Kind == tusin::TCatalogueKey::Entry && row.REC == key.Rec
                                                      : text::upperAscii(row.PASNAME) == text::upperAscii(Folder);
        if (same) {
            FKeptRow = row;
            FKeptRow->PASNAME = Folder;
            break;
        }
    }
    return true;
}

void TfmDataTusin::DropKeptDatabase() {
    if (!FKeptDatabase.empty() && DM->FExist(FKeptDatabase, ConnectMode))
        DM->FDel(FKeptDatabase, ConnectMode, false);
    if (!FKeptStatusFile.empty() && DM->FExist(FKeptStatusFile, 0))
        DM->FDel(FKeptStatusFile, 0, false);
    FKeptDatabase.clear();
    FKeptStatusFile.clear();
    FKeptRow.reset();
    FKeptReplaced = false;
    FDataSetOwner.reset();
}

bool TfmDataTusin::PutBackKeptDatabase() {
    // The data set is as before, or its copy left for the start-up recovery: the receive lets go of it.
    const auto owner = std::move(FDataSetOwner);
    if (FKeptDatabase.empty())
        return true;
    const std::string kept = FKeptDatabase;
    const std::string folder = kept.substr(0, kept.find_last_of('/'));
    const std::string database = joined(folder, DataDbFileName);
    if (DM->IBDatabaseDAT.connected())
        DM->AccDatDisconnect(folder, 0, 0);
    IBDatabaseDAT.disconnect();
    // Someone else on the data set now: it stays as it is. When the restore never began it holds what the
    // copy holds and the copy goes; otherwise the copy stays beside it.
    if (DM->AccDatInConnection(1, SysDef.HostName, 0, folder)) {
        if (!FKeptReplaced) {
            DropKeptDatabase();
            return true;
        }
        qCWarning(lcData(), "received data set in use, kept copy left at %s", kept.c_str());
        return false;
    }
    if (!DM->FExist(kept, ConnectMode))
        return false;
    // The status file first, the database last: a kept database copy is then the one sign the start-up
    // recovery needs of a receive that never finished (a status copy alone is a finished one's).
    if (!FKeptStatusFile.empty()) {
        const std::string status = TDataInfomation::StatusFileName(folder);
        DM->FDel(status, 0, false);
        DM->FMove(FKeptStatusFile, status, 0);
        FKeptStatusFile.clear();
    }
    if (DM->FExist(database, ConnectMode) && !DM->FDel(database, ConnectMode, false))
        return false;
    if (!DM->FMove(kept, database, ConnectMode))
        return false;
    FKeptDatabase.clear();
    FKeptReplaced = false;
    if (FKeptRow) {
        FDataRows.assign(1, *FKeptRow);
        FKeptRow.reset();
        try {
            UpdateDataListRecord(0);
        } catch (const std::exception&) {
            // Reported by the routine; the data set itself is back.
        }
    }
    return true;
}

// ---- the restore -----------------------------------------------------------------------------------------

namespace tusin {

TFailureBox RestoreFailureBox(TRestoreFailure failure, const std::string& backupName) {
    switch (failure) {
    case TRestoreFailure::InUse: return {MsgDlgType::Warning, kRestoreInUse, mbOK};
    case TRestoreFailure::NoReceivedFile:
        return {MsgDlgType::Information, "この場所には、バックアップファイル(" + backupName + ")がありませんでした。\r",
                mbYes};
    case TRestoreFailure::CopyFailed: return {MsgDlgType::Information, kCopyFailed, mbYes};
    case TRestoreFailure::RestoreFailed: return {MsgDlgType::Error, kRestoreFailed, mbYes};
    case TRestoreFailure::None:
    case TRestoreFailure::NoCatalogue:
    case TRestoreFailure::NoCurrentRow: break;
    }
    return {MsgDlgType::Error, "", mbYes};
}

} // namespace tusin

// 2. to 6. The checks, a clean restore work folder and the copy the restore works on.
tusin::TRestoreFailure TfmDataTusin::PrepareRestore(const std::string& Copy) {
    using F = tusin::TRestoreFailure;
    const int kind = FSyoriType;
    // 2. The catalogue and nobody else on the data set. No other process may be writing it either.
    const bool intoWork = kind == 4 || kind == 6 || kind == 10 || kind == 22;
    if (!intoWork && !OwnDataSet(OperationFolder()))
        return F::InUse;
    if (kind >= tusin::skCloudFirst) {
        // A catalogue that cannot be read was reported by the read and ends the caller's operation too.
        if (GetDataListRecord() < 1)
            return F::NoCatalogue;
        if (DM->AccDatInConnection(1, SysDef.HostName, 0, OperationFolder()))
            return F::InUse;
    } else if (kind == tusin::skDataReceive) {
        const int row = PerfectGrid1()->CurRow();
        if (row == -1 || row == TPerfectGrid::NoCurrentRow)
            return F::NoCurrentRow;
    }
    // 3. The received file.
    const std::string received = joined(tusin::ReceiveWorkFolder(), FBackupFileName);
    if (!DM->FExist(received, 0))
        return F::NoReceivedFile;
    // 4. A clean restore work folder.
    const std::string restoreWork = restoreWorkFolder();
    if (!DM->DExist(restoreWork, 0))
        DM->MkDir(restoreWork, 0);
    for (const std::string& name : {FBackupFileName, DataDbFileName, StatusIniFileName})
        if (DM->FExist(joined(restoreWork, name), 0))
            DM->FDel(joined(restoreWork, name), 0, false);
    // 6. The copy the restore works on.
    if (!DM->FCopy(received, Copy, 0))
        return F::CopyFailed;
    return F::None;
}

// 7. 8. The received information and the comparison; true when the restore may go on.
bool TfmDataTusin::CompareReceived(const std::string& Copy, TBackupRestoreThread& Info, bool& HasInfo) {
    const int kind = FSyoriType;
    const std::string dataFolder = OperationFolder();
    const std::string restoreWork = restoreWorkFolder();
    HasInfo = kind != 22 && Info.ReadBackupInfo(Copy, true);
    if (kind == 22 || !DM->FExist(joined(dataFolder, DataDbFileName), ConnectMode))
        return true;
    xAnimeProgressDialog1->setInfoLabel(QStringLiteral("照合チェック中、しばらくお待ちください…"));
    if (HasInfo && (kind == tusin::skDataReceive || kind == tusin::skCloudReceive)) {
        TDataInfomationRec source;
        TDataInfomation::ClearDataInfoRec(source);
        source.SHOUGOU = Info.SHOUGOU;
        source.KISHU = Info.KISHU;
        source.KIMATU = Info.KIMATU;
        source.SIWAKE = Info.SIWAKE;
        source.TOTALSIWAKE = Info.TOTALSIWAKE;
        versionOf(Info.DATAVARSION, source);
        source.USEMYNUMBER = Info.USEMYNUMBER;
        const std::string refusal = tusin::CombinedKindRefusal(AccInf.GassanKbn, Info.GASSAN);
        if (!refusal.empty()) {
            ui().messageBox(MsgDlgType::Warning, refusal, mbYes);
            return false;
        }
        return CompareDataInfo(kWord, source, dataFolder);
    }
    if (HasInfo)
        return true;
    // Without information the backup is first restored into the work folder and compared from there.
    TBackupRestoreThread trial;
    trial.Mode = 1;
    trial.RemoteMode = 0;
    trial.HostName = "127.0.0.1";
    trial.DatabaseFile = joined(restoreWork, DataDbFileName);
    trial.BackupFile = Copy;
    trial.ReplaceMode = 0;
    // A work folder holds no personal-number settings to protect.
    trial.MyNumberCheck = 0;
    trial.AskInclude = 0;
    return runThread(trial) && CompareRestoredData(kWord, "127.0.0.1", dataFolder, restoreWork);
}

// 10. The restore itself; StatusFolder names the folder marked "復元中" meanwhile.
bool TfmDataTusin::RestoreCopy(const std::string& Copy, std::int32_t UseMyNumber, std::string& StatusFolder) {
    const int kind = FSyoriType;
    const std::string dataFolder = OperationFolder();
    const std::string sharedReceive = restoreWorkFolder() + "/receive";
    xAnimeProgressDialog1->setInfoLabel(QStringLiteral("復元中、しばらくお待ちください…"));
    const bool local = kind == 4 || kind == 6 || kind == 10 || kind == 22;
    const std::string target = kind == 22 ? sharedReceive : dataFolder;
    const byte location = local ? 0 : static_cast<byte>(ConnectMode);
    if (!DM->DExist(target, location))
        DM->MkDir(target, location);
    TBackupRestoreThread thread;
    thread.Mode = 1;
    thread.AskInclude = 0;
    thread.WithMyNumber = 1;
    thread.ProcName = kind < tusin::skCloudFirst ? "データ受信" : "クラウドシェア受信";
    thread.USEMYNUMBER = UseMyNumber;
    thread.RemoteMode = ConnectMode != cmStandAlone ? 1 : 0;
    if (local) {
        thread.HostName = "127.0.0.1";
        thread.DatabaseFile = joined(kind == 22 ? sharedReceive : restoreWorkFolder(), DataDbFileName);
        if (kind == 4 && DM->fnFileManConnected(SysDef.HostName)) {
            thread.RemoteMode = 0;
            DM->IBFileMan.disconnect();
        }
    } else {
        thread.HostName = SysDef.HostName;
        thread.DatabaseFile = joined(dataFolder, DataDbFileName);
    }
    thread.BackupFile = Copy;
    thread.ReplaceMode = 1;

    if (!local) {
        // Nothing of this process stays attached to the database the restore replaces; a receive
        // kept the data set before it began, a restore on its own keeps it here.
        if (DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(dataFolder, 0, 0);
        IBDatabaseDAT.disconnect();
        if (FKeptDatabase.empty() && !KeepDataSet(dataFolder)) {
            ui().messageBox(MsgDlgType::Information, kCopyFailed, mbYes);
            return false;
        }
    }
    StatusFolder = target;
    PutDataStatus(StatusFolder, 5);
    if (!local)
        FKeptReplaced = true;
    if (!runThread(thread)) {
        PutBackKeptDatabase();   // byte for byte as before, status file and row included
        return false;
    }
    return true;
}

// 10.6 The restored data set's information into its own row and the catalogue.
bool TfmDataTusin::WriteRestoredRow() {
    const std::string dataFolder = OperationFolder();
    try {
        TDataInfomationRec restored;
        FDataInfo->GetDataInfoRecByPath(dataFolder, restored);
        FDataInfo->UpdateDataInfomation(SysDef.HostName, dataFolder, restored);
        if (FDataRows.empty())
            FDataRows.resize(1);
        TDataSentakuRec& row = FDataRows[0];
        row.ENTTEXT = restored.DATALISTNAME;
        row.PASNAME = dataFolder;
        row.UPDATE_LOCK = restored.UPDATE_LOCK;
        row.NENDO = restored.NENDO;
        row.KISHU = uAccFunction2::StrToDateFixed(restored.KISHU);
        row.KIMATU = uAccFunction2::StrToDateFixed(restored.KIMATU);
        row.VER_MAJOR = restored.VerMajor;
        row.VER_MINOR1 = restored.VerMinor1;
        row.VER_MINOR2 = restored.VerMinor2;
        row.VER_TEXT = restored.VERSION2;
        row.READ_ONLY = restored.READ_ONLY;
        UpdateDataListRecord(0);
        if (FSyoriType == tusin::skDataReceive)
            CheckDataVersion(false);
        return true;
    } catch (const std::exception& e) {
        // The catalogue routines reported their own errors; anything else is shown here. The receive
        // then puts the kept data set back.
        if (!dynamic_cast<const fb::FbError*>(&e))
            ui().messageBox(MsgDlgType::Error, e.what(), mbYes);
        return false;
    }
}

bool TfmDataTusin::RestoreReceived(bool ShowError) {
    using F = tusin::TRestoreFailure;
    FDataInfo->SetDataPlaceKbn(ConnectMode);
    const int kind = FSyoriType;
    const std::string copy = joined(restoreWorkFolder(), FBackupFileName);
    if (const F failure = PrepareRestore(copy); failure != F::None) {
        if (const tusin::TFailureBox box = tusin::RestoreFailureBox(failure, FBackupFileName); !box.Text.empty())
            ui().messageBox(box.Type, box.Text, box.Buttons);
        return false;
    }

    TBackupRestoreThread info;
    bool hasInfo = false;
    const bool refused = !CompareReceived(copy, info, hasInfo);
    // 9. Kind 22: a fresh shared receive folder.
    const std::string sharedReceive = restoreWorkFolder() + "/receive";
    if (kind == 22 && !refused) {
        if (DM->DExist(sharedReceive, 0))
            DM->RmDir(sharedReceive, 0, false);
        DM->MkDir(sharedReceive, 0);
    }
    bool result = false;
    std::string statusFolder;
    if (!refused) {
        result = RestoreCopy(copy, hasInfo ? info.USEMYNUMBER : 0, statusFolder);
        if (result && (kind == tusin::skDataReceive || kind == tusin::skCloudReceive))
            result = WriteRestoredRow();
    }

    // 11. 12. The relay-server list comes back to the front and is shown again.
    if (kind == tusin::skDataReceive)
        raise();
    xAnimeProgressDialog1->Close();
    if (!statusFolder.empty())
        PutDataStatus(statusFolder, 1);
    if (kind == tusin::skDataReceive)
        show();
    if (refused)
        return false;
    if (result)
        FReceiveDone = true;
    else if (ShowError) {
        const tusin::TFailureBox box = tusin::RestoreFailureBox(F::RestoreFailed, FBackupFileName);
        ui().messageBox(box.Type, box.Text, box.Buttons);
    }
    return result;
}

} // namespace zr
