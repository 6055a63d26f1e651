#include "export/XMLSaveDoc.h"

#include "export/ExportFile.h"
#include "platform/cp932.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ios>
#include <sstream>

namespace zr {
namespace {

// The byte classes of an XML name, by table: every element of an export file passes through here.
enum : unsigned char { kNameStart = 1, kNameChar = 2 };
constexpr std::array<unsigned char, 256> kNameClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        t[c] = static_cast<unsigned char>((start ? kNameStart | kNameChar : 0) | (other ? kNameChar : 0));
    }
    return t;
}();

void checkName(std::string_view name, const char* what) {
    const bool start = !name.empty() && (kNameClass[static_cast<unsigned char>(name.front())] & kNameStart);
    unsigned char all = kNameChar;
    for (char c : name)
        all &= kNameClass[static_cast<unsigned char>(c)];
    if (!start || !all)
        throw EXmlSaveDocError(std::string("invalid XML ") + what + " name \"" + std::string(name) + "\"");
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// CP932 bytes of a UTF-8 text. Control characters that XML 1.0 does not allow in a document
// (everything below 0x20 except tab, line feed and carriage return) become blanks, so a stray
// control byte in a database text cannot make the whole file unreadable.
std::string toFileBytes(std::string_view utf8) {
    std::string bytes = isAscii(utf8) ? std::string(utf8) : cp932::fromUtf8(utf8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (cp932::isLeadByte(c) && i + 1 < bytes.size()) {
            ++i; // the trail byte may lie in the ASCII range; it is part of the character
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            bytes[i] = ' ';
    }
    return bytes;
}

// Escapes the CP932 bytes of a text for the file, stepping over double-byte characters so that a
// trail byte is never taken for markup. Attribute values also escape the double quote.
void writeEscaped(std::ostream& out, std::string_view bytes, bool attribute) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (cp932::isLeadByte(c) && i + 1 < bytes.size()) {
            ++i;
            continue;
        }
        const char* rep = nullptr;
        switch (c) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = attribute ? "&quot;" : nullptr; break;
        default: break;
        }
        if (rep) {
            out.write(bytes.data() + start, static_cast<std::streamsize>(i - start));
            out << rep;
            start = i + 1;
        }
    }
    out.write(bytes.data() + start, static_cast<std::streamsize>(bytes.size() - start));
}

// What toFileBytes and writeEscaped together write for a text, appended to out in one pass (the two
// step over double-byte characters alike, and a control byte made a blank needs no escape). Runs of
// bytes that stay as they are go in whole.
enum : unsigned char { kKeep, kLead, kMarkup, kControl };
constexpr std::array<unsigned char, 256> kFileByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = cp932::isLeadByte(static_cast<unsigned char>(c))        ? kLead
               : c == '&' || c == '<' || c == '>' || c == '"'          ? kMarkup
               : c < 0x20 && c != '\t' && c != '\n' && c != '\r'       ? kControl
                                                                       : kKeep;
    return t;
}();

// The CP932 bytes of a UTF-8 text: the text itself when it is ASCII, else its conversion in holder
// (whose room is used again: an export converts a text or two of every asset).
std::string_view fileBytes(std::string_view utf8, std::string& holder) {
    if (isAscii(utf8))
        return utf8;
    holder.resize(utf8.size());
    if (const std::size_t n = cp932::fromUtf8Into(utf8, holder.data()); n != std::string_view::npos)
        holder.resize(n);
    else
        holder = cp932::fromUtf8(utf8);   // the converter's to convert or refuse
    return holder;
}

// Writes bytes as the file has them to p, which has room for kMaxEscapeGrowth times as many;
// returns the end of what it wrote.
constexpr std::size_t kMaxEscapeGrowth = 6;   // "&quot;" for '"'
char* writeFileText(char* p, std::string_view bytes, bool attribute) {
    const std::size_t n = bytes.size();
    std::size_t run = 0;
    auto flush = [&](std::size_t to) {
        if (to == run)
            return;   // nothing to copy (and an empty text may have no bytes at all)
        std::memcpy(p, bytes.data() + run, to - run);
        p += to - run;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (kFileByteClass[c]) {
        case kKeep:
            continue;
        case kLead:
            if (i + 1 < n)
                ++i;   // the trail byte may lie in the ASCII range; it is part of the character
            continue;
        case kMarkup: {
            if (c == '"' && !attribute)
                continue;
            flush(i);
            const std::string_view rep = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
            std::memcpy(p, rep.data(), rep.size());
            p += rep.size();
            break;
        }
        default:
            flush(i);
            *p++ = ' ';
            break;
        }
        run = i + 1;
    }
    flush(n);
    return p;
}

// ASCII bytes a text keeps as they are in the file.
constexpr std::array<bool, 256> kPlainAscii = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x80; ++c)
        t[c] = kFileByteClass[c] == kKeep;
    return t;
}();

bool plainAscii(std::string_view utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size() && kPlainAscii[s[i]])
        ++i;
    return i == utf8.size();
}

void appendFileText(std::string& out, std::string_view utf8, bool attribute) {
    if (plainAscii(utf8)) {
        out.append(utf8);   // a row's number, a name: nothing to convert or escape
        return;
    }
    std::string holder;
    const std::string_view bytes = fileBytes(utf8, holder);
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * kMaxEscapeGrowth);
    out.resize(static_cast<std::size_t>(writeFileText(out.data() + at, bytes, attribute) - out.data()));
}

constexpr std::size_t kStreamChunk = 1 << 16;

} // namespace

TXmlSaveDoc::TXmlSaveDoc(std::string_view Version, std::string_view StandAlone,
                         std::string_view Encoding) {
    if (!text::equalsIgnoreCaseAscii(Encoding, "Shift_JIS"))
        throw EXmlSaveDocError("unsupported XML encoding \"" + std::string(Encoding) + "\"");
    declaration_ = "<?xml version=\"" + EscapeText(Version) + "\" encoding=\"" + EscapeText(Encoding) + "\"";
    if (!StandAlone.empty())
        declaration_ += " standalone=\"" + EscapeText(StandAlone) + "\"";
    declaration_ += "?>";
}

std::string TXmlSaveDoc::EscapeText(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::uint32_t TXmlSaveDoc::internName(std::string_view name) {
    // Rows of one kind follow each other: the name met last is compared before the look-up.
    if (lastName_ < names_.size() && names_[lastName_] == name)
        return lastName_;
    auto it = nameIds_.find(name);
    if (it != nameIds_.end())
        return lastName_ = it->second;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    nameIds_.emplace(std::string(name), id);
    return lastName_ = id;
}

void TXmlSaveDoc::appendArena(std::string_view bytes) {
    if (arena_.size() + bytes.size() >= UINT32_MAX)
        throw EXmlSaveDocError("XML document too large");
    arena_.append(bytes);
}

void TXmlSaveDoc::appendArenaU32(std::uint32_t v) {
    char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                 static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    appendArena(std::string_view(b, 4));
}

std::uint32_t TXmlSaveDoc::arenaU32(std::size_t at) const {
    const auto* p = reinterpret_cast<const unsigned char*>(arena_.data() + at);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t TXmlSaveDoc::newElement(std::uint32_t parent, std::string_view name,
                                      std::string_view text, std::string_view attrName,
                                      std::string_view attrValue) {
    checkName(name, "element");
    if (!attrName.empty())
        checkName(attrName, "attribute");
    if (stream_)
        return streamElement(parent, name, text, attrName, attrValue, true);
    if (parent != TXmlNode::NilId && parent >= elements_.size())
        throw EXmlSaveDocError("XML node of another document");
    // Convert first, so a text that cannot be written leaves the tree unchanged.
    const std::string textBytes = toFileBytes(text);
    const std::string valueBytes = attrName.empty() ? std::string() : toFileBytes(attrValue);

    Element e{};
    e.name = internName(name);
    e.firstChild = e.next = TXmlNode::NilId;
    e.dataOff = static_cast<std::uint32_t>(arena_.size());
    if (!attrName.empty()) {
        e.name |= AttrFlag;
        appendArenaU32(internName(attrName));
        appendArenaU32(static_cast<std::uint32_t>(valueBytes.size()));
        appendArena(valueBytes);
    }
    appendArena(textBytes);

    const auto id = static_cast<std::uint32_t>(elements_.size());
    elements_.push_back(e);
    if (parent != TXmlNode::NilId) {
        const std::uint32_t last = lastChildOf(parent);
        if (last == TXmlNode::NilId)
            elements_[parent].firstChild = id;
        else
            elements_[last].next = id;
        if (recentParent_ != TXmlNode::NilId && recentParent_ != parent)
            lastChild_[recentParent_] = recentLast_;
        recentParent_ = parent;
        recentLast_ = id;
    }
    return id;
}

std::uint32_t TXmlSaveDoc::lastChildOf(std::uint32_t parent) const {
    if (parent == recentParent_)
        return recentLast_;
    auto it = lastChild_.find(parent);
    return it == lastChild_.end() ? TXmlNode::NilId : it->second;
}

void TXmlSaveDoc::Reserve(std::size_t Elements, std::size_t TextBytes) {
    elements_.reserve(elements_.size() + Elements);
    arena_.reserve(arena_.size() + TextBytes);
}

TXmlNode TXmlSaveDoc::CreateRootNode(std::string_view Name, std::string_view NamespaceURI) {
    if (root_ != TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document already has a document element");
    root_ = newElement(TXmlNode::NilId, Name, {}, NamespaceURI.empty() ? "" : "xmlns", NamespaceURI);
    return TXmlNode{root_};
}

TXmlNode TXmlSaveDoc::AddNode(TXmlNode Parent, std::string_view Name, std::string_view AttrName,
                              std::string_view AttrValue) {
    const std::uint32_t parent = Parent ? Parent.Id : root_;
    if (parent == TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document has no document element");
    return TXmlNode{newElement(parent, Name, {}, AttrName, AttrValue)};
}

void TXmlSaveDoc::AddTextNode(TXmlNode Parent, std::string_view Name, std::string_view Text,
                              std::string_view AttrName, std::string_view AttrValue) {
    if (!Parent)
        throw EXmlSaveDocError("a text element needs a parent element");
    if (stream_) {
        checkName(Name, "element");
        if (!AttrName.empty())
            checkName(AttrName, "attribute");
        streamElement(Parent.Id, Name, Text, AttrName, AttrValue, false);
        return;
    }
    newElement(Parent.Id, Name, Text, AttrName, AttrValue);
}

TXmlNames::TXmlNames(const std::vector<std::string>& Names) {
    names_.reserve(Names.size());
    std::size_t longest = 0;
    for (const std::string& n : Names) {
        checkName(n, "element");
        names_.push_back({n, "<" + n + ">", "</" + n + ">", "<" + n + "/>"});
        tagBytes_ += names_.back().open.size() + names_.back().close.size();
        longest = std::max(longest, names_.back().close.size());
    }
    if (longest > UINT8_MAX)
        throw EXmlSaveDocError("XML element name too long for a row");
    slot_ = (longest + 15) / 16 * 16;
    slots_.assign(2 * names_.size() * slot_, '\0');
    for (std::size_t k = 0; k < names_.size(); ++k) {
        const Tags& t = names_[k];
        emptyAt_.push_back(static_cast<std::uint32_t>(empties_.size()));
        empties_ += t.empty;
        t.open.copy(slots_.data() + 2 * k * slot_, t.open.size());
        t.close.copy(slots_.data() + (2 * k + 1) * slot_, t.close.size());
        openSize_.push_back(static_cast<std::uint8_t>(t.open.size()));
        closeSize_.push_back(static_cast<std::uint8_t>(t.close.size()));
    }
    emptyAt_.push_back(static_cast<std::uint32_t>(empties_.size()));
}

void TXmlSaveDoc::AddTextNodes(TXmlNode Parent, const TXmlNames& Names, const std::vector<std::string>& Texts) {
    if (!Parent)
        throw EXmlSaveDocError("a text element needs a parent element");
    if (!stream_) {
        for (std::size_t k = 0; k < Names.names_.size(); ++k)
            newElement(Parent.Id, Names.names_[k].name, k < Texts.size() ? std::string_view(Texts[k]) : std::string_view(), {}, {});
        return;
    }
    if (Names.names_.empty())
        return;
    const std::size_t depth = openDepth(Parent.Id);
    // The row is made apart first, so a text that cannot be written leaves the file unchanged. Its room
    // is known beforehand: a text's bytes in the file are never more than kMaxEscapeGrowth times its own.
    const std::size_t count = Names.names_.size();
    const std::size_t given = std::min(count, Texts.size());
    // A tag's slot is copied whole, so the room ends a slot past the tags.
    std::size_t room = Names.tagBytes_ + Names.slot_;
    for (std::size_t k = 0; k < given; ++k)
        room += Texts[k].size() * kMaxEscapeGrowth;
    if (rowRoom_ < room) {
        rowBuffer_ = std::make_unique<char[]>(room);
        rowRoom_ = room;
    }
    if (cellMemo_.size() < count)
        cellMemo_.resize(count);
    char* p = rowBuffer_.get();
    const std::size_t slot = Names.slot_;
    const char* tagSlots = Names.slots_.data();
    const auto copySlot = [&p, slot](const char* from, std::size_t size) {
        for (std::size_t i = 0; i < slot; i += 16)
            std::memcpy(p + i, from + i, 16);
        p += size;
    };
    const auto putEmpties = [&p, &Names](std::size_t from, std::size_t to) {
        const std::uint32_t begin = Names.emptyAt_[from], end = Names.emptyAt_[to];
        if (end > begin) {
            std::memcpy(p, Names.empties_.data() + begin, end - begin);
            p += end - begin;
        }
    };
    std::size_t emptyFrom = 0;   // the first of the empty cells not yet written
    for (std::size_t k = 0; k < given; ++k) {
        const std::string& text = Texts[k];
        if (text.empty())
            continue;
        putEmpties(emptyFrom, k);
        copySlot(tagSlots + 2 * k * slot, Names.openSize_[k]);
        if (plainAscii(text)) {
            // Most texts (numbers, codes) are copied as they stand.
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        } else {
            TXmlSaveDoc::CellMemo& memo = cellMemo_[k];
            if (memo.text != text) {
                memo.text.clear();   // kept only once the conversion succeeded
                memo.bytes.assign(fileBytes(text, converted_));
                memo.text = text;
            }
            p = writeFileText(p, memo.bytes, false);
        }
        copySlot(tagSlots + (2 * k + 1) * slot, Names.closeSize_[k]);
        emptyFrom = k + 1;
    }
    putEmpties(emptyFrom, count);
    closeStreamBelow(depth);
    out_.append(rowBuffer_.get(), static_cast<std::size_t>(p - rowBuffer_.get()));
    streamCount_ += static_cast<std::uint32_t>(count);
    if (out_.size() >= kStreamChunk)
        flushStream(false);
}

void TXmlSaveDoc::StreamTo(std::ostream& Out) {
    if (stream_ || root_ != TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document is already being built");
    stream_ = &Out;
    out_.reserve(2 * kStreamChunk);
    out_ = declaration_;
}

std::uint32_t TXmlSaveDoc::streamElement(std::uint32_t parent, std::string_view name, std::string_view text,
                                         std::string_view attrName, std::string_view attrValue,
                                         bool mayHaveChildren) {
    std::size_t depth = openDepth(parent);
    // Convert first, so a text that cannot be written leaves the file unchanged.
    textScratch_.clear();
    appendFileText(textScratch_, text, false);
    valueScratch_.clear();
    if (!attrName.empty())
        appendFileText(valueScratch_, attrValue, true);

    closeStreamBelow(depth);
    out_ += '<';
    out_ += name;
    if (!attrName.empty()) {
        out_ += ' ';
        out_ += attrName;
        out_ += "=\"";
        out_ += valueScratch_;
        out_ += '"';
    }
    const std::uint32_t id = streamCount_++;
    if (!textScratch_.empty()) {
        // A text element: complete at once (nothing can be appended to it).
        out_ += '>';
        out_ += textScratch_;
        out_ += "</";
        out_ += name;
        out_ += '>';
    } else if (mayHaveChildren) {
        open_.push_back({id, internName(name), false});
    } else {
        out_ += "/>";
    }
    if (out_.size() >= kStreamChunk)
        flushStream(false);
    return id;
}

std::size_t TXmlSaveDoc::openDepth(std::uint32_t parent) const {
    if (parent != TXmlNode::NilId && parent >= streamCount_)
        throw EXmlSaveDocError("XML node of another document");
    std::size_t depth = open_.size();
    if (parent != TXmlNode::NilId) {
        while (depth > 0 && open_[depth - 1].id != parent)
            --depth;
        if (depth == 0)
            throw EXmlSaveDocError("XML node already written");
    }
    return depth;
}

void TXmlSaveDoc::closeStreamBelow(std::size_t depth) {
    while (open_.size() > depth) {
        closeStreamElement(open_.back());
        open_.pop_back();
    }
    if (depth > 0 && !open_.back().hasContent) {
        out_ += '>';
        open_.back().hasContent = true;
    }
}

void TXmlSaveDoc::closeStreamElement(const OpenElement& e) {
    if (!e.hasContent) {
        out_ += "/>";
        return;
    }
    out_ += "</";
    out_ += names_[e.name];
    out_ += '>';
}

void TXmlSaveDoc::flushStream(bool all) {
    // Whole chunks only until the end: the file is then written in whole pages, which the system
    // takes in far less time than writes that start and end inside a page.
    const std::size_t n = all ? out_.size() : out_.size() - out_.size() % kStreamChunk;
    if (streamError_ == 0) {
        try {
            errno = 0;
            stream_->write(out_.data(), static_cast<std::streamsize>(n));
            if (all)
                stream_->flush();
            if (!*stream_)
                streamError_ = errno ? errno : EIO;
        } catch (const std::ios_base::failure&) {
            streamError_ = errno ? errno : EIO;
        }
    }
    // After a failure the rest is dropped: the file is given up, but the document is still built.
    out_.erase(0, n);
}

void TXmlSaveDoc::FinishStream() {
    if (!stream_)
        throw EXmlSaveDocError("the XML document is not being streamed");
    if (root_ == TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document has no document element");
    while (!open_.empty()) {
        closeStreamElement(open_.back());
        open_.pop_back();
    }
    flushStream(true);
    if (streamError_ != 0) {
        std::ios_base::failure failure("cannot write the XML document");
        errno = streamError_;
        throw failure;
    }
}

void TXmlSaveDoc::writeElement(std::ostream& out, std::uint32_t id) const {
    const Element& e = elements_[id];
    const std::string& name = names_[e.name & ~AttrFlag];
    const std::size_t end = id + 1 < elements_.size() ? elements_[id + 1].dataOff : arena_.size();
    std::string_view data(arena_.data() + e.dataOff, end - e.dataOff);
    out << '<' << name;
    if (e.name & AttrFlag) {
        const std::uint32_t attrName = arenaU32(e.dataOff);
        const std::uint32_t valueLen = arenaU32(e.dataOff + 4);
        out << ' ' << names_[attrName] << "=\"";
        writeEscaped(out, data.substr(8, valueLen), true);
        out << '"';
        data = data.substr(8 + valueLen);
    }
    if (data.empty() && e.firstChild == TXmlNode::NilId) {
        out << "/>";
        return;
    }
    out << '>';
    writeEscaped(out, data, false);
    for (std::uint32_t c = e.firstChild; c != TXmlNode::NilId; c = elements_[c].next)
        writeElement(out, c);
    out << "</" << name << '>';
}

void TXmlSaveDoc::SaveToStream(std::ostream& out) const {
    if (stream_)
        throw EXmlSaveDocError("the XML document is being streamed");
    if (root_ == TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document has no document element");
    out << declaration_;
    writeElement(out, root_);
}

std::string TXmlSaveDoc::SaveToString() const {
    std::ostringstream s;
    SaveToStream(s);
    return s.str();
}

void TXmlSaveDoc::SaveToFile(const std::string& FileName) const {
    if (stream_)
        throw EXmlSaveDocError("the XML document is being streamed");
    if (root_ == TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document has no document element");
    WriteFileAtomically(FileName, [this](std::ostream& out) { SaveToStream(out); });
}

} // namespace zr
