/*
 * Pure functions over strings, with TrimZenkaku deciding blankness and ExcludeLastDelimiter
 * deciding whether two places are the same. HistoryPlaces and ComboPlaces build the list at load,
 * PlaceInFront and HistoryLines build what is saved, and AcceptPlace judges an OK through a
 * caller-given folder check.
 */
#include "datasets/z5FileOperationRules.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Folder.h"
#include "platform/paths.h"

#include <algorithm>

namespace zr::fileop {

namespace {

bool blank(const std::string& s) { return uAccFunction::TrimZenkaku(s).empty(); }

} // namespace

std::vector<std::string> HistoryPlaces(const std::string& SectionText) {
    std::vector<std::string> places;
    std::size_t at = 0;
    while (at < SectionText.size()) {
        std::size_t end = SectionText.find('\n', at);
        if (end == std::string::npos)
            end = SectionText.size();
        std::string line = SectionText.substr(at, end - at);
        at = end + 1;
        // A trailing CR is dropped, so LF-only text reads the same as CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Everything after the first '=' is the place; keys are not checked, so "HIST2=/b" before
        // "HIST1=/a" yields /b, /a.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string place = line.substr(eq + 1);
        if (!blank(place))
            places.push_back(std::move(place));
    }
    return places;
}

std::vector<std::string> ComboPlaces(const std::vector<std::string>& History, const std::string& DefaultFolder) {
    std::vector<std::string> items = History;
    // No default is no place: an empty item would save into the root.
    if (!blank(DefaultFolder) && std::find(items.begin(), items.end(), DefaultFolder) == items.end())
        items.push_back(DefaultFolder);
    return items;
}

bool SamePlace(const std::string& A, const std::string& B) {
    return uAccFunction2::ExcludeLastDelimiter(A) == uAccFunction2::ExcludeLastDelimiter(B);
}

std::vector<std::string> PlaceInFront(const std::vector<std::string>& List, const std::string& Place) {
    if (blank(Place))
        return List;
    // For example, {"/a/", "/b"} with Place "/a" gives {"/a", "/b"}.
    std::vector<std::string> out{Place};
    for (const std::string& p : List)
        if (!SamePlace(p, Place))
            out.push_back(p);
    return out;
}

std::vector<std::string> HistoryLines(const std::vector<std::string>& List) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < List.size() && i < kHistoryMax; ++i)
        lines.push_back("HIST" + std::to_string(i + 1) + "=" + List[i]);
    return lines;
}

TAcceptResult AcceptPlace(const TAcceptInput& In, const TFolderCheck& Check) {
    TAcceptResult r;
    const bool fileKind = In.OperationKind == 0 || In.OperationKind == 1;
    const std::string fileName = uAccFunction::TrimZenkaku(In.FileName);
    if (fileKind && fileName.empty()) {
        r.Step = TAcceptStep::NeedFileName;
        return r;
    }
    if (blank(In.Place)) {
        r.Step = TAcceptStep::NoPlace;
        return r;
    }
    std::string folder = In.Place;
    // The check works on a copy and may rewrite it; UsedPlace and ResultPath come from the
    // rewritten folder, so "/data/" gives UsedPlace "/data".
    if (!Check(folder)) {
        r.Step = TAcceptStep::FolderRefused;
        return r;
    }
    r.UsedPlace = uAccFunction2::ExcludeLastDelimiter(folder);
    if (fileKind)
        r.ResultPath = paths::joinPath(r.UsedPlace, fileName);
    else
        r.ResultPath = r.UsedPlace;
    return r;
}

} // namespace zr::fileop
