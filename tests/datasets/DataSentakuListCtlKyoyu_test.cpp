// Shared data sets fetched into their local working folders and stored back, on real folders under a
// fixture mount table and real catalogues, and the catalogue control as the data module reaches it.
// The data-set information object is a small stand-in that keeps the folder status files "vqacc.ini"
// and copies the database file and the status file by name.
#include "catalog_fixture.h"

#include "data/uAccFunction2Folder.h"
#include "data/uDataInfomationIntf.h"
#include "datasets/DataSentakuListCtlService.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/ini_file.h"
#include "platform/netdrive.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace zr::testcat {
namespace {

namespace fs = std::filesystem;

// Expected text of the state box when the shared data set or one of its fetched members has STATUS
// 10, which makes FakeShareInfo::GetKyoyuData return -1 before copying; the carriage return is
// part of the single message string compared whole.
const char* const kDamaged = "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
                             "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
// Expected message when the shared folder's SHARE_STATUS is 2 under another operator's code, in
// both the fetch and the store-back direction.
const char* const kInUse = "共有データは現在使用されています。";
// Expected message when the share can no longer be reached; its details are the shared-path
// heading and the path itself.
const char* const kUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                 "共有サーバー上のデータ領域が削除された可能性があります。";

// Reads the whole file as binary so tests can compare databases byte for byte; a file that cannot
// be opened yields an empty string.
std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- the folder status file, as the data-set information object keeps it -------------------------

IniFile statusFile(const std::string& Folder) { return IniFile(Folder + "/vqacc.ini"); }

// Rec is reset first, so a false return leaves a default record. A folder counts as a data set
// only when it holds rarev.uvu or vqacc.ini, so the empty "tmp" folder of combinedArea is not one.
// Missing keys read as STATUS 1 and SHARE_STATUS 1 with no operator; a folder holding only a
// database therefore reads as free.
bool readStatus(const std::string& Folder, TDataInfomationRec& Rec) {
    Rec = TDataInfomationRec{};
    if (!fs::exists(Folder + "/rarev.uvu") && !fs::exists(Folder + "/vqacc.ini"))
        return false;
    const IniFile ini = statusFile(Folder);
    Rec.STATUS = static_cast<byte>(ini.readInteger("DATASTS", "STATUS", 1));
    Rec.OPCODE = ini.readInteger("DATASTS", "OPCODE", 0);
    Rec.OPERATOR = ini.readString("DATASTS", "OPERATOR", "");
    Rec.SHARE_STATUS = static_cast<byte>(ini.readInteger("DATASTS", "SHARE_STATUS", 1));
    Rec.SHARE_OPCODE = ini.readInteger("DATASTS", "SHARE_OPCODE", 0);
    Rec.SHARE_OPERATOR = ini.readString("DATASTS", "SHARE_OPERATOR", "");
    Rec.UPDATE_LOCK = ini.readInteger("DATASTS", "UPDATE_LOCK", 0);
    Rec.READ_ONLY = ini.readInteger("DATASTS", "READ_ONLY", 0);
    Rec.DATALISTNAME = ini.readString("DATAINFO", "DATALISTNAME", "");
    Rec.CODE = ini.readString("DATAINFO", "CODE", "");
    Rec.DATAKBN = ini.readInteger("DATAINFO", "DATAKBN", 0);
    Rec.SHOUGOU = ini.readString("DATAINFO", "SHOUGOU", "");
    Rec.NENDO = ini.readInteger("DATAINFO", "NENDO", 0);
    Rec.KISHU = ini.readString("DATAINFO", "KISHU", "");
    Rec.KIMATU = ini.readString("DATAINFO", "KIMATU", "");
    Rec.GASSANKBN = static_cast<byte>(ini.readInteger("DATAINFO", "GASSANKBN", 0));
    // A data set without its own list name is listed under its trade name.
    if (Rec.DATALISTNAME.empty())
        Rec.DATALISTNAME = Rec.SHOUGOU;
    return true;
}

// STATUS or SHARE_STATUS with its operator keys: 1 removes them, any other value names the operator.
void writeMark(const std::string& Folder, const std::string& Prefix, std::int32_t Status) {
    // Example: writeMark(F, "SHARE_", 2) writes SHARE_STATUS=2, SHARE_OPCODE=SysDef.OpCode and
    // SHARE_OPERATOR=SysDef.OpName. writeMark(F, "", 1) writes STATUS=1 and deletes OPCODE and
    // OPERATOR, which is why key() then reads "-" for them.
    IniFile ini = statusFile(Folder);
    ini.writeInteger("DATASTS", Prefix + "STATUS", Status);
    if (Status == 1) {
        ini.deleteKey("DATASTS", Prefix + "OPCODE");
        ini.deleteKey("DATASTS", Prefix + "OPERATOR");
    } else {
        ini.writeInteger("DATASTS", Prefix + "OPCODE", SysDef.OpCode);
        ini.writeString("DATASTS", Prefix + "OPERATOR", SysDef.OpName);
    }
}

// The database file and the status file, by name; false when the database did not arrive.
bool copyDataSet(const std::string& From, const std::string& To) {
    // The error_code overloads keep failures from throwing. A failed database copy returns false
    // before the status file is touched, as when a folder stands at To/rarev.uvu. The status
    // file's own error is ignored, so a data set without vqacc.ini still copies successfully.
    std::error_code ec;
    fs::copy_file(From + "/rarev.uvu", To + "/rarev.uvu", fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    fs::copy_file(From + "/vqacc.ini", To + "/vqacc.ini", fs::copy_options::overwrite_existing, ec);
    return true;
}

// The data-set information object: the data module's record of the connected data set, and the copy of
// shared data in the file-status mode.
struct FakeShareInfo : IDataInfomation {
    // The Log lives in the test, not in the object, so each FakeShareInfo the maker builds records
    // into the same place. Each entry of gets and puts is (Shared, Local, Silent) as passed, and
    // places holds every SetDataPlaceKbn argument.
    struct Log {
        TDataInfomationRec connected;   // what GetDataInfoRec reads
        std::vector<byte> places;
        std::vector<std::tuple<std::string, std::string, std::int32_t>> gets, puts;
    };
    // Only a reference is kept, so the Log must outlive every object built on it.
    explicit FakeShareInfo(Log& l) : log(l) {}
    void SetDataPlaceKbn(byte Kbn) override { log.places.push_back(Kbn); }
    std::int32_t GetDataInfoRec(TDataInfomationRec& Rec) override {
        Rec = log.connected;
        // Always reports success with whatever record the test put in connected.
        return 1;
    }
    void WriteIniFile(const std::string&, const std::string&, const TDataInfomationRec&) override {
        // Fails the test if called, so passing tests show the code under test writes status only
        // through the share calls and StatusReader.
        ADD_FAILURE() << "unexpected WriteIniFile";
    }
    void WriteDataStatus(const std::string&, byte) override { ADD_FAILURE() << "unexpected WriteDataStatus"; }
    // The call is logged before anything can fail, so even refused fetches are counted. If the
    // working folder cannot be made, for example because a plain file holds its name, 0 comes back
    // before the shared marks are read or written. STATUS 10 refuses without copying. SHARE_STATUS
    // 2 refuses too, whoever holds the data set, but only after copying it without marks. A
    // missing shared folder gives 0.
    std::int32_t GetKyoyuData(const std::string& Shared, const std::string& Local, std::int32_t Silent) override {
        log.gets.emplace_back(Shared, Local, Silent);
        std::error_code ec;
        fs::create_directories(Local, ec);
        if (ec || !fs::is_directory(Local))
            return 0;
        TDataInfomationRec rec;
        readStatus(Shared, rec);
        if (rec.STATUS == 10)
            return -1;
        if (rec.SHARE_STATUS == 2) {
            copyDataSet(Shared, Local);
            return -1;
        }
        if (!fs::is_directory(Shared))
            return 0;
        // The shared STATUS is 7 only while copying and returns to 1 on both sides. Both sides
        // then get SHARE_STATUS 2 with this operator even when the copy failed. So the "1" that
        // FailedFetchLeavesOnlyItsOwnMarkBehind expects after a 0 comes from the code under test.
        writeMark(Shared, "", 7);
        const bool copied = copyDataSet(Shared, Local);
        writeMark(Local, "", 1);
        writeMark(Shared, "", 1);
        writeMark(Local, "SHARE_", 2);
        writeMark(Shared, "SHARE_", 2);
        return copied ? 1 : 0;
    }
    // Refuses only when the shared folder is out to a different operator code; a free folder, or
    // one this operator holds, is stored. Example: in RefusedStoreBackWritesNoRow, SHARE_STATUS
    // stays 2 from the fetch and SHARE_OPCODE becomes 100000011, so -1 comes back. The share marks
    // are cleared on both sides before copying. They are restored to 2 if the database does not
    // arrive, so the data set still reads as fetched.
    std::int32_t PutKyoyuData(const std::string& Shared, const std::string& Local, std::int32_t Silent) override {
        log.puts.emplace_back(Shared, Local, Silent);
        TDataInfomationRec rec;
        readStatus(Shared, rec);
        if (rec.SHARE_STATUS == 2 && rec.SHARE_OPCODE != SysDef.OpCode)
            return -1;   // taken out by another operator
        std::error_code ec;
        fs::create_directories(Shared, ec);
        writeMark(Shared, "SHARE_", 1);
        writeMark(Local, "SHARE_", 1);
        writeMark(Shared, "", 7);
        const bool copied = copyDataSet(Local, Shared);
        writeMark(Local, "", 1);
        writeMark(Shared, "", 1);
        if (!copied) {
            writeMark(Local, "SHARE_", 2);
            writeMark(Shared, "SHARE_", 2);
            return 0;
        }
        return 1;
    }
    Log& log;
};

// The information object as the selection screens use it: reads of the status files.
struct StatusReader : IDataSentakuInfo {
    // Only ReadDataInfo, WriteShareStatus and ClearDataInfoRec do work, and SetDataPlaceKbn does
    // nothing. Every other member fails the test, which checks that the selection code needs no
    // other call of this object.
    void SetDataPlaceKbn(byte) override {}
    bool ReadDataInfo(const std::string& Folder, TDataInfomationRec& Rec) override { return readStatus(Folder, Rec); }
    void WriteShareStatus(const std::string& Folder, std::int32_t Status) override {
        writeMark(Folder, "SHARE_", Status);
    }
    void ReadIniFile(const std::string&, const std::string&, TDataInfomationRec&) override { unexpected(); }
    void UpdateIniFile(const std::string&, const std::string&) override { unexpected(); }
    // The comma expression records the failure and still returns a value.
    std::int32_t GetDataInfoRecByPath(const std::string&, TDataInfomationRec&) override { return unexpected(), 0; }
    void ClearDataInfoRec(TDataInfomationRec& Rec) override { Rec = TDataInfomationRec{}; }
    void WriteDataStatus(const std::string&, std::int32_t) override { unexpected(); }
    void WriteIniFile(const std::string&, const std::string&, const TDataInfomationRec&) override { unexpected(); }
    void WriteIniValue(const std::string&, const std::string&, std::int32_t, const std::string&,
                       const std::string&) override {
        unexpected();
    }
    void WriteServerIniFile(const std::string&, const std::string&, const TDataInfomationRec&,
                            const std::vector<IniFile::KeyChange>&) override {
        unexpected();
    }
    bool UpdateDataInfomation(const std::string&, const std::string&, const TDataInfomationRec&) override {
        return unexpected(), false;
    }
    bool IsDataPasswordAuth(const std::string&) override { return unexpected(), false; }
    bool IsDataSiyouKengen(const std::string&) override { return unexpected(), false; }
    // ADD_FAILURE marks the test failed but lets the call return normally.
    static void unexpected() { ADD_FAILURE() << "unexpected call of the information object"; }
};

using Keys = std::vector<std::tuple<std::string, std::string, std::string>>;   // section, key, value

// Catalogue row 12 registers the shared area sv0001 of drive Z:; its local working folder is
// <data path>/0012.
class KyoyuTest : public SharedDriveTest {
protected:
    // If the base setup hit a fatal failure, the share root cannot be relied on, so no paths or
    // makers are set up.
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shared area lies under the share root of drive Z:, and the working folder is named
        // after catalogue row 12.
        shared = shareRoot + "/sv0001";
        local = sysDir + "/0012";
        // The maker is kept as a member so it lasts as long as the fixture. Each request builds a
        // new FakeShareInfo that records into info.
        infoMaker = std::make_unique<ScopedService<Maker<IDataInfomation>>>(
            makerFn<IDataInfomation>([this] { return std::make_unique<FakeShareInfo>(info); }));
        readerMaker = std::make_unique<ScopedService<Maker<IDataSentakuInfo>>>(
            makerOf<IDataSentakuInfo, StatusReader>());
        listMaker = std::make_unique<ScopedService<Maker<IDataSentakuListCtl>>>(
            makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
    }
    std::unique_ptr<ScopedService<Maker<IDataInfomation>>> infoMaker;
    std::unique_ptr<ScopedService<Maker<IDataSentakuInfo>>> readerMaker;
    std::unique_ptr<ScopedService<Maker<IDataSentakuListCtl>>> listMaker;

    // A data set in Folder: the database and status file of the built data set <data path>/From, with
    // these status keys changed.
    void dataSet(const std::string& Folder, const std::string& From, const Keys& keys = {}) {
        // Throws if the built data set From is missing. The given keys are written after the copy,
        // so they override the copied status file's values.
        fs::create_directories(Folder);
        fs::copy_file(sysDir + "/" + From + "/rarev.uvu", Folder + "/rarev.uvu", fs::copy_options::overwrite_existing);
        fs::copy_file(sysDir + "/" + From + "/vqacc.ini", Folder + "/vqacc.ini", fs::copy_options::overwrite_existing);
        IniFile ini = statusFile(Folder);
        for (const auto& [section, key, v] : keys)
            ini.writeString(section, key, v);
    }
    // A combined data set: the area with members 001 and 002 and a folder "tmp" without data.
    void combinedArea() {
        // The parent is listed as 共有合算 with GASSANKBN 1; members 001 and 002 come from the built
        // data sets 0002 and 0003. "tmp" holds neither file, so readStatus rejects it; a full
        // fetch therefore makes three GetKyoyuData calls.
        dataSet(shared, "0001", {{"DATAINFO", "DATALISTNAME", "共有合算"}, {"DATAINFO", "GASSANKBN", "1"}});
        dataSet(shared + "/001", "0002", {{"DATAINFO", "DATALISTNAME", "本店"}});
        fs::create_directories(shared + "/tmp");
        dataSet(shared + "/002", "0003", {{"DATAINFO", "DATALISTNAME", "支店"}});
    }
    // ENTTEXT is set to 共有 so a test can see whether a fetch renames the row from the data set's
    // own list name.
    void registerArea(int Gassan, int KyoyuLock) {
        exec("UPDATE DATALIST SET PASNAME='" + shared + "', NETDRIVE=1, GASSAN=" + std::to_string(Gassan) +
             ", KYOYULOCK=" + std::to_string(KyoyuLock) + ", ENTTEXT='共有' WHERE REC=12");
    }
    // "-" is the default so a missing key can be told apart from any written value.
    std::string key(const std::string& Folder, const std::string& Key) {
        return statusFile(Folder).readString("DATASTS", Key, "-");
    }
    // The row of the local working folder, as the wizard builds it.
    TDataSentakuRec rowOf(IDataSentakuListCtl& ctl) {
        TDataSentakuRec row;
        // EXPECT rather than ASSERT: the test goes on with whatever row the control filled.
        EXPECT_EQ(ctl.GetKyoyuDataListRecord(local, row), 1);
        return row;
    }
    std::unique_ptr<IDataSentakuListCtl> newService() {
        // The cast holds because listMaker installs TDataSentakuListCtlService. Pause is replaced
        // by a lambda that ignores its argument, so the service's calls to it have no effect.
        auto ctl = make<IDataSentakuListCtl>();
        ctl->SetConnectMode(0);
        ctl->SetDataPlaceRec(0);
        static_cast<TDataSentakuListCtlService&>(*ctl).Ctl().Pause = [](int) {};
        return ctl;
    }
    std::vector<std::string> operatorLines(const std::string& code, const std::string& name) {
        // The operator-code line is left out when code is empty, as in the damaged cases. Example:
        // operatorLines("11", "担当者B") gives eight lines, and an empty code gives seven.
        std::vector<std::string> lines{"【データフォルダ】", "　" + shared, "", "【オペレータ】"};
        if (!code.empty())
            lines.push_back("　" + code);
        for (const std::string& l : {std::string(), std::string("【オペレータ名】"), "　" + name})
            lines.push_back(l);
        return lines;
    }
    void expectStateBox(const std::string& message, const std::vector<std::string>& details) {
        // An ASSERT in this helper returns only from the helper. Only the last box is checked, so
        // earlier boxes of the same call are not compared.
        ASSERT_FALSE(ui->boxes().empty());
        const RecordedBox& box = ui->boxes().back();
        EXPECT_EQ(box.kind, BoxKind::MessageDialog);
        EXPECT_EQ(box.messageInfo.Caption, "選択データの状態");
        EXPECT_EQ(box.messageInfo.Kind, 1);
        EXPECT_EQ(box.messageInfo.Color, 255);
        EXPECT_EQ(box.messageInfo.Message, message);
        EXPECT_EQ(box.messageInfo.Details, details);
    }
    // The position of a sub-folder in the order the file system lists the area, from 1.
    std::int32_t listed(const std::string& name) {
        // A missing name yields names.size() + 1. Because ROWNO follows this listing order, which
        // the file system sets, the tests compute expected ROWNO values instead of writing 1 and
        // 2.
        std::vector<std::string> names;
        uAccFunction2::GetSubFolderList(shared, 1, names);
        return static_cast<std::int32_t>(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
    }

    FakeShareInfo::Log info;
    std::string shared, local;
};

TEST_F(KyoyuTest, FetchesAFreeCombinedDataSetWithItsMembers) {
    combinedArea();
    // Left from an earlier fetch: a member folder and its row.
    dataSet(local + "/099", "0004");
    // A row at ROWNO 5 for member 099 of an earlier fetch; the check of CHILD_DATALIST below
    // expects only 001 and 002 afterwards.
    exec("INSERT INTO CHILD_DATALIST (REC, ROWNO, GROUPID, PASNAME, GASSAN) VALUES (12, 5, 10000, '" + shared +
         "/099', 10)");
    registerArea(1, 0);
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    const TDataSentakuRec row = rowOf(*ctl);
    EXPECT_EQ(row.PASNAME, shared);
    EXPECT_EQ(row.LOCALPASNAME, local);

    // A silent fetch of a free data set returns 1 and shows no box.
    EXPECT_EQ(ctl->KyoyuDataDown(row, 1), 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(bytes(local + "/rarev.uvu"), bytes(sysDir + "/0001/rarev.uvu"));
    EXPECT_EQ(bytes(local + "/001/rarev.uvu"), bytes(sysDir + "/0002/rarev.uvu"));
    EXPECT_EQ(bytes(local + "/002/rarev.uvu"), bytes(sysDir + "/0003/rarev.uvu"));
    EXPECT_FALSE(fs::exists(local + "/tmp"));
    EXPECT_FALSE(fs::exists(local + "/099")) << "an old member's working folder goes";
    // Checks both sides of the parent and one side of each member: all are marked taken out by
    // this operator, with STATUS back to 1.
    for (const std::string& f : {shared, local, shared + "/001", local + "/002"}) {
        EXPECT_EQ(key(f, "SHARE_STATUS"), "2") << f;
        EXPECT_EQ(key(f, "SHARE_OPCODE"), "100000010") << f;
        EXPECT_EQ(key(f, "STATUS"), "1") << f;
    }

    // After the fetch the row is locked, and its ENTTEXT comes from the data set's DATALISTNAME
    // 共有合算, replacing 共有.
    EXPECT_EQ(value("SELECT KYOYULOCK || '|' || ENTTEXT || '|' || GASSAN || '|' || NETDRIVE FROM DATALIST "
                    "WHERE REC=12"),
              "1|共有合算|1|1");
    // Each member row carries its listing position, its shared path, its own list name, the lock
    // and GASSAN 10.
    EXPECT_EQ(rows("SELECT ROWNO, PASNAME, ENTTEXT, KYOYULOCK, GASSAN FROM CHILD_DATALIST WHERE REC=12 "
                   "ORDER BY PASNAME"),
              (std::vector<std::string>{std::to_string(listed("001")) + "|" + shared + "/001|本店|1|10",
                                        std::to_string(listed("002")) + "|" + shared + "/002|支店|1|10"}));
    EXPECT_EQ(value("SELECT ENTTEXT FROM SERVERDATALIST WHERE DRIVELETTER='Z' AND PASNAME='" + shared + "'"),
              "共有合算");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE DRIVELETTER='Z'"), "2");
    // Every SetDataPlaceKbn call passed 0; this also holds when there were no calls.
    EXPECT_EQ(info.places, (std::vector<byte>(info.places.size(), 0)));
    // One call for the parent and one for each member, starting with the parent and passing on the
    // caller's Silent of 1.
    ASSERT_EQ(info.gets.size(), 3u);
    EXPECT_EQ(info.gets[0], std::make_tuple(shared, local, 1));
}

// The area has neither database nor status file, yet it is still fetched. copyDataSet fails on the
// missing database, so 0 comes back, and the row keeps its name with KYOYULOCK 0.
TEST_F(KyoyuTest, FreeAreaWithoutInformationIsFetchedLikeADataSet) {
    fs::create_directories(shared);
    exec("UPDATE DATALIST SET PASNAME='" + shared + "', NETDRIVE=1, ENTTEXT='空き領域' WHERE REC=12");
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    EXPECT_EQ(ctl->KyoyuDataDown(rowOf(*ctl), 1), 0) << "the folder holds no database to copy";
    EXPECT_EQ(info.gets.size(), 1u) << "the read counted as done";
    EXPECT_EQ(key(shared, "SHARE_STATUS"), "1") << "the mark of the failed fetch is taken back";
    EXPECT_EQ(value("SELECT ENTTEXT || '|' || KYOYULOCK FROM DATALIST WHERE REC=12"), "空き領域|0");
}

// The damaged-member case uses gassan 1, so member 002 is fetched and refused. The taken-out case
// uses gassan 0, so no member is fetched. Its code shows as "11" while the file holds 100000011,
// and copied is true because GetKyoyuData copies the data set before refusing.
TEST_F(KyoyuTest, RefusedFetchesShowTheStateOfTheSharedDataSet) {
    struct Case {
        const char* name;
        int gassan;
        Keys parent, member;
        const char* message;
        std::string code, holder;
        bool copied;   // the data set was copied without marks
    };
    const Case cases[] = {
        {"damaged data set", 1, {{"DATASTS", "STATUS", "10"}}, {}, kDamaged, "", "", false},
        {"damaged member", 1, {}, {{"DATASTS", "STATUS", "10"}}, kDamaged, "", "", false},
        {"taken out by another operator", 0,
         {{"DATASTS", "SHARE_STATUS", "2"}, {"DATASTS", "SHARE_OPCODE", "100000011"},
          {"DATASTS", "SHARE_OPERATOR", "担当者B"}},
         {}, kInUse, "11", "担当者B", true},
    };
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty folders so no file of an earlier case remains. One answer is
        // queued for the state box.
        fs::remove_all(shared);
        fs::remove_all(local);
        dataSet(shared, "0001", c.parent);
        // The data set's GASSANKBN is made to match the row's GASSAN for this case.
        IniFile(shared + "/vqacc.ini").writeInteger("DATAINFO", "GASSANKBN", c.gassan);
        dataSet(shared + "/002", "0003", c.member);
        registerArea(c.gassan, 0);
        ui->clear();
        ui->answer(1);
        EXPECT_EQ(ctl->KyoyuDataDown(rowOf(*ctl), 1), -1);
        expectStateBox(c.message, operatorLines(c.code, c.holder));
        EXPECT_EQ(fs::exists(local + "/rarev.uvu"), c.copied);
        EXPECT_FALSE(fs::exists(local + "/002"));
        EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
        // Damaged cases must leave no operator code in the shared folder; the taken-out case must
        // leave the other operator's code.
        EXPECT_EQ(key(shared, "SHARE_OPCODE"), c.code.empty() ? "-" : "100000011") << "no mark of ours";
    }
}

TEST_F(KyoyuTest, UnreachableShareFetchesAndStoresNothing) {
    combinedArea();
    dataSet(local, "0004");   // a fetched copy that must not be stored into the empty mount folder
    // KyoyuLock 1 marks the row as already fetched, so the store-back can be tried too.
    registerArea(1, 1);
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    const TDataSentakuRec row = rowOf(*ctl);
    const std::string sharedBefore = bytes(shared + "/rarev.uvu");
    const auto catalogue = rows("SELECT * FROM DATALIST WHERE REC=12");
    // From here both directions must return 0 without reaching GetKyoyuData or PutKyoyuData.
    writeMounts(false);
    for (int silent : {1, 0}) {
        SCOPED_TRACE(silent);
        ui->clear();
        // Silent 0 queues two answers and expects two boxes, one per direction, the last being the
        // unreachable state box; silent 1 shows none.
        if (!silent)
            ui->answer(1).answer(1);
        EXPECT_EQ(ctl->KyoyuDataDown(row, silent), 0);
        EXPECT_EQ(ctl->KyoyuDataUp(row, silent), 0);
        EXPECT_EQ(ui->boxes().size(), silent ? 0u : 2u);
        if (!silent)
            expectStateBox(kUnreachable, {"【共有データパス】", shared});
        EXPECT_EQ(rows("SELECT * FROM DATALIST WHERE REC=12"), catalogue);
        EXPECT_EQ(value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=12"), "0");
        EXPECT_EQ(bytes(shared + "/rarev.uvu"), sharedBefore);
        EXPECT_EQ(bytes(local + "/rarev.uvu"), bytes(sysDir + "/0004/rarev.uvu"));
        EXPECT_TRUE(info.gets.empty());
        EXPECT_TRUE(info.puts.empty());
    }
}

// "copy failed": a folder stands at local/rarev.uvu, so the copy fails after GetKyoyuData marked
// the shared folder, and the test expects that mark removed. "taken out by another": a file holds
// the working folder's name, so GetKyoyuData returns 0 before reading the shared status. That
// gives 0 rather than -1, and the other operator's 2 and 100000011 stay.
TEST_F(KyoyuTest, FailedFetchLeavesOnlyItsOwnMarkBehind) {
    struct Case {
        const char* name;
        Keys parent;
        std::string shareStatus, shareOpcode;   // the shared folder's marks afterwards
    };
    const Case cases[] = {
        // The database cannot be copied into the working folder: our own mark is taken back.
        {"copy failed", {}, "1", "-"},
        // The working folder cannot be made: the mark of the operator who has it out stays.
        {"taken out by another", {{"DATASTS", "SHARE_STATUS", "2"}, {"DATASTS", "SHARE_OPCODE", "100000011"}}, "2",
         "100000011"},
    };
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove_all(local);
        dataSet(shared, "0001", c.parent);
        if (c.shareStatus == "1")
            fs::create_directories(local + "/rarev.uvu");   // a folder where the database should go
        else
            std::ofstream(local) << "a file where the working folder should be";
        registerArea(0, 0);
        EXPECT_EQ(ctl->KyoyuDataDown(rowOf(*ctl), 1), 0);
        EXPECT_EQ(key(shared, "SHARE_STATUS"), c.shareStatus);
        EXPECT_EQ(key(shared, "SHARE_OPCODE"), c.shareOpcode);
        EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
    }
}

// A combined data set fetched, worked on (its database and member 001 changed), with a stale member
// folder 003 left in the shared area.
class KyoyuStoreTest : public KyoyuTest {
protected:
    // The fetch must succeed; an ASSERT here returns only from this helper. "worked on" is
    // appended to the parent and member 001 so stored copies can be found by content. 003 is
    // created after the fetch, so no member row stands for it.
    void fetchAndChange(IDataSentakuListCtl& ctl) {
        combinedArea();
        registerArea(1, 0);
        ASSERT_EQ(ctl.KyoyuDataDown(rowOf(ctl), 1), 1);
        for (const std::string& f : {local + "/rarev.uvu", local + "/001/rarev.uvu"})
            std::ofstream(f, std::ios::binary | std::ios::app) << "worked on";
        dataSet(shared + "/003", "0004");
    }
};

TEST_F(KyoyuStoreTest, StoreBackClearsTheLockAndDropsStaleMemberFolders) {
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    fetchAndChange(*ctl);
    // A member folder without a row whose working folder is still here.
    dataSet(shared + "/004", "0004");
    dataSet(local + "/004", "0004");
    EXPECT_EQ(ctl->KyoyuDataUp(rowOf(*ctl), 1), 1);
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_TRUE(fs::exists(shared + "/004/rarev.uvu")) << "its working folder still has it";
    EXPECT_EQ(bytes(shared + "/rarev.uvu"), bytes(local + "/rarev.uvu"));
    EXPECT_EQ(bytes(shared + "/001/rarev.uvu"), bytes(local + "/001/rarev.uvu"));
    EXPECT_NE(bytes(shared + "/001/rarev.uvu").find("worked on"), std::string::npos);
    EXPECT_TRUE(fs::exists(shared + "/002/rarev.uvu"));
    EXPECT_FALSE(fs::exists(shared + "/003")) << "no member stands for it";
    EXPECT_TRUE(fs::exists(shared + "/tmp")) << "not a data-set folder";
    EXPECT_TRUE(fs::exists(local + "/rarev.uvu")) << "the working copy stays";
    // Every share mark is cleared, and no operator code is left on either side.
    for (const std::string& f : {shared, local, shared + "/001", shared + "/002"}) {
        EXPECT_EQ(key(f, "SHARE_STATUS"), "1") << f;
        EXPECT_EQ(key(f, "SHARE_OPCODE"), "-") << f;
    }
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
    EXPECT_EQ(rows("SELECT KYOYULOCK FROM CHILD_DATALIST WHERE REC=12"), (std::vector<std::string>{"0", "0"}));
}

TEST_F(KyoyuStoreTest, AMemberNotStoredKeepsTheDataSetFetched) {
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    fetchAndChange(*ctl);
    const std::string member2 = bytes(local + "/002/rarev.uvu");
    // Member 002 cannot arrive: a folder stands where its database goes.
    fs::remove(shared + "/002/rarev.uvu");
    fs::create_directories(shared + "/002/rarev.uvu");
    EXPECT_EQ(ctl->KyoyuDataUp(rowOf(*ctl), 1), 0);
    // The parent stays locked, and only member 002 keeps its lock.
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "1") << "still fetched";
    EXPECT_EQ(rows("SELECT PASNAME || '|' || KYOYULOCK FROM CHILD_DATALIST WHERE REC=12 ORDER BY PASNAME"),
              (std::vector<std::string>{shared + "/001|0", shared + "/002|1"}));
    EXPECT_EQ(bytes(shared + "/001/rarev.uvu"), bytes(local + "/001/rarev.uvu")) << "the other member was stored";
    EXPECT_TRUE(fs::exists(shared + "/003/rarev.uvu")) << "nothing is deleted before every member is back";
    EXPECT_EQ(bytes(local + "/002/rarev.uvu"), member2);
    EXPECT_EQ(key(local + "/002", "SHARE_STATUS"), "2");

    // Once the member can arrive, storing again finishes the job.
    fs::remove_all(shared + "/002/rarev.uvu");
    EXPECT_EQ(ctl->KyoyuDataUp(rowOf(*ctl), 1), 1);
    EXPECT_EQ(bytes(shared + "/002/rarev.uvu"), member2);
    EXPECT_EQ(value("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
    EXPECT_FALSE(fs::exists(shared + "/003"));
}

TEST_F(KyoyuStoreTest, RefusedStoreBackWritesNoRow) {
    ASSERT_TRUE(connect(0));
    auto ctl = newService();
    fetchAndChange(*ctl);
    // Meanwhile another operator has the shared data set out.
    IniFile ini = statusFile(shared);
    ini.writeInteger("DATASTS", "SHARE_OPCODE", 100000011);
    ini.writeString("DATASTS", "SHARE_OPERATOR", "担当者B");
    const std::string sharedBefore = bytes(shared + "/rarev.uvu");
    const auto catalogue = rows("SELECT * FROM DATALIST WHERE REC=12");
    const auto members = rows("SELECT * FROM CHILD_DATALIST WHERE REC=12 ORDER BY ROWNO");
    ui->answer(1);
    EXPECT_EQ(ctl->KyoyuDataUp(rowOf(*ctl), 0), -1);
    expectStateBox(kInUse, operatorLines("11", "担当者B"));
    EXPECT_EQ(rows("SELECT * FROM DATALIST WHERE REC=12"), catalogue);
    EXPECT_EQ(rows("SELECT * FROM CHILD_DATALIST WHERE REC=12 ORDER BY ROWNO"), members);
    EXPECT_EQ(bytes(shared + "/rarev.uvu"), sharedBefore);
    EXPECT_TRUE(fs::exists(shared + "/003"));
    // Exactly one PutKyoyuData call: the service stops after the parent's refusal, so no member is
    // stored.
    ASSERT_EQ(info.puts.size(), 1u);
    EXPECT_EQ(std::get<2>(info.puts[0]), 0) << "the caller's Silent is passed on";
}

// ---- the catalogue control as the data module reaches it -------------------------------------------

TEST_F(CatalogTest, DataModuleReleaseUpdatesTheCatalogueRowThroughTheInstalledControl) {
    // These values are what GetDataInfoRec hands to the data module on release.
    FakeShareInfo::Log info;
    info.connected.SHOUGOU = "改名商事";
    info.connected.CODE = "X9";
    info.connected.NENDO = 7;
    info.connected.KISHU = "2025/04/01";
    info.connected.KIMATU = "2026/03/31";
    info.connected.DATAKBN = 2;
    info.connected.VerMajor = 12;
    info.connected.VERSION2 = "12.0";
    ScopedService<Maker<IDataInfomation>> infoMaker(
        makerFn<IDataInfomation>([&] { return std::make_unique<FakeShareInfo>(info); }));
    ScopedService<Maker<IDataSentakuListCtl>> listMaker(makerOf<IDataSentakuListCtl, TDataSentakuListCtlService>());
    RunMode = 0;
    ASSERT_TRUE(connect(0));
    // A snapshot of every other row, to show that the release changes only row 2.
    const auto others = rows("SELECT * FROM DATALIST WHERE REC<>2 ORDER BY REC");
    const std::string folder = sysDir + "/0002";
    ASSERT_TRUE(dm->fnAccDatConnected("", folder, 0));
    EXPECT_TRUE(dm->AccDatDisconnect(folder, 0, 1));
    // Row 2 takes the data set's name, code, year, type and version, but its ENTTEXT remains the
    // catalogue's 旧版商事.
    EXPECT_EQ(value("SELECT SHOUGOU || '|' || DATACODE || '|' || NENDO || '|' || DATATYPE || '|' || VER_MAJOR || '|' "
                    "|| VER_TEXT || '|' || ENTTEXT FROM DATALIST WHERE REC=2"),
              "改名商事|X9|7|2|12|12.0|旧版商事")
        << "the data set's information, the catalogue's own name";
    // The period dates are compared only by year.
    EXPECT_EQ(value("SELECT EXTRACT(YEAR FROM KISHU) || '|' || EXTRACT(YEAR FROM KIMATU) FROM DATALIST WHERE REC=2"),
              "2025|2026");
    EXPECT_EQ(rows("SELECT * FROM DATALIST WHERE REC<>2 ORDER BY REC"), others);
}

} // namespace
} // namespace zr::testcat
