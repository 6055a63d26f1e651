#include "datasets/z5GassanSyori.h"

#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccDataSetSwap.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccFunctionFileOp.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "data/uBunsanAddIntent.h"
#include "data/uDataSetWrite.h"
#include "datasets/DataSentakuListCtl.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace zr {

namespace gassan {

namespace {

// The value of a folder name read as a whole number; a name that is not one counts as 0.
std::int32_t numberOf(const std::string& Name) {
    if (Name.empty() || Name.size() > 9 || !std::all_of(Name.begin(), Name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(Name);
}

std::string threeDigits(std::int32_t Number) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3d", Number);
    return text;
}

std::string twoDigits(std::int32_t Number) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", Number);
    return text;
}

} // namespace

std::string NextFolderName(const std::vector<std::string>& Names, std::int32_t Step) {
    std::int32_t highest = 0;
    for (const std::string& name : Names)
        highest = std::max(highest, numberOf(name));
    const std::int32_t next = highest + Step;
    if (next >= 1000)
        throw std::runtime_error(kFolderLimitText);
    return threeDigits(next);
}

bool IsMemberFolderName(const std::string& Name, bool Medical) {
    return numberOf(Name) > 0 || (Medical && Name == "00");
}

std::vector<std::string> ResetStatements() {
    std::vector<std::string> list;
    list.push_back("UPDATE KAMOKU_SZ SET KAISIZAN=0,\n"
                   "HAIBUN01=0,HAIBUN02=0,HAIBUN03=0,HAIBUN04=0,HAIBUN05=0,HAIBUN06=0,\n"
                   "HAIBUN07=0,HAIBUN08=0,HAIBUN09=0,HAIBUN10=0,HAIBUN11=0,HAIBUN12=0,\n"
                   "HAIBUN13=0,HAIBUN14=0,HAIBUN15=0,HAIBUN16=0,KAKOZAN=0,KISHU_KOMI=0,KISHU_NUKI=0;");
    list.push_back("UPDATE KAMOKU_MS SET KAR_NUK=0,KAR_TAX=0,KAS_NUK=0,KAS_TAX=0,\n"
                   "BYOSAN=0,BYOSOKU=0,RYOSAN=0,KAR_IKKATSU=0,KAS_IKKATSU=0;");
    std::string kakozan = "UPDATE KAKOZAN SET KISHU=0,\n";
    for (int n = 1; n <= 16; n += 2) {
        for (int k = n; k <= n + 1; ++k) {
            const std::string i = std::to_string(k);
            kakozan += "KOMIZAN_" + i + "=0,NUKIZAN_" + i + "=0,IKKATSU_" + i + "=0,HAIBUN_" + i + "=0,";
        }
        kakozan += "\n";
    }
    list.push_back(kakozan + "TRIGGER_SWITCH=1");
    list.push_back("UPDATE KAMOKU_TAX SET KAR=0,KAS=0;");
    list.push_back("UPDATE SISETUMST SET SIWAKECOUNT=0;");
    for (const char* table : {"SIWAKE", "KAKOSIWAKE1", "KAKOSIWAKE2", "KS_SISAN"})
        list.push_back(std::string("DELETE FROM ") + table + ";");
    list.push_back("SET GENERATOR SIWAKE_REC_GEN TO 0;");
    for (int n = 0; n <= 99; ++n)
        list.push_back("SET GENERATOR SIWAKE" + twoDigits(n) + "_GEN TO 0;");
    list.push_back("SET GENERATOR KSSISAN_GEN TO 0;");
    return list;
}

void PutSetting(byte Kind, std::int32_t Count) {
    if (Kind == gkNormal || Kind == gkMember)
        Count = 0;
    // Both settings or neither: a kind without its count misdescribes the data set.
    fb::TransactionScope tx(DM->IBTransactionDAT);
    uAccFunction::PutAccReg(accreg::GassanKbn, TAccValue::Int(Kind));
    uAccFunction::PutAccReg(accreg::GassanCount, TAccValue::Int(Count));
    tx.commit();
}

void WriteSetting(const std::string& Folder, byte Kind, std::int32_t Count) {
    if (!DM)
        return;
    // The data module would take an empty folder for the selected data set, which is not this one.
    if (uAccFunction::DeleteAllSpace(Folder).empty())
        return;
    // The data module has reported a data set it could not open. Writing its status back from a
    // database never read would empty its status file and its catalogue row.
    if (!DM->fnAccDatConnected(SysDef.HostName, Folder, 0)) {
        DM->AccDatDisconnect(Folder, 0, 0);
        return;
    }
    try {
        PutSetting(Kind, Count);
    } catch (...) {
        DM->AccDatDisconnect(Folder, 1, 1);
        throw;
    }
    DM->AccDatDisconnect(Folder, 1, 1);
}

} // namespace gassan

namespace {

std::string withoutTrailingDelimiter(const std::string& Folder) { return uAccFunction2::ExcludeLastDelimiter(Folder); }

bool isDirectory(const std::string& Folder) {
    std::error_code ec;
    return std::filesystem::is_directory(Folder, ec);
}

// The sub-folders of Folder in the order the folder lists are given everywhere (name order).
std::vector<std::string> subFolders(const std::string& Folder) {
    std::vector<std::string> names;
    uAccFunction2::GetSubFolderList(Folder, 1, names);
    return names;
}

// The data module's open data set, kept while this object works on another one and given back after.
class TDataSetConnection {
public:
    TDataSetConnection(const std::string& Folder, byte MarkInUse) : folder_(Folder) {
        connected_ = DM && DM->fnAccDatConnected(SysDef.HostName, Folder, MarkInUse);
    }
    bool connected() const { return connected_; }
    void disconnect(byte WriteStatus, byte UpdateCatalogue) {
        if (DM)
            DM->AccDatDisconnect(folder_, WriteStatus, UpdateCatalogue);
        connected_ = false;
    }

private:
    std::string folder_;
    bool connected_ = false;
};

} // namespace

TGassanDataCtl::TGassanDataCtl() = default;
TGassanDataCtl::~TGassanDataCtl() = default;

TDataSentakuListCtl& TGassanDataCtl::listCtl() {
    if (!listCtl_)
        listCtl_ = std::make_unique<TDataSentakuListCtl>();
    listCtl_->SetConnectMode(ConnectMode);
    return *listCtl_;
}

TDataInfomation& TGassanDataCtl::info() {
    if (!info_) {
        info_ = std::make_unique<TDataInfomation>();
        info_->SetDataPlaceKbn(cmStandAlone);
    }
    return *info_;
}

void TGassanDataCtl::SetBasePath(const std::string& Folder) {
    const std::string folder = withoutTrailingDelimiter(Folder);
    if (folder == BasePath)
        return;
    BasePath = folder;
    Active = 0;
}

void TGassanDataCtl::SetRec(std::int32_t Value) {
    if (Value == Rec)
        return;
    Rec = Value;
    Active = 0;
}

void TGassanDataCtl::SetActive(std::int32_t Flag) {
    Active = Flag;
    if (Flag != 0)
        LoadGassanData();
}

void TGassanDataCtl::LoadGassanData() {
    if (ConnectMode != cmStandAlone || BasePath.empty())
        return;
    // 1. The catalogue row of the base folder.
    Rec = listCtl().GetDataRecNo(BasePath);
    TDataSentakuRec row;
    listCtl().InitDataListRec(row, BasePath);
    row.REC = Rec;
    listCtl().GetDataListRecord(1, row, 1);
    NetDrive = row.NETDRIVE;
    SharePath = NetDrive == 1 ? withoutTrailingDelimiter(row.PASNAME) : std::string();
    // 2. Nothing loaded yet.
    GassanData = TGassanDataRec{Rec, 0, BasePath, 0, 0};
    Members.clear();
    PlannedMembers.clear();
    // 3. The base data set's information; the settings of the data set chosen for work stay as they are.
    const bool wasOpen = DM && DM->IBDatabaseDAT.connected();
    const TACCINF keptInfo = AccInf;
    byte kind = 0;
    bool medical = false;
    if (DM && DM->fnAccDatConnected(SysDef.HostName, BasePath, 0)) {
        try {
            DM->fnGetAccInfo();
            kind = AccInf.GassanKbn;
            medical = AccInf.IryouHoujin == 1;
            GassanData.Siten = AccInf.SITEN;
            GassanData.MemberCount = AccInf.GassanCount;
            // 4.2 With the branch flag the facilities call for the members.
            if (IsParentKind(kind) && GassanData.Siten != 0) {
                fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
                try {
                    fb::inTransaction(DM->IBTransactionDAT, q, [&] {
                        q.setSql("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST\nWHERE SCODE<>''");
                        q.open();
                        GassanData.MemberCount = q.eof() ? 0 : q.field("RECCNT").asInteger();
                        q.close();
                        q.setSql("SELECT SCODE FROM SISETUMST\nWHERE SCODE<>''\nORDER BY SCODE");
                        std::int32_t rowNo = 0;
                        for (q.open(); !q.eof(); q.next()) {
                            const std::string code = q.field("SCODE").asString();
                            PlannedMembers.push_back({Rec, ++rowNo, code, BasePath + "/" + code});
                        }
                        q.close();
                    });
                } catch (const std::exception& e) {
                    logPassedOver(lcDatasets(), "facilities of a combined data set", e);
                }
            }
        } catch (...) {
            AccInf = keptInfo;
            if (!wasOpen)
                DM->AccDatDisconnect(BasePath, 1, 0);
            throw;
        }
        AccInf = keptInfo;
    }
    if (IsParentKind(kind)) {
        // 4.3 Without the branch flag one planned member a count, numbered as the folders are.
        if (GassanData.Siten == 0)
            for (std::int32_t i = 1; i <= GassanData.MemberCount; ++i)
                PlannedMembers.push_back({Rec, i, "", BasePath + "/" + gassan::NextFolderName({}, i)});
        // 4.4 The members found in the sub-folders.
        if (isDirectory(BasePath)) {
            for (const std::string& name : subFolders(BasePath)) {
                if (!gassan::IsMemberFolderName(name, medical))
                    continue;
                const std::int32_t number = name == "00" ? 0 : std::stoi(name);
                TGassanChildDataRec m;
                m.REC = Rec;
                m.ROWNO = static_cast<std::int32_t>(Members.size()) + 1;
                if (GassanData.Siten != 0) {
                    char two[16];
                    std::snprintf(two, sizeof two, "%.2d", number);
                    m.Name = two;
                    m.Path = BasePath + "/" + m.Name;
                } else {
                    m.Path = BasePath + "/" + gassan::NextFolderName({}, number);
                }
                Members.push_back(m);
            }
        }
    }
    // 4.5 and 5. The catalogue's member rows.
    TDataSentakuRec entry = row;
    entry.REC = Rec;
    entry.GASSAN = gkCombined;
    listCtl().GetDataListChildRecord(entry, true);
    if (IsParentKind(kind)) {
        for (TGassanChildDataRec& m : Members)
            for (const TDataListRec& child : entry.CHILDLIST)
                if (m.Path == withoutTrailingDelimiter(child.PASNAME) ||
                    m.Path == withoutTrailingDelimiter(child.LOCALPASNAME))
                    m.ROWNO = child.ROWNO;
    } else {
        for (const TDataListRec& child : entry.CHILDLIST)
            Members.push_back({child.REC, child.ROWNO, "", child.LOCALPASNAME});
    }
    // 6. The base data set is let go again only when this routine opened it.
    if (!wasOpen && DM)
        DM->AccDatDisconnect(BasePath, 1, 0);
}

std::int32_t TGassanDataCtl::FindMember(const std::string& Path) const {
    for (std::size_t i = 0; i < Members.size(); ++i)
        if (Members[i].Path == Path)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TGassanDataCtl::NextRowNo(std::int32_t Step) const {
    if (Members.empty())
        return Step - 1;
    std::int32_t highest = 0;
    for (const TGassanChildDataRec& m : Members)
        highest = std::max(highest, m.ROWNO);
    return highest + Step;
}

std::string TGassanDataCtl::NextMemberFolder(const std::string& Folder, std::int32_t Step) const {
    if (!isDirectory(Folder))
        return {};
    return gassan::NextFolderName(subFolders(Folder), Step);
}

void TGassanDataCtl::ExecuteReset(fb::Statement& Query) { Query.execute(); }

void TGassanDataCtl::resetMember() {
    fb::Transaction& tx = DM->IBTransactionDAT;
    fb::Statement q(DM->IBDatabaseDAT, tx);
    const bool started = !tx.active();
    if (started)
        tx.start();
    try {
        // 2. Audit.
        q.setSql("UPDATE ACCDEF1\nSET KANSA_FIXDATE=:KANSA_FIXDATE,KANSA_DATE=:KANSA_DATE,KANSA_LOCK=:KANSA_LOCK\n"
                 "WHERE REC=1");
        q.setDateTime("KANSA_FIXDATE", 0.0);
        q.setDateTime("KANSA_DATE", 0.0);
        q.setInteger("KANSA_LOCK", 0);
        ExecuteReset(q);
        // 3. to 5. Balances, journals, generators.
        for (const std::string& sql : gassan::ResetStatements()) {
            q.setSql(sql);
            ExecuteReset(q);
        }
        // 6. Settings.
        uAccFunction::PutAccReg(accreg::GassanKbn, TAccValue::Int(gkMember));
        uAccFunction::PutAccReg(accreg::GassanCount, TAccValue::Int(0));
        // 7. Facilities of a medical corporation: the codes are parameters, whatever they hold.
        if (AccInf.IryouHoujin == 1) {
            q.setSql("DELETE FROM SISETUMST\nWHERE (SCODE NOT IN (:BLANK, :SCODE))");
            q.setString("BLANK", " ");
            q.setString("SCODE", FacilityCode);
            ExecuteReset(q);
            if (FacilityCode == "00") {
                struct Key {
                    std::string S, K, H, B;
                };
                std::vector<Key> keys;
                q.setSql("SELECT ' ' AS SCODE,KCODE,HCODE,BCODE FROM KAMOKU_SZ\nGROUP BY KCODE,HCODE,BCODE\n"
                         "HAVING COUNT(SCODE)=1");
                for (q.open(); !q.eof(); q.next())
                    keys.push_back({q.field("SCODE").asString(), q.field("KCODE").asString(),
                                    q.field("HCODE").asString(), q.field("BCODE").asString()});
                q.close();
                for (const Key& k : keys) {
                    q.setSql("DELETE FROM KAMOKU_SZ\nWHERE SCODE=:SCODE AND KCODE=:KCODE AND HCODE=:HCODE AND BCODE=:BCODE");
                    q.setString("SCODE", k.S);
                    q.setString("KCODE", k.K);
                    q.setString("HCODE", k.H);
                    q.setString("BCODE", k.B);
                    ExecuteReset(q);
                }
            }
        }
        // 8. The reset stands: committed when this routine started the transaction.
        if (started)
            tx.commit();
    } catch (const std::exception& e) {
        q.close();
        uAccFunction::ReportError(e, gassan::kResetTag, gassan::kResetFailedText, false);
        // The copy being reset is discarded by the caller; what the routine started is ended as it was.
        if (started)
            fb::commitQuietly(tx);
        throw;
    }
}

void TGassanDataCtl::AccDataSyokika() {
    if (!DM)
        throw std::runtime_error(gassan::kResetFailedText);
    // 1. The member, marked in use; its medical-corporation flag decides step 7.
    TDataSetConnection member(MemberPath, 1);
    if (!member.connected()) {
        member.disconnect(0, 0);
        throw std::runtime_error(gassan::kResetFailedText);
    }
    const TACCINF keptInfo = AccInf;
    try {
        DM->fnGetAccInfo();
        resetMember();
        // 8. What the member now is, for its catalogue row and its status file.
        TDataInfomation::ClearDataInfoRec(MemberInfo);
        info().GetDataInfoRec(MemberInfo);
        MemberInfo.STATUS = 1;
        MemberInfo.OPCODE = 0;
        MemberInfo.OPERATOR.clear();
    } catch (...) {
        AccInf = keptInfo;
        member.disconnect(0, 0);
        throw;
    }
    AccInf = keptInfo;
    // 9. The member is let go with its status written, then its status file gets what it now is.
    member.disconnect(1, 0);
    info().WriteIniFile(MemberPath, "", MemberInfo);
}

void TGassanDataCtl::PutGassanSetting(std::int32_t Kind, std::int32_t Count) {
    if (!BasePath.empty())
        gassan::WriteSetting(BasePath, static_cast<byte>(Kind), Count);
}

bool TGassanDataCtl::addMember(const std::string& Name) {
    const std::string target = BasePath + "/" + Name;
    // 2. The member is made under a work name beside its place; dropped unfinished, it goes again.
    dataswap::TNewContent content(target);
    const std::string work = content.Path();
    if (!uAccFunction2::MakeDir(work))
        return false;
    // 3. The member starts as a copy of the combined data set's own database.
    if (!uAccFunction::CopyFileOverwrite(BasePath + "/" + DataDbFileName, work + "/" + DataDbFileName))
        return false;
    // 4. A failure is reported by the reset itself.
    MemberPath = work;
    try {
        AccDataSyokika();
    } catch (const std::exception& e) {
        logPassedOver(lcDatasets(), "reset of a new distributed member", e);
        if (DM && DM->IBDatabaseDAT.connected())
            DM->AccDatDisconnect(work, 0, 0);
        return false;
    }
    // 5. The member entry.
    MemberPath = target;
    std::int32_t index = FindMember(target);
    if (index < 0) {
        Members.push_back({});
        index = static_cast<std::int32_t>(Members.size()) - 1;
    }
    TGassanChildDataRec& m = Members[static_cast<std::size_t>(index)];
    m.REC = GassanData.REC;
    m.ROWNO = NextRowNo(1);
    m.Name = FacilityCode;
    m.Path = target;
    // 6. Its catalogue row.
    if (NetDrive != 0) {
        listCtl().InitDataListRec(MemberRow, SharePath + "/" + Name);
        MemberRow.NETDRIVE = NetDrive;
        MemberRow.KYOYULOCK = 1;
    } else {
        listCtl().InitDataListRec(MemberRow, target);
    }
    MemberRow.REC = m.REC;
    MemberRow.ROWNO = m.ROWNO;
    MemberRow.GASSAN = gkMember;
    listCtl().SetDataInfoRec(MemberInfo, MemberRow);
    if (NetDrive != 0)
        MemberRow.KYOYULOCK = 1;
    // Until the row stands, the intent names the member for the start-up settlement.
    bunsan::WriteAddIntent(BasePath, target, MemberRow.REC, MemberRow.ROWNO);
    try {
        content.Commit();
    } catch (const std::exception& e) {
        bunsan::DropAddIntent(BasePath);
        logPassedOver(lcDatasets(), "new distributed member put in place", e);
        Members.erase(Members.begin() + index);
        return false;
    }
    const auto takeBack = [&] {
        dataswap::RetireFolder(target);
        bunsan::DropAddIntent(BasePath);
        Members.erase(Members.begin() + index);
    };
    if (!listCtl().UpdateDataListChildRecord(MemberRow, false, true)) {
        takeBack();
        return false;
    }
    // The count follows while the intent still stands: cut off before the intent goes, the start-up
    // takes the member out and counts the members again.
    if (const auto setting = std::exchange(addedSetting_, std::nullopt)) {
        try {
            PutGassanSetting(setting->first, setting->second);
        } catch (...) {
            listCtl().DeleteDataListChildRecord(MemberRow, false);
            takeBack();
            throw;
        }
    }
    bunsan::DropAddIntent(BasePath);
    return true;
}

void TGassanDataCtl::SetAddedSetting(std::int32_t Kind, std::int32_t Count) { addedSetting_ = {Kind, Count}; }

std::int32_t TGassanDataCtl::AddBunsanData(const std::string& Name) {
    if (BasePath.empty())
        return 0;
    // 1. The member folder's name.
    std::string name;
    if (GassanData.Siten != 0) {
        name = Name;
        FacilityCode = Name;
    } else {
        name = Name.empty() ? NextMemberFolder(BasePath, 1) : Name;
        FacilityCode.clear();
    }
    if (name.empty())
        return 0;
    // The combined data set has one writer at a time; another process's adding or restore stands first.
    const auto owner = TDataSetWrite::Take(cmStandAlone, BasePath + "/" + DataDbFileName);
    if (!owner)
        return 0;
    const bool added = addMember(name);
    MemberPath.clear();
    FacilityCode.clear();
    addedSetting_.reset();
    return added ? 1 : 0;
}

} // namespace zr
