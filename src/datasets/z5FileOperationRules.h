#pragma once
// The decisions of the location dialogs (z5FileOperationDlg.h) as plain functions: the places read from
// the history section, the list and lines written back, and the place and result an OK accepts. The
// dialogs only copy state in and out of their widgets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr::fileop {

// The history keeps at most this many places on file ("HIST1" … "HIST8").
inline constexpr std::size_t kHistoryMax = 8;

// The places of the section text ("name=value" lines, each followed by CR LF), in file order; a line
// without a place is skipped.
std::vector<std::string> HistoryPlaces(const std::string& SectionText);

// The combo's items: the history, then the default folder at the end when it is not among them.
std::vector<std::string> ComboPlaces(const std::vector<std::string>& History, const std::string& DefaultFolder);

// Two places are one when they differ only in trailing delimiters.
bool SamePlace(const std::string& A, const std::string& B);

// The history after Place was used: Place in front, an entry of the same place moved there, not
// duplicated. A blank place leaves the list as it is.
std::vector<std::string> PlaceInFront(const std::vector<std::string>& List, const std::string& Place);

// The section's lines for the list: "HIST%d=%s" for its first kHistoryMax places, n from 1.
std::vector<std::string> HistoryLines(const std::vector<std::string>& List);

// What an OK decides.
enum class TAcceptStep : std::uint8_t {
    Accepted,        // ResultPath and UsedPlace hold the choice
    NeedFileName,    // a file kind without a file name: the information box, the dialog stays open
    NoPlace,         // no place chosen: the dialog stays open
    FolderRefused,   // the save-location check refused the place: the dialog stays open
};

struct TAcceptInput {
    std::int32_t OperationKind = 0; // 0 open a file, 1 save a file, 2 and 3 a folder
    std::string Place;              // the place shown
    std::string FileName;           // as typed (kinds 0 and 1)
};

struct TAcceptResult {
    TAcceptStep Step = TAcceptStep::Accepted;
    std::string UsedPlace;  // the folder actually used, without trailing delimiter
    std::string ResultPath; // the file (kinds 0, 1) or folder (kinds 2, 3); never ends in "/" but for "/"
};

// The save-location check: False refuses; it may replace the folder (with one trailing "/").
using TFolderCheck = std::function<bool(std::string& Folder)>;

TAcceptResult AcceptPlace(const TAcceptInput& In, const TFolderCheck& Check);

// The information box of a file kind without a file name.
inline constexpr const char* kNeedFileNameText = "ファイル名を入力または[参照]ボタンより選択して下さい。\r";

} // namespace zr::fileop
