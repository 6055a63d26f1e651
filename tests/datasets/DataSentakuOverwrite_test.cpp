// The checks a paste or a restore runs on the selection dialog before it overwrites a data set, on the
// builder's catalogue with its combined data set: the refused combined kinds with their pattern list,
// the collation box and its agreement, the refusals of empty information and paths, and what a
// restore remembers of its source.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "datasets/DataSentakuBox.h"
#include "platform/uiservice.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// The SHA-256 of every file below a folder, by relative path; of the databases only the names, since the
// engine writes its header on every attachment, the reading of the check's own included.
std::map<std::string, std::string> fingerprints(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        if (e.path().filename() == "rarev.uvu") {
            out[fs::relative(e.path(), folder).string()] = "database";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out[fs::relative(e.path(), folder).string()] =
            QCryptographicHash::hash(QByteArray::fromStdString(s.str()), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return out;
}

class OverwriteCheckTest : public CatalogTest {
protected:
    void SetUp() override {
        combinedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(connect(0));
        corp12 = sysDir + "/0001";
        combined = value("SELECT PASNAME FROM DATALIST WHERE GASSAN=1");
        ASSERT_FALSE(combined.empty());
        box = std::make_unique<TDataSentakuBox>();
        ASSERT_TRUE(box->CreationComplete());
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CatalogTest::TearDown();
    }
    // The information of another company's backup of the given kind.
    static TDataInfomationRec source(byte Kind) {
        TDataInfomationRec s;
        s.SHOUGOU = "別会社株式会社";
        s.KISHU = "2024/04/01";
        s.KIMATU = "2025/03/31";
        s.VERSION2 = "Ver 12.00";
        s.GASSANKBN = Kind;
        return s;
    }
    std::string corp12, combined;
    std::unique_ptr<TDataSentakuBox> box;
};

TEST_F(OverwriteCheckTest, ARefusedKindShowsThePatternListAndLeavesTheTargetAlone) {
    struct Case {
        const char* label;
        byte source;
        std::string target;
    };
    for (const Case& c : {Case{"ordinary onto combined", 0, combined}, Case{"member onto combined", 10, combined},
                          Case{"combined with branches onto combined", 2, combined}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        const auto before = fingerprints(c.target);
        box->CopySourceRec = TDataListRec{};
        ui->answer(mrOk);
        EXPECT_EQ(box->CheckGassanKubun("復元", source(c.source), c.target), 0);
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog}));
        const TMessageInfoRec& info = ui->boxes()[0].messageInfo;
        EXPECT_EQ(info.Kind, 1);
        EXPECT_EQ(info.Caption, "警告");
        EXPECT_EQ(info.Message, "復元先の合算データ区分が妥当ではありません。\rデータリストの空行を選んで処理を行って下さい。");
        EXPECT_EQ(info.Color, clRed);
        EXPECT_TRUE(info.AgreeText.empty());
        EXPECT_EQ(info.Details, (std::vector<std::string>{"以下のパターンの復元（貼付）は禁止されています。",
                                                          " ①通常データ       を 合算データ（合算本支店データ） へ",
                                                          " ②分散データ       を 合算データ（合算本支店データ） へ",
                                                          " ③合算データ       を 合算本支店データ へ",
                                                          " ④合算本支店データ を 合算データ へ"}));
        EXPECT_EQ(fingerprints(c.target), before);
        EXPECT_TRUE(box->CopySourceRec.SHOUGOU.empty());
    }
}

TEST_F(OverwriteCheckTest, TheCollationBoxNeedsTheAgreementAndARestoreRemembersItsSource) {
    struct Case {
        const char* label;
        std::string target;
        byte kind;
        int answer;
        int result;
        bool note;   // the members of the combined target go
    };
    for (const Case& c : {Case{"agreed", corp12, 0, mrOk, 1, false}, Case{"cancelled", corp12, 0, mrCancel, 0, false},
                          Case{"onto the combined set, agreed", combined, 1, mrOk, 1, true}}) {
        SCOPED_TRACE(c.label);
        ui->clear();
        box->CopySourceRec = TDataListRec{};
        ui->answer(c.answer);
        EXPECT_EQ(box->CheckGassanKubun("復元", source(c.kind), c.target), c.result);
        ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog}));
        const TMessageInfoRec& info = ui->boxes()[0].messageInfo;
        EXPECT_EQ(info.Kind, 2);
        EXPECT_EQ(info.Caption, "データ照合チェックの結果");
        EXPECT_EQ(info.Message, "以下の項目に違いが検出されました。");
        EXPECT_EQ(info.AgreeText, "データ復元処理の続行に同意します。");
        ASSERT_GE(info.Details.size(), 4u);
        EXPECT_EQ(info.Details[0], "会社名に違いがありました。");
        EXPECT_EQ(info.Details[1], "　【復元元】：別会社株式会社");
        const bool noted = info.Details.size() >= 6 &&
                           info.Details[4] == "　注）復元を続行した場合は配下の分散データは削除されます。";
        EXPECT_EQ(noted, c.note);
        if (c.result == 1) {
            EXPECT_EQ(box->CopySourceRec.SHOUGOU, "別会社株式会社");
            EXPECT_EQ(box->CopySourceRec.VER_TEXT, "Ver 12.00");
            EXPECT_EQ(box->CopySourceRec.GASSAN, c.kind);
            EXPECT_GT(box->CopySourceRec.KISHU, 0);
            EXPECT_GT(box->CopySourceRec.KIMATU, box->CopySourceRec.KISHU);
        } else {
            EXPECT_TRUE(box->CopySourceRec.SHOUGOU.empty());
        }
    }
}

TEST_F(OverwriteCheckTest, TargetsWithoutADataSetPassAndEmptyInputsAreRefused) {
    // A folder that does not exist is made; one without a data file passes; neither shows a box.
    const std::string fresh = sysDir + "/0999";
    EXPECT_EQ(box->CheckGassanKubun("復元", source(0), fresh), 1);
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(box->CheckGassanKubun("復元", source(1), fresh), 1);
    EXPECT_TRUE(ui->boxes().empty());
    // The same data set passes without a box.
    TDataInfomationRec same;
    ASSERT_TRUE(box->DataInfo->ReadDataInfo(corp12, same));
    EXPECT_EQ(box->CheckGassanKubun("復元", same, corp12), 1);
    EXPECT_TRUE(ui->boxes().empty());

    struct Case {
        const char* label;
        std::function<int()> run;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty target path", [&] { return box->CheckGassanKubun("復元", source(0), "　"); },
         "復元先のデータパスが不正です。\r"},
        {"empty source information", [&] { return box->DataSyougouCheck("復元", TDataInfomationRec{}, same); },
         "復元処理元のデータ情報が不正です。\r"},
        {"empty target information", [&] { return box->DataSyougouCheck("復元", same, TDataInfomationRec{}); },
         "復元処理先のデータ情報が不正です。\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui->clear();
        ui->answer(mrYes);
        EXPECT_EQ(c.run(), 0);
        EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Warning, .text = c.text, .buttons = std::vector<int>{mrYes}}));
    }
}

} // namespace
} // namespace zr::testcat
