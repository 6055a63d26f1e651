#pragma once
// The box journal of the whole-program tests: when the environment variable ZARUMI_BOX_JOURNAL names a
// file, every box of the program is appended to that file before it opens, one line each: the box's
// kind, its caption and its text, separated by a tab, with CR, LF, tab and backslash in them written
// as "\r", "\n", "\t" and "\\". Unset (or empty), nothing is recorded.
#include "platform/uiservice.h"

#include <memory>
#include <string>

namespace zr {

// Records each box into the journal file, then lets the inner service show it.
class JournalUiService final : public UiService {
public:
    JournalUiService(std::unique_ptr<UiService> inner, std::string journalPath);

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

    // One journal line without its LF.
    static std::string JournalLine(const std::string& kind, const std::string& caption, const std::string& text);

private:
    void record(const std::string& kind, const std::string& caption, const std::string& text) const;
    std::unique_ptr<UiService> inner_;
    std::string path_;
};

// The service wrapped in a recorder when ZARUMI_BOX_JOURNAL names a file, else the service itself.
std::unique_ptr<UiService> WithBoxJournal(std::unique_ptr<UiService> service);

} // namespace zr
