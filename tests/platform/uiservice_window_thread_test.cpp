// Boxes asked for by work on a worker: inside a WindowThreadBoxes scope each reaches the service that
// was in force on the window thread, and its answer (and what the box writes back) reaches the worker;
// the scope's end puts the service back.
#include "platform/uiservice_window_thread.h"

#include "platform/uiservice_double.h"
#include "platform/worker.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zr {
namespace {

// The scripted double, noting on which thread each box came up.
class ThreadNotingUi : public ScriptedUiService {
public:
    using ScriptedUiService::messageBox;
    int messageBox(const MessageBoxRequest& request) override {
        onWindowThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return ScriptedUiService::messageBox(request);
    }
    bool inputBox(const InputBoxRequest& request, std::string& value) override {
        onWindowThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return ScriptedUiService::inputBox(request, value);
    }
    std::vector<bool> onWindowThread;
};

TEST(WindowThreadBoxes, BoxesOfAWorkerComeUpOnTheWindowThreadWithTheirAnswers) {
    struct Case {
        const char* name;
        bool scoped;
    };
    for (const Case& c : {Case{"without the scope", false}, Case{"within the scope", true}}) {
        SCOPED_TRACE(c.name);
        ThreadNotingUi boxes;
        ScopedService<UiService> inForce(boxes);
        boxes.answer(mrYes).answerInput("入力値");
        int answer = 0;
        bool accepted = false;
        std::string value;
        {
            std::optional<WindowThreadBoxes> scope;
            if (c.scoped)
                scope.emplace();
            RunOnWorker([&] {
                answer = ui().messageBox(MsgDlgType::Confirmation, "続けますか？", mbYes | mbNo);
                InputBoxRequest request;
                accepted = ui().inputBox(request, value);
            });
        }
        EXPECT_EQ(&ui(), &boxes) << "the service in force before the scope is back";
        EXPECT_EQ(answer, mrYes);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(value, "入力値");
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, "続けますか？");
        EXPECT_EQ(boxes.onWindowThread, (std::vector<bool>{c.scoped, c.scoped}));
    }
}

} // namespace
} // namespace zr
