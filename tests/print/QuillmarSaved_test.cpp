// Saved previews without the window: the rewrite of a report's lines for a save, the header of a saved
// file read back, and a set written over an earlier one of the same name, stopped at every step.
#include "print/QuillmarSaved.h"

#include "platform/cp932.h"
#include "common/test_support.h"
#include "common/print/print_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zr;
namespace zr::saved {
using zr::test::readBytes;
using zr::test::writeFile;

namespace {

// Converts each UTF-8 line to CP932 bytes, so the report given to RewriteForSave and the lines
// expected back are both in the encoding the saved files hold.
std::vector<std::string> sjis(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& line : utf8)
        out.push_back(cp932::fromUtf8(line));
    return out;
}

} // namespace

// Only the first *FORMFILE line follows formShown; the second keeps its old path. FORM records are
// renumbered in order as r1_FORMAT-1 and r1_FORMAT-2, with " false " trimmed and the non-numeric
// "x" written as 0. The IMAGE path becomes /save/r1_ plus its file name, and its last field turns
// from 1 to 0. Only the first CHART becomes an IMAGE record on r1_CHART.WMF with the same four
// coordinates. The later CHART and the lowercase "image" record pass through unchanged.
TEST(SavedPreview, TheSaveRewritesFormsPicturesAndTheFirstChartOnly) {
    const std::vector<std::string> report = sjis({
        "*QUILLMAR*" + std::string(60, '*'),
        "*TITLE=固定資産一覧",
        "*FORMFILE=/old/一覧.qlf",
        "*FORMFILE=/old/second.qlf",
        "TEXT;100;200;表題　です;ＭＳ 明朝;10;;黒;OFF;LEFT;0;0;",
        "FORM;/old/sub1.qlf;TRUE;10;20;",
        "FORM;/old/sub2.qlf; false ;x;-5;",
        "IMAGE;1;2;3;4;/old/pics/印.bmp;1;",
        "CHART;売上;10;20;30;40;0;",
        "E;",
        "CHART;費用;50;60;70;80;1;",
        "image;9;9;9;9;/old/lower.bmp;1;",
    });
    // formShown decides whether the first form header points at the saved form copy or is emptied;
    // formLine is the line each choice must produce.
    struct Case {
        const char* name;
        bool formShown;
        std::string formLine;
    };
    const Case cases[] = {
        {"with a form", true, "*FORMFILE=/save/r1.qlf"},
        {"without a form", false, "*FORMFILE="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New names are built as folder + "/" + name + "_" + suffix; "/save" with "r1" gives
        // /save/r1_FORMAT-1.qlf for the first FORM record.
        const SaveRewrite r = RewriteForSave(report, "/save", "r1", c.formShown);
        const std::vector<std::string> expected = sjis({
            "*QUILLMAR*" + std::string(60, '*'),
            "*TITLE=固定資産一覧",
            c.formLine,
            "*FORMFILE=/old/second.qlf",
            "TEXT;100;200;表題　です;ＭＳ 明朝;10;;黒;OFF;LEFT;0;0;",
            "FORM;/save/r1_FORMAT-1.qlf;TRUE;10;20;",
            "FORM;/save/r1_FORMAT-2.qlf;false;0;-5;",
            "IMAGE;1;2;3;4;/save/r1_印.bmp;0;",
            "IMAGE;10;20;30;40;/save/r1_CHART.WMF;0;",
            "E;",
            "CHART;費用;50;60;70;80;1;",
            "image;9;9;9;9;/old/lower.bmp;1;",
        });
        EXPECT_EQ(r.lines, expected);
        // Copies come in record order and cover only forms and pictures. The chart's WMF has no
        // copy entry; its rewrite is reported through chartRewritten instead.
        const std::vector<std::pair<std::string, std::string>> copies{
            {"/old/sub1.qlf", "/save/r1_FORMAT-1.qlf"},
            {"/old/sub2.qlf", "/save/r1_FORMAT-2.qlf"},
            {"/old/pics/印.bmp", "/save/r1_印.bmp"},
        };
        // ASSERT rather than EXPECT, so the loop below never indexes past a shorter result.
        ASSERT_EQ(r.copies.size(), copies.size());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(r.copies[i].from, copies[i].first);
            EXPECT_EQ(r.copies[i].to, copies[i].second);
        }
        EXPECT_TRUE(r.chartRewritten);
    }
}

// A file counts as saved only when its very first line equals the 70-character marker; otherwise
// the result is nullopt. Values come from "*KEY=" lines: "$" introduces hex, plain digits are
// decimal, and surrounding spaces around the form path are trimmed. Keys the header has no field
// for, such as FORMTOPMARGIN, are skipped. A record line containing "*PAPERSIZE=8" does not
// override the header. Values that do not parse leave the default, and so does "true" in
// lowercase.
TEST(SavedPreview, TheHeaderOfASavedFile) {
    const std::string marker = "*QUILLMAR*" + std::string(60, '*');
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::optional<SavedHeader> expected;
    };
    // The values the "every value" case must yield: "$C0C0C0" reads as 0xC0C0C0, while
    // "*USERC2=255" without "$" reads as decimal 255.
    SavedHeader full;
    full.formFile = "/save/r1.qlf";
    full.paperSize = 12;
    full.outputPaper = 0;
    full.orientation = 1;
    full.topMargin = 30;
    full.leftMargin = -20;
    full.netColor1 = 0xC0C0C0;
    full.netColor2 = 0x808080;
    full.userColor1 = 0x123456;
    full.userColor2 = 255;
    full.printFom = true;
    SavedHeader defaults;
    const Case cases[] = {
        {"every value",
         {marker, "*[SETTING]", "*FORMFILE= /save/r1.qlf ", "*PAPERSIZE=12", "*OUTPUTPAPER=0", "*ORIENTATION=1",
          "*TOPMARGIN=30", "*LEFTMARGIN=-20", "*FORMTOPMARGIN=99", "*NETC1=$C0C0C0", "*NETC2=$808080",
          "*USERC1=$123456", "*USERC2=255", "*FORMPRINT=TRUE", "TEXT;1;1;*PAPERSIZE=8;"},
         full},
        {"nothing but the marker: paper and output paper 9", {marker}, defaults},
        {"values that are no numbers",
         {marker, "*PAPERSIZE=A4", "*OUTPUTPAPER=", "*NETC1=$XYZ", "*FORMPRINT=true"}, defaults},
        {"the first line of a value counts", {marker, "*PAPERSIZE=8", "*PAPERSIZE=12"}, [] {
             // For duplicated keys the first line wins: "*PAPERSIZE=8" then "*PAPERSIZE=12" gives
             // 8, with every other field at its default.
             SavedHeader h;
             h.paperSize = 8;
             return h;
         }()},
        {"no marker", {"*QUILLMAR", "*PAPERSIZE=8"}, std::nullopt},
        {"the marker not first", {"", marker}, std::nullopt},
        {"an empty file", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = ReadSavedHeader(c.lines);
        // Presence is checked first, so the field comparisons below only dereference when both
        // sides hold a header.
        ASSERT_EQ(h.has_value(), c.expected.has_value());
        if (!h)
            continue;
        EXPECT_EQ(h->formFile, c.expected->formFile);
        EXPECT_EQ(h->paperSize, c.expected->paperSize);
        EXPECT_EQ(h->outputPaper, c.expected->outputPaper);
        EXPECT_EQ(h->orientation, c.expected->orientation);
        EXPECT_EQ(h->topMargin, c.expected->topMargin);
        EXPECT_EQ(h->leftMargin, c.expected->leftMargin);
        EXPECT_EQ(h->netColor1, c.expected->netColor1);
        EXPECT_EQ(h->netColor2, c.expected->netColor2);
        EXPECT_EQ(h->userColor1, c.expected->userColor1);
        EXPECT_EQ(h->userColor2, c.expected->userColor2);
        EXPECT_EQ(h->printFom, c.expected->printFom);
    }
}

namespace {

// The files of a folder with their bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    // A subfolder is recorded as "<folder>" instead of being read, so a work folder left behind
    // makes the map differ from both expected sets.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = std::filesystem::is_directory(e.path()) ? "<folder>" : readBytes(e.path());
    return files;
}

// A type of its own, so the catch below swallows only the simulated stop; any other exception from
// WriteSavedSet still fails the test.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("stopped") {}
};

} // namespace

// A save stopped at each of its steps, as a kill would stop it, over an earlier set of the same name:
// what an open then finds is the earlier set or the new one, never a mixture, and the next save leaves
// no work file.
TEST(SavedPreview, ASaveStoppedAtAnyStepLeavesTheEarlierSetOrTheNewOne) {
    // A first, uninterrupted save into temp/"count" counts the step callbacks. Each later round
    // rebuilds the earlier set and stops at one callback index. Callbacks are numbered 0 to
    // steps-1, so the round with stopAt == steps never throws and runs a complete save.
    zr::test::TempFolder temp;
    const std::string folder = temp / "saves";
    const std::string source = temp / "pic.bmp";
    writeFile(source, "new picture");
    const std::map<std::string, std::string> earlier{
        {"r1.qlp", "old report"}, {"r1.qlf", "old form"}, {"r1_pic.bmp", "old picture"}, {"other.qlp", "kept"}};
    // The picture entry carries no bytes but a source path, so its content must come from copying
    // pic.bmp ("new picture").
    const std::vector<SetFile> set{
        {"r1.qlp", "new report", {}}, {"r1.qlf", "new form", {}}, {"r1_pic.bmp", {}, source}};
    // The new set replaces only the three r1 files; other.qlp must come through every round still
    // reading "kept".
    std::map<std::string, std::string> later = earlier;
    later["r1.qlp"] = "new report";
    later["r1.qlf"] = "new form";
    later["r1_pic.bmp"] = "new picture";

    int steps = 0;
    WriteSavedSet(temp / "count", "r1", set, [&] { ++steps; });
    ASSERT_GT(steps, 4);
    int sawEarlier = 0, sawLater = 0;
    for (int stopAt = 0; stopAt <= steps; ++stopAt) {
        SCOPED_TRACE(stopAt);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : earlier)
            writeFile(folder + "/" + name, bytes);
        int step = 0;
        try {
            WriteSavedSet(folder, "r1", set, [&] {
                // The stop is thrown before the step runs. stopAt 0 stops at the first callback,
                // before the save has done anything visible.
                if (step++ == stopAt)
                    throw Stopped();
            });
        } catch (const Stopped&) {
        }
        // The folder is judged only after recovery, since that is the state an open works from.
        RecoverSavedSet(folder, "r1"); // what an open of "r1" does first
        const auto found = folderFiles(folder);
        EXPECT_TRUE(found == earlier || found == later) << "a mixture";
        // Both counts must end above zero. That proves some stops land before the point where the
        // new set takes over and some after it.
        sawEarlier += found == earlier;
        sawLater += found == later;

        // A full save without a callback, run right after recovery, must leave exactly the new
        // set, including no leftover work file or folder.
        WriteSavedSet(folder, "r1", set);
        EXPECT_EQ(folderFiles(folder), later) << "the next save leaves the new set and no work file";
    }
    EXPECT_GT(sawEarlier, 0);
    EXPECT_GT(sawLater, 0);
}

// The picture's source does not exist. The save raises nothing, and the folder ends up holding
// r1.qlp alone, with no empty or partial picture file.
TEST(SavedPreview, AFileARecordNamesThatCannotBeCopiedIsLeftOut) {
    zr::test::TempFolder temp;
    WriteSavedSet(temp.path(), "r1", {{"r1.qlp", "report", {}}, {"r1_gone.bmp", {}, temp / "gone.bmp"}});
    EXPECT_EQ(folderFiles(temp.path()), (std::map<std::string, std::string>{{"r1.qlp", "report"}}));
}

} // namespace zr::saved
