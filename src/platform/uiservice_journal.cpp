/*
 * Wraps another UiService so that each box is appended as one tab-separated line to a journal file
 * before the call passes through unchanged, and provides a factory that applies the wrapper when
 * an environment variable names the file. Each override picks the kind name, caption and text to
 * log. record writes the line, and then the inner service shows the box and returns its result as
 * is.
 */
#include "platform/uiservice_journal.h"

#include "platform/log.h"

#include <cstdlib>
#include <fstream>
#include <utility>

namespace zr {

namespace {

// Backslash is doubled, so a backslash followed by n in the text is written as three characters
// and stays distinct from a real line break. Tabs are escaped so each line keeps exactly three
// tab-separated fields.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// An empty caption is logged as the standard caption of the type, the same one the box shows.
std::string captionOf(MsgDlgType type, const std::string& caption) {
    return caption.empty() ? standardCaption(type) : caption;
}

} // namespace

JournalUiService::JournalUiService(std::unique_ptr<UiService> inner, std::string journalPath)
    : inner_(std::move(inner)), path_(std::move(journalPath)) {}

std::string JournalUiService::JournalLine(const std::string& kind, const std::string& caption,
                                          const std::string& text) {
    return escaped(kind) + '\t' + escaped(caption) + '\t' + escaped(text);
}

void JournalUiService::record(const std::string& kind, const std::string& caption, const std::string& text) const {
    // Opened for each box and closed at once: a program that ends abruptly still leaves every line.
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    // Binary mode keeps the line ending a bare LF on every platform.
    out << JournalLine(kind, caption, text) << '\n';
    out.flush();
    // A failed open or write is only logged, and the box is still shown.
    if (!out)
        qCWarning(lcPlatform(), "box journal %s: cannot append", path_.c_str());
}

int JournalUiService::messageBox(const MessageBoxRequest& request) {
    // The line is written before the inner call, so a box that never returns is still in the
    // journal.
    record("MessageBox", captionOf(request.type, request.caption), request.text);
    return inner_->messageBox(request);
}

int JournalUiService::messageBox2(TMessage2InfoRec& Info) {
    record("MessageBox2", Info.Caption, Info.text());
    return inner_->messageBox2(Info);
}

int JournalUiService::messageDialog(const TMessageInfoRec& Info) {
    record("MessageDialog", Info.Caption, Info.Message);
    return inner_->messageDialog(Info);
}

InputDlgAnswer JournalUiService::inputDialog(const InputDlgRequest& request) {
    record("InputDialog", request.CaptionText, request.MessageText);
    return inner_->inputDialog(request);
}

bool JournalUiService::inputBox(const InputBoxRequest& request, std::string& value) {
    record("InputBox", request.caption, request.prompt);
    return inner_->inputBox(request, value);
}

FileDialogAnswer JournalUiService::fileDialog(const FileDialogRequest& request) {
    // File and folder dialogs log an empty text; print, set-up and colour dialogs log neither
    // caption nor text.
    record("FileDialog", request.title, "");
    return inner_->fileDialog(request);
}

bool JournalUiService::folderDialog(const FolderDialogRequest& request, std::string& folder) {
    record("FolderDialog", request.title, "");
    return inner_->folderDialog(request, folder);
}

PrintDialogAnswer JournalUiService::printDialog(const PrintDialogRequest& request) {
    record("PrintDialog", "", "");
    return inner_->printDialog(request);
}

PrinterSetupAnswer JournalUiService::printerSetupDialog(const PrinterSetupRequest& request) {
    record("PrinterSetupDialog", "", "");
    return inner_->printerSetupDialog(request);
}

ColorDialogAnswer JournalUiService::colorDialog(const ColorDialogRequest& request) {
    record("ColorDialog", "", "");
    return inner_->colorDialog(request);
}

std::unique_ptr<UiService> WithBoxJournal(std::unique_ptr<UiService> service) {
    const char* path = std::getenv("ZARUMI_BOX_JOURNAL");
    if (!path || !*path)
        return service;
    // path is copied into the std::string member, so the environment string is not kept.
    return std::make_unique<JournalUiService>(std::move(service), path);
}

} // namespace zr
