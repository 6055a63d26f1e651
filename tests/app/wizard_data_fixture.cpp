#include "app/wizard_data_fixture.h"
#include "common/test_server_user.h"
#include "common/build_dirs.h"
#include "common/built_data_root.h"
#include "common/test_database.h"

#include "app/AppStartup.h"
#include "data/uAccDM.h"
#include "data/uAccDataInfomation.h"
#include "data/uAccServices.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/Logon.h"
#include "platform/fb/environment.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"
#include "ui/uAccInterface.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::test {

namespace fs = std::filesystem;

namespace {

class SelectionStandIn : public QWidget, public IPluginForm {
public:
    // Each run calls the optional whenOpened hook and then takes the next scripted answer. An OK
    // answer also switches SysDef.DataDir to its folder. An unexpected extra run fails the test
    // and answers cancel.
    std::int32_t Execute(bool) override {
        deleteLater();
        auto& s = selection();
        if (s.whenOpened)
            s.whenOpened();
        if (s.answers.empty()) {
            ADD_FAILURE() << "the selection dialog opened once more than the test expected";
            return mrCancel;
        }
        const auto [result, folder] = s.answers.front();
        s.answers.pop_front();
        if (result == mrOk)
            SysDef.DataDir = folder;
        return result;
    }
    void SetParams(const std::vector<std::string>& Params) override { selection().params.push_back(Params); }
};

} // namespace

SelectionScript& selection() {
    static SelectionScript s;
    return s;
}

void WizardDataTest::SetUp() {
    WizardEnvTest::SetUp();
    // An environment that already sets FIREBIRD is used as it is; otherwise the build tree's
    // Firebird copy is configured.
    if (!std::getenv("FIREBIRD"))
        fb::configureEnvironment(ZR_BINARY_DIR + "/firebird");
    std::string cached;
    ASSERT_NO_THROW(cached = BuiltDataRoot(builtSets));
    fs::create_directories(fs::path(dataRoot).parent_path());
    fs::copy(cached, dataRoot, fs::copy_options::recursive);
    // Copied with the cache's modes: the test server (client/server cases) must reach all of it.
    shareWithTestServer(tmp.path());
    // The builder stored the folders of the place it built in: point them at this copy.
    IniFile(dataRoot + "/vqzaimu.ini").writeString("LOCAL", "SYSDIR", dataRoot + "/data");
    // Dropping the last five characters of the first row's path leaves the built data folder.
    // Every row's path then has that prefix replaced by this copy's data folder.
    const std::string first = query(sysDb(), "SELECT PASNAME FROM DATALIST WHERE REC=1");
    ASSERT_GT(first.size(), 5u);
    const std::string built = first.substr(0, first.size() - 5);
    exec(sysDb(), "UPDATE DATALIST SET PASNAME=REPLACE(PASNAME, '" + built + "', '" + dataRoot + "/data')");

    selection() = SelectionScript{};
    RegisterPluginForm<SelectionStandIn>("XqDataSenkaku");
    ConnectMode = 0;
    RunMode = 0;
    OemKind = 0;
    AccInf = TACCINF{};
}

void WizardDataTest::TearDown() {
    finish();
    logon.reset();
    OemKind = 0;
    EXPECT_TRUE(selection().answers.empty()) << "the selection dialog opened fewer times than expected";
    WizardEnvTest::TearDown();
}

void WizardDataTest::start(const std::vector<std::string>& Args) {
    form = std::make_unique<TForm1>(Args, exeFile());
    ASSERT_TRUE(form->InitApplication());
    // The login of the first show: the dialog's work for the demo operator, without the dialog.
    logon.reset();
    // The scripted login logs in operator code 10 directly and succeeds only if that login returns
    // OK.
    logon = std::make_unique<ScopedService<ILogonDialog>>(std::make_unique<ScriptedLogon>([] {
        TLogonEntry entry;
        entry.CodeText = "10";
        entry.Password = "zarumi";
        return Logon::OperatorLogin(entry).ModalResult == mrOk;
    }));
    form->show();
    // The login happens during the first show, so events are pumped up to 100 times until LoggedIn
    // is set; exactly one logon row must then exist.
    for (int i = 0; i < 100 && !form->LoggedIn; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->LoggedIn);
    ASSERT_EQ(logonRowCount(), 1);
}

int WizardDataTest::logonRowCount() { return std::stoi(query(sysDb(), "SELECT COUNT(*) FROM LOGONUSERLIST")); }

void WizardDataTest::finish() {
    if (!form)
        return;
    delete DM;
    DM = nullptr;
    form.reset();
}

std::string WizardDataTest::folder(int rec) const {
    char name[16];
    // Records are zero-padded to four digits, so record 12 gives the folder data/0012.
    std::snprintf(name, sizeof name, "%04d", rec);
    return dataRoot + "/data/" + name;
}

std::string WizardDataTest::query(const std::string& db, const std::string& sql) {
    return QueryOnDatabase(db, sql);
}

void WizardDataTest::exec(const std::string& db, const std::string& sql) { ExecOnDatabase(db, sql); }

std::string WizardDataTest::statusOf(int rec) {
    return IniFile(folder(rec) + "/vqacc.ini").readString("DATASTS", "STATUS", "");
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The summary memo is split on newlines, so a blank line in the memo appears as an empty string.
std::vector<std::string> summaryLines(TForm1& f) {
    std::vector<std::string> out;
    for (const QString& l : f.Memo5b->toPlainText().split('\n'))
        out.push_back(l.toStdString());
    return out;
}

} // namespace zr::test
