/*
 * Draws print-data pages with QPainter and keeps the library-wide state behind them.
 * TPrintTextFile holds a file in one buffer sized at opening and filled in growing parts as lines
 * are read. TQuillmarState is made on first use and started once a QGuiApplication exists. Page
 * counting walks a file's bytes once to count, number and orient its pages. HensuuYomikomi fills
 * the state's definition pages from a form. DrawPage reads one page's lines up to an E line,
 * parses them with readRecord and draws them through a PageRenderer. Page numbers need a counting
 * run that built its list, and variables need their definitions read first.
 */
#include "print/QuillmarRender.h"

#include "platform/cp932.h"
#include "platform/printer.h"
#include "platform/uiservice.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zr {

using quillmar::Colour;

// ---- the text file ----

TPrintTextFile::TPrintTextFile() = default;
TPrintTextFile::~TPrintTextFile() = default;
TPrintTextFile::TPrintTextFile(TPrintTextFile&&) noexcept = default;
TPrintTextFile& TPrintTextFile::operator=(TPrintTextFile&&) noexcept = default;

// Every earlier state is dropped before any check, so a failed Open leaves an empty file that
// still remembers its path. A zero-length file opens successfully with no buffer and no file
// handle.
bool TPrintTextFile::Open(const std::string& path) {
    path_ = path;
    bytes_.reset();
    file_.reset();
    size_ = capacity_ = pos_ = 0;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > static_cast<std::uintmax_t>(quillmar::maxPrintFileBytes))
        return false;
    auto file = std::make_unique<QFile>(QString::fromStdString(path));
    // Unbuffered: the parts go straight into the one buffer.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // The buffer is sized once from the length at opening, so bytes added to the file later are
    // never read. Because the buffer never grows or moves, views handed out by ReadRawLine and
    // Rest stay valid while more parts are read into it.
    capacity_ = static_cast<std::size_t>(std::max<qint64>(0, file->size()));
    if (capacity_ == 0)
        return true;
    // The bytes are left uninitialised; only those below size_ are ever looked at.
    bytes_ = std::make_unique_for_overwrite<char[]>(capacity_);
    file_ = std::move(file);
    chunk_ = 64 * 1024;
    return true;
}

// Reads the next part into the buffer after size_ and doubles the part size, up to 4 MiB. The
// handle is dropped once a read brings nothing or the buffer is full, so later calls return false
// at once. Example for a 1 MiB file: parts of 64, 128, 256 and 512 KiB, then the remaining 64 KiB
// fills the buffer and closes the handle.
bool TPrintTextFile::readMore() const {
    if (!file_)
        return false;
    // Parts grow as the reading goes on: a walk through the whole file takes few reads.
    const std::size_t want = std::min(chunk_, capacity_ - size_);
    const qint64 got = want == 0 ? 0 : file_->read(bytes_.get() + size_, static_cast<qint64>(want));
    if (got > 0)
        size_ += static_cast<std::size_t>(got);
    chunk_ = std::min<std::size_t>(chunk_ * 2, 4 * 1024 * 1024);
    if (got <= 0 || size_ >= capacity_)
        file_.reset();
    return got > 0;
}

// Reads the rest of the file in and returns what follows the read position without moving it; the
// view is empty when nothing is left.
std::string_view TPrintTextFile::Rest() const {
    while (readMore()) {
    }
    return pos_ >= size_ ? std::string_view() : std::string_view(bytes_.get() + pos_, size_ - pos_);
}

// Reads everything in and puts the read position at the end, so Rest afterwards is empty.
void TPrintTextFile::SkipRest() {
    while (readMore()) {
    }
    pos_ = size_;
}

// Replaces the contents with a copy of bytes that has no file behind it. The buffer holds at least
// one byte, so it exists also for empty input.
void TPrintTextFile::SetBytes(std::string_view bytes) {
    file_.reset();
    bytes_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(1, bytes.size()));
    std::copy(bytes.begin(), bytes.end(), bytes_.get());
    size_ = capacity_ = bytes.size();
    pos_ = 0;
}

// Lines are turned into UTF-8 when read: counting and skipping pages looks at ASCII only and never
// pays for the conversion of a long file.
std::string TPrintTextFile::ReadLine() { return Eof() ? std::string() : quillmar::fromFileBytes(ReadRawLine()); }

// A line ends with LF or CR LF; the last one may end with the file.
std::string_view TPrintTextFile::ReadRawLine() {
    if (Eof())
        return {};
    // A line may run past the part read so far: read on until its end is in.
    std::size_t end = std::string_view::npos;
    // Each pass searches only the bytes added since the last one: from moves to the old size_
    // before more is read.
    for (std::size_t from = pos_;;) {
        const std::string_view part(bytes_.get() + from, size_ - from);
        if (const std::size_t at = part.find('\n'); at != std::string_view::npos) {
            // end is counted from the read position, not from the start of the part searched.
            end = from - pos_ + at;
            break;
        }
        from = size_;
        if (!readMore())
            break;
    }
    const std::string_view rest(bytes_.get() + pos_, size_ - pos_);
    if (end == std::string_view::npos)
        end = rest.size();
    // Skipping end + 1 bytes passes the LF. After a last line without one, the position lands one
    // past size_, which Rest treats as nothing left.
    pos_ += end + 1;
    std::string_view line = rest.substr(0, end);
    // A CR before the LF is dropped, so CR LF and LF lines read alike.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// ---- state ----

std::vector<std::string> TQuillmarState::InstalledFamilies() const { return FontLists[3]; }

namespace {

// The state lives in this function-local slot, created lazily by QuillmarState and destroyed by
// ResetQuillmarState.
std::unique_ptr<TQuillmarState>& stateSlot() {
    static std::unique_ptr<TQuillmarState> state;
    return state;
}

// Drops a name only when it repeats the one just before it; repeats further apart stay in the
// list.
std::vector<std::string> familyList(const QStringList& families) {
    std::vector<std::string> list;
    for (const QString& f : families) {
        const std::string name = f.toStdString();
        if (list.empty() || list.back() != name)
            list.push_back(name);
    }
    return list;
}

// Any std::exception leaves Ready false and is logged, so the next QuillmarState call runs the
// whole start again. The printer helper's constructor sets its TrueType option to 1, and this
// start then sets it to 2.
void startLibrary(TQuillmarState& s) {
    try {
        s.CurrentPage = s.PageCount = s.PrintPageNo = 1;
        s.PageBangoList.clear();
        s.FontLists[0] = familyList(QFontDatabase::families(QFontDatabase::Japanese));
        s.FontLists[1] = familyList(QFontDatabase::families(QFontDatabase::Symbol));
        s.FontLists[2] = familyList(QFontDatabase::families(QFontDatabase::Latin));
        // The logical Japanese names count as installed when the family that draws them is.
        s.FontLists[3] = quillmar::installedFontFamilies();
        s.FontLists[4] = s.FontLists[3];
        s.Vdb = std::make_unique<TVDBPrint>();
        s.Vdb->SetTTOption(2);
        s.Ready = true;
    } catch (const std::exception& e) {
        s.Ready = false;
        quillmar::WriteErrorLog(std::string("ImageOut.Initialize:") + e.what());
    }
}

} // namespace

// Gives the printer helper, creating one when the state has none, also before the state has been
// started.
TVDBPrint& QuillmarVdb() {
    TQuillmarState& s = QuillmarState();
    if (!s.Vdb)
        s.Vdb = std::make_unique<TVDBPrint>();
    return *s.Vdb;
}

TQuillmarState& QuillmarState() {
    auto& slot = stateSlot();
    if (!slot)
        slot = std::make_unique<TQuillmarState>();
    // The start runs only under a QGuiApplication; a plain QCoreApplication or none fails the
    // cast. Until the start succeeds, each call tries it again, and callers get a state without
    // font lists.
    if (!slot->Ready && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        startLibrary(*slot);
    return *slot;
}

// The next QuillmarState call builds a fresh state and starts it again.
void ResetQuillmarState() { stateSlot().reset(); }

// ---- papers and ratios ----

PaperSize PaperSizeMM(int paperNumber) {
    // Paper numbers in this list take their sizes from paperEntry without asking the printer; any
    // other number is measured from the printer's printable area.
    static const int rendererPapers[] = {8, 9, 11, 12, 13, 16, 17, 44, 45, 46, 90};
    if (std::find(std::begin(rendererPapers), std::end(rendererPapers), paperNumber) != std::end(rendererPapers)) {
        const PaperTableEntry* e = paperEntry(paperNumber);
        return {e->widthMm, e->heightMm, false};
    }
    IPrinter& device = printer();
    const QRect area = device.printableArea();
    const int dpiX = device.resolutionX(), dpiY = device.resolutionY();
    // Dots become millimetres at 25.4 mm per inch, rounded: 2000 dots at 300 dpi give 169 mm. A
    // resolution of 0 gives 0, and the height gets 20 added, with the third value true.
    const int width = dpiX > 0 ? static_cast<int>(std::nearbyint(area.width() * 25.4 / dpiX)) : 0;
    const int height = dpiY > 0 ? static_cast<int>(std::nearbyint(area.height() * 25.4 / dpiY)) : 0;
    return {width, height + 20, true};
}

// Ratios are per mille and apply only to the listed pairs of laid-out and printed-on paper. The
// same paper on both sides gives the ratios passed in, and any other pair gives {0, 0}, which
// PageRenderer::scaled takes as no scaling. Example: laid out on 9 and printed on 12 gives {1192,
// 1190}.
std::pair<int, int> OutputPaperRatio(int laidOut, int printedOn, int sameV, int sameH) {
    struct Rule {
        int from, to, v, h;
    };
    static const Rule rules[] = {
        {8, 9, 720, 720},    {8, 12, 843, 842},   {9, 11, 707, 705},   {9, 13, 865, 867},   {12, 13, 726, 728},
        {12, 9, 839, 840},   {13, 9, 1156, 1154}, {9, 12, 1192, 1190}, {9, 8, 1414, 1414}, {12, 8, 1186, 1188},
    };
    if (laidOut == printedOn)
        return {sameV, sameH};
    for (const auto& r : rules) {
        if (r.from == laidOut && r.to == printedOn)
            return {r.v, r.h};
    }
    return {0, 0};
}

void SetOutputPaperRatio() {
    TQuillmarState& s = QuillmarState();
    const TQuillmarDEF& def = QuillmarDef();
    // Without a printer helper the printed-on paper counts as 9.
    const int printedOn = s.Vdb ? s.Vdb->GetPaper() : 9;
    std::tie(s.VRatio, s.HRatio) = OutputPaperRatio(def.PaperSize, printedOn, def.VRATIO, def.HRATIO);
}

// ---- counting and moving through pages ----

namespace {

// A page end is E or e followed by ; as the first two bytes; leading spaces are not skipped.
bool isPageEnd(std::string_view line) { return line.size() >= 2 && (line[0] == 'E' || line[0] == 'e') && line[1] == ';'; }

// A case-sensitive search for part anywhere in s.
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Whether the word, of small ASCII letters, stands in `text` in any case of its letters: for a letter,
// setting bit 5 folds both cases onto the small letter and nothing else onto it.
bool holdsAnyCase(std::string_view text, std::string_view word) {
    // Example: the word orientation is found in xOrIeNtAtIoN; starting at byte 1.
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && (text[i + k] | 0x20) == word[k])
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// Whether a line is read for a page's orientation: the whole word stands in it and the record reader may
// take it for an ORIENTATION record (its first field, double quotes left out, is the word in any case).
// A first field of plain ASCII letters is settled here, and most lines fail at their first letter, so a
// walk through a long file reads almost none of them; quotes or other bytes go the long way.
bool orientationLine(std::string_view raw) {
    static constexpr std::string_view word = "orientation";
    std::size_t k = 0;
    for (const char c : raw) {
        if (c == ';')
            break;
        if (c == '"' || static_cast<unsigned char>(c) >= 0x80)
            return holdsAnyCase(raw, word);
        if (k == word.size() || (c | 0x20) != word[k])
            return false;
        ++k;
    }
    // Example: Orientation;1 reaches the ; with all 11 letters matched and is read; ORIENTATIONX;
    // fails at X; ORIENT; stops with 6 letters. A line passing the looser substring test is still
    // confirmed by readRecord in walkPages.
    return k == word.size();
}

// The CP932 length of a UTF-8 text; if the conversion throws, the UTF-8 length is used instead.
std::size_t cp932Bytes(const std::string& utf8) {
    try {
        return cp932::byteLength(utf8);
    } catch (const std::exception&) {
        return utf8.size();
    }
}

} // namespace

// Moves file past page − 1 page-end lines, counting from its current position. Without cycle,
// running out of lines first returns false with the file at its end. With cycle, each end of file
// counts as one passed page and rewinds, so the loop also ends for a file without page ends. A
// page of 1 or less returns true without reading.
bool SkipPages(TPrintTextFile& file, int page, bool cycle) {
    int passed = 0;
    while (passed < page - 1) {
        if (file.Eof()) {
            if (!cycle)
                return false;
            ++passed;
            file.Reset();
            continue;
        }
        if (isPageEnd(file.ReadRawLine()))
            ++passed;
    }
    return true;
}

int CountPages(const std::string& fileName, bool buildList) {
    // An empty file name counts as one page without any message; a file that cannot be opened
    // shows the error and also counts as one page.
    if (fileName.empty())
        return 1;
    TPrintTextFile file;
    if (!file.Open(fileName)) {
        ui().messageBox(MsgDlgType::Error, "<" + fileName + "> が見つかりません。", mbOK);
        return 1;
    }
    return CountPages(file, buildList);
}

namespace {

// One page of a walk through a file: its number of lines, its first line (a page of one line may go
// unnumbered) and, when asked for, its orientation.
struct PageLines {
    std::size_t count = 0;
    std::string_view first; // into the file's buffer
    int orientation = 0;
};

// The line of `bytes` that starts at `at`, without its line end.
std::string_view lineAt(std::string_view bytes, std::size_t at) {
    // find gives npos for a last line without LF, and min turns that into the end of bytes.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view raw = bytes.substr(at, end - at);
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    return raw;
}

// The first bytes of a line that make the walk look at the line more closely: the page end's "E", the
// first letter of ORIENTATION, a quote and any non-ASCII byte (a first field the record reader may still
// take for ORIENTATION).
constexpr std::array<bool, 256> closerLook = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'E', 'e', 'O', 'o', '"'})
        table[c] = true;
    for (std::size_t c = 0x80; c < 256; ++c)
        table[c] = true;
    return table;
}();

// Walks `file` from its start to its end once. With `documentOrientation`, each page's orientation is
// its last ORIENTATION record (lines beginning with "*" are no records), else the document's. The walk
// meets every line of a long file: line ends are found 64 bytes at a time, and most lines are settled by
// their first byte.
std::vector<PageLines> walkPages(TPrintTextFile& file, std::optional<int> documentOrientation) {
    // The walk takes the whole file at once and leaves it at its end, so a caller that reads pages
    // from the same file afterwards has to move it back first.
    file.Reset();
    const std::string_view all = file.Rest();
    file.SkipRest();
    const bool oriented = documentOrientation.has_value();
    const int documentValue = documentOrientation.value_or(0);
    // Each page end opens one more page, so n page ends give n + 1 pages, and a file ending in an
    // E; line gets a last page of 0 lines. Example: A\nE;\n gives pages of 1 and 0 lines.
    std::vector<PageLines> pages(1);
    pages.back().orientation = documentValue;
    const std::size_t n = all.size();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(all.data());
    std::size_t lines = 0; // of the page being walked
    // A page end, a page's first line or a line that may be an ORIENTATION record.
    auto closely = [&](std::size_t at) __attribute__((noinline)) {
        const unsigned char first = bytes[at];
        // Only E and e become e when bit 5 is set. The page-end line counts as a line of neither
        // page.
        if ((first | 0x20) == 'e' && at + 1 < n && bytes[at + 1] == ';') {
            pages.back().count = lines;
            lines = 0;
            pages.emplace_back().orientation = documentValue;
            return;
        }
        PageLines& page = pages.back();
        // A page's first line is kept as a view into the file buffer, which stays in place for the
        // rest of the walk.
        if (lines++ == 0)
            page.first = lineAt(all, at);
        // Without an orientation to find, only page ends and first lines need the closer look.
        if (!oriented || !closerLook[first])
            return;
        const std::string_view raw = lineAt(all, at);
        if (!orientationLine(raw))
            return;
        // Each ORIENTATION record found overwrites the page's value, so the last one wins; one
        // with an empty field puts the document's value back.
        if (const auto record = quillmar::readRecord(quillmar::fromFileBytes(raw));
            record && record->kind == quillmar::RecordKind::Orientation)
            page.orientation = std::get<quillmar::OrientationFields>(record->fields).orientation.value_or(documentValue);
    };
    auto line = [&](std::size_t at) __attribute__((always_inline)) {
        // A line with an ordinary first byte is only counted, unless it is its page's first line,
        // which closely must keep.
        if (closerLook[bytes[at]] || lines == 0)
            closely(at);
        else
            ++lines;
    };
    // The first line is started here because the scan below finds only lines that follow an LF.
    if (n > 0)
        line(0);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    auto ends16 = [&](std::size_t from) __attribute__((always_inline)) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from)), newline))));
    };
    // Four 16-byte compares give a 64-bit mask of the LF positions in the block; __builtin_ctzll
    // takes the lowest set bit, and ends &= ends - 1 clears it. Example: LFs at offsets 3 and 40
    // start lines at i + 4 and i + 41. An LF as the file's last byte starts no line.
    for (; i + 64 <= n; i += 64) {
        std::uint64_t ends = ends16(i) | ends16(i + 16) << 16 | ends16(i + 32) << 32 | ends16(i + 48) << 48;
        while (ends != 0) {
            const std::size_t next = i + static_cast<std::size_t>(__builtin_ctzll(ends)) + 1;
            ends &= ends - 1;
            if (next < n)
                line(next);
        }
    }
#endif
    // The bytes the 64-byte blocks left over, or all bytes without SSE2, are scanned one at a time
    // by the same rule.
    for (; i < n; ++i) {
        if (bytes[i] == '\n' && i + 1 < n)
            line(i + 1);
    }
    // The last page has no page end after it, so its line count is set here.
    pages.back().count = lines;
    return pages;
}

int countedPages(const std::vector<PageLines>& pages, bool buildList) {
    TQuillmarState& s = QuillmarState();
    // The number list is rebuilt only when asked for and page numbering is switched on; the page
    // count is returned either way.
    if (buildList && QuillmarDef().PageBango.Switch) {
        s.PageBangoList.clear();
        int number = 0;
        for (const auto& page : pages) {
            // A page without lines, or of one line containing ORIENTATION or LINE (case-sensitive,
            // anywhere in it), gets "0" and takes no number. Example: pages of 5 lines, of the
            // single line ORIENTATION;1 and of 3 lines give 1, 0, 2 and a total of 2.
            bool unnumbered = page.count == 0;
            if (page.count == 1) {
                const std::string line = quillmar::fromFileBytes(page.first);
                unnumbered = contains(line, "ORIENTATION") || contains(line, "LINE");
            }
            s.PageBangoList.push_back(unnumbered ? std::string("0") : std::to_string(++number));
        }
        s.PageBangoTotal = number;
    }
    return static_cast<int>(pages.size());
}

std::vector<int> orientationsOf(const std::vector<PageLines>& pages) {
    std::vector<int> out;
    out.reserve(pages.size());
    for (const auto& page : pages)
        out.push_back(page.orientation);
    return out;
}

} // namespace

int CountPages(TPrintTextFile& file, bool buildList) { return countedPages(walkPages(file, std::nullopt), buildList); }

namespace {

int pagesShown(int data) {
    TQuillmarState& s = QuillmarState();
    int pages = data;
    const QString form = QString::fromStdString(s.FormFile).trimmed();
    if (!form.isEmpty()) {
        // With a form, the data pages are rounded up to a whole number of form runs, never fewer
        // than the form's pages. Example: 5 data pages and a 2-page form give 6; 1 data page and a
        // 3-page form give 3. A form that cannot be opened shows its message and counts as one
        // page.
        const int formPages = std::max(1, CountPages(s.FormFile, false));
        pages = std::max(formPages, (data + formPages - 1) / formPages * formPages);
    }
    s.PageCount = pages;
    s.CurrentPage = 1;
    // A run starts here: what the log noted for the previous run is noted again.
    s.AndFallbackNoted = false;
    return pages;
}

} // namespace

// Counts the state's data file by name and builds its page-number list.
int ComputePageCount() { return pagesShown(CountPages(QuillmarState().DataFile, true)); }

int ComputePageCount(TPrintTextFile& dataFile, int documentOrientation, std::vector<int>& orientations) {
    const std::vector<PageLines> pages = walkPages(dataFile, documentOrientation);
    // One orientation per page of the data file, taken before the rounding up for a form.
    orientations = orientationsOf(pages);
    return pagesShown(countedPages(pages, true));
}

std::optional<std::string> DataFileRefusal(const std::string& path, bool emptyAllowed) {
    // A refused file gets the not-found text naming the path, or notPrintDataText when it is empty
    // (unless emptyAllowed), larger than maxPrintFileBytes, or its size cannot be read.
    if (!quillmar::RegularFileExists(path))
        return "<" + path + "> が見つかりません。";
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || (size == 0 && !emptyAllowed) || size > static_cast<std::uintmax_t>(quillmar::maxPrintFileBytes))
        return std::string(notPrintDataText);
    // A data file opens with its marker line, as the printing run demands; anything else would show as
    // an empty page. Form files carry no marker.
    if (!emptyAllowed) {
        QFile file(QString::fromStdString(path));
        // A file shorter than ten bytes reads fewer bytes and is refused as well.
        if (!file.open(QIODevice::ReadOnly) || file.read(10) != QByteArrayLiteral("*QUILLMAR*"))
            return std::string(notPrintDataText);
    }
    return std::nullopt;
}

std::vector<int> ReadPageOrientations(const std::string& fileName, int documentOrientation) {
    TPrintTextFile file;
    // A file that cannot be opened gives no orientations at all, while an empty one still gives
    // one page with the document's orientation.
    if (!file.Open(fileName))
        return {};
    return ReadPageOrientations(file, documentOrientation);
}

std::vector<int> ReadPageOrientations(TPrintTextFile& file, int documentOrientation) {
    return orientationsOf(walkPages(file, documentOrientation));
}

// ---- variable definitions ----

namespace {

// Definition values are positions and sizes: kept within what a page can hold, like record fields.
int toInt(const std::string& s, int fallback = 0) {
    constexpr int limit = quillmar::maxCoordinate;
    // The text is trimmed and parsed as field 0 of a one-field record, then clamped like any
    // coordinate.
    return std::clamp(quillmar::intField({quillmar::TrimmedText(s)}, 0, fallback), -limit, limit);
}

void clearDefinitions(TQuillmarState& s) {
    for (auto& page : s.Definitions)
        page = TDefinitionPage{};
}

} // namespace

bool HensuuYomikomi(const std::string& formFile, int xOffset, int yOffset) {
    TQuillmarState& s = QuillmarState();
    // Definitions are cleared before the form is opened, so a form that cannot be opened leaves
    // none and still reports success.
    clearDefinitions(s);
    s.LastDefinitionPage = 0;
    try {
        TPrintTextFile file;
        if (!file.Open(formFile))
            return true;
        const TQuillmarDEF& def = QuillmarDef();
        quillmar::ColourContext colours;
        colours.netColor1 = def.NetColor1;
        colours.netColor2 = def.NetColor2;
        colours.userColor1 = def.UserColor1;
        colours.userColor2 = def.UserColor2;
        colours.ocr = {def.OcrGreen, def.OcrBlue, def.OcrBrown, def.OcrPink, def.OcrOrange, def.OcrViolet, def.OcrPurple};
        colours.formLayer = true;
        colours.formPrint = def.PrintFom;
        colours.grayScale = def.GrayScale;
        int page = 0;
        quillmar::SplitFieldArray f;
        while (!file.Eof()) {
            std::string line = file.ReadLine();
            // Double quotes are removed wherever they stand in the line.
            line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
            // A line not ending in ; gets ;0; appended before splitting; for example, E becomes
            // E;0; and its first field is still E.
            if (line.empty() || line.back() != ';')
                line += ";0;";
            quillmar::SplitFields(line, ';', f);
            const std::string kind = quillmar::upperAscii(quillmar::TrimmedText(f[0]));
            if (kind == "E") {
                // Each E line moves to the next definition page; reaching definitionPages stops
                // the reading, so further form pages are ignored.
                if (++page >= TQuillmarState::definitionPages)
                    break;
                continue;
            }
            TDefinitionPage& d = s.Definitions[static_cast<std::size_t>(page)];
            if (kind == "&") {
                TDataField field;
                field.X = toInt(f[1]) + xOffset;
                field.Y = toInt(f[2]) + yOffset;
                field.Name = quillmar::upperAscii(quillmar::TrimmedText(f[3]));
                field.FontName = f[4].empty() ? std::string(quillmar::defaultFontName) : f[4];
                field.FontSize = toInt(f[5]);
                if (field.FontSize == 0)
                    field.FontSize = 12;
                field.Style = f[6];
                field.Color = quillmar::resolveColour(f[7], colours, quillmar::ColourUse::KeepOnPaleForm);
                field.Back = quillmar::resolveBackground(f[8], colours);
                field.Alignment = static_cast<int>(quillmar::textAlignment(f[9]));
                field.Width = toInt(f[10]);
                field.Once = toInt(f[11]);
                field.Center = toInt(f[12]);
                // A field named 0 or 行間 is the page's pitch, not a field: drawVariable uses its
                // Width as the step between repeated lines. Fields beyond maxFields are dropped,
                // and a repeated name is stored again, though drawVariable finds only the first.
                if (field.Name == "0" || field.Name == "行間") {
                    d.Pitch = field;
                    d.PitchDefined = true;
                } else if (d.Fields.size() < TDefinitionPage::maxFields) {
                    d.Fields.push_back(std::move(field));
                }
            } else if (kind == "$") {
                const std::string name = quillmar::upperAscii(quillmar::TrimmedText(f[3]));
                // The first $ of a name places a total; every later $ of that name adds a format
                // (the name and field 4) instead. Both lists stop growing at their limits.
                const bool known = std::any_of(d.Totals.begin(), d.Totals.end(),
                                               [&](const TTotalField& t) { return t.Name == name; });
                if (!known) {
                    if (d.Totals.size() < TDefinitionPage::maxTotals)
                        d.Totals.push_back({name, toInt(f[1]) + xOffset, toInt(f[2]) + yOffset, 0, 0});
                } else if (d.Formats.size() < TDefinitionPage::maxFormats) {
                    d.Formats.emplace_back(name, f[4]);
                }
            }
        }
        // This is the page index reached, capped at the last page; for example, a form with two E
        // lines ends on page 2 when there are more than two pages.
        s.LastDefinitionPage = std::min(page, TQuillmarState::definitionPages - 1);
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string("ImageOut.HensuuYomikomi:") + e.what());
        // The failure is logged here and still passed on to the caller.
        throw;
    }
    return true;
}

// ---- drawing ----

namespace {

using namespace quillmar;

enum class Layer { Data, Form, SubForm };

// Only the exact words FOM and SUBFORM pick the form layers; any other word, in any case, draws as
// data.
Layer layerOf(const std::string& word) {
    if (word == "FOM")
        return Layer::Form;
    if (word == "SUBFORM")
        return Layer::SubForm;
    return Layer::Data;
}

// Canvas values stay far inside the integer range whatever a record holds: the conversion of a double
// beyond it would be undefined.
int irnd(double v) {
    constexpr double limit = 1e8;
    return static_cast<int>(std::nearbyint(std::clamp(v, -limit, limit)));
}

// A Colour holds red in its lowest byte, then green, then blue, and higher bits are ignored.
// Example: 0x0000FF is pure red.
QColor qcolor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Qt::BrushStyle qtBrush(int number) {
    switch (brushStyle(number)) {
    case BrushStyle::Solid: return Qt::SolidPattern;
    case BrushStyle::Clear: return Qt::NoBrush;
    case BrushStyle::Horizontal: return Qt::HorPattern;
    case BrushStyle::Vertical: return Qt::VerPattern;
    case BrushStyle::ForwardDiagonal: return Qt::FDiagPattern;
    case BrushStyle::BackwardDiagonal: return Qt::BDiagPattern;
    case BrushStyle::Cross: return Qt::CrossPattern;
    case BrushStyle::DiagonalCross: return Qt::DiagCrossPattern;
    }
    // Reached only for a style value outside the listed ones.
    return Qt::SolidPattern;
}

// Forms nest at most this deep below the page (a form drawing a form ...).
enum : std::size_t { maxFormNesting = 8 };

// A file as the nesting check compares it: its canonical path when it has one.
std::string fileKey(const std::string& path) {
    std::error_code ec;
    // weakly_canonical makes two spellings of one file compare equal; when it fails, the path is
    // compared as given.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// The characters of a text, each as its own string (surrogate pairs kept together).
std::vector<QString> characters(const QString& text) {
    std::vector<QString> out;
    for (int i = 0; i < text.size();) {
        // A high surrogate at the very end stays a character of its own.
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out.push_back(text.mid(i, n));
        i += n;
    }
    return out;
}

// Draws the records of one page or form through canvas.painter. One renderer is made per page and
// per nested form. It keeps the base point, margins, offsets and current point as records change
// them, and uses definition page defPage_ for variable records. Positions go through cx and cy:
// the record value times the factor, plus base point and page offset, then the output-paper ratio.
class PageRenderer {
public:
    // `forms`: the files being drawn, outermost first, so that a form met again is not drawn into itself.
    PageRenderer(Layer layer, const TCanvas& canvas, int originY, int originX, int definitionPage, bool evenPage,
                 int zoom, double vf, double hf, int resolution, std::vector<std::string>& forms)
        : s_(QuillmarState()), def_(QuillmarDef()), canvas_(canvas), p_(*canvas.painter), forms_(forms), layer_(layer),
          even_(evenPage), zoom_(zoom), vf_(vf), hf_(hf), dpi_(resolution),
          defPage_(std::clamp(definitionPage, 0, TQuillmarState::definitionPages - 1)), originX_(originX),
          originY_(originY), bpX_(originX), bpY_(originY), left_(s_.DrawLeftMargin), top_(s_.DrawTopMargin) {
        colours_.netColor1 = def_.NetColor1;
        colours_.netColor2 = def_.NetColor2;
        colours_.userColor1 = def_.UserColor1;
        colours_.userColor2 = def_.UserColor2;
        colours_.ocr = {def_.OcrGreen, def_.OcrBlue, def_.OcrBrown, def_.OcrPink, def_.OcrOrange, def_.OcrViolet,
                        def_.OcrPurple};
        colours_.formLayer = layer != Layer::Data;
        colours_.formPrint = def_.PrintFom;
        colours_.grayScale = def_.GrayScale;
        families_ = s_.InstalledFamilies();
        // The paper height, ten times the millimetres PaperSizeMM reports, caps how far repeated
        // variable lines may run down.
        const int paper = s_.Vdb ? s_.Vdb->GetPaper() : 9;
        paperHeight_ = PaperSizeMM(paper).height * 10;
        computeOffsets();
    }

    bool draw(TPrintTextFile& file);

private:
    // ---- coordinates ----
    bool ratioApplies() const { return !(layer_ == Layer::SubForm && !def_.PrintFom); }
    int vRatio() const { return ratioApplies() ? s_.VRatio : 0; }
    int hRatio() const { return ratioApplies() ? s_.HRatio : 0; }
    // The ratio is per mille, and 0 leaves the value as it is. Example: 500 with a ratio of 1192
    // gives 596.
    static int scaled(int value, int ratio) { return ratio != 0 ? irnd(ratio * static_cast<double>(value) / 1000.0) : value; }
    int rx(int canvasX) const { return scaled(canvasX, hRatio()); }
    int ry(int canvasY) const { return scaled(canvasY, vRatio()); }
    // Scale by the factor, add the base point and page offset, then apply the ratio; hlen and vlen
    // scale lengths without any of the additions.
    int cx(int v) const { return rx(irnd(v * hf_) + bpX_ + offX_); }
    int cy(int v) const { return ry(irnd(v * vf_) + bpY_ + offY_); }
    int hlen(int v) const { return irnd(v * hf_); }
    int vlen(int v) const { return irnd(v * vf_); }

    void computeOffsets() {
        // Example: a left margin of 100 with an even-page shift of 20 and a factor of 2.0 gives
        // offX_ 240. Printer corrections apply only on a printer canvas, and form margins only to
        // the form layer.
        int x = left_ + (even_ ? s_.EvenShift : 0);
        int y = top_;
        if (canvas_.printer) {
            x += def_.LeftCorrect;
            y += def_.TopCorrect;
        }
        if (layer_ == Layer::Form) {
            x += def_.FormLeftMargin;
            y += def_.FormTopMargin;
        }
        offX_ = irnd(x * hf_);
        offY_ = irnd(y * vf_);
    }

    // ---- drawing tools ----
    Colour colour(const std::string& field, ColourUse use = ColourUse::Normal) const {
        return resolveColour(field, colours_, use);
    }

    int pixelHeight(int points) const {
        if (points <= 0)
            points = 10; // a size of 0 stands for the default size
        // With a ratio other than 0 or 1000, the scaled product is rounded first and then divided
        // by 72 in integers, which truncates. Example at 300 dpi: 10 points give 42 pixels
        // unscaled (41.67 rounded) and 49 with a ratio of 1192 (3576 / 72).
        const int ratio = vRatio();
        if (ratio != 0 && ratio != 1000)
            return static_cast<int>(std::nearbyint(static_cast<double>(points) * dpi_ * ratio / 1000.0)) / 72;
        return irnd(static_cast<double>(points) * dpi_ / 72.0);
    }

    // The fonts of a page repeat from record to record: the last few made are kept and handed out again.
    QFont font(const std::string& name, int points, const FontStyle& style) const {
        // The cache holds up to keptFonts entries; once it is full, new fonts replace them in
        // turn, oldest first. It is mutable so that this const lookup can fill it.
        for (const MadeFont& made : fonts_) {
            if (made.points == points && made.style == style && made.name == name)
                return made.font;
        }
        QFont f = makeFont(name, points, style);
        if (fonts_.size() < keptFonts)
            fonts_.push_back({name, points, style, f});
        else
            fonts_[nextFont_++ % keptFonts] = {name, points, style, f};
        return f;
    }

    QFont makeFont(const std::string& name, int points, const FontStyle& style) const {
        // The record's name goes through logicalFontName against the installed families, then
        // drawingFamily. Kerning and hinting are off, so a text's width is the sum of its
        // characters' widths.
        QFont f(QString::fromStdString(drawingFamily(logicalFontName(name, families_))));
        f.setPixelSize(std::max(1, pixelHeight(points)));
        f.setBold(style.bold);
        f.setItalic(style.italic);
        f.setUnderline(style.underline);
        f.setStrikeOut(style.strikeOut);
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    QPen pen(int canvasWidth, int styleNumber, Colour c) const {
        const PenStyle style = penStyle(styleNumber);
        if (style == PenStyle::None)
            return QPen(Qt::NoPen);
        QPen pen(qcolor(c));
        // A negative width becomes 0, which Qt draws as a one-pixel cosmetic pen.
        pen.setWidth(std::max(0, canvasWidth));
        switch (style) {
        case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
        case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
        case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
        case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
        }
        // Round caps and joins are used only for solid or inside-frame pens wider than 1; thin and
        // dashed pens keep flat caps and miter joins.
        if (canvasWidth > 1 && (style == PenStyle::Solid || style == PenStyle::InsideFrame)) {
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        }
        return pen;
    }

    void shapeMode(bool whiteBackground) {
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Only boxes ask for opaque mode (drawShape passes true), so the white background is used
        // there wherever the painter fills backgrounds.
        p_.setBackgroundMode(whiteBackground ? Qt::OpaqueMode : Qt::TransparentMode);
        p_.setBackground(QBrush(Qt::white));
    }

    // A rectangle from two corners; the right and bottom edges lie outside, as the corners are given.
    static QRectF corners(int x1, int y1, int x2, int y2) {
        // The corner order does not matter, because the smaller values make the top left. Example:
        // (50, 80) and (10, 20) give the rectangle from (10, 20) to (50, 80).
        return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
    }
    // Inside-frame pens keep the whole stroke within the figure.
    static QRectF insideFrame(QRectF r, const QPen& pen, int styleNumber) {
        if (penStyle(styleNumber) != PenStyle::InsideFrame || pen.width() <= 1)
            return r;
        const double half = pen.width() / 2.0;
        // Example: a pen 4 wide moves each edge 2 inwards, so the outer edge of the stroke lies on
        // the given rectangle.
        return r.adjusted(half, half, -half, -half);
    }

    // Whether the device combines by a bitwise AND: raster images and widgets do. PDF documents and
    // the printers (which print through PDF) have no raster operations, and this system's PDF writer
    // writes no blend modes either, whatever its feature flags claim.
    bool deviceHasAnd() const {
        const QPaintEngine* engine = p_.paintEngine();
        return engine && engine->type() == QPaintEngine::Raster;
    }

    // Without AND a highlighting fill or picture is drawn under the whole page instead, which keeps
    // every mark of the page visible as the AND would; the log notes it once per run.
    bool underlaidAnd() {
        if (deviceHasAnd())
            return false;
        if (!s_.AndFallbackNoted) {
            s_.AndFallbackNoted = true;
            WriteErrorLog("DrawPage:この出力先ではAND描画ができないため、ページの下に描画します。");
        }
        return true;
    }

    void withAnd(const std::function<void()>& paint) {
        p_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        // The composition mode returns to SourceOver after the paint, so only this call combines
        // by AND.
        paint();
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // ---- text ----
    struct TextSpec {
        int x = 0, y = 0; // canvas
        QString text;
        QFont font;
        bool doubleUnderline = false;
        Colour colour = 0;
        std::optional<Colour> background;
        TextAlignment alignment = TextAlignment::Start;
        int centring = 0;
        int spread = 0;  // UTEXT: the width to spread over, canvas units
        int column = 0;  // VTEXT: the column height, canvas units
        int lineOffset = 0; // "@": moves a text holding TAB characters up
    };

    void drawText(TextSpec t);
    void drawPlain(const TextSpec& t, int y);
    bool drawSpread(const TextSpec& t, int y);
    bool drawVertical(const TextSpec& t, int y);

    // ---- records ----
    void drawRecord(const Record& r);
    void setMargin(const Record& r);
    void setBasePoint(const BasePointFields& b);
    void drawLineTo(const LineToFields& l);
    // `exact`: the pen width in tenths of the unit (ELINE).
    void drawLine(const LineFields& l, bool exact);
    // `box`: a rectangle; else an ellipse.
    void drawShape(const ShapeFields& b, bool box);
    void drawSLine(const SLineFields& l);
    void drawRRect(const RRectFields& b);
    void drawMarumoji(const MarumojiFields& m);
    void drawChart(const ChartFields& c);
    void drawTextRecord(const Record& r);
    void drawVariable(const VariableFields& v);
    void drawMemo(const MemoFields& m);
    // `underlay`: the first pass, which draws the pictures combined by AND on devices without it.
    void drawImage(const ImageFields& f, bool underlay = false);
    void drawForm(const FormFields& f);
    void fillRect(const FRectFields& f);

    TQuillmarState& s_;
    const TQuillmarDEF& def_;
    const TCanvas& canvas_;
    QPainter& p_;
    std::vector<std::string>& forms_;
    Layer layer_;
    bool even_;
    int zoom_;
    double vf_, hf_;
    int dpi_;
    int defPage_;
    int originX_, originY_;
    int bpX_, bpY_;
    int offX_ = 0, offY_ = 0;
    int left_, top_;
    QPoint current_;
    QPen basePen_;
    ColourContext colours_;
    std::vector<std::string> families_;
    int paperHeight_ = 2970;
    struct MadeFont {
        std::string name;
        int points;
        FontStyle style;
        QFont font;
    };
    enum : std::size_t { keptFonts = 8 };
    mutable std::vector<MadeFont> fonts_;
    mutable std::size_t nextFont_ = 0;
};

void PageRenderer::drawPlain(const TextSpec& t, int y) {
    const QFontMetrics fm = p_.fontMetrics();
    // A text holding TAB characters is drawn as pieces, one below the other.
    const QStringList pieces = t.text.contains(QLatin1Char('\t')) ? t.text.split(QLatin1Char('\t')) : QStringList{t.text};
    // The height places the pieces after the first and a background; a plain text needs none.
    const int lineHeight = pieces.size() > 1 || t.background ? fm.height() : 0;
    // A negative lineOffset lifts a text of several pieces; a single piece ignores it.
    if (pieces.size() > 1 && t.lineOffset < 0)
        y += vlen(t.lineOffset);
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const int width = fm.horizontalAdvance(piece);
        int x = t.x;
        switch (t.alignment) {
        case TextAlignment::Centre: x = t.x - width / 2; break;
        case TextAlignment::End: x = t.x - width; break;
        case TextAlignment::Start:
            // Centring 1 puts the middle of the first character on x.
            if (t.centring == 1 && !piece.isEmpty())
                x = t.x - fm.horizontalAdvance(characters(piece).front()) / 2;
            break;
        }
        const int top = y + i * lineHeight;
        if (t.background)
            p_.fillRect(QRect(x, top, width, lineHeight), qcolor(*t.background));
        p_.drawText(QPoint(x, top + fm.ascent()), piece);
        if (t.doubleUnderline) {
            // The double underline is as wide as one space per CP932 byte of the whole text, not
            // of the piece, and is drawn only for 1 to 126 bytes. Example: AB漢 counts 4 bytes, so
            // the line is four spaces wide, vlen(4) below the font's underline position.
            const std::size_t bytes = cp932Bytes(t.text.toStdString());
            if (bytes >= 1 && bytes <= 126) {
                const int blanks = fm.horizontalAdvance(QString(static_cast<int>(bytes), QLatin1Char(' ')));
                const int lineY = top + vlen(4) + fm.ascent() + fm.underlinePos();
                p_.fillRect(QRect(x, lineY, blanks, std::max(1, fm.lineWidth())), qcolor(t.colour));
            }
        }
    }
}

bool PageRenderer::drawSpread(const TextSpec& t, int y) {
    const std::vector<QString> chars = characters(t.text);
    // Fewer than two characters cannot be spread, and the caller then draws the text plainly.
    if (chars.size() < 2)
        return false;
    const QFontMetrics fm = p_.fontMetrics();
    std::size_t bytesBefore = 0;
    for (std::size_t i = 0; i + 1 < chars.size(); ++i)
        bytesBefore += cp932Bytes(chars[i].toStdString());
    // The step is per CP932 byte, so a two-byte character takes twice the room, and the last
    // character ends exactly at the spread width. Example: spread 300, a last character 20 wide
    // and the text A漢B give 3 bytes before the last and a step of 93.33, so A stands at x, 漢 at x
    // + 93 and B at x + 280. A step of 0, below 0 or NaN falls back to plain drawing.
    const double step = (t.spread - fm.horizontalAdvance(chars.back())) / static_cast<double>(bytesBefore);
    if (!(step > 0))
        return false;
    if (t.background)
        p_.fillRect(QRect(t.x, y, t.spread, fm.height()), qcolor(*t.background));
    double pos = t.x;
    for (const QString& ch : chars) {
        p_.drawText(QPoint(irnd(pos), y + fm.ascent()), ch);
        pos += step * static_cast<double>(cp932Bytes(ch.toStdString()));
    }
    return true;
}

bool PageRenderer::drawVertical(const TextSpec& t, int y) {
    const std::vector<QString> chars = characters(t.text);
    const QFontMetrics fm = p_.fontMetrics();
    const int charHeight = fm.height();
    const int n = static_cast<int>(chars.size());
    if (n < 1)
        return false;
    // The characters' tops spread over the column: the first at y and, from two characters on, the
    // last at y + column − charHeight. Example: column 500, height 50 and four characters give a
    // step of 150 and tops at 0, 150, 300 and 450. A step below 1 makes the caller draw the text
    // plainly.
    const double step = n >= 3 ? (t.column - charHeight) / static_cast<double>(n - 1) : t.column - charHeight;
    if (step < 1)
        return false;
    static const QString longVowel = QStringLiteral("ー");
    for (int k = 0; k < n; ++k) {
        const int top = y + irnd(k * step);
        const bool turned = chars[static_cast<std::size_t>(k)] == longVowel;
        const QString ch = turned ? QStringLiteral("一") : chars[static_cast<std::size_t>(k)];
        QFont f = t.font;
        if (turned)
            f.setPixelSize(std::max(1, f.pixelSize() - std::max(1, pixelHeight(1))));
        p_.setFont(f);
        const QFontMetrics m = p_.fontMetrics();
        const int width = m.horizontalAdvance(ch);
        int x = t.x;
        if (t.alignment == TextAlignment::Centre)
            x -= width / 2;
        else if (t.alignment == TextAlignment::End)
            x -= width;
        if (!turned) {
            p_.drawText(QPoint(x, top + m.ascent()), ch);
            continue;
        }
        // The long-vowel mark of vertical writing: the horizontal stroke turned upright.
        p_.save();
        // Rotates by 90 degrees about the middle of the character's cell, so the stroke stands
        // upright in its column.
        p_.translate(x + width / 2.0, top + charHeight / 2.0);
        p_.rotate(90);
        p_.drawText(QPointF(-width / 2.0, -m.height() / 2.0 + m.ascent()), ch);
        p_.restore();
    }
    // The font may have changed for a turned mark, so the text's own font is set again.
    p_.setFont(t.font);
    return true;
}

void PageRenderer::drawText(TextSpec t) {
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_.setBackgroundMode(Qt::TransparentMode);
    p_.setFont(t.font);
    p_.setPen(qcolor(t.colour));
    int y = t.y;
    // Centring 1 lifts the text by about half its pixel size. Example: 42 pixels lift it by 20 (21
    // − 0.55, rounded).
    if (t.centring == 1)
        y -= irnd(t.font.pixelSize() / 2.0 - 0.55);
    // Spread text is tried first, then vertical text; when either declines, the text is drawn
    // plainly.
    if (t.spread > 0 && drawSpread(t, y))
        return;
    if (t.column > 0 && drawVertical(t, y))
        return;
    drawPlain(t, y);
}

void PageRenderer::drawTextRecord(const Record& r) {
    const auto& f = std::get<TextFields>(r.fields);
    TextSpec t;
    t.x = cx(f.x);
    t.y = cy(f.y);
    t.text = QString::fromStdString(f.text);
    const FontStyle style = fontStyle(f.style, true);
    t.font = font(f.fontName, f.fontSize, style);
    t.doubleUnderline = style.doubleUnderline;
    t.colour = colour(f.colour);
    t.background = resolveBackground(f.background, colours_);
    t.alignment = textAlignment(f.alignment);
    t.centring = f.centring;
    if (r.kind == RecordKind::UText) {
        t.alignment = TextAlignment::Start;
        // The spread width is spacingWidth measured as a canvas distance between two positions, so
        // the factor, offsets and ratio apply to it as they do to x.
        t.spread = cx(f.x + f.spacingWidth) - t.x;
    } else if (r.kind == RecordKind::VText) {
        t.y = ry(irnd(f.y * hf_) + bpY_ + offY_);
        t.column = rx(irnd(f.spacingWidth * hf_));
    }
    drawText(std::move(t));
}

void PageRenderer::drawVariable(const VariableFields& v) {
    TDefinitionPage& page = s_.Definitions[static_cast<std::size_t>(defPage_)];
    const std::string name = upperAscii(v.name);
    // Only the first field with this upper-cased name on the renderer's definition page is used;
    // an unknown name draws nothing.
    auto it = std::find_if(page.Fields.begin(), page.Fields.end(), [&](const TDataField& d) { return d.Name == name; });
    if (it == page.Fields.end())
        return;
    TDataField& field = *it;
    const int pitch = page.PitchDefined ? page.Pitch.Width : 0;
    // With a pitch, each call moves the field one pitch further down, capped at 100 above the
    // paper height, and a field whose Once is 1 draws only its first time. Without a pitch the
    // count stays 0, so every call draws at Y. Example: Y 500 and a pitch of 60 put the third call
    // at 620.
    const bool skip = field.Once == 1 && field.Count > 0;
    const int y = static_cast<int>(
        std::min<std::int64_t>(field.Y + static_cast<std::int64_t>(field.Count) * pitch, paperHeight_ - 100));
    if (pitch > 0)
        ++field.Count;
    if (skip)
        return;
    TextSpec t;
    t.x = cx(field.X);
    t.y = cy(y);
    t.text = QString::fromStdString(v.value);
    // The record's own font size and style win when given; otherwise the field's are used.
    int points = v.fontSize != 0 ? v.fontSize : field.FontSize;
    const FontStyle style = fontStyle(v.style.empty() ? field.Style : v.style, false);
    t.colour = field.Color;
    t.background = field.Back;
    t.alignment = static_cast<TextAlignment>(field.Alignment);
    t.centring = field.Center;
    t.lineOffset = v.lineOffset;
    t.doubleUnderline = style.doubleUnderline;
    // A field width turns the value into a spread text over that width, aligned from the start.
    if (field.Width > 0) {
        t.alignment = TextAlignment::Start;
        t.spread = cx(field.X + field.Width) - t.x;
        // A first character wider than the step gets a font one point smaller.
        const std::vector<QString> chars = characters(t.text);
        if (chars.size() >= 2) {
            std::size_t bytesBefore = 0;
            for (std::size_t i = 0; i + 1 < chars.size(); ++i)
                bytesBefore += cp932Bytes(chars[i].toStdString());
            const QFontMetrics fm(font(field.FontName, points, style));
            const double step = (t.spread - fm.horizontalAdvance(chars.back())) / static_cast<double>(bytesBefore);
            if (fm.horizontalAdvance(chars.front()) > step * static_cast<double>(cp932Bytes(chars.front().toStdString())))
                --points;
        }
    }
    t.font = font(field.FontName, points, style);
    drawText(std::move(t));
}

void PageRenderer::drawMemo(const MemoFields& m) {
    const Colour c = colour(m.colour);
    // A frame of any width from 0 up is filled white, so it also hides what lies under the box; a
    // negative width leaves no frame.
    if (m.frameWidth >= 0) {
        shapeMode(false);
        // The frame stands 5 units outside the box, placed without the output-paper ratio.
        const int x1 = irnd(m.x1 * hf_) + bpX_ + offX_, y1 = irnd(m.y1 * vf_) + bpY_ + offY_;
        const int x2 = irnd(m.x2 * hf_) + bpX_ + offX_, y2 = irnd(m.y2 * vf_) + bpY_ + offY_;
        p_.setPen(pen(hlen(m.frameWidth), 0, c));
        p_.setBrush(Qt::white);
        p_.drawRect(corners(x1 - 5, y1 - 5, x2 + 5, y2 + 5));
    }
    const QFont f = font(m.fontName, m.fontSize, fontStyle(m.style, true));
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    p_.setBackgroundMode(Qt::TransparentMode);
    p_.setFont(f);
    p_.setPen(qcolor(c));
    const QFontMetrics fm = p_.fontMetrics();
    const int x1 = cx(m.x1), y1 = cy(m.y1), x2 = cx(m.x2), y2 = cy(m.y2);
    const int boxWidth = x2 - x1;
    QString text = QString::fromStdString(m.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int lineHeight = fm.height();
    // Only the pieces the box can show are cut; widths add up piece by piece (the font has no kerning).
    const std::size_t visible = lineHeight > 0 ? static_cast<std::size_t>(std::max(0, y2 - y1) / lineHeight) + 1 : 1;
    std::vector<QString> pieces;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (pieces.size() >= visible)
            break;
        const std::vector<QString> chars = characters(line);
        if (chars.empty()) {
            pieces.emplace_back();
            continue;
        }
        QString piece;
        qint64 width = 0;
        for (const QString& ch : chars) {
            const int advance = fm.horizontalAdvance(ch);
            // Wraps by character: a piece closes when the next character would pass the box width,
            // and a character wider than the box still stands alone on its line.
            if (!piece.isEmpty() && width + advance > boxWidth) {
                pieces.push_back(piece);
                if (pieces.size() >= visible)
                    break;
                piece.clear();
                width = 0;
            }
            piece += ch;
            width += advance;
        }
        if (pieces.size() < visible)
            pieces.push_back(piece);
    }
    int top = y1;
    for (const QString& piece : pieces) {
        // A line is drawn only while more than one line height remains below its top. Example:
        // with a height of 100 and lines of 30, the tops at 0, 30 and 60 are drawn, but 90 is not.
        if (y2 - top <= lineHeight)
            break;
        p_.drawText(QPoint(x1, top + fm.ascent()), piece);
        top += lineHeight;
    }
}

void PageRenderer::drawImage(const ImageFields& f, bool underlay) {
    const std::string ext = upperAscii(QFileInfo(QString::fromStdString(f.file)).suffix().toStdString());
    // The extension is upper-cased, so bmp and jpg are accepted too. WMF and EMF are only logged;
    // a missing file or any other extension, JPEG included, is passed over silently.
    if (ext == "WMF" || ext == "EMF") {
        WriteErrorLog(f.file + " [WMF/EMF]この環境では描画できません。");
        return;
    }
    if ((ext != "BMP" && ext != "JPG") || !QFileInfo::exists(QString::fromStdString(f.file)))
        return;
    QImage image;
    if (!image.load(QString::fromStdString(f.file), ext == "BMP" ? "BMP" : "JPEG") || image.isNull()) {
        WriteErrorLog(f.file + " ビットマップイメージの取得ができない　GETDIB()");
        return;
    }
    shapeMode(false);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target = corners(cx(f.x1), cy(f.y1), cx(f.x2), cy(f.y2));
    // A non-zero mode combines by AND where the device can; the underlay pass draws the picture
    // plainly.
    if (f.mode != 0 && !underlay && deviceHasAnd())
        withAnd([&] { p_.drawImage(target, image); });
    else
        p_.drawImage(target, image);
}

void PageRenderer::fillRect(const FRectFields& f) {
    shapeMode(false);
    const QRectF r = corners(cx(f.x1), cy(f.y1), cx(f.x2), cy(f.y2));
    const QColor c = qcolor(colour(f.colour));
    if (f.mode == 2 && deviceHasAnd())
        withAnd([&] { p_.fillRect(r, c); });
    else
        p_.fillRect(r, c);
}

void PageRenderer::drawForm(const FormFields& f) {
    // Forms are left out on a printer canvas unless form printing is on.
    if (canvas_.printer && !def_.PrintFom)
        return;
    const std::string key = fileKey(f.file);
    // A form already among the files being drawn, or one beyond the nesting limit, is logged and
    // left out.
    if (std::find(forms_.begin(), forms_.end(), key) != forms_.end() || forms_.size() > maxFormNesting) {
        WriteErrorLog("DrawPage:" + f.file + " フォームが自分自身を含むか入れ子が深すぎるため描画しません。");
        return;
    }
    TPrintTextFile sub;
    if (!sub.Open(f.file))
        return;
    // Reading the form's variables replaces the definitions of every page, with the form's x and y
    // added to the positions.
    if (f.readVariables)
        HensuuYomikomi(f.file, f.x, f.y);
    // The inner renderer takes the form's position as its origin and uses definition page 0. It
    // shares forms_, so its own file is pushed above this one.
    PageRenderer inner(Layer::SubForm, canvas_, vlen(f.y), hlen(f.x), 0, even_, zoom_, vf_, hf_, dpi_, forms_);
    inner.draw(sub);
}

void PageRenderer::drawRecord(const Record& r) {
    switch (r.kind) {
    case RecordKind::End:
    // These records draw nothing: page ends and orientations matter only to page counting.
    case RecordKind::Orientation: return;
    case RecordKind::LeftMargin:
    case RecordKind::TopMargin: setMargin(r); return;
    case RecordKind::Message:
        // The message is kept only when printing; draw clears it at the start of each page.
        if (canvas_.printer)
            s_.PrintMessage = std::get<MessageFields>(r.fields).text;
        return;
    case RecordKind::Form: drawForm(std::get<FormFields>(r.fields)); return;
    case RecordKind::Text:
    case RecordKind::NText:
    case RecordKind::UText:
    case RecordKind::VText: drawTextRecord(r); return;
    case RecordKind::Variable: drawVariable(std::get<VariableFields>(r.fields)); return;
    case RecordKind::Memo: drawMemo(std::get<MemoFields>(r.fields)); return;
    case RecordKind::BasePoint: setBasePoint(std::get<BasePointFields>(r.fields)); return;
    case RecordKind::LineTo: drawLineTo(std::get<LineToFields>(r.fields)); return;
    case RecordKind::Line:
    case RecordKind::ELine: drawLine(std::get<LineFields>(r.fields), r.kind == RecordKind::ELine); return;
    case RecordKind::Box:
    case RecordKind::Circle: drawShape(std::get<ShapeFields>(r.fields), r.kind == RecordKind::Box); return;
    case RecordKind::SLine: drawSLine(std::get<SLineFields>(r.fields)); return;
    case RecordKind::RRect: drawRRect(std::get<RRectFields>(r.fields)); return;
    case RecordKind::FRect: {
        const auto& f = std::get<FRectFields>(r.fields);
        // Mode 1 fills, and mode 2 fills on a device without AND, were drawn in draw's first pass
        // and are skipped here.
        if (f.mode != 1 && !(f.mode == 2 && !deviceHasAnd()))
            fillRect(f);
        return;
    }
    case RecordKind::Marumoji: drawMarumoji(std::get<MarumojiFields>(r.fields)); return;
    case RecordKind::Image: {
        const auto& f = std::get<ImageFields>(r.fields);
        // Pictures with a non-zero mode on a device without AND were likewise drawn in the first
        // pass.
        if (f.mode == 0 || deviceHasAnd())
            drawImage(f);
        return;
    }
    case RecordKind::Chart: drawChart(std::get<ChartFields>(r.fields)); return;
    }
}

void PageRenderer::setMargin(const Record& r) {
    const int offset = std::get<MarginFields>(r.fields).offset;
    // An offset of 0 changes nothing. Any other offset replaces the margin with the state's margin
    // plus the offset, so margins do not add up.
    if (offset == 0)
        return;
    if (r.kind == RecordKind::LeftMargin)
        left_ = s_.DrawLeftMargin + offset;
    else
        top_ = s_.DrawTopMargin + offset;
    computeOffsets();
}

void PageRenderer::setBasePoint(const BasePointFields& b) {
    // The base point is relative to the renderer's origin; it also sets the pen for LINEB records
    // and moves the current point to it.
    bpX_ = originX_ + hlen(b.x);
    bpY_ = originY_ + vlen(b.y);
    basePen_ = pen(hlen(b.penWidth), b.penStyle, colour(b.penColour));
    current_ = QPoint(rx(bpX_), ry(bpY_));
}

void PageRenderer::drawLineTo(const LineToFields& l) {
    // The end point is relative to the base point and carries no page offset; the next LINEB
    // starts where this one ends.
    const QPoint to(rx(hlen(l.x) + bpX_), ry(vlen(l.y) + bpY_));
    shapeMode(false);
    p_.setPen(basePen_);
    p_.drawLine(current_, to);
    current_ = to;
}

void PageRenderer::drawLine(const LineFields& l, bool exact) {
    // ELINE widths are in tenths: 15 with a factor of 2.0 gives 3.
    const int width = exact ? irnd(l.penWidth * hf_ / 10.0) : hlen(l.penWidth);
    shapeMode(false);
    p_.setPen(pen(width, l.penStyle, colour(l.colour)));
    p_.drawLine(QPoint(cx(l.x1), cy(l.y1)), QPoint(cx(l.x2), cy(l.y2)));
}

void PageRenderer::drawShape(const ShapeFields& b, bool box) {
    shapeMode(box);
    const QPen framePen = pen(hlen(b.penWidth), b.penStyle, colour(b.penColour));
    p_.setPen(framePen);
    // Box fills use the normal colour rule, circle fills KeepOnPaleForm.
    p_.setBrush(QBrush(qcolor(colour(b.brushColour, box ? ColourUse::Normal : ColourUse::KeepOnPaleForm)),
                       qtBrush(b.brushStyle)));
    const QRectF rect = insideFrame(corners(cx(b.x1), cy(b.y1), cx(b.x2), cy(b.y2)), framePen, b.penStyle);
    if (box)
        p_.drawRect(rect);
    else
        p_.drawEllipse(rect);
}

void PageRenderer::drawSLine(const SLineFields& l) {
    const QFontMetrics fm(font(l.fontName, l.fontSize, FontStyle{}));
    const int digits = fm.horizontalAdvance(QStringLiteral("000"));
    shapeMode(false);
    p_.setPen(pen(hlen(l.penWidth), l.penStyle, colour(l.colour)));
    const int x = cx(l.x), y1 = cy(l.y1), y2 = cy(l.y2);
    // Lines that would stand left of the canvas are not drawn.
    const int leftmost = -std::max(p_.device()->width(), p_.device()->height());
    for (int k = 1; k <= l.count; ++k) {
        const std::int64_t at = x - (static_cast<std::int64_t>(k) * digits + 1);
        if (at < leftmost)
            break;
        p_.drawLine(QPoint(static_cast<int>(at), y1), QPoint(static_cast<int>(at), y2));
    }
}

void PageRenderer::drawRRect(const RRectFields& b) {
    shapeMode(false);
    const QPen framePen = pen(hlen(b.penWidth), b.penStyle, colour(b.penColour));
    p_.setPen(framePen);
    p_.setBrush(QBrush(qcolor(colour(b.brushColour, ColourUse::KeepOnPaleForm)), qtBrush(b.brushStyle)));
    // Without the base point: only the page offset.
    auto x = [&](int v) { return rx(hlen(v) + offX_); };
    auto y = [&](int v) { return ry(vlen(v) + offY_); };
    const QRectF rect = insideFrame(corners(x(b.x1), y(b.y1), x(b.x2), y(b.y2)), framePen, b.penStyle);
    // The corner sizes are diameters plus 1; halved, they are the radii Qt expects.
    const double cornerW = hlen(b.cornerWidth) + 1, cornerH = vlen(b.cornerHeight) + 1;
    p_.drawRoundedRect(rect, cornerW / 2.0, cornerH / 2.0, Qt::AbsoluteSize);
}

void PageRenderer::drawMarumoji(const MarumojiFields& m) {
    if (m.text.empty())
        return;
    const FontStyle style = fontStyle(m.style, true);
    const Colour c = colour(m.colour);
    const int x = cx(m.x), y = cy(m.y);
    const QFont f = font(m.fontName, m.fontSize, style);
    const QFontMetrics fm(f);
    TextSpec t;
    t.x = x;
    // The text is centred on x, with its line height centred on y; the circle of the given
    // diameter is centred on the same point, with a pen twice as wide for bold.
    t.y = y - fm.height() / 2;
    t.text = QString::fromStdString(m.text);
    t.font = f;
    t.colour = c;
    t.alignment = TextAlignment::Centre;
    drawText(std::move(t));
    shapeMode(false);
    const int d = hlen(m.diameter);
    p_.setPen(pen(hlen(style.bold ? 2 : 1), 0, c));
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(QRectF(x - d / 2.0, y - d / 2.0, d, d));
}

void PageRenderer::drawChart(const ChartFields& c) {
    // The chart's rectangle in device pixels, outside the zoom mapping.
    const double k = zoom_ / 10.0;
    const QRect rect(QPoint(irnd(c.x1 * hf_ * k), irnd(c.y1 * vf_ * k)),
                     QPoint(irnd(c.x2 * hf_ * k), irnd(c.y2 * vf_ * k)));
    p_.save();
    p_.resetTransform();
    DrawChartPanel(p_, rect, c.number);
    p_.restore();
}

bool PageRenderer::draw(TPrintTextFile& file) {
    if (layer_ != Layer::SubForm) {
        // Only a page, not a sub-form, clears the message and the field-error flag, so both cover
        // the page together with its forms.
        s_.PrintMessage.clear();
        s_.FieldError = false;
    }
    const bool tracked = !file.Path().empty();
    // A file with an empty path is not tracked for nesting.
    if (tracked)
        forms_.push_back(fileKey(file.Path()));
    // Repeat counts start again on each page and form, so variables begin at their defined
    // positions.
    for (auto& field : s_.Definitions[static_cast<std::size_t>(defPage_)].Fields)
        field.Count = 0;

    // The automatic page number goes in front of the page, drawn from its values directly.
    std::optional<Record> pageNumber;
    const TPAGEBANGO& bango = def_.PageBango;
    if (layer_ == Layer::Data && bango.Switch && (bango.MarkerCount == 1 || bango.MarkerCount == 2)) {
        // The entry for the page being printed comes from the list a counting run built; a missing
        // entry counts as "0", which adds no number.
        const auto index = static_cast<std::size_t>(s_.PrintPageNo - 1);
        const std::string entry = s_.PrintPageNo >= 1 && index < s_.PageBangoList.size() ? s_.PageBangoList[index] : "0";
        if (entry != "0") {
            const int number = toInt(entry);
            std::vector<int> values{number};
            if (bango.MarkerCount == 2)
                values.push_back(s_.PageBangoTotal);
            if (const auto text = formatPageNumber(bango.Format, values)) {
                TextFields t;
                t.x = bango.Left;
                t.y = bango.Top;
                t.text = *text;
                t.fontName = bango.FontName.empty() ? std::string(defaultFontName) : bango.FontName;
                t.fontSize = bango.FontSize;
                t.colour = "黒";
                t.background = "OFF";
                t.alignment = std::to_string(bango.Alignment);
                pageNumber = Record{RecordKind::Text, t, {}};
            }
        }
    }

    std::vector<std::string> lines;
    bool ended = true;
    std::size_t dropped = 0;
    while (!file.Eof()) {
        std::string line = file.ReadLine();
        // Reading stops at the page's E line, leaving the file at the next page; ended false means
        // such a line was found.
        if (upperAscii(firstRecordField(line)) == "E") {
            ended = false;
            break;
        }
        // A page holds no more records than this; the rest of an overfull page is passed over.
        if (lines.size() >= static_cast<std::size_t>(maxRecordsPerPage))
            ++dropped;
        else
            lines.push_back(std::move(line));
    }
    if (dropped > 0)
        WriteErrorLog("DrawPage:1ページの記録が多すぎるため、" + std::to_string(dropped) + "件を描画しません。");
    // Pages that counting left unnumbered (no lines, or one line with ORIENTATION or LINE) get no
    // page number here either.
    if (pageNumber && (lines.empty() || (lines.size() == 1 && (contains(lines[0], "ORIENTATION") || contains(lines[0], "LINE")))))
        pageNumber.reset();

    std::vector<Record> records;
    records.reserve(lines.size() + 1);
    if (pageNumber)
        records.push_back(std::move(*pageNumber));
    for (const std::string& line : lines) {
        if (auto r = readRecord(line)) {
            // A record with an overflowing field is not drawn, and the page's field-error flag
            // records it.
            if (r->fieldError)
                s_.FieldError = true;
            else
                records.push_back(std::move(*r));
        }
    }

    p_.setRenderHint(QPainter::Antialiasing, false);
    current_ = QPoint(rx(bpX_), ry(bpY_));
    // Backgrounds first: mode 1 fills lie under everything else of the page, and so do the AND
    // records on a device that cannot combine them.
    for (const Record& r : records) {
        if (r.kind == RecordKind::FRect) {
            const auto& f = std::get<FRectFields>(r.fields);
            // In this first pass, mode 1 fills are drawn before any other record so that they lie
            // under the page. So are mode 2 fills and non-zero-mode pictures on devices without
            // AND.
            if (f.mode == 1 || (f.mode == 2 && underlaidAnd())) {
                shapeMode(false);
                p_.fillRect(corners(cx(f.x1), cy(f.y1), cx(f.x2), cy(f.y2)), qcolor(colour(f.colour)));
            }
        } else if (r.kind == RecordKind::Image) {
            const auto& f = std::get<ImageFields>(r.fields);
            if (f.mode != 0 && underlaidAnd())
                drawImage(f, true);
        }
    }
    computeOffsets();
    for (const Record& r : records)
        drawRecord(r);
    // The page's own file is removed again, so sibling forms may use it.
    if (tracked)
        forms_.pop_back();
    return ended;
}

} // namespace

// Draws one page or form from the file's current position and returns true when the file ran out
// without an E line.
bool DrawPage(const std::string& layer, TPrintTextFile& file, const TCanvas& canvas, int originY, int originX,
              int definitionPage, bool evenPage, int zoom, double verticalFactor, double horizontalFactor,
              int resolution) {
    if (!canvas.painter || !canvas.painter->isActive())
        return file.Eof();
    QPainter& p = *canvas.painter;
    p.save();
    // The zoom is in tenths: 10 draws at one to one.
    p.scale(zoom / 10.0, zoom / 10.0);
    bool ended = true;
    try {
        std::vector<std::string> forms;
        PageRenderer renderer(layerOf(layer), canvas, originY, originX, definitionPage, evenPage, zoom, verticalFactor,
                              horizontalFactor, resolution, forms);
        ended = renderer.draw(file);
    } catch (...) {
        // The painter is restored on every way out, also when drawing throws.
        p.restore();
        throw;
    }
    p.restore();
    return ended;
}

} // namespace zr
