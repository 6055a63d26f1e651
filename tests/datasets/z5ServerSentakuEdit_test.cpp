// The area maintenance of the shared-data selection dialog: its rules, adding an area (F4) with its input
// dialog and refusals, deleting the data set of an area (F5) to the trash or for good, its refusals and
// the guard.
#include "server_area_fixture.h"

#include "common/press_key.h"
#include "common/one_box.h"
#include "common/test_database.h"
#include "datasets/z5ServerSentakuRules.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "common/test_support.h"
#include "ui/PerfectGrid.h"
#include "common/forms_test_support.h"
#include "ui/xPlButton.h"
#include "ui/z5InputDlg.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;
namespace scol = servercol;

// ---- the rules -----------------------------------------------------------------------------------------

TEST(ServerAreaRules, TheNewAreasFolderNameIsTheInputLowerCasedAndTrimmed) {
    // Each pair is an input and the folder name made from it. Only ASCII blanks and the full-width
    // blank are trimmed, and only ASCII letters are lowered: "  Ab1  " gives "ab1", but "ＡＢＣ"
    // stays as it is and "ｶﾅXyz" gives "ｶﾅxyz". An inner blank survives ("A B" gives "a b"), and
    // input of blanks only trims to an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"SV0099", "sv0099"},      {"  Ab1  ", "ab1"},       {"　sv7　", "sv7"},      {" 　 ", ""},
        {"", ""},                  {"ＡＢＣ", "ＡＢＣ"},     {"ｶﾅXyz", "ｶﾅxyz"},     {"A B", "a b"},
        {"Kaisha-A.1", "kaisha-a.1"},
    };
    // SCOPED_TRACE puts the input into any failure message, so a failing case can be named among
    // the nine.
    for (const auto& [input, name] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(serverrules::AreaFolderName(input), name);
    }
    // The three texts are fixed; the exists and failed texts quote the full folder path given to
    // them.
    EXPECT_EQ(serverrules::AreaLimitText(), "これ以上の領域追加は行えません。(最大2000件)");
    EXPECT_EQ(serverrules::AreaExistsText("/m/z/sv1"), "\"/m/z/sv1\"は既に作成されています。");
    EXPECT_EQ(serverrules::AreaCreateFailedText("/m/z/sv1"), "\"/m/z/sv1\"の作成に失敗しました。");
}

// A member row never leads to a question, even when it belongs to the cloud. A cloud row is
// refused only while restrictions are on. An ordinary row is asked for whether restrictions are on
// or off.
TEST(ServerAreaRules, DeleteAsksOnlyForAnEntryRowNotHeldByTheCloud) {
    using S = serverrules::DeleteStep;
    struct Case {
        const char* name;
        serverrules::DeleteInput in;
        S step;
    };
    const Case cases[] = {
        {"no row", {.HasRow = false}, S::Nothing},
        {"member row", {.HasRow = true, .MemberRow = true}, S::Nothing},
        {"member row of the cloud", {.HasRow = true, .MemberRow = true, .CloudRestricted = true, .Cloud = 1}, S::Nothing},
        {"cloud row, restrictions on", {.HasRow = true, .CloudRestricted = true, .Cloud = 1}, S::RefuseCloud},
        {"cloud row, restrictions off", {.HasRow = true, .CloudRestricted = false, .Cloud = 1}, S::Ask},
        {"ordinary row, restrictions on", {.HasRow = true, .CloudRestricted = true, .Cloud = 0}, S::Ask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serverrules::DecideDelete(c.in), c.step);
    }
    // Three headed blocks follow one another, each value indented with a full-width blank and each
    // block followed by an empty line. The folder therefore sits at index 7, which the guard test
    // reads back.
    EXPECT_EQ(serverrules::DeleteDetailLines("共有商事", "2024/04/01 ～ 2025/03/31", "/m/z/sv0001"),
              (std::vector<std::string>{"【データ名】", "　共有商事", "", "【会計期間】", "　2024/04/01 ～ 2025/03/31", "",
                                        "【データフォルダ】", "　/m/z/sv0001"}));
}

// Reads the caption of the function-key button named "F" plus n, so key(box, 5) reads button "F5".
// The tests use it to tell a labelled key from a bare one such as "F5:".
std::string key(TServerSentakuBox& Box, int n) {
    return test::widget<TxPlButton>(Box, ("F" + std::to_string(n)).c_str()).CaptionA.Caption();
}

// ---- F4 ------------------------------------------------------------------------------------------------

TEST_F(ServerAreaEditTest, F4ProposesTheNextFolderAndMakesTheAreaInLowerCase) {
    standardAreas();
    open();
    // The key is labelled before anything is pressed, so a missing label fails here rather than as
    // a missing dialog.
    ASSERT_EQ(key(*box, 4), "F4:領域追加");
    // The answer is queued before the key is pressed, because the recorded input dialog takes the
    // next queued answer when it opens.
    ui->answerInput("SV0099");
    press("F4", rowOf("sv0001"));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::InputDialog, .caption = "データの領域追加",
                               .text = "新しく作成するフォルダ名を入力して下さい。"}));
    const InputDlgRequest request = ui->boxes().front().inputDialog;
    // The proposal is the next number after the highest existing area, in lower case: sv0004
    // follows the standard areas.
    EXPECT_EQ(request.ValueText, "sv0004");
    EXPECT_EQ(request.InputKind, 0);
    EXPECT_EQ(request.MessageColor, clWindowText);
    EXPECT_EQ(request.MaxLen, 10);
    EXPECT_EQ(request.KeyFilter, 0) << "what a folder name cannot hold is refused with a message, not dropped";
    EXPECT_EQ(request.InputImeMode, imDisable);
    EXPECT_EQ(request.HintText, "ﾌｫﾙﾀﾞ名を指定して［OK］するとﾃﾞｰﾀ領域が追加されます。|"
                                "ﾌｫﾙﾀﾞ名を指定して［OK］するとﾃﾞｰﾀ領域が追加されます。");

    // Typed "SV0099" becomes the folder "sv0099"; no upper-case folder is made beside it.
    EXPECT_TRUE(fs::is_directory(area("sv0099")));
    EXPECT_FALSE(fs::exists(area("SV0099")));
    // The new catalogue row carries the default name, drive Z and group 10000.
    EXPECT_EQ(rows("SELECT ENTTEXT || '|' || DRIVELETTER || '|' || GROUPID FROM SERVERDATALIST "
                   "WHERE PASNAME='" + area("sv0099") + "'"),
              std::vector<std::string>{"新しい領域|Z|10000"});
    // After adding, the cursor stands on the new row's name column and focus is back in the grid.
    const int made = rowOf("sv0099");
    EXPECT_EQ(grid().CurRow(), made);
    EXPECT_EQ(grid().CurCol(), scol::Name);
    EXPECT_EQ(cell(made, scol::Name), "新しい領域");
    // A new area has no period yet, so only the separator shows.
    EXPECT_EQ(cell(made, scol::Kikan), "～");
    EXPECT_TRUE(grid().hasFocus());

    // The next proposal follows the highest area, in the input made the first time.
    ui->clear();
    // The second F4 is cancelled, so it records the input dialog but creates nothing.
    ui->cancel();
    press("F4", made);
    ASSERT_EQ(ui->boxes().size(), 1u);
    const InputDlgRequest& second = ui->boxes().front().inputDialog;
    // sv0099 is now the highest area, so the proposal becomes sv0100.
    EXPECT_EQ(second.ValueText, "sv0100");
    EXPECT_EQ(second.MaxLen, request.MaxLen);
    EXPECT_EQ(second.InputImeMode, request.InputImeMode);
    EXPECT_EQ(second.HintText, request.HintText);
}

TEST_F(ServerAreaEditTest, TheInputTakesTenBytesAsTyped) {
    standardAreas();
    open();
    // The cancel is queued so that the AddArea call below records its request without making a
    // folder.
    ui->cancel();
    box->AddArea();
    ASSERT_EQ(ui->boxes().size(), 1u);
    TInputDlgBox dlg;
    // A real dialog is built from the recorded request, so its length limit and filter apply to
    // actual typing.
    dlg.Assign(ui->boxes().front().inputDialog);
    dlg.Setup();
    dlg.txtInput()->clear();
    // What a folder name cannot hold stays in sight: F4 refuses it with a message once it is entered.
    QTest::keyClicks(dlg.txtInput(), QStringLiteral("Sv/00:99\"abcdef"));
    // Fifteen ASCII characters are typed and the first ten bytes are kept. Because KeyFilter is 0,
    // the slash, colon and quote are kept rather than dropped.
    EXPECT_EQ(dlg.txtInput()->text(), QStringLiteral("Sv/00:99\"a"));
    // Ten bytes of CP932: five double-byte characters and no more.
    dlg.txtInput()->clear();
    // An IME commit stands for Japanese input. Six double-byte characters are 12 bytes in CP932,
    // so only five fit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あいうえおか"));
    QCoreApplication::sendEvent(dlg.txtInput(), &commit);
    EXPECT_EQ(dlg.txtInput()->text(), QStringLiteral("あいうえお"));
}

TEST_F(ServerAreaEditTest, F4RefusalsWriteNothing) {
    standardAreas();
    // A plain file named afile in the share root makes creating a folder of that name fail.
    std::ofstream(area("afile")) << "not a folder";
    open();
    // Catalogue and folders are taken before the cases; each case must leave both exactly as they
    // were.
    const std::vector<std::string> catalogue = rows("SELECT * FROM SERVERDATALIST ORDER BY REC");
    const std::vector<std::string> folders = areaFolders();
    struct Case {
        const char* name;
        std::optional<std::string> input;   // nothing: cancelled
        std::optional<std::string> warning;
    };
    const Case cases[] = {
        {"an existing folder", "SV0001", "\"" + area("sv0001") + "\"は既に作成されています。"},
        {"a file of that name", "AFILE", "\"" + area("afile") + "\"の作成に失敗しました。"},
        // A leading dot would make a folder that no list shows again.
        {"a hidden name", ".Sv9", "\"" + area(".sv9") + "\"の作成に失敗しました。"},
        // Refused with a message, never a folder below another or a name other systems cannot open.
        {"a slash", "sv/1", "フォルダ名に次の文字は使えません。\r\" * , / : ; < > ? \\ |"},
        {"a colon", "sv:1", "フォルダ名に次の文字は使えません。\r\" * , / : ; < > ? \\ |"},
        {"blanks only", " 　 ", std::nullopt},
        {"cancelled", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        if (c.input)
            ui->answerInput(*c.input);
        else
            ui->cancel();
        // Each warning box offers only Yes, so Yes is queued for it.
        if (c.warning)
            ui->answer(mrYes);
        press("F4", rowOf("sv0001"));
        // A warning case records the input dialog plus the warning. Blanks only trims to an empty
        // name and, like a cancel, shows nothing more.
        ASSERT_EQ(ui->boxes().size(), c.warning ? 2u : 1u);
        if (c.warning) {
            const RecordedBox& w = ui->boxes().back();
            EXPECT_EQ(w.kind, BoxKind::MessageBox);
            EXPECT_EQ(w.type, MsgDlgType::Warning);
            EXPECT_EQ(w.text, *c.warning);
            EXPECT_EQ(w.buttons, std::vector<int>{mrYes});
        }
        EXPECT_EQ(rows("SELECT * FROM SERVERDATALIST ORDER BY REC"), catalogue);
        EXPECT_EQ(areaFolders(), folders);
    }
}

TEST_F(ServerAreaEditTest, The2000thAreaIsRefusedWithoutAsking) {
    // Fills the catalogue with 2000 rows numbered 1 to 2000. Their PASNAME values run from sv0001
    // to sv2000 through LPAD, but no folders are created for them.
    test::ExecOnDatabase(sysDir + "/vqaccdef.fdb",
                         "EXECUTE BLOCK AS\nDECLARE I INTEGER = 1;\nBEGIN\n  WHILE (I <= 2000) DO\n  BEGIN\n"
                         "    INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, ENTTEXT, SHOUGOU, PASNAME, DATATYPE,\n"
                         "        CODETYPE, NENDO, KISHU, KIMATU, VER_MAJOR, VER_MINOR1, VER_MINOR2, GASSAN, DATACODE)\n"
                         "    VALUES (10000, 'Z', :I, '空き領域', '', '" + shareRoot + "/sv' || LPAD(:I, 4, '0'), 0, 0, 0,\n"
                         "        '1899-12-30', '1899-12-30', 0, 0, 0, 0, '');\n    I = I + 1;\n  END\nEND");
    open();
    ASSERT_EQ(grid().Rows(), 2000);
    ui->answer(mrYes);
    // Row 0 is enough here; the limit is checked before the input dialog, so the warning is the
    // only box.
    press("F4", 0);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Warning,
                               .text = "これ以上の領域追加は行えません。(最大2000件)",
                               .buttons = std::vector<int>{mrYes}}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "2000");
    // No folder appears even though the share root holds none.
    EXPECT_TRUE(areaFolders().empty());
}

// ---- F5 ------------------------------------------------------------------------------------------------

class ServerAreaDeleteTest : public ServerAreaEditTest {
protected:
    void SetUp() override {
        ServerAreaEditTest::SetUp();
        // After a fatal failure in the base set-up, the environment is left untouched.
        if (HasFatalFailure())
            return;
        xdg = root + "/xdg";
        // Both folders lie under root, so the area and the trash share a file system and a move
        // can be a rename.
        fs::create_directories(root + "/home");
        fs::create_directories(xdg);
        // The operator's home and trash lie on the share's file system: the area goes there.
        homeEnv.emplace("HOME", root + "/home");
        xdgEnv.emplace("XDG_DATA_HOME", xdg);
    }
    void TearDown() override {
        // The base tear-down runs first; HOME and XDG_DATA_HOME are restored afterwards, in the
        // reverse of the order they were set.
        ServerAreaEditTest::TearDown();
        xdgEnv.reset();
        homeEnv.reset();
    }
    // The shared catalogue's row of area Name made to point at the mount point, read into the list by
    // showing the dialog again; its grid row.
    int rowAtMount(const std::string& Name) {
        // Only the catalogue row changes; the area's folder stays where it is.
        exec("UPDATE SERVERDATALIST SET PASNAME='" + mount + "' WHERE PASNAME='" + area(Name) + "'");
        // Hiding and opening again makes the dialog re-read the catalogue into the grid.
        box->hide();
        open();
        for (int r = 0; r < grid().Rows(); ++r)
            if (cell(r, scol::Folder) == mount)
                return r;
        // The failure is recorded but row 0 is returned, so the calling test continues.
        ADD_FAILURE() << "no row at the mount point";
        return 0;
    }

    // Root of the trash: deleted areas are expected under its Trash/files folder.
    std::string xdg;
    // Held in optionals so they can be set in SetUp and restored, in a fixed order, in TearDown.
    std::optional<test::ScopedEnv> homeEnv, xdgEnv;
};

TEST_F(ServerAreaDeleteTest, F5AsksWithTheRowAsShownAndMovesTheAreaToTheTrash) {
    standardAreas();
    open();
    const int row = rowOf("sv0001");
    ASSERT_EQ(key(*box, 5), "F5:ﾃﾞｰﾀ削除");
    // The first press is cancelled, so it shows the confirmation box while the area stays intact.
    ui->answer(mrCancel);
    press("F5", row);
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データの削除", .text = "選択中のデータを削除します。",
                               .buttons = std::vector<int>{mrOk, mrCancel}}));
    const TMessageInfoRec& info = ui->boxes().front().messageInfo;
    // The box is kind 2, in red, with an agreement text to tick. Its details are built from the
    // row as shown in the grid.
    EXPECT_EQ(info.Kind, 2);
    EXPECT_EQ(info.Color, clRed);
    EXPECT_EQ(info.AgreeText, "データの削除に同意します");
    EXPECT_EQ(info.Details, serverrules::DeleteDetailLines("共有商事", "2024/04/01 ～ 2025/03/31", area("sv0001")));
    EXPECT_TRUE(fs::exists(area("sv0001/rarev.uvu"))) << "cancelled: nothing deleted";

    ui->clear();
    ui->answer(mrOk);
    press("F5", rowOf("sv0001"));
    // A successful delete adds no box after the confirmation.
    EXPECT_EQ(ui->boxes().size(), 1u);
    EXPECT_FALSE(fs::exists(area("sv0001")));
    EXPECT_TRUE(fs::exists(xdg + "/Trash/files/sv0001/rarev.uvu")) << "the area went to the trash";
    EXPECT_FALSE(hasRow("sv0001")) << "the list was rebuilt";
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE PASNAME='" + area("sv0001") + "'"), "0");
    // Of the three standard catalogue rows, the other two remain.
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST"), "2");
}

TEST_F(ServerAreaDeleteTest, AreaThatNoTrashTakesIsDeletedForGood) {
    standardAreas();
    // Status 10 makes the row show in the damaged colour; the test proves such a row can still be
    // deleted.
    dataArea(area("sv0004"), "破損商会", "S004", {{"DATASTS", "STATUS", "10"}});
    // No trash can be made: its folder would have to be where a file is.
    fs::remove_all(xdg);
    std::ofstream(xdg) << "a file";
    open();
    const int damaged = rowOf("sv0004");
    ASSERT_EQ(grid().RowBackColor(damaged), kServerDamagedColor);
    ui->answer(mrOk);
    press("F5", damaged);
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データの削除"}));
    EXPECT_FALSE(fs::exists(area("sv0004")));
    EXPECT_FALSE(hasRow("sv0004"));
    EXPECT_TRUE(hasRow("sv0001"));
    // Deleted for good: no copy of the area anywhere, the working folder included (where a move to a
    // trash that cannot be made would put it).
    for (const std::string& folder : {root, fs::current_path().string()})
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            EXPECT_EQ(it->path().filename().string().find("sv0004"), std::string::npos) << it->path();
}

TEST_F(ServerAreaDeleteTest, TheGuardsRefusalIsAFailedDeleteAndTheListIsRebuilt) {
    standardAreas();
    open();
    // The row is made to point at the mount point.
    const int row = rowAtMount("sv0003");
    // The three answers are, in order, OK for the confirmation, OK for the guard's box and Yes for
    // the error box.
    ui->answer(mrOk).answer(mrOk).answer(mrYes);
    press("F5", row);
    ASSERT_EQ(ui->boxes().size(), 3u);
    EXPECT_EQ(ui->boxes()[0].caption, "データの削除");
    // Details index 7 is the folder line, so the confirmation shows the mount point.
    EXPECT_EQ(ui->boxes()[0].messageInfo.Details[7], "　" + mount);
    EXPECT_EQ(ui->boxes()[1].text, "ルート・システムディレクトリは、削除できません。<" + mount + "> \r");
    EXPECT_EQ(ui->boxes()[2].kind, BoxKind::MessageBox);
    EXPECT_EQ(ui->boxes()[2].type, MsgDlgType::Error);
    EXPECT_EQ(ui->boxes()[2].text, "データの削除に失敗しました。\r削除処理を中止しました。");
    EXPECT_EQ(ui->boxes()[2].buttons, std::vector<int>{mrYes});
    // The guard refused the mount point, so every area folder is still there.
    EXPECT_EQ(areaFolders(), (std::vector<std::string>{"sv0001", "sv0002", "sv0003"}));
    // The list is rebuilt from the folders on disk, so the row points at the area again instead of
    // at the mount point.
    EXPECT_TRUE(hasRow("sv0003")) << "rebuilt from the folders";
    EXPECT_EQ(cell(rowOf("sv0003"), scol::Folder), area("sv0003"));

    // Without ShowFailure the failure stays silent after the guard's own box.
    ui->clear();
    grid().SetCurCell(rowAtMount("sv0003"), scol::Name);
    ui->answer(mrOk).answer(mrOk);
    // A call with 0 skips the failure box, leaving only the confirmation and the guard's own box.
    box->DeleteData(0);
    EXPECT_EQ(ui->boxes().size(), 2u);
}

TEST_F(ServerAreaDeleteTest, RowsThatCannotBeDeletedAreLeftAsTheyAre) {
    standardAreas();
    // Status 2 with another operator marks the data as in use elsewhere.
    dataArea(area("sv0004"), "使用商店", "S004", {{"DATASTS", "STATUS", "2"}, {"DATASTS", "OPCODE", "100000011"},
                                                  {"DATASTS", "OPERATOR", "他の人"}});
    // A shared status of 2 makes this row a taken-out row, on which F5 is bare.
    dataArea(area("sv0005"), "持出商店", "S005", {{"DATASTS", "SHARE_STATUS", "2"}});
    dataArea(area("sv0006"), "雲商店", "S006", {{"DATAINFO", "CLOUD_SHARE", "1"}});
    open();
    const std::vector<std::string> folders = areaFolders();

    // A member row and a taken-out row: F5 is bare and does nothing.
    for (int row : {rowOf("sv0002") + 1, rowOf("sv0005")}) {
        press("F5", row);
        EXPECT_EQ(key(*box, 5), "F5:");
        EXPECT_TRUE(ui->boxes().empty());
    }
    // The worker itself never deletes a member.
    grid().SetCurCell(rowOf("sv0002") + 1, scol::Name);
    // The delete is called directly, bypassing the bare key, and still shows nothing for a member
    // row.
    box->DeleteData(1);
    EXPECT_TRUE(ui->boxes().empty());

    // In use elsewhere: the state box and nothing else.
    ui->answer(mrOk);
    press("F5", rowOf("sv0004"));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "選択データの状態",
                               .text = "このデータは使用中のため処理が行えません。"}));
    ui->clear();

    // A data set with a cloud-share area, restrictions on.
    ui->answer(mrYes);
    press("F5", rowOf("sv0006"));
    ASSERT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Information,
                               .text = "クラウドシェアデータのため削除処理は行えません。",
                               .buttons = std::vector<int>{mrYes}}));
    ui->clear();
    EXPECT_EQ(areaFolders(), folders);

    // Restrictions off (another run mode): it is asked for like any other.
    RunMode = rmElectronicLedger;
    ui->answer(mrCancel);
    press("F5", rowOf("sv0006"));
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageDialog, .caption = "データの削除"}));
    EXPECT_EQ(areaFolders(), folders);
}

} // namespace
} // namespace zr::testcat
