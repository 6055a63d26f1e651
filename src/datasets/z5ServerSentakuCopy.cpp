// The shared-data dialog's copy and paste (F2): copy mode and its start (with the newest copy of a
// cloud-share data set fetched first), the paste into an area, the collation check and the member
// handling of a combined target; and the plain decisions of z5ServerSentakuCopy.h.
//
// A paste never works on the target in place. The source is copied into a hidden folder beside the
// target on the same share (the data-set write-safety work names, which the list load settles after a
// kill); only when that copy is complete and holds the data file and the status file does it take the
// target's place (two renames on one file system), and the old content, members included, goes
// afterwards. The paste holds the target's owner lock while it runs. A failed or refused copy therefore leaves the target's files, members, status file and
// catalogue rows as they were, and the target's STATUS goes back to what it was before the paste.
#include "datasets/z5ServerSentaku.h"
#include "datasets/z5ServerSentakuCopy.h"

#include "data/uAccDM.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunction2Win.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"
#include "datasets/CloudShareIO.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuRules.h"
#include "platform/log.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"
#include "ui/xAnimeProgressDialog.h"
#include "ui/z5MessageDlg2.h"

#include <QWidget>

#include <filesystem>
#include <optional>

namespace zr {

namespace fs = std::filesystem;
namespace col = servercol;

// ---- the plain decisions -------------------------------------------------------------------------------

namespace serverrules {

const char* const kPasteCloudRefusal = sentakurules::kPasteCloudRefusal;
const char* const kTargetInsideSource = sentakurules::kPasteInsideSource;

namespace {

std::string sameFolder(const std::string& Folder) {
    return netdrive::lexicalPath(uAccFunction2::ExcludeLastDelimiter(Folder));
}

} // namespace

PasteTarget DecidePasteTarget(const std::string& SourceFolder, const std::string& TargetFolder, bool CloudRestricted,
                              std::int32_t TargetCloud) {
    if (sameFolder(SourceFolder) == sameFolder(TargetFolder))
        return PasteTarget::Nothing;
    if (CloudRestricted && TargetCloud == 1)
        return PasteTarget::RefuseCloud;
    return PasteTarget::ReadState;
}

PasteConsent ConsentFor(std::int32_t TargetStatus) {
    switch (TargetStatus) {
    case 1: return PasteConsent::Collate;
    case 10: return PasteConsent::ConfirmDamaged;
    default: return PasteConsent::Stop;
    }
}

bool FetchesCloudCopy(bool CloudRestricted, std::int32_t RowCloud) { return CloudRestricted && RowCloud == 1; }

} // namespace serverrules

// ---- helpers -------------------------------------------------------------------------------------------

namespace {

std::string folderOf(const std::string& Folder) { return uAccFunction2::ExcludeLastDelimiter(Folder); }

bool regularFile(const std::string& Path) {
    std::error_code ec;
    return fs::is_regular_file(Path, ec);
}

bool holdsDataSet(const std::string& Folder) {
    return regularFile(folderOf(Folder) + "/" + DataDbFileName) && regularFile(folderOf(Folder) + "/" + StatusIniFileName);
}

void removeQuietly(const std::string& Folder) {
    std::error_code ec;
    if (!Folder.empty() && fs::exists(fs::symlink_status(Folder, ec)))
        fs::remove_all(Folder, ec);
    if (ec)
        qCWarning(lcDatasets(), "left behind: %s (%s)", Folder.c_str(), ec.message().c_str());
}

constexpr const char* kCopyKind = "貼り付け";
constexpr const char* kCopyIncomplete = copypaste::kCopyFailedText;

} // namespace

// ---- F2 ------------------------------------------------------------------------------------------------

std::int32_t TServerSentakuBox::CopyPaste() {
    try {
        if (KeyState == 1 && !CopyMode) {
            StartCopyMode();
            return 0;
        }
        if (KeyState == 2 && CopyMode)
            return Paste();
    } catch (const std::exception& e) {
        // Whatever broke off, the source is not left marked as being copied.
        try {
            endCopyMode();
        } catch (const std::exception& again) {
            qCWarning(lcDatasets(), "copy source not written back: %s", again.what());
        }
        ui().messageBox(MsgDlgType::Error, e.what(), mbYes);
        SetHints();
        SetFunctionKeys();
    }
    return 0;
}

void TServerSentakuBox::StartCopyMode() {
    TPerfectGrid& g = *PerfectGrid1;
    // 1. The row.
    const int cur = g.CurRow();
    if (cur == TPerfectGrid::NoCurrentRow || IsMemberRow(cur))
        return;
    TDataListRec* rec = RowRecord(cur);
    if (!rec)
        return;
    const std::int32_t entry = RowRef(cur)->Entry;
    // 2. Fetch a cloud-share source.
    if (serverrules::FetchesCloudCopy(DM && DM->IsCloudShareMode(0), rec->CLOUD)) {
        pnlClient->setEnabled(false);
        pnlBottom->setEnabled(false);
        std::int32_t result = 1;
        try {
            std::string local;
            DataListCtl->GetKyoyuLocalPath(rec->PASNAME, rec->GASSAN, local);
            rec->LOCALPASNAME = local;
            if (!local.empty()) {
                result = DataTusin->CloudShareReceiveKyoyu(local, 0);
                if (result == 0)
                    result = DataTusin->CloudShareRelease(local);
            }
        } catch (...) {
            pnlClient->setEnabled(true);
            pnlBottom->setEnabled(true);
            throw;
        }
        pnlClient->setEnabled(true);
        pnlBottom->setEnabled(true);
        if (result >= 1 && result <= 9) {
            SetFunctionKeys();
            return;
        }
    }
    // 3. Check the source.
    const std::string source = uAccFunction2::IncludeLastDelimiter(rec->PASNAME);
    if (CheckDataStatus(rec->PASNAME, true, true) != 1) {
        SetFunctionKeys();
        return;
    }
    // 5. first: a source that cannot be marked is no copy source.
    DataInfo->WriteDataStatus(folderOf(source), 6);
    // 4. Copy mode.
    CopyMode = 1;
    CopySourcePath = source;
    CopySourceRec = *rec;
    CopySourceRec.ENTTEXT = sentakurules::CopyName(rec->ENTTEXT);
    CopySourceRec.DISPNAME = CopySourceRec.ENTTEXT;
    CopySourceIndex = entry;
    SetHints();
    SetFunctionKeys();
}

std::int32_t TServerSentakuBox::Paste() {
    TPerfectGrid& g = *PerfectGrid1;
    // Copy mode ends here whatever happens; every way out writes STATUS 1 back into the source.
    const auto endWithoutPaste = [this] {
        endCopyMode();
        SetHints();
        SetFunctionKeys();
        return 0;
    };
    // 1. The target row.
    const int row = g.CurRow();
    TDataListRec* target = row == TPerfectGrid::NoCurrentRow ? nullptr : RowRecord(row);
    if (!target)
        return endWithoutPaste();
    const std::string targetFolder = folderOf(target->PASNAME);
    const bool cloud = DM && DM->IsCloudShareMode(0);
    // 2., 3. Refusals.
    switch (serverrules::DecidePasteTarget(CopySourcePath, targetFolder, cloud, target->CLOUD)) {
    case serverrules::PasteTarget::Nothing: return endWithoutPaste();
    case serverrules::PasteTarget::RefuseCloud:
        ui().messageBox(MsgDlgType::Information, serverrules::kPasteCloudRefusal, mbYes);
        return endWithoutPaste();
    case serverrules::PasteTarget::ReadState: break;
    }
    // 4. Consent.
    const bool hadStatusFile = regularFile(targetFolder + "/" + StatusIniFileName);
    const std::int32_t before = CheckDataStatus(targetFolder, false, true);
    const serverrules::PasteConsent consent = serverrules::ConsentFor(before);
    if (consent == serverrules::PasteConsent::Stop)
        return endWithoutPaste();

    // 5. Progress.
    TxAnimeProgressDialog& progress = *xAnimeProgressDialog1;
    progress.setCaption(QStringLiteral("コピー中"));
    progress.setInfoLabel(QStringLiteral("データのコピー中…"));
    progress.setAviFile(QString::fromStdString(paths::programDir() + "/progress.avi"));
    progress.setCancelBtnShow(false);
    progress.Execute(this);

    std::string failure;        // shown once the progress window is closed
    bool marked = false;        // step 7 wrote STATUS 7 into the target
    bool replaced = false;      // the new copy stands in the target's place
    std::optional<dataswap::TNewContent> content;   // removed unless it took the target's place
    std::unique_ptr<TDataSetWrite> owner;
    std::int32_t pasted = 0;
    try {
        // 6. Ask.
        bool agreed = false;
        if (consent == serverrules::PasteConsent::ConfirmDamaged) {
            TMessage2InfoRec info;
            InitMessage2InfoRec(3, info);
            info.Buttons = mbOK | mbCancel;
            info.Lines[0].Text = "このデータは破損データのため、データ間の照合チェックは行わずにコピーを行います。";
            info.Lines[1].Text = "よろしいですか？";
            agreed = ShowMessageBox2(info) == mrOk;
        } else {
            agreed = DataCompareCheck(kCopyKind, CopySourcePath, targetFolder) == 1;
        }
        // The paste owns the target while it runs: a start-up recovery elsewhere leaves its work alone.
        if (agreed) {
            owner = TDataSetWrite::Take(cmStandAlone, targetFolder + "/" + DataDbFileName);
            if (!owner) {
                failure = sentakurules::kPasteInUseRefusal;
                agreed = false;
            }
        }
        if (agreed) {
            // 7. Mark the target.
            DataInfo->WriteDataStatus(targetFolder, 7);
            marked = true;
            // 9. A cloud-share source is copied from its newest copy, received when copy mode began.
            std::string copyFrom = folderOf(CopySourcePath);
            bool ready = true;
            if (cloud && CopySourceRec.CLOUD == 1) {
                DataInfo->WriteDataStatus(copyFrom, 1);
                copyFrom = folderOf(DataTusin->ReceiveFolder());
                if (!holdsDataSet(copyFrom)) {
                    failure = "このフォルダには財務データがありません。\r";
                    ready = false;
                } else {
                    if (!CloudShareIO)
                        CloudShareIO = std::make_unique<TCloudShareIO>();
                    // A copy that kept the line would claim the cloud area of its source.
                    ready = CloudShareIO->ClearSetting(SysDef.HostName, copyFrom);
                    if (ready) {
                        if (DM->IBDatabaseDAT.connected())
                            DM->AccDatDisconnect(SysDef.DataDir, 0, 0);
                        if (DM->fnAccDatConnected(SysDef.HostName, copyFrom, 1))
                            DM->AccDatDisconnect(copyFrom, 1, 0);
                    }
                }
            }
            // 10. Refuse a target inside the source.
            if (ready && netdrive::isInside(targetFolder, copyFrom)) {
                failure = serverrules::kTargetInsideSource;
                ready = false;
            }
            if (ready) {
                content.emplace(targetFolder);
                // The guarded copy shows its own box when it fails.
                ready = uAccFunction::SafeFolderCopyMove(copyFrom + "/*", content->Path(), uAccFunction::FO_COPY);
                if (ready && !holdsDataSet(content->Path())) {
                    failure = kCopyIncomplete;
                    ready = false;
                }
            }
            if (ready) {
                // The target stays "being pasted" until step 11, also after it took the new content.
                DataInfo->WriteDataStatus(content->Path(), 7);
                replaced = replaceTarget(row, *content, failure);
            }
            if (replaced) {
                // 11. Free the target.
                DataInfo->WriteDataStatus(targetFolder, 1);
                // 12. Its information.
                DataInfo->ReadDataInfo(targetFolder, DataInfoRec);
                DataInfoRec.SHOUGOU = CopySourceRec.SHOUGOU;
                DataInfoRec.CODE = CopySourceRec.DATACODE;
                DataInfoRec.DATALISTNAME = CopySourceRec.ENTTEXT;
                DataInfoRec.UPDATE_LOCK = CopySourceRec.UPDATE_LOCK;
                DataInfoRec.GASSANKBN = CopySourceRec.GASSAN;
                DataInfoRec.READ_ONLY = CopySourceRec.READ_ONLY;
                DataInfo->WriteIniFile(targetFolder, "DATAINFO", DataInfoRec);
                DataInfo->WriteShareStatus(targetFolder, 1);
                // 13. Its row.
                SetRowFromInfo(*target, 0);
                target->DATA_STATUS = 0;
                SetRowCells(row, *target);
                CheckDataFile(*target);
                CopyMembers(row);
                const std::int32_t entry = RowRef(row) ? RowRef(row)->Entry : -1;
                ShowList(-1);
                for (std::size_t r = 0; r < RowRefs.size(); ++r)
                    if (RowRefs[r].Entry == entry && RowRefs[r].Member < 0) {
                        g.SetCurCell(static_cast<int>(r), col::Name);
                        g.ShowRow(static_cast<int>(r));
                        break;
                    }
                pasted = 1;
            }
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Every way out after step 7 that did not paste: the target as it was.
    content.reset();
    if (marked && !replaced) {
        try {
            if (hadStatusFile)
                DataInfo->WriteDataStatus(targetFolder, static_cast<byte>(before));
            else
                removeQuietly(targetFolder + "/" + StatusIniFileName);
        } catch (const std::exception& e) {
            if (failure.empty())
                failure = e.what();
        }
    }
    // 14. Close.
    progress.Close();
    endCopyMode();
    show();
    raise();
    uAccFunction2::FlushInputMessages(this);
    if (!failure.empty())
        ui().messageBox(MsgDlgType::Error, failure, mbYes);
    SetHints();
    SetFunctionKeys();
    return pasted;
}

// The complete copy takes the target's place: the target moves aside under its work name, the copy
// moves in, then the old content goes with the members of a combined target. Nothing of the old content
// is touched before the new one stands in its place.
bool TServerSentakuBox::replaceTarget(std::int32_t Row, dataswap::TNewContent& Content, std::string& Failure) {
    try {
        Content.Commit();
    } catch (const std::exception& e) {
        Failure = std::string(kCopyIncomplete) + "\r" + e.what();
        return false;
    }
    // 8. The members of a combined target went with its old content; their rows go now.
    const TDataListRec* rec = RowRecord(Row);
    if (rec && !IsMemberRow(Row) && IsParentKind(rec->GASSAN))
        ClearMembers(Row);
    return true;
}

// ---- collation -----------------------------------------------------------------------------------------

std::int32_t TServerSentakuBox::DataCompareCheck(const std::string& KindText, const std::string& SourceFolder,
                                                 const std::string& TargetFolder) {
    // 1. Refuse an empty source.
    if (uAccFunction::TrimZenkaku(SourceFolder).empty()) {
        ui().messageBox(MsgDlgType::Warning, KindText + "処理元のデータパスが不正です。\r", mbYes);
        return 0;
    }
    if (uAccFunction::TrimZenkaku(TargetFolder).empty()) {
        ui().messageBox(MsgDlgType::Warning, KindText + "処理先のデータパスが不正です。\r", mbYes);
        return 0;
    }
    // 2. No lines yet.
    MessageLines.clear();
    // 3. Make the target folder.
    std::error_code ec;
    if (!fs::is_directory(folderOf(TargetFolder), ec)) {
        uAccFunction2::MakeDir(folderOf(TargetFolder));
        return 1;
    }
    // 4. Nothing to overwrite.
    if (!regularFile(folderOf(TargetFolder) + "/" + DataDbFileName))
        return 1;
    // 5. Compare the two.
    TDataInfomationRec source, target;
    DataInfo->ReadDataInfo(folderOf(SourceFolder), source);
    DataInfo->ReadDataInfo(folderOf(TargetFolder), target);
    MessageLines = sentakurules::CollateDataInfo(KindText, source, target, ConnectMode == 0);
    // 6. Ask.
    if (MessageLines.empty())
        return 1;
    return AskCollationAgreement(KindText, MessageLines) ? 1 : 0;
}

// ---- members of a combined target ----------------------------------------------------------------------

void TServerSentakuBox::ClearMembers(std::int32_t Row) {
    const TServerRowRef* ref = RowRef(Row);
    if (!ref || ref->Member >= 0)
        return;
    const std::int32_t entry = ref->Entry;
    TDataSentakuRec& e = Entries[static_cast<std::size_t>(entry)];
    e.CHILDCNT = 0;
    e.CHILDLIST.clear();
    // The member rows below the entry's row.
    TPerfectGrid& g = *PerfectGrid1;
    int count = 0;
    while (Row + 1 + count < static_cast<int>(RowRefs.size()) &&
           RowRefs[static_cast<std::size_t>(Row + 1 + count)].Entry == entry &&
           RowRefs[static_cast<std::size_t>(Row + 1 + count)].Member >= 0)
        ++count;
    if (count > 0) {
        g.DeleteRows(Row + 1, count);
        RowRefs.erase(RowRefs.begin() + Row + 1, RowRefs.begin() + Row + 1 + count);
    }
    DataListCtl->DeleteServerDataListChildRecord(e, true);
}

void TServerSentakuBox::CopyMembers(std::int32_t Row) {
    const TServerRowRef* ref = RowRef(Row);
    if (!ref || ref->Member >= 0)
        return;
    TDataSentakuRec& target = Entries[static_cast<std::size_t>(ref->Entry)];
    // The source entry: the one remembered, unless the list changed under it since.
    const TDataSentakuRec* source = nullptr;
    const std::string sourceFolder = folderOf(CopySourceRec.PASNAME);
    if (CopySourceIndex >= 0 && static_cast<std::size_t>(CopySourceIndex) < Entries.size() &&
        folderOf(Entries[static_cast<std::size_t>(CopySourceIndex)].PASNAME) == sourceFolder)
        source = &Entries[static_cast<std::size_t>(CopySourceIndex)];
    for (std::size_t i = 0; !source && i < Entries.size(); ++i)
        if (folderOf(Entries[i].PASNAME) == sourceFolder)
            source = &Entries[i];
    target.CHILDLIST.clear();
    target.CHILDCNT = 0;
    if (!source || source == &target || !IsParentKind(CopySourceRec.GASSAN) || !IsParentKind(source->GASSAN))
        return;
    const std::string from = source->PASNAME, to = target.PASNAME;
    std::vector<TDataListRec> members;
    for (const TDataListRec& m : source->CHILDLIST) {
        TDataListRec c = m;
        c.REC = target.REC;
        for (std::size_t at = 0; !from.empty() && (at = c.PASNAME.find(from, at)) != std::string::npos; at += to.size())
            c.PASNAME.replace(at, from.size(), to);
        DataListCtl->UpdateServerDataListRecord(c, true, true);
        // The writer looked the number up again; a member keeps its entry's.
        c.REC = target.REC;
        members.push_back(c);
    }
    target.CHILDLIST = std::move(members);
    target.CHILDCNT = static_cast<std::int32_t>(target.CHILDLIST.size());
}

} // namespace zr
