/*
 * Implements the folder lookups, folder creation, sub-folder listing and the folder and file
 * pickers. The pickers and the save checks get a switch from ReadSaveCheckSwitch and pass it to
 * the detail routines. When the switch is 1 and the chosen place is the system drive root, the
 * user is asked whether to save in the documents folder instead. Paths use "/", and trailing
 * delimiters are normalised through ExcludeLastDelimiter and IncludeLastDelimiter.
 */
#include "data/uAccFunction2Folder.h"

#include "data/uAccFunction2Win.h"
#include "platform/cp932.h"
#include "platform/netdrive.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/uiservice.h"

#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zr::uAccFunction2 {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveQuestion =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

bool isBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A folder that is empty once its trailing slashes are removed falls back to the program's
// directory.
std::string orProgramDir(std::string folder) {
    folder = ExcludeLastDelimiter(folder);
    return folder.empty() ? paths::programDir() : folder;
}

// The folder part of a file name, keeping "/" for a file in the root.
std::string folderOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string nameOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool askSaveElsewhere() {
    return ui().messageBox(MsgDlgType::Warning, kSaveQuestion, mbYes | mbNo) == mrYes;
}

} // namespace

std::string GetSystemFolder() { return "/usr"; }

std::string GetMyDocumentsFolder() { return orProgramDir(paths::documentsDir()); }

std::string GetAppDataFolder(std::uint8_t AllUsers) {
    return orProgramDir(AllUsers != 0 ? paths::dataRoot() : paths::appDataDir());
}

std::string GetSpecialFolder(const std::string& Word) {
    const QString w = QString::fromStdString(Word).toLower();
    std::string folder;
    if (w == QStringLiteral("desktop"))
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    else if (w == QStringLiteral("mydocument"))
        folder = paths::documentsDir();
    return orProgramDir(folder);
}

// TEMP being unset, empty or not an existing folder gives Default.
std::string GetTempFolder(const std::string& Default) {
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp) return Default;
    const std::string folder = ExcludeLastDelimiter(temp);
    return isFolder(folder) ? folder : Default;
}

// The path comes back unchanged; only a blank or nonexistent path is rejected, by throwing
// EConvertError.
void GetShortPath(const std::string& LongPath, std::string& ShortPath) {
    std::error_code ec;
    if (isBlank(LongPath) || !fs::exists(LongPath, ec)) throw EConvertError("ファイルが見つかりません。");
    ShortPath = LongPath;
}

std::string GetUNCPath(const std::string& Path) { return netdrive::universalName(Path); }

// True when the folder already exists or was made along with its parents; false for a blank name,
// the root, or a path that netdrive reports as unreachable.
bool MakeDir(const std::string& Folder) {
    if (isBlank(Folder)) return false;
    if (isFolder(Folder)) return true;
    const std::string p = paths::normalize(Folder);
    // Nothing is made in place of a share that is not there: it would land on the local disk.
    if (p == "/" || !netdrive::isReachable(p)) return false;
    std::error_code ec;
    fs::create_directories(p, ec);
    return !ec && isFolder(p);
}

// Trailing slashes are removed while more than one character is left, so "/" stays "/" and "a//"
// becomes "a".
std::string ExcludeLastDelimiter(const std::string& Path) {
    std::string p = Path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The root stays "/" rather than becoming "//".
std::string IncludeLastDelimiter(const std::string& Path) { return ExcludeLastDelimiter(Path) == "/" ? "/" : ExcludeLastDelimiter(Path) + "/"; }

// Orders by the ASCII-uppercased names and falls back to the exact bytes only when those are
// equal, so "b" comes after "A", and "a" and "A" still get a fixed order.
bool SubFolderNameBefore(const std::string& A, const std::string& B) {
    const std::string a = text::upperAscii(A), b = text::upperAscii(B);
    return a != b ? a < b : A < B;
}

// The list is cleared first, and a blank or missing folder leaves it empty. Mode 1 gives bare
// names and any other mode gives full paths. An iteration error ends the listing with what was
// read so far.
void GetSubFolderList(const std::string& Folder, std::int32_t Mode, std::vector<std::string>& List) {
    List = {};
    if (isBlank(Folder) || !isFolder(Folder)) return;
    const std::string base = IncludeLastDelimiter(Folder);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!it->is_directory(sec)) continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), SubFolderNameBefore);
    for (const std::string& name : names)
        List.push_back(Mode == 1 ? name : base + name);
}

// A missing value, or one that is not a 32-bit integer, gives 0, which turns off the root check in
// the detail routines.
std::int32_t ReadSaveCheckSwitch() {
    RegValue value;
    ReadRegValue(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                 "EnableLUA", value);
    const auto* i = std::get_if<std::int32_t>(&value);
    return i ? *i : 0;
}

std::string GetSystemDriveRoot() { return "/"; }

bool SelectFolder(const std::string& Title, std::string& Folder, std::uint8_t SkipCheck,
                  const std::string& BrowseRoot) {
    // A nonzero SkipCheck passes switch 0, so the root is accepted without asking.
    return detail::selectFolder(Title, Folder, SkipCheck != 0 ? 0 : ReadSaveCheckSwitch(), BrowseRoot);
}

bool SelectComputer(const std::string& Title, std::string& ComputerName) {
    InputBoxRequest request;
    request.caption = Title.empty() ? "コンピュータを選択して下さい" : Title;
    request.prompt = request.caption;
    request.value = ComputerName;
    std::string value = ComputerName;
    // Cancel or a blank answer leaves ComputerName as it was.
    if (!ui().inputBox(request, value) || isBlank(value)) return false;
    ComputerName = value;
    return true;
}

bool ExecuteFileDialog(const FileDialogRequest& Dialog, std::string& FileName) {
    return detail::executeFileDialog(Dialog, FileName, ReadSaveCheckSwitch());
}

bool CheckSaveFolder(std::string& Folder) { return detail::checkSaveFolder(Folder, ReadSaveCheckSwitch()); }

// Only the folder part is checked; the file name is kept and joined back on, so a file in the root
// may move into the documents folder.
bool CheckSaveFileName(std::string& FileName) {
    std::string folder = folderOf(FileName);
    const bool ok = CheckSaveFolder(folder);
    if (ok) FileName = IncludeLastDelimiter(folder) + nameOf(FileName);
    return ok;
}

namespace detail {

bool checkSaveFolder(std::string& Folder, std::int32_t Switch) {
    // The folder comes back with a trailing delimiter even when nothing else changes.
    std::string f = IncludeLastDelimiter(Folder);
    bool ok = true;
    if (Switch == 1 && f == GetSystemDriveRoot()) {
        if (askSaveElsewhere())
            f = GetMyDocumentsFolder();
        else
            ok = false;
    }
    Folder = f;
    return ok;
}

bool selectFolder(const std::string& Title, std::string& Folder, std::int32_t Switch,
                  const std::string& BrowseRoot) {
    FolderDialogRequest request;
    request.title = Title.empty() ? "フォルダを選択して下さい" : Title;
    request.root = BrowseRoot;
    // Declining the documents folder reopens the dialog at the folder just chosen; the loop ends
    // only on a usable folder or on cancel.
    for (;;) {
        request.folder = Folder;
        std::string chosen = Folder;
        if (!ui().folderDialog(request, chosen)) return false;
        Folder = chosen;
        // The length counts CP932 bytes, and a path CP932 cannot hold is measured in UTF-8 bytes;
        // over 255 ends the selection with false after a message.
        std::size_t bytes = 0;
        try {
            bytes = cp932::byteLength(Folder);
        } catch (const cp932::ConversionError&) {
            bytes = Folder.size();
        }
        if (bytes > 255) {
            ui().messageBox(MsgDlgType::Error,
                            "選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r", mbOK);
            return false;
        }
        if (Switch != 1 || IncludeLastDelimiter(Folder) != GetSystemDriveRoot()) return true;
        if (askSaveElsewhere()) {
            Folder = GetMyDocumentsFolder();
            return true;
        }
    }
}

bool executeFileDialog(const FileDialogRequest& Dialog, std::string& FileName, std::int32_t Switch) {
    FileDialogRequest request = Dialog;
    // Declining reopens the dialog with the chosen name; accepting keeps only the file's name and
    // puts it under the documents folder.
    for (;;) {
        if (!FileName.empty()) request.fileName = FileName;
        const FileDialogAnswer answer = ui().fileDialog(request);
        if (!answer.accepted) return false;
        FileName = answer.fileName;
        if (Switch == 1 && IncludeLastDelimiter(folderOf(FileName)) == GetSystemDriveRoot()) {
            if (askSaveElsewhere()) {
                FileName = GetMyDocumentsFolder() + "/" + nameOf(FileName);
                return true;
            }
            continue;
        }
        return true;
    }
}

} // namespace detail

} // namespace zr::uAccFunction2
