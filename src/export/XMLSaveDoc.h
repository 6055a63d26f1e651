#pragma once
// The writer of the intermediate XML file: a small element tree of our own that keeps its text as
// CP932 bytes and serialises with markup escaped exactly once.
//
// Kept whole, the tree is held compactly (one 16-byte record per element, interned names, one byte
// arena for texts in creation order); its peak memory stays below the size of the file it writes.
// The export run streams instead (StreamTo): the elements go to the file as they are appended, so a
// data set of any size needs the same few hundred kilobytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zr {

// A reference to an element of one TXmlSaveDoc. A default-constructed node is "nil".
struct TXmlNode {
    static constexpr std::uint32_t NilId = UINT32_MAX;
    std::uint32_t Id = NilId;
    explicit operator bool() const { return Id != NilId; }
};

// Raised for a use of the writer that would produce a file that is not well-formed XML
// (a bad element or attribute name, a second root, no root at save time, a nil parent).
class EXmlSaveDocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The names of a row's text elements, checked once when the list is made: an export writes the
// same few dozen names for every asset.
class TXmlNames {
public:
    explicit TXmlNames(const std::vector<std::string>& Names);   // EXmlSaveDocError for a bad name

private:
    friend class TXmlSaveDoc;
    struct Tags {
        std::string name, open, close, empty;   // "N", "<N>", "</N>", "<N/>"
    };
    std::vector<Tags> names_;
    std::size_t tagBytes_ = 0;   // the start and end tags of all, the most a row's tags take
    // For a row written at once: the empty elements of all names one after the other (a run of empty
    // cells is one copy), and every start and end tag in a slot of its own, copied in whole 16-byte
    // pieces (a copy of a known size costs a few moves, where one of a tag's own size is a call).
    std::string empties_;
    std::vector<std::uint32_t> emptyAt_;   // where each name's empty element starts; one more at the end
    std::string slots_;                    // name k: start tag at 2k * slot_, end tag at (2k + 1) * slot_
    std::vector<std::uint8_t> openSize_, closeSize_;
    std::size_t slot_ = 0;                 // a multiple of 16
};

class TXmlSaveDoc {
public:
    // Version "1.0", StandAlone empty (none written), Encoding "Shift_JIS" as the export uses it.
    // Only Shift_JIS (written as CP932 bytes) is supported as encoding.
    TXmlSaveDoc(std::string_view Version, std::string_view StandAlone, std::string_view Encoding);

    TXmlNode CreateRootNode(std::string_view Name, std::string_view NamespaceURI = {});
    // Appends Name as last child of Parent, or of the document element when Parent is nil.
    TXmlNode AddNode(TXmlNode Parent, std::string_view Name, std::string_view AttrName = {},
                     std::string_view AttrValue = {});
    // Appends Name with the text content Text (UTF-8) as last child of Parent (required).
    void AddTextNode(TXmlNode Parent, std::string_view Name, std::string_view Text,
                     std::string_view AttrName = {}, std::string_view AttrValue = {});

    // AddTextNode for each of Names in turn, with the text of the same index (none past the end of
    // Texts). A streaming document writes the whole row or, when a text cannot be written, none of it.
    void AddTextNodes(TXmlNode Parent, const TXmlNames& Names, const std::vector<std::string>& Texts);

    // Writes the whole document to FileName under a temporary name in the same folder and renames
    // it into place; on any failure the temporary file is removed and an earlier file is kept.
    void SaveToFile(const std::string& FileName) const;

    // Streaming: from StreamTo on, the document is not kept but written to Out as it is built, the
    // same bytes SaveToStream would write for the same calls, so a large file needs no memory of its
    // size. Elements are then appended in document order only: to the element appended last or to
    // one of its ancestors (an element is complete once something is appended outside it). A failed
    // write of Out is held back until FinishStream, so code that builds the document meets no file
    // error half-way; FinishStream closes the open elements, flushes, and raises that failure as
    // std::ios_base::failure with errno set to the error of the failed write.
    void StreamTo(std::ostream& Out);
    void FinishStream();
    bool Streaming() const { return stream_ != nullptr; }
    // The exact bytes SaveToFile writes.
    void SaveToStream(std::ostream& out) const;
    std::string SaveToString() const;

    // Replaces &, <, >, " and ' (in this order) by their entity references.
    static std::string EscapeText(std::string_view Text);

    TXmlNode DocumentElement() const { return TXmlNode{root_}; }

    // Room for that many more elements and bytes of text, so a large document grows in one step.
    void Reserve(std::size_t Elements, std::size_t TextBytes);

private:
    struct Element {
        std::uint32_t name;       // index into names_; high bit: an attribute record leads the data
        std::uint32_t firstChild;
        std::uint32_t next;
        std::uint32_t dataOff;    // into arena_: [attr name id, value length, value] then the text;
                                  // the data ends where the next element's begins
    };
    static constexpr std::uint32_t AttrFlag = 0x80000000u;

    std::uint32_t internName(std::string_view name);
    std::uint32_t newElement(std::uint32_t parent, std::string_view name, std::string_view text,
                             std::string_view attrName, std::string_view attrValue);
    void appendArena(std::string_view bytes);
    void appendArenaU32(std::uint32_t v);
    std::uint32_t arenaU32(std::size_t at) const;
    void writeElement(std::ostream& out, std::uint32_t id) const;
    std::uint32_t lastChildOf(std::uint32_t parent) const;

    std::string declaration_;
    std::vector<Element> elements_;
    std::vector<std::string> names_;
    // Looked up by the caller's view of the name: no string is built to find a known name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds_;
    std::uint32_t lastName_ = UINT32_MAX;   // the name interned last
    std::string arena_;
    // Last child of every element that has children; the most recent parent is kept at hand.
    std::unordered_map<std::uint32_t, std::uint32_t> lastChild_;
    std::uint32_t recentParent_ = TXmlNode::NilId;
    std::uint32_t recentLast_ = TXmlNode::NilId;
    std::uint32_t root_ = TXmlNode::NilId;

    // Streaming state: the open elements from the document element down, the bytes not yet handed to
    // the stream, and a held-back write failure.
    struct OpenElement {
        std::uint32_t id;
        std::uint32_t name;
        bool hasContent;   // its start tag is closed by ">" (a child follows)
    };
    std::uint32_t streamElement(std::uint32_t parent, std::string_view name, std::string_view text,
                                std::string_view attrName, std::string_view attrValue, bool mayHaveChildren);
    void closeStreamElement(const OpenElement& e);
    std::size_t openDepth(std::uint32_t parent) const;   // where parent stands in open_
    void closeStreamBelow(std::size_t depth);            // closes what lies below, opens its content
    void flushStream(bool all);
    std::ostream* stream_ = nullptr;
    std::vector<OpenElement> open_;
    std::string out_;
    std::string textScratch_, valueScratch_;
    // A row of text elements (AddTextNodes): a text's conversion, and the room the row is made in.
    std::string converted_;
    // The last text of each column that needed converting, and its bytes in the file: rows of one kind
    // repeat their account and era names, which are then converted once.
    struct CellMemo {
        std::string text, bytes;
    };
    std::vector<CellMemo> cellMemo_;
    std::unique_ptr<char[]> rowBuffer_;
    std::size_t rowRoom_ = 0;
    std::uint32_t streamCount_ = 0;
    int streamError_ = 0;
};

} // namespace zr
