// Data list printing: the print-data file TPrDataList writes for a list (header, page rules, lines and
// their rules, page ends) read back line by line, and the failure of a file that cannot be written.
#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccFunction2Win.h"
#include "datasets/PrDataList.h"
#include "platform/cp932.h"
#include "platform/service.h"
#include "platform/uiservice_double.h"
#include "print/Quillmar.h"
#include "common/print/print_test_support.h"

#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zr {
namespace {

namespace fs = std::filesystem;

// One list record: code "C" plus the number, year 3 (printed as "3 期") and a fixed period, with
// the name used as both entry and display text.
TDataSentakuRec entry(int rec, const std::string& name, const std::string& folder) {
    TDataSentakuRec r;
    r.REC = rec;
    r.DATACODE = "C" + std::to_string(rec);
    r.ENTTEXT = name;
    r.DISPNAME = name;
    r.NENDO = 3;
    r.KIKAN = "2024/04/01～2025/03/31";
    r.PASNAME = folder;
    return r;
}

class PrDataListTest : public ::testing::Test {
protected:
    PrDataListTest() {
        // Print settings are reset on both construction and destruction so nothing set by one test
        // reaches the next.
        ResetQuillmarDef();
        // The two shades the file header writes as NETC1 and NETC2.
        SysDef.NetColor1 = 0xD7FFD7;
        SysDef.NetColor2 = 0xFFE0E0;
        // The data file is written into this folder.
        SysDef.TempFolder = temp();
        runs_.printResult = -1;
        runs_.previewResult = 1;
    }
    ~PrDataListTest() override { ResetQuillmarDef(); }

    std::string temp() const { return dir_.path().toStdString() + "/temp"; }

    // Rows 1..n named "データn" in /srv/zr/data/00nn, shown in order.
    void fill(TPrDataList& list, int n) {
        for (int i = 1; i <= n; ++i) {
            char folder[32];
            // %04d zero-pads the number: row 7 gets "/srv/zr/data/0007".
            std::snprintf(folder, sizeof folder, "/srv/zr/data/%04d", i);
            list.Rows.push_back(entry(i, "データ" + std::to_string(i), folder));
            // DispRows holds 0-based indices into Rows in display order, so row i is shown at
            // position i - 1.
            list.DispRows.push_back(i - 1);
        }
    }

    // Prints (directly) and answers the lines of the file written, which is kept.
    std::vector<std::string> printed(TPrDataList& list) {
        // Keeps the data file after printing so it can be read back; by default it is removed, as
        // the preview-or-print test checks.
        list.Printer->DelFile = false;
        EXPECT_TRUE(list.PrintDataList(true, 1, 1));
        const std::string bytes = test::readBytes(list.Printer->DataFile);
        // crlfLines gives no value when any line lacks CR LF; each line is then converted from
        // CP932 to UTF-8 for comparison.
        const auto lines = test::crlfLines(bytes);
        EXPECT_TRUE(lines.has_value()) << "every line ends in CR LF";
        std::vector<std::string> out;
        for (const std::string& l : lines.value_or(std::vector<std::string>{}))
            out.push_back(cp932::toUtf8(l));
        return out;
    }

    // Builds one TEXT record of the data file: position, text, font, size, black, alignment.
    static std::string text(int x, int y, const std::string& t, int size, const std::string& align,
                            const std::string& font = "ＭＳ 明朝") {
        return "TEXT;" + std::to_string(x) + ";" + std::to_string(y) + ";" + t + ";" + font + ";" + std::to_string(size) +
               ";;黒;1;" + align + ";0;0;";
    }
    // Builds one LINE record: a horizontal rule at y from x 150 to the given right edge, with
    // width and style.
    static std::string rule(int y, int right, int width, int style) {
        return "LINE;150;" + std::to_string(y) + ";" + std::to_string(right) + ";" + std::to_string(y) + ";" +
               std::to_string(width) + ";" + std::to_string(style) + ";0;";
    }

    test::SavedGlobals globals_;
    QTemporaryDir dir_;
    // Members initialise in declaration order, so dir_ exists before the temporary folder is made
    // inside it.
    bool made_ = fs::create_directories(temp());
    test::RecordingRuns runs_;
    ScopedService<IPrintRuns> runsInstalled_{runs_};
    ScopedService<IPrintClock> clock_{std::make_unique<test::FixedClock>(QDate(2026, 3, 7))};
    ScopedScriptedUi ui_;
};

// Each line of text lies 44 units below the last, at 361 + 44 × row: row 1 at 405, row 55 at 2781,
// the last that fits on a portrait page. The 26 preamble lines and the 10 header lines come first,
// then 6 lines a row; the final row's rule is dropped, so row 55 ends at index 364 and the page
// end falls at 365.
TEST_F(PrDataListTest, FiftySixRowsPortraitMakeTwoPages) {
    TPrDataList list;
    fill(list, 56);
    const std::vector<std::string> l = printed(list);
    ASSERT_EQ(l.size(), 381u);
    EXPECT_EQ(fs::path(list.Printer->DataFile).parent_path().string(), temp());
    // The data file's name starts with "~".
    EXPECT_EQ(fs::path(list.Printer->DataFile).filename().string().substr(0, 1), "~");
    EXPECT_EQ(l[5], "*TITLE=印刷プレビュー");
    EXPECT_EQ(l[7], "*PAPERSIZE=9");
    EXPECT_EQ(l[9], "*ORIENTATION=0");
    EXPECT_EQ(l[18], "*FORMPRINT=FALSE");
    const std::vector<std::string> header = {
        text(1000, 150, "データリスト", 16, "CENTER"),
        text(2000, 250, "PAGE    1", 9, "RIGHT"),
        rule(300, 2000, 4, 0),
        text(180, 325, "No", 9, "LEFT"),
        text(250, 325, "データリスト名", 9, "LEFT"),
        text(1050, 325, "会計年度", 9, "CENTER"),
        text(1350, 325, "会計期間", 9, "CENTER"),
        text(1600, 325, "データフォルダ", 9, "LEFT"),
        rule(390, 2000, 4, 0),
        rule(2820, 2000, 4, 0),
    };
    EXPECT_EQ(std::vector<std::string>(l.begin() + 26, l.begin() + 36), header);
    EXPECT_EQ(std::vector<std::string>(l.begin() + 36, l.begin() + 42),
              (std::vector<std::string>{text(170, 405, "  1", 9, "LEFT"), text(250, 405, "データ1", 9, "LEFT"),
                                        text(1050, 405, "3 期", 9, "CENTER"),
                                        text(1350, 405, "2024/04/01～2025/03/31", 9, "CENTER"),
                                        text(1600, 405, "/srv/zr/data/0001", 9, "LEFT"), rule(439, 2000, 0, 2)}));
    // Row 55 ends page 1 at y 2781 without a rule below; page 2 repeats the header.
    EXPECT_EQ(l[360], text(170, 2781, " 55", 9, "LEFT"));
    EXPECT_EQ(l[364], text(1600, 2781, "/srv/zr/data/0055", 9, "LEFT"));
    EXPECT_EQ(l[365], "E;");
    std::vector<std::string> header2 = header;
    // Only the page number differs in the repeated header.
    header2[1] = text(2000, 250, "PAGE    2", 9, "RIGHT");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 366, l.begin() + 376), header2);
    EXPECT_EQ(l[376], text(170, 405, " 56", 9, "LEFT"));
    EXPECT_EQ(l[380], text(1600, 405, "/srv/zr/data/0056", 9, "LEFT"));
    // Only pages before the last end with "E;".
    EXPECT_EQ(std::count(l.begin(), l.end(), "E;"), 1);
    // A direct print makes one print run with the written file and no preview.
    ASSERT_EQ(runs_.printBlocks.size(), 1u);
    EXPECT_TRUE(runs_.previewBlocks.empty());
    EXPECT_EQ(runs_.printBlocks[0].DataFile, list.Printer->DataFile);
    EXPECT_TRUE(ui_->boxes().empty());
}

TEST_F(PrDataListTest, LayoutTable) {
    struct Case {
        const char* name;
        std::function<void(TPrDataList&)> set;
        std::function<void(const std::vector<std::string>&, const TPrDataList&)> check;
    };
    const auto has = [](const std::vector<std::string>& l, const std::string& line) {
        return std::find(l.begin(), l.end(), line) != l.end();
    };
    const Case cases[] = {
        {"landscape: 35 rows a page, code column",
         [&](TPrDataList& d) {
             fill(d, 36);
             d.Orientation = 1;
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[9], "*ORIENTATION=1");
             EXPECT_EQ(l[26], text(1410, 150, "データリスト", 16, "CENTER"));
             EXPECT_EQ(l[27], text(2820, 250, "PAGE    1", 9, "RIGHT"));
             EXPECT_EQ(l[28], rule(300, 2820, 4, 0));
             EXPECT_EQ(l[30], text(250, 325, "コード", 9, "LEFT"));
             EXPECT_EQ(l[31], text(450, 325, "データリスト名", 9, "LEFT"));
             EXPECT_EQ(l[34], text(1800, 325, "データフォルダ", 9, "LEFT"));
             EXPECT_EQ(l[36], rule(1945, 2820, 4, 0));
             EXPECT_EQ(l[38], text(250, 405, "C1", 9, "LEFT"));
             EXPECT_EQ(l[39], text(450, 405, "データ1", 9, "LEFT"));
             EXPECT_EQ(l[40], text(1250, 405, "3 期", 9, "CENTER"));
             // 35 rows of 6 records and 7 on page 1, less the last row's rule: the page end follows.
             const std::size_t end = 37 + 35 * 7 - 1;
             EXPECT_EQ(l[end], "E;");
             EXPECT_EQ(l[end - 1], text(1800, 35 * 44 + 361, "/srv/zr/data/0035", 9, "LEFT"));
             EXPECT_EQ(l.back(), text(1800, 405, "/srv/zr/data/0036", 9, "LEFT"));
         }},
        {"members print as lines without number and run onto the next page",
         [&](TPrDataList& d) {
             fill(d, 54);
             // The last row becomes a combined entry with three member lines that print below it
             // in the name column.
             TDataSentakuRec& combined = d.Rows[53];
             combined.GASSAN = 1;
             for (int m = 1; m <= 3; ++m) {
                 TDataListRec member = entry(54, "メンバー" + std::to_string(m), "/srv/zr/data/0054/00" + std::to_string(m));
                 member.GASSAN = 10;
                 combined.CHILDLIST.push_back(member);
             }
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             // Row 54 and member 1 fill page 1; members 2 and 3 start page 2.
             EXPECT_TRUE(has(l, text(170, 54 * 44 + 361, " 54", 9, "LEFT")));
             EXPECT_TRUE(has(l, text(250, 2781, "メンバー1", 9, "LEFT")));
             EXPECT_TRUE(has(l, text(250, 405, "メンバー2", 9, "LEFT")));
             EXPECT_TRUE(has(l, text(250, 449, "メンバー3", 9, "LEFT")));
             EXPECT_FALSE(has(l, text(170, 405, " 54", 9, "LEFT")));
             const auto pageEnd = std::find(l.begin(), l.end(), "E;");
             for (auto it = l.begin(); it != l.end(); ++it) {
                 const bool page2 = it > pageEnd;
                 // rfind at position 0 is a prefix test for the number column at x 170 on the
                 // member lines' rows.
                 EXPECT_FALSE(it->rfind("TEXT;170;2781;", 0) == 0 ||
                              (page2 && (it->rfind("TEXT;170;405;", 0) == 0 || it->rfind("TEXT;170;449;", 0) == 0)))
                     << "member lines carry no number: " << *it;
             }
             EXPECT_EQ(std::count(l.begin(), l.end(), "E;"), 1);
             EXPECT_EQ(l.back(), text(1600, 449, "/srv/zr/data/0054/003", 9, "LEFT"));
         }},
        {"the shared-data list numbers its lines in print order",
         [&](TPrDataList& d) {
             fill(d, 5);
             d.ListKind = 1;
             d.DispRows = {4, 2, 0};
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[26], text(1000, 150, "共有データリスト", 16, "CENTER"));
             EXPECT_EQ(l[36], text(170, 405, "  1", 9, "LEFT"));
             EXPECT_EQ(l[37], text(250, 405, "データ5", 9, "LEFT"));
             EXPECT_EQ(l[42], text(170, 449, "  2", 9, "LEFT"));
             EXPECT_EQ(l[43], text(250, 449, "データ3", 9, "LEFT"));
             EXPECT_EQ(l[48], text(170, 493, "  3", 9, "LEFT"));
             EXPECT_EQ(l[49], text(250, 493, "データ1", 9, "LEFT"));
         }},
        {"the data list numbers by REC in display order",
         [&](TPrDataList& d) {
             fill(d, 5);
             // The data list prints each row's REC, so rows 5 and 3 print as 5 and 3.
             d.DispRows = {4, 2};
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[36], text(170, 405, "  5", 9, "LEFT"));
             EXPECT_EQ(l[42], text(170, 449, "  3", 9, "LEFT"));
         }},
        {"a folder under the data root prints as \"~\" and the rest, in either list",
         [&](TPrDataList& d) {
             fill(d, 2);
             d.ListKind = 1;
             d.Rows[1].PASNAME = "/elsewhere/0002";
             // The root differs in case and ends with a slash; the first folder still becomes
             // "~/data/0001", while the folder outside the root prints as it is.
             SysDef.DataRoot = "/SRV/zr/";
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[40], text(1600, 405, "~/data/0001", 9, "LEFT"));
             EXPECT_EQ(l[46], text(1600, 449, "/elsewhere/0002", 9, "LEFT"));
         }},
        {"an unused slot and a year 0",
         [&](TPrDataList& d) {
             fill(d, 2);
             // An entry without text prints empty year and period, aligned left; a year of 0
             // prints empty but centred.
             d.Rows[0].ENTTEXT.clear();
             d.Rows[0].DISPNAME = "（未使用）";
             d.Rows[1].NENDO = 0;
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[38], text(1050, 405, "", 9, "LEFT"));
             EXPECT_EQ(l[39], text(1350, 405, "", 9, "LEFT"));
             EXPECT_EQ(l[44], text(1050, 449, "", 9, "CENTER"));
             EXPECT_EQ(l[45], text(1350, 449, "", 9, "CENTER"));
         }},
        {"colour printing keeps the operator's shade",
         [&](TPrDataList& d) {
             fill(d, 1);
             // In colour mode the shades are written unchanged as $RRGGBB.
             d.PrintRec.ColorMode = 1;
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[14], "*NETC1=$D7FFD7");
             EXPECT_EQ(l[15], "*NETC2=$FFE0E0");
         }},
        {"monochrome printing writes the grey of it",
         [&](TPrDataList& d) { fill(d, 1); },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             char grey[16];
             // The default mode writes the grey the library computes from the shade, in the same
             // six-digit hex form.
             std::snprintf(grey, sizeof grey, "$%06X", uAccFunction2::ColorToGray(0xD7FFD7));
             EXPECT_EQ(l[14], std::string("*NETC1=") + grey);
             EXPECT_NE(l[14], "*NETC1=$D7FFD7");
         }},
        {"font 3 and the record's sizes; the body is always 9",
         [&](TPrDataList& d) {
             fill(d, 1);
             // Font 3 selects the gothic face; title and heading take the record's sizes, while
             // body lines stay at 9 whatever BodyFontSize says.
             d.PrintRec.FontNo = 3;
             d.PrintRec.TitleFontSize = 20;
             d.PrintRec.HeadFontSize = 11;
             d.PrintRec.BodyFontSize = 14;
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) {
             EXPECT_EQ(l[26], text(1000, 150, "データリスト", 20, "CENTER", "ＭＳ Ｐゴシック"));
             EXPECT_EQ(l[27], text(2000, 250, "PAGE    1", 11, "RIGHT", "ＭＳ Ｐゴシック"));
             EXPECT_EQ(l[36], text(170, 405, "  1", 9, "LEFT", "ＭＳ Ｐゴシック"));
         }},
        {"an empty list writes the header only",
         [&](TPrDataList& d) {
             fill(d, 3);
             // With no rows shown only the 26 lines before the first page heading are written.
             d.DispRows.clear();
         },
         [&](const std::vector<std::string>& l, const TPrDataList&) { EXPECT_EQ(l.size(), 26u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrDataList list;
        c.set(list);
        const std::vector<std::string> l = printed(list);
        // Guards the fixed indices the checks use.
        ASSERT_GE(l.size(), 26u);
        c.check(l, list);
    }
}

// The folder column's rule: every occurrence of the data root, letter case ignored, becomes "~".
TEST(PrDataListFolder, DataRootBecomesATilde) {
    struct Case {
        const char* folder;
        const char* root;
        const char* shown;
    };
    // Every match is replaced, not only a leading one, so "/srv/zr/x/srv/zr/y" becomes "~/x~/y";
    // an empty root changes nothing and an empty folder stays empty.
    const Case cases[] = {
        {"/srv/zr/data/0001", "/srv/zr", "~/data/0001"},
        {"/srv/zr/data/0001", "/srv/zr/", "~/data/0001"},
        {"/SRV/ZR/data/0001", "/srv/zr", "~/data/0001"},
        {"/srv/zr/x/srv/zr/y", "/srv/zr", "~/x~/y"},
        {"/other/0001", "/srv/zr", "/other/0001"},
        {"/srv/zr/data/0001", "", "/srv/zr/data/0001"},
        {"", "/srv/zr", ""},
        {"/mnt/共有/データ/0001", "/mnt/共有", "~/データ/0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " under " + c.root);
        EXPECT_EQ(prdatalist::FolderColumnText(c.folder, c.root), c.shown);
    }
}

TEST_F(PrDataListTest, PreviewOrPrintByTheFirstArgumentAndTheFileGoesAfterwards) {
    // The first argument chooses print or preview; either way the run sees the data file exist,
    // and the file is deleted afterwards.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "print" : "preview");
        runs_.printBlocks.clear();
        runs_.previewBlocks.clear();
        runs_.dataFileSeen.clear();
        TPrDataList list;
        fill(list, 2);
        EXPECT_TRUE(list.PrintDataList(direct, 1, 1));
        EXPECT_EQ(runs_.printBlocks.size(), direct ? 1u : 0u);
        EXPECT_EQ(runs_.previewBlocks.size(), direct ? 0u : 1u);
        EXPECT_EQ(runs_.dataFileSeen, std::vector<bool>{true});
        EXPECT_FALSE(fs::exists(list.Printer->DataFile));
    }
}

TEST_F(PrDataListTest, AFileThatCannotBeWrittenIsReportedAndNothingPrints) {
    struct Case { const char* name; std::function<void()> breakIt; };
    // Each case makes the temporary folder unusable in a different way before the list is printed.
    std::vector<Case> cases = {
        {"temporary folder gone", [&] { fs::remove_all(temp()); }},
        {"a file where the temporary folder was", [&] {
             fs::remove_all(temp());
             test::writeFile(temp());
         }},
    };
    // Permission bits do not stop the superuser.
    if (::geteuid() != 0)
        cases.push_back({"read-only temporary folder",
                         [&] { fs::permissions(temp(), fs::perms::owner_read | fs::perms::owner_exec); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        ui_->clear();
        ui_->answer(mrOk);
        TPrDataList list;
        fill(list, 3);
        // The failure returns false and raises one error box naming the print file and its
        // details, with no print run.
        EXPECT_FALSE(list.PrintDataList(true, 1, 1));
        ASSERT_TRUE(IsOneBox(*ui_, {.type = MsgDlgType::Error,
                                    .textContains = "データリストの印刷ファイルを作成できませんでした。\r\r[詳細情報]\r"}));
        EXPECT_TRUE(runs_.printBlocks.empty());
        // Only checked when a folder still exists, since two cases leave none; a failed write must
        // leave it empty.
        if (fs::is_directory(temp())) {
            EXPECT_TRUE(fs::is_empty(temp())) << "nothing half-written stays";
        }
        // Restores a writable temporary folder for the next case, undoing the read-only bits too.
        fs::remove_all(temp());
        fs::create_directories(temp());
        fs::permissions(temp(), fs::perms::owner_all);
    }
}

} // namespace
} // namespace zr
