#pragma once
// Helpers of the renderer tests: a fixture that starts the print library afresh with the log in a
// folder of the test, pages drawn onto an A4 image at 254 dpi (one pixel per 1/10 mm), and probes of
// the drawn pixels (colours, ink boxes).
#include "platform/cp932.h"
#include "platform/printer.h"
#include "platform/uiservice_double.h"
#include "print/QuillmarPrint.h"
#include "print/QuillmarRender.h"
#include "common/print/print_test_support.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zr::test {

// The standard output of a PDF tool; the test fails when the tool does not run.
inline std::string runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

// The text of each page of a PDF.
inline std::vector<std::string> pdfPages(const std::string& path) {
    const std::string text = runTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    std::vector<std::string> pages(1);
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    if (pages.back().find_first_not_of(" \n") == std::string::npos)
        pages.pop_back();
    return pages;
}

inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A print-data file of `pages` pages, page k holding "PAGE-k"; `extra` adds records to a page.
inline std::string dataFile(int pages, const std::vector<std::pair<int, std::string>>& extra = {}) {
    std::string text = "*QUILLMAR*" + std::string(60, '*') + "\r\n";
    for (int k = 1; k <= pages; ++k) {
        for (const auto& [page, record] : extra)
            if (page == k)
                text += record + "\r\n";
        text += "TEXT;200;500;PAGE-" + std::to_string(k) + ";\r\n";
        if (k < pages)
            text += "E;\r\n";
    }
    return text;
}

class RenderFixture : public PrintFixture {
protected:
    RenderFixture() { ResetQuillmarState(); }
    ~RenderFixture() override { ResetQuillmarState(); }

    ScopedEnv documents_{"ZARUMI_DOCUMENTS", folder_ / "docs"};

    std::string logText() const {
        const std::string bytes = readBytes(folder_ / "docs/Quillmar_Error.log");
        return cp932::toUtf8(bytes);
    }

    // Writes UTF-8 content as the CP932 file `name` in the test folder; answers its path.
    std::string writePrintFile(const std::string& name, const std::string& utf8) {
        const std::string path = folder_ / name;
        writeFile(path, cp932::fromUtf8(utf8));
        return path;
    }
};

inline TPrintTextFile textFile(const std::string& utf8) {
    TPrintTextFile file;
    file.SetBytes(cp932::fromUtf8(utf8));
    return file;
}

struct RenderResult {
    QImage image;
    bool ended = false;
};

// One page of `file` from its position onto a white 2100 x 2970 image, 254 dpi, zoom 10.
inline RenderResult renderPage(TPrintTextFile& file, const std::string& layer = "DAT", bool printerCanvas = false,
                               bool evenPage = false, int definitionPage = 0) {
    RenderResult r{QImage(2100, 2970, QImage::Format_RGB32), false};
    r.image.fill(Qt::white);
    QPainter painter(&r.image);
    r.ended = DrawPage(layer, file, TCanvas{&painter, printerCanvas}, 0, 0, definitionPage, evenPage, 10, 1.0, 1.0, 254);
    return r;
}

inline RenderResult renderText(const std::string& utf8, const std::string& layer = "DAT", bool printerCanvas = false) {
    TPrintTextFile file = textFile(utf8);
    return renderPage(file, layer, printerCanvas);
}

inline bool isDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }
inline bool isWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

inline bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The bounding box of every pixel in `area` darker than `threshold` (grey); empty when none.
inline QRect inkBox(const QImage& image, const QRect& area, int threshold = 160) {
    QRect box;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            if (qGray(line[x]) < threshold)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Pixels in `area` within `tolerance` of `colour`.
inline int countColour(const QImage& image, const QRect& area, QRgb colour, int tolerance = 0) {
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y) {
        for (int x = a.left(); x <= a.right(); ++x)
            n += near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    }
    return n;
}

// The printing run installed on the PDF folder printer, with a scripted UI; the progress window's timer
// fires at once.
class PdfRunFixture : public RenderFixture {
protected:
    PdfRunFixture() {
        TNowPrintingdlg::SetTimerInterval(0);
        const std::vector<std::string> names = pdf_->printerNames();
        pdfIndex_ = static_cast<int>(std::find(names.begin(), names.end(), pdfPrinterName) - names.begin());
    }
    ~PdfRunFixture() override { TNowPrintingdlg::SetTimerInterval(500); }

    // The documents the folder printer wrote, in the order of their numbers.
    std::vector<std::string> documents() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(out_, ec))
            out.push_back(e.path().string());
        std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return out;
    }

    const std::string out_ = folder_ / "out";
    std::unique_ptr<IPrinter> pdf_ = makeSystemPrinter(out_);
    ScopedService<IPrinter> pdfInstalled_{*pdf_};
    TQuillmarRuns runs_;
    ScopedService<IPrintRuns> runsInstalled_{runs_};
    ScopedScriptedUi ui_;
    int pdfIndex_ = 0;
};

} // namespace zr::test
