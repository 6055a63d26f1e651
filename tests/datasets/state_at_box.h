#pragma once
// The scripted boxes with a look at the program's state the moment each message box is shown: a run's
// failure box comes before its clean-up, and only the state at that moment shows it.
#include "platform/uiservice_double.h"

#include <functional>
#include <string>

namespace zr::testcat {

class LookingScriptedUi : public ScriptedUiService {
public:
    // Called with the box's text (a framework box: its first line) before the box is answered.
    std::function<void(const std::string& Text)> look;

    using UiService::messageBox;
    int messageBox(const MessageBoxRequest& request) override {
        if (look)
            look(request.text);
        return ScriptedUiService::messageBox(request);
    }
    int messageBox2(TMessage2InfoRec& Info) override {
        if (look)
            look(Info.Lines[0].Text);
        return ScriptedUiService::messageBox2(Info);
    }
};

} // namespace zr::testcat
