// Rendering a long data list onto a PDF:
//   bench_print_render <folder> [pages]     (default 200 pages)
// Writes a data list in the portrait layout of the selection dialog's print (55 lines a page) with
// the print component, then draws every page with the renderer onto an A4 PDF at 600 dpi. The floor
// is the same PDF writer drawing the same texts and rules from a list in memory (no file, no parsing).
// Prints both times, their ratio (target: at most 1.5) and both PDF sizes.
#include "print/Quillmar.h"
#include "print/QuillmarRender.h"

#include <QApplication>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zr;

struct Item {
    bool text;
    int x, y, x2, size, width, style;
    std::string value, alignment;
};

// The records of one page of the list, in writing order.
std::vector<Item> pageItems(int page) {
    std::vector<Item> items;
    auto text = [&](int x, int y, const std::string& v, int size, const char* align) {
        items.push_back({true, x, y, 0, size, 0, 0, v, align});
    };
    auto rule = [&](int y, int width, int style) { items.push_back({false, 150, y, 2000, 0, width, style, "", ""}); };
    text(1000, 150, "データリスト", 16, "CENTER");
    char head[32];
    std::snprintf(head, sizeof head, "PAGE %4d", page);
    text(2000, 250, head, 10, "RIGHT");
    rule(300, 4, 0);
    text(180, 325, "No", 10, "LEFT");
    text(250, 325, "データリスト名", 10, "LEFT");
    text(1050, 325, "会計年度", 10, "CENTER");
    text(1350, 325, "会計期間", 10, "CENTER");
    text(1600, 325, "データフォルダ", 10, "LEFT");
    rule(390, 4, 0);
    rule(2820, 4, 0);
    for (int line = 1; line <= 55; ++line) {
        const int y = line == 1 ? 405 : line * 44 + 361;
        const int n = (page - 1) * 55 + line;
        char number[16];
        std::snprintf(number, sizeof number, "%3d", n);
        text(170, y, number, 9, "LEFT");
        text(250, y, "株式会社サンプル商事その" + std::to_string(n), 9, "LEFT");
        text(1050, y, std::to_string(10 + n % 20) + " 期", 9, "CENTER");
        text(1350, y, "2025/04/01-2026/03/31", 9, "CENTER");
        text(1600, y, "~/data/" + std::to_string(1000 + n), 9, "LEFT");
        if (line < 55)
            rule(y + 34, 0, 2);
    }
    return items;
}

std::unique_ptr<QPdfWriter> pdfWriter(const std::string& path) {
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    writer->setResolution(600);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return writer;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [pages]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;
    std::filesystem::create_directories(folder);

    // The data file, written with the print component.
    TQuillmar q;
    q.DataFile = folder + "/list.dat";
    q.OpenDataFile(false);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            q.NewPage();
        for (const Item& i : pageItems(page)) {
            if (i.text)
                q.PrintText(i.x, i.y, i.value, "ＭＳ 明朝", i.size, "", "黒", "OFF", i.alignment, 0);
            else
                q.PrintLine(i.x, i.y, i.x2, i.y, i.width, i.style, "0", false);
        }
    }
    q.CloseDataFile();

    const double factor = 600 / 254.0;
    // The renderer: read, parse and draw every page.
    const std::string rendered = folder + "/rendered.pdf";
    auto start = std::chrono::steady_clock::now();
    {
        auto writer = pdfWriter(rendered);
        QPainter painter(writer.get());
        TPrintTextFile file;
        file.Open(q.DataFile);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer->newPage();
            QuillmarState().PrintPageNo = page;
            DrawPage("DAT", file, TCanvas{&painter, true}, 0, 0, 0, page % 2 == 0, 10, factor, factor, 600);
        }
    }
    const double renderTime = seconds(start);

    // The floor: the same texts and rules drawn straight from memory.
    std::vector<std::vector<Item>> all;
    for (int page = 1; page <= pages; ++page)
        all.push_back(pageItems(page));
    const std::string floorPdf = folder + "/floor.pdf";
    start = std::chrono::steady_clock::now();
    {
        auto writer = pdfWriter(floorPdf);
        QPainter painter(writer.get());
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer->newPage();
            for (const Item& i : all[static_cast<std::size_t>(page)]) {
                if (!i.text) {
                    QPen pen(Qt::black);
                    pen.setWidth(static_cast<int>(std::lround(i.width * factor)));
                    pen.setStyle(i.style == 2 ? Qt::DotLine : Qt::SolidLine);
                    painter.setPen(pen);
                    painter.drawLine(QPoint(std::lround(i.x * factor), std::lround(i.y * factor)),
                                     QPoint(std::lround(i.x2 * factor), std::lround(i.y * factor)));
                    continue;
                }
                QFont font(QStringLiteral("IPAMincho"));
                font.setPixelSize(static_cast<int>(std::lround(i.size * 600 / 72.0)));
                painter.setFont(font);
                painter.setPen(Qt::black);
                const QString s = QString::fromStdString(i.value);
                const int width = painter.fontMetrics().horizontalAdvance(s);
                int x = static_cast<int>(std::lround(i.x * factor));
                if (i.alignment == "CENTER")
                    x -= width / 2;
                else if (i.alignment == "RIGHT")
                    x -= width;
                painter.drawText(QPoint(x, static_cast<int>(std::lround(i.y * factor)) + painter.fontMetrics().ascent()), s);
            }
        }
    }
    const double floorTime = seconds(start);
    std::printf("pages %d\nrenderer %.3f s, %llu bytes\nfloor    %.3f s, %llu bytes\nratio    %.2f\n", pages, renderTime,
                static_cast<unsigned long long>(std::filesystem::file_size(rendered)), floorTime,
                static_cast<unsigned long long>(std::filesystem::file_size(floorPdf)), renderTime / floorTime);
    return 0;
}
