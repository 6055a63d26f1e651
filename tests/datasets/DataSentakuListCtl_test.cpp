// The catalogue control on catalogues made by the data-root builder: row records, reading with every
// sort key, the shared drive's copy rebuilt from folders, row maintenance (also through the test server
// in client/server mode) and the error rule.
#include "catalog_fixture.h"

#include "common/one_box.h"
#include "data/uAccFunction2.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/netdrive.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// Collects the REC of each row in list order, so a whole reading can be checked against one
// expected sequence.
std::vector<std::int32_t> recsOf(const TDataSentakuRecArray& list) {
    std::vector<std::int32_t> out;
    for (const TDataSentakuRec& r : list)
        out.push_back(r.REC);
    return out;
}

// Builds an inclusive run that counts up when from <= to and down otherwise: range(5, 8) gives
// 5,6,7,8, range(8, 5) gives 8,7,6,5 and range(3, 3) gives just 3.
std::vector<std::int32_t> range(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> out;
    // from and to never change, so the step stays +1 or -1 for the whole loop and the loop stops
    // right after pushing to.
    for (std::int32_t i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        out.push_back(i);
    return out;
}

// a is taken by value so a caller can pass a braced list such as {1, 4, 3, 2} and get the joined
// vector back.
std::vector<std::int32_t> cat(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- records ----------------------------------------------------------------------------------

TEST(DataLockName, NamesOfEveryState) {
    // Codes 0 and 1 share the dash, and both 11 and -1 expect the unknown-state name, so a code
    // outside the named ones falls back to that name.
    const std::pair<int, const char*> cases[] = {{0, "－"}, {1, "－"}, {2, "使用中"}, {3, "データロック中"},
                                                 {4, "保存中"}, {5, "復元中"}, {6, "コピー中"}, {7, "貼り付け中"},
                                                 {8, "削除中"}, {9, "新規作成中"}, {10, "破損"}, {11, "状態不明"},
                                                 {-1, "状態不明"}};
    for (const auto& [status, name] : cases)
        EXPECT_EQ(GetDataLockName(status), name) << status;
}

// The control reads the system database version when it is built, so SysDef is set before each new
// control.
TEST_F(CatalogTest, VersionDecidesCloudAndReadOnly) {
    struct Case { int major, minor1, minor2; byte cloud, readOnly; };
    // By these cases 11.0.0 and 10.9.9 give neither flag, 11.0.1 gives cloud only and every 12.x
    // case gives both.
    const Case cases[] = {{11, 0, 0, 0, 0}, {11, 0, 1, 1, 0}, {12, 0, 0, 1, 1}, {12, 1, 0, 1, 1}, {10, 9, 9, 0, 0}};
    for (const Case& c : cases) {
        SysDef.SysDbMajor = c.major;
        SysDef.SysDbMinor1 = c.minor1;
        SysDef.SysDbMinor2 = c.minor2;
        // Built inside the loop, after the version fields are set, because the flags are fixed at
        // construction.
        TDataSentakuListCtl ctl;
        EXPECT_EQ(ctl.HasCloud, c.cloud) << c.major << "." << c.minor1 << "." << c.minor2;
        EXPECT_EQ(ctl.HasReadOnly, c.readOnly) << c.major << "." << c.minor1 << "." << c.minor2;
    }
}

TEST_F(CatalogTest, OldCatalogueWithoutTheColumnsReads) {
    // Row 1 is marked cloud and read-only before the columns go, so a reader that still picked
    // those values up would show 1 instead of the expected 0.
    exec("UPDATE DATALIST SET CLOUD=1, READ_ONLY=1 WHERE REC=1");
    exec("ALTER TABLE DATALIST DROP CLOUD, DROP READ_ONLY");
    exec("ALTER TABLE CHILD_DATALIST DROP CLOUD, DROP READ_ONLY");
    // Major 11 with the fixture's minors is the version the control below is built under, while
    // the catalogue has no READ_ONLY column.
    SysDef.SysDbMajor = 11;
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    ctl->Execute(1, false);   // an unscripted error box would fail the test
    ASSERT_EQ(ctl->DataCount, 120);
    EXPECT_EQ(ctl->DataList[0].CLOUD, 0);
    EXPECT_EQ(ctl->DataList[0].READ_ONLY, 0);
    TDataListRec row;
    // A row made with an empty folder and REC set is read with mode 0, which looks the row up by
    // record number; mode 1 elsewhere looks it up by folder.
    ctl->InitDataListRec(row, "");
    row.REC = 1;
    ctl->GetDataListRecord(0, row, 1);
    EXPECT_EQ(row.ENTTEXT, "デモ株式会社");
    row.SHOUGOU = "改名株式会社";
    // The write still succeeds without the dropped columns, and the result is checked in the table
    // itself.
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, false, true));
    EXPECT_EQ(value("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "改名株式会社");
}

TEST_F(CatalogTest, DataPlaceOnlyOutsideStandAlone) {
    // In stand-alone mode (newCtl(0)) the data place stays 0 and the table stays DATALIST.
    auto sa = newCtl(0);
    sa->SetDataPlaceRec(5);
    EXPECT_EQ(sa->DataPlaceRec, 0);
    EXPECT_EQ(sa->TableName, "DATALIST");
    // Under mode 1 a nonzero place switches to DATALIST_EX, and setting 0 switches back to
    // DATALIST.
    auto cs = newCtl(1);
    cs->SetDataPlaceRec(5);
    EXPECT_EQ(cs->DataPlaceRec, 5);
    EXPECT_EQ(cs->TableName, "DATALIST_EX");
    cs->SetDataPlaceRec(0);
    EXPECT_EQ(cs->TableName, "DATALIST");
}

TEST_F(CatalogTest, LocalWorkingFolders) {
    auto ctl = newCtl(0);
    TDataListRec row;
    // The trailing slash is dropped for the working folder, and a fresh row takes group 10000 and
    // year 1.
    ctl->InitDataListRec(row, "/srv/kaikei/0003/");
    EXPECT_EQ(row.LOCALPASNAME, "/srv/kaikei/0003") << "a local row works in its own folder";
    EXPECT_EQ(row.GROUPID, 10000);
    EXPECT_EQ(row.NENDO, 1);
    row.REC = 7;
    row.NETDRIVE = 1;
    row.GASSAN = 1;
    // A network row works in a folder under sysDir named by its REC in four digits: REC 7 gives
    // sysDir/0007, whatever the share folder itself is called.
    row.PASNAME = "/mnt/z/zuvudizizav/sv0007";
    EXPECT_EQ(ctl->GetLocalWorkPath(row), sysDir + "/0007");
    // A member row (GASSAN 10) keeps the last part of its share path below that folder, so
    // .../sv0007/003 gives sysDir/0007/003.
    row.GASSAN = 10;
    row.PASNAME = "/mnt/z/zuvudizizav/sv0007/003";
    EXPECT_EQ(ctl->GetLocalWorkPath(row), sysDir + "/0007/003");
    row.GASSAN = 16;   // not a main-row kind
    // Kind 16 with the same share path still gives the member-style folder.
    EXPECT_EQ(ctl->GetLocalWorkPath(row), sysDir + "/0007/003");
    // An empty share path gives an empty working folder.
    row.PASNAME.clear();
    EXPECT_EQ(ctl->GetLocalWorkPath(row), "");
}

// SetDataInfoRec copies a data set's information block onto a catalogue row and derives lock,
// name, dates and folders from it.
TEST_F(CatalogTest, RowFromDataSetInformation) {
    auto ctl = newCtl(0);
    TDataInfomationRec info;
    info.STATUS = 3;
    info.OPCODE = 100000011;
    info.SHARE_STATUS = 2;
    // SHARE_STATUS 2 with this operator's own code gives KYOYULOCK 1; the second pass uses another
    // operator's code and gets 0.
    info.SHARE_OPCODE = SysDef.OpCode;
    info.DATALISTNAME = "";
    info.SHOUGOU = "共有商事";
    info.CODE = "K01";
    info.NENDO = 5;
    info.KISHU = "2024/04/01";
    // The unparseable end date is checked to come out as 0, while the valid start date becomes a
    // positive day number.
    info.KIMATU = "bad";
    info.VerMajor = 12;
    info.VERSION2 = "12.0.0";
    info.GASSANKBN = 1;
    info.READ_ONLY = 1;
    TDataListRec row;
    // With share path /mnt/z/sv0002/002 and REC 2, PASNAME stays as given and the working folder
    // becomes sysDir/0002/002.
    ctl->InitDataListRec(row, "/mnt/z/sv0002/002");
    row.REC = 2;
    row.ROWNO = 2;
    row.NETDRIVE = 1;
    ctl->SetDataInfoRec(info, row);
    EXPECT_EQ(row.GASSAN, 10) << "a member row whatever the information says";
    EXPECT_EQ(row.DATALOCK, 11);
    EXPECT_EQ(row.KYOYULOCK, 1);
    EXPECT_EQ(row.ENTTEXT, "共有商事");
    EXPECT_EQ(row.DISPNAME, "共有商事");
    EXPECT_GT(row.KISHU, 0);
    EXPECT_EQ(row.KIMATU, 0) << "an unreadable date is 0";
    EXPECT_EQ(row.READ_ONLY, 1);
    EXPECT_EQ(row.PASNAME, "/mnt/z/sv0002/002");
    EXPECT_EQ(row.LOCALPASNAME, sysDir + "/0002/002");

    // The second pass gives the free-area name, which a shared (NETDRIVE 1) row replaces with the
    // company name.
    info.DATALISTNAME = KyoyuFreeAreaName;
    info.SHARE_OPCODE = 100000011;
    row.KYOYULOCK = 0;
    ctl->SetDataInfoRec(info, row);
    EXPECT_EQ(row.ENTTEXT, "共有商事") << "a free-area name on a shared row gives the company name";
    EXPECT_EQ(row.KYOYULOCK, 0) << "taken out by another operator";
    // With NETDRIVE 0 the free-area name is kept as the display text.
    row.NETDRIVE = 0;
    ctl->SetDataInfoRec(info, row);
    EXPECT_EQ(row.ENTTEXT, KyoyuFreeAreaName);
}

TEST(ChildEntries, NumberingAndDeleting) {
    TDataSentakuRec row;
    for (const char* n : {"本店", "支店A", "支店B"}) {
        TDataListRec m;
        m.ENTTEXT = n;
        row.CHILDLIST.push_back(m);
    }
    // The count is kept apart from the list, so it is set by hand to match the three entries
    // pushed above.
    row.CHILDCNT = 3;
    // Each DISPNAME gets its 1-based position in two digits and a space: index 0 gives "01 本店",
    // index 2 "03 支店B".
    TDataSentakuListCtl::NumberChildNames(row);
    EXPECT_EQ(row.CHILDLIST[0].DISPNAME, "01 本店");
    EXPECT_EQ(row.CHILDLIST[2].DISPNAME, "03 支店B");
    // Deleting index 0 shifts the others up and lowers the count.
    TDataSentakuListCtl::DeleteChildEntry(row, 0);
    ASSERT_EQ(row.CHILDCNT, 2);
    EXPECT_EQ(row.CHILDLIST[0].ENTTEXT, "支店A");
    TDataSentakuListCtl::DeleteChildEntry(row, 5);   // outside: the count still drops, the list follows
    EXPECT_EQ(row.CHILDCNT, 1);
    EXPECT_EQ(row.CHILDLIST.size(), 1u);
    TDataSentakuListCtl::DeleteChildEntry(row, 0);
    // A delete on a row whose count is already 0 leaves the count at 0 and the list empty.
    TDataSentakuListCtl::DeleteChildEntry(row, 0);
    EXPECT_EQ(row.CHILDCNT, 0);
    EXPECT_TRUE(row.CHILDLIST.empty());
}

// ---- reading ----------------------------------------------------------------------------------

TEST_F(CatalogTest, ExecuteSortKeysRegisteredBeforeUnused) {
    exec("UPDATE DATALIST SET NENDO=3 WHERE REC=1");
    // Rows 3 and 4 share year 2 and row 1 has year 3; these values feed the orders expected below.
    exec("UPDATE DATALIST SET NENDO=2 WHERE REC IN (3,4)");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    // Slots 5 to 120 are empty; under every key but 1 they follow the four registered rows in REC
    // order, reversed for a descending read.
    const auto slotsUp = range(5, 120), slotsDown = range(120, 5);
    struct Case { byte key; bool desc; std::vector<std::int32_t> want; };
    // Key 1 orders all 120 slots by REC alone, empty ones included; for keys 2 and 3 each one's
    // ascending order equals the other's descending order.
    const Case cases[] = {
        {1, false, range(1, 120)},
        {1, true, range(120, 1)},
        {2, false, cat({1, 4, 3, 2}, slotsUp)},   // CP932 order: デモ株式会社, デモ商店, 医療法人デモ会, 旧版商事
        {2, true, cat({2, 3, 4, 1}, slotsDown)},
        {3, false, cat({2, 3, 4, 1}, slotsUp)},
        {3, true, cat({1, 4, 3, 2}, slotsDown)},
        {4, false, cat({2, 4, 1, 3}, slotsUp)},
        {4, true, cat({3, 1, 4, 2}, slotsDown)},
        {5, false, cat({1, 2, 3, 4}, slotsUp)},
        {5, true, cat({4, 3, 2, 1}, slotsDown)},
        {6, false, cat({2, 1, 3, 4}, slotsUp)},
        {6, true, cat({4, 3, 1, 2}, slotsDown)},
        {7, false, cat({1, 2, 3, 4}, slotsUp)},
        {7, true, cat({4, 3, 2, 1}, slotsDown)},
    };
    for (const Case& c : cases) {
        // The same control is reused, so each Execute is shown to replace the previous list, with
        // DataCount staying 120.
        ctl->Execute(c.key, c.desc);
        EXPECT_EQ(recsOf(ctl->DataList), c.want) << "key " << int(c.key) << (c.desc ? " descending" : "");
        EXPECT_EQ(ctl->DataCount, 120);
    }
    // Read again by key 1 so index 0 is REC 1 and index 119 is REC 120.
    ctl->Execute(1, false);
    const TDataSentakuRec& first = ctl->DataList[0];
    EXPECT_EQ(first.ENTTEXT, "デモ株式会社");
    EXPECT_EQ(first.DISPNAME, "デモ株式会社");
    // A stand-alone row's share folder and working folder are the same folder, sysDir/0001.
    EXPECT_EQ(first.PASNAME, sysDir + "/0001");
    EXPECT_EQ(first.LOCALPASNAME, sysDir + "/0001");
    EXPECT_EQ(first.VER_MAJOR, 12);
    EXPECT_EQ(first.DATACODE, "D001");
    // The period joins the start and end dates with " ～ ".
    EXPECT_EQ(first.KIKAN, "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(ctl->DataList[119].ENTTEXT, "");
    // An empty slot still gets its folder from its REC: 120 gives sysDir/0120.
    EXPECT_EQ(ctl->DataList[119].PASNAME, sysDir + "/0120");
}

TEST_F(CatalogTest, ExecuteAttachesMembersToTheirEntries) {
    const std::string parent = sysDir + "/0003";
    exec("UPDATE DATALIST SET GASSAN=1 WHERE REC=3");
    // ROWNO 2 is inserted before ROWNO 1, yet the list below has ROWNO 1 first, so members come
    // back ordered by ROWNO.
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, GASSAN) VALUES (3, 2, 10000, '支店', '" +
         parent + "/002', 10)");
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, GASSAN) VALUES (3, 1, 10000, '本店', '" +
         parent + "/001', 10)");
    // This member belongs to group 20000; with the operator in group 10000 it is left out, giving
    // ChildCount 2 and no members on REC 4.
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, ENTTEXT, PASNAME, GASSAN) VALUES (4, 1, 20000, '他', '" +
         sysDir + "/0004/001', 10)");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    ctl->Execute(2, false);
    EXPECT_EQ(ctl->ChildCount, 2) << "only the operator's group";
    for (const TDataSentakuRec& r : ctl->DataList) {
        if (r.REC != 3) {
            EXPECT_EQ(r.CHILDCNT, 0) << r.REC;
            continue;
        }
        ASSERT_EQ(r.CHILDCNT, 2);
        EXPECT_EQ(r.CHILDLIST[0].PASNAME, parent + "/001");
        EXPECT_EQ(r.CHILDLIST[0].ROWNO, 1);
        EXPECT_EQ(r.CHILDLIST[1].ENTTEXT, "支店");
        EXPECT_EQ(r.CHILDLIST[1].GASSAN, 10);
    }

    TDataSentakuRec row;
    ctl->InitDataListRec(row, "");
    row.REC = 3;
    ctl->GetDataListRecord(0, row, 1);
    // Fills CHILDLIST on the row whose main record was just read by REC.
    ctl->GetDataListChildRecord(row, true);
    ASSERT_EQ(row.CHILDCNT, 2);
    EXPECT_EQ(row.CHILDLIST[1].PASNAME, parent + "/002");
}

TEST_F(CatalogTest, ServerListSwitchesTheReaders) {
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    // With ServerList 0 nothing is read from the shared drive's copy.
    ctl->ServerExecute(0, "/mnt/z/zuvudizizav", 1, false);
    EXPECT_EQ(ctl->DataCount, 0) << "ServerList 0: no copy is read";
    // With ServerList 1 the plain Execute gives an empty list, so the flag decides which reader
    // fills DataList.
    ctl->ServerList = 1;
    ctl->Execute(1, false);
    EXPECT_EQ(ctl->DataCount, 0);
    EXPECT_TRUE(ctl->DataList.empty());
}

// ---- the shared drive's copy ------------------------------------------------------------------------

TEST_F(SharedDriveTest, RebuildFromFoldersReplacesOnlyThatDrive) {
    // Two members under sv0001, a bare sv0002, and two backup-named folders, one at the top and
    // one among sv0001's members, which are to be skipped.
    area("sv0001/001");
    area("sv0001/002");
    area("sv0002");
    area("ZUVUDIZIZAV_BACKUP/x");
    area("sv0001/brovanezaimu_backup");
    // Drive Z has stale rows, one of them a member, and drive Y has one row; the rebuild for Z
    // must touch only the Z rows.
    exec("INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, ENTTEXT, PASNAME) VALUES (10000, 'Z', 1, '古い', '/old')");
    exec("INSERT INTO CHILD_SERVERDATALIST (GROUPID, DRIVELETTER, REC, ROWNO, PASNAME) VALUES (10000, 'Z', 1, 1, '/old/1')");
    exec("INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, ENTTEXT, PASNAME) VALUES (10000, 'Y', 1, '別', '/y/sv0001')");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    ctl->ServerList = 1;
    // A first argument of 1 scans the folders under the root; 0, used in the next tests, reads the
    // stored rows instead.
    ctl->ServerExecute(1, shareRoot, 1, false);

    // Each rebuilt row is a free area with no REC, an empty period and the network flag set.
    ASSERT_EQ(ctl->DataCount, 2);
    std::vector<std::string> areas;
    for (const TDataSentakuRec& r : ctl->DataList) {
        areas.push_back(r.PASNAME);
        EXPECT_EQ(r.ENTTEXT, KyoyuFreeAreaName);
        EXPECT_EQ(r.NETDRIVE, 1);
        EXPECT_EQ(r.KIKAN, "～");
        EXPECT_EQ(r.REC, 0);
        EXPECT_EQ(r.CHILDCNT, r.PASNAME == shareRoot + "/sv0001" ? 2 : 0) << r.PASNAME;
    }
    // Sorted before comparing, since the test does not fix the order of the folder scan.
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<std::string>{shareRoot + "/sv0001", shareRoot + "/sv0002"}));
    ASSERT_EQ(ctl->ChildCount, 2) << "backup folders are skipped among members too";
    std::vector<std::string> members{ctl->ChildList[0].PASNAME, ctl->ChildList[1].PASNAME};
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{shareRoot + "/sv0001/001", shareRoot + "/sv0001/002"}));
    EXPECT_EQ(ctl->ChildList[0].GASSAN, 10);

    // Only drive Y's row is left in the stored copy and no members remain there, while the rebuilt
    // rows are in DataList.
    EXPECT_EQ(rows("SELECT DRIVELETTER, PASNAME FROM SERVERDATALIST ORDER BY DRIVELETTER"),
              (std::vector<std::string>{"Y|/y/sv0001"}));
    EXPECT_TRUE(rows("SELECT PASNAME FROM CHILD_SERVERDATALIST").empty());
}

TEST_F(SharedDriveTest, OnlyBackupFoldersGiveNoRows) {
    // The two names differ in letter case from the ones above and are still skipped, so a root
    // holding only these gives no rows.
    area("ZUVUDIZIZAV_BACKUP");
    area("BroVaneZaimu_Backup");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    ctl->ServerList = 1;
    ctl->ServerExecute(1, shareRoot, 2, true);
    EXPECT_EQ(ctl->DataCount, 0);
}

TEST_F(SharedDriveTest, AreaRowsWrittenReadBackAndNamed) {
    area("sv0001/001");
    area("sv0003");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    std::string name;
    // sv0001 exists on disk yet is offered, so the new name goes by the copy's rows; with rows for
    // sv0003 and sv0001 stored it becomes sv0004.
    ctl->GetNewServerFolderName(shareRoot, 1, name);
    EXPECT_EQ(name, "sv0001") << "no area yet";

    TDataListRec a;
    ctl->InitDataListRec(a, shareRoot + "/sv0003");
    a.NETDRIVE = 1;
    a.ENTTEXT = "共有株式会社";
    a.SHOUGOU = "共有株式会社";
    a.KISHU = 45383;   // 2024-04-01
    a.KIMATU = 45747;
    a.DATALOCK = 11;
    // Writing with the name flag set inserts a new row; the first in this drive's copy takes REC 1
    // and the next takes 2.
    EXPECT_TRUE(ctl->UpdateServerDataListRecord(a, true, true));
    EXPECT_EQ(a.REC, 1);
    TDataListRec b;
    ctl->InitDataListRec(b, shareRoot + "/sv0001");
    b.NETDRIVE = 1;
    b.GASSAN = 1;
    b.ENTTEXT = KyoyuFreeAreaName;
    EXPECT_TRUE(ctl->UpdateServerDataListRecord(b, true, true));
    EXPECT_EQ(b.REC, 2);
    TDataListRec m;
    ctl->InitDataListRec(m, shareRoot + "/sv0001/001");
    m.NETDRIVE = 1;
    m.GASSAN = 10;
    m.ROWNO = 1;
    m.ENTTEXT = "本店";
    // The member takes the REC of the area row for its parent folder sv0001, which is 2.
    EXPECT_TRUE(ctl->UpdateServerDataListChildRecord(m, true, true));
    EXPECT_EQ(m.REC, 2) << "the member joins its area";
    TDataListRec orphan = m;
    orphan.PASNAME = shareRoot + "/sv0009/001";
    // The parent sv0009 has no area row, so the call returns true but writes nothing.
    EXPECT_TRUE(ctl->UpdateServerDataListChildRecord(orphan, true, true));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST"), "1") << "a member without its area is not written";

    // A rewrite without names keeps the stored names.
    a.ENTTEXT = "別名";
    EXPECT_TRUE(ctl->UpdateServerDataListRecord(a, false, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=1"), "共有株式会社");

    ctl->GetNewServerFolderName(shareRoot, 1, name);
    EXPECT_EQ(name, "sv0004");

    ctl->ServerList = 1;
    // Reads the stored rows back.
    ctl->ServerExecute(0, shareRoot, 1, true);
    ASSERT_EQ(ctl->DataCount, 2);
    EXPECT_EQ(ctl->DataList[0].PASNAME, shareRoot + "/sv0001") << "any other key: by folder, ascending";
    EXPECT_EQ(ctl->DataList[0].CHILDCNT, 1);
    EXPECT_EQ(ctl->DataList[1].ENTTEXT, "共有株式会社");
    EXPECT_EQ(ctl->DataList[1].NETDRIVE, 1);
    // The named area's working folder comes from its REC 1: sysDir/0001.
    EXPECT_EQ(ctl->DataList[1].LOCALPASNAME, sysDir + "/0001");
    ctl->ServerExecute(0, shareRoot, 2, false);
    ASSERT_EQ(ctl->DataCount, 2);
    EXPECT_EQ(ctl->DataList[0].ENTTEXT, "共有株式会社") << "named areas before free ones";

    // An area whose folder holds no data set leaves the copy; a vanished folder writes nothing.
    a.KISHU = a.KIMATU = 0;
    a.ENTTEXT = "消えた";
    EXPECT_TRUE(ctl->UpdateServerDataListRecord(a, true, true));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SERVERDATALIST WHERE REC=1"), "0");
    // A vanished folder writes nothing to the copy but still carries the lock to the catalogue.
    exec("UPDATE DATALIST SET PASNAME='" + shareRoot + "/sv0001', NETDRIVE=1 WHERE REC=12");
    fs::remove_all(shareRoot + "/sv0001");
    b.DATALOCK = 11;
    b.KISHU = 45383;
    b.ENTTEXT = "書かない";
    EXPECT_TRUE(ctl->UpdateServerDataListRecord(b, true, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST WHERE REC=2"), KyoyuFreeAreaName);
    EXPECT_EQ(value("SELECT DATALOCK FROM DATALIST WHERE REC=12"), "11");

    std::string local;
    // The share folder is matched to catalogue row 12; kind 10 keeps /002 below sysDir/0012, kind
    // 1 gives the row's own folder and an unregistered folder gives an empty string.
    ctl->GetKyoyuLocalPath(shareRoot + "/sv0001/002", 10, local);
    EXPECT_EQ(local, sysDir + "/0012/002");
    ctl->GetKyoyuLocalPath(shareRoot + "/sv0001", 1, local);
    EXPECT_EQ(local, sysDir + "/0012");
    ctl->GetKyoyuLocalPath(shareRoot + "/sv0077", 1, local);
    EXPECT_EQ(local, "");
}

TEST_F(SharedDriveTest, MemberRowsOfAFolderMatchedAsText) {
    // Folders whose names hold a quote and a percent sign, and neighbours a pattern would also match.
    const std::string own = shareRoot + "/o'k%";
    const std::string others[] = {shareRoot + "/o'kX", shareRoot + "/o'k%x", shareRoot + "/o'k%_"};
    ASSERT_TRUE(connect(0));
    int rec = 1;
    // Each folder gets one area row and one member row through bound parameters, so the quote in
    // the names needs no escaping.
    for (const std::string& f : {own, others[0], others[1], others[2]}) {
        fb::Transaction t(dm->IBDatabaseDEF);
        t.start();
        fb::Statement q(dm->IBDatabaseDEF, t);
        q.setSql("INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, PASNAME) VALUES (10000, 'Z', :REC, :P)");
        q.setInteger("REC", rec);
        q.setString("P", f);
        q.execute();
        q.setSql("INSERT INTO CHILD_SERVERDATALIST (GROUPID, DRIVELETTER, REC, ROWNO, PASNAME) VALUES (10000, 'Z', :REC, 1, :P)");
        q.setInteger("REC", rec);
        q.setString("P", f + "/001");
        q.execute();
        t.commit();
        ++rec;
    }
    auto ctl = newCtl(0);
    TDataListRec row;
    ctl->InitDataListRec(row, own);
    // No stored area has REC 30, and only own's member is deleted, so the members to delete are
    // chosen by matching the parent folder as plain text.
    row.REC = 30;
    row.NETDRIVE = 1;
    row.GASSAN = 1;
    EXPECT_TRUE(ctl->DeleteDataListChildRecord(row, true));
    EXPECT_EQ(rows("SELECT PASNAME FROM CHILD_SERVERDATALIST ORDER BY REC"),
              (std::vector<std::string>{others[0] + "/001", others[1] + "/001", others[2] + "/001"}));
}

TEST_F(SharedDriveTest, LocalWorkingFolderToSharedFolder) {
    const std::string area = shareRoot + "/sv0005";
    fs::create_directories(area + "/002");
    // Row 12 becomes a shared, locked row on sv0005, so the working folder sysDir/0012 and its
    // members belong to it.
    exec("UPDATE DATALIST SET PASNAME='" + area + "', NETDRIVE=1, KYOYULOCK=1, GASSAN=1, ENTTEXT='共有' WHERE REC=12");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    struct Case { std::string local, share; std::int32_t net, lock; };
    const Case cases[] = {
        {sysDir + "/0012/002", area + "/002", 1, 1},   // a member's working folder
        {sysDir + "/0012", area, 1, 1},
        {sysDir + "/0003", sysDir + "/0003", 0, 0},    // registered itself: unchanged
        {area + "/002", area + "/002", 0, 0},          // on the network drive: unchanged
    };
    for (const Case& c : cases) {
        // Sentinels show that the outputs are set on every call, even when the path comes back
        // unchanged.
        std::string share = "x";
        std::int32_t net = -1, lock = -1;
        EXPECT_TRUE(ctl->ConvLocalPathToSharePath(c.local, share, net, lock)) << c.local;
        EXPECT_EQ(share, c.share) << c.local;
        EXPECT_EQ(net, c.net) << c.local;
        EXPECT_EQ(lock, c.lock) << c.local;
    }
    std::string share;
    std::int32_t net = 0, lock = 0;
    // A path of a single full-width space returns false.
    EXPECT_FALSE(ctl->ConvLocalPathToSharePath("　", share, net, lock));

    TDataSentakuRec row;
    // Returns 1 and fills the row when the working folder belongs to a shared catalogue row.
    EXPECT_EQ(ctl->GetKyoyuDataListRecord(sysDir + "/0012", row), 1);
    EXPECT_EQ(row.REC, 12);
    EXPECT_EQ(row.PASNAME, area);
    EXPECT_EQ(row.ENTTEXT, "共有");
    EXPECT_EQ(row.LOCALPASNAME, sysDir + "/0012");
    // An unknown folder returns 0 and resets the row rather than leaving the previous result in
    // it.
    EXPECT_EQ(ctl->GetKyoyuDataListRecord(root + "/elsewhere", row), 0);
    EXPECT_EQ(row.REC, 0);
    EXPECT_EQ(row.PASNAME, "");
}

// ---- row maintenance --------------------------------------------------------------------------------

TEST_F(CatalogTest, StandAloneRowWritesAndChecks) {
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    TDataListRec row;
    ctl->InitDataListRec(row, sysDir + "/0002");
    // Mode 1 finds the row by folder: sysDir/0002 gives REC 2.
    ctl->GetDataListRecord(1, row, 1);
    EXPECT_EQ(row.REC, 2);
    EXPECT_EQ(row.ENTTEXT, "旧版商事");
    EXPECT_EQ(ctl->GetDataRecNo(sysDir + "/0002"), 2);
    EXPECT_EQ(ctl->GetRecByPath(sysDir + "/0004"), 4);
    EXPECT_EQ(ctl->GetRecByPath(sysDir + "/9999"), 0);
    EXPECT_TRUE(ctl->IsDataPathToroku(sysDir + "/0002"));
    EXPECT_FALSE(ctl->IsDataPathToroku(sysDir + "/0200"));
    // With slots 1 to 120 taken, the next folder number is 121.
    EXPECT_EQ(ctl->GetDataFolderName(1), 121);

    EXPECT_TRUE(ctl->InsertDataListRecord(row, true)) << "stand-alone: nothing to insert";
    row.ENTTEXT = "新名称";
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, false, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "新名称");

    // Emptying a slot also drops its members.
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME) VALUES (2, 1, 10000, '" + sysDir + "/0002/001')");
    // Clearing the name and both dates empties the slot, which also deletes CHILD_DATALIST rows
    // for REC 2.
    row.SHOUGOU.clear();
    row.KISHU = row.KIMATU = 0;
    EXPECT_TRUE(ctl->UpdateDataListRecord(row, false, true));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=2"), "0");

    TDataListRec none;
    // A folder of a full-width and an ASCII space counts as blank and the write is refused; the
    // next case has a folder but REC 0 and is refused too.
    ctl->InitDataListRec(none, "　 ");
    none.REC = 2;
    EXPECT_FALSE(ctl->UpdateDataListRecord(none, false, true)) << "a blank folder";
    none.PASNAME = sysDir + "/0002";
    none.REC = 0;
    EXPECT_FALSE(ctl->UpdateDataListRecord(none, false, true)) << "no record number";

    // A member row is inserted, then updated, in CHILD_DATALIST.
    TDataListRec m;
    ctl->InitDataListRec(m, sysDir + "/0003/001");
    m.REC = 3;
    m.ROWNO = 1;
    m.GASSAN = 10;
    m.ENTTEXT = "本店";
    // The first call inserts member (3, 1); the second updates the same ROWNO, leaving one row.
    EXPECT_TRUE(ctl->UpdateDataListRecord(m, false, true));
    m.ENTTEXT = "本社";
    EXPECT_TRUE(ctl->UpdateDataListRecord(m, false, true));
    EXPECT_EQ(rows("SELECT ROWNO, ENTTEXT FROM CHILD_DATALIST WHERE REC=3"), (std::vector<std::string>{"1|本社"}));
    TDataListRec back;
    ctl->InitDataListRec(back, "");
    back.REC = 3;
    back.ROWNO = 1;
    back.GASSAN = 10;
    // Mode 0 with ROWNO 1 and kind 10 reads the member row back.
    ctl->GetDataListRecord(0, back, 1);
    EXPECT_EQ(back.ENTTEXT, "本社");
    EXPECT_TRUE(ctl->DeleteDataListRecord(m, true));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=3"), "0");
}

TEST_F(CatalogTest, LocalWorkingFolderOfASharedRowLeadsToItsFolder) {
    exec("UPDATE DATALIST SET PASNAME='/mnt/z/zuvudizizav/sv0005', NETDRIVE=1, KYOYULOCK=1 WHERE REC=12");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    TDataListRec row;
    ctl->InitDataListRec(row, sysDir + "/0012");
    // The working folder leads to catalogue row 12 and fills its share folder.
    ASSERT_TRUE(ctl->GetLocalPathToData(sysDir + "/0012", row));
    EXPECT_EQ(row.PASNAME, "/mnt/z/zuvudizizav/sv0005");
    ctl->InitDataListRec(row, sysDir + "/0012");
    // A mode-1 lookup by working folder also finds REC 12 while DATALIST holds the share path.
    ctl->GetDataListRecord(1, row, 1);
    EXPECT_EQ(row.REC, 12);
    EXPECT_EQ(row.LOCALPASNAME, sysDir + "/0012");
}

TEST_F(CatalogTest, WriterErrorsReportedOrPassedOn) {
    // The CHECK constraint makes the database refuse ENTTEXT 'ERR', giving a reliable write
    // failure.
    exec("ALTER TABLE DATALIST ADD CONSTRAINT CHK_TEST_NAME CHECK (ENTTEXT<>'ERR')");
    ASSERT_TRUE(connect(0));
    auto ctl = newCtl(0);
    TDataListRec row;
    ctl->InitDataListRec(row, sysDir + "/0001");
    ctl->GetDataListRecord(1, row, 1);
    ASSERT_EQ(row.REC, 1);
    row.ENTTEXT = "ERR";   // refused by the database
    // Scripts the reply to the one error box expected.
    ui->answer(1);
    EXPECT_FALSE(ctl->UpdateDataListRecord(row, false, true));
    // With the last flag true the writer shows one box, returns false and logs its method name to
    // ErrFbAccess.log in the log folder.
    ASSERT_TRUE(IsOneBox(*ui, {.textContains = "データリストの更新に失敗しました。"}));
    std::ifstream log(SysDef.LogFolder + "/ErrFbAccess.log", std::ios::binary);
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("TDataSentakuListCtl.UpdateDataListRecord"), std::string::npos);

    // With the flag false it throws fb::FbError without another box.
    EXPECT_THROW(ctl->UpdateDataListRecord(row, false, false), fb::FbError);
    EXPECT_EQ(ui->boxes().size(), 1u) << "no box when the caller handles the error";
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "デモ株式会社");
    EXPECT_FALSE(dm->IBTransactionDEF.active()) << "the writer rolled back what it started";
}

// ---- client/server ------------------------------------------------------------------------------

TEST_F(CatalogTest, ClientServerInsertAndRenumberKeepTheKey) {
    // Another group's extra row holds 121: a per-group number would collide with it.
    exec("INSERT INTO USERGROUP (GROUPID, GROUPNAME) VALUES (20000, '別グループ')");
    exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, PASNAME) VALUES (121, 20000, '他', '/other/0121')");
    exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, PASNAME) VALUES (124, 10000, '追加一', '/extra/a')");
    exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, PASNAME) VALUES (130, 10000, '追加二', '/extra/b')");
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME) VALUES (130, 1, 10000, '/extra/b/001')");
    // When client/server mode cannot be set up the test ends here without failing.
    if (!connect(1))
        return;
    auto ctl = newCtl(1);
    // Numbers above 120 are closed up over the whole table: 121 stays with group 20000, 124 and
    // 130 become 122 and 123, and 130's member moves to 123.
    ctl->RenumberExtraRecs();
    EXPECT_EQ(rows("SELECT REC, GROUPID, PASNAME FROM DATALIST WHERE REC>120 ORDER BY REC"),
              (std::vector<std::string>{"121|20000|/other/0121", "122|10000|/extra/a", "123|10000|/extra/b"}));
    EXPECT_EQ(value("SELECT REC FROM CHILD_DATALIST WHERE PASNAME='/extra/b/001'"), "123");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DATALIST WHERE REC<=120"), "120") << "slots stay";

    TDataListRec row;
    ctl->InitDataListRec(row, "/extra/c");
    row.ENTTEXT = "新規";
    // The new row takes the table's highest REC plus one: 123 + 1 = 124.
    ASSERT_TRUE(ctl->InsertDataListRecord(row, true));
    EXPECT_EQ(row.REC, 124) << "highest number of the table plus one";
    EXPECT_EQ(value("SELECT GROUPID || '|' || ENTTEXT FROM DATALIST WHERE REC=124"), "10000|新規");

    // A slot whose row now holds another folder is not overwritten.
    TDataListRec stale;
    ctl->InitDataListRec(stale, "/somewhere/else");
    stale.REC = 124;
    stale.ENTTEXT = "上書き";
    // The stored folder of REC 124 differs, so the call returns true but changes nothing.
    EXPECT_TRUE(ctl->UpdateDataListRecord(stale, false, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=124"), "新規");
    ctl->InitDataListRec(stale, "/EXTRA/C");   // the folder compared upper-cased
    stale.REC = 124;
    stale.ENTTEXT = "更新";
    EXPECT_TRUE(ctl->UpdateDataListRecord(stale, false, true));
    EXPECT_EQ(value("SELECT ENTTEXT FROM DATALIST WHERE REC=124"), "更新");

    // Deleting by folder never takes a fixed slot.
    exec("INSERT INTO DATALIST (REC, GROUPID, ENTTEXT, PASNAME) VALUES (125, 10000, '重複', '" + sysDir + "/0005')");
    TDataListRec slot;
    ctl->InitDataListRec(slot, sysDir + "/0005");
    // Both REC 5 and extra row 125 hold this folder; only 125 is deleted and slot 5 stays.
    EXPECT_TRUE(ctl->DeleteDataListRecord(slot, true));
    EXPECT_EQ(rows("SELECT REC FROM DATALIST WHERE PASNAME='" + sysDir + "/0005'"), (std::vector<std::string>{"5"}));
    // The renumbered extra row is found by its folder under its new number.
    EXPECT_EQ(ctl->GetDataRecNo("/extra/a"), 122);
}

} // namespace
} // namespace zr::testcat
