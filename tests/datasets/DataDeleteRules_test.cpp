// The delete key's refusals as one plain function: each check in its order, the damaged row that passes
// them all, and the status check's answer.
#include "datasets/DataSentakuRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zr::sentakurules {
namespace {

// A stand-alone data set of this computer, not the one chosen last.
DeleteInput plainRow() {
    // Every case starts from this row and changes only the fields it names, so "an ordinary row"
    // going on shows that the defaults alone pass every check.
    DeleteInput in;
    in.Row.ENTTEXT = "デモ株式会社";
    return in;
}

// The three lines of the damaged-member refusal; each case that expects them also expects the
// pending copy to be cleared.
const std::vector<std::string> kDamagedMember = {
    "合算・分散データに破損したデータが存在するため、データの削除を中止します。",
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。",
    "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。"};
const std::vector<std::string> kShared = {
    "共有データの削除は行えません。", "[F4:割当解除]後に「共有データの選択」ウィンドウを表示して削除を行って下さい。"};
const std::vector<std::string> kCloud = {"クラウドシェアデータのため削除処理は行えません。"};
const std::vector<std::string> kLastChosen = {"このデータは前回起動データのため削除は行えません。"};
const std::vector<std::string> kSelectedNow = {"このデータは現在選択中のデータのため削除は行えません。"};
const std::vector<std::string> kInUse = {"このデータは他のオペレータが使用中のため削除は行えません。"};

// The cases with "everything" set every refusing flag at once and then drop one at a time, which
// fixes the order: damaged member, then shared, then cloud, then the data set chosen last.
TEST(DeleteRulesTest, EachCheckRefusesInItsOrderAndADamagedRowPassesThemAll) {
    struct Case {
        const char* label;
        std::function<void(DeleteInput&)> set;
        // Left empty, no status check answer is given; a number is what the status check answered,
        // e.g. 2 (in use) ends silently stand-alone but refuses with the in-use line when
        // ConnectMode is 1 or 2.
        std::optional<std::int32_t> status;
        DeleteStep step;
        std::vector<std::string> lines;
        // Only the damaged-member refusals expect the pending copy to be cleared; every other
        // verdict leaves it.
        bool clearCopy = false;
    };
    const auto shared = [](DeleteInput& in) { in.Row.NETDRIVE = 1; };
    const auto cloud = [](DeleteInput& in) {
        in.CloudShareMode = true;
        in.Row.CLOUD = 1;
    };
    // Row and entry both combined with a damaged member, shared, cloud-share in cloud-share mode,
    // and the data set chosen last: every check here would refuse on its own.
    const auto everything = [&](DeleteInput& in) {
        in.EntryGassan = 1;
        in.Row.GASSAN = 1;
        in.MemberDamaged = true;
        shared(in);
        cloud(in);
        in.IsSelectedData = true;
    };
    const Case cases[] = {
        {"an ordinary row", [](DeleteInput&) {}, std::nullopt, DeleteStep::GoOn, {}},
        {"a combined entry with a damaged member",
         [](DeleteInput& in) {
             // Row and entry both 1: the combined entry's own row, which is refused once a member
             // is damaged.
             in.Row.GASSAN = in.EntryGassan = 1;
             in.MemberDamaged = true;
         },
         std::nullopt, DeleteStep::Refuse, kDamagedMember, true},
        {"a member of a combined branch entry with a damaged sibling",
         [](DeleteInput& in) {
             // A row with GASSAN 10 under an entry with EntryGassan 2 is refused just the same
             // when a member is damaged.
             in.Row.GASSAN = 10;
             in.EntryGassan = 2;
             in.MemberDamaged = true;
         },
         std::nullopt, DeleteStep::Refuse, kDamagedMember, true},
        {"an ordinary entry is never combined", [](DeleteInput& in) { in.MemberDamaged = true; }, std::nullopt,
         DeleteStep::GoOn, {}},
        {"a combined entry whose members are sound", [](DeleteInput& in) { in.Row.GASSAN = in.EntryGassan = 1; },
         std::nullopt, DeleteStep::GoOn, {}},
        {"shared data", shared, std::nullopt, DeleteStep::Refuse, kShared},
        {"a shared combined entry", [&](DeleteInput& in) { shared(in); in.Row.GASSAN = in.EntryGassan = 2; },
         std::nullopt, DeleteStep::Refuse, kShared},
        {"a member of shared data is no shared entry",
         [&](DeleteInput& in) {
             // With GASSAN 10, the shared flag does not refuse the row: the shared refusal is kept
             // for entry rows.
             shared(in);
             in.Row.GASSAN = 10;
             in.EntryGassan = 1;
         },
         std::nullopt, DeleteStep::GoOn, {}},
        {"cloud-share data", cloud, std::nullopt, DeleteStep::Refuse, kCloud},
        {"a cloud flag without cloud-share mode", [](DeleteInput& in) { in.Row.CLOUD = 1; }, std::nullopt,
         DeleteStep::GoOn, {}},
        {"the data set chosen last", [](DeleteInput& in) { in.IsSelectedData = true; }, std::nullopt,
         DeleteStep::Refuse, kLastChosen},
        {"the data set chosen now (SyoriType 2)",
         [](DeleteInput& in) {
             in.IsSelectedData = true;
             in.SyoriType = 2;
         },
         std::nullopt, DeleteStep::Refuse, kSelectedNow},
        {"the damaged member comes before shared", everything, std::nullopt, DeleteStep::Refuse, kDamagedMember,
         true},
        {"shared comes before cloud",
         [&](DeleteInput& in) {
             everything(in);
             in.MemberDamaged = false;
         },
         std::nullopt, DeleteStep::Refuse, kShared},
        {"cloud comes before the data set chosen last",
         [&](DeleteInput& in) {
             everything(in);
             in.MemberDamaged = false;
             in.Row.NETDRIVE = 0;
         },
         std::nullopt, DeleteStep::Refuse, kCloud},
        {"a damaged row passes every check",
         [&](DeleteInput& in) {
             everything(in);
             // DATA_STATUS 1 on top of every refusing flag still goes on: a damaged row skips all
             // the refusals.
             in.Row.DATA_STATUS = 1;
         },
         std::nullopt, DeleteStep::GoOn, {}},
        {"a damaged row passes the status check too",
         [](DeleteInput& in) {
             // ConnectMode 1 with status 2 would otherwise refuse with the in-use line, yet the
             // damaged row goes on here too.
             in.ConnectMode = 1;
             in.Row.DATA_STATUS = 1;
         },
         2, DeleteStep::GoOn, {}},
        {"status free", [](DeleteInput&) {}, 1, DeleteStep::GoOn, {}},
        {"status in use, stand-alone", [](DeleteInput&) {}, 2, DeleteStep::EndSilently, {}},
        {"status in use, client/server", [](DeleteInput& in) { in.ConnectMode = 1; }, 2, DeleteStep::Refuse,
         kInUse},
        {"status in use, terminal server", [](DeleteInput& in) { in.ConnectMode = 2; }, 2, DeleteStep::Refuse,
         kInUse},
        {"status locked, client/server", [](DeleteInput& in) { in.ConnectMode = 1; }, 3, DeleteStep::EndSilently,
         {}},
        {"no data file", [](DeleteInput&) {}, 0, DeleteStep::EndSilently, {}},
        {"status damaged", [](DeleteInput&) {}, 10, DeleteStep::EndSilently, {}},
        {"status deleting", [](DeleteInput&) {}, 8, DeleteStep::EndSilently, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh input for each case, so no flag set by one case reaches the next.
        DeleteInput in = plainRow();
        c.set(in);
        // Step, lines and the pending-copy flag are all checked, so a refusal with the wrong text
        // or a wrong clear fails the case.
        const DeleteVerdict v = DecideDelete(in, c.status);
        EXPECT_EQ(v.Step, c.step);
        EXPECT_EQ(v.Lines, c.lines);
        EXPECT_EQ(v.ClearCopyPending, c.clearCopy);
    }
}

} // namespace
} // namespace zr::sentakurules
