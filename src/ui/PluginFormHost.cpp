#include "ui/PluginFormHost.h"

#include "data/uAccRecord.h"
#include "platform/uiservice.h"
#include "ui/SilentAbort.h"
#include "ui/uAccInterface.h"
#include "ui/z5PlainForm.h"

#include <QWidget>

#include <cstdio>
#include <exception>
#include <vector>

namespace zr {

namespace {

const char* const kNoInterface =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。";

// The lines of a text as a string list takes them: split at CR LF, CR or LF; a break at the very end
// starts no further line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

struct DefaultCursorAtEnd {
    ~DefaultCursorAtEnd() { SetScreenCursorDefault(); }
};

} // namespace

QWidget* CreatePluginForm(const std::string& FormID) {
    const TPluginFormClass* formClass = FindPluginFormClass(FormID);
    return formClass ? formClass->Create() : nullptr;
}

std::int32_t OpenPluginForm(const std::string& FormID, std::int32_t Mode, const std::string& Params) {
    if (FormID.empty() || ScreenCursorIsHourglass())
        return -1;
    SetScreenCursorHourglass();
    DefaultCursorAtEnd guard;
    QWidget* instance = nullptr;
    try {
        instance = CreatePluginForm(FormID);
    } catch (const ESilentAbort&) {
        // The form told the operator why it could not start.
        return -1;
    } catch (const std::exception& e) {
        // A form that could not be made: the operator is told why, unless the program is ending after
        // a lost connection, which has been told already.
        SetScreenCursorDefault();
        if (!IBErrorEnding)
            ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        return -1;
    }
    auto* form = dynamic_cast<IPluginForm*>(instance);
    if (!form) {
        ui().messageBox(MsgDlgType::Error, kNoInterface, mbOK);
        delete instance;
        return -1;
    }
    std::vector<std::string> params = splitLines(Params);
    char style[32];
    std::snprintf(style, sizeof style, "FormStyle=%d", Mode == 1 ? 2 : 0);
    params.emplace_back(style);
    try {
        form->SetParams(params);
    } catch (const std::exception& e) {
        // A parameter the form refuses: the operator is told, and nothing opens.
        SetScreenCursorDefault();
        ui().messageBox(MsgDlgType::Error, e.what(), mbOK);
        delete instance;
        return -1;
    }
    return form->Execute(Mode == 1);
}

} // namespace zr
