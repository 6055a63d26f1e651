// The selection dialog's decisions as plain functions: the key bar for every kind of current row, the
// search conditions' filter, the choose key's refusals and the checks before a data set is
// overwritten, each pinned by a table of cases.
#include "datasets/DataSentakuRules.h"

#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zr::sentakurules {
namespace {

// ---- key bar ----------------------------------------------------------------------------------------

std::string joined(const std::array<std::string, 10>& captions) {
    // Each caption already carries its own key label, so an empty action still appears as, say,
    // "F3:". The separator is only added once s is non-empty, which means a leading empty caption
    // would also swallow the blank before the next one.
    std::string s;
    for (const std::string& c : captions)
        s += (s.empty() ? "" : " ") + c;
    return s;
}

// A stand-alone accounting run choosing a data set (kind 0); the grid is active and its current row is
// a data set of this computer.
KeyBarInput baseInput() {
    // Every key-bar case starts from this input and its setUp only states what differs, so each
    // table row reads as a change from a plain local data set.
    KeyBarInput in;
    in.GridActive = true;
    in.HasRow = true;
    // A non-empty name is what makes the row a data set and not an empty slot. The non-zero
    // version is why cloud is enabled here: the "data set without a version" case sets it to 0 and
    // expects cloud false.
    in.Row.ENTTEXT = "デモ株式会社";
    in.Row.VER_MAJOR = 12;
    return in;
}

// An empty slot needs both the name and the version cleared; the empty-slot cases expect F2, F5
// and F6 blank, F3 as new, and the down button enabled.
void emptySlot(KeyBarInput& in) {
    in.Row.ENTTEXT.clear();
    in.Row.VER_MAJOR = 0;
}
// The lock value is taken as given. The table uses 0 for not held, 1 for held and 2 for another
// state, and each gives a different bar.
void sharedRow(KeyBarInput& in, std::int32_t lock) {
    in.Row.NETDRIVE = 1;
    in.Row.KYOYULOCK = lock;
}

// Stands for a shared-data button the bar leaves unset (an empty optional). The state lambda below
// maps the optional to 0, 1 or this value so the table can hold plain ints.
constexpr int kUnset = -1;

// The trailing flags default to false, so most rows stop after cloud. They are positional:
// pasteHint, hideKyoyu, hideSearchAndCloud, disableSearch. The "kind 3" row passes false, false,
// false, true to expect only DisableSearch.
struct KeyBarCase {
    const char* name;
    std::function<void(KeyBarInput&)> setUp;
    const char* captions;   // ESC, F1 … F8, F12
    // The expected bar.State: 0 in the rows with no usable row, 2 in every copy-pending row, 1
    // otherwise.
    std::int32_t state;
    int down, up;           // the shared-data buttons: 0 disabled, 1 enabled, kUnset left as they are
    // Expected CloudEnabled. It is false for empty slots, damaged or unversioned rows and a grid
    // without a row, but true when the grid is disabled.
    bool cloud;
    bool pasteHint = false, hideKyoyu = false, hideSearchAndCloud = false, disableSearch = false;
};

// Each case is checked on all nine outputs of ComputeKeyBar at once, so a rule change shows as the
// one case whose bar drifts.
TEST(SentakuKeyBar, EveryRuleOfTheKeyBar) {
    const KeyBarCase cases[] = {
        // Stand-alone rows of this computer.
        {"local data set", [](KeyBarInput&) {},
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"local empty slot", emptySlot,
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 1, 0, false},
        {"local empty slot with a copy pending",
         [](KeyBarInput& in) {
             // With a copy pending on an empty slot, F2 turns into paste, State becomes 2,
             // PasteHint is set and cloud comes back on.
             emptySlot(in);
             in.CopyPending = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3:新規作成 F4: F5: F6: F7:復元 F8:印刷 F12:選択", 2, 0, 0, true, true},
        {"local data set with a copy pending", [](KeyBarInput& in) { in.CopyPending = true; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 2, 0, 0, true, true},
        {"local combined parent", [](KeyBarInput& in) { in.Row.GASSAN = 1; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:分散追加 F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"local member of a kind-2 entry",
         [](KeyBarInput& in) {
             // A member row under a parent of kind 2 loses F5 delete. The next case, under a
             // parent of kind 1, keeps it; only ParentGassan differs between them.
             in.Row.GASSAN = 10;
             in.ParentGassan = 2;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"local member of a kind-1 entry",
         [](KeyBarInput& in) {
             in.Row.GASSAN = 10;
             in.ParentGassan = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        // Stand-alone shared data on a network drive, not held here.
        {"shared, not held", [](KeyBarInput& in) { sharedRow(in, 0); },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:選択", 1, 1, 0, true},
        {"shared member, not held",
         [](KeyBarInput& in) {
             // A shared member not held here also loses F4 release, which the plain not-held
             // shared row has.
             sharedRow(in, 0);
             in.Row.GASSAN = 10;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6:保存 F7: F8:印刷 F12:選択", 1, 1, 0, true},
        {"shared, not held, automation shown and off",
         [](KeyBarInput& in) {
             // With the automation box shown and KyoyuDataAuto left at 0, F12 goes blank; the next
             // case sets it to 1 and F12 returns as choose.
             sharedRow(in, 0);
             in.AutoBoxVisible = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:", 1, 1, 0, true},
        {"shared, not held, automation shown and on",
         [](KeyBarInput& in) {
             sharedRow(in, 0);
             in.AutoBoxVisible = true;
             in.KyoyuDataAuto = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:割当解除 F5: F6:保存 F7: F8:印刷 F12:選択", 1, 1, 0, true},
        {"shared, not held, run mode 2",
         [](KeyBarInput& in) {
             // Run mode 2 on a not-held shared row also drops F6 and F4 and sets HideKyoyu. Run
             // mode 3 below keeps F6 but additionally hides search and cloud.
             sharedRow(in, 0);
             in.RunMode = 2;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8:印刷 F12:", 1, 1, 0, true, false, true},
        {"shared, not held, run mode 3",
         [](KeyBarInput& in) {
             sharedRow(in, 0);
             in.RunMode = 3;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6:保存 F7: F8:印刷 F12:", 1, 1, 0, true, false, true, true},
        // Stand-alone shared data held here.
        {"shared, held", [](KeyBarInput& in) { sharedRow(in, 1); },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 1, true},
        {"shared, held, free area",
         [](KeyBarInput& in) {
             // A held row named as the free area gains F3 new and F4 release, and its up button is
             // 0 where a plain held row has 1.
             sharedRow(in, 1);
             in.Row.ENTTEXT = "空き領域";
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:新規作成 F4:割当解除 F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"shared member, held, named as a free area",
         [](KeyBarInput& in) {
             // A member row named as the free area gets none of the free-area keys. The next case,
             // a member named as the new area, gets F3 new and F4 release.
             sharedRow(in, 1);
             in.Row.GASSAN = 10;
             in.Row.ENTTEXT = "空き領域";
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"shared member, held, new area",
         [](KeyBarInput& in) {
             sharedRow(in, 1);
             in.Row.GASSAN = 10;
             in.Row.ENTTEXT = "新しい領域";
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:新規作成 F4:割当解除 F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"shared combined parent, held",
         [](KeyBarInput& in) {
             // A held combined parent gets F3 add member but no F5 delete, and keeps the up button
             // at 1.
             sharedRow(in, 1);
             in.Row.GASSAN = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:分散追加 F4: F5: F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 1, true},
        {"shared member of a kind-1 entry, held",
         [](KeyBarInput& in) {
             sharedRow(in, 1);
             in.Row.GASSAN = 10;
             in.ParentGassan = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 1, true},
        {"shared, another lock state", [](KeyBarInput& in) { sharedRow(in, 2); },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:新規作成 F4:割当解除 F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0,
         true},
        // Client/server and terminal server.
        {"client/server data set", [](KeyBarInput& in) { in.ConnectMode = 1; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3:持ち出し F4:領域追加 F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0,
         true},
        {"terminal server data set", [](KeyBarInput& in) { in.ConnectMode = 2; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true},
        {"client/server empty slot",
         [](KeyBarInput& in) {
             // In connect mode 1 the empty slot still gets F4 add area; F3 stays as new. Only the
             // data-set case of mode 1 shows F3 take out.
             in.ConnectMode = 1;
             emptySlot(in);
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4:領域追加 F5: F6: F7:復元 F8:印刷 F12:選択", 1, 1, 0, false},
        {"client/server empty slot with a copy pending",
         [](KeyBarInput& in) {
             in.ConnectMode = 1;
             emptySlot(in);
             in.CopyPending = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3:新規作成 F4:領域追加 F5: F6: F7:復元 F8:印刷 F12:選択", 2, 0, 0, true, true},
        // Cloud share, damage, version and the automation check box.
        {"cloud-share row where cloud share applies",
         [](KeyBarInput& in) {
             // A cloud-share empty slot loses F3 new only when CloudShareMode is on; the case
             // below, without it, keeps new.
             emptySlot(in);
             in.Row.CLOUD = 1;
             in.CloudShareMode = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 1, 0, false},
        {"cloud-share row where cloud share does not apply",
         [](KeyBarInput& in) {
             emptySlot(in);
             in.Row.CLOUD = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3:新規作成 F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 1, 0, false},
        {"damaged data set", [](KeyBarInput& in) { in.Row.DATA_STATUS = 1; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7:復元 F8:印刷 F12:", 1, 0, 0, false},
        {"held shared row the grid shows as damaged",
         [](KeyBarInput& in) {
             // A held shared row the grid marks damaged blanks F2 to F6 and F12, leaving only
             // restore and print; State stays 1.
             sharedRow(in, 1);
             in.RowMarkedDamaged = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7:復元 F8:印刷 F12:", 1, 0, 0, false},
        {"damaged data set with a copy pending",
         [](KeyBarInput& in) {
             // A pending copy outweighs the damage: F2 paste, F6 save and F12 choose come back,
             // State is 2 and cloud is on, unlike the plain damaged case.
             in.Row.DATA_STATUS = 1;
             in.CopyPending = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 2, 0, 0, true, true},
        {"data set without a version", [](KeyBarInput& in) { in.Row.VER_MAJOR = 0; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, false},
        {"automation checked leaves the shared-data buttons", [](KeyBarInput& in) { in.AutoBoxChecked = true; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, kUnset, kUnset, true},
        // No usable row.
        {"grid not active (its row is not read)",
         [](KeyBarInput& in) {
             // DATA_STATUS is set only to show that an inactive grid's row is not read. The
             // expected bar equals the "no current row" case, not the damaged one.
             in.GridActive = false;
             in.Row.DATA_STATUS = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8:印刷 F12:選択", 0, 0, 0, false},
        {"no current row", [](KeyBarInput& in) { in.HasRow = false; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8:印刷 F12:選択", 0, 0, 0, false},
        {"grid or bottom panel disabled", [](KeyBarInput& in) { in.GridEnabled = false; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8: F12:", 0, 0, 0, true},
        // Run modes.
        {"run mode 2", [](KeyBarInput& in) { in.RunMode = 2; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択", 1, 0, 0, true, false, true},
        {"run mode 3, combined parent",
         [](KeyBarInput& in) {
             // In run mode 3 a combined parent loses F3 add member, which it has in the default
             // run mode.
             in.RunMode = 3;
             in.Row.GASSAN = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6:保存 F7:復元 F8:印刷 F12:選択", 1, 0, 0, true, false, true,
         true},
        // Operation kinds.
        {"kind 2, empty slot",
         [](KeyBarInput& in) {
             // Operation kind 2 on an empty slot leaves only F7 restore, F8 print and F12 choose.
             in.SyoriType = 2;
             emptySlot(in);
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7:復元 F8:印刷 F12:選択", 1, 1, 0, false},
        {"kind 3", [](KeyBarInput& in) { in.SyoriType = 3; },
         "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択", 1, 0, 0, true, false, false, false, true},
        {"kind 4, client/server data set",
         [](KeyBarInput& in) {
             // Kind 4 keeps F4 add area and F5 delete from the client/server bar but blanks F1,
             // F2, F3 and F6 to F8.
             in.SyoriType = 4;
             in.ConnectMode = 1;
         },
         "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8: F12:選択", 1, 0, 0, true},
        {"kind 5", [](KeyBarInput& in) { in.SyoriType = 5; },
         "ESC:ｷｬﾝｾﾙ F1: F2: F3: F4: F5: F6: F7: F8: F12:選択", 1, 0, 0, true},
    };
    // Maps an optional button state to 1 or 0, or to kUnset when the bar leaves it empty, to
    // compare with the table's ints.
    auto state = [](const std::optional<bool>& b) { return b ? int(*b) : kUnset; };
    for (const KeyBarCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the base input for each case, so one case's setUp cannot leak into the
        // next.
        KeyBarInput in = baseInput();
        c.setUp(in);
        const KeyBar bar = ComputeKeyBar(in);
        EXPECT_EQ(joined(bar.Captions), c.captions);
        EXPECT_EQ(bar.State, c.state);
        EXPECT_EQ(state(bar.KyoyuDownEnabled), c.down);
        EXPECT_EQ(state(bar.KyoyuUpEnabled), c.up);
        EXPECT_EQ(bar.CloudEnabled, c.cloud);
        EXPECT_EQ(bar.PasteHint, c.pasteHint);
        EXPECT_EQ(bar.HideKyoyu, c.hideKyoyu);
        EXPECT_EQ(bar.HideSearchAndCloud, c.hideSearchAndCloud);
        EXPECT_EQ(bar.DisableSearch, c.disableSearch);
    }
}

// ---- name filter ------------------------------------------------------------------------------------

TDataSentakuRec entry(const char* name, const char* code, std::int32_t type, std::int32_t codeType, std::int32_t tanto,
                      std::int32_t major, std::int32_t minor) {
    // Fills only the fields the filter reads; every other field keeps its default.
    TDataSentakuRec e;
    e.ENTTEXT = name;
    e.DATACODE = code;
    e.DATATYPE = type;
    e.CODETYPE = codeType;
    e.TANTOU = tanto;
    e.VER_MAJOR = major;
    e.VER_MINOR1 = minor;
    return e;
}

TEST(SentakuFilter, EachConditionLetsThroughItsEntriesInListOrder) {
    // The filter returns positions in this list, so the order and the trailing empty slot at 4 are
    // part of every expectation.
    const std::vector<TDataSentakuRec> entries = {
        entry("デモ株式会社", "AB001", 1, 0, 5, 12, 0),      // 0
        entry("ＡＢＣ商事", "ab002", 1, 2, 6, 11, 5),        // 1
        entry("医療法人デモ会", "XAB", 3, 0, 5, 11, 4),      // 2
        entry("個人事業　山田", "C01", 2, 3, 7, 10, 9),      // 3
        entry("", "", 0, 0, 0, 0, 0),                        // 4: an empty slot
    };
    // shown holds the expected positions, in list order.
    struct Case {
        const char* name;
        std::function<void(TDataKensakuRec&)> set;
        std::vector<std::int32_t> shown;
    };
    // Version cases traced: "11.5" exact matches only entry 1 (11.5). "11" with kind 1 matches on
    // the major only, giving 1 and 2. "11.5" with kind 2 means this version or later: 12.0 and
    // 11.5 pass, while 11.4 and 10.9 do not. The empty slot at 4 passes only with no conditions at
    // all.
    const Case cases[] = {
        {"no conditions", [](TDataKensakuRec&) {}, {0, 1, 2, 3, 4}},
        {"kind", [](TDataKensakuRec& c) { c.DATATYPE = 1; }, {0, 1}},
        {"kind and code type", [](TDataKensakuRec& c) { c.DATATYPE = 1; c.CODETYPE = 2; }, {1}},
        {"corporations and medical corporations", [](TDataKensakuRec& c) { c.DATATYPE = -13; }, {0, 1, 2}},
        {"name part", [](TDataKensakuRec& c) { c.DATANAME = "デモ"; }, {0, 2}},
        {"name part folded to full-width upper case", [](TDataKensakuRec& c) { c.DATANAME = "abc"; }, {1}},
        {"operator in charge", [](TDataKensakuRec& c) { c.TANTO = 5; }, {0, 2}},
        {"major.minor exactly", [](TDataKensakuRec& c) { c.DATAVER = "11.5"; }, {1}},
        {"major only", [](TDataKensakuRec& c) { c.DATAVER = "11"; c.DATAVERKIND = 1; }, {1, 2}},
        {"this version or later", [](TDataKensakuRec& c) { c.DATAVER = "11.5"; c.DATAVERKIND = 2; }, {0, 1}},
        {"code start, letter case ignored", [](TDataKensakuRec& c) { c.DATACODE = "ab"; }, {0, 1}},
        {"code with full-width blanks around", [](TDataKensakuRec& c) { c.DATACODE = "　c0　"; }, {3}},
        {"code longer than the entry's", [](TDataKensakuRec& c) { c.DATACODE = "AB0011"; }, {}},
        {"conditions together", [](TDataKensakuRec& c) { c.DATATYPE = 1; c.TANTO = 6; }, {1}},
    };
    // Each case builds fresh conditions from defaults, so a field is only set where the case name
    // says.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataKensakuRec conditions;
        c.set(conditions);
        EXPECT_EQ(FilterEntries(entries, conditions), c.shown);
    }
}

// ---- the choose key ---------------------------------------------------------------------------------

TEST(SentakuChoose, RefusalsAndGoAheadsOfEachKindAndFolderAnswer) {
    // A missing answer means DecideChoose runs before the folder check; the numbers in the later
    // rows are the folder check's results as each case names them: -1 failed, -3 damaged, 0 no
    // data set, 1 a data set.
    constexpr std::optional<std::int32_t> before = std::nullopt;
    struct Case {
        const char* name;
        std::function<void(ChooseInput&)> set;
        std::optional<std::int32_t> answer;
        ChooseStep step;
    };
    // Shared data still on the server is refused for choosing kinds 0 and 3. It passes once held
    // here or with the automation on, and kind 2 takes it as a target.
    const Case cases[] = {
        // Before the folder check.
        {"kind 0, a local row", [](ChooseInput&) {}, before, ChooseStep::CheckFolder},
        {"kind 0, shared data still on the server",
         [](ChooseInput& in) { in.Row.NETDRIVE = 1; }, before, ChooseStep::RefuseNotFetched},
        {"kind 3, shared data still on the server",
         [](ChooseInput& in) { in.SyoriType = 3; in.Row.NETDRIVE = 1; }, before, ChooseStep::RefuseNotFetched},
        {"kind 0, shared data on the server with the automation on",
         [](ChooseInput& in) { in.Row.NETDRIVE = 1; in.KyoyuDataAuto = 1; }, before, ChooseStep::CheckFolder},
        {"kind 0, shared data held here",
         [](ChooseInput& in) { in.Row.NETDRIVE = 1; in.Row.KYOYULOCK = 1; }, before, ChooseStep::CheckFolder},
        {"kind 2, shared data on the server is a target",
         [](ChooseInput& in) { in.SyoriType = 2; in.Row.NETDRIVE = 1; }, before, ChooseStep::CheckFolder},
        {"kind 2, the selected data set as target",
         [](ChooseInput& in) { in.SyoriType = 2; in.IsSelectedData = true; }, before, ChooseStep::RefuseSelectedData},
        {"kind 4, the selected data set as target",
         [](ChooseInput& in) { in.SyoriType = 4; in.IsSelectedData = true; }, before, ChooseStep::RefuseSelectedData},
        {"kind 0 choosing the selected data set", [](ChooseInput& in) { in.IsSelectedData = true; }, before,
         ChooseStep::CheckFolder},
        {"an unknown kind", [](ChooseInput& in) { in.SyoriType = 6; }, before, ChooseStep::Nothing},
        // After the folder check, choosing kinds.
        {"kind 0, the check failed", [](ChooseInput&) {}, -1, ChooseStep::RefuseBadFolder},
        {"kind 0, found damaged", [](ChooseInput&) {}, -3, ChooseStep::RefuseBadFolder},
        {"kind 0, no data set", [](ChooseInput&) {}, 0, ChooseStep::RefuseNoData},
        {"kind 5 bringing back into an empty place", [](ChooseInput& in) { in.SyoriType = 5; in.OnlySAMode = 1; }, 0,
         ChooseStep::RestoreHere},
        {"kind 0, a data set", [](ChooseInput&) {}, 1, ChooseStep::Choose},
        {"kind 1, a data set marked for the update", [](ChooseInput& in) { in.SyoriType = 1; in.UpdateMarked = true; },
         1, ChooseStep::RefuseUpdateMark},
        {"kind 3, a data set marked for the update", [](ChooseInput& in) { in.SyoriType = 3; in.UpdateMarked = true; },
         1, ChooseStep::Choose},
        {"kind 5, cloud-share data",
         [](ChooseInput& in) { in.SyoriType = 5; in.Row.CLOUD = 1; in.CloudShareMode = true; }, 1,
         ChooseStep::RefuseCloudShare},
        {"kind 5, cloud-share data where cloud share does not apply",
         [](ChooseInput& in) { in.SyoriType = 5; in.Row.CLOUD = 1; }, 1, ChooseStep::SaveOrRestore},
        {"kind 5, a data set", [](ChooseInput& in) { in.SyoriType = 5; }, 1, ChooseStep::SaveOrRestore},
        // After the folder check, target kinds.
        {"kind 2, the check failed", [](ChooseInput& in) { in.SyoriType = 2; }, -1, ChooseStep::RefuseBadFolder},
        {"kind 4, a data set already there", [](ChooseInput& in) { in.SyoriType = 4; }, 1, ChooseStep::RefuseOccupied},
        {"kind 2, an empty place", [](ChooseInput& in) { in.SyoriType = 2; }, 0, ChooseStep::ChooseTarget},
        {"kind 2 leaving the shared-data area",
         [](ChooseInput& in) { in.SyoriType = 2; in.SelectedIsShared = true; in.TargetOutsideShare = true; }, 0,
         ChooseStep::AskLeavingShare},
        {"kind 2 into another shared-data area",
         [](ChooseInput& in) { in.SyoriType = 2; in.SelectedIsShared = true; }, 0, ChooseStep::ChooseTarget},
        {"kind 2 leaving the shared-data area in client/server mode",
         [](ChooseInput& in) {
             // In connect mode 1 the same move out of the shared area goes straight to
             // ChooseTarget instead of AskLeavingShare.
             in.SyoriType = 2;
             in.ConnectMode = 1;
             in.SelectedIsShared = true;
             in.TargetOutsideShare = true;
         },
         0, ChooseStep::ChooseTarget},
        {"kind 4 leaving the shared-data area",
         [](ChooseInput& in) { in.SyoriType = 4; in.SelectedIsShared = true; in.TargetOutsideShare = true; }, 0,
         ChooseStep::ChooseTarget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a row with a name, so it counts as a data set unless the case
        // changes it.
        ChooseInput in;
        in.Row.ENTTEXT = "デモ株式会社";
        c.set(in);
        EXPECT_EQ(DecideChoose(in, c.answer), c.step);
    }
}

TEST(SentakuChoose, RefusalTexts) {
    // Three of the steps map to an empty text; the other five carry the texts pinned below.
    const struct {
        ChooseStep step;
        const char* text;
    } cases[] = {
        {ChooseStep::RefuseNotFetched, "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。"},
        {ChooseStep::RefuseSelectedData, "このデータは現在選択中のデータです。\r他の場所を選んで下さい。"},
        {ChooseStep::RefuseNoData, "この場所にはデータがありません。他の場所を選んで下さい。"},
        {ChooseStep::RefuseCloudShare, "クラウドシェアデータのため選択できません。他の場所を選んで下さい。"},
        {ChooseStep::RefuseOccupied, "選択したパスには既にデータが存在します。\r他の場所を選んで下さい。"},
        {ChooseStep::RefuseBadFolder, ""},
        {ChooseStep::RefuseUpdateMark, ""},
        {ChooseStep::Choose, ""},
    };
    for (const auto& c : cases) {
        // The enum is cast to int because SCOPED_TRACE has to stream the value and an enum class
        // has no stream operator.
        SCOPED_TRACE(static_cast<int>(c.step));
        EXPECT_EQ(ChooseRefusalText(c.step), c.text);
    }
}

// A registered data set whose version cannot be read (its database or status file missing or
// damaged) or that is marked damaged is not filtered away by the version and kind tests: the
// operator must see it, drawn as damaged, to learn of it. An empty slot stays hidden, and a known
// kind that does not match still hides a row.
TEST(SentakuFilter, RowsWhoseVersionCannotBeReadStayListedAsDamaged) {
    // Traced with the wizard's conditions: 0 passes as sound; 1 (version 11) is too old; 2 and 3
    // stay despite an unreadable version; 4 stays although marked damaged; 5 is unreadable but of
    // kind 2, which the kind condition excludes; 6, the empty slot, stays hidden.
    std::vector<TDataSentakuRec> entries = {
        entry("デモ株式会社", "AB001", 1, 0, 5, 12, 0),      // 0: sound
        entry("旧株式会社", "AB002", 1, 0, 5, 11, 0),        // 1: too old
        entry("壊れた商事", "AB003", 1, 0, 5, 0, 0),         // 2: version unreadable, kind known
        entry("消えた商事", "AB004", 0, 0, 5, 0, 0),         // 3: nothing readable
        entry("破損医療法人", "AB005", 3, 0, 5, 12, 0),      // 4: marked damaged below
        entry("壊れた個人", "AB006", 2, 0, 5, 0, 0),         // 5: version unreadable, another kind
        entry("", "", 0, 0, 0, 0, 0),                        // 6: an empty slot
    };
    // Set after construction because entry() takes no status.
    entries[4].DATA_STATUS = 1;
    TDataKensakuRec wizard;   // what the export wizard asks for
    wizard.DATATYPE = -13;
    wizard.DATAVER = "12";
    wizard.DATAVERKIND = 2;
    EXPECT_EQ(FilterEntries(entries, wizard), (std::vector<std::int32_t>{0, 2, 3, 4}));
    // IsDamagedRow holds for positions 2 to 5: entry 4 through its status, the others through a
    // zero version on a named row. The empty slot at 6 is not damaged.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(IsDamagedRow(entries[i]), i >= 2 && i <= 5) << i;
    // The operator's own search by name still narrows the list.
    wizard.DATANAME = "消えた";
    // A name condition still applies to a damaged row: of 2, 3 and 4, only 3 carries this name
    // part.
    EXPECT_EQ(FilterEntries(entries, wizard), (std::vector<std::int32_t>{3}));
}

// A row drawn red says why in place of its version: marked damaged (the status file's or the damage
// check's word) is "破損", a version that cannot be read is "状態不明". Every other row keeps its
// version: a sound one, an empty slot and a free area of the shared drive.
TEST(SentakuFilter, DamagedRowsNameTheirState) {
    // Only name, version and status vary between cases; code, kind and operator are fixed by the
    // entry() call below.
    struct Case {
        const char* name;
        std::int32_t major;
        std::int32_t status;
        const char* expected;
    } cases[] = {
        {"デモ株式会社", 12, 0, ""},
        {"デモ株式会社", 12, 1, "破損"},       // marked damaged, its version still readable
        {"壊れた商事", 0, 1, "破損"},          // marked damaged and unreadable: the known state wins
        {"消えた商事", 0, 0, "状態不明"},      // database or status file missing or garbage
        {"消えた商事", 0, 2, "状態不明"},
        {"", 0, 0, ""},                        // an empty slot
        {"", 0, 1, "破損"},                    // drawn red, so it says why
        {KyoyuFreeAreaName, 0, 0, ""},
        {KyoyuNewAreaName, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Built from all three fields because several cases share a name.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.major) + " " + std::to_string(c.status));
        TDataSentakuRec row = entry(c.name, "AB001", 1, 0, 5, c.major, 0);
        row.DATA_STATUS = c.status;
        EXPECT_EQ(DamagedRowStatusText(row), c.expected);
        // Exactly the rows drawn red carry a state.
        EXPECT_EQ(!DamagedRowStatusText(row).empty(), row.DATA_STATUS == 1 || IsDamagedRow(row));
    }
}

// ---- checks before a data set is overwritten ------------------------------------------------------------

TEST(OverwriteRulesTest, OnlyTheFourPatternsOfCombinedKindsAreRefused) {
    // Every pair of the kinds; the refused ones with the pattern line they break.
    const std::map<std::pair<int, int>, std::size_t> refused = {
        {{0, 1}, 0}, {{0, 2}, 0}, {{10, 1}, 1}, {{10, 2}, 1}, {{1, 2}, 2}, {{2, 1}, 3}};
    // All sixteen ordered pairs of the four kinds are tried; exactly the six in the map are
    // refused, and every other pair must give nullopt.
    for (int source : {0, 1, 2, 10})
        for (int target : {0, 1, 2, 10}) {
            SCOPED_TRACE(std::to_string(source) + " onto " + std::to_string(target));
            // For a refused pair the map value is the index into kGassanPatternLines of the
            // pattern it breaks; pairs (0,1) and (0,2) both break pattern 0.
            const auto it = refused.find({source, target});
            const std::optional<std::size_t> expected =
                it == refused.end() ? std::nullopt : std::optional<std::size_t>(it->second);
            EXPECT_EQ(GassanPairRefusal(source, target), expected);
        }
    // The padding spaces are part of each line: they align the "を" columns when the dialog lists
    // the four patterns.
    EXPECT_STREQ(kGassanPatternLines[0], " ①通常データ       を 合算データ（合算本支店データ） へ");
    EXPECT_STREQ(kGassanPatternLines[1], " ②分散データ       を 合算データ（合算本支店データ） へ");
    EXPECT_STREQ(kGassanPatternLines[2], " ③合算データ       を 合算本支店データ へ");
    EXPECT_STREQ(kGassanPatternLines[3], " ④合算本支店データ を 合算データ へ");
    // The operation word is put in front of "先", so a paste would read with its own word instead
    // of 復元.
    EXPECT_EQ(GassanRefusalMessage("復元"),
              "復元先の合算データ区分が妥当ではありません。\rデータリストの空行を選んで処理を行って下さい。");
}

TEST(OverwriteRulesTest, TheCollationListsEachDifferenceAndFewerJournalEntriesOnly) {
    // The source information every collation case compares against; each case copies it into the
    // target and then changes the target only.
    TDataInfomationRec base;
    base.SHOUGOU = "共有商事株式会社";
    base.KISHU = "2024/04/01";
    base.KIMATU = "2025/03/31";
    base.TOTALSIWAKE = 1234;
    struct Case {
        const char* label;
        const char* operation;
        bool standAlone;
        void (*change)(TDataInfomationRec& target);
        std::vector<std::string> lines;
    };
    // Neither lambda captures anything, so both convert to the plain function pointer the Case
    // field holds.
    const auto otherCompany = [](TDataInfomationRec& t) { t.SHOUGOU = "別会社"; };
    const auto otherCombined = [](TDataInfomationRec& t) {
        t.SHOUGOU = "別会社";
        t.GASSANKBN = 2;
    };
    // Each difference is a block of four lines: the heading, the source value, the target value
    // and a blank line.
    const std::vector<std::string> companyLines = {"会社名に違いがありました。", "　【復元元】：共有商事株式会社",
                                                   "　【復元先】：別会社", ""};
    // The note and its blank follow the company block. In this table that happens only for a
    // stand-alone run whose target has kind 2 and another company name.
    std::vector<std::string> withNote = companyLines;
    withNote.insert(withNote.end(), {"　注）復元を続行した場合は配下の分散データは削除されます。", ""});
    // Journal entries are listed only when the target has more than the source (1235 over 1234),
    // shown with a thousands separator as "1,234 件". A target with fewer (12) gives no lines.
    const Case cases[] = {
        {"nothing differs", "復元", true, [](TDataInfomationRec&) {}, {}},
        {"another company", "復元", true, otherCompany, companyLines},
        {"another company, paste",
         "貼り付け",
         true,
         otherCompany,
         {"会社名に違いがありました。", "　【貼り付け元】：共有商事株式会社", "　【貼り付け先】：別会社", ""}},
        {"another company onto a combined set", "復元", true, otherCombined, withNote},
        {"another company onto a combined set, client/server", "復元", false, otherCombined, companyLines},
        {"the same company onto a combined set", "復元", true, [](TDataInfomationRec& t) { t.GASSANKBN = 1; }, {}},
        {"another period",
         "復元",
         true,
         [](TDataInfomationRec& t) {
             t.KISHU = "2023/04/01";
             t.KIMATU = "2024/03/31";
         },
         {"期首に違いがありました。", "　【復元元】：2024/04/01", "　【復元先】：2023/04/01", "",
          "期末に違いがありました。", "　【復元元】：2025/03/31", "　【復元先】：2024/03/31", ""}},
        {"the target has one entry more",
         "復元",
         true,
         [](TDataInfomationRec& t) { t.TOTALSIWAKE = 1235; },
         {"仕訳件数(修正・削除仕訳含む)が減っています。", "　【復元元】：1,234 件", "　【復元先】：1,235 件", ""}},
        {"the target has fewer entries", "復元", true, [](TDataInfomationRec& t) { t.TOTALSIWAKE = 12; }, {}},
        {"everything at once, in order",
         "貼り付け",
         false,
         [](TDataInfomationRec& t) {
             t.SHOUGOU = "別";
             t.KIMATU = "2025/12/31";
             t.TOTALSIWAKE = 2000;
         },
         {"会社名に違いがありました。", "　【貼り付け元】：共有商事株式会社", "　【貼り付け先】：別", "",
          "期末に違いがありました。", "　【貼り付け元】：2025/03/31", "　【貼り付け先】：2025/12/31", "",
          "仕訳件数(修正・削除仕訳含む)が減っています。", "　【貼り付け元】：1,234 件", "　【貼り付け先】：2,000 件", ""}},
    };
    // Every case copies base into target, so source and target differ only where change sets them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TDataInfomationRec target = base;
        c.change(target);
        EXPECT_EQ(CollateDataInfo(c.operation, base, target, c.standAlone), c.lines);
    }
}

TEST(OverwriteRulesTest, PeriodsFollowTheEraDisplay) {
    // The era setting and the era table are global. Both are put back before the comparison, so a
    // failed expectation still leaves them as they were for later tests.
    const std::int32_t saved = SysDef.WarekiDisp;
    uAccDateCmp::SetDefaultGengo();
    SysDef.WarekiDisp = 1;
    TDataInfomationRec source, target;
    source.SHOUGOU = target.SHOUGOU = "同じ";
    source.KISHU = "2024/04/01";
    target.KISHU = "2019/05/01";
    source.KIMATU = target.KIMATU = "2025/03/31";
    const std::vector<std::string> lines = CollateDataInfo("復元", source, target, true);
    SysDef.WarekiDisp = saved;
    uAccDateCmp::GengoArray.clear();
    // Reiwa began on 2019/05/01: its sixth year is 2024, its first day the target's period start.
    EXPECT_EQ(lines, (std::vector<std::string>{"期首に違いがありました。", "　【復元元】：R 06/04/01",
                                               "　【復元先】：R 01/05/01", ""}));
}

TEST(OverwriteRulesTest, InformationThatNamesNothingIsRefusedSourceFirst) {
    // empty keeps every field at its default; named sets only the company name.
    TDataInfomationRec named, empty;
    named.SHOUGOU = "商事";
    TDataInfomationRec periodOnly;
    periodOnly.KISHU = "2024/04/01";
    struct Case {
        const char* label;
        TDataInfomationRec source, target;
        std::string text;
    };
    // "a period names it" shows that a period start alone is enough information. "both empty"
    // shows the source is checked and reported before the target.
    for (const Case& c : {Case{"both named", named, named, ""}, Case{"a period names it", periodOnly, named, ""},
                          Case{"empty source", empty, named, "復元処理元のデータ情報が不正です。\r"},
                          Case{"empty target", named, empty, "復元処理先のデータ情報が不正です。\r"},
                          Case{"both empty", empty, empty, "復元処理元のデータ情報が不正です。\r"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CollationInputRefusal("復元", c.source, c.target), c.text);
    }
}

// ---- copy and paste ---------------------------------------------------------------------------------

TEST(CopyPasteRulesTest, TheCopysNameIsCutAtFortyBytesWithoutHalfACharacter) {
    // With the 40-byte limit, the 38-byte name leaves room for exactly one 2-byte character of the
    // "～コピー" suffix.
    const std::string nineteen = "あいうえおかきくけこさしすせそたちつて";   // 38 bytes
    struct Case {
        const char* label;
        std::string name, expected;
    };
    for (const Case& c : {Case{"short", "ＡＢＣ", "ＡＢＣ～コピー"},
                          Case{"38 bytes: one full-width character of the suffix fits", nineteen, nineteen + "～"},
                          Case{"39 bytes: the half suffix character becomes a blank and is trimmed", "a" + nineteen,
                               "a" + nineteen},
                          Case{"40 bytes: nothing of the suffix", nineteen + "ab", nineteen + "ab"},
                          Case{"blanks at both ends go, inner ones stay", "　共有 商事　", "共有 商事　～コピー"},
                          Case{"full-width blanks before the kept suffix character stay", "あいうえおかきくけこさしすせそたち　　",
                               "あいうえおかきくけこさしすせそたち　　～"},
                          Case{"a 40-byte name ending in full-width blanks", "あいうえおかきくけこさしすせそたちつ　　",
                               "あいうえおかきくけこさしすせそたちつ"},
                          Case{"no name", "", "～コピー"}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CopyName(c.name), c.expected);
    }
}

// Which way a paste goes: the target row first, then its state.
TEST(CopyPasteRulesTest, APasteGoesOnToAnotherFreeOrDamagedRowOnly) {
    // Builds a paste input whose source is always row 5 in /r/data/0001; the cases vary only the
    // target folder, cloud flags, source kind and target row.
    const auto in = [](std::string target, bool cloudMode, std::int32_t cloud, std::int32_t gassan,
                       std::int32_t targetRec) {
        PasteTargetInput i;
        i.SourceFolder = "/r/data/0001";
        i.TargetFolder = std::move(target);
        i.CloudShareMode = cloudMode;
        i.TargetCloud = cloud;
        i.SourceGassan = gassan;
        i.SourceRec = 5;
        i.TargetRec = targetRec;
        return i;
    };
    struct Case {
        const char* label;
        PasteTargetInput input;
        PasteTarget expected;
        std::string text;
    };
    // "/r/DATA/./0001/" still counts as the source's own folder despite the letter case, the "."
    // part and the trailing slash. Release also wins over a cloud-share target and a member
    // source, as that case sets both.
    const std::vector<Case> cases{
        {"another row", in("/r/data/0002", true, 0, 0, 6), PasteTarget::ReadStatus, ""},
        {"the source row itself", in("/r/data/0001", false, 0, 0, 5), PasteTarget::Release, ""},
        {"the source row written otherwise", in("/r/DATA/./0001/", true, 1, 10, 5), PasteTarget::Release, ""},
        {"a cloud-share target in cloud mode", in("/r/data/0002", true, 1, 0, 6), PasteTarget::RefuseCloud,
         "クラウドシェアデータのため貼り付け処理は行えません。"},
        {"a cloud-share target without cloud mode", in("/r/data/0002", false, 1, 0, 6), PasteTarget::ReadStatus, ""},
        {"a member source onto its own block", in("/r/data/0009/002", false, 0, 10, 5), PasteTarget::RefuseSameBlock,
         "同ブロックの分散入力データからの貼り付けは行えません。"},
        {"a member source onto another block", in("/r/data/0008/001", false, 0, 10, 8), PasteTarget::ReadStatus, ""},
        {"a combined source onto a row of the same number", in("/r/data/0002", false, 0, 1, 5),
         PasteTarget::ReadStatus, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DecidePasteTarget(c.input), c.expected);
        EXPECT_EQ(PasteTargetRefusalText(c.expected), c.text);
    }
    // The second half maps a target's status and the connect mode to the consent step, independent
    // of the row checks above.
    struct State {
        std::int32_t status;
        bool clientServer;
        PasteConsent expected;
    };
    // Statuses 1 and 10 give the same step in both modes. Status 2 stops with StopInUse only in
    // client/server mode and with a plain Stop otherwise. Statuses 0, 6 and 7 stop in either mode.
    for (const State& s : {State{1, false, PasteConsent::Check}, State{1, true, PasteConsent::Check},
                           State{10, false, PasteConsent::ConfirmDamaged}, State{10, true, PasteConsent::ConfirmDamaged},
                           State{2, true, PasteConsent::StopInUse}, State{2, false, PasteConsent::Stop},
                           State{6, true, PasteConsent::Stop}, State{7, false, PasteConsent::Stop},
                           State{0, false, PasteConsent::Stop}}) {
        SCOPED_TRACE(std::to_string(s.status) + (s.clientServer ? " client/server" : " stand-alone"));
        EXPECT_EQ(DecidePasteConsent(s.status, s.clientServer), s.expected);
    }
}

} // namespace
} // namespace zr::sentakurules
