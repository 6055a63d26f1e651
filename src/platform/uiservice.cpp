/*
 * Shared parts of the UI service: the button table with its captions and results, the standard
 * captions, the reset of the framework boxes' records, and the choice of which service answers a
 * box. ui() prefers the service installed through Service<UiService>, then a Qt implementation
 * when a QApplication exists, and last a console service that logs each box and answers as if
 * cancelled.
 */
#include "platform/uiservice.h"

#include "platform/service.h"
#include "platform/log.h"
#include "platform/uiservice_qt.h"

#include <QApplication>

#include <cstdio>

namespace zr {

const std::array<MsgButtonInfo, 11>& messageButtons() {
    static const std::array<MsgButtonInfo, 11> table{{
        {mbYes, "はい(&Y)", mrYes},
        {mbNo, "いいえ(&N)", mrNo},
        {mbOK, "OK(&O)", mrOk},
        {mbCancel, "ｷｬﾝｾﾙ(&C)", mrCancel},
        {mbAbort, "中断(&A)", mrAbort},
        {mbRetry, "再試行(&R)", mrRetry},
        {mbIgnore, "無視(&I)", mrIgnore},
        {mbAll, "すべて(&A)", mrAll},
        {mbNoToAll, "すべていいえ", mrNoToAll},
        {mbYesToAll, "すべてはい", mrYesToAll},
        {mbHelp, "ヘルプ(&H)", mrNone},
    }};
    return table;
}

std::vector<MsgButtonInfo> buttonsOf(MsgDlgButtons buttons, std::size_t limit) {
    std::vector<MsgButtonInfo> out;
    for (const auto& b : messageButtons()) {
        // The limit is checked before each table entry, so buttons past it drop in bit order:
        // mbYes|mbNo|mbCancel with limit 2 gives Yes and No.
        if (out.size() >= limit)
            break;
        if (buttons & b.bit)
            out.push_back(b);
    }
    return out;
}

std::string standardCaption(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning: return "警告";
    case MsgDlgType::Error: return "エラー";
    case MsgDlgType::Information: return "情報";
    case MsgDlgType::Confirmation: return "確認";
    case MsgDlgType::Custom: break;
    }
    return {};
}

std::string TMessage2InfoRec::text() const {
    std::string out;
    bool first = true;
    for (const auto& line : Lines) {
        // Empty lines are skipped without a separator, so lines "A", "", "B" give "A\rB".
        if (line.Text.empty())
            continue;
        if (!first)
            out += '\r';
        out += line.Text;
        first = false;
    }
    return out;
}

void InitMessage2InfoRec(std::uint8_t Kind, TMessage2InfoRec& Info) {
    Info.MessageID = 0;
    switch (Kind) {
    case 0: Info.DlgType = MsgDlgType::Warning; Info.Buttons = mbOK; break;
    case 1: Info.DlgType = MsgDlgType::Error; Info.Buttons = mbOK; break;
    case 2: Info.DlgType = MsgDlgType::Information; Info.Buttons = mbOK; break;
    // A confirmation alone gets two buttons, OK and Cancel.
    case 3: Info.DlgType = MsgDlgType::Confirmation; Info.Buttons = mbOK | mbCancel; break;
    default: Info.DlgType = MsgDlgType::Custom; Info.Buttons = mbOK; break;
    }
    // The caption follows the kind, so a Kind above 3 (Custom) gets an empty caption.
    Info.Caption = standardCaption(Info.DlgType);
    for (auto& line : Info.Lines)
        line = TMessage2CaptionRec{};
    Info.AgreeMode = 0;
    Info.AgreeText.clear();
    Info.Agreed = false;
}

void InitMessageInfoRec(TMessageInfoRec& Info) {
    Info.Kind = 0;
    Info.Caption.clear();
    Info.Message.clear();
    Info.Color = clRed;
    Info.Details.clear();
    Info.AgreeText.clear();
    Info.Position = poOwnerFormCenter;
}

int UiService::messageBox(MsgDlgType type, const std::string& text, MsgDlgButtons buttons,
                          const std::string& caption, int defaultResult) {
    MessageBoxRequest r;
    r.type = type;
    r.text = text;
    r.buttons = buttons;
    r.caption = caption;
    r.defaultResult = defaultResult;
    // The short form funnels into the request overload, so an implementation or test double
    // handles both by overriding one.
    return messageBox(r);
}

namespace {

// Used when there is no window system: the box still reaches someone, and nothing waits for a click.
class ConsoleUiService final : public UiService {
public:
    using UiService::messageBox;
    int messageBox(const MessageBoxRequest& r) override {
        report(r.caption.empty() ? standardCaption(r.type) : r.caption, r.text);
        // Cancel is the answer for every box, so callers take the path of a declined box rather
        // than a consent nobody gave.
        return mrCancel;
    }
    int messageBox2(TMessage2InfoRec& Info) override {
        report(Info.Caption, Info.text());
        return mrCancel;
    }
    int messageDialog(const TMessageInfoRec& Info) override {
        report(Info.Caption, Info.Message);
        return mrCancel;
    }
    InputDlgAnswer inputDialog(const InputDlgRequest& r) override {
        report(r.CaptionText, r.MessageText);
        return {};
    }
    bool inputBox(const InputBoxRequest& r, std::string&) override {
        report(r.caption, r.prompt);
        return false;
    }
    FileDialogAnswer fileDialog(const FileDialogRequest& r) override {
        report(r.title, "file dialog");
        return {};
    }
    bool folderDialog(const FolderDialogRequest& r, std::string&) override {
        report(r.title, "folder dialog");
        return false;
    }
    PrintDialogAnswer printDialog(const PrintDialogRequest&) override {
        report({}, "print dialog");
        return {};
    }
    PrinterSetupAnswer printerSetupDialog(const PrinterSetupRequest&) override {
        report({}, "printer set-up dialog");
        return {};
    }
    ColorDialogAnswer colorDialog(const ColorDialogRequest& request) override {
        report({}, "colour dialog");
        ColorDialogAnswer out;
        // The custom colours come back unchanged, since the answer carries them even on cancel.
        out.customColors = request.customColors;
        return out;
    }

private:
    static void report(const std::string& caption, std::string text) {
        // The stored "\r" breaks become "\n" so the logged text breaks into lines.
        for (auto& c : text)
            if (c == '\r')
                c = '\n';
        qCWarning(lcPlatform(), "[%s] %s", caption.c_str(), text.c_str());
    }
};

} // namespace

UiService& ui() {
    if (UiService* s = Service<UiService>::find())
        return *s;
    // Checked on each call, so a call before the QApplication exists gets the console service and
    // a later one the Qt service, which is built on its first use.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        static QtUiService qt;
        return qt;
    }
    static ConsoleUiService console;
    return console;
}

UiService* installedUiService() { return Service<UiService>::find(); }

} // namespace zr
