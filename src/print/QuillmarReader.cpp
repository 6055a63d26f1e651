/*
 * Turns the bytes of a print-data file into a PrintData without drawing. readPrintData cuts the
 * bytes into lines and converts each with fromFileBytes. Lines starting with "*" go to
 * readHeaderLine; the others go to readRecord, which names the kind through recordKind and fills
 * typed fields through typedFields. Pages split at lines starting with "E;", and an E record met
 * otherwise stops collecting until the next such line. readPrintDataFile checks the file before
 * reading it whole with QFile.
 */
#include "print/QuillmarReader.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace zr::quillmar {

std::optional<RecordKind> recordKind(std::string_view firstField) {
    // Words are compared whole, so LINEB and LINE cannot be taken for each other and the order of
    // the table does not matter.
    static const std::pair<const char*, RecordKind> kinds[] = {
        {"E", RecordKind::End},           {"ORIENTATION", RecordKind::Orientation},
        {"LEFTMARGIN", RecordKind::LeftMargin}, {"TOPMARGIN", RecordKind::TopMargin},
        {"MESSAGE", RecordKind::Message}, {"FORM", RecordKind::Form},
        {"TEXT", RecordKind::Text},       {"NTEXT", RecordKind::NText},
        {"UTEXT", RecordKind::UText},     {"VTEXT", RecordKind::VText},
        {"@", RecordKind::Variable},      {"MEMO", RecordKind::Memo},
        {"BP", RecordKind::BasePoint},    {"LINEB", RecordKind::LineTo},
        {"LINE", RecordKind::Line},       {"ELINE", RecordKind::ELine},
        {"BOX", RecordKind::Box},         {"SLINE", RecordKind::SLine},
        {"RRECT", RecordKind::RRect},     {"FRECT", RecordKind::FRect},
        {"MARUMOJI", RecordKind::Marumoji}, {"CIRCLE", RecordKind::Circle},
        {"IMAGE", RecordKind::Image},     {"CHART", RecordKind::Chart},
    };
    // The field is upper-cased once, so record words match in any case.
    const std::string upper = upperAscii(firstField);
    for (const auto& [word, kind] : kinds) {
        if (upper == word)
            return kind;
    }
    return std::nullopt;
}

namespace {

std::string fontField(const std::vector<std::string>& f, std::size_t i) {
    std::string name = textField(f, i);
    return name.empty() ? std::string(defaultFontName) : name;
}

// A text cut to `maxTextBytes` at a character boundary.
std::string boundedText(const std::vector<std::string>& f, std::size_t i) {
    std::string text = textField(f, i);
    constexpr std::size_t limit = maxTextBytes;
    if (text.size() > limit) {
        std::size_t cut = limit;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a
        // character's first byte. Example: with a limit of 10 and a three-byte character at bytes
        // 8 to 10, bytes 10 and 9 are continuations, so the text keeps 8 bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

RecordFields typedFields(RecordKind kind, const std::vector<std::string>& f, bool& fieldError) {
    // An overflowing field marks the whole record with fieldError but still yields a clamped
    // number, so building the fields never fails and every integer ends within plus or minus its
    // limit.
    auto bounded = [&](std::size_t i, int fallback, int limit) -> int {
        if (intFieldOverflows(f, i))
            fieldError = true;
        return std::clamp(intField(f, i, fallback), -limit, limit);
    };
    // Positions and plain numbers; lengths (pen widths, spacing, corners, diameters); font sizes; counts.
    auto n = [&](std::size_t i, int fallback = 0) { return bounded(i, fallback, maxCoordinate); };
    auto len = [&](std::size_t i, int fallback = 0) { return bounded(i, fallback, maxLength); };
    auto pt = [&](std::size_t i, int fallback = 0) { return bounded(i, fallback, maxFontPoints); };
    auto t = [&](std::size_t i) { return boundedText(f, i); };
    switch (kind) {
    case RecordKind::End:
        return EndFields{};
    case RecordKind::Orientation: {
        OrientationFields o;
        // Only a present, non-empty field sets the orientation; otherwise it stays nullopt and the
        // header's value applies.
        if (f.size() > 1 && !f[1].empty())
            o.orientation = n(1);
        return o;
    }
    case RecordKind::LeftMargin:
    case RecordKind::TopMargin:
        return MarginFields{n(1)};
    case RecordKind::Message:
        return MessageFields{t(1)};
    case RecordKind::Form:
        // The variables flag is TRUE in any case here, unlike the header's FORMPRINT, which must
        // be exactly TRUE.
        return FormFields{t(1), upperAscii(t(2)) == "TRUE", n(3), n(4)};
    case RecordKind::Text:
    case RecordKind::NText:
    case RecordKind::UText:
    case RecordKind::VText:
        return TextFields{n(1), n(2), t(3), fontField(f, 4), pt(5, 10), t(6), t(7), t(8), t(9), len(10), n(11)};
    case RecordKind::Variable:
        return VariableFields{t(1), t(2), pt(3), t(4), n(5)};
    case RecordKind::Memo:
        return MemoFields{n(1), n(2), n(3), n(4), t(5), len(6), fontField(f, 7), pt(8), t(9), t(10)};
    case RecordKind::BasePoint:
        return BasePointFields{n(1), n(2), len(3), n(4), t(5)};
    case RecordKind::LineTo:
        return LineToFields{n(1), n(2)};
    case RecordKind::Line:
    case RecordKind::ELine:
        return LineFields{n(1), n(2), n(3), n(4), len(5, 1), n(6), t(7)};
    case RecordKind::Box:
    case RecordKind::Circle:
        // A BOX pen defaults to width 1, a CIRCLE pen to width 0.
        return ShapeFields{n(1), n(2), n(3), n(4), len(5, kind == RecordKind::Box ? 1 : 0), n(6), t(7), t(8), n(9)};
    case RecordKind::SLine:
        // The line count is clamped to maxRepeat rather than to the coordinate limit.
        return SLineFields{n(1), n(2), n(3), bounded(4, 0, maxRepeat), len(5), n(6), t(7), fontField(f, 8), pt(9)};
    case RecordKind::RRect:
        return RRectFields{n(1), n(2), n(3), n(4), len(5), len(6), len(7), n(8), t(9), t(10), n(11)};
    case RecordKind::FRect:
        return FRectFields{n(1), n(2), n(3), n(4), t(5), n(6)};
    case RecordKind::Marumoji:
        return MarumojiFields{n(1), n(2), len(3), t(4), fontField(f, 5), pt(6, 10), t(7), t(8)};
    case RecordKind::Image:
        return ImageFields{n(1), n(2), n(3), n(4), t(5), n(6)};
    case RecordKind::Chart:
        return ChartFields{t(1), n(2), n(3), n(4), n(5), n(6)};
    }
    // Reached only for a kind value outside the listed enumerators.
    return EndFields{};
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void readHeaderLine(std::string_view line, Header& h) {
    // A header line needs a leading * and an =; the key runs from after the * to the first =.
    // Example: *COPIES=2 gives key COPIES and value 2. Keys compare case-sensitively, and unknown
    // keys are ignored.
    const auto eq = line.find('=');
    if (line.empty() || line.front() != '*' || eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(1, eq - 1);
    const std::string value(line.substr(eq + 1));
    // A value headerNumber cannot read leaves the header default in place.
    auto number = [&](int& into) {
        if (const auto v = headerNumber(value))
            into = static_cast<int>(*v);
    };
    auto colour = [&](Colour& into) {
        if (const auto v = headerNumber(value))
            into = static_cast<Colour>(*v);
    };
    if (key == "PATH") h.path = value;
    else if (key == "VERSION") h.version = value;
    else if (key == "DATE") h.date = value;
    else if (key == "TITLE") h.title = value;
    else if (key == "FORMFILE") h.formFile = value;
    else if (key == "PAPERSIZE") number(h.paperSize);
    else if (key == "OUTPUTPAPER") number(h.outputPaper);
    else if (key == "ORIENTATION") number(h.orientation);
    else if (key == "TOPMARGIN") number(h.topMargin);
    else if (key == "LEFTMARGIN") number(h.leftMargin);
    else if (key == "FORMTOPMARGIN") number(h.formTopMargin);
    else if (key == "FORMLEFTMARGIN") number(h.formLeftMargin);
    else if (key == "NETC1") colour(h.netColor1);
    else if (key == "NETC2") colour(h.netColor2);
    else if (key == "USERC1") colour(h.userColor1);
    else if (key == "USERC2") colour(h.userColor2);
    else if (key == "FORMPRINT") h.formPrint = value == "TRUE";
    else if (key == "COPIES") number(h.copies);
    else if (key == "PAGENOSWITCH") h.pageNoSwitch = value == "TRUE";
    else if (key == "PAGENOLEFT") number(h.pageNoLeft);
    else if (key == "PAGENOTOP") number(h.pageNoTop);
    else if (key == "PAGENOALIGNMENT") number(h.pageNoAlignment);
    else if (key == "PAGENOFORMAT") h.pageNoFormat = value;
}

} // namespace

std::optional<Record> readRecord(std::string_view utf8Line) {
    std::vector<std::string> fields = splitRecord(utf8Line);
    const auto kind = recordKind(fields.front());
    if (!kind)
        return std::nullopt;
    bool fieldError = false;
    RecordFields typed = typedFields(*kind, fields, fieldError);
    return Record{*kind, std::move(typed), std::move(fields), fieldError};
}

PrintData readPrintData(std::string_view bytes) {
    PrintData data;
    // The first page exists before any line is read, so the result always holds at least one page.
    data.pages.emplace_back();
    bool firstLine = true;
    bool inPage = true; // still collecting records: no "E" line met on this page yet
    // The bound includes bytes.size() so that a last line without LF is still read, while an empty
    // piece after a closing LF ends the loop. Example: A\nB yields A and B; A\n yields only A.
    for (std::size_t start = 0; start <= bytes.size();) {
        auto end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        const bool atFileEnd = end == bytes.size();
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (atFileEnd && raw.empty())
            break;
        const std::string line = fromFileBytes(raw);
        if (firstLine) {
            // Only the first line decides the marker, whatever that line holds.
            data.header.marker = startsWith(line, "*QUILLMAR*");
            firstLine = false;
        }
        // Header lines are read wherever they stand, also between records, and never reach a page.
        if (!line.empty() && line.front() == '*') {
            readHeaderLine(line, data.header);
            continue;
        }
        // This is checked before the inPage test, so an E; line always opens a new page, also
        // after an E record has stopped collecting.
        if (upperAscii(line.substr(0, 2)) == "E;") {
            data.pages.back().endedByE = true;
            data.pages.emplace_back();
            inPage = true;
            continue;
        }
        if (!inPage)
            continue;
        if (auto record = readRecord(line)) {
            // An E record whose line did not start with E; ends the page's records without opening
            // a page; the lines after it are passed over until the next E; line.
            if (record->kind == RecordKind::End) {
                data.pages.back().endedByE = true;
                inPage = false;
                continue;
            }
            data.pages.back().records.push_back(std::move(*record));
        }
    }
    return data;
}

PrintData readPrintDataFile(const std::string& path) {
    std::error_code ec;
    // On an error, file_size reports the largest uintmax_t value, which also exceeds the limit. ec
    // is checked as well, so a failing status call throws the same message.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > maxPrintFileBytes || ec)
        throw std::runtime_error("cannot read " + path + ": no print-data file");
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // The whole file is held in memory once and parsed from a view of it.
    return readPrintData(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace zr::quillmar
