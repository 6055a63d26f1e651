#include "print/QuillmarRender.h"

#include "render_test_support.h"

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
    EXPECT_TRUE(r.ended);
    const QImage& img = r.image;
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
    EXPECT_NEAR(title.center().x(), 1000, 10);
    EXPECT_GE(title.top(), 150);
    EXPECT_LE(title.top(), 170);
}

namespace {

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
    ASSERT_TRUE(plain.save(QString::fromStdString(jpg), "JPEG", 95));
    const std::string png = folder_ / "plain.PNG";
    ASSERT_TRUE(plain.save(QString::fromStdString(png), "PNG"));

    const QFontMetrics digits(testFont("IPAMincho", 10));
    const int w000 = digits.horizontalAdvance(QStringLiteral("000"));

    struct Case {
        const char* name;
        std::string page;
        std::vector<Probe> probes;
        std::string layer = "DAT";
        std::function<void()> setup = {};
    };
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
