#include "datasets/DataSetPasteRun.h"

#include "data/uAccConnection.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccDM.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccModes.h"
#include "data/uAccSettings.h"
#include "data/uBackupRestoreThread.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuBoxRows.h"
#include "datasets/DataSentakuRules.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/netdrive.h"

#include <filesystem>

namespace zr {

namespace copypaste {

bool TargetInsideSource(const std::string& Target, const std::string& Source) {
    // Both as the file system resolves them, compared component by component: "/d/0001x" is not inside
    // "/d/0001", a link into the source is.
    std::error_code ec;
    const std::filesystem::path t = std::filesystem::weakly_canonical(uAccFunction2::ExcludeLastDelimiter(Target), ec);
    const std::filesystem::path s = std::filesystem::weakly_canonical(uAccFunction2::ExcludeLastDelimiter(Source), ec);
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

namespace fs = std::filesystem;

TFailureBox PasteFailureBox(TPasteFailure failure, const std::string& report) {
    switch (failure) {
    case TPasteFailure::None:
    case TPasteFailure::CopyFailed:
        return {MsgDlgType::Information, {}, mbOK};
    case TPasteFailure::InUse:
        return {MsgDlgType::Information, sentakurules::kPasteInUseRefusal, mbOK};
    case TPasteFailure::InsideSource:
        return {MsgDlgType::Error, sentakurules::kPasteInsideSource, mbOK};
    case TPasteFailure::ServerCopyFailed:
        // The thread's copy records no texts of its own; the operator still learns that nothing was pasted.
        return {MsgDlgType::Warning, report.empty() ? std::string(copypaste::kCopyFailedText) : report, mbYes};
    }
    return {};
}

TPasteRun::TPasteRun(TPasteRef ref, IDataSentakuInfo& info, IPasteHost& host, TProgressSink& progress)
    : Ref(std::move(ref)), info_(info), host_(host), progress_(progress) {}

// Step 9: "貼り付け中", noting whether the target had a status file before the mark made one.
void TPasteRun::mark() {
    hadStatusFile_ = DM && DM->FExist(Ref.Folder + "/" + StatusIniFileName, ConnectMode);
    marked_ = true;
    info_.WriteDataStatus(Ref.Folder, 7);
}

// Until the copy stands, a way out puts the target's own state back (or takes away the status file
// that only the mark made).
void TPasteRun::unmark() {
    if (!marked_)
        return;
    marked_ = false;
    if (hadStatusFile_)
        info_.WriteDataStatus(Ref.Folder, Ref.TargetStatus == 10 ? 10 : 1);
    else if (DM)
        DM->FDel(Ref.Folder + "/" + StatusIniFileName, ConnectMode, false);
}

void TPasteRun::dropRowIntent() {
    if (!intentFolder_.empty())
        rowintent::DropRowIntent(intentFolder_, intentName_);
    intentFolder_.clear();
}

TPasteFailure TPasteRun::fail(TPasteFailure Failure, const std::string& Report) {
    progress_.close();
    if (const TFailureBox box = PasteFailureBox(Failure, Report); !box.Text.empty())
        host_.Failed(box);
    return Failure;
}

TPasteFailure TPasteRun::Run() {
    // The target on this computer is this paste's from "貼り付け中" on: while another process writes
    // it, its state stays that process's and nothing is copied.
    // Let go of after the target's own scope, whose lock file name the copy's then carries.
    struct CopyScopeEnd {
        std::unique_ptr<TDataSetWrite>& scope;
        ~CopyScopeEnd() { scope.reset(); }
    } copyScopeEnd{copyScope_};
    std::unique_ptr<TDataSetWrite> write;
    if (!Ref.ClientServer) {
        write = TDataSetWrite::Take(cmStandAlone, Ref.Folder + "/" + DataDbFileName);
        if (!write) {
            progress_.step(0, TStepState::Running);
            return fail(TPasteFailure::InUse);
        }
    }
    try {
        mark();
        progress_.step(0, TStepState::Running);
        // Steps 10 and 11: the copy.
        const TPasteFailure failure = Ref.ClientServer ? copyOnServer() : copyHere();
        if (failure == TPasteFailure::InsideSource) {
            // Refused before anything was copied: the target's state is back before the box says so.
            unmark();
            return fail(failure);
        }
        if (failure != TPasteFailure::None) {
            unmark();
            return failure;
        }
        // Steps 12 to 15: the target takes the copy.
        marked_ = false;
        info_.WriteDataStatus(Ref.Folder, 1);
        takeCopy();
        dropRowIntent();
        if (oldMembersGo_ && !Ref.OldMembers.empty())
            host_.DropOldMemberRows(Ref.OldMembers);
        progress_.step(0, TStepState::Done);
        return TPasteFailure::None;
    } catch (...) {
        try {
            unmark();
        } catch (const std::exception& again) {
            logPassedOver(lcData(), "state of a target not pasted", again);
        }
        throw;
    }
}

// Step 11: the copy on this computer, made beside the target and prepared there before it takes the
// target's place.
TPasteFailure TPasteRun::copyHere() {
    const std::string database = Ref.Folder + "/" + DataDbFileName;
    // The data module lets go of both, so that neither is read or written while files move under it.
    DM->AccDatDisconnect(Ref.Source, 0, 0);
    DM->AccDatDisconnect(Ref.Folder, 0, 0);
    if (Ref.TargetKind == gkMember) {
        // A distributed member takes only the database.
        bool copied = false;
        host_.RunLong([&] {
            dataswap::TNewContent content(database);
            if (!uAccFunction::SafeFolderCopyMove(Ref.Source + "/" + DataDbFileName, content.Path(),
                                                  uAccFunction::FO_COPY))
                return;
            copypaste::PrepareCopy("", content.Path(), Ref.Values);
            // The file alone cannot carry the intent: it lies beside it from just before the swap.
            intentFolder_ = Ref.Folder;
            intentName_ = rowintent::kRowIntent;
            rowintent::WriteRowIntent(intentFolder_, intentName_, Ref.RowIntent);
            try {
                content.Commit();
            } catch (...) {
                dropRowIntent();
                throw;
            }
            copied = true;
        });
        if (!copied)
            return TPasteFailure::CopyFailed;
        info_.WriteIniValue(Ref.Folder, "DATAINFO", 0, "0", "CLOUD_SHARE");
        return TPasteFailure::None;
    }
    if (copypaste::TargetInsideSource(Ref.Folder, Ref.Source))
        return TPasteFailure::InsideSource;
    bool copied = false;
    host_.RunLong([&] {
        dataswap::TNewContent content(Ref.Folder);
        // The source's files and sub-folders (its members) come along; its hidden work entries do not.
        if (!uAccFunction::SafeFolderCopyMove(Ref.Source + "/*", content.Path(), uAccFunction::FO_COPY))
            return;
        copypaste::PrepareCopy("", content.Path() + "/" + DataDbFileName, Ref.Values);
        // The status file is the copy's own before anyone sees it: free, its name, no cloud share.
        info_.WriteDataStatus(content.Path(), 1);
        info_.WriteIniValue(content.Path(), "DATAINFO", 0, Ref.Values.Name, "DATALISTNAME");
        info_.WriteIniValue(content.Path(), "DATAINFO", 0, "0", "CLOUD_SHARE");
        info_.WriteIniValue(content.Path(), "DATASTS", 0, std::to_string(Ref.Values.UpdateLock), "UPDATE_LOCK");
        info_.WriteIniValue(content.Path(), "DATASTS", 0, std::to_string(Ref.Values.ReadOnly), "READ_ONLY");
        // The row's intent goes inside the copy: it stands in the target's folder exactly when the copy does.
        rowintent::WriteRowIntent(content.Path(), rowintent::kRowIntent, Ref.RowIntent);
        // The lock file of the write scope lies inside the folder and leaves with the old content: the
        // copy's own is held before it takes the place, so that the data set stays this paste's.
        copyScope_ = TDataSetWrite::Take(cmStandAlone, content.Path() + "/" + DataDbFileName);
        content.Commit();
        intentFolder_ = Ref.Folder;
        intentName_ = rowintent::kRowIntent;
        copied = true;
    });
    if (!copied)
        return TPasteFailure::CopyFailed;
    // A combined target's members went with its old content; their rows give way once the copy's
    // members have theirs, so that a member never stands without a row meanwhile.
    oldMembersGo_ = true;
    return TPasteFailure::None;
}

// Step 10: the database copy through the server, prepared under its work name before it replaces the
// target's.
TPasteFailure TPasteRun::copyOnServer() {
    progress_.step(1, TStepState::Running);
    // The operator holds the row on the server while the copy runs.
    host_.HoldTargetRow(sentakurows::codeInGroup(SysDef.OpCode));
    sentakurows::AtScopeEnd unlock{[&] { host_.HoldTargetRow(0); }, "end of the paste"};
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
    t.DatabaseFile = Ref.Source + "/" + DataDbFileName;
    t.TargetFile = Ref.Folder + "/" + DataDbFileName;
    t.BackupFile = copypaste::ServerBackupFile();
    t.ReplaceMode = 1;
    const copypaste::TCopyValues values = Ref.Values;
    t.PrepareRestored = [values](const std::string& Host, const std::string& File) {
        copypaste::PrepareCopy(Host, File, values);
    };
    // The server's folder cannot hold the intent: it lies on this computer from before the copy.
    intentFolder_ = rowintent::ServerIntentFolder();
    intentName_ = rowintent::ServerIntentName(Ref.RowIntent);
    rowintent::WriteRowIntent(intentFolder_, intentName_, Ref.RowIntent);
    host_.RunCopyThread(t, kPollMs);
    if (t.ResultOK == 1)
        return TPasteFailure::None;
    dropRowIntent();
    return fail(TPasteFailure::ServerCopyFailed,
                t.ErrInfo.Message.empty() ? std::string() : t.ErrInfo.Message + "\r" + t.ErrInfo.Detail);
}

// Step 15: the copy's information into its status file and the target row.
void TPasteRun::takeCopy() {
    TDataInfomationRec copy;
    info_.ClearDataInfoRec(copy);
    if (info_.GetDataInfoRecByPath(Ref.Folder, copy) != 1) {
        host_.TakeCopy(nullptr);
        return;
    }
    copy.DATALISTNAME = Ref.Values.Name;
    copy.UPDATE_LOCK = Ref.Values.UpdateLock;
    copy.READ_ONLY = Ref.Values.ReadOnly;
    // The database's record got these values while the copy had its work name (PrepareCopy). Written
    // again here, in the data set's place, a write cut off by a kill left a page that the data check
    // then reports as damage.
    info_.WriteIniFile(Ref.Folder, "DATAINFO", copy);
    // A status file on the server takes what the stand-alone paste leaves in its own.
    if (ConnectMode != cmStandAlone)
        info_.WriteServerIniFile(Ref.Folder, "DATAINFO", copy,
                                 {{"STATUS", "1"},
                                  {"OPCODE", std::nullopt},
                                  {"OPERATOR", std::nullopt},
                                  {"UPDATE_LOCK", std::to_string(Ref.Values.UpdateLock)},
                                  {"READ_ONLY", std::to_string(Ref.Values.ReadOnly)}});
    host_.TakeCopy(&copy);
}

} // namespace zr
