/*
 * Carries out TVDBPrint's operations on the device that printer() returns. The constructor decides
 * the no-printer flag. After that, every method returns at once (or answers its default) when the
 * flag is set, and otherwise does its work inside guarded. Setters read the whole device-values
 * struct, change some values and field-flag bits, and write it back, so whatever they leave alone
 * keeps the device's current value.
 */
#include "print/QuillmarPrinter.h"

#include "platform/printer.h"
#include "print/Quillmar.h"
#include "print/QuillmarHelpers.h"

#include <cstdlib>
#include <exception>

namespace zr {

namespace {

// Runs one operation; an error goes to the log under the operation's place name.
template <typename F>
void guarded(const char* place, F&& body) {
    // Only std::exception and its subclasses are caught and logged as place:message; anything else
    // thrown by the body still leaves the call.
    try {
        body();
    } catch (const std::exception& e) {
        quillmar::WriteErrorLog(std::string(place) + ":" + e.what());
    }
}

} // namespace

TVDBPrint::TVDBPrint() {
    guarded("Vdb.Create", [&] {
        IPrinter& device = printer();
        // The flag is set before the throw because the throw only carries the message to the log,
        // while the flag is what makes every later method skip the device.
        if (device.printerNames().empty()) {
            noPrinter_ = true;
            throw std::runtime_error("デフォルト プリンタが存在しません");
        }
        device.setPrinterIndex(-1);
        PrinterDeviceValues v = device.deviceValues();
        v.ttOption = 1;
        // The TT-option bit makes the value count when the struct is written back; SetTTOption
        // later writes a new value without touching this bit.
        v.fields |= PrinterDeviceValues::fieldTTOption;
        device.setDeviceValues(v);
    });
}

int TVDBPrint::GetPaperNumber(const std::string& paperName, int paperLength, int paperWidth, int defaultNumber) {
    if (noPrinter_)
        return 0;
    // Because the result starts as the fallback, a failed search and an exception both return
    // defaultNumber, and a name match leaves the lambda before the size search. Example: sizes
    // 2970 and 2100 match a paper of 2968 by 2102 (differences 2 and 2) but not one of 2980 by
    // 2100 (difference 10).
    int result = defaultNumber;
    guarded("Vdb.GetPaperNumber", [&] {
        const std::vector<PrinterPaper> papers = printer().papers();
        if (!paperName.empty()) {
            for (const auto& p : papers) {
                if (p.name == paperName) {
                    result = p.number;
                    return;
                }
            }
        }
        if (paperLength > 0 && paperWidth > 0) {
            for (const auto& p : papers) {
                if (std::abs(p.length - paperLength) < 10 && std::abs(p.width - paperWidth) < 10) {
                    result = p.number;
                    return;
                }
            }
        }
    });
    return result;
}

int TVDBPrint::GetPaper() {
    if (noPrinter_)
        return 9;
    int paper = 9;
    guarded("Vdb.GetPaper", [&] { paper = printer().paper(); });
    return paper;
}

void TVDBPrint::SetPaper(int paperNumber) {
    if (noPrinter_)
        return;
    guarded("Vdb.SetPaper", [&] { printer().setPaper(paperNumber); });
}

void TVDBPrint::SetTTOption(int value) {
    if (noPrinter_)
        return;
    guarded("Vdb.SetTTOption", [&] {
        IPrinter& device = printer();
        PrinterDeviceValues v = device.deviceValues();
        v.ttOption = value;
        device.setDeviceValues(v);
    });
}

void TVDBPrint::SetUserPaperSize(int paperLength, int paperWidth) {
    if (noPrinter_)
        return;
    guarded("Vdb.SetUserPaperSize", [&] {
        IPrinter& device = printer();
        PrinterDeviceValues v = device.deviceValues();
        // The paper-size bit is set together with length and width; ResetUserPaperSize later
        // clears only the length and width bits.
        v.fields |= PrinterDeviceValues::fieldPaperSize | PrinterDeviceValues::fieldPaperLength |
                    PrinterDeviceValues::fieldPaperWidth;
        v.paperLength = paperLength;
        v.paperWidth = paperWidth;
        device.setDeviceValues(v);
    });
}

void TVDBPrint::ResetUserPaperSize() {
    if (noPrinter_)
        return;
    guarded("Vdb.ResetUserPaperSize", [&] {
        IPrinter& device = printer();
        PrinterDeviceValues v = device.deviceValues();
        v.fields &= ~(PrinterDeviceValues::fieldPaperLength | PrinterDeviceValues::fieldPaperWidth);
        v.paperLength = 0;
        v.paperWidth = 0;
        device.setDeviceValues(v);
    });
}

void TVDBPrint::GetDevMode(TQuillmarDEF& block) {
    if (noPrinter_)
        return;
    guarded("Vdb.GetDevMode", [&] {
        IPrinter& device = printer();
        const PrinterDeviceValues v = device.deviceValues();
        block.DeviceName = v.deviceName;
        block.FormName = v.formName;
        // Printer index, orientation and copies come from the device object, the rest from the
        // values struct; the colour mode is not copied into the block.
        block.PrinterNum = device.printerIndex();
        block.PaperLength = v.paperLength;
        block.PaperWidth = v.paperWidth;
        block.Orientation = device.orientation();
        block.Scale = v.scale;
        block.Copies = device.copies();
        block.PrintQuality = v.printQuality;
        block.Duplex = v.duplex;
        block.Collate = v.collate;
        block.BinNum = v.defaultSource;
        block.YResolution = v.yResolution;
        block.DevModeFields = v.fields;
    });
}

void TVDBPrint::SetDevMode(const TQuillmarDEF& block) {
    if (noPrinter_)
        return;
    guarded("Vdb.SetDevMode", [&] {
        IPrinter& device = printer();
        PrinterDeviceValues v = device.deviceValues();
        // Scale, copies and collate are always taken from the block, yet only the collate bit is
        // added. Print quality, colour mode and duplex are taken only when non-zero, so a 0 in the
        // block keeps the device's value.
        v.fields |= PrinterDeviceValues::fieldCollate;
        v.scale = block.Scale;
        v.copies = block.Copies;
        v.collate = block.Collate;
        if (block.PrintQuality != 0)
            v.printQuality = block.PrintQuality;
        if (block.ColorMode != 0)
            v.colorMode = block.ColorMode;
        if (block.Duplex != 0)
            v.duplex = block.Duplex;
        device.setDeviceValues(v);
    });
}

} // namespace zr
