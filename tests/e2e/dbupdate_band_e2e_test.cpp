// The update dialog as a new user meets it on data sets part-way through their history, through the form
// host: each band of steps listed with its titles, a clicked row's description, the agreement ticked by
// Space and the run started by F12, every row marked done and the tables the band makes afterwards; and
// a run that stops at a missing script file, after which the data set is as it was before the run.
#include "common/build_dirs.h"
#include "e2e/dbupdate_walk.h"
#include "e2e/e2e_screen.h"
#include "e2e/e2e_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <regex>
#include <sstream>

namespace zr::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The root the walks of this file share, its data sets built at the oldest data-set version, with the
// installation's script files beside its program folder. Each walk brings its data set to the version it
// starts from through the same dialog, so that walks run one after another share the steps before them.
enum BandSet { kCorporation = 1, kRealEstate = 2, kMedical = 3 };

const std::string& bandBase() {
    static const std::string& base = [] () -> const std::string& {
        const std::string& made =
            builtRootOnce("bands", {"--sets", "dump,realestate,medical377", "--sets-at", "0.1.0"});
        if (!fs::exists(made + "/sql")) {
            EXPECT_TRUE(installLayout(made, {"scripts"}));
        }
        return made;
    }();
    return base;
}

// The lines of a query on a database of the root.
std::vector<std::string> rowsOf(const std::string& database, const std::string& sql) {
    return lines(QByteArray::fromStdString(isql(database, sql)));
}

// The journal lines in the columns the oldest data set has (read from its schema), as a count and a sum
// of one hash per line.
std::string journalFingerprint(const std::string& dataDb) {
    std::ifstream in(ZR_SOURCE_DIR + "/schema/baseline/rarev-0.1.0.sql");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t from = text.find("CREATE TABLE SIWAKE (");
    const std::size_t to = text.find(");", from);
    EXPECT_NE(from, std::string::npos);
    std::istringstream body(text.substr(from, to - from));
    std::string line, joined;
    std::getline(body, line);
    const std::regex column(R"(^\s+([A-Z0-9_]+) [A-Z].*)");
    for (std::smatch m; std::getline(body, line);)
        if (std::regex_match(line, m, column) && m[1] != "PRIMARY" && m[1] != "CONSTRAINT")
            joined += (joined.empty() ? "" : " || '|' || ") + ("COALESCE(" + m[1].str() + " || '', '-')");
    const std::vector<std::string> out =
        rowsOf(dataDb, "SELECT COUNT(*) || ' ' || COALESCE(SUM(HASH(" + joined + ")), 0) FROM SIWAKE;");
    return out.size() == 1 ? out[0] : "unreadable";
}

// The data set brought to `version` through the dialog when it is older; nothing when it is there.
void reach(const test::TempFolder& tmp, const UpdateRoot& set, const std::string& version) {
    if (dataSetVersion(set.dataDb) == version)
        return;
    const UpdateWalk walk = walkUpdate(tmp.path(), bandBase(), set.folder, version);
    ASSERT_EQ(walk.printed, (std::vector<std::string>{"result=1 version=" + version})) << "on the way to " << version;
}

// The versions of the rows.
std::vector<std::string> versionsOf(const std::vector<std::string>& rows) {
    std::vector<std::string> v;
    for (const std::string& row : rows)
        v.push_back(row.substr(0, row.find('|')));
    return v;
}

// The row of `version`, without its status.
std::string rowOf(const std::vector<std::string>& rows, const std::string& version) {
    for (const std::string& row : rows)
        if (row.rfind(version + "|", 0) == 0)
            return row.substr(0, row.rfind('|'));
    return "no row " + version;
}

// The script folder taken away (and put back afterwards) for the length of a walk.
class ScriptsAway {
public:
    ScriptsAway(const std::string& base, bool away) : sql_(base + "/sql"), away_(base + "/sql-away") {
        if (away)
            fs::rename(sql_, away_, ec_);
        taken_ = away && !ec_;
    }
    ~ScriptsAway() {
        std::error_code ec;
        if (taken_)
            fs::rename(away_, sql_, ec);
    }
    bool taken() const { return taken_; }

private:
    std::string sql_, away_;
    std::error_code ec_;
    bool taken_ = false;
};

// The metadata objects of a database, counted: a restored database has as many as before the run.
const char* const kObjectCount = "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS) || ' ' || (SELECT COUNT(*) FROM "
                                 "RDB$PROCEDURES) || ' ' || (SELECT COUNT(*) FROM RDB$TRIGGERS) FROM RDB$DATABASE;";

// One walk and what it must show: the versions listed and each row's "状況" afterwards, titles of some
// rows, the row clicked and the description it shows, the host's result line, the one box of the run
// (a text it holds; none when empty), the data set's version and state afterwards.
struct Band {
    const char* name;
    BandSet set;
    const char* from;
    const char* to;
    bool scriptsAway;
    std::vector<std::string> versions;
    std::vector<std::string> marks;    // one for every row; a single one for all rows
    std::vector<std::string> titled;   // "Ver.|説明"
    std::string clicked;               // the version of the row clicked ("" none)
    std::string description;           // the pane's text for it, lines separated by "\n"
    std::string printed;
    std::string box;
    std::string endsAt;
    std::string afterSql;              // a query on the data set afterwards ("" the object count of before)
    std::vector<std::string> after;
};

// A failing case is named by its walk.
void PrintTo(const Band& band, std::ostream* out) { *out << band.name; }

class DbUpdateBandE2E : public ::testing::TestWithParam<Band> {
protected:
    void SetUp() override { ASSERT_FALSE(display().empty()); }
    test::TempFolder tmp;
};

TEST_P(DbUpdateBandE2E, BandListedRunByKeysAndMarked) {
    const Band& band = GetParam();
    const UpdateRoot set = dataSetOfRow(bandBase(), band.set);
    ASSERT_FALSE(set.folder.empty());
    ASSERT_NO_FATAL_FAILURE(reach(tmp, set, band.from));
    const std::string journal = journalFingerprint(set.dataDb);
    const std::vector<std::string> objects = rowsOf(set.dataDb, kObjectCount);

    UpdateWalkPlan plan;
    plan.pictureName = band.name;
    if (!band.clicked.empty()) {
        const auto at = std::find(band.versions.begin(), band.versions.end(), band.clicked);
        ASSERT_NE(at, band.versions.end());
        plan.clickRow = static_cast<int>(at - band.versions.begin());
    }
    const auto started = std::chrono::steady_clock::now();
    UpdateWalk walk;
    {
        const ScriptsAway away(bandBase(), band.scriptsAway);
        ASSERT_EQ(away.taken(), band.scriptsAway);
        walk = walkUpdate(tmp.path(), bandBase(), set.folder, band.to, plan);
    }
    std::printf("[ walk     ] %s: %s -> %s in %lld s\n", band.name, band.from, band.to,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::steady_clock::now() - started).count()));

    EXPECT_EQ(walk.printed, std::vector<std::string>{band.printed});
    EXPECT_EQ(versionsOf(walk.rows), band.versions);
    std::vector<std::string> marks;
    for (const std::string& row : walk.rows)
        marks.push_back(row.substr(row.rfind('|') + 1));
    EXPECT_EQ(marks, band.marks.size() == 1 ? std::vector<std::string>(band.versions.size(), band.marks[0]) : band.marks);
    for (const std::string& titled : band.titled)
        EXPECT_EQ(rowOf(walk.rows, titled.substr(0, titled.find('|'))), titled);
    if (!band.clicked.empty()) {
        EXPECT_EQ(walk.description, band.description);
    }
    if (band.box.empty()) {
        EXPECT_EQ(walk.boxes, std::vector<std::string>{});
    } else {
        ASSERT_EQ(walk.boxes.size(), 1u);
        EXPECT_NE(walk.boxes[0].find(band.box), std::string::npos) << walk.boxes[0];
    }
    EXPECT_EQ(dataSetVersion(set.dataDb), band.endsAt);
    EXPECT_EQ(catalogueVersionOfRow(set.sysDb, band.set), band.endsAt);
    if (band.afterSql.empty()) {
        EXPECT_EQ(rowsOf(set.dataDb, kObjectCount), objects) << "the data set is not as before the run";
    } else {
        EXPECT_EQ(rowsOf(set.dataDb, band.afterSql), band.after);
    }
    EXPECT_EQ(journalFingerprint(set.dataDb), journal) << "the journal lines changed in their old columns";
    EXPECT_FALSE(fs::exists(set.root + "/temp/dataup.fbk"));
    EXPECT_FALSE(fs::exists(set.root + "/temp/dataup.run"));
}

// In this order the corporation's walks follow one another; the last walk takes it further on.
const Band kBands[] = {
    {"prior_year_repair", kCorporation, "0.2.2", "1.0.2", false,
     {"0.3.0", "0.3.1", "0.3.2", "0.3.3", "0.3.4", "0.4.0", "0.4.1", "1.0.0", "1.0.1", "1.0.2"},
     {"完了"},
     {"1.0.2|コンバートデータの減価償却資産の修復 他"},
     "1.0.2",
     "１）コンバートデータの減価償却資産を修復します。\\n２）前期末残高が正しいか評価し、異常があった場合は修復します。",
     "result=1 version=1.0.2", "", "1.0.2",
     "SELECT (SELECT COUNT(*) FROM KANSA_ITEM) || ' ' || (SELECT COUNT(*) FROM OPINF) FROM RDB$DATABASE;",
     {"12 0"}},
    {"total_names", kRealEstate, "1.0.2", "1.0.5", false,
     {"1.0.3", "1.0.5"},
     {"完了"},
     {"1.0.3|本・支店管理データの予算または過年度残高を調整 他", "1.0.5|合計残高試算表の集計項目名称の変更機能を追加"},
     "", "",
     "result=1 version=1.0.5", "", "1.0.5",
     "SELECT COUNT(*) FROM ACCTOTALNAME;",
     {"24"}},
    {"cash_book_ids", kCorporation, "1.0.5", "2.0.4", false,
     {"2.0.0", "2.0.4"},
     {"完了"},
     {"2.0.0|コルベル財務１０のデータ形式に変換", "2.0.4|出納帳スペシャル機能の追加"},
     "", "",
     "result=1 version=2.0.4", "", "2.0.4",
     "SELECT REC || '|' || COALESCE(HOLDER, 'null') || '|' || COALESCE(PASWORD, 'null') FROM TUSIN_ID;",
     {"1||"}},
    {"file_steps_to_704", kMedical, "2.0.4", "7.0.4", false,
     {"3.0.0", "3.0.1", "3.0.3", "3.0.4", "3.0.6", "3.0.7", "4.0.0", "4.0.2", "5.0.0", "5.0.2", "5.0.5", "6.0.0",
      "6.1.0", "6.1.3", "7.0.0", "7.0.2", "7.0.3", "7.0.4"},
     {"完了"},
     {"3.0.0|コルベル財務１１のデータ形式に変換", "7.0.4|消費税・特定課税仕入れ に対応"},
     "", "",
     "result=1 version=7.0.4", "", "7.0.4",
     "SELECT DATATYPE FROM ACCDEF1;",
     {"3"}},
    // A second data set at 7.0.2 while the script files are missing: the run stops at 7.0.3, the box
    // says the update failed, and the restore leaves the data set as the run found it.
    {"missing_script_files", kCorporation, "7.0.2", "7.0.4", true,
     {"7.0.3", "7.0.4"},
     {"ﾌｧｲﾙ不足", ""},
     {"7.0.4|消費税・特定課税仕入れ に対応"},
     "", "",
     "result=4 version=7.0.2", "会計データの更新に失敗しました。", "7.0.2",
     "", {}},
};

INSTANTIATE_TEST_SUITE_P(Bands, DbUpdateBandE2E, ::testing::ValuesIn(kBands),
                         [](const ::testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zr::e2e
