/*
 * Implements the value-only rules of the shared-data selection dialog: the drive drop-down built
 * from the drive table filtered by mount and folder tests, the key bar captions worked out rule by
 * rule from the focused row's state, the search filter applied entry by entry, and the choose-key
 * decision. Each function reads only its input record and returns an answer for the dialog to
 * apply, so they can be called in any order. The caption, hint and message tables are the only
 * state they share, and they are const.
 */
#include "datasets/z5ServerSentakuRules.h"

#include "data/uAccFunction.h"
#include "datasets/DataSentakuListCtlText.h"
#include "datasets/DataSentakuRules.h"
#include "platform/text.h"

#include <cstdio>

namespace zr::serverrules {

using catalogue::upperAscii;

const std::array<const char*, 10> kFullCaptions = {"ESC:ｷｬﾝｾﾙ", "F1:ヘルプ", "F2:コピー", "F3:", "F4:領域追加",
                                                   "F5:ﾃﾞｰﾀ削除", "F6:",       "F7:",       "F8:印刷", "F12:選択"};
const std::array<const char*, 10> kBareCaptions = {"ESC:", "F1:", "F2:", "F3:", "F4:", "F5:", "F6:", "F7:", "F8:", "F12:"};
const char* const kGridHint =
    "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n"
    "［共有］欄にｱｲｺﾝが付いているﾃﾞｰﾀは他のｵﾍﾟﾚｰﾀが使用しているため取得できません。\r\n"
    "［F4］で新規にﾃﾞｰﾀ領域を作成できます。\r\n"
    "行を選択すると［ﾃﾞｰﾀ選択］に戻ります。「新しい領域」行への新規ﾃﾞｰﾀ作成や、共有ﾃﾞｰﾀのﾌﾗｯｼｭﾒﾓﾘなどへの保存は［ﾃﾞｰﾀ選択］で行います。";
const char* const kPasteHint = "貼り付け先を選択して［F2］を押します。|貼り付け先を選択して［F2］を押します。\r\n"
                               "ｺﾋﾟｰ処理を中断する場合は［ESC］を押します。";
const char* const kNoDriveHint = "|[共有割当]ボタンよりネットワーク上の共有フォルダをドライブに割り当てて下さい。";
const char* const kNoAreaHint = "|［F4］でﾃﾞｰﾀ領域を作成してください。";

const char* const kCreatingText = "この領域は、現在データが作成されている可能性があるため選択できません。";
const char* const kMissingText = "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。\r"
                                 "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。";
const char* const kDamagedMemberText = "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
                                       "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";

// ---- drives -----------------------------------------------------------------------------------------

namespace {
// Strips trailing slashes but keeps a lone "/", so a root mount is still a path: "/mnt/x//"
// becomes "/mnt/x", "//" becomes "/", and "/" stays "/".
std::string withoutTrailingSlash(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}
} // namespace

std::string RootPathOf(const std::string& MountPoint, const std::string& ShareDir) {
    const std::string root = withoutTrailingSlash(MountPoint);
    // Avoids a doubled slash at the root: ("/mnt/d/", "SHARE") gives "/mnt/d/SHARE", and ("/",
    // "SHARE") gives "/SHARE".
    return (root == "/" ? root : root + "/") + ShareDir;
}

DriveList MakeDriveList(const DriveListInput& in) {
    DriveList out;
    // std::map keeps the letters in order.
    for (const auto& [letter, mount] : in.Drives) {
        // A drive qualifies only when its mount point is set, is mounted, and holds the shared
        // root folder. The folder test runs only for mounted paths.
        if (mount.empty() || !in.IsMounted(mount))
            continue;
        if (!in.FolderExists(RootPathOf(mount, in.ShareDir)))
            continue;
        out.Texts.push_back(std::string(1, letter) + ": " + withoutTrailingSlash(mount));
        out.Letters.emplace_back(1, letter);
    }
    // With no qualifying drive the list still shows one line naming the missing folder, with an
    // empty letter. Selected then stays 0, and KyoyuDrive and KyoyuRootPath stay empty.
    if (out.Letters.empty()) {
        out.Texts = {"[" + in.ShareDir + "]が見つかりません"};
        out.Letters = {""};
        return out;
    }
    // The last chosen letter is compared after trimming and upper-casing. If it is not among the
    // qualifying letters, the first qualifying drive is taken.
    const std::string wanted = upperAscii(text::trim(in.KyoyuDrive));
    out.Selected = 0;
    for (std::size_t i = 0; i < out.Letters.size(); ++i)
        if (out.Letters[i] == wanted)
            out.Selected = static_cast<int>(i);
    out.KyoyuDrive = out.Letters[static_cast<std::size_t>(out.Selected)];
    // at() finds the letter, since KyoyuDrive was built from a key of in.Drives.
    out.KyoyuRootPath = RootPathOf(in.Drives.at(out.KyoyuDrive[0]), in.ShareDir);
    return out;
}

// ---- key bar ----------------------------------------------------------------------------------------

bool IsEmptyArea(const TDataListRec& Row) {
    // An area counts as empty when its text is blank or is one of the two placeholder names for a
    // free or new area.
    return Row.ENTTEXT.empty() || Row.ENTTEXT == KyoyuFreeAreaName || Row.ENTTEXT == KyoyuNewAreaName;
}

// Starts with every caption shown in full and bares keys rule by rule. off(k) swaps in the bare
// caption, so the key shows only its name. Captions index ESC at 0, F1 to F8 at 1 to 8, and F12 at
// 9. Only step 5 restores a caption, F4, whenever a drive is set, even on a disabled grid.
KeyBar ComputeKeyBar(const KeyBarInput& in) {
    KeyBar bar;
    auto& cap = bar.Captions;
    for (std::size_t k = 0; k < cap.size(); ++k)
        cap[k] = kFullCaptions[k];
    auto off = [&](int k) { cap[static_cast<std::size_t>(k)] = kBareCaptions[static_cast<std::size_t>(k)]; };
    constexpr int F12 = static_cast<int>(kKeyF12);
    // 2. Keys of the focused grid.
    if (in.GridFocused) {
        // Hint precedence is no drive, then no entries, then the normal selection hint. Copy mode
        // below replaces the hint with the paste hint.
        bar.GridHint = !in.HasDrive ? kNoDriveHint : !in.HasEntries ? kNoAreaHint : kGridHint;
        if (in.HasRow) {
            const TDataListRec& r = in.Row;
            bar.State = in.CopyMode ? 2 : 1;
            if (in.CopyMode) {
                cap[2] = "F2:貼り付け";
                bar.GridHint = kPasteHint;
            }
            // A row with CLOUD 1 loses F3, F4 and F7. A member row loses F2, F5 and F12.
            if (r.CLOUD == 1)
                for (int k : {3, 4, 7})
                    off(k);
            if (in.MemberRow)
                for (int k : {2, 5, F12})
                    off(k);
            if (IsEmptyArea(r) && !in.CopyMode)
                off(2);
            if (in.TakenOut) {
                off(5);
                if (in.CopyMode)
                    off(2);
            }
            // A row with nonzero DATA_STATUS cannot be chosen. Outside copy mode it loses F2 too,
            // but in copy mode (state 2) its F2 paste stays.
            if (r.DATA_STATUS != 0) {
                off(F12);
                if (bar.State == 1)
                    off(2);
            }
        }
    }
    // 3. A disabled grid.
    if (!in.GridEnabled) {
        // A disabled grid forces state 0 and bares F8 and F12. Step 4 then bares F2 to F7 as well.
        bar.State = 0;
        off(8);
        off(F12);
    }
    // 4. Nothing on offer.
    if (bar.State == 0)
        for (int k = 2; k <= 7; ++k)
            off(k);
    // 5. F4 with a drive.
    if (in.HasDrive)
        cap[4] = kFullCaptions[4];
    // 6. F12.
    bar.F12Enabled = !(in.HasRow && in.MemberRow);
    // F12Enabled is false only for a current member row. It is set apart from the F12 caption,
    // which earlier rules may already have bared.
    return bar;
}

// ---- filter -----------------------------------------------------------------------------------------

namespace {
// Writes the two numbers side by side in decimal, with no separator: (3, 12) gives "312".
std::string fmt2(std::int32_t a, std::int32_t b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d%d", a, b);
    return buf;
}
} // namespace

bool PassesFilter(const TDataKensakuRec& c, const TDataListRec& e) {
    // The type condition applies only when both DATATYPE and CODETYPE are nonzero; a zero in
    // either lets every entry through.
    if (c.DATATYPE != 0 && c.CODETYPE != 0 && fmt2(c.DATATYPE, c.CODETYPE) != fmt2(e.DATATYPE, e.CODETYPE))
        return false;
    // The name matches as a substring after both sides are full-width upper-cased.
    if (!c.DATANAME.empty() &&
        sentakurules::FullWidthUpper(e.ENTTEXT).find(sentakurules::FullWidthUpper(c.DATANAME)) == std::string::npos)
        return false;
    if (c.TANTO != 0 && c.TANTO != e.TANTOU)
        return false;
    // The version condition must equal "major.minor" exactly, for example "5.2" for VER_MAJOR 5
    // and VER_MINOR1 2.
    if (!c.DATAVER.empty() && c.DATAVER != std::to_string(e.VER_MAJOR) + "." + std::to_string(e.VER_MINOR1))
        return false;
    // The trimmed condition against the code cut to its length: a trailing blank typed into the
    // condition must not make every code fail.
    const std::string code = uAccFunction::TrimZenkaku(c.DATACODE);
    // The code is a case-insensitive prefix match. A code shorter than the condition is refused
    // before substr is taken.
    if (!code.empty() &&
        (e.DATACODE.size() < code.size() || upperAscii(e.DATACODE.substr(0, code.size())) != upperAscii(code)))
        return false;
    return true;
}

// Returns the indices into Entries of the passing entries, in ascending order.
std::vector<std::int32_t> FilterEntries(const std::vector<TDataSentakuRec>& Entries, const TDataKensakuRec& c) {
    std::vector<std::int32_t> shown;
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (PassesFilter(c, Entries[i]))
            shown.push_back(static_cast<std::int32_t>(i));
    return shown;
}

// ---- the choose key ---------------------------------------------------------------------------------

ChooseAnswer DecideChoose(const ChooseInput& in) {
    ChooseAnswer a;
    // A bare choose key, no row, or a member row gives Nothing, with DamagedMember left at -1.
    if (in.KeyBare || !in.HasRow || in.MemberRow)
        return a;
    // The checks run in order and the first refusal wins: a placeholder area with SHARE_STATUS 2,
    // then a missing folder, then, for a parent-kind area, the first member whose DATA_STATUS is
    // 1. That member's index is returned.
    if (in.ShareStatus == 2 && (in.Entry.ENTTEXT == KyoyuFreeAreaName || in.Entry.ENTTEXT == KyoyuNewAreaName)) {
        a.Step = ChooseStep::RefuseCreating;
        return a;
    }
    if (!in.FolderExists) {
        a.Step = ChooseStep::RefuseMissing;
        return a;
    }
    if (IsParentKind(in.Entry.GASSAN)) {
        for (std::size_t j = 0; j < in.MemberDataStatus.size(); ++j) {
            if (in.MemberDataStatus[j] == 1) {
                a.Step = ChooseStep::RefuseDamagedMember;
                a.DamagedMember = static_cast<std::int32_t>(j);
                return a;
            }
        }
    }
    a.Step = ChooseStep::Choose;
    return a;
}

} // namespace zr::serverrules
