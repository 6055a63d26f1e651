// Shared data on network drives: the shared folder behind a local working folder, the row of a local
// working folder, fetching a shared data set into its local working folder and storing it back, and the
// state message shown when a shared data set cannot be fetched or stored.
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuListCtlText.h"
#include "datasets/DataSentakuCompanions.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/netdrive.h"
#include "platform/uiservice.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace zr {

using catalogue::upperAscii;

namespace {

namespace fs = std::filesystem;

std::int32_t number(const std::string& s) { return catalogue::toIntDef(s, 0); }

const char* const kUnreachableText = "共有サーバーが起動していない、接続が切断されている または "
                                     "共有サーバー上のデータ領域が削除された可能性があります。";
const char* const kDamagedText = "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
                                 "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
const char* const kInUseText = "共有データは現在使用されています。";

// A data-set folder is one that holds the data-set database file.
bool holdsDataFile(const std::string& Folder) {
    if (Folder.empty())
        return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(uAccFunction2::ExcludeLastDelimiter(Folder)) / DataDbFileName, ec);
}

std::unique_ptr<IDataInfomation> newDataInfomation(byte Mode) {
    auto info = makeIfInstalled<IDataInfomation>();
    if (info)
        info->SetDataPlaceKbn(Mode);
    return info;
}

std::unique_ptr<IDataSentakuInfo> newInfoReader(byte Mode) {
    auto reader = makeIfInstalled<IDataSentakuInfo>();
    if (reader)
        reader->SetDataPlaceKbn(Mode);
    return reader;
}

// The local working folder of a member: its shared folder with the row's shared folder replaced by the
// row's local working folder.
std::string memberLocalFolder(const TDataListRec& Row, const TDataListRec& Member) {
    const std::string shared = uAccFunction2::ExcludeLastDelimiter(Row.PASNAME);
    if (Member.PASNAME.size() > shared.size() && Member.PASNAME.compare(0, shared.size(), shared) == 0 &&
        Member.PASNAME[shared.size()] == '/')
        return uAccFunction2::ExcludeLastDelimiter(Row.LOCALPASNAME) + Member.PASNAME.substr(shared.size());
    return Member.LOCALPASNAME;
}

} // namespace

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& LocalPath, std::string& SharePath,
                                                   std::int32_t& NetDrive, std::int32_t& KyoyuLock) {
    if (ServerList == 1)
        return true;
    SharePath = LocalPath;
    KyoyuLock = 0;
    NetDrive = 0;
    if (uAccFunction::TrimZenkaku(LocalPath).empty())
        return false;
    if (RunMode != cmStandAlone)
        return true;
    fb::Statement& q = SQL1;
    return catalogue::reported(true, "TDataSentakuListCtl.ConvLocalPathToSharePath", "", [&] {
        fb::inTransaction(DM->IBTransactionDEF, q, [&] {
            q.setSql("SELECT COUNT(REC) AS RECCNT FROM DATALIST\n"
                     "WHERE (GROUPID=:GROUPID1) AND (UPPER(PASNAME)=:PASNAME1)\n"
                     "UNION\n"
                     "SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST\n"
                     "WHERE (GROUPID=:GROUPID2) AND (UPPER(PASNAME)=:PASNAME2)");
            q.setInteger("GROUPID1", SysDef.GroupId);
            q.setInteger("GROUPID2", SysDef.GroupId);
            q.setString("PASNAME1", upperAscii(LocalPath));
            q.setString("PASNAME2", upperAscii(LocalPath));
            std::int32_t count = 0;
            for (q.open(); !q.eof(); q.next())
                count += q.field("RECCNT").asInteger();
            q.close();
            if (count == 0 && uAccFunction2::GetUNCPath(LocalPath) == LocalPath) {
                // A local working folder: <data path>/<REC>[/<member folder>].
                std::string recText, member;
                TDM::SplitDataPath(LocalPath, recText, member);
                q.setSql("SELECT REC,PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST\nWHERE REC=:REC");
                q.setInteger("REC", number(recText));
                q.open();
                if (!q.eof()) {
                    SharePath = q.field("PASNAME").asString();
                    if (!member.empty())
                        SharePath = uAccFunction2::ExcludeLastDelimiter(SharePath) + "/" + member;
                    NetDrive = q.field("NETDRIVE").asInteger();
                    KyoyuLock = q.field("KYOYULOCK").asInteger();
                }
                q.close();
            }
        });
    });
}

std::int32_t TDataSentakuListCtl::GetKyoyuDataListRecord(const std::string& LocalPath, TDataSentakuRec& Row) {
    InitDataListRec(Row, std::string());
    Row.LOCALPASNAME = LocalPath;
    ConvLocalPathToSharePath(LocalPath, Row.PASNAME, Row.NETDRIVE, Row.KYOYULOCK);
    if (RunMode == cmStandAlone) {
        std::string recText, member;
        TDM::SplitDataPath(LocalPath, recText, member);
        Row.REC = number(recText);
    } else {
        Row.REC = GetRecByPath(LocalPath);
    }
    if (Row.REC == 0)
        Row.REC = GetRecByPath(LocalPath);
    if (Row.REC <= 0) {
        InitDataListRec(Row, std::string());
        return 0;
    }
    GetDataListRecord(0, static_cast<TDataListRec&>(Row), 0);
    GetDataListChildRecord(Row, false);
    return 1;
}

// The operator lines of the state message: who holds the shared data set.
void TDataSentakuListCtl::operatorLines(const std::string& Folder, const TDataInfomationRec& Info) {
    MsgList.clear();
    MsgList.push_back("【データフォルダ】");
    MsgList.push_back("　" + Folder);
    MsgList.push_back("");
    MsgList.push_back("【オペレータ】");
    if (Info.SHARE_OPCODE > 0) {
        const std::int64_t base = std::int64_t(SysDef.GroupId) * 10000;
        MsgList.push_back("　" + std::to_string(base > 0 ? Info.SHARE_OPCODE % base : Info.SHARE_OPCODE));
    }
    MsgList.push_back("");
    MsgList.push_back("【オペレータ名】");
    MsgList.push_back("　" + Info.SHARE_OPERATOR);
}

void TDataSentakuListCtl::showStateMessage(const std::string& Message) {
    if (auto* progress = qobject_cast<QWidget*>(SysDef.ProgressDialog); progress && progress->isVisible())
        progress->close();
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 1;
    info.Position = poScreenCenter;
    info.Caption = "選択データの状態";
    info.Message = Message;
    info.Color = 255;
    info.AgreeText.clear();
    info.Details = MsgList;
    ui().messageDialog(info);
}

// The shared folder could not be read: the state message with the shared path.
void TDataSentakuListCtl::showUnreachable(const std::string& SharedPath) {
    MsgList = {"【共有データパス】", SharedPath};
    showStateMessage(kUnreachableText);
}

std::int32_t TDataSentakuListCtl::KyoyuDataDown(TDataSentakuRec& Row, std::int32_t Silent) {
    if (Row.PASNAME.empty() || Row.LOCALPASNAME.empty())
        return 0;
    auto info = newDataInfomation(RunMode);
    auto reader = newInfoReader(RunMode);
    if (!info || !reader)
        return 0;

    // A drive of the drive table that is not mounted is unreachable, whatever its empty mount folder holds.
    const bool reachable = netdrive::isReachable(Row.PASNAME);
    TDataInfomationRec rec;
    bool read = reachable && reader->ReadDataInfo(Row.PASNAME, rec);
    if (!read) {
        rec = TDataInfomationRec{};
        read = reachable && (Row.ENTTEXT == KyoyuFreeAreaName || Row.ENTTEXT == KyoyuNewAreaName);
    }
    if (!read) {
        if (Silent != 1)
            showUnreachable(Row.PASNAME);
        return 0;
    }

    const TDataInfomationRec before = rec;
    const std::string fallback = Row.ENTTEXT.empty() ? std::string(KyoyuFreeAreaName) : Row.ENTTEXT;
    if (rec.SHOUGOU.empty())
        rec.SHOUGOU = fallback;
    if (rec.DATALISTNAME.empty())
        rec.DATALISTNAME = fallback;
    Row.ENTTEXT = rec.DATALISTNAME;
    Row.DISPNAME = rec.DATALISTNAME;
    Row.UPDATE_LOCK = rec.UPDATE_LOCK;
    Row.READ_ONLY = rec.READ_ONLY;
    Row.GASSAN = rec.GASSANKBN;
    SetDataInfoRec(rec, Row);
    Row.KYOYULOCK = 0;
    UpdateDataListRecord(static_cast<const TDataListRec&>(Row), false, true);
    DeleteDataListChildRecord(Row, true);

    // The members are rebuilt from the shared folder; the record read last names the holder.
    bool damaged = before.STATUS == 10;
    TDataInfomationRec last = rec;
    if (!damaged && IsParentKind(Row.GASSAN)) {
        Row.CHILDCNT = 0;
        Row.CHILDLIST.clear();
        GetSharedSubFolders(Row, FileList);
        for (std::size_t p = 0; p < FileList.size(); ++p) {
            const std::string& sub = FileList[p];
            if (!holdsDataFile(sub))
                continue;
            TDataInfomationRec memberRec;
            if (!reader->ReadDataInfo(sub, memberRec))
                memberRec = TDataInfomationRec{};
            last = memberRec;
            TDataListRec member;
            InitDataListRec(member, sub);
            member.REC = Row.REC;
            member.ROWNO = static_cast<std::int32_t>(p) + 1;
            member.NETDRIVE = Row.NETDRIVE;
            member.UPDATE_LOCK = Row.UPDATE_LOCK;
            member.READ_ONLY = Row.READ_ONLY;
            member.GASSAN = gkMember;
            SetDataInfoRec(memberRec, member);
            member.KYOYULOCK = 0;
            UpdateDataListRecord(member, false, true);
            Row.CHILDLIST.push_back(member);
            Row.CHILDCNT = static_cast<std::int32_t>(Row.CHILDLIST.size());
            if (memberRec.STATUS == 10)
                damaged = true;
        }
    }
    if (damaged) {
        operatorLines(Row.PASNAME, last);
        showStateMessage(kDamagedText);
        return -1;
    }

    const std::int32_t result = info->GetKyoyuData(Row.PASNAME, Row.LOCALPASNAME, Silent);
    if (result == 0) {
        // Our own failed attempt may have left the taken-out mark; another operator's mark stays.
        if (!(before.SHARE_STATUS == 2 && before.SHARE_OPCODE != SysDef.OpCode)) {
            try {
                reader->WriteShareStatus(Row.PASNAME, 1);
            } catch (const std::exception& e) {
                logPassedOver(lcDatasets(), "share status of the local copy", e);
            }
        }
        return 0;
    }
    if (result == -1) {
        operatorLines(Row.PASNAME, last);
        showStateMessage(last.STATUS == 10 ? kDamagedText : kInUseText);
    }
    Row.KYOYULOCK = result == 1 ? 1 : 0;
    UpdateDataListRecord(static_cast<const TDataListRec&>(Row), false, true);
    if (IsParentKind(Row.GASSAN)) {
        std::vector<std::string> locals;
        GetLocalSubFolders(Row, locals);
        for (const std::string& folder : locals)
            if (holdsDataFile(folder))
                uAccFunction::SafeFileOperation(folder, uAccFunction::FO_DELETE, 0, 1);
        for (TDataListRec& member : Row.CHILDLIST) {
            if (!holdsDataFile(member.PASNAME))
                continue;
            if (info->GetKyoyuData(member.PASNAME, memberLocalFolder(Row, member), 1) == 0)
                break;
            member.KYOYULOCK = Row.KYOYULOCK;
            UpdateDataListRecord(member, false, true);
        }
    }
    return result;
}

std::int32_t TDataSentakuListCtl::KyoyuDataUp(TDataSentakuRec& Row, std::int32_t Silent) {
    if (Row.PASNAME.empty() || Row.LOCALPASNAME.empty())
        return 0;
    // Storing into the empty mount folder of an unmounted drive would leave the data set on this
    // computer's own disk and report it stored.
    if (!netdrive::isReachable(Row.PASNAME)) {
        if (Silent != 1)
            showUnreachable(Row.PASNAME);
        return 0;
    }
    auto info = newDataInfomation(RunMode);
    if (!info)
        return 0;
    const std::int32_t result = info->PutKyoyuData(Row.PASNAME, Row.LOCALPASNAME, Silent);
    if (result == 0)
        return 0;
    if (result < 0) {
        TDataInfomationRec rec;
        auto reader = newInfoReader(RunMode);
        if (!reader || !reader->ReadDataInfo(Row.PASNAME, rec))
            rec = TDataInfomationRec{};
        operatorLines(Row.PASNAME, rec);
        showStateMessage(rec.STATUS == 10 ? kDamagedText : kInUseText);
        return -1;
    }

    // Every member is stored before any shared member folder goes; a member that did not arrive keeps
    // its mark, and so does the data set, so that nobody fetches over the local copy that is still the
    // only current one.
    bool allStored = true;
    if (IsParentKind(Row.GASSAN)) {
        for (TDataListRec& member : Row.CHILDLIST) {
            if (!holdsDataFile(member.LOCALPASNAME))
                continue;
            const std::int32_t stored = info->PutKyoyuData(member.PASNAME, member.LOCALPASNAME, 1);
            if (stored != 1) {
                allStored = false;
                if (stored < 0)
                    break;
                continue;
            }
            member.KYOYULOCK = 0;
            UpdateDataListRecord(member, false, true);
        }
    }
    if (!allStored)
        return 0;

    Row.KYOYULOCK = 0;
    UpdateDataListRecord(static_cast<const TDataListRec&>(Row), false, true);
    // Shared member folders that no member of the data set stands for any more go now; one whose
    // working folder is still here stays, since its rows may merely be missing from the catalogue.
    GetSharedSubFolders(Row, FileList);
    bool removed = false;
    const std::string localRoot = uAccFunction2::ExcludeLastDelimiter(Row.LOCALPASNAME);
    for (const std::string& folder : FileList) {
        if (!holdsDataFile(folder))
            continue;
        const bool member = std::any_of(Row.CHILDLIST.begin(), Row.CHILDLIST.end(), [&](const TDataListRec& m) {
            return uAccFunction2::ExcludeLastDelimiter(m.PASNAME) == folder;
        });
        if (member || holdsDataFile(localRoot + "/" + folder.substr(folder.rfind('/') + 1)))
            continue;
        try {
            uAccFunction::SafeFileOperation(folder, uAccFunction::FO_DELETE, 0, 0);
        } catch (const std::exception& e) {
            logPassedOver(lcDatasets(), "removal of a local working folder", e);
        }
        removed = true;
    }
    if (removed && Pause)
        Pause(500);
    return result;
}

} // namespace zr
