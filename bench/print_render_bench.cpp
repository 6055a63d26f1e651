// Rendering a long data list onto a PDF:
//   bench_print_render <folder> [pages]     (default 200 pages)
// Writes a data list in the portrait layout of the selection dialog's print (55 lines a page) with
// the print component, then draws every page with the renderer onto an A4 PDF at 600 dpi. The floor
// is the same PDF writer drawing the same texts and rules from a list in memory (no file, no parsing).
// Prints both times, their ratio (target: at most 1.5) and both PDF sizes.
#include "datalist_pages.h"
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
using zr::bench::Item;
using zr::bench::pageItems;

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
    zr::bench::writeDataList(q.DataFile, pages);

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
