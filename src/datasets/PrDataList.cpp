/*
 * Builds and prints the data list. DataListPrintLines turns the displayed entries and their
 * members into print lines, and FolderColumnText shortens each folder by the data root.
 * PrintDataList runs SetupPrinter first, which fixes the data file path and the page settings. It
 * then writes the file with WriteList, which starts each page with WriteHeader and places each
 * line by its number within the page. The file is closed before it is printed or previewed; a
 * write failure ends with an error report and false.
 */
#include "datasets/PrDataList.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "data/uAccRecord.h"
#include "platform/text.h"
#include "print/Quillmar.h"

#include <cstdio>
#include <filesystem>

namespace zr {

namespace prdatalist {

// Landscape (1) gets 35 lines, right edge 2820 and bottom rule at 1945; every other value is
// portrait: 55 lines, 2000 and 2820.
PageLayout LayoutOf(std::int32_t Orientation) {
    return Orientation == 1 ? PageLayout{35, 2820, 1945} : PageLayout{55, 2000, 2820};
}

namespace {
// Right-aligned in three places: 7 gives "  7"; a number wider than three digits prints in full.
std::string number3(std::int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", n);
    return text;
}
} // namespace

std::vector<PrintLine> DataListPrintLines(const TDataSentakuRecArray& Rows, const TDataSentakuRecDispArray& DispRows,
                                          std::int32_t ListKind) {
    std::vector<PrintLine> lines;
    std::int32_t position = 0;
    // An index outside Rows is skipped before position is counted, so the shared list stays
    // numbered 1, 2, 3 with no gaps.
    for (const std::int32_t index : DispRows) {
        if (index < 0 || index >= static_cast<std::int32_t>(Rows.size()))
            continue;
        const TDataSentakuRec& entry = Rows[static_cast<std::size_t>(index)];
        ++position;
        // The lines point into Rows and its CHILDLIST vectors, so they hold only while those are
        // unchanged. The data list numbers by the entry's REC, the shared list by print position.
        lines.push_back({&entry, false, number3(ListKind == lkDataList ? entry.REC : position)});
        for (const TDataListRec& member : entry.CHILDLIST)
            lines.push_back({&member, true, {}});
    }
    return lines;
}

std::string FolderColumnText(const std::string& Folder, const std::string& DataRoot) {
    // The root without its trailing "/" (a root of "/" alone stays), taken in place: the list asks
    // this of every row it shows.
    std::string_view root(DataRoot);
    // "/data//" becomes "/data"; "/" alone stays "/".
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root.empty())
        return Folder;
    const std::string_view folder(Folder);
    if (folder.size() < root.size())
        return Folder;
    // The search jumps between places holding the root's first character in either letter case.
    // For a root starting with "/", both cases are the same character, so starts is just "/".
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const char first = fold(root.front());
    const char firstOther = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    std::string out;
    std::size_t pos = 0;
    const char firsts[2] = {first, firstOther};
    const std::string_view starts(firsts, first == firstOther ? 1 : 2);
    // The loop stops once the rest of the folder is shorter than the root.
    for (std::size_t at = folder.find_first_of(starts); at != std::string_view::npos && at + root.size() <= folder.size();
         at = folder.find_first_of(starts, at)) {
        const std::string_view here = folder.substr(at, root.size());
        if (here == root || text::equalsIgnoreCaseAscii(here, root)) {
            if (out.empty())
                out.reserve(Folder.size());
            // Example: folder "/DATA/x/data/y" with root "/data" gives "~/x~/y". The search
            // resumes after each match, so matches never overlap.
            out.append(folder.substr(pos, at - pos)).push_back('~');
            at = pos = at + root.size();
        } else {
            ++at;
        }
    }
    // pos only moves past 0 after a match, so 0 means nothing was replaced and the folder is
    // returned as it came.
    if (pos == 0)
        return Folder;
    out.append(folder.substr(pos));
    return out;
}

} // namespace prdatalist

namespace {
constexpr int kLeftX = 150;
constexpr int kLinePitch = 44;
constexpr int kLineBase = 361;
constexpr const char* kWriteFailed = "データリストの印刷ファイルを作成できませんでした。";
} // namespace

TPrDataList::TPrDataList() : Printer(std::make_unique<TQuillmar>()) {}

TPrDataList::~TPrDataList() = default;

void TPrDataList::SetupPrinter() {
    TQuillmar& p = *Printer;
    PrintRec.BodyFontSize = 9;
    p.Title = "印刷プレビュー";
    const std::string temp = TempFolder.empty() ? SysDef.TempFolder : TempFolder;
    // A "/" is added only when the folder lacks one; an empty folder leaves the bare file name.
    p.DataFile = (temp.empty() || temp.back() == '/' ? temp : temp + "/") + "データリスト.TMP";
    p.FormFile.clear();
    p.PaperSize = 9;
    p.Orientation = Orientation;
    p.TopMargin = 0;
    p.LeftMargin = 0;
    p.SetZoom(10);
    p.UserColor1 = 0;
    p.UserColor2 = 0;
    p.NetColor1 = static_cast<quillmar::Colour>(SysDef.NetColor1);
    p.NetColor2 = static_cast<quillmar::Colour>(SysDef.NetColor2);
    if (PrintRec.ColorMode == 0)
        SetMonochromeColors(PrintRec.ColorMode, p);
    p.PrintFom = false;
    p.ModeSw = false;
    p.Permit = true;
}

void TPrDataList::Text(int X, int Y, const std::string& Text, int Size, const char* Alignment) {
    Printer->PrintText(X, Y, Text, printdlg::PrintFontName(PrintRec.FontNo), Size, "", "黒", "OFF", Alignment, 0);
}

void TPrDataList::Rule(int Y, int RightX, int Width, int Style) {
    // Every rule runs from kLeftX (150) to RightX in UserColor1, which SetupPrinter sets to 0.
    Printer->PrintLine(kLeftX, Y, RightX, Y, Width, Style, std::to_string(Printer->UserColor1), false);
}

void TPrDataList::WriteHeader(int Page, const prdatalist::PageLayout& L) {
    // Page 1 is drawn on the page the open file starts with; later pages are started here first.
    if (Page > 1)
        Printer->NewPage();
    Text(L.RightX / 2, 150, ListKind == prdatalist::lkDataList ? "データリスト" : "共有データリスト",
         PrintRec.TitleFontSize, "CENTER");
    char page[24];
    std::snprintf(page, sizeof page, "PAGE %4d", Page);
    Text(L.RightX, 250, page, PrintRec.HeadFontSize, "RIGHT");
    Rule(300, L.RightX, 4, 0);
    const int h = PrintRec.HeadFontSize;
    // Landscape adds the code column at 250 and moves the other columns 200 to the right.
    if (Orientation == 1) {
        Text(180, 325, "No", h, "LEFT");
        Text(250, 325, "コード", h, "LEFT");
        Text(450, 325, "データリスト名", h, "LEFT");
        Text(1250, 325, "会計年度", h, "CENTER");
        Text(1550, 325, "会計期間", h, "CENTER");
        Text(1800, 325, "データフォルダ", h, "LEFT");
    } else {
        Text(180, 325, "No", h, "LEFT");
        Text(250, 325, "データリスト名", h, "LEFT");
        Text(1050, 325, "会計年度", h, "CENTER");
        Text(1350, 325, "会計期間", h, "CENTER");
        Text(1600, 325, "データフォルダ", h, "LEFT");
    }
    Rule(390, L.RightX, 4, 0);
    Rule(L.BottomRuleY, L.RightX, 4, 0);
}

void TPrDataList::WriteList() {
    const prdatalist::PageLayout L = prdatalist::LayoutOf(Orientation);
    const bool landscape = Orientation == 1;
    const std::vector<prdatalist::PrintLine> lines = prdatalist::DataListPrintLines(Rows, DispRows, ListKind);
    const int size = PrintRec.BodyFontSize;
    int page = 0;
    int counter = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || counter >= L.LinesPerPage) {
            WriteHeader(++page, L);
            counter = 1;
        } else {
            ++counter;
        }
        const int y = counter * kLinePitch + kLineBase;
        const TDataListRec& r = *lines[i].Rec;
        if (!lines[i].Member)
            Text(170, y, lines[i].Number, size, "LEFT");
        if (landscape)
            Text(250, y, r.DATACODE, size, "LEFT");
        Text(landscape ? 450 : 250, y, r.DISPNAME, size, "LEFT");
        const int yearX = landscape ? 1250 : 1050;
        const int periodX = landscape ? 1550 : 1350;
        // With no ENTTEXT, or with NENDO below 1, the year and period columns stay blank.
        if (r.ENTTEXT.empty()) {
            Text(yearX, y, "", size, "LEFT");
            Text(periodX, y, "", size, "LEFT");
        } else if (r.NENDO < 1) {
            Text(yearX, y, "", size, "CENTER");
            Text(periodX, y, "", size, "CENTER");
        } else {
            Text(yearX, y, std::to_string(r.NENDO) + " 期", size, "CENTER");
            Text(periodX, y, r.KIKAN, size, "CENTER");
        }
        Text(landscape ? 1800 : 1600, y, prdatalist::FolderColumnText(r.PASNAME, SysDef.DataRoot), size, "LEFT");
        // The last line of a page, and of the list, has the page's bottom rule below it instead.
        if (counter < L.LinesPerPage && i + 1 < lines.size())
            Rule(y + 34, L.RightX, 0, 2);
    }
}

// The two trailing parameters are not read.
bool TPrDataList::PrintDataList(bool Direct, std::int32_t, std::int32_t) {
    SetupPrinter();
    try {
        Printer->OpenDataFile(true);
        WriteList();
        Printer->CloseDataFile();
    } catch (const std::exception& e) {
        // Nothing half-written is printed or left behind.
        try {
            // A second failure while closing is swallowed so the first error is still reported.
            Printer->CloseDataFile();
        } catch (const std::exception&) {
        }
        std::error_code ignored;
        if (!Printer->DataFile.empty() && Printer->DataFile.find("/~") != std::string::npos)
            std::filesystem::remove(Printer->DataFile, ignored);
        uAccFunction::ShowErrorDetail(kWriteFailed, e.what());
        return false;
    }
    // The result of Print or Preview is the result of the whole call.
    return Direct ? Printer->Print() : Printer->Preview();
}

} // namespace zr
