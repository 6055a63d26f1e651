// The data places dialog: its rules as tables (name of the standard place, seeding, keys, moving), and
// the dialog on a real system database through the test server, whose file plug-in makes the place
// folders: seeding, creating, renaming, deleting, moving, a failed save, and the selection dialog's
// place combo box and places button.
#include "catalog_fixture.h"
#include "common/press_key.h"
#include "common/build_dirs.h"
#include "common/one_box.h"

#include "data/uAccRecord.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/z5DataPlaceMan.h"
#include "ui/PerfectGrid.h"
#include "ui/xComboBox.h"
#include "ui/xPlButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// ---- rules ---------------------------------------------------------------------------------------

TEST(DataPlaceRules, StandardPlaceIsNamedAfterADataPathThatFitsTheNameColumn) {
    // Each case pairs a data path with the name the standard place gets: a path that fits the
    // forty-byte limit of the name column is its own name, and one byte more gives the fixed
    // standard name. The multibyte cases check the same limit with characters wider than one byte,
    // where one extra ASCII character flips the result.
    const std::string forty(40, 'a');
    const struct {
        std::string path, name;
    } cases[] = {
        {"/srv/data", "/srv/data"},
        {forty, forty},
        {forty + "b", "標準の場所"},
        {"/srv/" + std::string(10, 'x') + "財務データ" + std::string(15, 'y'),
         "/srv/" + std::string(10, 'x') + "財務データ" + std::string(15, 'y')},                   // 40 bytes
        {"/srv/" + std::string(11, 'x') + "財務データ" + std::string(15, 'y'), "標準の場所"},   // 41 bytes
    };
    // SCOPED_TRACE puts the path into any failure message, so a failing case can be told apart
    // from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dataplace::StandardPlaceName(c.path), c.name);
    }
}

// Seeding derives everything from one data path: the place at index i gets REC i and ORDERKBN i+1.
// Place 0 is named after the path and uses it as its folder. Places 1 to 99 are unnamed and use
// the path with a two-digit suffix, so /srv/data gives /srv/data07 for place 7.
TEST(DataPlaceRules, SeedingGivesAHundredPlacesBesideTheDataPath) {
    const TDataPlaceList l = dataplace::SeedPlaces("/srv/data");
    ASSERT_EQ(l.size(), 100u);
    const struct {
        std::size_t i;
        const char *name, *path;
    } cases[] = {{0, "/srv/data", "/srv/data"}, {1, "", "/srv/data01"}, {7, "", "/srv/data07"}, {99, "", "/srv/data99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        // The chosen indices cover the standard place, a one-digit suffix that must be
        // zero-padded, and the last of the hundred.
        EXPECT_EQ(l[c.i].REC, static_cast<int>(c.i));
        EXPECT_EQ(l[c.i].ORDERKBN, static_cast<int>(c.i) + 1);
        EXPECT_EQ(l[c.i].NAME, c.name);
        EXPECT_EQ(l[c.i].PATH, c.path);
        EXPECT_EQ(l[c.i].Change, dataplace::csUnchanged);
    }
}

// The F-key captions depend on both the place and its row. Place 0 can be renamed but never
// deleted. A named place offers rename and delete. An unnamed place offers only create. Up is off
// on row 0 and Down is off on the last row, so row 99 of 100 loses Down.
TEST(DataPlaceRules, KeysFollowThePlaceAndItsRow) {
    const struct {
        int rec;
        const char* name;
        int row, rows;
        const char *f2, *f3, *f5;
        bool up, down;
    } cases[] = {
        {0, "/srv/data", 0, 100, "F2:", "F3:名称変更", "F5:", false, true},   // never deleted
        {3, "東京事務所", 5, 100, "F2:", "F3:名称変更", "F5:削除", true, true},
        {3, "", 5, 100, "F2:新規作成", "F3:", "F5:", true, true},
        {3, "　 ", 99, 100, "F2:新規作成", "F3:", "F5:", true, false},   // blanks are no name
        {0, "", 0, 1, "F2:新規作成", "F3:", "F5:", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rec) + " " + c.name + " row " + std::to_string(c.row));
        // The name passed in the fourth case is a full-width space followed by an ASCII space, and
        // it must count as no name.
        const dataplace::PlaceKeys k = dataplace::ComputePlaceKeys(c.rec, c.name, c.row, c.rows);
        EXPECT_EQ(k.F2, c.f2);
        EXPECT_EQ(k.F3, c.f3);
        EXPECT_EQ(k.F5, c.f5);
        EXPECT_EQ(k.UpEnabled, c.up);
        EXPECT_EQ(k.DownEnabled, c.down);
    }
    // A caption that is only the key and its colon is bare, so that key does nothing. An empty
    // caption or a label without a key prefix is not bare.
    for (const char* bare : {"F2:", "F5:"})
        EXPECT_TRUE(dataplace::IsBareKeyCaption(bare)) << bare;
    for (const char* live : {"F2:新規作成", "上へ", ""})
        EXPECT_FALSE(dataplace::IsBareKeyCaption(live)) << live;
}

// The hint quotes the standard folder exactly as given, with forward slashes, followed by CR LF
// and the labels of the move buttons. It must hold neither the half-width katakana term nor any
// backslash, whatever the folder looks like.
TEST(DataPlaceRules, GridHintNamesTheStandardFolderAsTheServerWritesIt) {
    for (const char* folder : {"/srv/zarumi/data", "/home/kaikei/Data"}) {
        SCOPED_TRACE(folder);
        const std::string hint = dataplace::GridHint(folder);
        EXPECT_NE(hint.find("（例外：\"" + std::string(folder) + "\"行の削除は禁止）\r\n[上へ][下へ]"), std::string::npos)
            << hint;
        EXPECT_EQ(hint.rfind("データ管理フォルダの情報を管理します。|[F2]で新規作成、", 0), 0u);
        EXPECT_EQ(hint.find("ﾄﾞﾗｲﾌﾞ"), std::string::npos);
        EXPECT_EQ(hint.find('\\'), std::string::npos);
    }
}

// The seeded list is cut to four places so that the row vector and the list match.
TEST(DataPlaceRules, MovingRenumbersOnlyThePlacesWhoseRowChanged) {
    TDataPlaceList l = dataplace::SeedPlaces("/d");
    l.resize(4);
    std::vector<std::size_t> rows{0, 1, 2, 3};
    // MoveRow refuses a move past either end and leaves the rows untouched.
    EXPECT_FALSE(dataplace::MoveRow(rows, 0, -1)) << "the first row cannot go up";
    EXPECT_FALSE(dataplace::MoveRow(rows, 3, +1)) << "the last row cannot go down";
    // Moving row 2 up swaps entries 1 and 2 of the row-to-place vector, which gives {0, 2, 1, 3}.
    ASSERT_TRUE(dataplace::MoveRow(rows, 2, -1));
    EXPECT_EQ(rows, (std::vector<std::size_t>{0, 2, 1, 3}));
    l[1].Change = dataplace::csCreated;
    // Renumber returns only the list indices whose row changed, in row order. Place 2 now sits on
    // row 1 and gets ORDERKBN 2, and place 1 sits on row 2 and gets ORDERKBN 3. Places 0 and 3
    // keep their numbers and their unchanged state.
    EXPECT_EQ(dataplace::Renumber(l, rows), (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(l[2].ORDERKBN, 2);
    EXPECT_EQ(l[1].ORDERKBN, 3);
    EXPECT_EQ(l[2].Change, dataplace::csChanged);
    EXPECT_EQ(l[1].Change, dataplace::csCreated) << "a place still to be created stays so";
    EXPECT_EQ(l[0].Change, dataplace::csUnchanged);
    EXPECT_EQ(l[3].Change, dataplace::csUnchanged);
    std::vector<std::size_t> one{0};
    // With a single row there is nowhere to move in either direction.
    EXPECT_FALSE(dataplace::MoveRow(one, 0, +1));
}

// ---- on the system database ---------------------------------------------------------------------

// A folder inside the test server's data area, where its file plug-in may make folders.
std::string serverDataArea() {
    // The test server's environment file is read line by line, and the text after the 18-character
    // ZR_FB_SERVER_DATA= prefix is returned. A missing file or a missing line gives an empty
    // string, which SetUp turns into a fatal failure.
    std::ifstream in(ZR_BINARY_DIR + "/fbserver.env");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("ZR_FB_SERVER_DATA=", 0) == 0)
            return line.substr(18);
    return {};
}

// Every test gets its own folder inside the server's data area. The folder is named after the
// process id and the fixture's address, so concurrent runs do not collide. The data path is
// base/data, so the seeded folders base/data01 to base/data99 also fall inside base and are
// removed together with it.
class DataPlaceBoxTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // If the base fixture has already failed fatally, nothing more is set up.
        if (HasFatalFailure())
            return;
        const std::string area = serverDataArea();
        ASSERT_FALSE(area.empty()) << "no Firebird test server: run the tests through tools/test.sh";
        base = area + "/places-" + std::to_string(::getpid()) + "-" +
               std::to_string(reinterpret_cast<std::uintptr_t>(this));
        // The data folder exists before any test runs, because the standard place's folder is
        // expected to be there.
        fs::create_directories(base + "/data");
        dataPath = base + "/data";
    }
    void TearDown() override {
        // The dialog is destroyed before its folders are removed and before the base fixture's
        // teardown runs.
        box.reset();
        // The error_code overload keeps remove_all from throwing during teardown. base stays empty
        // when SetUp stopped before choosing it.
        std::error_code ec;
        if (!base.empty())
            fs::remove_all(base, ec);
        CatalogTest::TearDown();
    }

    // Connected as a client, the place table empty and the data path in the server's data area.
    void freshPlaces() {
        // Catalogue rows are deleted before the places. The system directory then becomes the
        // standard place's path, and every seeded folder is derived from it.
        ASSERT_TRUE(connect(1));
        exec("DELETE FROM DATALIST_EX");
        exec("DELETE FROM DATAPLACEMAN");
        SysDef.SysDir = dataPath;
    }
    // freshPlaces, then the table seeded by a first load.
    void seeded() {
        freshPlaces();
        // A throwaway dialog's LoadPlaces finds the table empty and seeds it. The seeded rows stay
        // in the database after the dialog goes out of scope.
        TDataPlaceBox first;
        ASSERT_TRUE(first.LoadPlaces(false));
    }
    TDataPlaceBox& open() {
        // Any earlier dialog is destroyed when the pointer is replaced. Processing events after
        // show lets the grid be filled and sized before the test reads it.
        box = std::make_unique<TDataPlaceBox>();
        box->Setup(1);
        box->show();
        QCoreApplication::processEvents();
        return *box;
    }
    TPerfectGrid& grid() { return *box->grid(); }
    // Rows and RECs part once places have been moved, so the place's row is searched for. A REC
    // that is not in the grid fails the test rather than leaving the cursor where it was.
    void current(int rec) {
        for (int r = 0; r < grid().Rows(); ++r)
            if (box->PlaceOfRow(r)->REC == rec) {
                grid().SetCurCell(r, 0);
                return;
            }
        ADD_FAILURE() << "no row of place " << rec;
    }
    std::string place(int rec) {
        // The stored place comes back as one string of the form ORDERKBN|NAME|PATH, and an unnamed
        // place shows as two bars in a row.
        return value("SELECT ORDERKBN || '|' || NAME || '|' || PATH FROM DATAPLACEMAN WHERE REC=" + std::to_string(rec));
    }
    int catalogueRows(int rec) {
        // Counts the catalogue rows that belong to one place.
        return std::stoi(value("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=" + std::to_string(rec)));
    }
    // Gives the text now shown on F-key button n.
    std::string caption(int n) { return box->key(n)->CaptionA.Caption(); }

    std::string base, dataPath;
    std::unique_ptr<TDataPlaceBox> box;
};

// The first open finds the table empty and seeds it, so the hundred rows come from the dialog
// itself and not from a prior load.
TEST_F(DataPlaceBoxTest, FirstUseSeedsAHundredPlacesAndShowsThem) {
    freshPlaces();
    SysDef.DataPlace = 0;
    open();
    EXPECT_EQ(value("SELECT COUNT(*) || '|' || MIN(REC) || '|' || MAX(REC) FROM DATAPLACEMAN"), "100|0|99");
    // Every seeded place has ORDERKBN equal to REC plus one, so the first display order is REC
    // order.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN<>REC+1"), "0");
    EXPECT_EQ(place(0), "1|" + dataplace::StandardPlaceName(dataPath) + "|" + dataPath);
    EXPECT_EQ(place(1), "2||" + dataPath + "01");
    EXPECT_EQ(place(99), "100||" + dataPath + "99");
    ASSERT_EQ(grid().Rows(), 100);
    // The row header holds REC but has zero width, while column 0 shows ORDERKBN. That is why row
    // 7 reads 8.
    EXPECT_EQ(grid().CellValue(42, -1), 42) << "the row header holds REC";
    EXPECT_EQ(grid().ColWidth(-1), 0);
    const std::pair<const char*, int> headers[] = {{"No", 40}, {"名称", 230}, {"フォルダパス", 230}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grid().HeaderText(c), headers[c].first);
        EXPECT_EQ(grid().ColWidth(c), headers[c].second);
    }
    EXPECT_EQ(grid().CellText(7, 0), "8");
    // The hint names the standard place by its own folder; a folder too long for its column keeps
    // its end, where the places differ.
    EXPECT_NE(TBSDI::Hint(&grid()).find("（例外：\"" + dataPath + "\"行の削除は禁止）"), std::string::npos)
        << TBSDI::Hint(&grid());
    // Two paths that differ only in their last two characters must still elide differently at the
    // folder column's width. This proves the grid's elide mode keeps the end of the text.
    const QFontMetrics metrics(grid().font());
    const QString longer = QString::fromStdString("/srv/zarumi-rendo/kaikei/jimusho/honten/data/place") + "%1";
    EXPECT_NE(metrics.elidedText(longer.arg("01"), grid().textElideMode(), grid().ColWidth(2)),
              metrics.elidedText(longer.arg("02"), grid().textElideMode(), grid().ColWidth(2)));
    EXPECT_EQ(grid().CellText(7, 2), dataPath + "07");
    EXPECT_EQ(box->windowTitle().toStdString(), "データの場所の設定");

    // A data path of exactly 40 bytes names place 0, one byte more does not.
    for (const auto& [path, name] : {std::pair<std::string, std::string>{"/" + std::string(39, 'p'), "/" + std::string(39, 'p')},
                                     {"/" + std::string(40, 'p'), "標準の場所"}}) {
        // The table is emptied each time so that LoadPlaces seeds again from the new system
        // directory.
        exec("DELETE FROM DATAPLACEMAN");
        SysDef.SysDir = path;
        TDataPlaceBox b;
        ASSERT_TRUE(b.LoadPlaces(false));
        EXPECT_EQ(place(0), "1|" + name + "|" + path);
    }
    // Seeding and showing must not have raised a single message box.
    EXPECT_TRUE(ui->boxes().empty());
}

// Place 5 is given a name so that the cases cover a named place that can be deleted next to the
// unnamed place 6.
TEST_F(DataPlaceBoxTest, CurrentPlaceAndItsKeys) {
    seeded();
    exec("UPDATE DATAPLACEMAN SET NAME='大阪' WHERE REC=5");
    const struct {
        int dataPlace, row;
        const char *f2, *f3, *f5;
        bool up, down;
    } cases[] = {{0, 0, "F2:", "F3:名称変更", "F5:", false, true},
                 {5, 5, "F2:", "F3:名称変更", "F5:削除", true, true},
                 {6, 6, "F2:新規作成", "F3:", "F5:", true, true},
                 {99, 99, "F2:新規作成", "F3:", "F5:", true, false},
                 {500, 0, "F2:", "F3:名称変更", "F5:", false, true}};   // unknown: row 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataPlace);
        SysDef.DataPlace = c.dataPlace;
        // Each open replaces the previous dialog, so the current row comes from SysDef.DataPlace
        // alone. Keys 6 and 7 are the Up and Down buttons.
        open();
        EXPECT_EQ(grid().CurRow(), c.row);
        EXPECT_EQ(caption(2), c.f2);
        EXPECT_EQ(caption(3), c.f3);
        EXPECT_EQ(caption(5), c.f5);
        EXPECT_EQ(box->key(6)->isEnabled(), c.up);
        EXPECT_EQ(box->key(7)->isEnabled(), c.down);
    }

    // Keys that do nothing here, and a button whose caption is the bare key.
    SysDef.DataPlace = 6;
    open();
    const std::string before = value("SELECT LIST(REC || ':' || ORDERKBN || ':' || NAME, ',') FROM DATAPLACEMAN");
    for (Qt::Key k : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F4, Qt::Key_F8, Qt::Key_F12, Qt::Key_Return, Qt::Key_F3, Qt::Key_F5})
        QTest::keyClick(&grid(), k);
    // The handlers are also called directly, so a bare caption is refused inside the handler
    // itself and not just by the key binding.
    grid().OnDblClick();
    box->F5Click();
    box->F3Click();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(grid().CurRow(), 6);
    EXPECT_EQ(value("SELECT LIST(REC || ':' || ORDERKBN || ':' || NAME, ',') FROM DATAPLACEMAN"), before);
    EXPECT_TRUE(ui->boxes().empty());
}

// Place 3 is unnamed after seeding, so F2 creates it.
TEST_F(DataPlaceBoxTest, CreatingMakesTheFolderNamesThePlaceAndFillsItsCatalogue) {
    freshPlaces();
    SysDef.DataPlace = 3;
    open();
    // Blanks only: nothing is stored.
    ui->answerInput("　 ").answer(mrOk);
    QTest::keyClick(&grid(), Qt::Key_F2);
    // Two boxes are recorded: the name input and the blank-name message. Nothing is stored and no
    // folder is made.
    ASSERT_EQ(ui->boxes().size(), 2u);
    const RecordedBox& in = ui->boxes()[0];
    EXPECT_EQ(in.kind, BoxKind::InputDialog);
    EXPECT_EQ(in.inputDialog.CaptionText, "新規作成");
    EXPECT_EQ(in.inputDialog.MessageText, "新しく作成するデータ管理フォルダの名称を入力して下さい。");
    EXPECT_EQ(in.inputDialog.ValueText, "");
    EXPECT_EQ(in.inputDialog.HintText, "新しく作成するデータ管理フォルダの名称を入力します。");
    EXPECT_EQ(in.inputDialog.MaxLen, 20);
    EXPECT_EQ(ui->boxes()[1].text, "名称が入力されていません。");
    EXPECT_EQ(place(3), "4||" + dataPath + "03");
    EXPECT_FALSE(fs::exists(dataPath + "03"));

    // Cancelled: nothing.
    ui->clear();
    // A cancelled input records only the input box.
    ui->cancel();
    box->key(2)->Click();
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(place(3), "4||" + dataPath + "03");

    ui->clear();
    ui->answerInput("東京事務所");
    box->key(2)->Click();
    // On success nothing but the input is shown. The folder is made and the name is stored. The
    // place gets 120 catalogue rows with REC 1 to 120, all in group 10000, and each one's PASNAME
    // is the place folder plus a four-digit number.
    EXPECT_EQ(ui->boxes().size(), 1u) << "only the input";
    EXPECT_TRUE(fs::is_directory(dataPath + "03"));
    EXPECT_EQ(place(3), "4|東京事務所|" + dataPath + "03");
    EXPECT_EQ(catalogueRows(3), 120);
    EXPECT_EQ(value("SELECT MIN(REC) || '|' || MAX(REC) || '|' || MIN(GROUPID) || '|' || MAX(GROUPID) FROM DATALIST_EX WHERE DATAPLACEREC=3"),
              "1|120|10000|10000");
    EXPECT_EQ(value("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=1"), dataPath + "03/0001");
    EXPECT_EQ(value("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=120"), dataPath + "03/0120");
    EXPECT_EQ(grid().CellText(3, 1), "東京事務所");
    EXPECT_EQ(caption(3), "F3:名称変更");
    EXPECT_EQ(caption(5), "F5:削除");
    // After a successful save the in-memory place goes back to unchanged.
    EXPECT_EQ(box->DataPlaceList[3].Change, dataplace::csUnchanged);

    // A folder already there: said, and the place is still named and filled.
    fs::create_directories(dataPath + "04");
    current(4);
    ui->clear();
    ui->answerInput("名古屋").answer(mrOk);
    box->key(2)->Click();
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].text, "既にデータサーバーにフォルダが作成されています。");
    EXPECT_EQ(place(4), "5|名古屋|" + dataPath + "04");
    EXPECT_EQ(catalogueRows(4), 120);

    // A folder the server may not make: the server's refusals of the test and of the folder, then the
    // dialog's own word; nothing stored.
    const std::string outside = root + "/elsewhere07";
    exec("UPDATE DATAPLACEMAN SET PATH='" + outside + "' WHERE REC=7");
    open();
    current(7);
    ui->clear();
    ui->answerInput("福岡").answer(mrOk).answer(mrOk).answer(mrOk);
    box->key(2)->Click();
    // The boxes come in this order: the input, an error box, the server's MKDIR failure, and then
    // the dialog's own failure message. The place stays unnamed with no catalogue, and no folder
    // appears.
    ASSERT_EQ(ui->boxes().size(), 4u);
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
    EXPECT_NE(ui->boxes()[2].text.find("サーバーへのファイル操作(MKDIR)に失敗しました。"), std::string::npos);
    EXPECT_EQ(ui->boxes()[3].text, "データサーバーへフォルダの作成に失敗しました。");
    EXPECT_EQ(place(7), "8||" + outside);
    EXPECT_EQ(catalogueRows(7), 0);
    EXPECT_FALSE(fs::exists(outside));
    ui->clear();
}

TEST_F(DataPlaceBoxTest, RenamingKeepsTheCatalogue) {
    freshPlaces();
    SysDef.DataPlace = 3;
    open();
    // Place 3 is created first, so that rename applies to a place that has a catalogue.
    ui->answerInput("東京事務所");
    box->key(2)->Click();
    // A marker in one catalogue row shows that renaming leaves the existing rows alone instead of
    // rebuilding them.
    exec("UPDATE DATALIST_EX SET ENTTEXT='残す' WHERE DATAPLACEREC=3 AND REC=2");
    ui->clear();
    ui->answerInput("東京本社");
    QTest::keyClick(&grid(), Qt::Key_F3);
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(ui->boxes()[0].inputDialog.CaptionText, "名称の変更");
    EXPECT_EQ(ui->boxes()[0].inputDialog.MessageText, "データ管理フォルダの名称を入力して下さい。");
    // The rename input starts with the current name. Its limit is the same 20 as for creation.
    EXPECT_EQ(ui->boxes()[0].inputDialog.ValueText, "東京事務所");
    EXPECT_EQ(ui->boxes()[0].inputDialog.HintText, "データ管理フォルダの管理名称を変更します。");
    EXPECT_EQ(ui->boxes()[0].inputDialog.MaxLen, 20);
    EXPECT_EQ(place(3), "4|東京本社|" + dataPath + "03");
    EXPECT_EQ(catalogueRows(3), 120);
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=2"), "残す");

    ui->clear();
    // Two ASCII spaces are refused just like the full-width blank on creation, and the stored name
    // stays.
    ui->answerInput("  ").answer(mrOk);
    box->key(3)->Click();
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].text, "名称が入力されていません。");
    EXPECT_EQ(place(3), "4|東京本社|" + dataPath + "03");
}

TEST_F(DataPlaceBoxTest, DeletingRefusesAPlaceWithDataAndOtherwiseEmptiesIt) {
    freshPlaces();
    SysDef.DataPlace = 3;
    open();
    // Place 3 is created so that it has a name, a folder and 120 catalogue rows.
    ui->answerInput("東京事務所");
    box->key(2)->Click();

    // A data folder below one of its rows: refused with the two lines.
    fs::create_directories(dataPath + "03/0007");
    ui->clear();
    ui->answer(mrOk);
    QTest::keyClick(&grid(), Qt::Key_F5);
    ASSERT_TRUE(IsOneBox(*ui, {.text = "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                                       "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。"}));
    EXPECT_EQ(catalogueRows(3), 120);
    fs::remove(dataPath + "03/0007");

    // Cancelled: nothing.
    ui->clear();
    // Cancelling the confirmation leaves the place named.
    ui->answer(mrCancel);
    box->key(5)->Click();
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox2, .text = "[東京事務所]を削除します。よろしいですか？"}));
    EXPECT_EQ(place(3), "4|東京事務所|" + dataPath + "03");

    ui->clear();
    ui->answer(mrOk);
    box->key(5)->Click();
    // A confirmed delete clears the name and the catalogue but keeps the folder. The row then
    // offers create again and its F5 is bare.
    EXPECT_EQ(place(3), "4||" + dataPath + "03");
    EXPECT_EQ(catalogueRows(3), 0);
    EXPECT_TRUE(fs::is_directory(dataPath + "03")) << "the folder stays";
    EXPECT_EQ(grid().CellText(3, 1), "");
    EXPECT_EQ(caption(2), "F2:新規作成");
    EXPECT_EQ(caption(5), "F5:");

    // A check that fails on the database counts as data.
    EXPECT_EQ(box->HasDataFolders(8), 0);
    DM->IBDatabaseDEF.disconnect();
    EXPECT_EQ(box->HasDataFolders(8), 1);
}

TEST_F(DataPlaceBoxTest, MovingSavesTheNewOrderAndNamesFollowIt) {
    seeded();
    // Places 2 and 3 are named, so the swap can be followed through the names and so the selection
    // list below has three entries.
    exec("UPDATE DATAPLACEMAN SET NAME='札幌' WHERE REC=2");
    exec("UPDATE DATAPLACEMAN SET NAME='仙台' WHERE REC=3");
    SysDef.DataPlace = 3;
    open();
    box->key(6)->Click();   // 上へ
    EXPECT_EQ(grid().CurRow(), 2);
    // After Up, place 3 sits on row 2. The number shown is its new ORDERKBN of 3, and the hidden
    // header still holds REC 3.
    EXPECT_EQ(box->PlaceOfRow(2)->REC, 3);
    EXPECT_EQ(grid().CellText(2, 0), "3");
    EXPECT_EQ(grid().CellText(2, 1), "仙台");
    EXPECT_EQ(grid().CellText(3, 1), "札幌");
    EXPECT_EQ(grid().CellValue(2, -1), 3);
    // Only the two places that traded rows were saved: REC 2 moves to order 4, REC 3 to order 3,
    // and RECs 1 and 4 keep 2 and 5.
    EXPECT_EQ(value("SELECT LIST(REC || ':' || ORDERKBN, ',') FROM (SELECT REC, ORDERKBN FROM DATAPLACEMAN WHERE REC IN (1,2,3,4) ORDER BY REC)"),
              "1:2,2:4,3:3,4:5");
    // Up to the first row: 上へ off there.
    box->key(6)->Click();
    box->key(6)->Click();
    EXPECT_EQ(grid().CurRow(), 0);
    EXPECT_FALSE(box->key(6)->isEnabled());
    box->key(6)->Click();
    EXPECT_EQ(grid().CurRow(), 0);
    EXPECT_EQ(value("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=3"), "1");

    // The selection dialog's view: named places in display order, each followed by CR.
    TDataPlaceBox reader;
    // A new dialog reads the stored order back. Only named places are listed, by ORDERKBN: 仙台 at
    // order 1, the standard place at 2, and 札幌 at 4. Indices into this list map to RECs, and
    // anything out of range gives -1.
    EXPECT_EQ(reader.GetPlaceNames(), "仙台\r" + dataplace::StandardPlaceName(dataPath) + "\r札幌\r");
    EXPECT_EQ(reader.GetPlaceRec(0), 3);
    EXPECT_EQ(reader.GetPlaceRec(2), 2);
    EXPECT_EQ(reader.GetPlaceRec(3), -1);
    EXPECT_EQ(reader.GetPlaceRec(-1), -1);
    EXPECT_EQ(reader.GetPlacePath(1), dataPath);
    EXPECT_EQ(reader.GetPlacePath(3), "");
    EXPECT_EQ(reader.IndexOfPlace(2), 2);
    EXPECT_EQ(reader.IndexOfPlace(4), -1) << "unnamed places are not listed";
    // Place 3 has a name and gives its folder. Place 4 is unnamed and gives an empty path, even
    // though a folder path is stored for it.
    EXPECT_EQ(reader.GetPathOfRec(3), dataPath + "03");
    EXPECT_EQ(reader.GetPathOfRec(4), "");
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(DataPlaceBoxTest, AFailedSaveIsRolledBackShownAndTheStoredStateShownAgain) {
    seeded();
    exec("UPDATE DATAPLACEMAN SET NAME='仙台' WHERE REC=3");
    // The trigger makes the database refuse one particular name on update. Only the save fails,
    // and the dialog's own checks all pass.
    exec("CREATE EXCEPTION E_PLACE_REFUSED 'place table refused'");
    exec("CREATE TRIGGER T_PLACE_REFUSED FOR DATAPLACEMAN BEFORE UPDATE AS BEGIN "
         "IF (NEW.NAME = '拒否') THEN EXCEPTION E_PLACE_REFUSED; END");
    SysDef.DataPlace = 3;
    open();
    ui->answerInput("拒否").answer(mrOk);
    box->key(3)->Click();
    // The input and one error box that carries the database's exception text are recorded. The
    // dialog then shows the stored name again on the same row, with nothing marked changed and no
    // transaction left open.
    ASSERT_EQ(ui->boxes().size(), 2u);
    EXPECT_EQ(ui->boxes()[1].type, MsgDlgType::Error);
    EXPECT_NE(ui->boxes()[1].text.find("place table refused"), std::string::npos) << ui->boxes()[1].text;
    EXPECT_EQ(place(3), "4|仙台|" + dataPath + "03");
    EXPECT_EQ(grid().CellText(3, 1), "仙台") << "the grid shows what is stored";
    EXPECT_EQ(grid().CurRow(), 3);
    EXPECT_EQ(box->DataPlaceList[3].Change, dataplace::csUnchanged);
    EXPECT_FALSE(DM->IBTransactionDEF.active()) << "nothing left open";

    // A move whose save fails: the order is that of the table again.
    exec("RECREATE TRIGGER T_PLACE_REFUSED FOR DATAPLACEMAN BEFORE UPDATE AS BEGIN "
         "IF (NEW.ORDERKBN <> OLD.ORDERKBN) THEN EXCEPTION E_PLACE_REFUSED; END");
    ui->clear();
    // The single scripted OK answers the error box for the refused move.
    ui->answer(mrOk);
    box->key(7)->Click();
    ASSERT_EQ(ui->boxes().size(), 1u);
    EXPECT_EQ(box->PlaceOfRow(3)->REC, 3);
    EXPECT_EQ(grid().CellText(3, 1), "仙台");
    EXPECT_EQ(value("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=3"), "4");
    // The trigger and the exception are removed, so the schema is as it was for later tests.
    exec("DROP TRIGGER T_PLACE_REFUSED");
    exec("DROP EXCEPTION E_PLACE_REFUSED");
}

// ---- the selection dialog's places commands -------------------------------------------------------

// The places dialog as the selection dialog makes it, with what the operator does in it scripted.
class ScriptedPlaceBox : public TDataPlaceBox {
public:
    // These members are static, so the lambda a test sets is seen by every instance the factory
    // makes. shown counts how often the selection dialog opened the places dialog.
    static inline std::function<int(TDataPlaceBox&)> script;
    static inline int shown = 0;
    // Instead of a modal loop, the dialog is shown and the script acts on it. The script's return
    // value is the dialog's result, and with no script it ends as if cancelled.
    std::int32_t Execute() override {
        ++shown;
        show();
        QCoreApplication::processEvents();
        const int answer = script ? script(*this) : mrCancel;
        hide();
        return answer;
    }
};

// The selection dialog obtains its places dialog from the IDataPlaceBox maker. Registering this
// scoped maker makes it build a ScriptedPlaceBox instead.
class SentakuPlacesTest : public DataPlaceBoxTest {
protected:
    void SetUp() override {
        DataPlaceBoxTest::SetUp();
        if (HasFatalFailure())
            return;
        ScriptedPlaceBox::script = nullptr;
        ScriptedPlaceBox::shown = 0;
        places = std::make_unique<ScopedService<Maker<IDataPlaceBox>>>(
            makerFn<IDataPlaceBox>([] { return new ScriptedPlaceBox; }));
    }
    void TearDown() override {
        // The selection dialog is destroyed before its maker is unregistered. The script is
        // cleared because it captures this fixture.
        sentaku.reset();
        places.reset();
        ScriptedPlaceBox::script = nullptr;
        DataPlaceBoxTest::TearDown();
    }
    TDataSentakuBox& openSentaku() {
        sentaku = std::make_unique<TDataSentakuBox>();
        // Processing type 0 is prepared and the window is made active with the grid focused, so
        // focus and Tab checks start from the grid.
        sentaku->SetParams({"SyoriType=0"});
        sentaku->PrepareSyoriType(true);
        sentaku->show();
        sentaku->activateWindow();
        QApplication::setActiveWindow(sentaku.get());
        sentaku->PerfectGrid1->setFocus();
        QCoreApplication::processEvents();
        return *sentaku;
    }
    // Place 3, "東京事務所", added in the places dialog; the operator's place is the standard one again.
    void addTokyoPlace() {
        {
            SysDef.DataPlace = 3;
            TDataPlaceBox b;
            b.Setup(1);
            ui->answerInput("東京事務所");
            b.F2Click();
        }
        SysDef.DataPlace = 0;
    }
    std::vector<std::string> comboItems() {
        // Lists the place combo's items in order.
        std::vector<std::string> out;
        for (int i = 0; i < sentaku->cmbDataMan->count(); ++i)
            out.push_back(sentaku->cmbDataMan->itemText(i).toStdString());
        return out;
    }
    // The operator picks an item and stays in the box.
    void choose(int index) {
        // The window manager gives the dialog back its activation when the places dialog closes.
        sentaku->activateWindow();
        QApplication::setActiveWindow(sentaku.get());
        sentaku->cmbDataMan->setFocus();
        QCoreApplication::processEvents();
        sentaku->cmbDataMan->setCurrentIndex(index);
        emit sentaku->cmbDataMan->activated(index);
    }
    void tabOut() {
        QTest::keyClick(sentaku->cmbDataMan, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // In the places dialog: the place's row current, F5, confirmed.
    static int deletePlace(TDataPlaceBox& b, int rec, ScriptedUiService& ui) {
        for (int r = 0; r < b.grid()->Rows(); ++r)
            if (b.PlaceOfRow(r)->REC == rec)
                b.grid()->SetCurCell(r, 0);
        ui.answer(mrOk);
        b.F5Click();
        return 0;
    }

    std::unique_ptr<ScopedService<Maker<IDataPlaceBox>>> places;
    std::unique_ptr<TDataSentakuBox> sentaku;
};

TEST_F(SentakuPlacesTest, ChoosingAPlaceLocksTheListUntilTheBoxIsLeftAndTheDialogRefillsIt) {
    seeded();
    // ORDERKBN 0 puts 札幌 ahead of the standard place at 1 and the Tokyo place at 4. The standard
    // place is therefore item 1 and is the current one, since DataPlace is 0.
    exec("UPDATE DATAPLACEMAN SET NAME='札幌', ORDERKBN=0 WHERE REC=2");   // shown first
    addTokyoPlace();
    const std::string standard = dataplace::StandardPlaceName(dataPath);
    openSentaku();
    EXPECT_EQ(comboItems(), (std::vector<std::string>{"札幌", standard, "東京事務所"}));
    EXPECT_EQ(sentaku->cmbDataMan->currentIndex(), 1);
    const int standardRows = sentaku->PerfectGrid1->Rows();
    ASSERT_GT(standardRows, 0);
    // While the chosen place is loaded, the places button takes focus only by click.
    EXPECT_EQ(sentaku->btnDataMan->focusPolicy(), Qt::ClickFocus) << "no tab stop";

    // Chosen, not left: the list stays as it was and cannot be used.
    choose(2);
    EXPECT_FALSE(sentaku->PerfectGrid1->isEnabled());
    EXPECT_FALSE(sentaku->btnSearch->isEnabled());
    EXPECT_FALSE(sentaku->btnSearchCancel->isEnabled());
    EXPECT_EQ(sentaku->FKey(8)->CaptionA.Caption(), "F8:");
    EXPECT_EQ(sentaku->F12->CaptionA.Caption(), "F12:");
    EXPECT_EQ(sentaku->DataPlaceNo, 0);
    EXPECT_EQ(sentaku->PerfectGrid1->Rows(), standardRows);
    EXPECT_EQ(sentaku->btnDataMan->focusPolicy(), Qt::StrongFocus);

    // Left with Tab: the place's 120 empty rows, the grid focused.
    tabOut();
    EXPECT_EQ(sentaku->DataPlaceNo, 3);
    EXPECT_EQ(sentaku->DataPlacePath, dataPath + "03");
    EXPECT_TRUE(sentaku->PerfectGrid1->isEnabled());
    EXPECT_TRUE(sentaku->btnSearch->isEnabled());
    EXPECT_EQ(sentaku->PerfectGrid1->Rows(), 120);
    EXPECT_EQ(sentaku->DataList.size(), 120u);
    EXPECT_EQ(QApplication::focusWidget(), sentaku->PerfectGrid1);
    EXPECT_EQ(sentaku->btnDataMan->focusPolicy(), Qt::ClickFocus);
    EXPECT_NE(sentaku->F12->CaptionA.Caption(), "F12:");

    // 設定: the chosen place is deleted there and the dialog left with Esc: back to place 0.
    ScriptedPlaceBox::script = [this](TDataPlaceBox& b) {
        deletePlace(b, 3, *ui);
        return int(mrCancel);
    };
    sentaku->btnDataMan->click();
    EXPECT_EQ(ScriptedPlaceBox::shown, 1);
    EXPECT_EQ(comboItems(), (std::vector<std::string>{"札幌", standard}));
    EXPECT_EQ(sentaku->cmbDataMan->currentIndex(), 1);
    EXPECT_EQ(sentaku->DataPlaceNo, 0);
    EXPECT_EQ(sentaku->DataPlacePath, dataPath);
    EXPECT_EQ(sentaku->PerfectGrid1->Rows(), standardRows) << "reloaded from the standard place";
    EXPECT_TRUE(sentaku->PerfectGrid1->isEnabled());
    EXPECT_EQ(catalogueRows(3), 0);

    // 札幌 has no catalogue rows: an empty list, no message.
    ui->clear();
    choose(0);
    tabOut();
    EXPECT_EQ(sentaku->DataPlaceNo, 2);
    EXPECT_EQ(sentaku->PerfectGrid1->Rows(), 0);
    EXPECT_TRUE(ui->boxes().empty());
    // F12 there says why nothing is chosen.
    ui->answer(mrOk);
    test::pressKey(*sentaku, "F12");
    EXPECT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Information,
                               .text = "この場所にはデータがありません。他の場所を選んで下さい。"}));
    EXPECT_TRUE(sentaku->isVisible());

    // Deleted there and left with 閉じる: the same fall-back.
    ScriptedPlaceBox::script = [this](TDataPlaceBox& b) {
        deletePlace(b, 2, *ui);
        return int(mrOk);
    };
    sentaku->btnDataMan->click();
    EXPECT_EQ(comboItems(), (std::vector<std::string>{standard}));
    EXPECT_EQ(sentaku->DataPlaceNo, 0);
    EXPECT_EQ(sentaku->PerfectGrid1->Rows(), standardRows);

    // Nothing changed there: the place stays chosen and the list is not reloaded.
    ScriptedPlaceBox::script = [](TDataPlaceBox&) { return int(mrCancel); };
    sentaku->PerfectGrid1->SetCurCell(3, 0);
    sentaku->btnDataMan->click();
    EXPECT_EQ(sentaku->PerfectGrid1->CurRow(), 3);
    EXPECT_EQ(ScriptedPlaceBox::shown, 3);
}

// The keyboard alone in the server's selection: Tab reaches the place box and the upper buttons; the
// places button is a stop only while a place chosen with the arrow keys waits to be loaded, and Tab out
// of the box loads it.
TEST_F(SentakuPlacesTest, TheKeyboardReachesThePlaceBoxAndLoadsAChosenPlace) {
    // After seeding and adding the Tokyo place, the combo holds two items: the standard place and
    // the Tokyo place.
    seeded();
    addTokyoPlace();
    openSentaku();
    ASSERT_EQ(sentaku->cmbDataMan->count(), 2);
    // Presses Tab sixteen times from whatever has the focus and records each widget reached by
    // object name, or "(none)" when nothing has the focus.
    auto tabStops = [this] {
        std::vector<std::string> names;
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            names.push_back(now ? now->objectName().toStdString() : std::string("(none)"));
        }
        return names;
    };
    auto has = [](const std::vector<std::string>& stops, const std::string& name) {
        return std::find(stops.begin(), stops.end(), name) != stops.end();
    };
    const auto stops = tabStops();
    for (const char* name : {"cmbDataMan", "btnDataInfo", "btnListUpdate", "btnSearch", "PerfectGrid1"})
        EXPECT_TRUE(has(stops, name)) << name;
    EXPECT_FALSE(has(stops, "btnDataMan")) << "no stop while the chosen place is loaded";

    // To the box by Tab, the other place with an arrow key: the list waits, 設定 is the next stop.
    sentaku->PerfectGrid1->setFocus();
    // Tabs from the grid until the combo has the focus, giving up after sixteen presses.
    for (int i = 0; i < 16 && QApplication::focusWidget() != sentaku->cmbDataMan; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sentaku->cmbDataMan);
    // With two items, the other one is 1 minus the current index. The arrow key is picked so that
    // it moves toward that item.
    const int other = 1 - sentaku->cmbDataMan->currentIndex();
    QTest::keyClick(sentaku->cmbDataMan, other == 1 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(sentaku->cmbDataMan->currentIndex(), other);
    ASSERT_EQ(sentaku->cmbDataMan->currentText().toStdString(), "東京事務所");
    // A place chosen with the keyboard waits just like one picked by mouse: the grid is disabled
    // and the places button is a tab stop.
    EXPECT_FALSE(sentaku->PerfectGrid1->isEnabled());
    EXPECT_EQ(sentaku->btnDataMan->focusPolicy(), Qt::StrongFocus);

    // Tab leaves the box: the place is loaded and the grid has the focus again.
    QTest::keyClick(sentaku->cmbDataMan, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(sentaku->DataPlaceNo, 3);
    EXPECT_TRUE(sentaku->PerfectGrid1->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), sentaku->PerfectGrid1);
    EXPECT_EQ(sentaku->btnDataMan->focusPolicy(), Qt::ClickFocus);
}

} // namespace
} // namespace zr::testcat
