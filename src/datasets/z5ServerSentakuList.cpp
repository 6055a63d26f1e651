// The list model of the shared-data selection dialog: loading the areas of the chosen drive from the
// shared catalogue copy or rebuilding it from the folders, filtering, showing one grid row per entry
// and member (RowRefs beside the grid), reading a folder's state from its status file, and writing
// rows back.
#include "datasets/z5ServerSentaku.h"

#include "data/uAccDataSetSwap.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "data/uDataSetWrite.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/fb/database.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"

#include <filesystem>

namespace zr {

namespace col = servercol;

namespace {

// Every entry of a shared drive (the areas' limit is 2000) is shown.
constexpr int kRowLimit = 32000;

std::string listFolderOf(const std::string& Folder) { return uAccFunction2::ExcludeLastDelimiter(Folder); }

bool dataFileIn(const std::string& Folder) {
    std::error_code ec;
    return !Folder.empty() && std::filesystem::is_regular_file(listFolderOf(Folder) + "/" + DataDbFileName, ec);
}

byte sortKeyOf(std::int32_t Col) {
    switch (Col) {
    case col::Code: return 7;
    case col::Name: return 2;
    case col::Nendo: return 3;
    case col::Kikan: return 4;
    case col::Folder: return 5;
    case col::Version: return 6;
    default: return 1;
    }
}

// A date text "yyyy/mm/dd" of the status file as a date serial; 0 when it is none.
std::int32_t dateOf(const std::string& Text) {
    try {
        return Text.empty() ? 0 : static_cast<std::int32_t>(uAccFunction2::StrToDateFixed(Text));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// ---- loading and filtering -----------------------------------------------------------------------------

void TServerSentakuBox::LoadList(bool Rebuild) {
    // A rebuild writes every area's row: one transaction for all of them (a commit per row made the
    // list update of a full share take most of a minute), and a rebuild that fails leaves the old copy.
    std::unique_ptr<fb::TransactionScope> tx;
    if (Rebuild && DM)
        tx = std::make_unique<fb::TransactionScope>(DM->IBTransactionDEF);
    // What a paste cut off on the share left beside its target is settled before the areas are read;
    // a target whose paste is still running (its owner lock is held) is left alone.
    if (!uAccFunction::TrimZenkaku(KyoyuRootPath).empty()) {
        const std::string share = uAccFunction2::ExcludeLastDelimiter(KyoyuRootPath);
        dataswap::SettleFolder(share, [&](const std::string& Target) {
            return TDataSetWrite::Take(cmStandAlone, share + "/" + Target + "/" + DataDbFileName) != nullptr;
        });
    }
    // 1., 2. Read the areas.
    DataListCtl->ServerExecute(Rebuild ? 1 : 0, KyoyuRootPath, sortKeyOf(SortColumn), SortDesc != 0);
    // 3. Entries and members.
    Entries = DataListCtl->DataList;
    Members = DataListCtl->ChildList;
    // 4. Members of a rebuilt list.
    if (Rebuild) {
        Members.clear();
        for (TDataSentakuRec& e : Entries) {
            const std::int32_t state = CheckDataStatus(e.PASNAME, false, false);
            if (state == 10)
                e.DATA_STATUS = 1;
            SetRowFromInfo(e, 0);
            CheckDataFile(e);
            for (std::size_t j = 0; j < e.CHILDLIST.size(); ++j) {
                TDataListRec& m = e.CHILDLIST[j];
                if (CheckDataStatus(m.PASNAME, false, false) == 10)
                    m.DATA_STATUS = 1;
                SetRowFromInfo(m, 0);
                m.REC = e.REC;
                m.ROWNO = static_cast<std::int32_t>(j + 1);
                m.GASSAN = gkMember;
                CheckDataFile(m);
                // The writer looked the member's number up again; the member keeps its entry's.
                m.REC = e.REC;
                Members.push_back(m);
            }
            e.CHILDCNT = static_cast<std::int32_t>(e.CHILDLIST.size());
        }
        if (tx)
            tx->commit();
    }
    // 5. Filter.
    FilterList();
}

void TServerSentakuBox::FilterList() { DispList = serverrules::FilterEntries(Entries, JyokenList); }

void TServerSentakuBox::RebuildList() {
    LoadList(true);
    ShowList(-1);
    LoadList(false);
    ShowList(-1);
}

// ---- showing -------------------------------------------------------------------------------------------

void TServerSentakuBox::SetRowCells(std::int32_t Row, const TDataListRec& Rec) {
    TPerfectGrid& g = *PerfectGrid1;
    const bool empty = serverrules::IsEmptyArea(Rec);
    g.SetCellText(Row, col::Code, Rec.DATACODE);
    g.SetCellText(Row, col::Name, Rec.DISPNAME);
    g.SetCellText(Row, col::Nendo, empty ? std::string() : std::to_string(Rec.NENDO) + " 期");
    g.SetCellText(Row, col::Kikan, empty ? std::string("～") : Rec.KIKAN);
    g.SetCellText(Row, col::Folder, Rec.PASNAME);
    g.SetCellText(Row, col::Version, Rec.VER_TEXT);
    g.SetCellValue(Row, col::UpdateLock, Rec.UPDATE_LOCK);
    g.SetCellValue(Row, col::Gassan, Rec.GASSAN);
    g.SetCellValue(Row, col::DataStatus, Rec.DATA_STATUS);
    g.SetCellValue(Row, col::CloudFlag, Rec.CLOUD);
    g.SetCellValue(Row, col::ReadOnly, Rec.READ_ONLY);
    g.SetCellValue(Row, col::EntryIndex, 0);
    g.SetCellValue(Row, col::MemberIndex, 0);
    g.SetCellValue(Row, col::ShareValue, 0);
    g.SetCellPicture(Row, col::Share, SharePictures[0]);
    g.SetCellPicture(Row, col::Cloud, CloudPictures[Rec.CLOUD == 1 ? 1 : 0]);
    g.SetRowBackColor(Row, Rec.DATA_STATUS == 1 ? kServerDamagedColor : Row % 2 == 1 ? kServerOddRowColor : 0xFFFFFF);
}

void TServerSentakuBox::ShowList(std::int32_t Index) {
    TPerfectGrid& g = *PerfectGrid1;
    auto shareState = [&](int Row, const std::string& Folder) {
        const bool out = GetShareStatus(Folder) == 2;
        g.SetCellValue(Row, col::ShareValue, out ? 1 : 0);
        g.SetCellPicture(Row, col::Share, SharePictures[out ? 1 : 0]);
    };
    // One entry and its members from grid row Row on.
    auto fillEntry = [&](int Row, std::int32_t Entry) {
        TDataSentakuRec& e = Entries[static_cast<std::size_t>(Entry)];
        SetRowCells(Row, e);
        g.SetCellValue(Row, col::EntryIndex, Entry);
        shareState(Row, e.PASNAME);
        RowRefs[static_cast<std::size_t>(Row)] = {Entry, -1};
        TDataSentakuListCtl::NumberChildNames(e);
        for (std::size_t j = 0; j < e.CHILDLIST.size(); ++j) {
            const int r = Row + 1 + static_cast<int>(j);
            SetRowCells(r, e.CHILDLIST[j]);
            g.SetCellText(r, col::No, "");
            g.SetCellValue(r, col::EntryIndex, Entry);
            g.SetCellValue(r, col::MemberIndex, static_cast<double>(j));
            shareState(r, e.CHILDLIST[j].PASNAME);
            RowRefs[static_cast<std::size_t>(r)] = {Entry, static_cast<std::int32_t>(j)};
        }
    };
    if (Index < 0) {
        // 1. Headers.
        static const std::pair<int, const char*> headers[] = {
            {col::No, "No"},           {col::Code, "コード"},         {col::Name, "データ名"}, {col::Nendo, "会計年度"},
            {col::Kikan, "会計期間"}, {col::Folder, "データフォルダ"}, {col::Version, "バージョン"}, {col::Share, "共有"}};
        for (const auto& [c, text] : headers)
            g.SetHeaderText(c, text);
        if (SortColumn >= 0 && SortColumn < col::Count)
            g.SetHeaderText(SortColumn, g.HeaderText(SortColumn) + (SortDesc ? "▼" : "▲"));
        // 2. The rows are counted first, so the grid is sized once and filled in one pass.
        std::size_t rows = 0, shown = 0;
        for (std::int32_t e : DispList) {
            const TDataSentakuRec& en = Entries[static_cast<std::size_t>(e)];
            if (!IsMainRowKind(en.GASSAN) || rows >= kRowLimit)
                continue;
            rows += 1 + en.CHILDLIST.size();
        }
        RowRefs.assign(rows, TServerRowRef{});
        g.FillRows(static_cast<int>(rows), [&] {
            int row = 0;
            for (std::size_t i = 0; i < DispList.size() && row < static_cast<int>(rows); ++i) {
                const std::int32_t e = DispList[i];
                if (!IsMainRowKind(Entries[static_cast<std::size_t>(e)].GASSAN))
                    continue;
                fillEntry(row, e);
                g.SetCellText(row, col::No, std::to_string(++shown));
                row += 1 + static_cast<int>(Entries[static_cast<std::size_t>(e)].CHILDLIST.size());
            }
        });
        // 3. First row.
        if (g.Rows() > 0)
            g.SetCurCell(0, col::Name);
        return;
    }
    // One entry again: its row and the member rows that follow it are replaced.
    if (Index >= static_cast<std::int32_t>(DispList.size()))
        return;
    const std::int32_t entry = DispList[static_cast<std::size_t>(Index)];
    if (!IsMainRowKind(Entries[static_cast<std::size_t>(entry)].GASSAN))
        return;
    int row = -1;
    for (std::size_t r = 0; r < RowRefs.size(); ++r)
        if (RowRefs[r].Entry == entry && RowRefs[r].Member < 0)
            row = static_cast<int>(r);
    if (row < 0) {
        row = g.Rows();
        g.InsertRows(row, 1);
        RowRefs.insert(RowRefs.begin() + row, TServerRowRef{entry, -1});
        g.SetCellText(row, col::No, std::to_string(Index + 1));
    }
    int old = 0;
    while (row + 1 + old < static_cast<int>(RowRefs.size()) && RowRefs[static_cast<std::size_t>(row + 1 + old)].Entry == entry &&
           RowRefs[static_cast<std::size_t>(row + 1 + old)].Member >= 0)
        ++old;
    if (old > 0) {
        g.DeleteRows(row + 1, old);
        RowRefs.erase(RowRefs.begin() + row + 1, RowRefs.begin() + row + 1 + old);
    }
    const std::size_t members = Entries[static_cast<std::size_t>(entry)].CHILDLIST.size();
    if (members > 0) {
        g.InsertRows(row + 1, static_cast<int>(members));
        RowRefs.insert(RowRefs.begin() + row + 1, members, TServerRowRef{});
    }
    const std::string number = g.CellText(row, col::No);
    fillEntry(row, entry);
    g.SetCellText(row, col::No, number);
}

// ---- rows and status files -----------------------------------------------------------------------------

void TServerSentakuBox::SetRowFromInfo(TDataListRec& Rec, std::int32_t Empty) {
    if (Empty == 1) {
        Rec = TDataListRec{};
        Rec.GROUPID = SysDef.GroupId;
        Rec.ENTTEXT = KyoyuFreeAreaName;
        Rec.DISPNAME = Rec.ENTTEXT;
        Rec.KIKAN = "～";
        Rec.NETDRIVE = 1;
        return;
    }
    const TDataInfomationRec& info = DataInfoRec;
    Rec.GROUPID = SysDef.GroupId;
    Rec.DATACODE = info.CODE;
    Rec.ENTTEXT = info.DATALISTNAME;
    Rec.SHOUGOU = info.SHOUGOU;
    if (Rec.ENTTEXT.empty())
        Rec.ENTTEXT = KyoyuFreeAreaName;
    if (serverrules::IsEmptyArea(Rec))
        Rec.SHOUGOU.clear();
    Rec.NENDO = info.NENDO;
    Rec.KIKAN = info.KISHU + " ～ " + info.KIMATU;
    Rec.KISHU = dateOf(info.KISHU);
    Rec.KIMATU = dateOf(info.KIMATU);
    Rec.DATATYPE = info.DATAKBN;
    Rec.CODETYPE = info.CODEKBN;
    Rec.TANTOU = info.TANTO;
    Rec.DATALOCK = info.STATUS == 3 && info.OPCODE != 0 ? 1 : 0;
    Rec.VER_MAJOR = info.VerMajor;
    Rec.VER_MINOR1 = info.VerMinor1;
    Rec.VER_MINOR2 = info.VerMinor2;
    Rec.VER_TEXT = info.VERSION2;
    Rec.UPDATE_LOCK = info.UPDATE_LOCK;
    Rec.GASSAN = info.GASSANKBN;
    Rec.DISPNAME = Rec.ENTTEXT;
    Rec.CLOUD = info.CLOUD_SHARE;
    Rec.READ_ONLY = info.READ_ONLY;
}

void TServerSentakuBox::CheckDataFile(TDataListRec& Rec) {
    if (dataFileIn(Rec.PASNAME)) {
        DataListCtl->UpdateServerDataListRecord(Rec, true, true);
        return;
    }
    if (Rec.ENTTEXT.empty())
        return;
    const std::int32_t rec = Rec.REC, rowNo = Rec.ROWNO;
    const byte gassan = Rec.GASSAN;
    const std::string name = Rec.ENTTEXT, folder = Rec.PASNAME;
    SetRowFromInfo(Rec, 1);
    Rec.REC = rec;
    Rec.ENTTEXT = name;
    Rec.DISPNAME = name;
    Rec.PASNAME = folder;
    // A member stays a member of its entry.
    if (gassan == gkMember) {
        Rec.ROWNO = rowNo;
        Rec.GASSAN = gassan;
    }
    DataListCtl->UpdateServerDataListRecord(Rec, true, true);
}

std::int32_t TServerSentakuBox::CheckDataStatus(const std::string& Folder, bool Warn, bool ShowState) {
    // 1. No data file: free.
    if (!dataFileIn(Folder)) {
        TDataInfomation::ClearDataInfoRec(DataInfoRec);
        DataInfoRec.STATUS = 1;
        DataInfoRec.SHARE_STATUS = 1;
        if (Warn) {
            ui().messageBox(MsgDlgType::Warning, "このフォルダには財務データがありません。\r", mbYes);
            return 0;
        }
        return 1;
    }
    // 2. Make the status file.
    std::error_code ec;
    if (!std::filesystem::exists(listFolderOf(Folder) + "/" + StatusIniFileName, ec))
        DataInfo->UpdateIniFile(listFolderOf(Folder), "");
    // 3. Read the status.
    DataInfo->ReadDataInfo(listFolderOf(Folder), DataInfoRec);
    const std::int32_t status = DataInfoRec.STATUS;
    // 4. Tell a busy state.
    if (ShowState && status != 1 && status != 10)
        showState("このデータは" + GetDataLockName(status) + "のため処理が行えません。", Folder, true);
    return status;
}

std::int32_t TServerSentakuBox::GetShareStatus(const std::string& Folder) {
    // An area being filled elsewhere has its status file before its data file.
    std::error_code ec;
    const std::string file = listFolderOf(Folder) + "/" + StatusIniFileName;
    if (Folder.empty() || !std::filesystem::is_regular_file(file, ec))
        return 1;
    // Only the one key: the list asks it of every row of every showing.
    return IniFile(file).readInteger("DATASTS", "SHARE_STATUS", 1);
}

bool TServerSentakuBox::ChangeShareStatus(const std::string& Folder, std::int32_t Status) {
    const std::int32_t now = GetShareStatus(Folder);
    if ((Status == 2 && now != 2) || (Status == 1 && now != 1)) {
        DataInfo->WriteShareStatus(listFolderOf(Folder), static_cast<byte>(Status));
        return true;
    }
    return false;
}

void TServerSentakuBox::WriteBackRow(const TDataListRec& Row) {
    TDataListRec rec = Row;
    const bool written = IsMainRowKind(rec.GASSAN) ? DataListCtl->UpdateServerDataListRecord(rec, true, true)
                         : rec.GASSAN == gkMember ? DataListCtl->UpdateServerDataListChildRecord(rec, true, true)
                                                  : false;
    if (!written || !dataFileIn(rec.PASNAME))
        return;
    // A member's keys go into the member folder's own status file.
    const std::string folder = listFolderOf(rec.PASNAME);
    DataInfo->WriteIniValue(folder, "DATAINFO", "DATALISTNAME", TAccValue::Text(rec.ENTTEXT), false);
    DataInfo->WriteIniValue(folder, "DATASTS", "UPDATE_LOCK", TAccValue::Int(rec.UPDATE_LOCK), false);
    DataInfo->WriteIniValue(folder, "DATASTS", "READ_ONLY", TAccValue::Int(rec.READ_ONLY), false);
}

// ---- rows of the grid ----------------------------------------------------------------------------------

const TServerRowRef* TServerSentakuBox::RowRef(std::int32_t Row) const {
    if (Row < 0 || static_cast<std::size_t>(Row) >= RowRefs.size())
        return nullptr;
    const TServerRowRef& r = RowRefs[static_cast<std::size_t>(Row)];
    if (r.Entry < 0 || static_cast<std::size_t>(r.Entry) >= Entries.size())
        return nullptr;
    if (r.Member >= 0 && static_cast<std::size_t>(r.Member) >= Entries[static_cast<std::size_t>(r.Entry)].CHILDLIST.size())
        return nullptr;
    return &r;
}

bool TServerSentakuBox::IsMemberRow(std::int32_t Row) const {
    const TServerRowRef* r = RowRef(Row);
    return r && r->Member >= 0;
}

TDataListRec* TServerSentakuBox::RowRecord(std::int32_t Row) {
    const TServerRowRef* r = RowRef(Row);
    if (!r)
        return nullptr;
    TDataSentakuRec& e = Entries[static_cast<std::size_t>(r->Entry)];
    return r->Member < 0 ? static_cast<TDataListRec*>(&e) : &e.CHILDLIST[static_cast<std::size_t>(r->Member)];
}

TDataListRec TServerSentakuBox::GetRowRec(std::int32_t Row) const {
    const TServerRowRef* r = RowRef(Row);
    if (!r)
        return TDataListRec{};
    const TDataSentakuRec& e = Entries[static_cast<std::size_t>(r->Entry)];
    return r->Member < 0 ? static_cast<const TDataListRec&>(e) : e.CHILDLIST[static_cast<std::size_t>(r->Member)];
}

std::int32_t TServerSentakuBox::GetParentRow(std::int32_t Row) const {
    const TServerRowRef* r = RowRef(Row);
    if (!r || r->Member < 0)
        return Row;
    for (std::size_t i = 0; i < RowRefs.size(); ++i)
        if (RowRefs[i].Entry == r->Entry && RowRefs[i].Member < 0)
            return static_cast<std::int32_t>(i);
    return Row;
}

} // namespace zr
