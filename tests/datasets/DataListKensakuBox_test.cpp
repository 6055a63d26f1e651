// The search conditions dialog and its table KENSAKUJYOKEN on a system database made by the data-root
// builder: one row per operator and list, the sort column codes, the dialog's controls filled from the
// conditions and read back by OK, its keys, and the table errors.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "data/uAccUserList.h"
#include "data/uSeihinVersionList.h"
#include "datasets/DataListKensakuBox.h"
#include "ui/xCheckedComboBox.h"
#include "common/forms_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zr::testcat {
namespace {

// Collects a combo box's entry texts in list order, so a test can compare a whole list in one
// assertion.
std::vector<std::string> items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

// Fixture on the builder's system database, connected in mode 0. OptionBlind is forced to 0 so the
// kind combo offers all seven kinds, and its earlier value is put back in TearDown.
class KensakuTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        // Kept so that a test that sets OptionBlind, such as the blind-variant one, leaves the
        // global as it found it for the tests after it.
        savedBlind_ = OptionBlind;
        OptionBlind = 0;
        ASSERT_TRUE(connect(0));
    }
    void TearDown() override {
        // Posted deferred deletions are run here, while the database connection still stands,
        // before the base fixture tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OptionBlind = savedBlind_;
        CatalogTest::TearDown();
    }
    // Reads the row for one operator and list as a single '/'-joined string of its ten columns,
    // JYOKENUSE first and SORTTYPE last. Empty text columns show as nothing between slashes, so a
    // fresh row reads "0/0/0///0///0/0".
    std::string stored(int opCode, int listType) {
        return value("SELECT JYOKENUSE || '/' || DATATYPE || '/' || CODETYPE || '/' || DATACODE || '/' || DATANAME || "
                     "'/' || TANTO || '/' || DATAVER || '/' || SEIHINNAME || '/' || SORTCOL || '/' || SORTTYPE "
                     "FROM KENSAKUJYOKEN WHERE OPCODE=" + std::to_string(opCode) + " AND LISTTYPE=" +
                     std::to_string(listType));
    }

private:
    decltype(OptionBlind) savedBlind_ = 0;
};

// Grid columns map to stored codes as 1→6 and 3..7→1..5, and every other column (0, 2, 8,
// negatives) gives 0. SortCodeToCol inverts this on codes 1..6 and gives 0 for any other code.
TEST(KensakuSortCodes, GridColumnsAndStoredCodes) {
    const std::pair<int, int> toCode[] = {{1, 6}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {0, 0}, {-1, 0}, {2, 0}, {8, 0}};
    for (const auto& [column, code] : toCode)
        EXPECT_EQ(kensaku::SortColToCode(column), code) << column;
    const std::pair<int, int> toCol[] = {{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 1}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& [code, column] : toCol)
        EXPECT_EQ(kensaku::SortCodeToCol(code), column) << code;
}

// The kinds come with their DATATYPE,CODETYPE pairs. The blind list drops 医療法人 and 個人(クリニック).
// DataKbnIndex gives a pair's position in that list: DATATYPE 1 gives 1 whatever its CODETYPE, an
// unknown pair gives 0, and 2,4 moves from index 6 to 4 in the blind list.
TEST(KensakuKinds, KindsAndTheirIndexes) {
    auto names = [](bool blind) {
        std::vector<std::string> out;
        for (const auto& k : kensaku::DataKbnItems(blind))
            out.push_back(k.Name + "=" + std::to_string(k.DataType) + "," + std::to_string(k.CodeType));
        return out;
    };
    EXPECT_EQ(names(false), (std::vector<std::string>{"選択なし=0,0", "法人=1,1", "個人(一般)=2,1", "個人(不動産)=2,2",
                                                      "医療法人=3,1", "個人(クリニック)=2,3", "個人(農業)=2,4"}));
    EXPECT_EQ(names(true), (std::vector<std::string>{"選択なし=0,0", "法人=1,1", "個人(一般)=2,1", "個人(不動産)=2,2",
                                                     "個人(農業)=2,4"}));
    struct Case { int dataType, codeType; bool blind; int index; };
    const Case cases[] = {{1, 0, false, 1}, {1, 9, false, 1}, {2, 1, false, 2}, {2, 2, false, 3}, {3, 1, false, 4},
                          {2, 3, false, 5}, {2, 4, false, 6}, {2, 4, true, 4},  {0, 0, false, 0}, {2, 9, false, 0},
                          {-13, 0, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(kensaku::DataKbnIndex(c.dataType, c.codeType, c.blind), c.index)
            << c.dataType << "," << c.codeType << (c.blind ? " blind" : "");
}

// Whatever the name edit takes (40 bytes) is stored and read back: forty half-width characters, twenty
// full-width ones.
TEST_F(KensakuTest, TheLongestNamesTheEditTakesAreStored) {
    TDataListKensakuBox box;
    for (const std::string& name : {std::string(40, 'k'), std::string("ＡＢＣＤＥＦＧＨＩＪ商事株式会社デモ東京"),
                                    std::string("ｶﾌﾞｼｷｶﾞｲｼｬｶﾌﾞｼｷｶﾞｲｼｬｶﾌﾞｼｷｶﾞｲｼｬｶﾌﾞｼｷｶﾞｲｼｬ")}) {
        SCOPED_TRACE(name);
        TDataKensakuRec rec;
        // Every name goes through UpdateRecord and SelectRecord on the same row, so each name
        // overwrites the one before it.
        ASSERT_TRUE(box.SelectRecord(rec));
        rec.DATANAME = name;
        rec.SEIHINNAME = name;
        ASSERT_TRUE(box.UpdateRecord(rec));
        TDataKensakuRec back;
        ASSERT_TRUE(box.SelectRecord(back));
        EXPECT_EQ(back.DATANAME, name);
        EXPECT_EQ(back.SEIHINNAME, name);
    }
    // No error box appeared, so the table took all three names without a failure message.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(KensakuTest, OneRowPerOperatorAndList) {
    TDataListKensakuBox box;
    TDataKensakuRec rec;
    rec.DATANAME = "left over";
    // SelectRecord overwrites what the record held: the "left over" name set above comes back
    // empty.
    ASSERT_TRUE(box.SelectRecord(rec));
    EXPECT_EQ(rec.OPCODE, 100000010);
    EXPECT_EQ(rec.LISTTYPE, 0);
    EXPECT_EQ(rec.JYOKENUSE, 0);
    EXPECT_EQ(rec.DATANAME, "");
    EXPECT_EQ(rec.SORTCOL, 0);
    EXPECT_EQ(stored(100000010, 0), "0/0/0///0///0/0") << "first use inserts the empty row";

    rec.JYOKENUSE = 1;
    rec.DATATYPE = 2;
    rec.CODETYPE = 4;
    rec.DATACODE = "A1";
    rec.DATANAME = "ＡＢＣ商事";
    rec.TANTO = 11;
    rec.DATAVER = "12.0";
    rec.SEIHINNAME = "コルベル財務12";
    rec.SORTCOL = 6;
    rec.SORTTYPE = 1;
    // UpdateRecord stores the grid column as its code: SORTCOL 6 is written as 4 (SortColToCode(6)
    // = 4), while the other fields go in as given.
    ASSERT_TRUE(box.UpdateRecord(rec));
    EXPECT_EQ(stored(100000010, 0), "1/2/4/A1/ＡＢＣ商事/11/12.0/コルベル財務12/4/1");

    // The shared-data list of the same operator and the list of another operator are rows of their own.
    TDataListKensakuBox shared;
    // ListType 1 selects a second row for the same operator. Switching SysDef.OpCode below makes
    // the first box read a third row, so the table ends with three rows.
    shared.ListType = 1;
    TDataKensakuRec other;
    ASSERT_TRUE(shared.SelectRecord(other));
    EXPECT_EQ(other.LISTTYPE, 1);
    EXPECT_EQ(other.DATANAME, "");
    SysDef.OpCode = 100000011;
    ASSERT_TRUE(box.SelectRecord(other));
    EXPECT_EQ(other.OPCODE, 100000011);
    EXPECT_EQ(other.JYOKENUSE, 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM KENSAKUJYOKEN"), "3");

    // Sorting writes the sort fields only; reading gives the grid column back.
    SysDef.OpCode = 100000010;
    TDataKensakuRec sortOnly;
    // The record is emptied here, and UpdateRecordSortField still leaves the name and operator of
    // the row unchanged. Grid column 3 is stored as code 1, and SelectRecord turns it back into 3.
    box.InitKensakuRec(sortOnly);
    sortOnly.SORTCOL = 3;
    sortOnly.SORTTYPE = 0;
    ASSERT_TRUE(box.UpdateRecordSortField(sortOnly));
    EXPECT_EQ(stored(100000010, 0), "1/2/4/A1/ＡＢＣ商事/11/12.0/コルベル財務12/1/0");
    TDataKensakuRec back;
    ASSERT_TRUE(box.SelectRecord(back));
    EXPECT_EQ(back.SORTCOL, 3);
    EXPECT_EQ(back.DATANAME, "ＡＢＣ商事");
    EXPECT_EQ(back.TANTO, 11);
    // The other operator's row is untouched, because the sort update went to the row of the
    // operator set in SysDef.OpCode.
    EXPECT_EQ(stored(100000011, 0), "0/0/0///0///0/0");

    // Code 9 has no grid column, so reading the row turns it into column 0.
    exec("UPDATE KENSAKUJYOKEN SET SORTCOL=9 WHERE OPCODE=100000010");
    ASSERT_TRUE(box.SelectRecord(back));
    EXPECT_EQ(back.SORTCOL, 0) << "a code outside 1 to 6";
}

TEST_F(KensakuTest, ControlsFromTheConditionsAndBackByOK) {
    TDataListKensakuBox box;
    EXPECT_EQ(box.windowTitle().toStdString(), "検索条件の設定");
    // Seven kinds, because the fixture sets OptionBlind to 0.
    EXPECT_EQ(items(box.cmbDataKbn()).size(), 7u);
    const std::vector<std::string> operators = items(box.cmbTanto());
    ASSERT_GE(operators.size(), 3u);
    EXPECT_EQ(operators[0], "選択なし");
    const std::vector<std::string> versions = items(box.cmbDataVer());
    ASSERT_GE(versions.size(), 2u);
    EXPECT_EQ(versions[0], "選択なし");
    // The code edit takes 8 characters and the name edit 40, matching the longest names stored in
    // the earlier test.
    EXPECT_EQ(box.txtCode()->maxLength(), 8);
    EXPECT_EQ(box.txtListName()->maxLength(), 40);
    // The multiple-choice operator filter stands ready, hidden and unused.
    const auto* tanto2 = box.findChild<TxCheckedComboBox*>("cmbTanto2");
    ASSERT_NE(tanto2, nullptr);
    EXPECT_TRUE(tanto2->isHidden());
    EXPECT_EQ(tanto2->CheckedCount(), 0);

    // The version at combo index 1, the first entry after 選択なし.
    const TDataVersionRec& newest = box.VersionList->Versions[1];
    box.InitKensakuRec(box.Conditions);
    box.Conditions.DATATYPE = 3;
    box.Conditions.CODETYPE = 1;
    box.Conditions.DATACODE = "D0";
    box.Conditions.DATANAME = "デモ";
    box.Conditions.TANTO = 11;
    box.Conditions.SEIHINNAME = newest.Name;
    box.Conditions.JYOKENUSE = 1;
    box.Conditions.SORTCOL = 6;
    // Setup fills the controls from Conditions. The pair 3,1 selects 医療法人, TANTO 11 selects the
    // operator list's index for 11, SEIHINNAME selects the version by its name (index 1), and
    // JYOKENUSE 1 checks cboxYukou.
    box.Setup(1);
    EXPECT_EQ(box.cmbDataKbn()->currentText().toStdString(), "医療法人");
    EXPECT_EQ(box.txtCode()->text().toStdString(), "D0");
    EXPECT_EQ(box.txtListName()->text().toStdString(), "デモ");
    EXPECT_EQ(box.cmbTanto()->currentIndex(), box.OperatorList->IndexOf(11));
    EXPECT_GT(box.cmbTanto()->currentIndex(), 0);
    EXPECT_EQ(box.cmbDataVer()->currentIndex(), 1);
    EXPECT_TRUE(box.cboxYukou()->isChecked());
    // Each hint holds two texts joined by '|'.
    EXPECT_EQ(TBSDI::Hint(box.txtCode()),
              "入力したコードを前方一致（先頭一致）で抽出して表示します。|入力したコード前方一致（先頭一致）で抽出して表示します。");
    EXPECT_EQ(TBSDI::Hint(box.btnCancel()), "データの検索を中止します。| データの検索を中止します。");

    // The operator changes every control and confirms.
    const int result = test::execWith<TDataListKensakuBox>(box, [](TDataListKensakuBox& k) {
        EXPECT_EQ(k.focusWidget(), k.txtCode());
        // Index 6 of the full list is the pair 2,4, which OK reads back as DATATYPE and CODETYPE.
        k.cmbDataKbn()->setCurrentIndex(6);   // 個人(農業)
        k.txtCode()->setText("x9");
        k.txtListName()->setText("ｶﾌﾞ");
        k.cmbTanto()->setCurrentIndex(0);
        k.cmbDataVer()->setCurrentIndex(1);
        k.cboxYukou()->setChecked(false);
        k.btnOK()->click();
    });
    EXPECT_EQ(result, mrOk);
    const TDataKensakuRec& c = box.Conditions;
    EXPECT_EQ(c.DATATYPE, 2);
    EXPECT_EQ(c.CODETYPE, 4);
    EXPECT_EQ(c.DATACODE, "x9");
    EXPECT_EQ(c.DATANAME, "ｶﾌﾞ");
    EXPECT_EQ(c.TANTO, 0);
    // The version is read back as "Major.Minor" of the chosen entry, with DATAVERKIND 0 and
    // SEIHINNAME set to the entry's name.
    EXPECT_EQ(c.DATAVER, std::to_string(newest.Major) + "." + std::to_string(newest.Minor));
    EXPECT_EQ(c.DATAVERKIND, 0);
    EXPECT_EQ(c.SEIHINNAME, newest.Name);
    EXPECT_EQ(c.JYOKENUSE, 0);
    EXPECT_EQ(c.SORTCOL, 6) << "not the dialog's";
    EXPECT_EQ(c.OPCODE, 100000010);
    EXPECT_EQ(value("SELECT COUNT(*) FROM KENSAKUJYOKEN"), "0") << "the caller stores";

    // Its owner keeps it: closing only hides it, and it opens again with what it is given.
    QPointer<TDataListKensakuBox> kept(&box);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kept);
    // Values that match no entry make Setup fall back to index 0 for the operator, version and
    // kind combos.
    box.Conditions.TANTO = 99;   // no longer an operator
    box.Conditions.SEIHINNAME = "どこにもない製品";
    box.Conditions.DATATYPE = 0;
    box.Setup(1);
    EXPECT_EQ(box.cmbTanto()->currentIndex(), 0);
    EXPECT_EQ(box.cmbDataVer()->currentIndex(), 0);
    EXPECT_EQ(box.cmbDataKbn()->currentIndex(), 0);
    // The kind combo is changed and then the dialog is cancelled, so Conditions must keep DATATYPE
    // 0 and TANTO 99.
    const int again = test::execWith<TDataListKensakuBox>(box, [](TDataListKensakuBox& k) {
        k.cmbDataKbn()->setCurrentIndex(1);
        k.btnCancel()->click();
    });
    EXPECT_EQ(again, mrCancel);
    EXPECT_EQ(box.Conditions.DATATYPE, 0) << "cancel keeps the conditions";
    EXPECT_EQ(box.Conditions.TANTO, 99);
}

// F12 acts as OK and Escape as cancel when pressed in the code edit. JYOKENUSE follows the checked
// checkbox only when OK reads the controls back.
TEST_F(KensakuTest, KeysOfTheDialog) {
    struct Case { Qt::Key key; int result; };
    const Case cases[] = {{Qt::Key_F12, mrOk}, {Qt::Key_Escape, mrCancel}};
    for (const Case& c : cases) {
        TDataListKensakuBox box;
        box.InitKensakuRec(box.Conditions);
        box.Setup(1);
        const int result = test::execWith<TDataListKensakuBox>(box, [&](TDataListKensakuBox& k) {
            k.cboxYukou()->setChecked(true);
            QTest::keyClick(k.txtCode(), c.key);
        });
        EXPECT_EQ(result, c.result) << c.key;
        EXPECT_EQ(box.Conditions.JYOKENUSE, c.result == mrOk ? 1 : 0) << c.key;
    }
}

TEST_F(KensakuTest, MedicalKindsLeftOutForTheBlindVariant) {
    // Set before the box is built, since the kind combo is read straight after construction.
    OptionBlind = 1;
    TDataListKensakuBox box;
    EXPECT_EQ(items(box.cmbDataKbn()),
              (std::vector<std::string>{"選択なし", "法人", "個人(一般)", "個人(不動産)", "個人(農業)"}));
    box.InitKensakuRec(box.Conditions);
    box.Conditions.DATATYPE = 2;
    box.Conditions.CODETYPE = 4;
    box.Setup(1);
    // The pair 2,4 sits at index 4 in the five-entry blind list, and OK reads the same pair back.
    EXPECT_EQ(box.cmbDataKbn()->currentIndex(), 4);
    const int result = test::execWith<TDataListKensakuBox>(box, [](TDataListKensakuBox& k) { k.btnOK()->click(); });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(box.Conditions.DATATYPE, 2);
    EXPECT_EQ(box.Conditions.CODETYPE, 4);
}

TEST_F(KensakuTest, TableErrors) {
    TDataListKensakuBox box;
    // The box is built, the table is dropped while disconnected, and the connection is made again,
    // so every statement of the box now fails on the missing table.
    dm->IBDatabaseDEF.disconnect();
    exec("DROP TABLE KENSAKUJYOKEN");
    ASSERT_TRUE(connect(0));

    // Its own transaction: the operator is told, and the answer is False.
    struct Case {
        const char* message;
        std::function<bool(TDataListKensakuBox&, TDataKensakuRec&)> call;
    };
    const Case cases[] = {
        {"検索条件レコードの参照に失敗しました。", [](TDataListKensakuBox& b, TDataKensakuRec& r) { return b.SelectRecord(r); }},
        {"検索条件レコードの更新に失敗しました。", [](TDataListKensakuBox& b, TDataKensakuRec& r) { return b.UpdateRecord(r); }},
        {"検索条件レコードの更新に失敗しました。",
         [](TDataListKensakuBox& b, TDataKensakuRec& r) { return b.UpdateRecordSortField(r); }},
    };
    for (const Case& c : cases) {
        ui->clear();
        // Each failing call shows exactly one box, and the answer queued here closes it.
        ui->answer(mrOk);
        TDataKensakuRec rec;
        box.InitKensakuRec(rec);
        EXPECT_FALSE(c.call(box, rec)) << c.message;
        ASSERT_TRUE(IsOneBox(*ui, {.textContains = c.message})) << c.message;
        EXPECT_FALSE(DM->IBTransactionDEF.active()) << "rolled back";
    }

    // Inside the caller's transaction: nothing is shown, nothing rolled back, and the answer is False.
    ui->clear();
    // With the caller's transaction already active, the methods neither show a box nor end the
    // transaction; they return false without throwing.
    DM->IBTransactionDEF.start();
    for (const Case& c : cases) {
        TDataKensakuRec rec;
        box.InitKensakuRec(rec);
        bool answer = true;
        EXPECT_NO_THROW(answer = c.call(box, rec)) << c.message;
        EXPECT_FALSE(answer) << c.message;
        EXPECT_TRUE(DM->IBTransactionDEF.active()) << c.message;
    }
    EXPECT_TRUE(ui->boxes().empty());
    // The caller's transaction is rolled back here, so no transaction is left active for the
    // fixture's teardown.
    DM->IBTransactionDEF.rollback();
}

} // namespace
} // namespace zr::testcat
