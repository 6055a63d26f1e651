#pragma once
// Saved previews without the window: how the lines of a shown print-data file are rewritten for a
// saved set (".qlp" with its form ".qlf" and copies of the files its records name), how the header
// of a saved file is read back, and how a set is written so that an earlier set of the same name is
// replaced whole or left as it was. The preview's three handlers (QuillmarPreviewSaved.cpp) copy the
// window's state in, call these and apply the answers.
#include "print/QuillmarFormat.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::saved {

inline constexpr const char* saveFilter = "印刷（プレビュー）ファイルの保存 |*.qlp;";
inline constexpr const char* openFilter = "印刷（プレビュー）ファイルの読込 |*.qlp;";
inline constexpr const char* notSavedPreviewText = "[QUILLMAR]印刷ファイルではありません。";

// A file a saved preview carries: copied from the file a record names (UTF-8 paths).
struct FileCopy {
    std::string from;
    std::string to;
};

struct SaveRewrite {
    std::vector<std::string> lines; // the ".qlp" lines, CP932 bytes without line ends
    std::vector<FileCopy> copies;   // the form, picture files of the records, in file order
    bool chartRewritten = false;    // a CHART record became a picture record without a picture
};

// Rewrites the lines (CP932 bytes) of the shown data file for a save as `folder`/`base` (UTF-8, the
// folder without a trailing "/"): the "*FORMFILE=" line names `folder`/`base`.qlf when a form is shown
// (else it is emptied); each "FORM;" record names `base`_FORMAT-k.qlf; each "IMAGE;" record names
// `base`_<its file's name> with picture mode 0; the first "CHART;" record becomes an "IMAGE;" record
// of the same rectangle naming `base`_CHART.WMF. Every other line stays byte for byte.
SaveRewrite RewriteForSave(const std::vector<std::string>& lines, const std::string& folder, const std::string& base,
                           bool formShown);

// The rest of the first line that begins with `key`, trimmed; empty when no line does.
std::string HeaderValue(const std::vector<std::string>& utf8Lines, std::string_view key);

// What opening a saved preview takes from its header.
struct SavedHeader {
    std::string formFile;
    int paperSize = 9;
    int outputPaper = 9;
    int orientation = 0;
    int topMargin = 0;
    int leftMargin = 0;
    quillmar::Colour netColor1 = 0, netColor2 = 0, userColor1 = 0, userColor2 = 0;
    bool printFom = false;
};

// The header of a saved preview (UTF-8 lines); nothing when the first line does not begin with
// "*QUILLMAR*".
std::optional<SavedHeader> ReadSavedHeader(const std::vector<std::string>& utf8Lines);

// One file of a set: its name in the folder and either its bytes or the file it copies.
struct SetFile {
    std::string name;
    std::string bytes;
    std::string copyFrom; // not empty: a copy of this file; a copy that fails leaves the file out
};

// Writes the set into `folder`. The files are made in the work folder ".~<base>.part" beside them,
// which becomes ".~<base>.save" once complete; the files then move into place and the work folder
// goes. `beforeStep`, when given, runs before each of these steps (a test stops a save there).
void WriteSavedSet(const std::string& folder, const std::string& base, const std::vector<SetFile>& files,
                   const std::function<void()>& beforeStep = {});

// Settles what a save cut off left for `base` in `folder`: a complete set is moved into place, an
// incomplete one removed. Runs before every save and open of that name.
void RecoverSavedSet(const std::string& folder, const std::string& base);

} // namespace zr::saved
