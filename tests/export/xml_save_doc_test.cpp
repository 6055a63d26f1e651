/*
 * Tests TXmlSaveDoc, which builds an XML tree through CreateRootNode, AddNode, AddTextNode and
 * AddTextNodes and writes it as CP932 bytes without whitespace. It also tests WriteFileAtomically,
 * which replaces a file only once its writer returns. The root must exist before any other node,
 * and refused input leaves the document unchanged. A kept document is serialised whole by
 * SaveToString or SaveToFile. After StreamTo, elements are written as they are built, so adding a
 * sibling completes the earlier element and FinishStream closes the rest. Streamed and kept output
 * are checked to be byte-identical.
 */
#include "export/ExportFile.h"
#include "export/XMLSaveDoc.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace zr;
using zr::test::TempDir;

namespace {

// An empty standalone value leaves that attribute out of the declaration, as the next tests show.
TXmlSaveDoc newDoc() { return TXmlSaveDoc("1.0", "", "Shift_JIS"); }

} // namespace

// The output has no newlines or indentation. An empty text gives a self-closing element, and a nil
// parent for AddNode means the document element, so DATA follows SYSTEM inside REPORT.
TEST(XmlSaveDoc, WritesDeclarationAndElementsWithoutAnyWhitespace) {
    auto doc = newDoc();
    auto root = doc.CreateRootNode("REPORT", "");
    auto sys = doc.AddNode(root, "SYSTEM");
    doc.AddTextNode(sys, "GYOUMUPREFIX", "RC25");
    doc.AddTextNode(sys, "EMPTY", "");
    auto data = doc.AddNode(TXmlNode{}, "DATA"); // nil parent: appended to the document element
    auto row = doc.AddNode(data, "ROW", "line", "1");
    doc.AddTextNode(row, "COL", "12");
    EXPECT_EQ(doc.SaveToString(),
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"
              "<REPORT><SYSTEM><GYOUMUPREFIX>RC25</GYOUMUPREFIX><EMPTY/></SYSTEM>"
              "<DATA><ROW line=\"1\"><COL>12</COL></ROW></DATA></REPORT>");
}

TEST(XmlSaveDoc, StandAloneValueOnlyWhenGiven) {
    TXmlSaveDoc doc("1.0", "yes", "Shift_JIS");
    doc.CreateRootNode("R");
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?><R/>");
    // The encoding is checked at construction, so a UTF-16 document cannot be created at all.
    EXPECT_THROW(TXmlSaveDoc("1.0", "", "UTF-16"), EXmlSaveDocError);
}

TEST(XmlSaveDoc, EscapesMarkupOnceAndKeepsCp932Bytes) {
    auto doc = newDoc();
    auto root = doc.CreateRootNode("REPORT");
    doc.AddTextNode(root, "A", "A&B商事");
    // This input already holds &amp;, which is escaped again. The parse below gets the input back
    // unchanged.
    doc.AddTextNode(root, "B", "1<2>0 &amp; \"q\" 'a'");
    doc.AddTextNode(root, "C", "㈱ソ表");
    doc.AddNode(root, "D", "v", "x\"&<y");
    const std::string bytes = doc.SaveToString();

    // Markup escaped exactly once; quotes in text stay as they are; attribute quotes escaped.
    EXPECT_NE(bytes.find("<B>1&lt;2&gt;0 &amp;amp; \"q\" 'a'</B>"), std::string::npos);
    EXPECT_NE(bytes.find("<D v=\"x&quot;&amp;&lt;y\"/>"), std::string::npos);
    // "㈱" is the CP932 pair 87 8A; "ソ" and "表" keep their 0x5C trail bytes.
    EXPECT_NE(bytes.find("<C>\x87\x8A\x83\x5C\x95\x5C</C>"), std::string::npos);
    EXPECT_NE(bytes.find("<A>A&amp;B\x8F\xA4\x8E\x96</A>"), std::string::npos);

    // Parsing the bytes back as CP932 checks that the escaping and the double-byte texts survive a
    // full round trip, declaration included.
    auto xml = zr::test::parseCp932(bytes);
    auto r = xml.child("REPORT");
    EXPECT_STREQ(r.child_value("A"), "A&B商事");
    EXPECT_STREQ(r.child_value("B"), "1<2>0 &amp; \"q\" 'a'");
    EXPECT_STREQ(r.child_value("C"), "㈱ソ表");
    EXPECT_STREQ(r.child("D").attribute("v").value(), "x\"&<y");
    auto decl = xml.first_child();
    EXPECT_EQ(decl.type(), pugi::node_declaration);
    EXPECT_STREQ(decl.attribute("version").value(), "1.0");
    EXPECT_STREQ(decl.attribute("encoding").value(), "Shift_JIS");
}

TEST(XmlSaveDoc, EscapeTextReplacesFiveCharactersAmpersandFirst) {
    // Replacing & first keeps the ampersands of the later replacements from being escaped again,
    // so an existing &lt; becomes &amp;lt;.
    EXPECT_EQ(TXmlSaveDoc::EscapeText("&lt;<>\"'x"), "&amp;lt;&lt;&gt;&quot;&apos;x");
    EXPECT_EQ(TXmlSaveDoc::EscapeText(""), "");
}

TEST(XmlSaveDoc, EmptyAttributeNameAddsNoAttribute) {
    auto doc = newDoc();
    auto root = doc.CreateRootNode("R");
    // An empty attribute name drops the attribute and its value without raising an error.
    doc.AddNode(root, "N", "", "ignored");
    doc.AddTextNode(root, "T", "t", "", "ignored");
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R><N/><T>t</T></R>");
}

TEST(XmlSaveDoc, ChildrenAppendedLaterToAnEarlierElementStayInTreeOrder) {
    auto doc = newDoc();
    auto root = doc.CreateRootNode("R");
    auto a = doc.AddNode(root, "A");
    auto b = doc.AddNode(root, "B");
    doc.AddTextNode(a, "X", "1");
    doc.AddTextNode(b, "Y", "2");
    // A kept document writes from the tree, so Z lands inside A after X even though B was added
    // between them.
    doc.AddTextNode(a, "Z", "3");
    EXPECT_EQ(doc.SaveToString(),
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R><A><X>1</X><Z>3</Z></A><B><Y>2</Y></B></R>");
}

TEST(XmlSaveDoc, ControlCharactersBecomeBlanksSoTheFileStaysWellFormed) {
    auto doc = newDoc();
    auto root = doc.CreateRootNode("R");
    // The literal is split so that \x01 is not read as the hex escape \x01b. The control byte
    // becomes a blank while the tab stays.
    doc.AddTextNode(root, "T", std::string("a\x01" "b\tc", 5));
    EXPECT_NE(doc.SaveToString().find("<T>a b\tc</T>"), std::string::npos);
}

TEST(XmlSaveDoc, RefusesWhatWouldNotBeWellFormed) {
    auto doc = newDoc();
    // AddNode with a nil parent needs a document element to fall back to.
    EXPECT_THROW(doc.AddNode(TXmlNode{}, "A"), EXmlSaveDocError);  // no document element yet
    EXPECT_THROW(doc.SaveToString(), EXmlSaveDocError);
    auto root = doc.CreateRootNode("R");
    EXPECT_THROW(doc.CreateRootNode("R2"), EXmlSaveDocError);
    EXPECT_THROW(doc.AddNode(root, "1A"), EXmlSaveDocError);
    EXPECT_THROW(doc.AddNode(root, "A B"), EXmlSaveDocError);
    EXPECT_THROW(doc.AddNode(root, "A", "a<", "v"), EXmlSaveDocError);
    // AddTextNode refuses a nil parent even with a root present, unlike AddNode.
    EXPECT_THROW(doc.AddTextNode(TXmlNode{}, "A", "x"), EXmlSaveDocError);
    // A character CP932 cannot hold stops the write and leaves the tree as it was.
    EXPECT_THROW(doc.AddTextNode(root, "A", "😀"), zr::cp932::ConversionError);
    // Only the root remains, since none of the refused calls added anything.
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R/>");
}

TEST(XmlSaveDoc, SaveToFileWritesTheSameBytes) {
    TempDir dir;
    auto doc = newDoc();
    auto root = doc.CreateRootNode("REPORT");
    doc.AddTextNode(root, "K", "㈱テスト");
    const auto file = dir / "out.xml";
    doc.SaveToFile(file.string());
    EXPECT_EQ(zr::test::readFileBytes(file), doc.SaveToString());
    // Only out.xml is in the directory, so no intermediate file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWrite, FailureLeavesNoPartialFileAndKeepsTheEarlierFile) {
    TempDir dir;
    const auto file = dir / "out.xml";
    zr::test::writeFileBytes(file, "earlier");
    // The writer throws after writing part of its output. The exception reaches the caller, the
    // earlier content stays, and no intermediate file remains.
    EXPECT_THROW(WriteFileAtomically(file.string(),
                                     [](std::ostream& out) {
                                         out << "partial";
                                         throw std::runtime_error("disk full");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(zr::test::readFileBytes(file), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A writer that returns replaces the content, again leaving a single file.
    WriteFileAtomically(file.string(), [](std::ostream& out) { out << "new"; });
    EXPECT_EQ(zr::test::readFileBytes(file), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The intermediate file replacing an earlier one keeps that file's permissions; a new file gets the
// usual ones (0666 less the umask).
TEST(AtomicWrite, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const auto file = dir / "out.xml";
    auto doc = newDoc();
    doc.CreateRootNode("REPORT");
    // umask sets a new mask and returns the old one, so setting 0 and restoring reads the current
    // mask without changing it.
    const mode_t mask = umask(0);
    umask(mask);
    doc.SaveToFile(file.string());
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    // 0444 checks that a read-only earlier file is still replaced and its mode carried over.
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0604), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        zr::test::writeFileBytes(file, "earlier");
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        doc.SaveToFile(file.string());
        EXPECT_EQ(zr::test::readFileBytes(file), doc.SaveToString());
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0); // writable again for the next case's earlier file
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWrite, UnwritableTargetsAreReportedNotIgnored) {
    TempDir dir;
    auto write = [](std::ostream& out) { out << "x"; };
    EXPECT_THROW(WriteFileAtomically((dir / "missing/out.xml").string(), write), EFileWriteError);
    EXPECT_THROW(WriteFileAtomically("", write), EFileWriteError);
    // Skipped when running as root, whose writes ignore directory permission bits.
    if (geteuid() != 0) {
        const auto ro = dir / "ro";
        std::filesystem::create_directory(ro);
        chmod(ro.c_str(), 0555);
        EXPECT_THROW(WriteFileAtomically((ro / "out.xml").string(), write), EFileWriteError);
        // The failure must leave no file in the directory that refused it.
        EXPECT_FALSE(std::filesystem::exists(ro / "out.xml"));
    }
}

// A document written while it is built: the same calls give the same bytes as the kept document,
// whatever the texts hold (markup, quotes in attributes, control bytes, double-byte characters whose
// trail byte looks like markup), and nested, empty and attributed elements close alike.
TEST(XmlSaveDoc, StreamedDocumentHasTheBytesOfTheKeptOne) {
    // Runs the same calls against a kept and a streamed document. 2,000 rows in each of three
    // groups push the output past 100,000 bytes.
    const auto build = [](TXmlSaveDoc& doc) {
        // The second argument holds a quote, which must come out the same in both modes.
        auto root = doc.CreateRootNode("REPORT", "urn:x\"y");
        auto sys = doc.AddNode(root, "SYSTEM");
        doc.AddTextNode(sys, "A", "A&B<C>\"'");
        doc.AddTextNode(sys, "EMPTY", "");
        doc.AddTextNode(sys, "CTRL", std::string("a\x01" "b\tc\x1f", 7));
        doc.AddTextNode(sys, "SJIS", "ソ表能～①㈱ｱ", "at", "q\"&<>ソ");
        auto empty = doc.AddNode(root, "NOTHING", "line", "7");
        (void)empty;
        auto data = doc.AddNode(TXmlNode{}, "DATA");
        for (int g = 0; g < 3; ++g) {
            auto group = doc.AddNode(data, "G" + std::to_string(g));
            for (int i = 1; i <= 2000; ++i) {   // past one write chunk
                auto row = doc.AddNode(group, "ROW", "line", std::to_string(i));
                doc.AddTextNode(row, "N", "資産" + std::to_string(i));
                doc.AddTextNode(row, "V", i % 3 ? std::to_string(i * 7) : "");
            }
            // FOOT with an empty INNER at the end of group 1 makes the stream close two nested
            // elements before G2 opens.
            if (g == 1)
                doc.AddNode(doc.AddNode(group, "FOOT"), "INNER");
        }
    };
    TXmlSaveDoc kept = newDoc();
    build(kept);
    std::ostringstream streamed;
    TXmlSaveDoc doc = newDoc();
    // StreamTo comes before every other call, and FinishStream writes the closing tags still open.
    doc.StreamTo(streamed);
    build(doc);
    doc.FinishStream();
    ASSERT_GT(streamed.str().size(), 100000u);
    EXPECT_EQ(streamed.str(), kept.SaveToString());
}

TEST(XmlSaveDoc, StreamedDocumentRefusesWhatItHasWrittenAlready) {
    std::ostringstream out;
    TXmlSaveDoc doc = newDoc();
    doc.StreamTo(out);
    auto root = doc.CreateRootNode("R");
    auto a = doc.AddNode(root, "A");
    auto b = doc.AddNode(root, "B");   // A is complete now
    EXPECT_THROW(doc.AddNode(a, "X"), EXmlSaveDocError);
    EXPECT_THROW(doc.AddTextNode(a, "X", "x"), EXmlSaveDocError);
    // A node handle the document never issued is refused, just as handles to completed elements
    // are.
    EXPECT_THROW(doc.AddNode(TXmlNode{99}, "X"), EXmlSaveDocError);
    // A text CP932 cannot hold writes nothing; the document goes on.
    EXPECT_THROW(doc.AddTextNode(b, "T", "😀"), zr::cp932::ConversionError);
    doc.AddTextNode(b, "T", "t");
    // A streaming document cannot also be saved whole.
    EXPECT_THROW(doc.SaveToString(), EXmlSaveDocError);
    doc.FinishStream();
    // The refused emoji text left no trace, and B holds only T.
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R><A/><B><T>t</T></B></R>");
}

// A row of text elements written at once has the bytes of the same elements added one by one, kept
// or streamed, whatever its texts hold (a column's text changing from row to row, names of any length,
// runs of empty elements anywhere); a row with a text CP932 cannot hold writes none of itself.
TEST(XmlSaveDoc, ARowOfTextElementsHasTheBytesOfItsElementsAddedOneByOne) {
    // The names include a 13-character and a 40-character one. Rows cycle by i % 7, so a column's
    // text changes from row to row.
    const std::vector<std::string> names = {"A",    "EMPTY", "CTRL", "SJIS", "MARKUP", "LAST", "THIRTEEN_CHRS",
                                            "A_NAME_OF_FORTY_CHARACTERS_PAST_2_SLOTS"};
    const std::vector<std::vector<std::string>> rows = {
        {"1", "", std::string("a\x01" "b\tc\x1f", 7), "ソ表能～①㈱ｱ", "A&B<C>\"'", "z"},
        {"", "", "", "", "", ""},
        {"only the first"},   // fewer texts than names: the rest are empty
        {},
        {"", "", "", "別の名前ｶﾅ", "", "", "令和", "長い名前の列"},
        {"", "", "", "ソ表能～①㈱ｱ", "", "", "令和", "長い名前の列"},
        {"", "", "", "ソ表能～①㈱ｱ", "", "", "平成", "<長>"},
    };
    // The same names are checked once into TXmlNames. AddTextNodes must match the one-by-one loop,
    // which fills missing texts with empty ones.
    const auto build = [&](TXmlSaveDoc& doc, bool atOnce) {
        const TXmlNames checked(names);
        auto root = doc.CreateRootNode("REPORT");
        auto group = doc.AddNode(root, "G");
        doc.AddNode(doc.AddNode(group, "OPEN"), "INNER");   // closed by the first row
        for (int i = 1; i <= 1500; ++i) {                  // past one write chunk
            const auto& texts = rows[static_cast<std::size_t>(i) % rows.size()];
            auto row = doc.AddNode(group, "ROW", "line", std::to_string(i));
            if (atOnce) {
                doc.AddTextNodes(row, checked, texts);
            } else {
                for (std::size_t k = 0; k < names.size(); ++k)
                    doc.AddTextNode(row, names[k], k < texts.size() ? texts[k] : "");
            }
        }
    };
    TXmlSaveDoc oneByOne = newDoc();
    build(oneByOne, false);
    const std::string want = oneByOne.SaveToString();
    ASSERT_GT(want.size(), 100000u);
    TXmlSaveDoc kept = newDoc();
    build(kept, true);
    EXPECT_EQ(kept.SaveToString(), want);
    std::ostringstream streamed;
    TXmlSaveDoc doc = newDoc();
    doc.StreamTo(streamed);
    build(doc, true);
    doc.FinishStream();
    EXPECT_EQ(streamed.str(), want);

    std::ostringstream refused;
    TXmlSaveDoc r = newDoc();
    r.StreamTo(refused);
    auto root = r.CreateRootNode("R");
    auto row = r.AddNode(root, "ROW");
    const TXmlNames checked(names);
    // A failing third text refuses the whole row, so the first ROW comes out empty though a and b
    // were valid.
    EXPECT_THROW(r.AddTextNodes(row, checked, {"a", "b", "😀"}), zr::cp932::ConversionError);
    // A column's text converted before, then one that cannot be: each refused, the good one written.
    const auto second = r.AddNode(root, "ROW");
    r.AddTextNodes(second, checked, {"", "", "ソ"});
    // The same column fails twice after a successful value, and each of these rows must come out
    // empty.
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(r.AddTextNodes(r.AddNode(root, "ROW"), checked, {"", "", "😀"}), zr::cp932::ConversionError);
    r.FinishStream();
    EXPECT_EQ(refused.str(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><R><ROW/><ROW><A/><EMPTY/><CTRL>" +
                                 cp932::fromUtf8("ソ") +
                                 "</CTRL><SJIS/><MARKUP/><LAST/><THIRTEEN_CHRS/>"
                                 "<A_NAME_OF_FORTY_CHARACTERS_PAST_2_SLOTS/></ROW><ROW/><ROW/></R>");
    // TXmlNames rejects a bad name at construction, whether it starts with a digit or is empty.
    EXPECT_THROW(TXmlNames({"GOOD", "1BAD"}), EXmlSaveDocError);
    EXPECT_THROW(TXmlNames({"GOOD", ""}), EXmlSaveDocError);
    // A nil row is refused even with a root present.
    EXPECT_THROW(r.AddTextNodes(TXmlNode{}, TXmlNames(names), {}), EXmlSaveDocError);
}
