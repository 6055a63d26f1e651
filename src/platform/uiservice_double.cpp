/*
 * Implements the scripted UI double and the names of box kinds used in its failure reports. Each
 * UiService override fills a RecordedBox from its request and calls take. take appends the box to
 * boxes_ and pops the front of the answer queue that the answer and cancel calls filled. The
 * override then turns that answer into its return value, or into a cancel result when take yields
 * nothing. Failures from every instance go through one process-wide handler guarded by a mutex,
 * and ScopedScriptedUi checks at scope end that the queue was used up.
 */
#include "platform/log.h"
#include "platform/uiservice_double.h"

#include <cstdio>
#include <mutex>

namespace zr {

namespace {

// Guards g_handler, the single handler shared by every instance; setFailureHandler and
// reportFailure both lock it.
std::mutex g_handlerMutex;
ScriptedUiService::FailureHandler g_handler;

// Line breaks shown visibly, so a failure message stays on one line and says where the breaks are.
std::string visible(const std::string& text) {
    std::string out;
    // Example: a caption "Yes\r\nNo" comes out with each break written as a backslash and a
    // letter, so the report stays on one line; every other character is copied as is.
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Keeps only the result number of each button that buttonsOf returns for the set, in its order, so
// tests can compare plain numbers.
std::vector<int> resultsOf(MsgDlgButtons buttons, std::size_t limit) {
    std::vector<int> out;
    for (const auto& b : buttonsOf(buttons, limit))
        out.push_back(b.result);
    return out;
}

} // namespace

// A value outside the listed enumerators falls through the switch to the generic "box".
const char* boxKindName(BoxKind kind) {
    switch (kind) {
    case BoxKind::MessageBox: return "message box";
    case BoxKind::MessageBox2: return "framework message box";
    case BoxKind::MessageDialog: return "message dialog";
    case BoxKind::InputDialog: return "input dialog";
    case BoxKind::InputBox: return "input box";
    case BoxKind::FileDialog: return "file dialog";
    case BoxKind::FolderDialog: return "folder dialog";
    case BoxKind::PrintDialog: return "print dialog";
    case BoxKind::PrinterSetupDialog: return "printer set-up dialog";
    case BoxKind::ColorDialog: return "colour dialog";
    }
    return "box";
}

void ScriptedUiService::setFailureHandler(FailureHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void ScriptedUiService::reportFailure(const std::string& message) {
    // The handler is copied under the lock and called after it is released, so a handler that
    // itself calls setFailureHandler or reportFailure does not block on the non-recursive mutex.
    FailureHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    // Without a handler a failure only becomes a warning on the platform log category, and the
    // caller goes on.
    if (handler)
        handler(message);
    else
        qCWarning(lcPlatform(), "UI double: %s", message.c_str());
}

ScriptedUiService& ScriptedUiService::answer(int result, std::optional<bool> agreed) {
    Answer a{AnswerKind::Message};
    a.result = result;
    a.agreed = agreed;
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerInput(const std::string& value) {
    Answer a{AnswerKind::Input};
    a.result = mrOk;
    a.value = value;
    answers_.push_back(a);
    return *this;
}

// Fits only an input dialog whose InputKind is 4; any other input dialog expects an Input answer
// and reports this one as not fitting.
ScriptedUiService& ScriptedUiService::answerDates(double date1, double date2) {
    Answer a{AnswerKind::Dates};
    a.result = mrOk;
    a.date1 = date1;
    a.date2 = date2;
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerFile(const std::string& fileName, int filterIndex) {
    Answer a{AnswerKind::File};
    a.result = mrOk;
    a.value = fileName;
    a.filterIndex = filterIndex;
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerFolder(const std::string& folder) {
    Answer a{AnswerKind::Folder};
    a.result = mrOk;
    a.value = folder;
    answers_.push_back(a);
    return *this;
}

// The answer is taken by value and marked accepted before it is stored, so printDialog can return
// it unchanged.
ScriptedUiService& ScriptedUiService::answerPrint(PrintDialogAnswer answer) {
    Answer a{AnswerKind::Print};
    a.result = mrOk;
    answer.accepted = true;
    a.print = std::move(answer);
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerPrintAsOffered() {
    Answer a{AnswerKind::PrintAsOffered};
    a.result = mrOk;
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerPrinterSetup(PrinterSetupAnswer answer) {
    Answer a{AnswerKind::Setup};
    a.result = mrOk;
    answer.accepted = true;
    a.setup = answer;
    answers_.push_back(a);
    return *this;
}

ScriptedUiService& ScriptedUiService::answerColor(TColor color, std::optional<std::array<TColor, 16>> customColors) {
    Answer a{AnswerKind::Color};
    a.result = mrOk;
    a.color = color;
    a.customColors = customColors;
    answers_.push_back(a);
    return *this;
}

// Answer's result defaults to mrCancel, and take passes a Cancel answer to a box of any kind.
ScriptedUiService& ScriptedUiService::cancel() {
    answers_.push_back(Answer{AnswerKind::Cancel});
    return *this;
}

void ScriptedUiService::clear() {
    answers_.clear();
    boxes_.clear();
}

std::optional<ScriptedUiService::Answer> ScriptedUiService::take(RecordedBox box,
                                                                 std::initializer_list<AnswerKind> fitting) {
    // The description is built before the box is moved into boxes_, because the move may leave
    // caption and text empty.
    const std::string what = std::string(boxKindName(box.kind)) + " \"" + visible(box.caption) + "\": \""
                             + visible(box.text) + "\"";
    // The box is recorded before any check, so boxes() also lists unscripted and mismatched boxes.
    boxes_.push_back(std::move(box));
    if (answers_.empty()) {
        reportFailure("unscripted " + what);
        return std::nullopt;
    }
    // The front answer is consumed even when it turns out not to fit. Example: with the queue
    // {File, Message}, a message box pops File and reports it, and the next box gets Message.
    Answer a = answers_.front();
    answers_.pop_front();
    if (a.kind == AnswerKind::Cancel)
        return a;
    for (AnswerKind k : fitting)
        if (k == a.kind)
            return a;
    reportFailure("the next scripted answer does not fit the " + what);
    return std::nullopt;
}

int ScriptedUiService::messageBox(const MessageBoxRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::MessageBox;
    box.type = request.type;
    // An empty caption is recorded as the standard caption of the type, as the Qt service shows
    // it.
    box.caption = request.caption.empty() ? standardCaption(request.type) : request.caption;
    box.text = request.text;
    box.buttons = resultsOf(request.buttons, 11);
    box.messageBox = request;
    auto a = take(std::move(box), {AnswerKind::Message});
    return a ? a->result : int(mrCancel);
}

int ScriptedUiService::messageBox2(TMessage2InfoRec& Info) {
    RecordedBox box;
    box.kind = BoxKind::MessageBox2;
    box.type = Info.DlgType;
    box.caption = Info.Caption;
    box.text = Info.text();
    box.buttons = resultsOf(Info.Buttons, 3); // the box has three buttons at most
    box.message2 = Info;
    auto a = take(std::move(box), {AnswerKind::Message});
    // Agreed is written back only when the answer carries a state; otherwise it keeps the caller's
    // value.
    if (a && a->agreed)
        Info.Agreed = *a->agreed;
    return a ? a->result : int(mrCancel);
}

int ScriptedUiService::messageDialog(const TMessageInfoRec& Info) {
    RecordedBox box;
    box.kind = BoxKind::MessageDialog;
    box.caption = Info.Caption;
    box.text = Info.Message;
    box.buttons = Info.Kind == 1 ? std::vector<int>{mrOk} : std::vector<int>{mrOk, mrCancel};
    box.messageInfo = Info;
    auto a = take(std::move(box), {AnswerKind::Message});
    return a ? a->result : int(mrCancel);
}

InputDlgAnswer ScriptedUiService::inputDialog(const InputDlgRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::InputDialog;
    box.caption = request.CaptionText;
    box.text = request.MessageText;
    box.buttons = {mrOk, mrCancel};
    box.inputDialog = request;
    // The answer starts from the request's values, so a cancelled, unscripted or mismatched box
    // hands them back with result left at its default.
    InputDlgAnswer out;
    out.ValueText = request.ValueText;
    out.Date1 = request.Date1;
    out.Date2 = request.Date2;
    // The fitting kind depends on the request: InputKind 4 takes only Dates, and every other kind
    // takes only Input.
    auto a = take(std::move(box), {request.InputKind == 4 ? AnswerKind::Dates : AnswerKind::Input});
    if (!a || a->kind == AnswerKind::Cancel)
        return out;
    out.result = a->result;
    if (a->kind == AnswerKind::Dates) {
        out.Date1 = a->date1;
        out.Date2 = a->date2;
    } else {
        out.ValueText = a->value;
    }
    return out;
}

bool ScriptedUiService::inputBox(const InputBoxRequest& request, std::string& value) {
    RecordedBox box;
    box.kind = BoxKind::InputBox;
    box.caption = request.caption;
    box.text = request.prompt;
    box.buttons = {mrOk, mrCancel};
    box.inputBox = request;
    auto a = take(std::move(box), {AnswerKind::Input});
    if (!a || a->kind == AnswerKind::Cancel)
        return false;
    value = a->value;
    return true;
}

FileDialogAnswer ScriptedUiService::fileDialog(const FileDialogRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::FileDialog;
    box.caption = request.title;
    box.buttons = {mrOk, mrCancel};
    box.fileDialog = request;
    FileDialogAnswer out;
    out.filterIndex = request.filterIndex;
    auto a = take(std::move(box), {AnswerKind::File});
    if (!a || a->kind == AnswerKind::Cancel)
        return out;
    out.accepted = true;
    out.fileName = a->value;
    // Example: with request filterIndex 2, answerFile("a.xml") returns 2 and answerFile("a.xml",
    // 3) returns 3.
    if (a->filterIndex > 0)
        out.filterIndex = a->filterIndex;
    return out;
}

bool ScriptedUiService::folderDialog(const FolderDialogRequest& request, std::string& folder) {
    RecordedBox box;
    box.kind = BoxKind::FolderDialog;
    box.caption = request.title;
    box.buttons = {mrOk, mrCancel};
    box.folderDialog = request;
    auto a = take(std::move(box), {AnswerKind::Folder});
    if (!a || a->kind == AnswerKind::Cancel)
        return false;
    folder = a->value;
    return true;
}

PrintDialogAnswer ScriptedUiService::printDialog(const PrintDialogRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::PrintDialog;
    box.buttons = {mrOk, mrCancel};
    box.printDialog = request;
    auto a = take(std::move(box), {AnswerKind::Print, AnswerKind::PrintAsOffered});
    if (!a || a->kind == AnswerKind::Cancel)
        return {};
    if (a->kind == AnswerKind::Print)
        return a->print;
    // PrintAsOffered: accepted, with every choice copied from the request as if OK were pressed
    // without any change.
    PrintDialogAnswer offered;
    offered.accepted = true;
    offered.printerIndex = request.printerIndex;
    offered.range = request.range;
    offered.fromPage = request.fromPage;
    offered.toPage = request.toPage;
    offered.copies = request.copies;
    offered.collate = request.collate;
    return offered;
}

PrinterSetupAnswer ScriptedUiService::printerSetupDialog(const PrinterSetupRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::PrinterSetupDialog;
    box.buttons = {mrOk, mrCancel};
    box.printerSetup = request;
    auto a = take(std::move(box), {AnswerKind::Setup});
    if (!a || a->kind == AnswerKind::Cancel)
        return {};
    return a->setup;
}

ColorDialogAnswer ScriptedUiService::colorDialog(const ColorDialogRequest& request) {
    RecordedBox box;
    box.kind = BoxKind::ColorDialog;
    box.buttons = {mrOk, mrCancel};
    box.colorDialog = request;
    ColorDialogAnswer out;
    // The custom colours start as offered, so a cancel, or an answer without custom colours,
    // returns the request's array.
    out.customColors = request.customColors;
    auto a = take(std::move(box), {AnswerKind::Color});
    if (!a || a->kind == AnswerKind::Cancel)
        return out;
    out.accepted = true;
    out.color = a->color;
    if (a->customColors)
        out.customColors = *a->customColors;
    return out;
}

ScopedScriptedUi::ScopedScriptedUi() = default;

// Leftover answers are reported with their count; two give "2 scripted UI answer(s) never used".
// The body runs before any member is destroyed, and scope_, declared after service_, is destroyed
// before it.
ScopedScriptedUi::~ScopedScriptedUi() {
    if (const std::size_t n = service_.pendingAnswers())
        ScriptedUiService::reportFailure(std::to_string(n) + " scripted UI answer(s) never used");
}

} // namespace zr
