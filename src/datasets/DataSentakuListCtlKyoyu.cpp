// Shared data on network drives: the shared folder behind a local working folder, the row of a local
// working folder, and the state message shown when a shared data set cannot be fetched or stored.
#include "datasets/DataSentakuListCtl.h"
#include "datasets/DataSentakuListCtlText.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccIBError.h"
#include "platform/fb/database.h"
#include "platform/uiservice.h"

#include <QWidget>

namespace zr {

using catalogue::upperAscii;

namespace {
std::int32_t number(const std::string& s) { return catalogue::toIntDef(s, 0); }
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
    if (RunMode != 0)
        return true;
    fb::Statement& q = SQL1;
    try {
        fb::TransactionScope tx(DM->IBTransactionDEF);
        try {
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
            tx.commit();
        } catch (const std::exception&) {
            q.close();
            tx.rollback();
            throw;
        }
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "TDataSentakuListCtl.ConvLocalPathToSharePath", "", false);
        return false;
    }
    return true;
}

std::int32_t TDataSentakuListCtl::GetKyoyuDataListRecord(const std::string& LocalPath, TDataSentakuRec& Row) {
    InitDataListRec(Row, std::string());
    Row.LOCALPASNAME = LocalPath;
    ConvLocalPathToSharePath(LocalPath, Row.PASNAME, Row.NETDRIVE, Row.KYOYULOCK);
    if (RunMode == 0) {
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

} // namespace zr
