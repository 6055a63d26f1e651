/*
 * Decides the data-selection screen's rules from plain input records: the function-key captions,
 * state and upper buttons, which catalogue entries pass a search, and which step a choose, paste,
 * overwrite or delete takes next, with the refusal texts. No state is kept between calls beyond
 * the constant tables. Several deciders are called twice, first without the answer of a folder or
 * status check and then with it.
 */
#include "datasets/DataSentakuRules.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccFunction2Win.h"
#include "data/uDataCollation.h"
#include "datasets/DataSentakuListCtlText.h"
#include "platform/netdrive.h"

#include <cstdio>

namespace zr::sentakurules {

using catalogue::toIntDef;
using catalogue::upperAscii;

// Both tables hold the keys in the order ESC, F1 to F8, F12, so one index names the same key in
// each; a key is shown as off by its bare caption.
const std::array<const char*, 10> kFullCaptions = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:コピー", "F3:新規作成", "F4:割当解除",
                                                   "F5:ﾃﾞｰﾀ削除", "F6:保存",   "F7:復元",   "F8:印刷",     "F12:選択"};
const std::array<const char*, 10> kBareCaptions = {"ESC:", "F1:", "F2:", "F3:", "F4:", "F5:", "F6:", "F7:", "F8:", "F12:"};

namespace {

bool isFreeAreaName(const std::string& Name) { return Name == KyoyuFreeAreaName || Name == KyoyuNewAreaName; }

std::string fullUpper(const std::string& s) { return FullWidthUpper(s); }

// Kind and code type compared as the two numbers written one after the other.
std::string fmt2(std::int32_t a, std::int32_t b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d%d", a, b);
    return buf;
}

} // namespace

std::string FullWidthUpper(const std::string& Text) {
    return uAccFunction2::ZenkakuUpperCase(uAccFunction2::LCMapStr(uAccFunction2::LCMAP_FULLWIDTH, Text));
}

// Starts from the full captions and applies the rules in order, a later step overriding an earlier
// one; State ends as 0 with no current row or a disabled grid, 1 with a row, and 2 with a row and
// a pending copy.
KeyBar ComputeKeyBar(const KeyBarInput& in) {
    KeyBar bar;
    std::array<std::string, 10>& cap = bar.Captions;
    for (std::size_t k = 0; k < cap.size(); ++k)
        cap[k] = kFullCaptions[k];
    auto off = [&](std::size_t k) { cap[k] = kBareCaptions[k]; };
    const bool server = in.ConnectMode == 1 || in.ConnectMode == 2;
    // Without a current row in the active grid the rules below see an empty record.
    const TDataListRec none{};
    const TDataListRec& rec = in.GridActive && in.HasRow ? in.Row : none;

    if (server)
        cap[keyF(4)] = "F4:領域追加";
    if (in.SyoriType == stDestination || in.SyoriType == stDestinationPlain)
        off(keyF(3));
    bar.State = 0;
    if (in.GridActive && in.HasRow) {
        bar.State = 1;
        if (in.CopyPending) {
            bar.State = 2;
            cap[keyF(2)] = "F2:貼り付け";
            bar.PasteHint = true;
        } else {
            cap[keyF(2)] = "F2:コピー";
        }
        if (in.CloudShareMode && rec.CLOUD == 1)
            off(keyF(3));
        const bool member = rec.GASSAN == gkMember;
        // Stand-alone local row: it loses F4, an empty one also loses F2 (unless a copy is
        // pending), F5 and F6, and a filled one loses F3, which a combined row gets back as
        // distributed add.
        if (in.ConnectMode == cmStandAlone) {
            if (rec.NETDRIVE == 0) {
                off(keyF(4));
                if (rec.ENTTEXT.empty()) {
                    if (!in.CopyPending)
                        off(keyF(2));
                    off(keyF(5));
                    off(keyF(6));
                } else {
                    off(keyF(3));
                    if (rec.GASSAN == gkCombined)
                        cap[keyF(3)] = "F3:分散追加";
                    if (member && in.ParentGassan == gkCombinedBranch)
                        off(keyF(5));
                }
            } else if (rec.KYOYULOCK == 0) {
                // A shared row with lock 0 keeps few keys; a member row also loses F4, and F12
                // goes in run modes 2 and 3, or in run mode 0 when the auto box shows but
                // KyoyuDataAuto is 0.
                for (int k : {2, 3, 5, 7})
                    off(keyF(k));
                if (member)
                    for (int k : {2, 4, 5})
                        off(keyF(k));
                if ((in.RunMode == 0 && in.AutoBoxVisible && in.KyoyuDataAuto == 0) || in.RunMode == 2 ||
                    in.RunMode == 3)
                    off(kKeyF12);
            } else if (rec.KYOYULOCK == 1) {
                for (int k : {3, 4, 5})
                    off(keyF(k));
                // && binds first: a main-row kind named as the free area, or any row named as the
                // new area, gets F3 and F4 back with their usual captions.
                if ((IsMainRowKind(rec.GASSAN) && rec.ENTTEXT == KyoyuFreeAreaName) || rec.ENTTEXT == KyoyuNewAreaName) {
                    cap[keyF(3)] = "F3:新規作成";
                    cap[keyF(4)] = "F4:割当解除";
                }
                if (rec.GASSAN == gkCombined)
                    cap[keyF(3)] = "F3:分散追加";
                if (member && in.ParentGassan == gkCombined)
                    cap[keyF(5)] = "F5:ﾃﾞｰﾀ削除";
            }
        } else if (server) {
            if (rec.ENTTEXT.empty()) {
                if (!in.CopyPending)
                    off(keyF(2));
                off(keyF(5));
                off(keyF(6));
            } else {
                off(keyF(3));
                if (in.ConnectMode == 1)
                    cap[keyF(3)] = "F3:持ち出し";
            }
        }
    }
    // The upper buttons follow the row.
    if (bar.State == 1) {
        // With the auto box checked, the down and up buttons keep the values a new KeyBar starts
        // with.
        if (!in.AutoBoxChecked) {
            bool down = false, up = false;
            // A local row allows down only when empty; a shared named row other than a free area
            // allows down with lock 0 and up with lock 1.
            if (rec.NETDRIVE == 0) {
                down = rec.ENTTEXT.empty();
            } else if (!rec.ENTTEXT.empty() && !isFreeAreaName(rec.ENTTEXT)) {
                down = rec.KYOYULOCK == 0;
                up = rec.KYOYULOCK == 1;
            }
            bar.KyoyuDownEnabled = down;
            bar.KyoyuUpEnabled = up;
        }
        bar.CloudEnabled = true;
        // A damaged row keeps down but loses up, cloud, and F2, F3, F4, F6 and F12; F5 is left as
        // it was.
        if (rec.DATA_STATUS == 1 || in.RowMarkedDamaged) {
            for (std::size_t k : {keyF(2), keyF(3), keyF(4), keyF(6), kKeyF12})
                off(k);
            bar.KyoyuUpEnabled = false;
            bar.CloudEnabled = false;
        }
        if (rec.VER_MAJOR == 0)
            bar.CloudEnabled = false;
    } else {
        bar.KyoyuDownEnabled = false;
        bar.KyoyuUpEnabled = false;
        // Cloud is on only in State 2, a row with a pending copy.
        bar.CloudEnabled = bar.State == 2;
    }
    // A disabled grid forces State 0 after the upper buttons are set, so they keep their values,
    // while F2 to F7 are bared by the State 0 step below.
    if (!in.GridEnabled) {
        bar.State = 0;
        off(keyF(8));
        off(kKeyF12);
    }
    if (in.RunMode == 2) {
        bar.HideKyoyu = true;
        if (rec.NETDRIVE == 1)
            off(keyF(3));
        for (int k : {4, 6, 7})
            off(keyF(k));
    } else if (in.RunMode == 3) {
        bar.HideKyoyu = true;
        bar.HideSearchAndCloud = true;
        if (rec.NETDRIVE == 1 || rec.GASSAN == gkCombined)
            off(keyF(3));
        off(keyF(4));
    }
    // Runs after every caption change above, so with State 0 even "F4:領域追加" becomes plain "F4:".
    if (bar.State == 0)
        for (int k = 2; k <= 7; ++k)
            off(keyF(k));
    if (in.SyoriType == stForCaller) {
        for (int k = 1; k <= 8; ++k)
            off(keyF(k));
        bar.DisableSearch = true;
    } else if (in.SyoriType == stDestinationPlain) {
        for (int k : {1, 2, 3, 6, 7, 8})
            off(keyF(k));
    } else if (in.SyoriType == stTakeOutBringBack) {
        for (int k = 1; k <= 8; ++k)
            off(keyF(k));
    }
    return bar;
}

// Empty rows and free-area rows are never damaged; any other row is when its status is 1 or its
// major version is 0.
bool IsDamagedRow(const TDataListRec& Row) {
    if (Row.ENTTEXT.empty() || isFreeAreaName(Row.ENTTEXT))
        return false;
    return Row.DATA_STATUS == 1 || Row.VER_MAJOR == 0;
}

// Status 1 takes lock name 10 even for an empty or free-area row; other damaged rows take lock
// name -1.
std::string DamagedRowStatusText(const TDataListRec& Row) {
    if (Row.DATA_STATUS == 1)
        return GetDataLockName(10);
    return IsDamagedRow(Row) ? GetDataLockName(-1) : std::string();
}

// Returns the indices, in Entries order, of the entries that pass every given criterion; an empty
// or zero criterion does not filter.
std::vector<std::int32_t> FilterEntries(const std::vector<TDataSentakuRec>& Entries, const TDataKensakuRec& c) {
    const std::string name = c.DATANAME.empty() ? std::string() : fullUpper(c.DATANAME);
    std::int32_t verMajor = 0, verMinor = 0;
    if (!c.DATAVER.empty()) {
        const auto dot = c.DATAVER.find('.');
        // "3.2" gives major 3 and minor 2; "12" gives 12 and 0; a part that is not a whole number
        // counts as 0.
        verMajor = toIntDef(c.DATAVER.substr(0, dot), 0);
        verMinor = dot == std::string::npos ? 0 : toIntDef(c.DATAVER.substr(dot + 1), 0);
    }
    const std::string code = uAccFunction::TrimZenkaku(c.DATACODE);
    std::vector<std::int32_t> shown;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TDataSentakuRec& e = Entries[i];
        // What cannot be read is not known to mismatch: a damaged row is kept for the operator to see.
        const bool damaged = IsDamagedRow(e);
        // A damaged entry without a kind passes the kind test, and any damaged entry passes the
        // version test; name, person and code still apply.
        const bool kindUnknown = damaged && e.DATATYPE == 0;
        if (kindUnknown) {
            // no kind to compare
        } else if (c.DATATYPE > 0 && c.CODETYPE != 0) {
            if (fmt2(c.DATATYPE, c.CODETYPE) != fmt2(e.DATATYPE, e.CODETYPE))
                continue;
        } else if (c.DATATYPE > 0) {
            if (fmt2(c.DATATYPE, 0) != fmt2(e.DATATYPE, 0))
                continue;
        } else if (c.DATATYPE == -13) {
            // -13 accepts kinds 1 and 3; other kind values of 0 or below do not filter.
            if (e.DATATYPE != 1 && e.DATATYPE != 3)
                continue;
        }
        if (!name.empty() && fullUpper(e.ENTTEXT).find(name) == std::string::npos)
            continue;
        if (c.TANTO != 0 && c.TANTO != e.TANTOU)
            continue;
        if (!c.DATAVER.empty() && !damaged) {
            if (c.DATAVERKIND == 1) {
                if (e.VER_MAJOR != verMajor)
                    continue;
            } else if (c.DATAVERKIND == 2) {
                // Kind 2 keeps versions from the one searched up: for "3.2", 3.1 goes and 3.2, 3.5
                // and 4.0 stay; kinds other than 1 and 2 compare the text, so "3.02" never matches
                // 3.2.
                if (e.VER_MAJOR < verMajor || (e.VER_MAJOR == verMajor && e.VER_MINOR1 < verMinor))
                    continue;
            } else if (c.DATAVER != std::to_string(e.VER_MAJOR) + "." + std::to_string(e.VER_MINOR1)) {
                continue;
            }
        }
        // The code must prefix the entry's code with ASCII case ignored: "ab" keeps "AB123"; only
        // the search code goes through TrimZenkaku first.
        if (!code.empty() &&
            (e.DATACODE.size() < code.size() || upperAscii(e.DATACODE.substr(0, code.size())) != upperAscii(code)))
            continue;
        shown.push_back(static_cast<std::int32_t>(i));
    }
    return shown;
}

// Without FolderAnswer it refuses at once or asks for CheckFolder; with the answer, below 0 is a
// bad folder, and for a target 1 means occupied, for a choice 0 means no data.
ChooseStep DecideChoose(const ChooseInput& in, std::optional<std::int32_t> FolderAnswer) {
    const bool choosing = in.SyoriType == stSelect || in.SyoriType == stSelectValid || in.SyoriType == stForCaller || in.SyoriType == stTakeOutBringBack;
    const bool targeting = in.SyoriType == stDestination || in.SyoriType == stDestinationPlain;
    if (!choosing && !targeting)
        return ChooseStep::Nothing;
    if (!FolderAnswer) {
        if (choosing && in.Row.NETDRIVE == 1 && in.Row.KYOYULOCK == 0 && in.KyoyuDataAuto == 0)
            return ChooseStep::RefuseNotFetched;
        if (targeting && in.IsSelectedData)
            return ChooseStep::RefuseSelectedData;
        return ChooseStep::CheckFolder;
    }
    const std::int32_t answer = *FolderAnswer;
    if (answer < 0)
        return ChooseStep::RefuseBadFolder;
    if (targeting) {
        if (answer == 1)
            return ChooseStep::RefuseOccupied;
        if (in.SyoriType == stDestination && in.ConnectMode == cmStandAlone && in.SelectedIsShared && in.TargetOutsideShare)
            return ChooseStep::AskLeavingShare;
        return ChooseStep::ChooseTarget;
    }
    // An empty folder is refused unless OnlySAMode is set, which offers restoring into it instead.
    if (answer == 0)
        return in.OnlySAMode == 0 ? ChooseStep::RefuseNoData : ChooseStep::RestoreHere;
    if (in.SyoriType == stSelect || in.SyoriType == stSelectValid)
        return in.UpdateMarked ? ChooseStep::RefuseUpdateMark : ChooseStep::Choose;
    if (in.SyoriType == stTakeOutBringBack)
        return in.CloudShareMode && in.Row.CLOUD == 1 ? ChooseStep::RefuseCloudShare : ChooseStep::SaveOrRestore;
    return ChooseStep::Choose;
}

// Steps not listed here, RefuseBadFolder and RefuseUpdateMark among them, give an empty text.
std::string ChooseRefusalText(ChooseStep Step) {
    switch (Step) {
    case ChooseStep::RefuseNotFetched: return "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。";
    case ChooseStep::RefuseSelectedData: return "このデータは現在選択中のデータです。\r他の場所を選んで下さい。";
    case ChooseStep::RefuseNoData: return "この場所にはデータがありません。他の場所を選んで下さい。";
    case ChooseStep::RefuseCloudShare: return "クラウドシェアデータのため選択できません。他の場所を選んで下さい。";
    case ChooseStep::RefuseOccupied: return "選択したパスには既にデータが存在します。\r他の場所を選んで下さい。";
    default: return {};
    }
}

// ---- copy and paste ---------------------------------------------------------------------------------

const std::array<const char*, 3> kCopyDamagedMemberLines = {
    "合算・分散データに破損したデータが存在するため、データのコピーを中止します。",
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。",
    "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。",
};

// The 40 limit is applied to the name with the suffix, then the result is trimmed.
std::string CopyName(const std::string& Name) {
    return uAccFunction::TrimZenkaku(uAccFunction::LeftFixStr(Name + "～コピー", 40));
}

// Checked in order: pasting onto the same folder releases, then a cloud target is refused, then a
// member pasted into its own REC; otherwise the target's status must be read.
PasteTarget DecidePasteTarget(const PasteTargetInput& in) {
    // Folders compare as the catalogue compares them: normalised, ASCII letter case ignored.
    const auto folder = [](const std::string& f) { return upperAscii(netdrive::lexicalPath(f)); };
    if (folder(in.SourceFolder) == folder(in.TargetFolder))
        return PasteTarget::Release;
    if (in.CloudShareMode && in.TargetCloud == 1)
        return PasteTarget::RefuseCloud;
    if (in.SourceGassan == gkMember && in.SourceRec == in.TargetRec)
        return PasteTarget::RefuseSameBlock;
    return PasteTarget::ReadStatus;
}

std::string PasteTargetRefusalText(PasteTarget Step) {
    switch (Step) {
    case PasteTarget::RefuseCloud: return kPasteCloudRefusal;
    case PasteTarget::RefuseSameBlock: return kPasteSameBlockRefusal;
    default: return {};
    }
}

// Status 1 proceeds to checks and 10 asks about a damaged target; 2 stops as in use only in
// client/server, and any other status, 2 in stand-alone included, stops.
PasteConsent DecidePasteConsent(std::int32_t TargetStatus, bool ClientServer) {
    if (TargetStatus == 1)
        return PasteConsent::Check;
    if (TargetStatus == 10)
        return PasteConsent::ConfirmDamaged;
    return ClientServer && TargetStatus == 2 ? PasteConsent::StopInUse : PasteConsent::Stop;
}

// ---- checks before a data set is overwritten -------------------------------------------------------

const std::array<const char*, 4> kGassanPatternLines = {
    " ①通常データ       を 合算データ（合算本支店データ） へ",
    " ②分散データ       を 合算データ（合算本支店データ） へ",
    " ③合算データ       を 合算本支店データ へ",
    " ④合算本支店データ を 合算データ へ",
};

// Answers the index of the matching kGassanPatternLines line: source 10 onto target 2 gives 1, the
// second line; pairs not listed pass.
std::optional<std::size_t> GassanPairRefusal(std::int32_t SourceKind, std::int32_t TargetKind) {
    const bool combinedTarget = TargetKind == 1 || TargetKind == 2;
    if (SourceKind == 0 && combinedTarget)
        return 0;
    if (SourceKind == 10 && combinedTarget)
        return 1;
    if (SourceKind == 1 && TargetKind == 2)
        return 2;
    if (SourceKind == 2 && TargetKind == 1)
        return 3;
    return std::nullopt;
}

std::string GassanRefusalMessage(const std::string& Operation) {
    return Operation + "先の合算データ区分が妥当ではありません。\rデータリストの空行を選んで処理を行って下さい。";
}

namespace {

// A date of an information record ("yyyy/mm/dd") as the collation shows it; the text itself when it is
// none.
std::string collatedDate(const std::string& Text) {
    const TDateTime d = uAccFunction2::StrToDateFixed(Text);
    return d == 0 ? Text : uAccFunction2::FormatWarekiSlash("yyyy/mm/dd", 2, d);
}

bool namesNothing(const TDataInfomationRec& Rec) {
    return Rec.SHOUGOU.empty() && Rec.KISHU.empty() && Rec.KIMATU.empty();
}

} // namespace

std::vector<std::string> CollateDataInfo(const std::string& Operation, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target, bool StandAlone) {
    std::vector<std::string> note;
    // Only a stand-alone restore onto a kind 1 or 2 target gets the note; the empty string adds a
    // blank line after it.
    if (StandAlone && Operation == kOpRestore && (Target.GASSANKBN == 1 || Target.GASSANKBN == 2))
        note = {"　注）" + Operation + "を続行した場合は配下の分散データは削除されます。", ""};
    return collation::DifferenceLines(Operation, Source, Target, collatedDate, note);
}

std::string CollationInputRefusal(const std::string& Operation, const TDataInfomationRec& Source,
                                  const TDataInfomationRec& Target) {
    if (namesNothing(Source))
        return Operation + "処理元のデータ情報が不正です。\r";
    if (namesNothing(Target))
        return Operation + "処理先のデータ情報が不正です。\r";
    return {};
}

// Mode 0: parent onto parent keeps the target kind with ChildCount, parent or 0 onto 10 gives {10,
// 0}, 10 onto 0 to 2 gives {0, 0}, and other pairs such as 0 onto 1 give nullopt; any other mode
// gives {0, 0}.
std::optional<GassanSetting> GassanSettingFor(byte ConnectMode, byte Source, byte Target, std::int32_t ChildCount) {
    const auto parent = [](byte k) { return k == 1 || k == 2; };
    if (ConnectMode != 0)
        return GassanSetting{0, 0};
    if (parent(Source) && parent(Target))
        return GassanSetting{Target, ChildCount};
    if (parent(Source) && Target == 10)
        return GassanSetting{10, 0};
    if (Source == 10 && Target <= 2)
        return GassanSetting{0, 0};
    if (Source == 0 && Target == 10)
        return GassanSetting{10, 0};
    return std::nullopt;
}

// ---- the delete (F5) ----

DeleteVerdict DecideDelete(const DeleteInput& in, std::optional<std::int32_t> Status) {
    // Refusals carry their message lines and a flag to clear the pending copy; a default verdict
    // ({}) is what a damaged row and a status of 1 get.
    const auto refuse = [](std::vector<std::string> Lines, bool ClearCopy = false) {
        return DeleteVerdict{DeleteStep::Refuse, std::move(Lines), ClearCopy};
    };
    // A damaged row can always be deleted: that is how the operator gets rid of it.
    if (in.Row.DATA_STATUS == 1)
        return {};
    const bool server = in.ConnectMode == cmClientServer || in.ConnectMode == cmTerminalServer;
    // With a status read: 1 proceeds, 2 in client/server or terminal server is refused as in use,
    // and anything else ends with no message.
    if (Status) {
        if (*Status == 1)
            return {};
        if (server && *Status == 2)
            return refuse({"このデータは他のオペレータが使用中のため削除は行えません。"});
        return {DeleteStep::EndSilently, {}, false};
    }
    // Before the status read, refusals come in this order; a damaged member under a parent row
    // also clears the pending copy.
    if (IsParentKind(in.EntryGassan) && in.MemberDamaged)
        return refuse({"合算・分散データに破損したデータが存在するため、データの削除を中止します。",
                       "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。",
                       "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"},
                      true);
    if (in.Row.NETDRIVE == 1 && IsMainRowKind(in.Row.GASSAN))
        return refuse({"共有データの削除は行えません。",
                       "[F4:割当解除]後に「共有データの選択」ウィンドウを表示して削除を行って下さい。"});
    if (in.CloudShareMode && in.Row.CLOUD == 1)
        return refuse({"クラウドシェアデータのため削除処理は行えません。"});
    // SyoriType 2 gets the currently-selected wording; any other type is told it is the previously
    // started data.
    if (in.IsSelectedData)
        return refuse({in.SyoriType == 2 ? "このデータは現在選択中のデータのため削除は行えません。"
                                         : "このデータは前回起動データのため削除は行えません。"});
    return {};
}

} // namespace zr::sentakurules
