// The combined-data control on the builder's combined data set (members 001 and 002, a folder "abc"
// without data file): folder and row numbering, adding a member reset for distributed input, its
// failures, and the start-up settlement of an adding that was cut off.
#include "combined_fixture.h"
#include "immutable_folder.h"

#include "common/one_box.h"
#include "common/test_database.h"
#include "data/uAccDataSetSwap.h"
#include "data/uBunsanAddIntent.h"
#include "datasets/z5GassanSyori.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// ---- names without a database ----

TEST(GassanNames, TheNextMemberFolderFollowsTheHighestNumberedSubFolder) {
    // Each case builds its own sub-folder under this temporary folder, which is deleted when the
    // test ends.
    QTemporaryDir tmp;
    const std::string base = tmp.path().toStdString();
    // The expected name is the highest numbered sub-folder plus the step, in three digits; for "a
    // larger step" the highest is 2 and the step 3, giving "005".
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::int32_t step;
        std::string next;
    } cases[] = {
        {"no sub-folder", {}, 1, "001"},
        {"numbered and a word", {"001", "002", "abc"}, 1, "003"},
        {"a gap is not filled", {"001", "007"}, 1, "008"},
        {"a larger step", {"002"}, 3, "005"},
        {"hidden work folders count as no number", {"001", ".002.new-1-1"}, 1, "002"},
        {"998 is followed by the last one", {"998"}, 1, "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder named after the case keeps the sub-folders of one case out of the next.
        const std::string folder = base + "/" + c.name;
        fs::create_directories(folder);
        for (const std::string& f : c.folders)
            fs::create_directories(folder + "/" + f);
        TGassanDataCtl ctl;
        EXPECT_EQ(ctl.NextMemberFolder(folder, c.step), c.next);
    }
    TGassanDataCtl ctl;
    // A folder that does not exist gives an empty name rather than an error.
    EXPECT_EQ(ctl.NextMemberFolder(base + "/missing", 1), "");
    // With "999" present, the next name would need four digits, so the call must throw, and its
    // message is compared in full.
    fs::create_directories(base + "/full/999");
    try {
        ctl.NextMemberFolder(base + "/full", 1);
        ADD_FAILURE() << "no error after 999";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "作成できるフォルダ名は[999]までです。");
    }
}

TEST(GassanNames, NextRowNoAndMemberFolderNames) {
    TGassanDataCtl ctl;
    // These values fit the highest row plus the step, with no members counting as -1: -1+1=0 and
    // -1+2=1. With rows 2, 7 and 3, the result is 7+1=8.
    EXPECT_EQ(ctl.NextRowNo(1), 0);
    EXPECT_EQ(ctl.NextRowNo(2), 1);
    ctl.Members = {{5, 2, "", "/d/002"}, {5, 7, "", "/d/001"}, {5, 3, "", "/d/003"}};
    EXPECT_EQ(ctl.NextRowNo(1), 8);
    // FindMember gives the index in Members and needs the whole path: "/d/001" is index 1, and the
    // prefix "/d/00" matches nothing.
    EXPECT_EQ(ctl.FindMember("/d/001"), 1);
    EXPECT_EQ(ctl.FindMember("/d/00"), -1);

    // "00" counts only with the medical flag, "000" not even then, and neither the empty name nor
    // a hidden work folder is a member.
    struct Case {
        const char* name;
        bool medical;
        bool member;
    } cases[] = {{"001", false, true}, {"12", false, true}, {"00", false, false}, {"00", true, true},
                 {"000", true, false}, {"abc", true, false}, {"", false, false}, {".003.new-1-1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.medical ? " medical" : ""));
        EXPECT_EQ(gassan::IsMemberFolderName(c.name, c.medical), c.member);
    }
}

// ---- on the combined data set ----

// Fails the reset statement number FailAt (0 the audit update), with a real database error.
class FailingGassanCtl : public TGassanDataCtl {
public:
    // This is the index of the reset statement to fail, counted from 0; -1 never fails.
    int FailAt = -1;

protected:
    // The post-increment makes the first statement index 0. The failing one is given SQL on a
    // missing table, so execute raises a genuine database error.
    void ExecuteReset(fb::Statement& Query) override {
        if (executed_++ == FailAt)
            Query.setSql("UPDATE NO_SUCH_TABLE SET NO_COLUMN=0");
        Query.execute();
    }

private:
    // This counts every reset statement run through this control.
    int executed_ = 0;
};

class GassanCtlTest : public CombinedSetTest {
protected:
    // SetUp makes this state non-zero, so the tests can see that a member's reset cleared it while
    // the combined data set kept it.
    void SetUp() override {
        CombinedSetTest::SetUp();
        if (HasFatalFailure())
            return;
        // What the reset has to clear: a journal counter, audit marks, a balance.
        test::ExecOnDatabase(db(combined), "SET GENERATOR SIWAKE05_GEN TO 7");
        test::ExecOnDatabase(db(combined), "SET GENERATOR KSSISAN_GEN TO 9");
        test::ExecOnDatabase(db(combined), "UPDATE ACCDEF1 SET KANSA_FIXDATE='2024-05-01', KANSA_LOCK=1 WHERE REC=1");
        test::ExecOnDatabase(db(combined), "UPDATE KAMOKU_TAX SET KAR=5,KAS=6");
    }
    // This is the path of the data file inside a folder.
    static std::string db(const std::string& folder) { return folder + "/rarev.uvu"; }
    // This runs a query on a folder's data file and returns the result as text.
    std::string on(const std::string& folder, const std::string& sql) { return test::QueryOnDatabase(db(folder), sql); }
    // Activation comes last because changing the path or record drops Active back to 0, so
    // activating first would be undone by the two setters.
    void load(TGassanDataCtl& ctl) {
        ctl.SetBasePath(combined + "/");
        ctl.SetRec(combinedRec);
        ctl.SetActive(1);
    }
};

TEST_F(GassanCtlTest, LoadingFindsTheNumberedMembersWithTheirRows) {
    TGassanDataCtl ctl;
    load(ctl);
    EXPECT_EQ(ctl.BasePath, combined);
    EXPECT_EQ(ctl.GassanData.REC, combinedRec);
    EXPECT_EQ(ctl.GassanData.Siten, 0);
    EXPECT_EQ(ctl.GassanData.MemberCount, 2);
    ASSERT_EQ(ctl.Members.size(), 2u);
    std::vector<std::string> paths{ctl.Members[0].Path, ctl.Members[1].Path};
    // Member order is not fixed by loading, so the paths are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{combined + "/001", combined + "/002"}));
    EXPECT_EQ(ctl.Members[static_cast<std::size_t>(ctl.FindMember(combined + "/002"))].ROWNO, 2);
    EXPECT_EQ(ctl.PlannedMembers.size(), 2u);
    // The highest row is 2 (member 002), so the next row with step 1 is 3.
    EXPECT_EQ(ctl.NextRowNo(1), 3);
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    // A change of folder or record number asks for loading again.
    ctl.SetRec(combinedRec + 1);
    EXPECT_EQ(ctl.Active, 0);
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(GassanCtlTest, AnAddedMemberIsAResetCopyWithItsRow) {
    const std::string company = on(combined, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
    // The combined data set must have balance rows, so the zero count on the member proves the
    // reset removed them.
    ASSERT_NE(on(combined, "SELECT COUNT(*) FROM KS_SISAN"), "0");
    TGassanDataCtl ctl;
    load(ctl);
    // The empty name makes the adding pick the next numbered folder, "003"; 1 means success.
    ASSERT_EQ(ctl.AddBunsanData(""), 1);
    // This writes kind gkCombined and count 3 on the combined data set, which the checks below
    // read back as "1" and "3".
    ctl.PutGassanSetting(gkCombined, 3);

    const std::string member = combined + "/003";
    ASSERT_TRUE(fs::exists(db(member)));
    EXPECT_EQ(on(member, "SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1"), company);
    EXPECT_EQ(on(member, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'"), "10");
    EXPECT_EQ(on(member, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'"), "0");
    for (const char* table : {"SIWAKE", "KAKOSIWAKE1", "KAKOSIWAKE2", "KS_SISAN"})
        EXPECT_EQ(on(member, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    // Every generator in one query: "name=value" lines.
    std::string generators = "SELECT ''", zeros;
    // The loop names 102 generators: n=-2 and n=-1 are the two named ones, and 0..99 give
    // SIWAKE00_GEN to SIWAKE99_GEN, since n<10 adds a leading 0 (n=5 gives SIWAKE05_GEN).
    for (int n = -2; n <= 99; ++n) {
        const std::string g = n == -2 ? "SIWAKE_REC_GEN" : n == -1 ? "KSSISAN_GEN"
                                                                    : (n < 10 ? "SIWAKE0" : "SIWAKE") + std::to_string(n) + "_GEN";
        // Each generator adds "name=value " to one concatenated string, starting from the empty
        // literal. The expected text is the same list with every value 0.
        generators += " || '" + g + "=' || GEN_ID(" + g + ", 0) || ' '";
        zeros += g + "=0 ";
    }
    EXPECT_EQ(on(member, generators + " FROM RDB$DATABASE"), zeros);
    EXPECT_EQ(on(member, "SELECT KANSA_FIXDATE || ' ' || KANSA_DATE || ' ' || KANSA_LOCK FROM ACCDEF1 WHERE REC=1"),
              "1899-12-30 1899-12-30 0");
    EXPECT_EQ(on(member, "SELECT COUNT(*) FROM KAMOKU_TAX WHERE KAR<>0 OR KAS<>0"), "0");
    // The member's status file, and the combined data set itself untouched but for its count.
    EXPECT_EQ(IniFile(member + "/vqacc.ini").readString("DATASTS", "STATUS", ""), "1");
    // The combined data set keeps the 7 set in SetUp, so only the copy was reset.
    EXPECT_EQ(on(combined, "SELECT GEN_ID(SIWAKE05_GEN, 0) FROM RDB$DATABASE"), "7");
    EXPECT_NE(on(combined, "SELECT COUNT(*) FROM KS_SISAN"), "0");
    EXPECT_EQ(on(combined, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ数'"), "3");
    EXPECT_EQ(on(combined, "SELECT ATEXT FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'"), "1");

    // The new member's row has kind 10, row 3, and zero for both flags.
    EXPECT_EQ(value("SELECT GASSAN || '|' || ROWNO || '|' || NETDRIVE || '|' || KYOYULOCK FROM CHILD_DATALIST "
                    "WHERE PASNAME='" + member + "'"),
              "10|3|0|0");
    EXPECT_EQ(memberRows(), "3");
    // The new member is appended after the two loaded ones, so its index is 2.
    EXPECT_EQ(ctl.FindMember(member), 2);
    // Nothing is left in progress: no work path, no hidden folder, no open data database and no
    // message box.
    EXPECT_TRUE(ctl.MemberPath.empty());
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_FALSE(DM->IBDatabaseDAT.connected());
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(GassanCtlTest, AFailedAddingLeavesNoMemberFolderAndNoRow) {
    struct Case {
        const char* name;
        // Reset statement indexes 0, 3, 6, 60 and 110 cover the cases named below.
        int failAt;                 // reset statement that fails; -1 none
        bool immutable;             // nothing can be made in the combined folder
        bool copyRefused;           // the data file cannot be read as a file
        bool resetBox;
    } cases[] = {
        {"the member folder cannot be made", -1, true, false, false},
        {"the data file copy is refused", -1, false, true, false},
        {"the audit update fails", 0, false, false, true},
        {"a balance update fails", 3, false, false, true},
        {"the journal delete fails", 6, false, false, true},
        {"a generator reset fails", 60, false, false, true},
        {"the last generator reset fails", 110, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from an earlier case are cleared, and an OK answer is queued for the reset-failure
        // box the reset cases expect.
        ui->clear();
        if (c.resetBox)
            ui->answer(mrOk);
        FailingGassanCtl ctl;
        ctl.FailAt = c.failAt;
        load(ctl);
        std::int32_t result = -1;
        const std::string data = db(combined);
        // A directory put in place of the data file makes copying it as a file fail.
        if (c.copyRefused) {
            fs::rename(data, data + ".aside");
            fs::create_directories(data);
        }
        {
            // The guard is scoped so the folder is writable again before the checks. Cases that
            // need no guard give it a path that does not exist.
            ImmutableFolder guard(c.immutable ? combined : std::string("/nonexistent"));
            if (c.immutable && !guard.set())
                GTEST_SKIP() << "folders cannot be made immutable here";
            result = ctl.AddBunsanData("");
        }
        // The data file is put back before checking, so later cases and the fixture find it.
        if (c.copyRefused) {
            fs::remove_all(data);
            fs::rename(data + ".aside", data);
        }
        // Every failure returns 0, and leaves no folder, no hidden work folder, no row and no new
        // entry in Members.
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(fs::exists(combined + "/003"));
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        EXPECT_EQ(memberRows(), "2");
        EXPECT_EQ(ctl.Members.size(), 2u);
        EXPECT_TRUE(ctl.MemberPath.empty());
        EXPECT_FALSE(DM->IBDatabaseDAT.connected());
        if (c.resetBox) {
            EXPECT_TRUE(IsOneBox(*ui, {.textContains = gassan::kResetFailedText}));
        }
    }
}

// With the branch flag the facilities call for the members and name them; a facility code holding a
// quote is a value of the medical member's facility delete, never part of its text.
TEST_F(GassanCtlTest, BranchMembersAreNamedByFacilityCode) {
    // These values turn on the branch flag, so the facilities, not numbered folders, give the
    // planned members.
    test::ExecOnDatabase(db(combined), "UPDATE ACCDEF1 SET DATATYPE=3, CODETYPE=1, SITEN=1 WHERE REC=1");
    test::ExecOnDatabase(db(combined), "DELETE FROM SISETUMST WHERE SCODE<>' '");
    // The SQL literal 'X''' stores the code X', whose quote then appears in the member's name and
    // folder.
    for (const char* code : {"'02'", "'01'", "'X'''"})
        test::ExecOnDatabase(db(combined), std::string("INSERT INTO SISETUMST (SCODE, SNAME) VALUES (") + code + ", 'f')");
    TGassanDataCtl ctl;
    load(ctl);
    EXPECT_EQ(ctl.GassanData.Siten, 1);
    EXPECT_EQ(ctl.GassanData.MemberCount, 3);
    std::vector<std::string> planned;
    for (const TGassanChildDataRec& m : ctl.PlannedMembers)
        planned.push_back(std::to_string(m.ROWNO) + ":" + m.Name + ":" + m.Path);
    // The planned members are ordered by code, numbered 1 to 3 in that order, and each folder is
    // named by its code.
    EXPECT_EQ(planned, (std::vector<std::string>{"1:01:" + combined + "/01", "2:02:" + combined + "/02",
                                                 "3:X':" + combined + "/X'"}));
    // The numbered folders are members under their two-digit names.
    std::vector<std::string> names;
    for (const TGassanChildDataRec& m : ctl.Members)
        names.push_back(m.Name);
    std::sort(names.begin(), names.end());
    // Existing folders 001 and 002 are found under two-digit names in branch mode.
    EXPECT_EQ(names, (std::vector<std::string>{"01", "02"}));

    ASSERT_EQ(ctl.AddBunsanData("X'"), 1);
    EXPECT_TRUE(ui->boxes().empty());
    const std::string member = combined + "/X'";
    // The member keeps only its own facility, while the combined data set keeps all three.
    EXPECT_EQ(on(member, "SELECT LIST(TRIM(SCODE), '|') FROM (SELECT SCODE FROM SISETUMST WHERE SCODE<>'' ORDER BY SCODE)"),
              "X'");
    EXPECT_EQ(on(combined, "SELECT COUNT(*) FROM SISETUMST WHERE SCODE<>''"), "3");
    // The quote is doubled here because the path is inside an SQL literal.
    EXPECT_EQ(value("SELECT ROWNO FROM CHILD_DATALIST WHERE PASNAME='" + combined + "/X'''"), "3");
}

// A kill between the member's rename and its row: at the next start the member goes with its row.
TEST_F(GassanCtlTest, TheStartUpSettlementTakesBackAnAddingThatWasCutOff) {
    const std::string member = combined + "/003";
    struct Case {
        const char* name;
        bool folder;
        bool row;
    } cases[] = {{"folder without row", true, false}, {"folder and row", true, true}, {"only the intent", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of member 001 stands as a member folder left behind by the cut-off adding.
        if (c.folder)
            fs::copy(combined + "/001", member, fs::copy_options::recursive);
        if (c.row)
            exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME, GASSAN) VALUES (" +
                 std::to_string(combinedRec) + ", 3, 10000, '" + member + "', 10)");
        // The intent names the combined folder, the member path, the record and row 3, which is
        // what the settlement works from.
        bunsan::WriteAddIntent(combined, member, combinedRec, 3);
        // At start-up the settlement removes the member folder and its row, whichever of them
        // exist.
        DM->RecoverRestores();
        EXPECT_FALSE(fs::exists(member));
        EXPECT_EQ(memberRows(), "2");
        // The settlement must leave the existing members' data files in place.
        EXPECT_TRUE(fs::exists(combined + "/001/rarev.uvu"));
        EXPECT_TRUE(fs::exists(combined + "/002/rarev.uvu"));
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        // Each case must leave the data set usable and as it was before, so the next case starts
        // clean.
        ASSERT_TRUE(connect(0));
    }
}

} // namespace
} // namespace zr::testcat
