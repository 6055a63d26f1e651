// Opening the preview on a long data list:
//   bench_preview_open <folder> [pages] [rounds]     (default 200 pages, 5 rounds)
// Writes a data list in the portrait layout of the selection dialog's print (55 lines a page) with the
// print component, then opens the preview on it offscreen and stops when page 1 has been painted
// once. The floor is a maximised dialog of the same size that reads the file's bytes and paints page
// 1's texts and rules from a list in memory at the same scale. The two take turns, the order swapped
// every round, after one unmeasured round of each; prints the medians of wall and CPU time of each,
// their ratios (target: at most 1.5) and the machine's load.
//
// Instructions, where the machine has no counter of its own: one measured round under callgrind, with
// collection only inside the measured steps, gives the instructions of each (stable under load):
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredPreview*'
//       --toggle-collect='*measuredFloor*' --callgrind-out-file=/tmp/preview.cg
//       build/bench/bench_preview_open <folder> 200 1
//   callgrind_annotate --inclusive=yes /tmp/preview.cg | grep measured
#include "bench_clock.h"
#include "datalist_pages.h"
#include "platform/printer.h"
#include "print/Quillmar.h"
#include "print/QuillmarPreview.h"
#include "print/QuillmarRender.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zr;
using zr::bench::Item;
using zr::bench::pageItems;


// The floor: the file's bytes read, page 1 drawn from memory, nothing parsed.
class FloorDialog : public QDialog {
public:
    FloorDialog(std::vector<Item> items, double factor, int dpi) : items_(std::move(items)), factor_(factor), dpi_(dpi) {}
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (const Item& i : items_) {
            if (!i.text) {
                QPen pen(Qt::black);
                pen.setWidth(static_cast<int>(std::lround(i.width * factor_)));
                pen.setStyle(i.style == 2 ? Qt::DotLine : Qt::SolidLine);
                painter.setPen(pen);
                painter.drawLine(QPoint(std::lround(i.x * factor_), std::lround(i.y * factor_)),
                                 QPoint(std::lround(i.x2 * factor_), std::lround(i.y * factor_)));
                continue;
            }
            QFont font(QStringLiteral("IPAMincho"));
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(i.size * dpi_ / 72.0))));
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QString s = QString::fromStdString(i.value);
            const int width = painter.fontMetrics().horizontalAdvance(s);
            int x = static_cast<int>(std::lround(i.x * factor_));
            if (i.alignment == "CENTER")
                x -= width / 2;
            else if (i.alignment == "RIGHT")
                x -= width;
            painter.drawText(QPoint(x, static_cast<int>(std::lround(i.y * factor_)) + painter.fontMetrics().ascent()), s);
        }
        painted = true;
    }

private:
    std::vector<Item> items_;
    double factor_;
    int dpi_;
};

// Runs the application's loop until `done` answers true.
template <class F>
void waitFor(F done) {
    QTimer poll;
    QEventLoop loop;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(0);
    loop.exec();
}

// The wall clock and the CPU time of the process (the window thread and any other) at this moment.
zr::bench::Sample clockNow() {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            zr::bench::cpuSeconds()};
}

// What the preview showed, for the floor to paint at the same size and scale.
struct Shown {
    int dpi = 96, zoom = 10;
    QSize size;
};

// Wall and CPU time from `start` on.
zr::bench::Sample since(const zr::bench::Sample& start) {
    const zr::bench::Sample now = clockNow();
    return {now.wall - start.wall, now.cpu - start.cpu};
}

// The preview opened on the list as the print component opens it, timed until page 1 has been painted
// once (closing it is not timed); nothing when it closed before painting.
[[gnu::noinline]] std::optional<zr::bench::Sample> previewOnce(const std::string& dataPath, Shown& shown) {
    const zr::bench::Sample start = clockNow();
    std::optional<zr::bench::Sample> took;
    TQuillmarDEF& block = QuillmarDef();
    ResetQuillmarDef();
    block.DataFile = dataPath;
    block.Title = "データリスト";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TImageDispForm*>(QApplication::activeModalWidget());
        if (!form || form->PaintCount() == 0)
            return;
        if (!took) {
            took = since(start);
            shown = {form->ScreenDpi(), form->Zoom(), form->size()};
        }
        form->CloseButtonClick();
    });
    poll.start(0);
    RunPreviewWindow(block);
    return took;
}

// The floor: the file's bytes read, page 1 drawn from memory, nothing parsed; timed until painted.
[[gnu::noinline]] std::optional<zr::bench::Sample> floorOnce(const std::string& dataPath, const Shown& shown) {
    const zr::bench::Sample start = clockNow();
    const double factor = shown.dpi / 254.0 * shown.zoom / 10.0;
    // The file's bytes in one read into a buffer of its size, as cheaply as they can be had.
    std::ifstream in(dataPath, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
    const auto bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(1, size));
    in.seekg(0);
    in.read(bytes.get(), static_cast<std::streamsize>(size));
    FloorDialog dialog(pageItems(1), factor, static_cast<int>(shown.dpi * shown.zoom / 10.0));
    dialog.resize(shown.size);
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.show();
    waitFor([&] { return dialog.painted; });
    const zr::bench::Sample took = since(start);
    dialog.hide();
    if (size == 0 || in.gcount() != static_cast<std::streamsize>(size))
        return std::nullopt;
    return took;
}

// The measured rounds go through these, so that an instruction count can be limited to them.
[[gnu::noipa]] std::optional<zr::bench::Sample> measuredPreview(const std::string& dataPath, Shown& shown) {
    return previewOnce(dataPath, shown);
}
[[gnu::noipa]] std::optional<zr::bench::Sample> measuredFloor(const std::string& dataPath, const Shown& shown) {
    return floorOnce(dataPath, shown);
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
    setenv("ZARUMI_PDF_PRINTER", (folder + "/out").c_str(), 0);
    setenv("ZARUMI_DOCUMENTS", folder.c_str(), 0);
    const std::string dataPath = folder + "/list.dat";
    zr::bench::writeDataList(dataPath, pages);
    QuillmarState(); // the library's start (font lists) is not part of opening a preview

    zr::bench::Series preview, floor;
    Shown shown;
    // One round of each first, unmeasured: both find the process warmed up alike (the allocator's reuse
    // of freed memory weighs on a file of megabytes). Then they take turns, the order swapped every round.
    if (!previewOnce(dataPath, shown)) {
        std::fprintf(stderr, "the preview closed before painting\n");
        return 1;
    }
    if (!floorOnce(dataPath, shown))
        return 1;
    for (int round = 0; round < rounds; ++round) {
        bool ok = true;
        auto runPreview = [&] {
            const auto took = measuredPreview(dataPath, shown);
            ok = ok && took;
            if (took)
                preview.add(*took);
        };
        auto runFloor = [&] {
            const auto took = measuredFloor(dataPath, shown);
            ok = ok && took;
            if (took)
                floor.add(*took);
        };
        if (round % 2 == 0) {
            runPreview();
            runFloor();
        } else {
            runFloor();
            runPreview();
        }
        if (!ok) {
            std::fprintf(stderr, "the preview closed before painting\n");
            return 1;
        }
    }

    std::printf("pages %d, window %dx%d, %d dpi, zoom %d, %d rounds, load %s\n", pages, shown.size.width(),
                shown.size.height(), shown.dpi, shown.zoom, rounds, zr::bench::loadAverage().c_str());
    zr::bench::printRatio("preview opened on page 1", preview, floor);
    return 0;
}
