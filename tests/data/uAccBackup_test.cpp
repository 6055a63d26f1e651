// Validation of a data set's database through the engine's validation service: sound, damaged, and
// unknown when the check cannot run; the open data set is closed for the check and open again after it;
// keys and clicks made while it runs act after it.
// Also: a replaced backup keeps the permissions of the file it replaces, a new one takes the database's,
// and the folder of a file renamed into place is flushed after the rename.
#include "uAccDM_fixture.h"

#include "common/backup_test_support.h"
#include "common/data/rename_double.h"
#include "data/uAccDataInfomation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zr::testdm {
namespace {

class ValidateTest : public DataModuleTest {};

TEST_F(ValidateTest, VerdictsOfSoundDamagedAndMissingDatabases) {
    const std::string sound = makeDataSet("00001") + "/rarev.uvu";
    const std::string damaged = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(backuptest::damageDataPage(damaged)) << "no data page of a user table in the fixture";
    const std::string missing = sysDir + "/00003/rarev.uvu";

    struct Case {
        const char* name;
        std::string file;
        TValidateResult expected;
    } cases[] = {
        {"sound", sound, TValidateResult::Sound},
        {"damaged page", damaged, TValidateResult::Damaged},
        {"no such file", missing, TValidateResult::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", c.file), c.expected) << c.name;
    EXPECT_TRUE(ui->boxes().empty());   // validation reports nothing
}

TEST_F(ValidateTest, DatabaseHeldByAnotherProcessIsUnknownAndCountsAsSound) {
    const std::string folder = makeDataSet("00001");
    const std::string file = folder + "/rarev.uvu";
    backuptest::Holder other(file);
    ASSERT_TRUE(other.attached()) << other.output();

    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", file), TValidateResult::Unknown);

    // The damage hook as the wizard installs it: any verdict but damaged passes.
    SysDef.DataHasonCheckKbn = 1;
    OnDataHasonCheck = [&](const std::string& host, const std::string& f, bool) -> std::uint32_t {
        return static_cast<std::uint32_t>(
            dm->ValidateFDB(host.empty() ? ProtocolLocal : ProtocolTCP, host, f + "/rarev.uvu"));
    };
    EXPECT_EQ(dm->DataHasonCheck("", folder, 1, 0), 1);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(ValidateTest, OpenDataSetIsClosedForTheCheckAndReopenedWhateverTheOutcome) {
    const std::string folder = makeDataSet("00001");
    const std::string other = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));

    // Its own database: validation needs it alone, so the module's connection must have gone.
    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", folder + "/rarev.uvu"), TValidateResult::Sound);
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());

    // A check that could not run leaves it open as well.
    backuptest::Holder holder(other);
    ASSERT_TRUE(holder.attached()) << holder.output();
    EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", other), TValidateResult::Unknown);
    EXPECT_TRUE(dm->IBDatabaseDAT.connected());
    EXPECT_EQ(querySql(folder + "/rarev.uvu", "SELECT COUNT(*) FROM RDB$DATABASE"), "1");
}

// The check sits between an operator's keys (F2 on the copy source, then Down to the target): input
// waiting when it starts, as the window system queues it, acts once it is over instead of being lost.
TEST_F(ValidateTest, InputMadeWhileTheCheckRunsActsAfterIt) {
    const std::string sound = makeDataSet("00001") + "/rarev.uvu";
    struct Case {
        const char* name;
        std::function<void(QLineEdit&, QPushButton&)> post;
        std::function<bool(QLineEdit&, int clicks)> acted;
    } cases[] = {
        {"a key in an edit",
         [](QLineEdit& e, QPushButton&) {
             QCoreApplication::postEvent(&e, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
             QCoreApplication::postEvent(&e, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
         },
         [](QLineEdit& e, int) { return e.text() == "x"; }},
        {"a click on a button",
         [](QLineEdit&, QPushButton& b) {
             const QPointF at(b.width() / 2, b.height() / 2);
             for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                 QCoreApplication::postEvent(&b, new QMouseEvent(t, at, b.mapToGlobal(at), Qt::LeftButton,
                                                                 t == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                               : Qt::NoButton,
                                                                 Qt::NoModifier));
         },
         [](QLineEdit&, int clicks) { return clicks == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* edit = new QLineEdit(&form);
        auto* button = new QPushButton(QStringLiteral("貼り付け"), &form);
        layout->addWidget(edit);
        layout->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        form.show();
        edit->setFocus();
        c.post(*edit, *button);
        EXPECT_EQ(dm->ValidateFDB(ProtocolLocal, "", sound), TValidateResult::Sound);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(c.acted(*edit, clicks)) << "the input made during the check was lost";
    }
}

TEST_F(ValidateTest, ServerValidationOverTcp) {
    ZR_DM_REQUIRE_SERVER(host);
    const std::string sound = makeDataSet("00001") + "/rarev.uvu";
    const std::string damaged = makeDataSet("00002") + "/rarev.uvu";
    ASSERT_TRUE(backuptest::damageDataPage(damaged));
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, host, sound), TValidateResult::Sound);
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, host, damaged), TValidateResult::Damaged);
    EXPECT_EQ(dm->ValidateFDB(ProtocolTCP, "localhost/1", sound), TValidateResult::Unknown);   // unreachable
}

} // namespace
} // namespace zr::testdm

namespace zr::testdm {
namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file the program replaces keeps the permissions it had, whoever wrote the new content: the backup
// (written by the engine under a temporary name, then moved into place) and the folder status file.
TEST_F(DataModuleTest, ReplacedBackupAndStatusFileKeepTheirPermissions) {
    const std::string folder = makeDataSet("00001");
    const std::string fbk = folder + "/vqacc.fbk";
    const std::string status = TDataInfomation::StatusFileName(folder);
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        std::ofstream(fbk, std::ios::binary) << "an older backup";
        std::ofstream(status, std::ios::binary) << "[DATASTS]\r\nSTATUS=1\r\n";
        ASSERT_EQ(::chmod(fbk.c_str(), mode), 0);
        ASSERT_EQ(::chmod(status.c_str(), mode), 0);

        ASSERT_TRUE(dm->BackupFDB(ProtocolLocal, "", folder + "/rarev.uvu", fbk, false));
        EXPECT_NE(contentOf(fbk), "an older backup");
        EXPECT_EQ(modeOf(fbk), mode);

        TDataInfomation info;
        TDataInfomationRec rec;
        rec.STATUS = 2;
        info.WriteIniFile(folder, "", rec);
        EXPECT_NE(contentOf(status).find("STATUS=2"), std::string::npos);
        EXPECT_EQ(modeOf(status), mode);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm

// ---- what a backup or restore puts in place: its permissions, and its name on disk ----------------

namespace {

std::mutex g_syncMutex;
std::vector<std::string>* g_events = nullptr;   // where the watched calls go, when set

void recordEvent(const std::string& event) {
    std::lock_guard lock(g_syncMutex);
    if (g_events)
        g_events->push_back(event);
}

} // namespace

// Every fsync of this test binary comes here: while a test watches, the path of each flushed
// descriptor is recorded, in order with the renames of the backup's rename service.
extern "C" int fsync(int fd) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0)
        recordEvent("fsync " + std::string(path, static_cast<std::size_t>(n)));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace zr::testdm {
namespace {

// A new backup holds the same books as its database and gets the database's permissions, not the
// usual ones of a new file.
TEST_F(DataModuleTest, NewBackupTakesTheDatabasesPermissions) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string fbk = folder + "/vqacc.fbk";
    for (const bool tool : {false, true}) {
        for (const mode_t mode : {mode_t(0660), mode_t(0600)}) {
            SCOPED_TRACE(std::string(tool ? "gbak" : "services") + ", mode " + std::to_string(mode));
            std::filesystem::remove(fbk);
            ASSERT_EQ(::chmod(db.c_str(), mode), 0);
            ASSERT_TRUE(tool ? dm->BackupFDBByGbak(0, "", db, fbk, false)
                             : dm->BackupFDB(ProtocolLocal, "", db, fbk, false));
            EXPECT_EQ(modeOf(fbk), mode);
        }
    }
    EXPECT_TRUE(ui->boxes().empty());
}

// A file renamed into place is on disk only with its folder flushed after the rename: a backup, by the
// services or the tool, and a restored database.
TEST_F(DataModuleTest, FolderIsFlushedAfterAFileIsRenamedIntoIt) {
    const std::string folder = makeDataSet("00001");
    const std::string db = folder + "/rarev.uvu";
    const std::string out = root + "/backups";
    std::filesystem::create_directories(out);
    const std::string fbk = out + "/vqacc.fbk";
    ScopedService<uAccBackup::IBackupRename> rename(
        std::make_unique<test::ScriptedRename>([](const char* from, const char* to) {
            const int r = std::rename(from, to);
            recordEvent(std::string("rename ") + to);
            return r;
        }));
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::string renamed;
    } cases[] = {
        {"services backup", [&] { return dm->BackupFDB(ProtocolLocal, "", db, fbk, false); }, fbk},
        {"tool backup", [&] { return dm->BackupFDBByGbak(0, "", db, fbk, false); }, fbk},
        {"restore", [&] { return dm->RestoreFDB(ProtocolLocal, "", db, fbk, true); }, db},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> events;
        {
            std::lock_guard lock(g_syncMutex);
            g_events = &events;
        }
        const bool ok = c.run();
        {
            std::lock_guard lock(g_syncMutex);
            g_events = nullptr;
        }
        ASSERT_TRUE(ok);
        const auto renamed = std::find(events.begin(), events.end(), "rename " + c.renamed);
        ASSERT_NE(renamed, events.end());
        const std::string parent = std::filesystem::path(c.renamed).parent_path().string();
        EXPECT_NE(std::find(renamed, events.end(), "fsync " + parent), events.end())
            << "the folder was not flushed after the rename";
    }
    EXPECT_TRUE(ui->boxes().empty());
}

} // namespace
} // namespace zr::testdm
