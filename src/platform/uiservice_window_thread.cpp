/*
 * Wraps the UI service that was in force into one that shows each box and dialog on the window
 * thread through RunOnWindowThread and returns the answer to the asking thread. WindowThreadBoxes
 * builds this wrapper when it is constructed and keeps it installed through a ScopedService for
 * its own lifetime.
 */
#include "platform/uiservice_window_thread.h"

#include "platform/worker.h"

#include <optional>
#include <utility>

namespace zr {

namespace {

class WindowThreadUi final : public UiService {
public:
    explicit WindowThreadUi(UiService& inner) : inner_(inner) {}

    int messageBox(const MessageBoxRequest& r) override {
        return onWindowThread([&] { return inner_.messageBox(r); });
    }
    int messageBox2(TMessage2InfoRec& Info) override {
        return onWindowThread([&] { return inner_.messageBox2(Info); });
    }
    int messageDialog(const TMessageInfoRec& Info) override {
        return onWindowThread([&] { return inner_.messageDialog(Info); });
    }
    InputDlgAnswer inputDialog(const InputDlgRequest& r) override {
        return onWindowThread([&] { return inner_.inputDialog(r); });
    }
    // The lambda writes into the caller's value by reference on the window thread; the asking
    // thread reads it only after RunOnWindowThread returns.
    bool inputBox(const InputBoxRequest& r, std::string& value) override {
        return onWindowThread([&] { return inner_.inputBox(r, value); });
    }
    FileDialogAnswer fileDialog(const FileDialogRequest& r) override {
        return onWindowThread([&] { return inner_.fileDialog(r); });
    }
    bool folderDialog(const FolderDialogRequest& r, std::string& folder) override {
        return onWindowThread([&] { return inner_.folderDialog(r, folder); });
    }
    PrintDialogAnswer printDialog(const PrintDialogRequest& r) override {
        return onWindowThread([&] { return inner_.printDialog(r); });
    }
    PrinterSetupAnswer printerSetupDialog(const PrinterSetupRequest& r) override {
        return onWindowThread([&] { return inner_.printerSetupDialog(r); });
    }
    ColorDialogAnswer colorDialog(const ColorDialogRequest& r) override {
        return onWindowThread([&] { return inner_.colorDialog(r); });
    }

private:
    template <class Show>
    static auto onWindowThread(Show&& show) -> decltype(show()) {
        // The optional lets answer types without a default constructor be held until the step
        // fills them.
        std::optional<decltype(show())> answer;
        RunOnWindowThread([&] { answer.emplace(show()); });
        // Never empty here: if show() throws, RunOnWindowThread rethrows before this line.
        return std::move(*answer);
    }

    UiService& inner_;
};

} // namespace

// ui() runs before the scope is installed, so inner_ is the earlier service, not this wrapper.
WindowThreadBoxes::WindowThreadBoxes()
    : scope_(std::make_unique<ScopedService<UiService>>(std::make_unique<WindowThreadUi>(ui())))
{
}

WindowThreadBoxes::~WindowThreadBoxes() = default;

} // namespace zr
