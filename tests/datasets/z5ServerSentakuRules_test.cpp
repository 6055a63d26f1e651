// The shared-data selection dialog's decisions as plain functions: which drives it offers, the key bar
// for every kind of current row, the search conditions' filter and the choose key's refusals, each
// pinned by a table of cases.
#include "datasets/z5ServerSentakuRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zr::serverrules {
namespace {

// ---- drives -----------------------------------------------------------------------------------------

TEST(ServerDriveListTest, OffersMountedDrivesHoldingTheRootInLetterOrder) {
    // Each case pairs a mount table and a set of existing folders with a stored letter. It states
    // what MakeDriveList must return: the drop-down texts, the chosen letter and the joined root
    // path.
    struct Case {
        const char* name;
        std::set<std::string> mounted;   // mount points the mount table knows
        std::set<std::string> folders;   // folders that exist
        // This is the stored letter as the settings hold it. The first case passes " z ", with
        // blanks and in lower case, and expects "Z" back.
        const char* stored;
        std::vector<std::string> texts;
        const char* drive;
        const char* root;
    };
    // In the first case X is mounted but lacks the share folder, and Y has the folder but is not
    // mounted. Z is the only drive with both, so Z is the only one offered.
    const std::vector<Case> cases = {
        {"only the mounted drive with the root, stored letter kept",
         {"/mnt/kaikei", "/mnt/x"},
         {"/mnt/kaikei/zuvudizizav", "/mnt/y/zuvudizizav"},
         " z ",
         {"Z: /mnt/kaikei"},
         "Z",
         "/mnt/kaikei/zuvudizizav"},
        {"a stored letter that is not offered falls back to the first",
         {"/mnt/kaikei", "/mnt/x"},
         {"/mnt/kaikei/zuvudizizav", "/mnt/x/zuvudizizav"},
         "Y",
         {"X: /mnt/x", "Z: /mnt/kaikei"},
         "X",
         "/mnt/x/zuvudizizav"},
        {"the stored letter chosen among several",
         {"/mnt/kaikei", "/mnt/x"},
         {"/mnt/kaikei/zuvudizizav", "/mnt/x/zuvudizizav"},
         "Z",
         {"X: /mnt/x", "Z: /mnt/kaikei"},
         "Z",
         "/mnt/kaikei/zuvudizizav"},
        {"mounted without the root folder, or the root without the mount: nothing",
         {"/mnt/x"},
         {"/mnt/y/zuvudizizav", "/mnt/kaikei/zuvudizizav"},
         "Z",
         {"[zuvudizizav]が見つかりません"},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveListInput in;
        // The same three configured drives serve every case. Only the mount table, the folders and
        // the stored letter vary.
        in.Drives = {{'X', "/mnt/x"}, {'Y', "/mnt/y"}, {'Z', "/mnt/kaikei/"}};
        // IsMounted strips one trailing slash before the lookup, so Z's "/mnt/kaikei/" matches
        // "/mnt/kaikei" in the table. Because of the size check, a lone "/" is left as it is.
        in.IsMounted = [&](const std::string& m) {
            std::string p = m;
            if (p.size() > 1 && p.back() == '/')
                p.pop_back();
            return c.mounted.count(p) > 0;
        };
        // FolderExists answers only from the case's set, so the joined root must match exactly,
        // with no doubled slash after Z's mount point.
        in.FolderExists = [&](const std::string& f) { return c.folders.count(f) > 0; };
        // ShareDir is the folder looked for under each mount point. The no-drive case expects it
        // inside the bracketed message text.
        in.ShareDir = "zuvudizizav";
        in.KyoyuDrive = c.stored;
        // Z's mount point is configured with a trailing "/": shown and joined without it.
        const DriveList out = MakeDriveList(in);
        EXPECT_EQ(out.Texts, c.texts);
        EXPECT_EQ(out.KyoyuDrive, c.drive);
        EXPECT_EQ(out.KyoyuRootPath, c.root);
        // Letters runs in parallel with Texts, one slot per text. This holds even when the only
        // text is the not-found message.
        EXPECT_EQ(out.Letters.size(), out.Texts.size());
        // Selected is checked as an index into Letters only when a drive was chosen. With an empty
        // KyoyuDrive it is left unchecked.
        if (!out.KyoyuDrive.empty()) {
            EXPECT_EQ(out.Letters[static_cast<std::size_t>(out.Selected)], out.KyoyuDrive);
        }
    }
}

// ---- key bar ----------------------------------------------------------------------------------------

std::string joined(const std::array<std::string, 10>& captions) {
    // Joins the ten captions with single blanks, so a bare key appears as just "F3:" in the
    // expected lines.
    std::string s;
    for (const std::string& c : captions)
        s += (s.empty() ? "" : " ") + c;
    return s;
}

// The grid has the focus on a free data set of a mounted drive.
KeyBarInput dataRow() {
    // This is the baseline every key-bar case edits: a focused grid on a mounted drive, with
    // entries and a named current row that carries a code. No other flag is set, so the first case
    // expects every caption offered.
    KeyBarInput in;
    in.GridFocused = true;
    in.HasDrive = true;
    in.HasEntries = true;
    in.HasRow = true;
    in.Row.ENTTEXT = "共有商事";
    in.Row.DATACODE = "S001";
    return in;
}

// Each case changes one or two fields of dataRow() and states the whole caption line, the state,
// the hint and whether F12 is enabled. In these cases State is 1 on a focused grid, 2 in copy mode
// and 0 without focus, with the grid disabled or without rows.
TEST(ServerKeyBarTest, EachRuleGivesItsCaptions) {
    struct Case {
        const char* name;
        std::function<void(KeyBarInput&)> setup;
        const char* captions;
        std::int32_t state;
        const char* hint;
        bool f12Enabled;
    };
    // F3, F6 and F7 are bare even for a plain data set, so "all" already has three empty keys.
    const std::string all = "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択";
    const std::vector<Case> cases = {
        {"a data set", [](KeyBarInput&) {}, all.c_str(), 1, kGridHint, true},
        {"a cloud row: F3, F4, F7 bare, F4 back because a root is set",
         [](KeyBarInput& in) { in.Row.CLOUD = 1; }, all.c_str(), 1, kGridHint, true},
        {"a member row: F2, F5, F12 bare, F12 disabled",
         [](KeyBarInput& in) {
             // The member row is the only case where F12 is disabled and not merely bare. F2 and
             // F5 go bare with it.
             in.MemberRow = true;
             in.Row.GASSAN = 10;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7: F8:印刷 F12:", 1, kGridHint, false},
        {"an empty area: F2 bare",
         [](KeyBarInput& in) { in.Row.ENTTEXT = "空き領域"; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択", 1, kGridHint, true},
        {"an empty area in copy mode: paste offered",
         [](KeyBarInput& in) {
             // In copy mode F2 turns into paste on an empty area, and the state becomes 2 with the
             // paste hint.
             in.Row.ENTTEXT = "新しい領域";
             in.CopyMode = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択", 2, kPasteHint, true},
        {"taken out: F5 bare",
         [](KeyBarInput& in) { in.TakenOut = true; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4:領域追加 F5: F6: F7: F8:印刷 F12:選択", 1, kGridHint, true},
        {"taken out in copy mode: no paste onto it",
         [](KeyBarInput& in) {
             // A taken-out row in copy mode leaves F2 bare, so nothing can be pasted onto it. F5
             // stays bare as it does when the row is taken out without copy mode.
             in.TakenOut = true;
             in.CopyMode = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7: F8:印刷 F12:選択", 2, kPasteHint, true},
        {"damaged: F12 and the copy bare",
         [](KeyBarInput& in) { in.Row.DATA_STATUS = 1; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:", 1, kGridHint, true},
        {"damaged in copy mode: paste stays, F12 bare",
         [](KeyBarInput& in) {
             // A damaged row keeps paste in copy mode but loses F12's caption. F12Enabled still
             // stays true.
             in.Row.DATA_STATUS = 1;
             in.CopyMode = true;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:貼り付け F3: F4:領域追加 F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:", 2, kPasteHint, true},
        {"grid without focus: state 0, row keys bare, the hint left alone",
         [](KeyBarInput& in) { in.GridFocused = false; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7: F8:印刷 F12:選択", 0, "", true},
        {"grid disabled: F8 and F12 bare as well",
         [](KeyBarInput& in) { in.GridEnabled = false; },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7: F8: F12:", 0, kGridHint, true},
        {"no drive: F4 bare and the hint asks to map one",
         [](KeyBarInput& in) {
             // Without a drive there are no entries and no row, so F4 goes bare. F8 and F12 keep
             // their captions, and the hint asks for a mapping.
             in.HasDrive = false;
             in.HasEntries = false;
             in.HasRow = false;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4: F5: F6: F7: F8:印刷 F12:選択", 0, kNoDriveHint, true},
        {"a drive without areas: F4 offered, the hint says so",
         [](KeyBarInput& in) {
             // A drive with no areas keeps F4 offered and switches the hint to kNoAreaHint. The
             // state is 0 as it is without focus.
             in.HasEntries = false;
             in.HasRow = false;
         },
         "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2: F3: F4:領域追加 F5: F6: F7: F8:印刷 F12:選択", 0, kNoAreaHint, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh dataRow(), so one case's edits never reach the next.
        KeyBarInput in = dataRow();
        c.setup(in);
        const KeyBar bar = ComputeKeyBar(in);
        EXPECT_EQ(joined(bar.Captions), c.captions);
        EXPECT_EQ(bar.State, c.state);
        // GridHint is compared as a string. The unfocused case expects it empty, which stands for
        // leaving the shown hint alone.
        EXPECT_EQ(bar.GridHint, c.hint);
        EXPECT_EQ(bar.F12Enabled, c.f12Enabled);
    }
}

// Compare the cloud case in the table, where F4 stays because a drive is set. Here HasDrive is
// false, so F4 goes bare as well.
TEST(ServerKeyBarTest, ACloudRowLosesF3F4F7WithoutARoot) {
    KeyBarInput in = dataRow();
    in.Row.CLOUD = 1;
    in.HasDrive = false;
    EXPECT_EQ(joined(ComputeKeyBar(in).Captions),
              "ESC:ｷｬﾝｾﾙ F1:ヘルプ F2:コピー F3: F4: F5:ﾃﾞｰﾀ削除 F6: F7: F8:印刷 F12:選択");
}

// ---- filter -----------------------------------------------------------------------------------------

TDataSentakuRec entry(const std::string& code, const std::string& name, std::int32_t type = 1, std::int32_t codeType = 1,
                      std::int32_t tanto = 0, std::int32_t major = 12, std::int32_t minor = 0) {
    // Builds a catalogue record holding only the fields the filter reads. The defaults give kind
    // 1, code kind 1, no person in charge and version 12.0.
    TDataSentakuRec e;
    e.DATACODE = code;
    e.ENTTEXT = name;
    e.DATATYPE = type;
    e.CODETYPE = codeType;
    e.TANTOU = tanto;
    e.VER_MAJOR = major;
    e.VER_MINOR1 = minor;
    return e;
}

// FilterEntries returns the indexes of the entries it lets through, in input order, not the
// records themselves.
TEST(ServerFilterTest, ConditionsLetThroughTheMatchingEntriesInOrder) {
    // Entry 3 is an empty area with no code. It shows only in the cases where no condition
    // applies.
    const std::vector<TDataSentakuRec> entries = {
        entry("A100", "共有商事", 1, 1, 3, 12, 0),   // 0
        entry("a1", "カブシキガイシャ", 1, 2, 0, 11, 2),   // 1
        entry("0A1", "合算工業", 2, 1, 3, 12, 0),    // 2
        entry("", "空き領域", 0, 0, 0, 0, 0),        // 3
    };
    struct Case {
        const char* name;
        std::function<void(TDataKensakuRec&)> set;
        std::vector<std::int32_t> shown;
    };
    // The cases show code matching as a prefix test that ignores case and trailing blanks. "a1"
    // matches "A100" and "a1" but not "0A1", and "A1000" is longer than every code, so nothing
    // matches.
    const std::vector<Case> cases = {
        {"no condition", [](TDataKensakuRec&) {}, {0, 1, 2, 3}},
        {"code a1: A100 and a1, not 0A1", [](TDataKensakuRec& c) { c.DATACODE = "a1"; }, {0, 1}},
        {"code with a trailing blank", [](TDataKensakuRec& c) { c.DATACODE = "a1 "; }, {0, 1}},
        {"code longer than every code", [](TDataKensakuRec& c) { c.DATACODE = "A1000"; }, {}},
        {"half-width kana finds full-width katakana", [](TDataKensakuRec& c) { c.DATANAME = "ｶﾌﾞｼｷ"; }, {1}},
        {"kind and code kind together", [](TDataKensakuRec& c) {
             // Kind and code kind filter only together: 1 and 1 leave entry 0 alone. The next case
             // shows that a kind on its own filters nothing.
             c.DATATYPE = 1;
             c.CODETYPE = 1;
         }, {0}},
        {"kind alone is not a condition", [](TDataKensakuRec& c) { c.DATATYPE = 2; }, {0, 1, 2, 3}},
        {"person in charge", [](TDataKensakuRec& c) { c.TANTO = 3; }, {0, 2}},
        {"version", [](TDataKensakuRec& c) { c.DATAVER = "11.2"; }, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh TDataKensakuRec. Its defaults must mean "no condition",
        // since the first case sets nothing and expects all four indexes.
        TDataKensakuRec k;
        c.set(k);
        EXPECT_EQ(FilterEntries(entries, k), c.shown);
    }
}

// ---- the choose key ---------------------------------------------------------------------------------

TEST(ServerChooseTest, RefusalsComeInTheirOrder) {
    // base holds a current row with a named data set and a folder path. Its other inputs keep
    // their defaults, which the first case expects to give Choose.
    auto base = [] {
        ChooseInput in;
        in.HasRow = true;
        in.Entry.ENTTEXT = "共有商事";
        in.Entry.PASNAME = "/mnt/z/zuvudizizav/sv0001";
        return in;
    };
    struct Case {
        const char* name;
        std::function<void(ChooseInput&)> set;
        ChooseStep step;
        // member is the index DecideChoose reports for a damaged member, or -1 when it reports
        // none.
        std::int32_t member;
    };
    // A bare key, no row and a member row all give Nothing, with no refusal message, before any
    // status or folder is judged.
    const std::vector<Case> cases = {
        {"a data set", [](ChooseInput&) {}, ChooseStep::Choose, -1},
        {"the bare key", [](ChooseInput& in) { in.KeyBare = true; }, ChooseStep::Nothing, -1},
        {"no row", [](ChooseInput& in) { in.HasRow = false; }, ChooseStep::Nothing, -1},
        {"a member row", [](ChooseInput& in) { in.MemberRow = true; }, ChooseStep::Nothing, -1},
        {"an empty area being filled elsewhere", [](ChooseInput& in) {
             // SHARE_STATUS 2 on an empty area is refused with RefuseCreating. On a named data set
             // the same status still chooses, as a later case shows.
             in.Entry.ENTTEXT = "空き領域";
             in.ShareStatus = 2;
         }, ChooseStep::RefuseCreating, -1},
        {"a new area being filled elsewhere, folder gone too", [](ChooseInput& in) {
             // The folder is gone as well here, yet RefuseCreating still wins, so the creating
             // check comes before the missing-folder check.
             in.Entry.ENTTEXT = "新しい領域";
             in.ShareStatus = 2;
             in.FolderExists = false;
         }, ChooseStep::RefuseCreating, -1},
        {"a data set taken out is still chosen", [](ChooseInput& in) { in.ShareStatus = 2; }, ChooseStep::Choose, -1},
        {"the folder deleted by hand", [](ChooseInput& in) { in.FolderExists = false; }, ChooseStep::RefuseMissing, -1},
        {"a combined set with its second member damaged", [](ChooseInput& in) {
             // MemberDataStatus holds each member's DATA_STATUS. With {0, 1, 1} the answer is
             // index 1, the first damaged member, not the last.
             in.Entry.GASSAN = 1;
             in.MemberDataStatus = {0, 1, 1};
         }, ChooseStep::RefuseDamagedMember, 1},
        {"a combined set with sound members", [](ChooseInput& in) {
             in.Entry.GASSAN = 2;
             in.MemberDataStatus = {0, 0};
         }, ChooseStep::Choose, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh base(), so the flags of one case never carry over to the next.
        ChooseInput in = base();
        c.set(in);
        const ChooseAnswer a = DecideChoose(in);
        EXPECT_EQ(a.Step, c.step);
        EXPECT_EQ(a.DamagedMember, c.member);
    }
}

} // namespace
} // namespace zr::serverrules
