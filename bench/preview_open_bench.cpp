// Opening the preview on a long data list:
//   bench_preview_open <folder> [pages] [rounds]     (default 200 pages, 5 rounds)
// Writes a data list in the portrait layout of the selection dialog's print (55 lines a page) with the
// print component, then opens the preview on it offscreen and stops when page 1 has been painted
// once. The floor is a maximised dialog of the same size that reads the file's bytes and paints page
// 1's texts and rules from a list in memory at the same scale. Prints the median time of each over the
// rounds and their ratio (target: at most 2).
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
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace zr;
using zr::bench::Item;
using zr::bench::pageItems;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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

    std::vector<double> previewTimes, floorTimes;
    int dpi = 96, zoom = 10;
    QSize size;
    // The two alternate, one round of each first unmeasured: both find the process warmed up alike
    // (the allocator's reuse of freed memory weighs on a file of megabytes).
    for (int round = 0; round <= rounds; ++round) {
        TQuillmarDEF& block = QuillmarDef();
        ResetQuillmarDef();
        block.DataFile = dataPath;
        block.Title = "データリスト";
        bool seen = false;
        Clock::time_point start;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = qobject_cast<TImageDispForm*>(QApplication::activeModalWidget());
            if (!form || form->PaintCount() == 0)
                return;
            if (!seen) {
                seen = true;
                previewTimes.push_back(seconds(start));
                dpi = form->ScreenDpi();
                zoom = form->Zoom();
                size = form->size();
            }
            form->CloseButtonClick();
        });
        poll.start(0);
        start = Clock::now();
        RunPreviewWindow(block);
        poll.stop();
        if (!seen) {
            std::fprintf(stderr, "the preview closed before painting\n");
            return 1;
        }

        const double factor = dpi / 254.0 * zoom / 10.0;
        const Clock::time_point floorStart = Clock::now();
        std::ifstream in(dataPath, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        FloorDialog dialog(pageItems(1), factor, static_cast<int>(dpi * zoom / 10.0));
        dialog.resize(size);
        dialog.setWindowState(Qt::WindowMaximized);
        dialog.show();
        waitFor([&] { return dialog.painted; });
        floorTimes.push_back(seconds(floorStart));
        dialog.hide();
        if (bytes.empty())
            return 1;
        if (round == 0) {
            previewTimes.clear();
            floorTimes.clear();
        }
    }

    const double previewTime = median(previewTimes), floorTime = median(floorTimes);
    std::printf("pages %d, window %dx%d, %d dpi, zoom %d\npreview %.4f s\nfloor   %.4f s\nratio   %.2f\n", pages,
                size.width(), size.height(), dpi, zoom, previewTime, floorTime, previewTime / floorTime);
    return 0;
}
