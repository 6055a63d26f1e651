/*
 * Rewrites the lines of a print-data file so that a saved set names its own copies, and writes
 * such a set into a folder. RewriteForSave changes the form line and the FORM, IMAGE and first
 * CHART records to point at files named after the base, and lists which files to copy where.
 * ReadSavedHeader reads the header keys of a saved file back. WriteSavedSet writes every file into
 * a ".part" work folder, renames it to ".save" once all are written, then moves the files into
 * place. RecoverSavedSet finishes or drops what an interrupted write left behind.
 */
#include "print/QuillmarSaved.h"

#include "print/QuillmarHelpers.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zr::saved {

namespace fs = std::filesystem;

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Field n of a record line as an integer, 0 when it is no number.
int numberField(std::string_view line, int n) {
    return quillmar::intField({quillmar::NthField(line, ';', n)}, 0, 0);
}

// A file's name without its folder, whichever separator the record was written with.
std::string nameOnly(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pictureLine(int x1, int y1, int x2, int y2, const std::string& file) {
    return "IMAGE;" + std::to_string(x1) + ";" + std::to_string(y1) + ";" + std::to_string(x2) + ";" +
           std::to_string(y2) + ";" + file + ";0;";
}

} // namespace

SaveRewrite RewriteForSave(const std::vector<std::string>& lines, const std::string& folder, const std::string& base,
                           bool formShown) {
    SaveRewrite out;
    out.lines = lines;
    // With folder "/d" and base "a", the first FORM copy becomes "/d/a_FORMAT-1.qlf" and an image
    // "x.bmp" becomes "/d/a_x.bmp".
    const std::string prefix = folder + "/" + base + "_";
    // The form line names the copy that is written, so that the saved set opens again.
    for (std::string& line : out.lines) {
        // Only the first form line is changed; without a shown form its value is left empty.
        if (startsWith(line, "*FORMFILE=")) {
            line = "*FORMFILE=" + (formShown ? quillmar::toFileBytes(folder + "/" + base + ".qlf") : std::string());
            break;
        }
    }
    int k = 0;
    for (std::string& line : out.lines) {
        if (!startsWith(line, "FORM;"))
            continue;
        const std::string to = prefix + "FORMAT-" + std::to_string(++k) + ".qlf";
        out.copies.push_back({quillmar::fromFileBytes(quillmar::NthField(line, ';', 1)), to});
        // The rebuilt record keeps field 2 as text and fields 3 and 4 as numbers, with 0 for a
        // non-number; fields after 4 are dropped.
        line = "FORM;" + quillmar::toFileBytes(to) + ";" + quillmar::NthField(line, ';', 2) + ";" +
               std::to_string(numberField(line, 3)) + ";" + std::to_string(numberField(line, 4)) + ";";
    }
    for (std::string& line : out.lines) {
        if (!startsWith(line, "IMAGE;"))
            continue;
        const std::string from = quillmar::fromFileBytes(quillmar::NthField(line, ';', 5));
        const std::string to = prefix + nameOnly(from);
        out.copies.push_back({from, to});
        line = pictureLine(numberField(line, 1), numberField(line, 2), numberField(line, 3), numberField(line, 4),
                           quillmar::toFileBytes(to));
    }
    for (std::string& line : out.lines) {
        if (!startsWith(line, "CHART;"))
            continue;
        // The chart record's fields 2 to 5 become the picture's corners. Only the first CHART
        // record is rewritten, and chartRewritten tells the caller that a chart copy is named.
        line = pictureLine(numberField(line, 2), numberField(line, 3), numberField(line, 4), numberField(line, 5),
                           quillmar::toFileBytes(prefix + "CHART.WMF"));
        out.chartRewritten = true;
        break;
    }
    return out;
}

// Returns the trimmed rest of the first line that begins with the key, or empty when no line does.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view key) {
    for (const std::string& line : lines) {
        if (startsWith(line, key))
            return quillmar::TrimmedText(line.substr(key.size()));
    }
    return {};
}

std::optional<SavedHeader> ReadSavedHeader(const std::vector<std::string>& lines) {
    // Only a file whose first line begins with "*QUILLMAR*" counts as a saved set.
    if (lines.empty() || !startsWith(lines.front(), "*QUILLMAR*"))
        return std::nullopt;
    auto number = [&](std::string_view key, std::int64_t fallback) {
        return quillmar::headerNumber(HeaderValue(lines, key)).value_or(fallback);
    };
    SavedHeader h;
    h.formFile = HeaderValue(lines, "*FORMFILE=");
    // A missing or non-numeric key gives the fallback: paper 9, and 0 for the margins, orientation
    // and colours.
    h.paperSize = static_cast<int>(number("*PAPERSIZE=", 9));
    h.outputPaper = static_cast<int>(number("*OUTPUTPAPER=", 9));
    h.orientation = static_cast<int>(number("*ORIENTATION=", 0));
    h.topMargin = static_cast<int>(number("*TOPMARGIN=", 0));
    h.leftMargin = static_cast<int>(number("*LEFTMARGIN=", 0));
    h.netColor1 = static_cast<quillmar::Colour>(number("*NETC1=", 0));
    h.netColor2 = static_cast<quillmar::Colour>(number("*NETC2=", 0));
    h.userColor1 = static_cast<quillmar::Colour>(number("*USERC1=", 0));
    h.userColor2 = static_cast<quillmar::Colour>(number("*USERC2=", 0));
    // Only the exact trimmed value "TRUE" turns form printing on.
    h.printFom = HeaderValue(lines, "*FORMPRINT=") == "TRUE";
    return h;
}

// ---- writing a set ----

namespace {

fs::path workFolder(const std::string& folder, const std::string& base, const char* state) {
    // With folder "/d", base "a" and state "save" this gives "/d/.~a.save".
    return fs::path(folder) / (".~" + base + "." + state);
}

// Moves every file of a complete set into place, then drops the work folder.
void moveIntoPlace(const fs::path& ready, const std::string& folder, const std::function<void()>& beforeStep) {
    for (const auto& entry : fs::directory_iterator(ready)) {
        // The hook runs before every move and once more before the work folder is removed.
        if (beforeStep)
            beforeStep();
        fs::rename(entry.path(), fs::path(folder) / entry.path().filename());
    }
    if (beforeStep)
        beforeStep();
    fs::remove_all(ready);
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Checking after the flush catches a failed open, write or flush.
    if (!out)
        throw std::runtime_error(path.string() + " に書き込めません。");
}

} // namespace

void RecoverSavedSet(const std::string& folder, const std::string& base) {
    std::error_code ec;
    const fs::path ready = workFolder(folder, base, "save");
    // A ".save" folder holds a complete set, so its move is finished; a ".part" folder is
    // incomplete and is only removed. Errors are ignored here.
    if (fs::is_directory(ready, ec))
        moveIntoPlace(ready, folder, {});
    fs::remove_all(workFolder(folder, base, "part"), ec);
}

void WriteSavedSet(const std::string& folder, const std::string& base, const std::vector<SetFile>& files,
                   const std::function<void()>& beforeStep) {
    // Any earlier run is finished or cleared before the new work folder is made.
    RecoverSavedSet(folder, base);
    const fs::path part = workFolder(folder, base, "part");
    fs::create_directories(part);
    for (const SetFile& f : files) {
        if (beforeStep)
            beforeStep();
        const fs::path target = part / f.name;
        if (f.copyFrom.empty()) {
            writeBytes(target, f.bytes);
            continue;
        }
        // A file a record names that cannot be copied is left out; the record names its copy anyway.
        std::error_code ignored;
        // Copy errors are ignored, so the set is written without that file.
        if (quillmar::RegularFileExists(f.copyFrom))
            fs::copy_file(f.copyFrom, target, fs::copy_options::overwrite_existing, ignored);
    }
    if (beforeStep)
        beforeStep();
    const fs::path ready = workFolder(folder, base, "save");
    // The rename marks the set as complete, and only then are its files moved into the folder.
    fs::rename(part, ready);
    moveIntoPlace(ready, folder, beforeStep);
}

} // namespace zr::saved
