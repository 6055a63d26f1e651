// The selection dialog on a catalogue of 2 000 rows: sorting by a header click, the name filter and its
// cancelling redraw the list into the rows the grid already has. Every row must then show what the
// same entry showed when the list was first drawn into an empty grid (cells, pictures, colours, font,
// height), in the catalogue's order, with nothing left over from the row's earlier content.
#include "catalog_fixture.h"

#include "common/test_database.h"

#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuCompanions.h"
#include "ui/PerfectGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

#include <map>
#include <utility>

namespace zr::testcat {
namespace {

namespace col = sentakucol;

class NoUpdateNeeded : public IDbUpdateCheck {
public:
    void CheckDbUpdate(std::int32_t, const std::string&) override {}
    std::int32_t UpdateNeeded() const override { return 0; }
};

// A row as the operator sees it, apart from what depends on its position (the alternating back colour,
// the index into the loaded list) and on the focus (the current row's text colour and font).
std::string rowContent(const TPerfectGrid& g, int r) {
    std::string out;
    for (int c = -1; c < g.Cols(); ++c) {
        if (c == col::EntryIndex)
            continue;
        out += g.CellText(r, c) + "|";
        if (g.ColKind(c) == TPerfectGrid::TCellKind::Picture)
            out += std::to_string(g.CellPicture(r, c).cacheKey()) + "|";
    }
    return out + "h" + std::to_string(g.RowHeight(r));
}

std::string focusContent(const TPerfectGrid& g, int r) {
    return std::to_string(g.RowForeColor(r)) + "/" + g.RowFont(r).toString().toStdString();
}

// A row's record: the entry's REC, and the member's position for a member row (-1 for the entry).
using RowKey = std::pair<int, int>;
RowKey keyOf(const TPerfectGrid& g, int r) {
    const bool member = g.CellValue(r, col::Gassan) == 10;
    return {static_cast<int>(g.CellValue(r, -1)), member ? static_cast<int>(g.CellValue(r, col::ChildIndex)) : -1};
}

class SentakuBoxLargeListTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        RunMode = 0;
        OemKind = 0;
        SysDef.AppTitle = "コルベル財務";
        updateCheck_ = std::make_unique<ScopedService<Maker<IDbUpdateCheck>>>(
            makerFn<IDbUpdateCheck>([] { return std::make_unique<NoUpdateNeeded>(); }));
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        updateCheck_.reset();
        CatalogTest::TearDown();
    }

    // The rows as first drawn, by record.
    std::map<RowKey, std::string> content;
    std::map<RowKey, std::string> focus;

    void remember(const TPerfectGrid& g) {
        for (int r = 0; r < g.Rows(); ++r) {
            content[keyOf(g, r)] = rowContent(g, r);
            focus[keyOf(g, r)] = focusContent(g, r);
        }
    }

    // The grid shows the dialog's entries in its order, each with its members below it, each row as it
    // was first drawn.
    void expectRowsOf(const TDataSentakuBox& b) {
        const TPerfectGrid& g = *b.PerfectGrid1;
        std::vector<RowKey> expected;
        for (std::int32_t i : b.DispList) {
            const TDataSentakuRec& e = b.DataList[static_cast<std::size_t>(i)];
            expected.emplace_back(e.REC, -1);
            for (int m = 0; m < e.CHILDCNT; ++m)
                expected.emplace_back(e.REC, m);
        }
        std::vector<RowKey> shown;
        for (int r = 0; r < g.Rows(); ++r)
            shown.push_back(keyOf(g, r));
        ASSERT_EQ(shown, expected);
        const int current = g.CurRow();
        EXPECT_EQ(current, 0);
        int wrong = 0;
        for (int r = 0; r < g.Rows() && wrong < 5; ++r) {
            const RowKey k = keyOf(g, r);
            const std::string at = "row " + std::to_string(r) + " REC " + std::to_string(k.first);
            const auto& e = b.DataList[static_cast<std::size_t>(g.CellValue(r, col::EntryIndex))];
            if (e.REC != k.first)
                ++wrong, ADD_FAILURE() << at << ": its index names REC " << e.REC;
            if (rowContent(g, r) != content[k])
                ++wrong, ADD_FAILURE() << at << ": " << rowContent(g, r) << "\n   first drawn: " << content[k];
            if (g.RowBackColor(r) != (r % 2 == 1 ? std::uint32_t(g.OddRowBackColor) : std::uint32_t(g.BackColor)))
                ++wrong, ADD_FAILURE() << at << ": back colour " << g.RowBackColor(r);
            if (r != current && focusContent(g, r) != focusContent(g, -1))
                ++wrong, ADD_FAILURE() << at << ": text colour and font " << focusContent(g, r);
        }
    }

private:
    std::unique_ptr<ScopedService<Maker<IDbUpdateCheck>>> updateCheck_;
};

TEST_F(SentakuBoxLargeListTest, SortAndNameFilterOf2000RowsRedrawTheRowsAsFirstDrawn) {
    // 2 000 entries: the built ones, a combined one with two members, and generated ones in three names.
    test::ExecOnDatabase(sysDir + "/vqaccdef.fdb", "EXECUTE BLOCK AS\nDECLARE I INTEGER = 121;\nBEGIN\n"
         "  WHILE (I <= 2000) DO\n  BEGIN\n"
         "    INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, SHOUGOU, PASNAME, DATATYPE, CODETYPE, NENDO, DATACODE,\n"
         "                          VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, DATALOCK, CLOUD)\n"
         "    VALUES (:I, 10000, DECODE(MOD(:I, 3), 0, '第一商事', 1, '第二商店', '第三工業') || MOD(:I * 7, 1000),\n"
         "            '商号' || :I, '" + sysDir + "/' || LPAD(:I, 4, '0'), 1, 1, MOD(:I, 9) + 1,\n"
         "            'C' || LPAD(MOD(:I * 13, 2000), 4, '0'), 12, 0, MOD(:I, 3), '12.0.' || MOD(:I, 3),\n"
         "            MOD(:I, 5), MOD(:I, 2));\n"
         "    I = I + 1;\n  END\nEND");
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    for (int m = 1; m <= 2; ++m)
        exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, GASSAN, VER_MAJOR, VER_TEXT) VALUES (3, " +
             std::to_string(m) + ", 10000, '支店" + std::to_string(m) + "', '" + sysDir + "/0003/00" +
             std::to_string(m) + "', 10, 12, '12.0.0')");
    ASSERT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=10000"), "2000");
    ASSERT_TRUE(connect(0));

    TDataSentakuBox b;
    b.SetParams({"SyoriType=0"});
    b.PrepareSyoriType(true);
    b.show();
    b.activateWindow();
    QApplication::processEvents();
    TPerfectGrid& g = *b.PerfectGrid1;
    ASSERT_EQ(g.Rows(), 2002);
    g.SetCurCell(0, 0);
    remember(g);
    {
        SCOPED_TRACE("first drawn");
        expectRowsOf(b);
    }

    // Rows that carry more than a fresh row: hidden, in another height and font, a picture of another row.
    g.SetRowHeight(7, 0);
    g.SetRowHeight(8, 40);
    QFont bold = g.font();
    bold.setBold(true);
    g.SetRowFont(10, bold);
    g.SetRowForeColor(11, 0x123456);
    g.SetCellPicture(12, col::LockMark, b.ImageList1[2]);

    auto clickHeader = [&](int c) {
        QHeaderView* h = g.horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c + 1) + 5, 5));
    };
    const std::vector<std::pair<int, const char*>> sorts = {
        {col::Name, "データ名  ▲"}, {col::Name, "データ名  ▼"}, {col::Code, "コード▲"}, {col::No, "No▲"}};
    for (const auto& [c, header] : sorts) {
        SCOPED_TRACE(header);
        clickHeader(c);
        EXPECT_EQ(g.HeaderText(c), header);
        EXPECT_EQ(g.Rows(), 2002);
        expectRowsOf(b);
    }

    // The name filter (what a search with a name sets) and its cancelling, in the last order.
    b.JyokenList.JYOKENUSE = 1;
    b.JyokenList.DATANAME = "第三";
    b.LoadDataList();
    b.FillGrid(-1);
    {
        SCOPED_TRACE("name filter");
        int third = 0;
        for (const auto& e : b.DataList)
            third += e.ENTTEXT.find("第三") != std::string::npos;
        EXPECT_EQ(static_cast<int>(b.DispList.size()), third);
        EXPECT_EQ(g.Rows(), third);
        expectRowsOf(b);
    }
    b.btnSearchCancel->setEnabled(true);
    QTest::mouseClick(b.btnSearchCancel, Qt::LeftButton);
    {
        SCOPED_TRACE("filter cancelled");
        EXPECT_EQ(g.Rows(), 2002);
        expectRowsOf(b);
    }
    b.close();
}

} // namespace
} // namespace zr::testcat
