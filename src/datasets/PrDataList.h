#pragma once
// TPrDataList prints a list of catalogue entries as it is shown, in display order with its members:
// the data list of the selection dialog (title "データリスト", the number column shows REC) or the
// shared-data list (title "共有データリスト", lines numbered 1, 2, 3 in print order). It writes the
// print-data file through the print component and then prints it at once or opens the preview.
//
// The caller sets ListKind, PrintRec, Rows, DispRows and Orientation; the layout of the lines is a
// plain function (DataListPrintLines) so it is tested without a file.
#include "data/uAccServices.h"
#include "print/z5PrintDlg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zr {

class TQuillmar;

namespace prdatalist {

enum : std::int32_t { lkDataList = 0, lkSharedList = 1 };

// What a page holds by orientation (0 portrait, 1 landscape), in 1/10 mm.
struct PageLayout {
    int LinesPerPage;
    int RightX;
    int BottomRuleY;
};
PageLayout LayoutOf(std::int32_t Orientation);

// One printed line: an entry or one of its members.
struct PrintLine {
    const TDataListRec* Rec = nullptr;
    bool Member = false;
    std::string Number; // "%3d" text; empty on member lines
};

// The lines of the list in print order: each entry of DispRows (indexes into Rows; others skipped)
// followed by its members.
std::vector<PrintLine> DataListPrintLines(const TDataSentakuRecArray& Rows, const TDataSentakuRecDispArray& DispRows,
                                          std::int32_t ListKind);

// The folder column's text of a catalogue folder, in either list: every occurrence of the data root
// (DataRoot, a trailing "/" ignored) replaced by "~", letter case ignored. The selection dialog's
// grid shows its folders the same way.
std::string FolderColumnText(const std::string& Folder, const std::string& DataRoot);

} // namespace prdatalist

class TPrDataList {
public:
    TPrDataList();
    ~TPrDataList();
    TPrDataList(const TPrDataList&) = delete;
    TPrDataList& operator=(const TPrDataList&) = delete;

    std::unique_ptr<TQuillmar> Printer;
    std::int32_t ListKind = prdatalist::lkDataList;
    TDefaultPrintRec PrintRec;
    TDataSentakuRecArray Rows;
    TDataSentakuRecDispArray DispRows;
    std::int32_t Orientation = 0;
    // Where the print-data file goes; empty: the system settings' temporary folder.
    std::string TempFolder;

    // Writes the file, then prints (Direct) or previews. A file that cannot be written is reported,
    // deleted, and nothing is printed: false.
    bool PrintDataList(bool Direct, std::int32_t Unused1 = 1, std::int32_t Unused2 = 1);

private:
    void SetupPrinter();
    void WriteList();
    void WriteHeader(int Page, const prdatalist::PageLayout& L);
    void Text(int X, int Y, const std::string& Text, int Size, const char* Alignment);
    void Rule(int Y, int RightX, int Width, int Style);
};

} // namespace zr
