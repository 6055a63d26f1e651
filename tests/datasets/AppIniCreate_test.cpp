// The data-server settings dialog: what it shows, its refusals (with the single Yes button), the
// section it writes, and its keys.
#include "datasets/AppIniCreate.h"
#include "settings_fixture.h"

#include "common/one_box.h"
#include "platform/ini_file.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zr::test {
namespace {

// The base SetUp runs first, then every test starts in connection mode 1 with a server data path
// set.
class AppIniCreateTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ServerDataPath = "/zuvudizizav/data";
        ConnectMode = 1;
    }
};

TEST_F(AppIniCreateTest, ShowsTheClientServerSection) {
    SysDef.DbUser = "CORVEL";
    SysDef.DbPassword = "tamrox";
    TAppIniCreateBox box;
    EXPECT_TRUE(box.Initialized);
    EXPECT_EQ(box.windowTitle(), "データサーバーの設定");
    EXPECT_EQ(box.findChild<QLabel*>("Label1")->text(), "データサーバーを利用するための設定を行います。");
    EXPECT_EQ(box.findChild<QLabel*>("Label2")->text(), "データサーバーの情報を入力して下さい。");
    EXPECT_EQ(box.txtDataPath()->text(), "/zuvudizizav/data");
    EXPECT_FALSE(box.txtUserName()->isEnabled());
    EXPECT_FALSE(box.txtPassWord()->isEnabled());
    EXPECT_FALSE(box.txtDataPath()->isEnabled());
    EXPECT_TRUE(box.txtDataPath()->isReadOnly());
    EXPECT_FALSE(box.cmbDrive()->isVisibleTo(&box)) << "no drive table: nothing to choose";

    // Nothing stored yet: the product's server folder is offered.
    box.show();
    EXPECT_EQ(box.txtHostName()->text(), "");
    EXPECT_EQ(box.txtDataPath()->text(), "/zuvudizizav/data");
    box.hide();

    // Writing the file between two shows checks that the box rereads the mode-1 SERVER section
    // each time it is shown; the LOCAL section is not used.
    writeFile(iniPath, "[LOCAL]\r\nHOSTNAME=\r\n[SERVER]\r\nHOSTNAME=dbsrv\r\nSYSDIR=/srv/Zarumi/data\r\n"
                       "USER=admin\r\nPASSWORD=Secret\r\n");
    box.show();
    EXPECT_EQ(box.txtHostName()->text(), "dbsrv");
    EXPECT_EQ(box.txtDataPath()->text(), "/srv/Zarumi/data");
    // The user name is shown in upper case and the password in lower case, whatever the file
    // holds: "admin" becomes "ADMIN" and "Secret" becomes "secret".
    EXPECT_EQ(box.txtUserName()->text(), "ADMIN");
    EXPECT_EQ(box.txtPassWord()->text(), "secret");
    // Building, showing and reloading the box raised no message box.
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(AppIniCreateTest, RefusesIncompleteEntriesWithoutTouchingTheFile) {
    const struct {
        byte connect;
        std::string host, user, password;
        std::string message;
    } cases[] = {
        {1, "  ", "CORVEL", "tamrox", "コンピュータ名が指定されていません。\r入力してください。"},
        {2, "", "CORVEL", "tamrox", "コンピュータ名が指定されていません。\r"},
        {1, "srv", " ", "tamrox", "データベースのユーザーが指定されていません。\r入力してください。"},
        {0, "", "CORVEL", "", "データベースのパスワードが指定されていません。\r入力してください。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case rewrites the file, so the later unchanged-text check compares against known
        // content.
        writeFile(iniPath, "[SERVER]\r\nHOSTNAME=old\r\n");
        ConnectMode = c.connect;
        TAppIniCreateBox box;
        box.show();
        box.txtHostName()->setText(QString::fromStdString(c.host));
        box.txtUserName()->setText(QString::fromStdString(c.user));
        box.txtPassWord()->setText(QString::fromStdString(c.password));
        // The scripted Yes answers the error box; the dialog then stays open with no result.
        ui->answer(mrYes);
        box.btnOK()->click();
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = c.message, .buttons = std::vector<int>{mrYes}}));
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.result(), mrNone);
        EXPECT_EQ(iniText(), "[SERVER]\r\nHOSTNAME=old\r\n");
        // In mode 0 the host stays empty even though a host field was typed into.
        EXPECT_EQ(SysDef.HostName, c.connect == 0 ? "" : c.host) << "the settings took the typed values";
        // Clears the recorded boxes, so the next case's IsOneBox sees only its own box.
        ui->clear();
    }
}

TEST_F(AppIniCreateTest, OkWritesTheSectionOfTheConnectionMode) {
    const struct {
        byte connect;
        std::string section, host;
        byte goGlobal;
    } cases[] = {{1, "SERVER", "dbsrv.example", 0}, {2, "SBC", "dbsrv.example", 1}, {0, "LOCAL", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        writeFile(iniPath, "");
        ConnectMode = c.connect;
        TAppIniCreateBox box;
        box.show();
        box.txtHostName()->setText("DbSrv.Example");
        box.txtDataPath()->setText("/srv/Zarumi/data");
        box.txtUserName()->setText("corvel");
        box.txtPassWord()->setText("TamRox");
        box.btnOK()->click();
        EXPECT_EQ(box.result(), mrOk);
        EXPECT_FALSE(box.isVisible());
        const IniFile ini(iniPath);
        // The typed values are normalised: "DbSrv.Example" is stored as "dbsrv.example", "corvel"
        // as "CORVEL" and "TamRox" as "tamrox"; GROUP is NO in every case.
        EXPECT_EQ(ini.readString(c.section, "HOSTNAME", "-"), c.host);
        EXPECT_EQ(ini.readString(c.section, "SYSDIR", "-"), "/srv/Zarumi/data");
        EXPECT_EQ(ini.readString(c.section, "USER", "-"), "CORVEL");
        EXPECT_EQ(ini.readString(c.section, "PASSWORD", "-"), "tamrox");
        EXPECT_EQ(ini.readString(c.section, "GOGLOBAL", "-"), c.goGlobal ? "YES" : "NO");
        EXPECT_EQ(ini.readString(c.section, "GROUP", "-"), "NO");
    }
}

// The drive list: the drive table's letters; the path shows below the mount point of its drive, and
// OK joins the chosen drive's mount point and the rest again.
TEST_F(AppIniCreateTest, DriveListComesFromTheDriveTable) {
    // The drive table is shared by the whole process, so it is saved here and restored at the end
    // of the test.
    netdrive::DriveTable saved = netdrive::driveTable();
    netdrive::driveTable().clear();
    netdrive::driveTable().set('Z', "/mnt/zdrive");
    // Y's mount point ends in a slash; the "/srv/share" case shows that the split still finds it
    // and gives "/" as the rest.
    netdrive::driveTable().set('Y', "/srv/share/");
    struct Case { std::string path; std::string drive, rest; };
    const Case cases[] = {
        {"/mnt/zdrive/zuvudizizav/data", "Z:", "/zuvudizizav/data"},
        {"/srv/share/data", "Y:", "/data"},
        {"/srv/share", "Y:", "/"},
        {"/srv/shared/data", "", "/srv/shared/data"},   // a neighbour of a mount point is not under it
        {"/opt/data", "", "/opt/data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TDrivePath split = SplitDataPath(netdrive::driveTable(), c.path);
        EXPECT_EQ(split.Drive, c.drive);
        EXPECT_EQ(split.Rest, c.rest);
        // Joining undoes the split for every case. An empty drive leaves the rest as the whole
        // path.
        EXPECT_EQ(JoinDataPath(netdrive::driveTable(), split.Drive, split.Rest),
                  c.path);
    }
    EXPECT_EQ(JoinDataPath(netdrive::driveTable(), "X:", "/data"), "/data") << "a letter the table lacks";

    writeFile(iniPath, "[SERVER]\r\nHOSTNAME=dbsrv\r\nSYSDIR=/mnt/zdrive/zarumi/data\r\n");
    {
        TAppIniCreateBox box;
        box.show();
        QStringList items;
        for (int i = 0; i < box.cmbDrive()->count(); ++i)
            items << box.cmbDrive()->itemText(i);
        // The list has a leading empty entry, then the letters in alphabetical order, not in the
        // order set above (Z before Y).
        EXPECT_EQ(items, (QStringList{"", "Y:", "Z:"}));
        EXPECT_TRUE(box.cmbDrive()->isVisible());
        EXPECT_EQ(box.cmbDrive()->currentText(), "Z:");
        // The stored SYSDIR "/mnt/zdrive/zarumi/data" preselects Z:, and the field shows only the
        // part below "/mnt/zdrive".
        EXPECT_EQ(box.txtDataPath()->text(), "/zarumi/data");
        box.cmbDrive()->setCurrentText("Y:");
        box.btnOK()->click();
        EXPECT_EQ(box.result(), mrOk);
        // Choosing Y: joins "/zarumi/data" under "/srv/share/" without a doubled slash.
        EXPECT_EQ(IniFile(iniPath).readString("SERVER", "SYSDIR", "-"), "/srv/share/zarumi/data");
    }
    netdrive::driveTable() = saved;
}

TEST_F(AppIniCreateTest, KeysAndComputerChoice) {
    TAppIniCreateBox box;
    box.show();
    // The input answer is queued before the click that opens the input box.
    ui->answerInput("SrvPC");
    box.findChild<QPushButton*>("btnCompShow")->click();
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::InputBox}));
    // There is no list of the network's computers to choose from: the box asks only for the name.
    EXPECT_EQ(ui->boxes()[0].inputBox.prompt, "サーバーのコンピュータ名またはIPアドレスを入力して下さい。");
    EXPECT_EQ(box.txtHostName()->text(), "SrvPC");

    QTest::keyClick(box.txtHostName(), Qt::Key_F12);
    EXPECT_EQ(box.result(), mrOk) << "F12 is the OK button";
    // F12 in the host field saves to SERVER, because the fixture set mode 1, and lower-cases
    // "SrvPC" to "srvpc".
    EXPECT_EQ(IniFile(iniPath).readString("SERVER", "HOSTNAME", "-"), "srvpc");

    box.show();
    // The box is shown again after the F12 close, so Escape acts on a visible dialog.
    QTest::keyClick(box.txtHostName(), Qt::Key_Escape);
    EXPECT_EQ(box.result(), mrCancel);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
} // namespace zr::test
