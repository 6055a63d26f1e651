#pragma once
// Scripted stand-in for the UI service in tests: it records every box (kind, caption, exact text,
// buttons) and answers from a queue the test fills. A box nobody scripted is reported as a failure of
// the running test, with its caption and text, and answered with cancel; nothing ever waits.
//
// The double does not depend on the test framework: failures go to a handler that the test main sets
// (ADD_FAILURE there); without one they are written to standard error.
#include "platform/service.h"
#include "platform/uiservice.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr {

enum class BoxKind { MessageBox, MessageBox2, MessageDialog, InputDialog, InputBox, FileDialog, FolderDialog, PrintDialog,
                     PrinterSetupDialog, ColorDialog };
const char* boxKindName(BoxKind kind);

// One box as the double saw it.
struct RecordedBox {
    BoxKind kind = BoxKind::MessageBox;
    MsgDlgType type = MsgDlgType::Information; // message boxes only
    std::string caption;                       // caption or dialog title
    // Message boxes: the text; TMessageBox2: the used lines joined with "\r"; TMessageBox: the message;
    // input dialogs: the prompt; file and folder dialogs: empty.
    std::string text;
    std::vector<int> buttons; // the results of the offered buttons, in order
    // The whole request; only the member of `kind` is filled.
    MessageBoxRequest messageBox;
    TMessage2InfoRec message2;
    TMessageInfoRec messageInfo;
    InputDlgRequest inputDialog;
    InputBoxRequest inputBox;
    FileDialogRequest fileDialog;
    FolderDialogRequest folderDialog;
    PrintDialogRequest printDialog;
    PrinterSetupRequest printerSetup;
    ColorDialogRequest colorDialog;
};

class ScriptedUiService : public UiService {
public:
    using FailureHandler = std::function<void(const std::string& message)>;
    // Where every double reports failures (the test main points it at the test framework).
    static void setFailureHandler(FailureHandler handler);
    static void reportFailure(const std::string& message);

    // ---- script: each call queues one answer, used by the next box in order ----
    // A message box of any of the three kinds answers `result`; TMessageBox2's agreement box ends
    // in state `agreed` when given.
    ScriptedUiService& answer(int result, std::optional<bool> agreed = std::nullopt);
    // An input dialog or input box is accepted with this value (dates for the date pair).
    ScriptedUiService& answerInput(const std::string& value);
    ScriptedUiService& answerDates(double date1, double date2);
    // A file dialog accepts this file; filterIndex 0 keeps the request's filter.
    ScriptedUiService& answerFile(const std::string& fileName, int filterIndex = 0);
    ScriptedUiService& answerFolder(const std::string& folder);
    // The print dialog is accepted with these choices (accepted is forced true).
    ScriptedUiService& answerPrint(PrintDialogAnswer answer);
    // The print dialog is accepted as offered: its printer, range, pages, copies and collate box.
    ScriptedUiService& answerPrintAsOffered();
    ScriptedUiService& answerPrinterSetup(PrinterSetupAnswer answer);
    // The colour dialog is accepted with this colour; the custom colours come back as given, or as
    // offered when none are given (a cancelled colour dialog gives them back as offered too).
    ScriptedUiService& answerColor(TColor color, std::optional<std::array<TColor, 16>> customColors = std::nullopt);
    // Any box is cancelled (result 2, nothing chosen).
    ScriptedUiService& cancel();

    const std::vector<RecordedBox>& boxes() const { return boxes_; }
    std::size_t pendingAnswers() const { return answers_.size(); }
    void clear();

    // ---- UiService ----
    using UiService::messageBox;
    int messageBox(const MessageBoxRequest& request) override;
    int messageBox2(TMessage2InfoRec& Info) override;
    int messageDialog(const TMessageInfoRec& Info) override;
    InputDlgAnswer inputDialog(const InputDlgRequest& request) override;
    bool inputBox(const InputBoxRequest& request, std::string& value) override;
    FileDialogAnswer fileDialog(const FileDialogRequest& request) override;
    bool folderDialog(const FolderDialogRequest& request, std::string& folder) override;
    PrintDialogAnswer printDialog(const PrintDialogRequest& request) override;
    PrinterSetupAnswer printerSetupDialog(const PrinterSetupRequest& request) override;
    ColorDialogAnswer colorDialog(const ColorDialogRequest& request) override;

private:
    enum class AnswerKind { Message, Input, Dates, File, Folder, Print, PrintAsOffered, Setup, Color, Cancel };
    struct Answer {
        explicit Answer(AnswerKind k) : kind(k) {}
        AnswerKind kind;
        int result = mrCancel;
        std::optional<bool> agreed;
        std::string value;
        double date1 = 0, date2 = 0;
        int filterIndex = 0;
        PrintDialogAnswer print;
        PrinterSetupAnswer setup;
        TColor color = 0;
        std::optional<std::array<TColor, 16>> customColors;
    };
    // Records the box and takes the next answer; nullopt when none fits (already reported).
    std::optional<Answer> take(RecordedBox box, std::initializer_list<AnswerKind> fitting);

    std::deque<Answer> answers_;
    std::vector<RecordedBox> boxes_;
};

// Installs a scripted double for one scope (one test) and puts the previous service back at its end.
// At the end every scripted answer must have been used; the rest is reported as a failure.
class ScopedScriptedUi {
public:
    ScopedScriptedUi();
    ~ScopedScriptedUi();
    ScopedScriptedUi(const ScopedScriptedUi&) = delete;
    ScopedScriptedUi& operator=(const ScopedScriptedUi&) = delete;

    ScriptedUiService& operator*() { return service_; }
    ScriptedUiService* operator->() { return &service_; }

private:
    ScriptedUiService service_;
    ScopedService<UiService> scope_{service_};
};

} // namespace zr
