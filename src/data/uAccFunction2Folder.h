#pragma once
// Folder and path helpers: the special folders, short and universal path forms, folder creation,
// trailing delimiters, sub-folder listing, and the folder and file dialogs with the save-location
// check. Folders come back without a trailing "/" unless said otherwise.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr {
struct FileDialogRequest;
}

namespace zr::uAccFunction2 {

// A text that cannot be converted, as the short path form raises it.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder that stands for the system folder here.
std::string GetSystemFolder();
// Documents, else the program folder.
std::string GetMyDocumentsFolder();
// Non-zero: the data folder shared by all users; 0: the user's own; else the program folder.
std::string GetAppDataFolder(std::uint8_t AllUsers);
// "desktop" / "mydocument" (any case); anything else, or an empty result, the program folder.
std::string GetSpecialFolder(const std::string& Word);
// $TEMP without trailing "/" when that folder exists, otherwise Default unchanged.
std::string GetTempFolder(const std::string& Default);
// There are no short names here: an existing path is its own short form. Throws EConvertError
// "ファイルが見つかりません。" for a path that does not exist.
void GetShortPath(const std::string& LongPath, std::string& ShortPath);
// "//server/share/rest" for a path on a network file system, the path itself otherwise.
std::string GetUNCPath(const std::string& Path);
// True when the folder exists; otherwise makes it with its parents. A blank folder, "/", and a
// folder in a configured network mount point that is not mounted give False and make nothing.
bool MakeDir(const std::string& Folder);
std::string ExcludeLastDelimiter(const std::string& Path);  // "/" itself stays "/"
std::string IncludeLastDelimiter(const std::string& Path);  // exactly one trailing "/"
// Replaces List with the sub-folders of Folder in name order (letters compared without case, as the
// original's file system lists a folder; the order of a Linux listing is that of its hash): bare names
// in mode 1, Folder + "/" + name otherwise. Files are not listed. Member numbers are positions in it.
bool SubFolderNameBefore(const std::string& A, const std::string& B);
void GetSubFolderList(const std::string& Folder, std::int32_t Mode, std::vector<std::string>& List);

// The user-account-control switch of the registry stand-in (always 0 here).
std::int32_t ReadSaveCheckSwitch();
// The root the save-location check protects: "/".
std::string GetSystemDriveRoot();

// Folder dialog; True when a folder was accepted (it then replaces Folder). A path over 255 CP932
// bytes is refused with the path-length box. SkipCheck non-zero skips the save-location check.
bool SelectFolder(const std::string& Title, std::string& Folder, std::uint8_t SkipCheck = 0,
                  const std::string& BrowseRoot = {});
// Asks for a computer (host) name; True when one was given, it then replaces ComputerName.
bool SelectComputer(const std::string& Title, std::string& ComputerName);
// Runs the file dialog with the save-location check; True when a file was accepted.
bool ExecuteFileDialog(const FileDialogRequest& Dialog, std::string& FileName);
// The save-location check for a folder; Folder comes back with one trailing "/".
bool CheckSaveFolder(std::string& Folder);
bool CheckSaveFileName(std::string& FileName);

namespace detail {
// The checks with the switch given, so that both of its states can be exercised.
bool checkSaveFolder(std::string& Folder, std::int32_t Switch);
bool selectFolder(const std::string& Title, std::string& Folder, std::int32_t Switch,
                  const std::string& BrowseRoot);
bool executeFileDialog(const FileDialogRequest& Dialog, std::string& FileName, std::int32_t Switch);
} // namespace detail

} // namespace zr::uAccFunction2
