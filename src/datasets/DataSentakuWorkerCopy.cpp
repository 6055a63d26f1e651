// TDataSentakuWorkers: the copy and paste of data sets (F2). The first press marks the current row's
// data set as the copy source; the second pastes it into another row's folder.
//
// A paste never writes into the target's data set in place. On this computer the source's folder (or
// only its database, for a distributed member) is copied under a hidden work name beside the target,
// the copy is made the target's own there (status 1, no cloud-share line, its combined-data settings,
// name, update lock and read-only), and only then does it take the target's place by rename; the old
// content, members included, goes afterwards. Through the server the database copy restores under a
// work name and prepares the same before it replaces the target. A copy that fails or is cut off
// leaves the target as it was; the start-up recovery removes what a killed paste left.
#include "datasets/DataSentakuWorkers.h"

#include "data/uAccDataInfomation.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "data/uBackupRestoreThread.h"
#include "data/uCatalogueRowIntent.h"
#include "data/uDataSetOwner.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zr {

namespace fs = std::filesystem;

namespace copypaste {

bool TargetInsideSource(const std::string& Target, const std::string& Source) {
    // Both as the file system resolves them, compared component by component: "/d/0001x" is not inside
    // "/d/0001", a link into the source is.
    std::error_code ec;
    const fs::path t = fs::weakly_canonical(uAccFunction2::ExcludeLastDelimiter(Target), ec);
    const fs::path s = fs::weakly_canonical(uAccFunction2::ExcludeLastDelimiter(Source), ec);
    return netdrive::isInside(t.string(), s.string());
}

std::string ServerBackupFile() {
    return uAccFunction2::ExcludeLastDelimiter(SysDef.BackupWorkFolder) + "/vqacc." +
           std::to_string(SysDef.LoginCode);
}

void PrepareCopy(const std::string& Host, const std::string& File, const TCopyValues& Values) {
    fb::Database db;
    OpenDatabase(db, ConnectionName(Host, File));
    {
        fb::Transaction tx(db);
        fb::TransactionScope scope(tx);
        fb::Statement q(db, tx);
        // Older data sets lack the later columns.
        const auto hasColumn = [&](const char* Column) {
            q.setSql("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='ACCDEF1' AND "
                     "RDB$FIELD_NAME=:F");
            q.setString("F", Column);
            q.open();
            const bool there = !q.eof() && q.field(0u).asInt64() > 0;
            q.close();
            return there;
        };
        const bool line = hasColumn("CLOUD_LINE");
        const bool readOnly = hasColumn("READ_ONLY");
        std::string current;
        if (uAccFunction::TrimZenkaku(Values.Name).empty()) {
            q.setSql("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
            q.open();
            if (!q.eof())
                current = q.field(0u).asString();
            q.close();
        }
        q.setSql(std::string("UPDATE ACCDEF1 SET ENTTEXT=:N, DATALOCK=:L") + (line ? ", CLOUD_LINE=0" : "") +
                 (readOnly ? ", READ_ONLY=:R" : "") + " WHERE REC=1");
        // The name as the data set's record keeps it: the copy's record is final before it is the data set.
        q.setString("N", StoredDataListName(Values.Name, current));
        q.setInteger("L", Values.UpdateLock);
        if (readOnly)
            q.setInteger("R", Values.ReadOnly);
        q.execute();
        if (Values.Gassan) {
            const std::int32_t count =
                Values.Gassan->Kind == gkNormal || Values.Gassan->Kind == gkMember ? 0 : Values.Gassan->Count;
            for (const auto& [setting, value] : {std::pair{accreg::GassanKbn, Values.Gassan->Kind},
                                                 std::pair{accreg::GassanCount, count}}) {
                q.setSql("UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, :T, :V) "
                         "MATCHING (AGROUP, ACODE)");
                q.setString("G", std::string(setting.Group));
                q.setString("C", std::string(setting.Key));
                q.setString("T", std::string(setting.TypeWord));
                q.setString("V", std::to_string(value));
                q.execute();
            }
        }
        for (const TTypedSetting* setting : DataInfoSettings) {
            q.setSql("SELECT COUNT(*) FROM ACCREG WHERE AGROUP=:G AND ACODE=:C");
            q.setString("G", setting->Group);
            q.setString("C", setting->Key);
            q.open();
            const bool there = !q.eof() && q.field(0u).asInt64() > 0;
            q.close();
            if (there)
                continue;
            q.setSql("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, :T, :V)");
            q.setString("G", setting->Group);
            q.setString("C", setting->Key);
            q.setString("T", setting->TypeWord);
            q.setString("V", setting->Default);
            q.execute();
        }
        scope.commit();
    }
    db.disconnect();
}

} // namespace copypaste

namespace {

// Runs at the end of its scope, whatever way the scope is left.
struct AtCopyEnd {
    std::function<void()> act;
    ~AtCopyEnd() {
        try {
            act();
        } catch (const std::exception& e) {
            logPassedOver(lcData(), "end of the paste", e);
        }
    }
};

void copyInfoBox(const std::vector<std::string>& Lines) {
    TMessage2InfoRec info;
    InitMessage2InfoRec(2, info);
    for (std::size_t i = 0; i < Lines.size() && i < std::size(info.Lines); ++i)
        info.Lines[i].Text = Lines[i];
    ui().messageBox2(info);
}

bool copyQuestion(const std::vector<std::string>& Lines) {
    TMessage2InfoRec q;
    InitMessage2InfoRec(3, q);
    q.Buttons = mbOK | mbCancel;
    for (std::size_t i = 0; i < Lines.size() && i < std::size(q.Lines); ++i)
        q.Lines[i].Text = Lines[i];
    return ui().messageBox2(q) == mrOk;
}

void showCopyProgress(TDataSentakuBox& Box) {
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    if (progress.Showing())
        return;
    progress.setCaption(QStringLiteral("コピー中"));
    progress.setInfoLabel(QStringLiteral("データのコピー中…"));
    progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    progress.setCancelBtnShow(false);
    progress.Execute(&Box);
}

bool isClientServer() { return ConnectMode == cmClientServer || ConnectMode == 2; }

} // namespace

void TDataSentakuWorkers::DataCopyPaste(TDataSentakuBox& Box) {
    TPerfectGrid& g = *Box.PerfectGrid1;
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || cur < 0 || cur >= g.Rows() || !Box.RowRecord(cur))
        return;
    if (Box.CopyPending == 1)
        copyStep(Box, cur);
    else
        pasteStep(Box, cur);
}

// The first press: the row becomes the copy source, or the copy is cancelled.
void TDataSentakuWorkers::copyStep(TDataSentakuBox& Box, int Row) {
    const bool clientServer = isClientServer();
    const auto cancel = [&] {
        Box.CopyPending = 0;
        Box.DataListRefresh(Row);
    };
    // 1. The row.
    const std::string folder = Box.GetRowDataPath(Row);
    const TSentakuRowRef ref = *Box.RowRef(Row);
    // 2. A cloud-share source is fetched from its area first.
    if (DM && DM->IsCloudShareMode(0) && Box.RowRecord(Row)->CLOUD == 1 && !fetchCloudShare(Box, Row, folder)) {
        Box.CopyPending = 0;
        return;
    }
    // 3. The damage check.
    if (DM && DM->DataHasonCheck(SysDef.HostName, folder, 0, 0) == 0) {
        TDataListRec& rec = *Box.RowRecord(Row);
        rec.DATA_STATUS = 1;
        Box.WriteDataListRec(rec);
        cancel();
        return;
    }
    // 4. A combined data set with a damaged member is no copy source, from its main row or any member's.
    {
        const TDataSentakuRec& entry = Box.DataList[static_cast<std::size_t>(ref.Entry)];
        if (IsParentKind(entry.GASSAN))
            for (const TDataListRec& m : entry.CHILDLIST)
                if (m.DATA_STATUS == 1) {
                    Box.CopyPending = 0;
                    copyInfoBox({sentakurules::kCopyDamagedMemberLines.begin(),
                                 sentakurules::kCopyDamagedMemberLines.end()});
                    return;
                }
    }
    // 5. The state: free, or in another operator's use in client/server work.
    const std::int32_t status = Box.CheckDataStatus(folder, true, true);
    if (!(status == 1 || (clientServer && status == 2))) {
        cancel();
        return;
    }
    // 6. The operator's right to the data set.
    if (!Box.DataInfo->IsDataSiyouKengen(folder)) {
        cancel();
        return;
    }
    // 7. Another operator's data set is copied only when the operator says so.
    if (clientServer && status == 2 && !copyQuestion({sentakurules::kCopyInUseQuestion})) {
        cancel();
        return;
    }
    // 8. The source remembered, with the copy's name.
    const TDataListRec& rec = *Box.RowRecord(Row);
    Box.CopySourcePath = folder;
    Box.CopySourceRec = rec;
    Box.CopySourceRec.ENTTEXT = sentakurules::CopyName(rec.ENTTEXT);
    Box.CopySourceRec.DISPNAME = Box.CopySourceRec.ENTTEXT;
    Box.CopySourceRec.SPARE_NO = ref.Entry;
    Box.CopySourceIndex = ref.Entry;
    // 9. "コピー中" until the paste or the Esc key ends it.
    Box.SetDataStatus(folder, 6);
}

// What one paste carries from step to step.
struct TDataSentakuWorkers::PasteRun {
    PasteRun(TDataSentakuBox& B, int R) : Box(B), Row(R) {}
    TDataSentakuBox& Box;
    const int Row;
    std::string Source;   // the source's working folder
    std::string Folder;   // the target's working folder
    bool Damaged = false;
    copypaste::TCopyValues Values;   // what the copy takes over from the source
    TDataListArray OldMembers;       // the rows of the members the target's old content took along
    // The target row's intent (uCatalogueRowIntent.h): where it lies once the copy may stand.
    rowintent::TRowIntent RowIntent;
    std::string IntentFolder, IntentName;
    void DropRowIntent() {
        if (!IntentFolder.empty())
            rowintent::DropRowIntent(IntentFolder, IntentName);
        IntentFolder.clear();
    }
};

// The second press: the marked source pasted into the row.
void TDataSentakuWorkers::pasteStep(TDataSentakuBox& Box, int Row) {
    const bool clientServer = isClientServer();
    PasteRun run(Box, Row);
    run.Source = uAccFunction2::ExcludeLastDelimiter(Box.CopySourcePath);
    const auto release = [&] { Box.SetDataStatus(run.Source, 1); };
    // 1. The target.
    run.Folder = uAccFunction2::ExcludeLastDelimiter(Box.GetRowDataPath(Row));
    const TDataListRec& target = *Box.RowRecord(Row);
    // 2. and 3. The source row itself, and the targets that are refused.
    sentakurules::PasteTargetInput in;
    in.SourceFolder = run.Source;
    in.TargetFolder = run.Folder;
    in.CloudShareMode = DM && DM->IsCloudShareMode(0);
    in.TargetCloud = target.CLOUD;
    in.SourceGassan = Box.CopySourceRec.GASSAN;
    in.SourceRec = Box.CopySourceRec.REC;
    in.TargetRec = target.REC;
    const sentakurules::PasteTarget step = sentakurules::DecidePasteTarget(in);
    if (step != sentakurules::PasteTarget::ReadStatus) {
        if (const std::string text = sentakurules::PasteTargetRefusalText(step); !text.empty())
            copyInfoBox({text});
        release();
        return;
    }
    // 4. The target's state: free or damaged.
    const std::int32_t before = Box.CheckDataStatus(run.Folder, false, true);
    const sentakurules::PasteConsent consent = sentakurules::DecidePasteConsent(before, clientServer);
    if (consent == sentakurules::PasteConsent::Stop || consent == sentakurules::PasteConsent::StopInUse) {
        if (consent == sentakurules::PasteConsent::StopInUse)
            copyInfoBox({sentakurules::kPasteInUseRefusal});
        release();
        return;
    }
    // 5. A damaged target is let go by the data module and needs no usage right.
    run.Damaged = consent == sentakurules::PasteConsent::ConfirmDamaged;
    if (run.Damaged) {
        if (DM)
            DM->AccDatDisconnect(run.Folder, 0, 0);
    } else if (!Box.DataInfo->IsDataSiyouKengen(run.Folder)) {
        release();
        return;
    }

    // 6. From here on every way out closes the progress window and releases the source.
    TxAnimeProgressDialog& progress = *Box.xAnimeProgressDialog1;
    // Until the copy stands, a way out puts the target's own state back (or takes away the status
    // file that only the mark made).
    bool marked = false;
    bool hadStatusFile = false;
    const auto unmark = [&] {
        if (!marked)
            return;
        marked = false;
        if (hadStatusFile)
            Box.SetDataStatus(run.Folder, before == 10 ? 10 : 1);
        else if (DM)
            DM->FDel(run.Folder + "/" + StatusIniFileName, ConnectMode, false);
    };
    AtCopyEnd done{[&] {
        progress.Close();
        release();
        Box.show();
        Box.raise();
        Box.activateWindow();
    }};
    try {
        showCopyProgress(Box);
        // 7. The source's information.
        TDataInfomationRec src;
        Box.DataInfo->ClearDataInfoRec(src);
        Box.DataInfo->ReadDataInfo(run.Source, src);
        // 8. The checks before the target is overwritten.
        if (run.Damaged) {
            progress.Close();
            if (!copyQuestion({sentakurules::kPasteDamagedQuestion, "よろしいですか？"}))
                return;
        } else if (Box.CheckGassanKubun(sentakurules::kOpPaste, src, run.Folder) != 1) {
            return;
        }
        // 9. "貼り付け中".
        hadStatusFile = DM && DM->FExist(run.Folder + "/" + StatusIniFileName, ConnectMode);
        marked = true;
        Box.SetDataStatus(run.Folder, 7);
        showCopyProgress(Box);
        // The copy takes the source's name and locks and the combined-data settings of the target.
        const byte targetKind = static_cast<byte>(Box.PerfectGrid1->CellValue(Row, sentakucol::Gassan));
        run.Values.Name = Box.CopySourceRec.ENTTEXT;
        run.Values.UpdateLock = Box.CopySourceRec.UPDATE_LOCK;
        run.Values.ReadOnly = Box.CopySourceRec.READ_ONLY;
        // The target's members go with its old content, so it counts none of its own.
        run.Values.Gassan = sentakurules::GassanSettingFor(ConnectMode, Box.CopySourceRec.GASSAN, targetKind, 0);
        // The row follows the copy: cut off before it is written, the next start writes it from the folder.
        run.RowIntent.Host = clientServer ? SysDef.HostName : std::string();
        run.RowIntent.Folder = run.Folder;
        if (const TDataListRec* now = Box.RowRecord(Row)) {
            run.RowIntent.Rec = now->REC;
            run.RowIntent.RowNo = targetKind == gkMember ? now->ROWNO : 0;
        }
        run.RowIntent.Place = targetKind == gkMember ? 0 : Box.DataListCtl->DataPlaceRec;
        // 10. and 11. The copy.
        const bool copied = clientServer ? pasteClientServer(run) : pasteStandAlone(run, targetKind);
        if (!copied) {
            unmark();
            Box.DataListRefresh(Row);
            return;
        }
        // 12. to 15. The target takes the copy.
        marked = false;
        Box.SetDataStatus(run.Folder, 1);
        pasteTakeCopy(run);
        run.DropRowIntent();
        // The old members' rows that no member of the copy stands over.
        if (const TSentakuRowRef* ref = Box.RowRef(Row); ref && !run.OldMembers.empty()) {
            const TDataListArray& now = Box.DataList[static_cast<std::size_t>(ref->Entry)].CHILDLIST;
            for (const TDataListRec& old : run.OldMembers)
                if (std::none_of(now.begin(), now.end(), [&](const TDataListRec& m) { return m.ROWNO == old.ROWNO; }))
                    Box.DataListCtl->DeleteDataListChildRecord(old, true);
        }
        // 16. The row again.
        Box.DataListRefresh(Row);
        if (Row < Box.PerfectGrid1->Rows())
            Box.PerfectGrid1->SetCurCell(Row, 0);
        // 17. Shared data held on this computer goes back to its network place at once and stays held.
        if (const TSentakuRowRef* ref = Box.RowRef(Row); ref && Box.GetKyoyuState(1, ref->Entry) == 2) {
            if (Box.KyoyuDataUpExec(1) > 0)
                Box.SetKyoyuLock(1, Box.DataList[static_cast<std::size_t>(ref->Entry)]);
            Box.DataListRefresh(Row);
            if (Row < Box.PerfectGrid1->Rows())
                Box.PerfectGrid1->SetCurCell(Row, 0);
        }
    } catch (const std::exception& e) {
        try {
            unmark();
        } catch (const std::exception& again) {
            logPassedOver(lcData(), "state of a target not pasted", again);
        }
        progress.Close();
        sentakurows::showException(e);
    }
}

// Step 11: the copy on this computer, made beside the target and prepared there before it takes the
// target's place. False when the copy failed (after the guarded copy's own box).
bool TDataSentakuWorkers::pasteStandAlone(PasteRun& Run, byte TargetKind) {
    TDataSentakuBox& Box = Run.Box;
    const std::string database = Run.Folder + "/" + DataDbFileName;
    const auto owner = TDataSetOwner::Take(cmStandAlone, database);
    if (!owner) {
        Box.xAnimeProgressDialog1->Close();
        copyInfoBox({sentakurules::kPasteInUseRefusal});
        return false;
    }
    // The data module lets go of both, so that neither is read or written while files move under it.
    DM->AccDatDisconnect(Run.Source, 0, 0);
    DM->AccDatDisconnect(Run.Folder, 0, 0);
    if (TargetKind == gkMember) {
        // A distributed member takes only the database.
        dataswap::TNewContent content(database);
        if (!uAccFunction::SafeFolderCopyMove(Run.Source + "/" + DataDbFileName, content.Path(), uAccFunction::FO_COPY))
            return false;
        copypaste::PrepareCopy("", content.Path(), Run.Values);
        // The file alone cannot carry the intent: it lies beside it from just before the swap.
        Run.IntentFolder = Run.Folder;
        Run.IntentName = rowintent::kRowIntent;
        rowintent::WriteRowIntent(Run.IntentFolder, Run.IntentName, Run.RowIntent);
        try {
            content.Commit();
        } catch (...) {
            Run.DropRowIntent();
            throw;
        }
        Box.DataInfo->WriteIniValue(Run.Folder, "DATAINFO", 0, "0", "CLOUD_SHARE");
        return true;
    }
    if (copypaste::TargetInsideSource(Run.Folder, Run.Source))
        throw std::runtime_error(sentakurules::kPasteInsideSource);
    dataswap::TNewContent content(Run.Folder);
    // The source's files and sub-folders (its members) come along; its hidden work entries do not.
    if (!uAccFunction::SafeFolderCopyMove(Run.Source + "/*", content.Path(), uAccFunction::FO_COPY))
        return false;
    copypaste::PrepareCopy("", content.Path() + "/" + DataDbFileName, Run.Values);
    // The status file is the copy's own before anyone sees it: free, its name, no cloud share.
    IDataSentakuInfo& info = *Box.DataInfo;
    info.WriteDataStatus(content.Path(), 1);
    info.WriteIniValue(content.Path(), "DATAINFO", 0, Run.Values.Name, "DATALISTNAME");
    info.WriteIniValue(content.Path(), "DATAINFO", 0, "0", "CLOUD_SHARE");
    info.WriteIniValue(content.Path(), "DATASTS", 0, std::to_string(Run.Values.UpdateLock), "UPDATE_LOCK");
    info.WriteIniValue(content.Path(), "DATASTS", 0, std::to_string(Run.Values.ReadOnly), "READ_ONLY");
    // The row's intent goes inside the copy: it stands in the target's folder exactly when the copy does.
    rowintent::WriteRowIntent(content.Path(), rowintent::kRowIntent, Run.RowIntent);
    content.Commit();
    Run.IntentFolder = Run.Folder;
    Run.IntentName = rowintent::kRowIntent;
    // A combined target's members went with its old content; their rows give way once the copy's
    // members have theirs, so that a member never stands without a row meanwhile.
    if (const TSentakuRowRef* ref = Box.RowRef(Run.Row); ref && ref->Member < 0)
        Run.OldMembers = Box.DataList[static_cast<std::size_t>(ref->Entry)].CHILDLIST;
    return true;
}

// Step 10: the database copy through the server, prepared under its work name before it replaces the
// target's. False after the thread's warning.
bool TDataSentakuWorkers::pasteClientServer(PasteRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    Box.xAnimeProgressDialog1->setInfoLabel(QStringLiteral("データをコピー中…"));
    // The operator holds the row on the server while the copy runs.
    const auto lock = [&](std::int32_t Code) {
        if (TDataListRec* rec = Box.RowRecord(Run.Row)) {
            rec->DATALOCK = Code;
            Box.WriteDataListRec(*rec);
        }
    };
    lock(sentakurows::codeInGroup(SysDef.OpCode));
    AtCopyEnd unlock{[&] { lock(0); }};
    const std::string work = uAccFunction2::ExcludeLastDelimiter(SysDef.BackupWorkFolder);
    if (!DM->DExist(work, ConnectMode))
        DM->MkDir(work, ConnectMode);
    std::error_code ec;
    fs::remove(fukugen::LocalWorkFolder() + "/" + BackupFileName, ec);
    TBackupRestoreThread t(true);
    t.ProcName = "データ選択";
    t.Mode = 2;
    t.RemoteMode = 0;
    t.HostName = SysDef.HostName;
    t.DatabaseFile = Run.Source + "/" + DataDbFileName;
    t.TargetFile = Run.Folder + "/" + DataDbFileName;
    t.BackupFile = copypaste::ServerBackupFile();
    t.ReplaceMode = 1;
    const copypaste::TCopyValues values = Run.Values;
    t.PrepareRestored = [values](const std::string& Host, const std::string& File) {
        copypaste::PrepareCopy(Host, File, values);
    };
    // The server's folder cannot hold the intent: it lies on this computer from before the copy.
    Run.IntentFolder = rowintent::ServerIntentFolder();
    Run.IntentName = rowintent::ServerIntentName(Run.RowIntent);
    rowintent::WriteRowIntent(Run.IntentFolder, Run.IntentName, Run.RowIntent);
    RunBackup(t, kPastePollMs);
    if (t.ResultOK == 1)
        return true;
    Run.DropRowIntent();
    Box.xAnimeProgressDialog1->Close();
    // The thread's copy records no texts of its own; the operator still learns that nothing was pasted.
    const std::string report = t.ErrInfo.Message.empty() ? std::string(copypaste::kCopyFailedText)
                                                         : t.ErrInfo.Message + "\r" + t.ErrInfo.Detail;
    ui().messageBox(MsgDlgType::Warning, report, mbYes);
    return false;
}

// Step 15: the copy's information into its status file and the target row.
void TDataSentakuWorkers::pasteTakeCopy(PasteRun& Run) {
    TDataSentakuBox& Box = Run.Box;
    TDataListRec* rec = Box.RowRecord(Run.Row);
    TDataInfomationRec info;
    Box.DataInfo->ClearDataInfoRec(info);
    if (Box.DataInfo->GetDataInfoRecByPath(Run.Folder, info) != 1) {
        if (rec) {
            rec->DATA_STATUS = 1;
            Box.WriteDataListRec(*rec);
        }
        return;
    }
    info.DATALISTNAME = Run.Values.Name;
    info.UPDATE_LOCK = Run.Values.UpdateLock;
    info.READ_ONLY = Run.Values.ReadOnly;
    // The database's record got these values while the copy had its work name (PrepareCopy). Written
    // again here, in the data set's place, a write cut off by a kill left a page that the data check
    // then reports as damage.
    Box.DataInfo->WriteIniFile(Run.Folder, "DATAINFO", info);
    // A status file on the server takes what the stand-alone paste leaves in its own.
    if (ConnectMode != cmStandAlone)
        Box.DataInfo->WriteServerIniFile(Run.Folder, "DATAINFO", info,
                                         {{"STATUS", "1"},
                                          {"OPCODE", std::nullopt},
                                          {"OPERATOR", std::nullopt},
                                          {"UPDATE_LOCK", std::to_string(Run.Values.UpdateLock)},
                                          {"READ_ONLY", std::to_string(Run.Values.ReadOnly)}});
    if (!rec)
        return;
    // The row takes the copy's values in one write, its company among them.
    rec->DATACODE = info.CODE;
    rec->SHOUGOU = info.SHOUGOU;
    rec->NENDO = info.NENDO;
    rec->KISHU = uAccFunction2::StrToDateFixed(info.KISHU);
    rec->KIMATU = uAccFunction2::StrToDateFixed(info.KIMATU);
    rec->DATATYPE = info.DATAKBN;
    rec->CODETYPE = info.CODEKBN;
    rec->TANTOU = info.TANTO;
    rec->VER_MAJOR = info.VerMajor;
    rec->VER_MINOR1 = info.VerMinor1;
    rec->VER_MINOR2 = info.VerMinor2;
    rec->VER_TEXT = info.VERSION2;
    rec->ENTTEXT = Run.Values.Name;
    rec->DISPNAME = Run.Values.Name;
    rec->UPDATE_LOCK = Run.Values.UpdateLock;
    rec->READ_ONLY = Run.Values.ReadOnly;
    rec->GASSAN = info.GASSANKBN;
    rec->CLOUD = 0;
    rec->DATA_STATUS = 0;
    Box.WriteDataListRec(*rec);
    Box.CopyChildRows(Run.Row);
}

} // namespace zr
