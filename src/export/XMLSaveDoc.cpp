#include "export/XMLSaveDoc.h"

#include "export/ExportFile.h"
#include "platform/cp932.h"
#include "platform/text.h"

#include <cerrno>
#include <ios>
#include <sstream>

namespace zr {
namespace {

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void checkName(std::string_view name, const char* what) {
    bool ok = !name.empty() && isNameStart(name.front());
    for (char c : name)
        ok = ok && isNameChar(c);
    if (!ok)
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
// step over double-byte characters alike, and a control byte made a blank needs no escape).
void appendFileText(std::string& out, std::string_view utf8, bool attribute) {
    std::string converted;
    std::string_view bytes = utf8;
    if (!isAscii(utf8)) {
        converted = cp932::fromUtf8(utf8);
        bytes = converted;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (cp932::isLeadByte(c) && i + 1 < bytes.size()) {
            out.append(bytes.data() + i, 2);
            ++i;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += '"';
            break;
        default:
            out += c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : static_cast<char>(c);
            break;
        }
    }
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
    auto it = nameIds_.find(name);
    if (it != nameIds_.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    nameIds_.emplace(std::string(name), id);
    return id;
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

void TXmlSaveDoc::StreamTo(std::ostream& Out) {
    if (stream_ || root_ != TXmlNode::NilId)
        throw EXmlSaveDocError("the XML document is already being built");
    stream_ = &Out;
    out_.reserve(kStreamChunk + 4096);
    out_ = declaration_;
}

std::uint32_t TXmlSaveDoc::streamElement(std::uint32_t parent, std::string_view name, std::string_view text,
                                         std::string_view attrName, std::string_view attrValue,
                                         bool mayHaveChildren) {
    if (parent != TXmlNode::NilId && parent >= streamCount_)
        throw EXmlSaveDocError("XML node of another document");
    std::size_t depth = open_.size();
    if (parent != TXmlNode::NilId) {
        while (depth > 0 && open_[depth - 1].id != parent)
            --depth;
        if (depth == 0)
            throw EXmlSaveDocError("XML node already written");
    }
    // Convert first, so a text that cannot be written leaves the file unchanged.
    textScratch_.clear();
    appendFileText(textScratch_, text, false);
    valueScratch_.clear();
    if (!attrName.empty())
        appendFileText(valueScratch_, attrValue, true);

    while (open_.size() > depth) {
        closeStreamElement(open_.back());
        open_.pop_back();
    }
    if (depth > 0 && !open_.back().hasContent) {
        out_ += '>';
        open_.back().hasContent = true;
    }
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
    if (streamError_ == 0) {
        try {
            errno = 0;
            stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
            if (all)
                stream_->flush();
            if (!*stream_)
                streamError_ = errno ? errno : EIO;
        } catch (const std::ios_base::failure&) {
            streamError_ = errno ? errno : EIO;
        }
    }
    // After a failure the rest is dropped: the file is given up, but the document is still built.
    out_.clear();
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
