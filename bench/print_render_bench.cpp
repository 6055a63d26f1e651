// Rendering a long data list onto a PDF:
//   bench_print_render <folder> [pages] [rounds]     (default 200 pages, 5 rounds)
// Writes a data list in the portrait layout of the selection dialog's print (55 lines a page) with
// the print component, then draws every page with the renderer onto an A4 PDF at 600 dpi. The floor
// is the same PDF writer drawing the same texts and rules from a list in memory (no file, no parsing).
// The two are taken in turn, the order swapped every round, after a warm-up round of both that is not
// counted. Prints each round, the medians of wall and CPU time, their ratios (target: at most 1.5),
// both PDF sizes and the machine's load.
#include "bench_clock.h"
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

// Draws every page of the data file with the renderer onto the PDF at path.
void renderPages(const std::string& dataFile, const std::string& path, int pages) {
    const double factor = 600 / 254.0;
    auto writer = pdfWriter(path);
    QPainter painter(writer.get());
    TPrintTextFile file;
    file.Open(dataFile);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer->newPage();
        QuillmarState().PrintPageNo = page;
        DrawPage("DAT", file, TCanvas{&painter, true}, 0, 0, 0, page % 2 == 0, 10, factor, factor, 600);
    }
}

// The floor: the same texts and rules drawn straight from memory onto the PDF at path.
void drawFloor(const std::vector<std::vector<Item>>& all, const std::string& path) {
    const double factor = 600 / 254.0;
    auto writer = pdfWriter(path);
    QPainter painter(writer.get());
    for (std::size_t page = 0; page < all.size(); ++page) {
        if (page > 0)
            writer->newPage();
        for (const Item& i : all[page]) {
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

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [pages] [rounds]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    std::filesystem::create_directories(folder);

    // The data file, written with the print component.
    TQuillmar q;
    q.DataFile = folder + "/list.dat";
    zr::bench::writeDataList(q.DataFile, pages);
    std::vector<std::vector<Item>> all;
    for (int page = 1; page <= pages; ++page)
        all.push_back(pageItems(page));

    const std::string rendered = folder + "/rendered.pdf", floorPdf = folder + "/floor.pdf";
    bench::Series renderer, floor;
    const std::string loadBefore = bench::loadAverage();
    for (int round = 0; round <= rounds; ++round) {
        bench::Sample r, f;
        const auto renderStep = [&] { r = bench::measure([&] { renderPages(q.DataFile, rendered, pages); }); };
        const auto floorStep = [&] { f = bench::measure([&] { drawFloor(all, floorPdf); }); };
        if (round % 2 == 0) {
            renderStep();
            floorStep();
        } else {
            floorStep();
            renderStep();
        }
        std::printf("round %d  renderer %.3f s (cpu %.3f s)  floor %.3f s (cpu %.3f s)%s\n", round, r.wall, r.cpu,
                    f.wall, f.cpu, round == 0 ? "  (warm-up)" : "");
        std::fflush(stdout);
        if (round == 0)
            continue;
        renderer.add(r);
        floor.add(f);
    }
    std::printf("pages %d  renderer %llu bytes  floor %llu bytes  medians of %d rounds\n", pages,
                static_cast<unsigned long long>(std::filesystem::file_size(rendered)),
                static_cast<unsigned long long>(std::filesystem::file_size(floorPdf)), rounds);
    std::printf("load %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    bench::printRatio("renderer / floor", renderer, floor);
    return 0;
}
