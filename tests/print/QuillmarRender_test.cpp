/*
 * Renders print-data pages to images through the fixture helpers (`renderText`, `renderPage`,
 * `textFile`, `writePrintFile`). Results are checked by single pixels, by the bounding box of the
 * ink in a region, and by values left in the global `QuillmarState` and `QuillmarDef`. Coordinates
 * are device units at 254 dpi (0.1 mm), and the tests treat the page as 2100 across and 2970 down.
 * `testFont` sizes fonts the same way from points to pixels, so expected widths and line heights
 * come from the same metrics. Settings changed by one case stay in the globals, so the shapes test
 * calls `ResetQuillmarDef` before each case and later tests set what they rely on.
 */
#include "print/QuillmarRender.h"

#include "common/one_box.h"
#include "platform/uiservice_double.h"
#include "common/print/render_test_support.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zr;
using namespace zr::test;

namespace {

class RenderTest : public RenderFixture {};

// The pixel width the renderer gives a font of `points` at 254 dpi.
QFont testFont(const char* family, int points) {
    QFont f(QString::fromLatin1(family));
    // `points * 254 / 72` pixels, rounded: 20 points gives 70.56, so 71; 10 points gives 35.
    // Kerning and hinting are off so that advances depend only on glyph widths.
    f.setPixelSize(static_cast<int>(std::nearbyint(points * 254.0 / 72.0)));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

// A page of the data list as the selection dialog writes it (portrait), through the print component.
TEST_F(RenderTest, DataListPageLandsWhereTheLayoutPutsIt) {
    TQuillmar q;
    q.DataFile = folder_ / "list.TMP";
    // The page is written through the print component, so this checks the writer, the file reader
    // and the renderer together.
    q.OpenDataFile(false);
    const std::string font = "ＭＳ 明朝";
    q.PrintText(1000, 150, "データリスト", font, 16, "", "黒", "OFF", "CENTER", 0);
    q.PrintText(2000, 250, "PAGE    1", font, 10, "", "黒", "OFF", "RIGHT", 0);
    q.PrintLine(150, 300, 2000, 300, 4, 0, "0", false);
    q.PrintText(180, 325, "No", font, 10, "", "黒", "OFF", "LEFT", 0);
    q.PrintText(250, 325, "データリスト名", font, 10, "", "黒", "OFF", "LEFT", 0);
    q.PrintText(1050, 325, "会計年度", font, 10, "", "黒", "OFF", "CENTER", 0);
    q.PrintLine(150, 390, 2000, 390, 4, 0, "0", false);
    q.PrintLine(150, 2820, 2000, 2820, 4, 0, "0", false);
    q.PrintText(170, 405, "  1", font, 9, "", "黒", "OFF", "LEFT", 0);
    q.PrintText(250, 405, "デモ株式会社", font, 9, "", "黒", "OFF", "LEFT", 0);
    q.PrintLine(150, 439, 2000, 439, 0, 2, "0", false);
    q.PrintText(170, 449, "  2", font, 9, "", "黒", "OFF", "LEFT", 0);
    q.CloseDataFile();

    TPrintTextFile file;
    ASSERT_TRUE(file.Open(q.DataFile));
    const RenderResult r = renderPage(file);
    // `ended` is true because the end of the file was reached while drawing this page.
    EXPECT_TRUE(r.ended);
    const QImage& img = r.image;
    // The two solid rules at y 300 and 390 run from 150 to 2000: ink at x 1000, white just past
    // both ends at 140 and 2010, and white between the rules.
    EXPECT_TRUE(isDark(img, 1000, 300));
    EXPECT_TRUE(isDark(img, 1000, 390));
    EXPECT_TRUE(isWhite(img, 1000, 310));
    EXPECT_TRUE(isWhite(img, 140, 300));
    EXPECT_TRUE(isWhite(img, 2010, 300));
    // The dotted rule: ink only between its ends, and dotted (not every pixel).
    const QRect dots = inkBox(img, QRect(0, 439, 2100, 1));
    ASSERT_FALSE(dots.isEmpty());
    EXPECT_GE(dots.left(), 150);
    EXPECT_LE(dots.right(), 2000);
    EXPECT_LT(countColour(img, QRect(150, 439, 1850, 1), qRgb(0, 0, 0)), 1500);
    EXPECT_GT(countColour(img, QRect(150, 439, 1850, 1), qRgb(0, 0, 0)), 300);
    const QRect title = inkBox(img, QRect(0, 140, 2100, 100));
    ASSERT_FALSE(title.isEmpty());
    // CENTER puts the title's middle on x 1000. y is the top of the text, so the ink starts 0 to
    // 20 rows below 150.
    EXPECT_NEAR(title.center().x(), 1000, 10);
    EXPECT_GE(title.top(), 150);
    EXPECT_LE(title.top(), 170);
}

namespace {

// One expected pixel; `tolerance` is passed to `near()`, where 0 asks for the exact colour.
struct Probe {
    int x, y;
    QRgb colour;
    int tolerance = 0;
};

const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255),
           yellow = qRgb(255, 255, 0), green = qRgb(0, 255, 0);

} // namespace

TEST_F(RenderTest, ShapesAndPicturesByPixel) {
    // Pictures of the test: a 2 x 2 BMP with four colours, a JPEG of one colour, a PNG.
    QImage quad(2, 2, QImage::Format_RGB32);
    quad.setPixel(0, 0, red);
    quad.setPixel(1, 0, green);
    quad.setPixel(0, 1, blue);
    quad.setPixel(1, 1, black);
    const std::string bmp = folder_ / "quad.bmp";
    ASSERT_TRUE(quad.save(QString::fromStdString(bmp), "BMP"));
    QImage plain(32, 32, QImage::Format_RGB32);
    plain.fill(qRgb(0, 0, 200));
    const std::string jpg = folder_ / "plain.JPG";
    // JPEG is lossy, so the probe on this picture allows a tolerance of 12.
    ASSERT_TRUE(plain.save(QString::fromStdString(jpg), "JPEG", 95));
    const std::string png = folder_ / "plain.PNG";
    ASSERT_TRUE(plain.save(QString::fromStdString(png), "PNG"));

    const QFontMetrics digits(testFont("IPAMincho", 10));
    // The SLINE case places its separators by the width of "000" at 10 points. Each mark stands
    // one pixel left of a three-digit group boundary counted leftward from x 1000 (k = 1, 2, 3).
    // The test expects no mark at k = 4 or halfway between, and none at y 450.
    const int w000 = digits.horizontalAdvance(QStringLiteral("000"));

    struct Case {
        const char* name;
        std::string page;
        std::vector<Probe> probes;
        std::string layer = "DAT";
        // Runs before rendering, after the reset, to change a global setting for that case only.
        std::function<void()> setup = {};
    };
    // Fill modes, traced by the probes: 0 paints over an earlier line, 1 lies under it, and 2
    // keeps black while turning white paper into the fill colour. AND with a yellow page
    // (255,255,0) keeps red and green and turns blue into black. On the FOM layer with form
    // printing off, a red FRECT becomes E6E6E6 while the red circle keeps its colour. In grey
    // scale, red becomes 76, which is 255 times 0.299.
    const std::vector<Case> cases{
        {"box fill and frame", "BOX;100;100;300;300;1;0;黒;赤;0;", {{200, 200, red}, {100, 200, black}, {50, 50, white}}},
        {"box with a clear brush keeps what lies under it",
         "FRECT;100;100;300;300;青;0;\r\nBOX;100;100;300;300;1;0;黒;赤;1;", {{200, 200, blue}, {100, 200, black}}},
        {"fill mode 0 covers an earlier line", "LINE;100;200;300;200;3;0;黒;\r\nFRECT;150;150;250;250;赤;0;",
         {{200, 200, red}, {120, 200, black}}},
        {"fill mode 1 lies under a line drawn before it",
         "LINE;100;200;300;200;3;0;黒;\r\nFRECT;150;150;250;250;赤;1;", {{200, 200, black}, {200, 170, red}}},
        {"fill mode 2 keeps black and turns paper yellow",
         "LINE;100;200;300;200;3;0;黒;\r\nFRECT;150;150;250;250;黄;2;", {{200, 200, black}, {200, 170, yellow}}},
        {"circle fills its centre, not its corner", "CIRCLE;100;100;300;300;1;0;黒;赤;0;",
         {{200, 200, red}, {105, 105, white}}},
        {"rounded rectangle keeps its corner white", "RRECT;100;100;300;300;80;80;1;0;黒;赤;0;",
         {{200, 200, red}, {103, 103, white}, {200, 100, black}}},
        {"base point moves later records and LINEB",
         "BP;500;500;3;0;黒;\r\nLINE;0;0;100;0;3;0;黒;\r\nLINEB;100;100;",
         {{550, 500, black}, {50, 0, white}, {550, 550, black}, {450, 450, white}}},
        {"separator lines of an amount column",
         "SLINE;1000;100;400;3;0;0;黒;ＭＳ 明朝;10;",
         {{1000 - w000 - 1, 250, black}, {1000 - 2 * w000 - 1, 250, black}, {1000 - 3 * w000 - 1, 250, black},
          {1000 - w000 - 1 - w000 / 2, 250, white}, {1000 - 4 * w000 - 1, 250, white}, {1000 - w000 - 1, 450, white}}},
        {"circled character", "MARUMOJI;1000;1000;200;1;ＭＳ 明朝;10;;黒;",
         {{1000, 900, black}, {1000, 1100, black}, {1070, 1000, white}}},
        {"BMP in four quadrants", "IMAGE;100;100;300;300;" + bmp + ";0;",
         {{150, 150, red}, {250, 150, green}, {150, 250, blue}, {250, 250, black}, {99, 99, white}}},
        {"BMP combined by AND with the page", "FRECT;100;100;300;300;黄;0;\r\nIMAGE;100;100;300;300;" + bmp + ";1;",
         {{150, 150, red}, {250, 150, green}, {150, 250, black}, {250, 250, black}}},
        {"JPEG stretched", "IMAGE;100;100;300;300;" + jpg + ";0;", {{200, 200, qRgb(0, 0, 200), 12}}},
        {"PNG is no picture kind", "IMAGE;100;100;300;300;" + png + ";0;", {{200, 200, white}}},
        {"missing picture", "IMAGE;100;100;300;300;" + (folder_ / "none.BMP") + ";0;", {{200, 200, white}}},
        {"form drawn pale with form printing off",
         "FRECT;100;100;300;300;赤;0;\r\nFRECT;400;100;600;300;白;0;\r\nCIRCLE;700;100;900;300;0;0;黒;赤;0;",
         {{200, 200, qRgb(0xE6, 0xE6, 0xE6)}, {500, 200, white}, {800, 200, red}},
         "FOM",
         [] { QuillmarDef().PrintFom = false; }},
        {"grey scale", "FRECT;100;100;300;300;赤;0;\r\nFRECT;400;100;600;300;黒;0;",
         {{200, 200, qRgb(76, 76, 76)}, {500, 200, black}}, "DAT", [] { QuillmarDef().GrayScale = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting first keeps one case's setup from leaking into the next.
        ResetQuillmarDef();
        if (c.setup)
            c.setup();
        const RenderResult r = renderText(c.page, c.layer);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
            const QRgb got = r.image.pixel(p.x, p.y);
            EXPECT_TRUE(near(got, p.colour, p.tolerance))
                << std::hex << "got " << (got & 0xFFFFFF) << " expected " << (p.colour & 0xFFFFFF);
        }
    }
}

TEST_F(RenderTest, TextByInkBoxes) {
    const int px20 = static_cast<int>(std::nearbyint(20 * 254.0 / 72.0)); // 71
    const QRect band(0, 400, 2100, 200);
    struct Case {
        const char* alignment;
        int check; // 0 centred on x, 1 ending at x, 2 starting at x
    };
    // "CENTER" and "1" centre the text on x; "RIGHT", "2" and "BOTTOM" end it at x. Lower-case
    // "center" and an empty field fall back to starting at x, so the keyword is case-sensitive.
    const Case alignments[] = {{"CENTER", 0}, {"1", 0}, {"RIGHT", 1}, {"2", 1}, {"BOTTOM", 1}, {"center", 2}, {"", 2}};
    for (const auto& c : alignments) {
        SCOPED_TRACE(c.alignment);
        const RenderResult r = renderText(std::string("TEXT;1000;450;HHHH;ＭＳ 明朝;20;;黒;OFF;") + c.alignment + ";0;0;");
        const QRect ink = inkBox(r.image, band);
        ASSERT_FALSE(ink.isEmpty());
        if (c.check == 0)
            EXPECT_NEAR(ink.center().x(), 1000, 6);
        else if (c.check == 1)
            EXPECT_TRUE(ink.right() <= 1000 && ink.right() >= 990) << ink.right();
        else
            EXPECT_TRUE(ink.left() >= 1000 && ink.left() <= 1010) << ink.left();
        // y is the top of the text: the capitals start a little below it.
        EXPECT_GE(ink.top(), 450);
        // With px20 = 71, the capitals' ink must start between 450 and 473.
        EXPECT_LE(ink.top(), 450 + px20 / 3);
    }

    // Centring flag 1: the first character centred on x and the text raised by half its height.
    {
        const RenderResult plain = renderText("TEXT;1000;450;HHHH;ＭＳ 明朝;20;;黒;OFF;;0;0;");
        const RenderResult centred = renderText("TEXT;1000;450;HHHH;ＭＳ 明朝;20;;黒;OFF;;0;1;");
        const QRect a = inkBox(plain.image, band), b = inkBox(centred.image, QRect(0, 300, 2100, 300));
        // Raised by half the height less 0.55 and rounded: 35.5 - 0.55 = 34.95, so 35 rows, within
        // 1. With four equal letters, a quarter of the plain width is one character, and half of
        // that lies left of x.
        EXPECT_NEAR(a.top() - b.top(), static_cast<int>(std::nearbyint(px20 / 2.0 - 0.55)), 1);
        EXPECT_LT(b.left(), 1000);
        EXPECT_NEAR(b.left(), 1000 - (a.width() / 4) / 2, 8);
    }

    // TAB: a second line one line height lower.
    {
        const RenderResult r = renderText("TEXT;500;450;HH\tHH;ＭＳ 明朝;20;;黒;OFF;;0;0;");
        // A tab starts a second line one font line height lower at the same left edge.
        const int lineHeight = QFontMetrics(testFont("IPAMincho", 20)).height();
        const QRect first = inkBox(r.image, QRect(0, 440, 2100, lineHeight));
        const QRect second = inkBox(r.image, QRect(0, 440 + lineHeight, 2100, lineHeight * 2));
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        EXPECT_NEAR(second.top() - first.top(), lineHeight, 1);
        EXPECT_EQ(first.left(), second.left());
    }

    // "DU": the underline and a second one 0.4 mm (4 rows) lower.
    {
        const RenderResult r = renderText("TEXT;500;450;HH;ＭＳ 明朝;20;DU;黒;OFF;;0;0;");
        const RenderResult u = renderText("TEXT;500;450;HH;ＭＳ 明朝;20;U;黒;OFF;;0;0;");
        // Columns between the two letters' stems hold only the underlines.
        auto rows = [&](const QImage& img) {
            std::vector<int> dark;
            // Column 500 + 35 falls between the stems of the two H's, so only underline rows are
            // dark there.
            for (int y = 450; y < 450 + 2 * px20; ++y) {
                if (qGray(img.pixel(500 + px20 / 2, y)) < 128)
                    dark.push_back(y);
            }
            return dark;
        };
        // Both the single and the double underline start at the same row. The second line of "DU"
        // adds 3 to 6 rows at the bottom.
        const std::vector<int> one = rows(u.image), two = rows(r.image);
        ASSERT_FALSE(one.empty());
        ASSERT_FALSE(two.empty());
        EXPECT_EQ(two.front(), one.front());
        // 4 rows lower, give or take the rounding of the two lines' thickness.
        EXPECT_GE(two.back() - one.back(), 3);
        EXPECT_LE(two.back() - one.back(), 6);
    }

    // Backgrounds: "赤" filled behind the text, "黒" means none.
    {
        const RenderResult redBack = renderText("TEXT;500;450;HH;ＭＳ 明朝;20;;黒;赤;;0;0;");
        const RenderResult blackBack = renderText("TEXT;500;450;HH;ＭＳ 明朝;20;;黒;黒;;0;0;");
        // A red background puts more than 500 red pixels in the 60 x 71 area. A black background
        // draws nothing, so white must still outnumber black there.
        EXPECT_GT(countColour(redBack.image, QRect(500, 450, 60, px20), qRgb(255, 0, 0)), 500);
        EXPECT_EQ(countColour(blackBack.image, QRect(500, 450, 60, px20), qRgb(0, 0, 0)) <
                      countColour(blackBack.image, QRect(500, 450, 60, px20), qRgb(255, 255, 255)),
                  true);
    }

    // UTEXT spreads the characters to end near x + spacing width.
    {
        const RenderResult r = renderText("UTEXT;500;450;HHHHH;ＭＳ 明朝;20;;黒;OFF;;800;0;");
        const QRect ink = inkBox(r.image, band);
        EXPECT_GE(ink.left(), 500);
        // The characters are spread so that the last one ends near 500 + 800 = 1300.
        EXPECT_NEAR(ink.right(), 1300, 10);
    }

    // VTEXT stacks the characters over the column height.
    {
        const RenderResult r = renderText("VTEXT;500;450;HHHH;ＭＳ 明朝;20;;黒;OFF;;600;0;");
        const QRect ink = inkBox(r.image, QRect(0, 400, 2100, 800));
        // A single column narrower than one em and taller than 500, ending by 450 + 600 = 1050.
        EXPECT_LT(ink.width(), px20);
        EXPECT_GT(ink.height(), 500);
        EXPECT_LE(ink.bottom(), 1050);
    }
}

TEST_F(RenderTest, MemoWrapsWithinItsBox) {
    const std::string text(40, 'W');
    // Forty W's do not fit 400 units across, so the memo wraps. Frame width 0 draws a frame, while
    // -1 draws none.
    const RenderResult framed = renderText("MEMO;300;300;700;520;" + text + ";0;ＭＳ 明朝;20;;黒;");
    const RenderResult bare = renderText("MEMO;300;300;700;520;" + text + ";-1;ＭＳ 明朝;20;;黒;");
    const QRect ink = inkBox(bare.image, QRect(0, 0, 2100, 1000));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 300);
    EXPECT_LE(ink.right(), 700);
    const int lineHeight = QFontMetrics(testFont("IPAMincho", 20)).height();
    // Lines are drawn while their top lies more than a line height above y2.
    const int lines = (520 - 300 - 1) / lineHeight;
    EXPECT_GT(lines, 1);
    EXPECT_LE(ink.bottom(), 300 + lines * lineHeight);
    EXPECT_GT(ink.bottom(), 300 + (lines - 1) * lineHeight);
    // The frame stands 5 units outside the box; without a frame width nothing is there.
    EXPECT_TRUE(isDark(framed.image, 295, 400));
    EXPECT_TRUE(isDark(framed.image, 500, 295));
    EXPECT_TRUE(isWhite(bare.image, 295, 400));
}

TEST_F(RenderTest, FormDefinitionsAndVariableFields) {
    // `&` fields are x; y; name; font; size; style; colour; background; alignment; pitch; once;
    // and two more. A field with pitch 50 sets the page's pitch instead of a field. F3 to F150
    // bring the count to 2 + 148 = 150 fields. The pages after the second are empty, and
    // AFTERFIFTH lies on the sixth.
    std::string form = "&;100;200;name;;0;B;黒;OFF;;0;0;0;\r\n"
                       "&;300;400;other;ＭＳ ゴシック;9;;赤;;RIGHT;0;1;0;\r\n"
                       "&;0;0;行間;;0;;;;;50;0;0;\r\n";
    for (int i = 3; i <= 150; ++i)
        form += "&;1500;" + std::to_string(i) + ";F" + std::to_string(i) + ";;10;;黒;;;0;0;0;\r\n";
    form += "E;\r\n&;1;1;PAGE1;;;;;;;;;;\r\nE;\r\nE;\r\nE;\r\nE;\r\n&;1;1;AFTERFIFTH;;;;;;;;;;\r\n";
    const std::string path = writePrintFile("form.qlf", form);
    // The offsets 10 and 20 are added to every definition: 100, 200 becomes 110, 220.
    ASSERT_TRUE(HensuuYomikomi(path, 10, 20));
    const TQuillmarState& s = QuillmarState();
    const TDefinitionPage& p0 = s.Definitions[0];
    ASSERT_EQ(p0.Fields.size(), 150u);
    // Names are stored in capitals. An empty font takes the Mincho default, and size 0 becomes 12
    // (text records default to 10).
    EXPECT_EQ(p0.Fields[0].Name, "NAME");
    EXPECT_EQ(p0.Fields[0].X, 110);
    EXPECT_EQ(p0.Fields[0].Y, 220);
    EXPECT_EQ(p0.Fields[0].FontName, "ＭＳ 明朝");
    EXPECT_EQ(p0.Fields[0].FontSize, 12);
    EXPECT_EQ(p0.Fields[0].Style, "B");
    EXPECT_EQ(p0.Fields[1].Name, "OTHER");
    EXPECT_EQ(p0.Fields[1].FontName, "ＭＳ ゴシック");
    EXPECT_EQ(p0.Fields[1].FontSize, 9);
    // Red is stored with its byte in the low position: 0x0000FF.
    EXPECT_EQ(p0.Fields[1].Color, 0x0000FFu);
    EXPECT_EQ(p0.Fields[1].Once, 1);
    EXPECT_TRUE(p0.PitchDefined);
    EXPECT_EQ(p0.Pitch.Width, 50);
    ASSERT_EQ(s.Definitions[1].Fields.size(), 1u);
    EXPECT_EQ(s.Definitions[1].Fields[0].Name, "PAGE1");
    for (const auto& page : s.Definitions) {
        for (const auto& f : page.Fields)
            EXPECT_NE(f.Name, "AFTERFIFTH");
    }
    // Pages 0 to 4 are kept, and the definition after the fifth page end is dropped.
    EXPECT_EQ(s.LastDefinitionPage, 4);

    // Values: three of one name go down by the pitch; the once flag draws one; unknown names nothing;
    // the 150th definition draws.
    const RenderResult r = renderText("@;NAME;I;20;;0;\r\n@;name;I;20;;0;\r\n@;NAME;I;20;;0;\r\n"
                                      "@;OTHER;HHHH;20;;0;\r\n@;OTHER;HHHH;20;;0;\r\n@;NOBODY;HHHH;20;;0;\r\n"
                                      "@;F150;H;20;;0;");
    // The three NAME values, including the lower-case one, go down by the pitch: tops at 220, 270
    // and 320.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect ink = inkBox(r.image, QRect(100, 220 + row * 50, 60, 45));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LE(ink.top(), 220 + row * 50 + 15);
    }
    // OTHER (at 310, 420 with the offsets) ends at x 310, once only: nothing on its second row.
    const QRect other = inkBox(r.image, QRect(0, 420, 1000, 60), 250);
    ASSERT_FALSE(other.isEmpty());
    EXPECT_LE(other.right(), 310);
    const QRect second = inkBox(r.image, QRect(0, 495, 1000, 45), 250);
    EXPECT_TRUE(second.isEmpty()) << second.x() << "," << second.y() << " " << second.width() << "x" << second.height();
    // F150 at 1500 + 10, 150 + 20 shows that the last of the 150 definitions still draws.
    EXPECT_FALSE(inkBox(r.image, QRect(1510, 170, 60, 60)).isEmpty());
}

TEST_F(RenderTest, VariableRowsStopAboveThePaperBottom) {
    // NAME starts at 2800 with a pitch of 100; four values of it follow.
    const std::string path = writePrintFile("rows.qlf", "&;100;2800;NAME;;20;;黒;;;0;0;0;\r\n&;0;0;0;;;;;;;100;0;0;\r\n");
    HensuuYomikomi(path, 0, 0);
    std::string page;
    for (int i = 0; i < 4; ++i)
        page += "@;NAME;H;;;0;\r\n";
    const RenderResult r = renderText(page);
    // A4 on no printer: the rows stop at 2970 - 100.
    EXPECT_FALSE(inkBox(r.image, QRect(100, 2800, 60, 60)).isEmpty());
    EXPECT_FALSE(inkBox(r.image, QRect(100, 2870, 60, 60)).isEmpty());
    // The test expects ink in the two windows from 2800 to 2930 and none in the last 35 rows of
    // the 2970-unit page.
    EXPECT_TRUE(inkBox(r.image, QRect(100, 2935, 60, 35)).isEmpty());
}

TEST_F(RenderTest, SubFormsDrawTheirFirstPageAtTheirPosition) {
    // Only the sub-form's first page is drawn, moved to 500, 600: a red square from 500 to 600
    // across. The blue square of its second page must never appear, and the missing sub-form is
    // skipped.
    const std::string sub = writePrintFile("sub.qlf", "FRECT;0;0;100;100;赤;0;\r\n&;50;50;SUBNAME;;20;;黒;;;0;0;0;\r\n"
                                                      "E;\r\nFRECT;0;0;100;100;青;0;\r\n");
    const RenderResult r = renderText("FORM;" + sub + ";TRUE;500;600;\r\nFORM;" + (folder_ / "missing.qlf") +
                                      ";TRUE;0;0;\r\n@;SUBNAME;H;;;0;");
    EXPECT_TRUE(near(r.image.pixel(550, 650), qRgb(255, 0, 0), 0));
    EXPECT_TRUE(isWhite(r.image, 495, 650));
    EXPECT_EQ(countColour(r.image, r.image.rect(), qRgb(0, 0, 255)), 0);
    // The definitions were read with the form's position added.
    EXPECT_FALSE(inkBox(r.image, QRect(550, 650, 70, 70)).isEmpty());
}

namespace {

// A printer whose paper is chosen by the test.
class PaperPrinter : public FakePrinter {
public:
    // The paper number goes to the fake device; later tests change it through `setPaper`.
    explicit PaperPrinter(int paper) : FakePrinter({"queue"}, 0, 1) { setPaper(paper); }
};

} // namespace

TEST_F(RenderTest, PageOffsetsByCanvasLayerAndPage) {
    TQuillmarDEF& def = QuillmarDef();
    def.LeftCorrect = 20;
    def.TopCorrect = 30;
    def.FormLeftMargin = 40;
    def.FormTopMargin = 50;
    TQuillmarState& s = QuillmarState();
    s.DrawLeftMargin = 100;
    s.DrawTopMargin = 200;
    s.EvenShift = 60;
    struct Case {
        const char* name;
        bool printer;
        const char* layer;
        bool even;
        QPoint corner;
    };
    // The corners trace the offset sums. On screen, DAT uses the draw margins (100, 200), and an
    // even page adds `EvenShift` (x 160). FOM adds the form margins (140, 250), while SUBFORM does
    // not. On the printer, the corrections are added as well: DAT 100 + 20, 200 + 30; FOM 100 + 20
    // + 40, 200 + 30 + 50; an even FOM page adds 60 to x, giving 220.
    const Case cases[] = {
        {"screen data", false, "DAT", false, {100, 200}},  {"screen data even", false, "DAT", true, {160, 200}},
        {"screen form", false, "FOM", false, {140, 250}},  {"screen sub-form", false, "SUBFORM", false, {100, 200}},
        {"printer data", true, "DAT", false, {120, 230}},  {"printer form", true, "FOM", false, {160, 280}},
        {"printer form even", true, "FOM", true, {220, 280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintTextFile file = textFile("FRECT;0;0;50;50;黒;0;");
        const RenderResult r = renderPage(file, c.layer, c.printer, c.even);
        EXPECT_EQ(inkBox(r.image, r.image.rect()).topLeft(), c.corner);
    }

    // LEFTMARGIN moves the rest of its page only, from the run's margin; an offset of 0 changes nothing.
    s.DrawTopMargin = 0;
    // A LEFTMARGIN of 100 gives 100 + 100 = 200, measured from the run's margin, so repeating it
    // stays at 200. The next page starts from 100 again.
    TPrintTextFile file = textFile("FRECT;0;0;50;50;黒;0;\r\nLEFTMARGIN;100;\r\nFRECT;0;300;50;350;黒;0;\r\n"
                                   "LEFTMARGIN;100;\r\nFRECT;0;400;50;450;黒;0;\r\nE;\r\n"
                                   "LEFTMARGIN;0;\r\nFRECT;0;0;50;50;黒;0;");
    const RenderResult first = renderPage(file);
    EXPECT_FALSE(first.ended);
    EXPECT_EQ(inkBox(first.image, QRect(0, 0, 2100, 300)).left(), 100);
    EXPECT_EQ(inkBox(first.image, QRect(0, 290, 2100, 100)).left(), 200);
    EXPECT_EQ(inkBox(first.image, QRect(0, 390, 2100, 100)).left(), 200);
    const RenderResult second = renderPage(file);
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(inkBox(second.image, second.image.rect()).left(), 100);
}

TEST_F(RenderTest, OutputPaperRatios) {
    struct Pair {
        int from, to, v, h;
    };
    // Ratios are in thousandths, as (down, across). The same paper gives back the two values
    // passed in (995, 1010), and a pair with no rule gives 0, 0. For example, 13 on 9 enlarges by
    // 1156 and 1154.
    const Pair pairs[] = {{8, 9, 720, 720},    {8, 12, 843, 842},   {9, 11, 707, 705},   {9, 13, 865, 867},
                          {12, 13, 726, 728},  {12, 9, 839, 840},   {13, 9, 1156, 1154}, {9, 12, 1192, 1190},
                          {9, 8, 1414, 1414},  {12, 8, 1186, 1188}, {9, 9, 995, 1010},   {9, 1, 0, 0},
                          {11, 9, 0, 0}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.from << " on " << p.to);
        EXPECT_EQ(OutputPaperRatio(p.from, p.to, 995, 1010), std::make_pair(p.v, p.h));
    }

    // The ratio follows the printer's paper; a pair without a rule never keeps an earlier run's ratio.
    auto device = std::make_unique<PaperPrinter>(9);
    PaperPrinter& paper = *device;
    ScopedService<IPrinter> installed(std::move(device));
    ResetQuillmarState();
    QuillmarDef().PaperSize = 8;
    // Uses the document's `PaperSize` as "from" and the printer's current paper as "to": 8 on 9
    // gives 720.
    SetOutputPaperRatio();
    EXPECT_EQ(QuillmarState().VRatio, 720);
    QuillmarDef().PaperSize = 9;
    paper.setPaper(1);
    SetOutputPaperRatio();
    // 9 on paper 1 has no rule, so both ratios drop to 0 instead of keeping 720.
    EXPECT_EQ(QuillmarState().VRatio, 0);
    EXPECT_EQ(QuillmarState().HRatio, 0);

    // A4 laid out on B5: positions scale by 0.867 across and 0.865 down.
    paper.setPaper(13);
    SetOutputPaperRatio();
    // With 9 on 13, the vertical line at x 1000 lands at 1000 x 0.867 = 867. The horizontal one at
    // y 1000 lands at 865, and the probes sit inside both lines' scaled extents.
    const RenderResult r = renderText("LINE;1000;900;1000;1100;0;0;黒;\r\nLINE;900;1000;1100;1000;0;0;黒;");
    EXPECT_TRUE(isDark(r.image, 867, 800));
    EXPECT_FALSE(isDark(r.image, 866, 800));
    EXPECT_FALSE(isDark(r.image, 868, 800));
    EXPECT_TRUE(isDark(r.image, 850, 865));
    EXPECT_FALSE(isDark(r.image, 850, 864));
    EXPECT_FALSE(isDark(r.image, 850, 866));
}

TEST_F(RenderTest, CountingAndMovingThroughPages) {
    // Records the message boxes shown, and answers them with the value set through `answer`.
    ScriptedUiService ui;
    ScopedService<UiService> boxes(ui);
    struct Count {
        const char* name;
        std::string content;
        int pages;
    };
    // Each page end adds a page to one: three ends give 4. A missing page end still counts one
    // page.
    const Count counts[] = {
        {"no page end", "TEXT;1;1;a;\r\n", 1},
        {"two ends and a final one", "TEXT;1;1;a;\r\nE;\r\nTEXT;1;1;b;\r\nE;\r\nTEXT;1;1;c;\r\nE;\r\n", 4},
        {"lower-case ends count", "TEXT;1;1;a;\r\ne;\r\nTEXT;1;1;b;\r\n", 2},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountPages(writePrintFile("count.dat", c.content), false), c.pages);
    }
    // An empty path counts as one page without showing any box.
    EXPECT_EQ(CountPages("", false), 1);
    EXPECT_TRUE(ui.boxes().empty());
    const std::string missing = folder_ / "missing.dat";
    ui.answer(mrOk);
    EXPECT_EQ(CountPages(missing, false), 1);
    EXPECT_TRUE(IsOneBox(ui, {.type = MsgDlgType::Error, .text = "<" + missing + "> が見つかりません。"}));

    // The preview's page count: data pages rounded up to whole rounds of the form.
    TQuillmarState& s = QuillmarState();
    // Five data pages against a two-page form are rounded up to three whole rounds of the form,
    // which is 6. `CurrentPage` is put back to 1.
    s.DataFile = writePrintFile("five.dat", "A;\r\nE;\r\nB;\r\nE;\r\nC;\r\nE;\r\nD;\r\nE;\r\nF;\r\n");
    s.FormFile = writePrintFile("two.qlf", "FRECT;0;0;1;1;黒;0;\r\nE;\r\nFRECT;0;0;2;2;黒;0;\r\n");
    s.CurrentPage = 4;
    EXPECT_EQ(ComputePageCount(), 6);
    EXPECT_EQ(s.CurrentPage, 1);
    s.DataFile = writePrintFile("one.dat", "A;\r\n");
    s.FormFile = writePrintFile("three.qlf", "A;\r\nE;\r\nB;\r\nE;\r\nC;\r\n");
    // A single data page still needs all three pages of the form.
    EXPECT_EQ(ComputePageCount(), 3);

    // Form pages repeat when skipped cyclically.
    TPrintTextFile form;
    ASSERT_TRUE(form.Open(folder_ / "two.qlf"));
    std::vector<std::string> firsts;
    for (int page = 1; page <= 6; ++page) {
        form.Reset();
        // Cyclic skipping wraps through the two form pages, so page 3 starts on the form's first
        // page again.
        ASSERT_TRUE(SkipPages(form, page, true));
        firsts.push_back(form.ReadLine());
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"FRECT;0;0;1;1;黒;0;", "FRECT;0;0;2;2;黒;0;", "FRECT;0;0;1;1;黒;0;",
                                                "FRECT;0;0;2;2;黒;0;", "FRECT;0;0;1;1;黒;0;", "FRECT;0;0;2;2;黒;0;"}));
    form.Reset();
    // Without wrapping, page 4 lies past the two pages and the skip fails.
    EXPECT_FALSE(SkipPages(form, 4, false));

    // Orientations: the last record of a page wins, else the document's.
    const std::string oriented = writePrintFile(
        "orient.dat", "*ORIENTATION=1\r\nORIENTATION;1;\r\nORIENTATION;0;\r\nE;\r\nTEXT;1;1;a;\r\nE;\r\nORIENTATION;1;\r\n");
    // The header's *ORIENTATION line is ignored; the last record of a page wins. The second
    // argument fills pages without a record: with 1 the list is {0, 1, 1}, with 0 it is {0, 0, 1}.
    EXPECT_EQ(ReadPageOrientations(oriented, 1), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(ReadPageOrientations(oriented, 0), (std::vector<int>{0, 0, 1}));
    // The record's word in any case, anywhere in a line of any line end; only a record of that kind counts.
    struct Oriented {
        const char* name;
        std::string content;
        std::vector<int> orientations;
    };
    const Oriented orientedCases[] = {
        {"small letters, LF ends", "orientation;1;\nE;\nOrIeNtAtIoN;1;", {1, 1}},
        {"the word inside another record", "TEXT;1;1;縦横ORIENTATION;\r\nTEXT;1;1;orientation;1;\r\n", {0}},
        {"a word cut short", "ORIENTATIO;1;\r\nRIENTATION;1;\r\n", {0}},
        {"after Japanese text and blank lines", "TEXT;1;1;横向き印刷;\r\n\r\n\r\nORIENTATION;1;\r\n", {1}},
        {"an empty page between", "ORIENTATION;1;\r\nE;\r\nE;\r\n", {1, 0, 0}},
        {"quotes around the word", "\"ORIENTATION\";1;\r\nE;\r\n\"orientation;1;\r\n", {1, 1}},
        {"quotes within the word", "ORIENT\"ATION;1;\r\n", {0}},
    };
    for (const auto& c : orientedCases) {
        SCOPED_TRACE(c.name);
        const std::string path = writePrintFile("oriented-case.dat", c.content);
        EXPECT_EQ(ReadPageOrientations(path, 0), c.orientations);
        TPrintTextFile read;
        ASSERT_TRUE(read.Open(path));
        // Moving the file to page 2 first must not change the result, because the orientations are
        // read from the start of the file.
        ASSERT_TRUE(SkipPages(read, 2, true));
        EXPECT_EQ(ReadPageOrientations(read, 0), c.orientations) << "the same from a file read and moved on";
        std::vector<int> walked;
        s.FormFile.clear();
        // With no form file, the count equals the data pages, and the walk returns the same
        // orientations.
        EXPECT_EQ(ComputePageCount(read, 0, walked), static_cast<int>(c.orientations.size()));
        EXPECT_EQ(walked, c.orientations) << "the same from the walk that counts the pages";
    }

    // Page numbers: a page holding only an ORIENTATION record, or nothing, is not numbered.
    QuillmarDef().PageBango.Switch = true;
    const std::string numbered =
        writePrintFile("numbered.dat", "*QUILLMAR*\r\nTEXT;1;1;a;\r\nE;\r\nORIENTATION;1;\r\nE;\r\nTEXT;1;1;b;\r\nE;\r\n");
    EXPECT_EQ(CountPages(numbered, true), 4);
    EXPECT_EQ(s.PageBangoList, (std::vector<std::string>{"1", "0", "2", "0"}));
    EXPECT_EQ(s.PageBangoTotal, 2);

    // DrawPage: false at a page end, true at the end of the file and for a file at its end.
    TPrintTextFile data;
    ASSERT_TRUE(data.Open(numbered));
    QuillmarDef().PageBango.Switch = false;
    // Each of the three page ends answers false. The empty fourth page reaches the end of the file
    // and answers true, and so does any call after that, which draws nothing.
    EXPECT_FALSE(renderPage(data).ended);
    EXPECT_FALSE(renderPage(data).ended);
    EXPECT_FALSE(renderPage(data).ended);
    EXPECT_TRUE(renderPage(data).ended);
    const RenderResult atEnd = renderPage(data);
    EXPECT_TRUE(atEnd.ended);
    EXPECT_TRUE(inkBox(atEnd.image, atEnd.image.rect()).isEmpty());
}

// The walk that counts pages finds line starts in blocks of bytes: a page end, an ORIENTATION record and
// a page's only line are found wherever their line starts fall within a block, with either line end and
// whether or not the file ends with one.
TEST_F(RenderTest, PageWalkFindsEveryLineWhereverItFalls) {
    // Numbering is on, so the walk also has to fill `PageBangoList` correctly for every padding.
    QuillmarDef().PageBango.Switch = true;
    struct Ending {
        const char* name;
        const char* lineEnd;
        const char* fileEnd;
    };
    const Ending endings[] = {
        {"CR LF, no end after the last page end", "\r\n", ""},
        {"LF, no end after the last page end", "\n", ""},
        {"CR LF to the last byte", "\r\n", "\r\n"},
        {"LF to the last byte", "\n", "\n"},
    };
    for (const auto& e : endings) {
        // Padding moves every later line start through all positions of a 64-byte block and beyond.
        for (std::size_t pad = 0; pad < 140; ++pad) {
            SCOPED_TRACE(std::string(e.name) + ", padding " + std::to_string(pad));
            const std::string nl = e.lineEnd;
            const std::string content = "TEXT;1;1;" + std::string(pad, 'x') + ";" + nl + "orientation;0;" + nl + "E;" + nl +
                                        "ORIENTATION;1;" + nl + "e;" + nl + "TEXT;1;1;b;" + nl + "E;" + e.fileEnd;
            TPrintTextFile file = textFile(content);
            std::vector<int> orientations;
            QuillmarState().FormFile.clear();
            // Pages: text with orientation 0; a page holding only ORIENTATION 1; text with the
            // default 1; and the empty last page, also with the default 1.
            EXPECT_EQ(ComputePageCount(file, 1, orientations), 4);
            EXPECT_EQ(orientations, (std::vector<int>{0, 1, 1, 1}));
            // Page 2 holds only its ORIENTATION record and page 4 nothing: neither is numbered.
            EXPECT_EQ(QuillmarState().PageBangoList, (std::vector<std::string>{"1", "0", "2", "0"}));
            EXPECT_EQ(QuillmarState().PageBangoTotal, 2);
        }
    }
}

TEST_F(RenderTest, VerticalTextTurnsTheLongVowelMark) {
    // "一" lies flat; the long-vowel mark of vertical text is the same stroke standing upright.
    const RenderResult flat = renderText("VTEXT;500;450;一一;ＭＳ 明朝;20;;黒;OFF;;600;0;");
    const RenderResult upright = renderText("VTEXT;500;450;ーー;ＭＳ 明朝;20;;黒;OFF;;600;0;");
    const QRect a = inkBox(flat.image, QRect(400, 400, 300, 130));
    const QRect b = inkBox(upright.image, QRect(400, 400, 300, 130));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_GT(a.width(), 3 * a.height());
    EXPECT_GT(b.height(), 3 * b.width());
    // The second character stands at the foot of the column.
    EXPECT_FALSE(inkBox(upright.image, QRect(400, 980, 300, 70)).isEmpty());
}
