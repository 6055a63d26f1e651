#pragma once
// The login of the main form's first show, answered by the test instead of the dialog.
#include "app/WizardServices.h"
#include "platform/service.h"

#include <functional>
#include <utility>

namespace zr::test {

class ScriptedLogon : public ILogonDialog {
public:
    explicit ScriptedLogon(std::function<bool()> answer) : answer_(std::move(answer)) {}
    bool Run() override { return answer_(); }

private:
    std::function<bool()> answer_;
};

} // namespace zr::test
