#include "platform/ini_file.h"

#include "platform/cp932.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zr {

namespace {

enum class LineType { Blank, Comment, Section, Key, Other };

struct Line {
    std::string raw; // the line's bytes on disk (CP932), without its line end
    LineType type = LineType::Other;
    bool named = false; // the name could be decoded (an undecodable name matches nothing)
    std::string name;   // section or key name, UTF-8, trimmed
    std::string rawValue; // key lines: the value's bytes, trimmed
    bool nul = false;     // the line holds a NUL byte (which trimming may have taken off its value)
};

using text::trim;

bool sameName(const std::string& a, const std::string& b) { return text::equalsIgnoreCaseAscii(a, b); }

// Names seen so far, compared as sameName compares them: one look-up per name, so that listing the
// names of a large file stays linear.
class SeenNames {
public:
    // True the first time a name is offered.
    bool firstTime(const std::string& name) {
        return seen_.insert(text::lowerAscii(name)).second;
    }

private:
    std::unordered_set<std::string> seen_;
};

// A NUL byte ends a text wherever it is passed on as a C string: a value holding one would mean one
// thing here and another there, so it is no readable text (nor is a name holding one).
bool holdsNul(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

bool decode(const std::string& bytes, std::string& out) {
    if (holdsNul(bytes))
        return false;
    // Plain ASCII is the same in CP932 and UTF-8; most names and values are, and need no converter.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out = bytes;
        return true;
    }
    try {
        out = cp932::toUtf8(bytes);
        return true;
    } catch (const cp932::ConversionError&) {
        return false;
    }
}

Line parseLine(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    line.nul = holdsNul(line.raw);
    const std::string t = trim(line.raw);
    if (t.empty()) {
        line.type = LineType::Blank;
    } else if (t[0] == ';') {
        line.type = LineType::Comment;
    } else if (t[0] == '[') {
        // The name ends at the first "]" that is not the second byte of a double-byte character.
        std::size_t i = 1;
        while (i < t.size() && t[i] != ']')
            i += cp932::isLeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
        line.type = LineType::Section;
        line.named = decode(trim(t.substr(1, std::min(i, t.size()) - 1)), line.name);
    } else if (const auto eq = t.find('='); eq != std::string::npos) { // "=" is never a second byte
        line.type = LineType::Key;
        line.named = decode(trim(t.substr(0, eq)), line.name);
        line.rawValue = trim(t.substr(eq + 1));
    }
    return line;
}

struct Document {
    std::vector<Line> lines;

    static Document parse(const std::string& bytes) {
        Document d;
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::size_t nl = bytes.find('\n', i);
            if (nl == std::string::npos)
                nl = bytes.size();
            std::string raw = bytes.substr(i, nl - i);
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            d.lines.push_back(parseLine(std::move(raw)));
            i = nl + 1;
        }
        return d;
    }

    std::string serialize() const {
        std::string out;
        for (const auto& l : lines)
            out += l.raw + "\r\n";
        return out;
    }

    // Index of the first header of the section, or npos.
    std::size_t findSection(const std::string& section) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].type == LineType::Section && lines[i].named && sameName(lines[i].name, section))
                return i;
        return std::string::npos;
    }
    // One past the section's last line (the next header or the end).
    std::size_t sectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].type != LineType::Section)
            ++i;
        return i;
    }
    std::size_t findKey(const std::string& section, const std::string& key) const {
        const std::size_t s = findSection(section);
        if (s == std::string::npos)
            return s;
        for (std::size_t i = s + 1, e = sectionEnd(s); i < e; ++i)
            if (lines[i].type == LineType::Key && lines[i].named && sameName(lines[i].name, key))
                return i;
        return std::string::npos;
    }
};

Document load(const std::string& fileName) {
    std::string bytes;
    try {
        if (!readWholeFile(fileName, bytes))
            return {};
    } catch (const std::runtime_error& e) {
        throw IniError(e.what());
    }
    return Document::parse(bytes);
}

// A key line whose value cannot be read as it stands: the file is damaged, and the error names it.
IniError unreadableValue(const std::string& key, const std::string& section, const std::string& fileName,
                         const Line& line) {
    return IniError("the value of " + key + " in [" + section + "] of \"" + fileName + "\" "
                    + (line.nul ? "holds a NUL byte" : "is not valid CP932 text"));
}

std::string encode(const std::string& utf8, const char* what) {
    try {
        return cp932::fromUtf8(utf8);
    } catch (const cp932::ConversionError&) {
        throw IniError(std::string("the ") + what + " \"" + utf8 + "\" cannot be stored in a settings file");
    }
}

void checkName(const std::string& name, const char* what) {
    if (trim(name).empty())
        throw IniError(std::string("empty ") + what + " name");
    if (name.find_first_of("\r\n") != std::string::npos)
        throw IniError(std::string("line break in the ") + what + " name \"" + name + "\"");
    if (holdsNul(name))
        throw IniError(std::string("NUL byte in the ") + what + " name");
}

// Serialises writers of the same folder's settings files for the time of one read-change-write.
class FolderLock {
public:
    explicit FolderLock(const std::string& fileName) {
        const auto slash = fileName.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

template <typename Change>
void modify(const std::string& fileName, const RenameFunction& rename, Change change) {
    FolderLock lock(fileName);
    Document d = load(fileName);
    if (!change(d))
        return;
    try {
        writeFileAtomically(fileName, d.serialize(), rename);
    } catch (const FileWriteError& e) {
        throw IniError(e.what());
    }
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const {
    const Document d = load(fileName_);
    const std::size_t k = d.findKey(section, key);
    if (k == std::string::npos)
        return def;
    std::string value;
    if (d.lines[k].nul || !decode(d.lines[k].rawValue, value))
        throw unreadableValue(key, section, fileName_, d.lines[k]);
    return value;
}

std::int32_t IniFile::readInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    std::int32_t v = def;
    return text::parseInt32(readString(section, key, std::string()), v) ? v : def;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    writeValues(section, {{key, value}});
}

namespace {

// The "key=value" line of a write, after the checks every write makes.
std::string keyLine(const std::string& section, const std::string& key, const std::string& value) {
    checkName(section, "section");
    checkName(key, "key");
    if (section.find(']') != std::string::npos)
        throw IniError("\"]\" in the section name \"" + section + "\"");
    if (key.find('=') != std::string::npos || trim(key)[0] == '[' || trim(key)[0] == ';')
        throw IniError("the key name \"" + key + "\" cannot be stored in a settings file");
    if (value.find_first_of("\r\n") != std::string::npos)
        throw IniError("line break in the value of " + key + " in [" + section + "]");
    if (holdsNul(value))
        throw IniError("NUL byte in the value of " + key + " in [" + section + "]");
    return encode(trim(key), "key") + "=" + encode(value, "value");
}

// Sets the key's line; false when it was that line already.
bool setKey(Document& d, const std::string& section, const std::string& key, const std::string& line) {
    if (const std::size_t k = d.findKey(section, key); k != std::string::npos) {
        if (d.lines[k].raw == line)
            return false;
        d.lines[k] = parseLine(line);
        return true;
    }
    if (const std::size_t s = d.findSection(section); s != std::string::npos) {
        // A new key goes after the section's last non-blank line.
        std::size_t at = d.sectionEnd(s);
        while (at > s + 1 && d.lines[at - 1].type == LineType::Blank)
            --at;
        d.lines.insert(d.lines.begin() + static_cast<std::ptrdiff_t>(at), parseLine(line));
        return true;
    }
    d.lines.push_back(parseLine("[" + encode(trim(section), "section") + "]"));
    d.lines.push_back(parseLine(line));
    return true;
}

} // namespace

void IniFile::writeValues(const std::string& section, const std::vector<KeyChange>& changes) {
    // Every line is checked and encoded before the file is touched.
    std::vector<std::pair<std::string, std::optional<std::string>>> lines;
    for (const auto& [key, value] : changes)
        lines.emplace_back(key, value ? std::optional<std::string>(keyLine(section, key, *value)) : std::nullopt);
    // A file that already holds every value is not written again.
    modify(fileName_, rename_, [&](Document& d) {
        bool changed = false;
        for (const auto& [key, line] : lines) {
            if (line) {
                changed = setKey(d, section, key, *line) || changed;
            } else if (const std::size_t k = d.findKey(section, key); k != std::string::npos) {
                d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(k));
                changed = true;
            }
        }
        return changed;
    });
}

void IniFile::replaceSections(const std::vector<SectionContent>& sections) {
    std::vector<std::pair<std::string, std::vector<Line>>> blocks;
    for (const auto& [section, values] : sections) {
        std::vector<Line> block;
        for (const auto& [key, value] : values)
            block.push_back(parseLine(keyLine(section, key, value)));
        if (values.empty())
            checkName(section, "section");
        blocks.emplace_back(section, std::move(block));
    }
    modify(fileName_, rename_, [&](Document& d) {
        for (auto& [section, block] : blocks) {
            std::size_t s = d.findSection(section);
            if (s == std::string::npos) {
                d.lines.push_back(parseLine("[" + encode(trim(section), "section") + "]"));
                d.lines.insert(d.lines.end(), block.begin(), block.end());
                continue;
            }
            // The section's old lines go (the first header of the name is the one every reader uses);
            // blank lines before the next section stay.
            std::size_t end = d.sectionEnd(s);
            std::size_t keep = end;
            while (keep > s + 1 && d.lines[keep - 1].type == LineType::Blank)
                --keep;
            d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(s + 1),
                          d.lines.begin() + static_cast<std::ptrdiff_t>(keep));
            d.lines.insert(d.lines.begin() + static_cast<std::ptrdiff_t>(s + 1), block.begin(), block.end());
        }
        return true;
    });
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    modify(fileName_, rename_, [&](Document& d) {
        const std::size_t k = d.findKey(section, key);
        if (k == std::string::npos)
            return false;
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    });
}

void IniFile::eraseSection(const std::string& section) {
    modify(fileName_, rename_, [&](Document& d) {
        const std::size_t s = d.findSection(section);
        if (s == std::string::npos)
            return false;
        d.lines.erase(d.lines.begin() + static_cast<std::ptrdiff_t>(s),
                      d.lines.begin() + static_cast<std::ptrdiff_t>(d.sectionEnd(s)));
        return true;
    });
}

bool IniFile::sectionExists(const std::string& section) const {
    return load(fileName_).findSection(section) != std::string::npos;
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    return load(fileName_).findKey(section, key) != std::string::npos;
}

std::vector<std::string> IniFile::sections() const {
    const Document d = load(fileName_);
    std::vector<std::string> out;
    SeenNames seen;
    for (const auto& l : d.lines)
        if (l.type == LineType::Section && l.named && seen.firstTime(l.name))
            out.push_back(l.name);
    return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    for (const auto& kv : sectionValues(section))
        out.push_back(kv.substr(0, kv.find('=')));
    return out;
}

std::vector<std::string> IniFile::sectionValues(const std::string& section) const {
    const Document d = load(fileName_);
    std::vector<std::string> out;
    const std::size_t s = d.findSection(section);
    if (s == std::string::npos)
        return out;
    SeenNames seen;
    for (std::size_t i = s + 1, e = d.sectionEnd(s); i < e; ++i) {
        const Line& l = d.lines[i];
        if (l.type != LineType::Key || !l.named || l.name.empty() || !seen.firstTime(l.name))
            continue;
        std::string value;
        if (l.nul || !decode(l.rawValue, value))
            throw unreadableValue(l.name, section, fileName_, l);
        out.push_back(l.name + "=" + value);
    }
    return out;
}

} // namespace zr
