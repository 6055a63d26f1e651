#pragma once
// The wizard on real data: a data root made once by the data-root builder (corp12, stale and medical
// in catalogue rows 1-3) and copied into the test's all-users data folder, the main form created on it,
// initialised and logged on as the demo operator (10, "zarumi"), a stand-in for the data-set selection
// dialog under "XqDataSenkaku" that records its parameters and chooses what the test says, and a
// data-set information object that keeps the in-use mark in the folder status file.
#include "app/ExportWizardForm.h"
#include "app/wizard_fixture.h"
#include "app/logon_double.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zr::test {

// What the selection stand-in answers, one entry per opening: the modal result and, for 1, the folder
// it chooses. Every opening records the parameter lines it was given.
struct SelectionScript {
    std::deque<std::pair<int, std::string>> answers;
    std::vector<std::vector<std::string>> params;
    std::function<void()> whenOpened;   // runs at each opening, before the answer
};
SelectionScript& selection();

class WizardDataTest : public WizardEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates, initialises and logs on the main form (Args: its command line).
    void start(const std::vector<std::string>& Args = {});
    // Destroys the form as the end of the process does: the data module first.
    void finish();
    std::string folder(int rec) const;   // the data folder of catalogue row rec
    std::string sysDb() const { return dataRoot + "/data/vqaccdef.fdb"; }
    // A statement on a database file of the copy (its own transaction); the first column of the first row.
    std::string query(const std::string& db, const std::string& sql);
    void exec(const std::string& db, const std::string& sql);
    std::string statusOf(int rec);   // STATUS of the folder's status file

    // The buttons as the operator presses them.
    void next() { form->Wizard1->Next(form->Button2); }
    std::string page() const { return form->Wizard1->ActivePage().toStdString(); }

    int logonRowCount();   // rows of LOGONUSERLIST

    // The builder's sets the copied root holds; a fixture that needs others says so in its constructor.
    std::string builtSets = "corp12,stale,medical";

    std::unique_ptr<TForm1> form;
    std::unique_ptr<ScopedService<ILogonDialog>> logon;
};

// The whole of a file as bytes, empty when there is none.
std::string readBytes(const std::string& path);
// The summary page's text, one line a string.
std::vector<std::string> summaryLines(TForm1& f);

} // namespace zr::test
