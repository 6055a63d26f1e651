// Schedule rows computed by hand from the schedule rules; every column not listed must be empty.
#include "data/uAccDateCmp.h"
#include "export/ExportFormat.h"
#include "export/hj19.h"
#include "memory_source.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <map>

using namespace zr;
using zr::test::d;
using zr::test::MemoryAssetSource;
using zr::test::yen;

namespace {

// A fiscal year 2023-04-01 .. 2024-03-31 entered from its first month: 12 business-year months.
TScheduleContext fy2023() {
    // With KaisiMonths 0 and KimatuMonths 11 the rows below expect 0550 to be 12. The 2006 context
    // later, with KaisiMonths 3, expects 9. Both match KimatuMonths − KaisiMonths + 1. SDAI_HASUU1
    // is the setting the lump-sum footer test varies, and 1 is the mode that the HasuuCase table
    // shows rounding halves away from zero.
    TScheduleContext c;
    c.KISHU = d(2023, 4, 1);
    c.KIMATU = d(2024, 3, 31);
    c.KaisiMonths = 0;
    c.KimatuMonths = 11;
    c.SDAI_HASUU1 = 1;
    return c;
}

using Expected = std::map<std::string, std::string>;

// Checks one row of a group by column suffix, the text after the last underscore of each column
// name, so callers list only the columns they care about. ASSERT_LT returns from this function at
// once when the row is missing, so At is never reached with a row out of range.
void expectRow(const THojinZeiGenka19DataMake& make, int group, std::size_t row, const Expected& expected) {
    const auto& names = make.ColumnNames(group);
    ASSERT_LT(row, make.Rows(group).Count());
    std::map<std::string, std::string> seen;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // A name without an underscore gives npos, and npos + 1 wraps to 0, so the whole name
        // becomes the suffix.
        const std::string suffix = names[k].substr(names[k].rfind('_') + 1);
        const std::string value(make.Rows(group).At(row, k));
        auto it = expected.find(suffix);
        // Any column the expectation leaves out must hold the empty string, so a stray value fails
        // here and the message names the full column.
        EXPECT_EQ(value, it == expected.end() ? "" : it->second) << names[k];
        seen[suffix] = value;
    }
    // The first loop only visits columns that exist. This pass fails for an expected suffix that
    // names no column, such as a mistyped one.
    for (const auto& [suffix, value] : expected)
        EXPECT_TRUE(seen.count(suffix)) << "no column " << suffix;
}

class ScheduleRows : public ::testing::Test {
protected:
    void SetUp() override { uAccDateCmp::SetDefaultGengo(); }
    // Each test gets a fresh source. Tests that change src.rows construct a new maker for each
    // check instead of reusing the old one.
    MemoryAssetSource src;
};

// A GSHOUHOU 1 row for MakeTeigaku, acquired 2019-05-01, which the expectations show as 令和 1. Its
// sums recur in the row: 1300 is MATUMISYOUKIN 7,700,000, 1400 is 460,000, and 1600 is their total
// 8,160,000.
TKsSisanRow teigakuNew() {
    TKsSisanRow r;
    r.REC = 1;
    r.KANRI = "A001";
    r.KNAME = "建物";
    r.MEISYOU = "本社ビル";
    r.GSHOUHOU = 1;
    r.SYUTODATE = d(2019, 5, 1);
    r.SYOUKIKANSTR = 1;
    r.SYOUKIKANEND = 12;
    r.TAIYOUYY = 22;
    r.SYUTOKIN = yen(10000000);
    r.KISOKIN = yen(10000000);
    r.SYOURITU = yen(0.046);
    r.FUTUSYOUKIN = yen(460000);
    r.SYOUKINKEI = yen(460000);
    r.MATUMISYOUKIN = yen(7700000);
    return r;
}

// Fixed 16-byte name fields count each kanji or kana as two bytes, so 建物 takes 4 bytes and twelve
// blanks pad it.
const std::string Name16Building = "建物            ";    // 4 bytes + 12 blanks
const std::string Name16Head = "本社ビル        ";        // 8 bytes + 8 blanks

} // namespace

TEST_F(ScheduleRows, StraightLineNewRule) {
    src.rows = {teigakuNew()};
    THojinZeiGenka19DataMake make(src, fy2023());
    make.MakeTeigaku();
    expectRow(make, 1, 0,
              {{"ZOKUSEI", "2"}, {"0100", Name16Building}, {"0300", Name16Head},
               {"0410", "令和"}, {"0420", "1"}, {"0430", "5"}, {"0440", "1"},
               {"0510", "令和"}, {"0520", "1"}, {"0530", "5"}, {"0540", "12"}, {"0550", "12"},
               {"0600", "22"}, {"0700", "10000000"}, {"0900", "10000000"}, {"1000", "7700000"},
               {"1300", "7700000"}, {"1400", "460000"}, {"1600", "8160000"}, {"2500", "10000000"},
               {"2600", "0.046"}, {"2700", "460000"}, {"2900", "460000"}, {"3000", "460000"},
               {"3400", "460000"}, {"3500", "460000"}});
    // expectRow cannot notice a column added or dropped, so the count and the first name pin the
    // group's layout.
    EXPECT_EQ(make.ColumnNames(1).size(), 61u);
    EXPECT_EQ(make.ColumnNames(1).front(), "TEIGAKU_MEISAI_19_ZOKUSEI");
    EXPECT_EQ(make.ResultCode, 1);
}

TEST_F(ScheduleRows, StraightLineOldRuleInAndOutOfTheFiveYearPhase) {
    // Cost 1,000,000: ten percent 100,000, five percent 50,000.
    TKsSisanRow r = teigakuNew();
    // Acquired in 1998, the row is expected with 1700 and 1800 (ten and five percent of SYUTOKIN)
    // and without the 2500 and 2600 of the 2019 row.
    r.SYUTODATE = d(1998, 7, 15);
    r.SYUTOKIN = yen(1000000);
    r.SYOURITU = yen(0.09);
    r.FUTUSYOUKIN = yen(9999);
    r.WARISYOUKIN = yen(1);
    r.SYOUKINKEI = yen(9999);
    r.MATUMISYOUKIN = yen(40001); // book value 50,000 = five percent: in the phase

    // These columns are expected in both phases. 0550 and 1600 are set per case by with(), since
    // 1600 = 1300 + 1400 moves with MATUMISYOUKIN.
    const Expected common = {{"ZOKUSEI", "2"}, {"0100", Name16Building}, {"0300", Name16Head},
                             {"0410", "平成"}, {"0420", "10"}, {"0430", "7"}, {"0440", "15"},
                             {"0510", "平成"}, {"0520", "10"}, {"0530", "7"}, {"0540", "12"},
                             {"0600", "22"}, {"0700", "1000000"}, {"0900", "1000000"},
                             {"1000", "40001"}, {"1300", "40001"}, {"1400", "9999"},
                             {"1700", "100000"}, {"1800", "50000"}, {"3000", "9999"},
                             {"3400", "9999"}, {"3500", "9999"}};
    // Copies common, fills 0550 and 1600, then lays the extras over them, so an extra key replaces
    // a common one.
    auto with = [&](Expected extra, const std::string& bizMonths, const std::string& sum) {
        Expected e = common;
        e["0550"] = bizMonths;
        e["1600"] = sum;
        for (auto& [k, v] : extra)
            e[k] = v;
        return e;
    };
    // These columns are written only outside the phase. 1900 is 1,000,000 − 100,000, 2000 is the
    // 0.09 rate in three decimals, 2220 is WARISYOUKIN's 1, and 2310 is a fixed text.
    const Expected outside = {{"1900", "900000"}, {"2000", "0.090"}, {"2100", "9999"}, {"2220", "1"},
                              {"2310", "(21)+(22)"}, {"2320", "9999"}};

    // In the phase: only 1700, 1800 and 2400 of 1700..2900.
    src.rows = {r};
    {
        // 40,001 + 9,999 = 50,000 equals the five-percent amount, which counts as inside the
        // phase.
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeigaku();
        expectRow(make, 1, 0, with({{"2400", "9999"}}, "12", "50000"));
    }
    // One yen more of book value: out of the phase.
    src.rows[0].MATUMISYOUKIN = yen(40002);
    {
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeigaku();
        Expected e = with(outside, "12", "50001");
        // MATUMISYOUKIN feeds both 1000 and 1300. 1600 becomes 40,002 + 9,999 = 50,001, one yen
        // above five percent.
        e["1000"] = e["1300"] = "40002";
        expectRow(make, 1, 0, e);
    }
    // A period that starts before 2007-04-01 is never in the phase; entry from the 4th month.
    src.rows[0].MATUMISYOUKIN = yen(40001);
    // KaisiMonths 3 with KimatuMonths 11 makes 0550 nine. 1600 is back at 50,000, yet the outside
    // columns are expected because the period starts in 2006.
    TScheduleContext old;
    old.KISHU = d(2006, 4, 1);
    old.KIMATU = d(2007, 3, 31);
    old.KaisiMonths = 3;
    old.KimatuMonths = 11;
    {
        THojinZeiGenka19DataMake make(src, old);
        make.MakeTeigaku();
        expectRow(make, 1, 0, with(outside, "9", "50000"));
    }
}

namespace {

// A GSHOUHOU 2 row for MakeTeiritu. t250 and t200 go to TEIRITU250 and TEIRITU200, and the Has
// flags mark those columns and SYUTOKUKAGAKUCHOSEI as present in the source. 2900 shows
// KAITEISYUTOKUKAGAKU 327,680 unless ISINPKAITEISYUTOKUKAGAKU is 1; then it shows the _INPUT value
// 300,000.
TKsSisanRow teirituRow(TDate acquired, int t250, int t200) {
    TKsSisanRow r;
    r.REC = 10;
    r.KANRI = "B001";
    r.KNAME = "機械装置";
    r.MEISYOU = "旋盤";
    r.GSHOUHOU = 2;
    r.SYUTODATE = acquired;
    r.SYOUKIKANSTR = 1;
    r.SYOUKIKANEND = 12;
    r.TAIYOUYY = 10;
    r.SYUTOKIN = yen(1000000);
    r.KISOKIN = yen(300000);
    r.SYOURITU = yen(0.2);
    r.FUTUSYOUKIN = yen(60000);
    r.SYOUKINKEI = yen(60000);
    r.MATUMISYOUKIN = yen(240000);
    r.KAITEISYUTOKUKAGAKU = yen(327680);
    r.KAITEISYUTOKUKAGAKU_INPUT = yen(300000);
    r.HasTEIRITU250 = r.HasTEIRITU200 = r.HasSYUTOKUKAGAKUCHOSEI = true;
    r.TEIRITU250 = t250;
    r.TEIRITU200 = t200;
    return r;
}

// Columns of a new-rule declining-balance row of teirituRow() acquired 2012-04-01 (平成24年4月1日).
Expected teirituNewCommon() {
    // 1600 = 240,000 + 60,000. 1800 is KISOKIN, and 2600 is SYOURITU × KISOKIN = 0.2 × 300,000 =
    // 60,000. 0450 is left out because it differs between cases.
    return {{"ZOKUSEI", "2"}, {"0100", "機械装置        "}, {"0300", "旋盤            "},
            {"0410", "平成"}, {"0420", "24"}, {"0430", "4"}, {"0440", "1"},
            {"0510", "平成"}, {"0520", "24"}, {"0530", "4"}, {"0540", "12"}, {"0550", "12"},
            {"0600", "10"}, {"0700", "1000000"}, {"0900", "1000000"}, {"1000", "240000"},
            {"1300", "240000"}, {"1400", "60000"}, {"1600", "300000"}, {"1800", "300000"},
            {"2500", "0.200"}, {"2600", "60000"}, {"3300", "60000"}, {"3400", "60000"},
            {"3800", "60000"}, {"3900", "60000"}};
}

// Takes the base by value, so the caller's map stays as it was, and keys from extra overwrite the
// base's.
Expected plus(Expected e, const Expected& extra) {
    for (auto& [k, v] : extra)
        e[k] = v;
    return e;
}

} // namespace

TEST_F(ScheduleRows, DecliningBalanceRateKindsAndGuaranteeAmounts) {
    const TDate acquired = d(2012, 4, 1);
    struct Case {
        const char* what;
        TKsSisanRow row;
        Expected expected;
    };
    // A rate of 0.25 makes 2600 0.25 × 300,000 = 75,000 and 2500 show 0.250.
    TKsSisanRow t250 = teirituRow(acquired, 1, 0);
    t250.SYOURITU = yen(0.25); // adjusted 75,000
    // With both flags the 200 % rate 0.06552 is expected, and the guarantee is taken on
    // SYUTOKUKAGAKUCHOSEI instead of SYUTOKIN.
    TKsSisanRow both = teirituRow(acquired, 1, 1);
    both.SYUTOKUKAGAKUCHOSEI = yen(999999); // guarantee 999,999 x 0.06552 = 65,519.93448 -> 65,519
    both.KISOKIN = yen(327595);             // adjusted 0.2 x 327,595 = 65,519: equal, not above
    TKsSisanRow input = teirituRow(acquired, 0, 0);
    input.ISINPKAITEISYUTOKUKAGAKU = 1;
    // Columns 2900..3100 appear only when the guarantee in 2800 is strictly above 2600. That holds
    // for 65,520 > 60,000 in the first two cases. It fails for 44,480 < 75,000 and for 65,519 =
    // 65,519, which leave those columns empty.
    const std::vector<Case> cases = {
        // 200 %: guarantee 1,000,000 x 0.06552 = 65,520 above the adjusted 0.2 x 300,000 = 60,000.
        {"neither flag: 200 % table", teirituRow(acquired, 0, 0),
         plus(teirituNewCommon(), {{"0450", "0"}, {"2700", "0.06552"}, {"2800", "65520"},
                                   {"2900", "327680"}, {"3000", "0.250"}, {"3100", "60000"}})},
        {"entered revised cost", input,
         plus(teirituNewCommon(), {{"0450", "0"}, {"2700", "0.06552"}, {"2800", "65520"},
                                   {"2900", "300000"}, {"3000", "0.250"}, {"3100", "60000"}})},
        // 250 %: guarantee 44,480 below the adjusted 75,000.
        {"TEIRITU250: 250 % table", t250,
         plus(teirituNewCommon(), {{"0450", "1"}, {"2500", "0.250"}, {"2600", "75000"},
                                   {"2700", "0.04448"}, {"2800", "44480"}})},
        {"both flags: 200 % table and 0910", both,
         plus(teirituNewCommon(), {{"0450", "1"}, {"0910", "1"}, {"1800", "327595"}, {"2600", "65519"},
                                   {"2700", "0.06552"}, {"2800", "65519"}})},
    };
    // SCOPED_TRACE names the case in any failure. src and the maker are rebuilt each time so no
    // row carries into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        src.rows = {c.row};
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeiritu();
        expectRow(make, 2, 0, c.expected);
    }
}

// Before 2012 the 250 % table is the default, and TEIRITU200 switches to the 200 % one, while
// TEIRITU250 changes nothing.
TEST_F(ScheduleRows, DecliningBalanceTableChoiceBefore2012AndWithoutFlagColumns) {
    // Acquired 2010-01-01: the 250 % table unless TEIRITU200 (life 5: 0.06249 / 0.10800).
    TKsSisanRow r = teirituRow(d(2010, 1, 1), 0, 0);
    r.TAIYOUYY = 5;
    r.SYOURITU = yen(0.5);
    r.KISOKIN = yen(100000); // adjusted 50,000
    // Reads column 2700 of the first group-2 row by full name. Returning "?" rather than an empty
    // string tells a missing column apart from an empty value.
    auto guaranteeOf = [&](const TKsSisanRow& row) {
        src.rows = {row};
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeiritu();
        const auto& names = make.ColumnNames(2);
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == "TEIRITU_MEISAI_19_2700")
                return std::string(make.Rows(2).At(0, k));
        return std::string("?");
    };
    EXPECT_EQ(guaranteeOf(r), "0.06249");
    r.TEIRITU200 = 1;
    EXPECT_EQ(guaranteeOf(r), "0.10800");
    r.TEIRITU250 = 1; // without effect before 2012
    EXPECT_EQ(guaranteeOf(r), "0.10800");

    // A database without the three columns: 0450 "0" and the kind from the dates only, whatever
    // the fields hold.
    TKsSisanRow noCols = teirituRow(d(2012, 4, 1), 1, 1);
    // With the Has flags false, the expected row equals the no-flag 2012 case. 0450 is 0 and the
    // 200 % rate applies though both flags are 1, and the guarantee stays 1,000,000 × 0.06552
    // whatever SYUTOKUKAGAKUCHOSEI holds.
    noCols.HasTEIRITU250 = noCols.HasTEIRITU200 = noCols.HasSYUTOKUKAGAKUCHOSEI = false;
    noCols.SYUTOKUKAGAKUCHOSEI = yen(5);
    src.rows = {noCols};
    THojinZeiGenka19DataMake make(src, fy2023());
    make.MakeTeiritu();
    expectRow(make, 2, 0,
              plus(teirituNewCommon(), {{"0450", "0"}, {"2700", "0.06552"}, {"2800", "65520"},
                                        {"2900", "327680"}, {"3000", "0.250"}, {"3100", "60000"}}));
}

TEST_F(ScheduleRows, DecliningBalanceOldRuleAndZeroResult) {
    // Acquired 2005, so the old rule applies. SYOUKINKEI 0 leaves 1400 empty, so 1600 = 50,000 + 0
    // equals five percent of 1,000,000 and the row is in the phase.
    TKsSisanRow r = teirituRow(d(2005, 6, 10), 0, 0);
    r.SYUTOKIN = yen(1000000); // five percent 50,000
    r.SYOURITU = yen(0.206);
    r.SYOUKINKEI = 0;
    r.MATUMISYOUKIN = yen(50000);
    r.FUTUSYOUKIN = 0;
    r.WARISYOUKIN = yen(3);
    // 3400, 3800, 3900 and, in the phase, 2400 print 0, where other zero amounts such as 1400 stay
    // empty.
    const Expected common = {{"ZOKUSEI", "2"}, {"0100", "機械装置        "}, {"0300", "旋盤            "},
                             {"0410", "平成"}, {"0420", "17"}, {"0430", "6"}, {"0440", "10"},
                             {"0450", "0"}, {"0510", "平成"}, {"0520", "17"}, {"0530", "6"},
                             {"0540", "12"}, {"0550", "12"}, {"0600", "10"}, {"0700", "1000000"},
                             {"0900", "1000000"}, {"1000", "50000"}, {"1300", "50000"},
                             {"1600", "50000"}, {"1800", "300000"}, {"1900", "50000"},
                             {"3400", "0"}, {"3800", "0"}, {"3900", "0"}};
    src.rows = {r};
    {
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeiritu();
        expectRow(make, 2, 0, plus(common, {{"2400", "0"}}));
    }
    // At 50,001 the row leaves the phase: the rate 0.206, WARISYOUKIN 3 in 2220 and a 0 in 2320
    // appear.
    src.rows[0].MATUMISYOUKIN = yen(50001);
    {
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeiritu();
        expectRow(make, 2, 0,
                  plus(common, {{"1000", "50001"}, {"1300", "50001"}, {"1600", "50001"}, {"2000", "0.206"},
                                {"2220", "3"}, {"2310", "(21)+(22)"}, {"2320", "0"}}));
    }
}

TEST_F(ScheduleRows, DecliningBalanceUsefulLifeAtAndOutsideTheTableEdges) {
    struct Case {
        int life;
        Expected extra;
    };
    // Lives 0..2 read rows of zeros; 101 and -1 have no row: 2700..3100 empty, 2600 still written.
    const std::vector<Case> cases = {
        {0, {{"2700", "0.00000"}}},
        {1, {{"2700", "0.00000"}}},
        {2, {{"2700", "0.00000"}}},
        {101, {}},
        {-1, {}},
    };
    // Only 0450, 0600 and the extras differ from the common row. 2600 keeps 0.2 × 300,000 = 60,000
    // even where the table has no row for the life.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.life);
        TKsSisanRow r = teirituRow(d(2012, 4, 1), 0, 0);
        r.TAIYOUYY = c.life;
        src.rows = {r};
        THojinZeiGenka19DataMake make(src, fy2023());
        make.MakeTeiritu();
        // 0600 echoes TAIYOUYY as given, negative values included.
        Expected e = plus(teirituNewCommon(), {{"0450", "0"}, {"0600", std::to_string(c.life)}});
        expectRow(make, 2, 0, plus(e, c.extra));
    }
    // Life 2 with no adjusted amount: a guarantee of zero is not above zero either.
    TKsSisanRow r = teirituRow(d(2012, 4, 1), 0, 0);
    r.TAIYOUYY = 2;
    // SYOURITU 0 makes 2600 zero, printed empty, and 2500 shows 0.000. The guarantee 1,000,000 × 0
    // = 0 is not above 0, so 2800..3100 stay empty.
    r.SYOURITU = 0;
    src.rows = {r};
    THojinZeiGenka19DataMake make(src, fy2023());
    make.MakeTeiritu();
    expectRow(make, 2, 0,
              plus(teirituNewCommon(), {{"0450", "0"}, {"0600", "2"}, {"2500", "0.000"}, {"2600", ""},
                                        {"2700", "0.00000"}}));
}

// Four rows share one source, and each Make call is expected to pick its own schedule's row by
// GSHOUHOU, as the per-group checks show.
TEST_F(ScheduleRows, LeaseEqualAmortisationAndSmallAmounts) {
    TKsSisanRow lease;
    lease.REC = 20;
    lease.KNAME = "リース資産";
    lease.MEISYOU = "複合機";
    lease.GSHOUHOU = 6;
    lease.SYUTODATE = d(2019, 4, 30);
    // 2420 is expected to echo TAIYOUYY 5, and 2500 to be SYOUKIKANEND − SYOUKIKANSTR + 1 = 12 − 4
    // + 1 = 9.
    lease.SYOUKIKANSTR = 4;
    lease.SYOUKIKANEND = 12;
    lease.TAIYOUYY = 5;
    lease.SYUTOKIN = yen(1200000);
    // 1900 is expected as SYUTOKIN − ZANKAHOSYOUGAKU = 1,200,000 − 200,000 = 1,000,000.
    lease.ZANKAHOSYOUGAKU = yen(200000);
    lease.FUTUSYOUKIN = yen(180000.5); // rounds half away: 180,001

    TKsSisanRow kintou;
    kintou.REC = 30;
    kintou.KNAME = "一括償却資産";
    kintou.MEISYOU = "繰延資産ＡＢＣＤＥＦＧ"; // 22 bytes: cut to 16
    kintou.GSHOUHOU = 3;
    // 1989-01-07 is expected as 昭和 64. 0400 is expected as 60, equal to TAIYOUYY 5 × 12, and 0500
    // as 6.
    kintou.SYUTODATE = d(1989, 1, 7);
    kintou.SYOUKIKANSTR = 1;
    kintou.SYOUKIKANEND = 6;
    kintou.TAIYOUYY = 5;
    kintou.KISOKIN = yen(600000);
    kintou.SYOUKINKEI = 0;

    TKsSisanRow small = kintou;
    small.REC = 40;
    small.GSHOUHOU = 5;
    small.KNAME = "工具器具備品";                             // 12 bytes: one piece
    small.MEISYOU = "ノートパソコン一式ＡＢＣＤＥＦＧＨＩＪＫ"; // 40 bytes: 16 + 16 + 8, third dropped
    // Acquired on the first day of the period, so it is read. The copy below, acquired the day
    // after KIMATU, is not.
    small.SYUTODATE = d(2023, 4, 1);
    small.SYUTOKIN = yen(250000);
    TKsSisanRow outside = small;
    outside.REC = 41;
    outside.SYUTODATE = d(2024, 4, 1);

    src.rows = {lease, kintou, small, outside};
    THojinZeiGenka19DataMake make(src, fy2023());
    make.MakeLease();
    make.MakeKintouShoukyaku();
    make.MakeShougaku();
    EXPECT_EQ(make.ColumnNames(3).size(), 60u);
    expectRow(make, 3, 0,
              {{"ZOKUSEI", "1"}, {"0100", "リース資産      "}, {"0300", "複合機          "},
               {"0410", "平成"}, {"0420", "31"}, {"0430", "4"}, {"0440", "30"}, {"0510", "平成"},
               {"0520", "31"}, {"0530", "4"}, {"1700", "1200000"}, {"1800", "200000"},
               {"1900", "1000000"}, {"2420", "5"}, {"2500", "9"}, {"2600", "180001"}});
    EXPECT_EQ(make.ColumnNames(4).size(), 17u);
    expectRow(make, 4, 0,
              {{"ZOKUSEI", "1"}, {"0110", "一括償却資産    "}, {"0130", "繰延資産ＡＢＣＤ"},
               {"0210", "昭和"}, {"0220", "64"}, {"0230", "1"}, {"0300", "600000"}, {"0400", "60"},
               {"0500", "6"}});
    EXPECT_EQ(make.ColumnNames(5).size(), 15u);
    ASSERT_EQ(make.Rows(5).Count(), 1u); // the asset acquired after the period end is not read
    // Group 5 pieces are not padded: 工具器具備品 fills 12 bytes and stays 12, unlike the blank-padded
    // 16-byte names of groups 1 to 4.
    expectRow(make, 5, 0,
              {{"0110", "工具器具備品"}, {"0310", "ノートパソコン一"}, {"0320", "式ＡＢＣＤＥＦＧ"},
               {"0410", "令和"}, {"0420", "5"}, {"0430", "4"}, {"0500", "250000"}, {"0700", "250000"}});
}

TEST_F(ScheduleRows, NamesKeepDoubleByteCharactersWhole) {
    // "a" then eight double-byte characters (17 bytes): the 16th byte starts a character.
    TKsSisanRow r = teigakuNew();
    r.KNAME = "aあいうえおかきく";
    TKsSisanRow s = r;
    // s goes to MakeShougaku because it has GSHOUHOU 5 and is acquired inside the period. r, with
    // GSHOUHOU 1, goes to MakeTeigaku.
    s.GSHOUHOU = 5;
    s.SYUTODATE = d(2023, 5, 1);
    src.rows = {r, s};
    THojinZeiGenka19DataMake make(src, fy2023());
    make.MakeTeigaku();
    make.MakeShougaku();
    EXPECT_EQ(make.Rows(1).At(0, 1), "aあいうえおかき "); // name16: the cut character becomes a blank
    EXPECT_EQ(make.Rows(5).At(0, 0), "aあいうえおかき");  // pieces of 15 and 2 bytes
    EXPECT_EQ(make.Rows(5).At(0, 1), "く");
}

// Two GSHOUHOU 4 rows feed the footer: the rounded KISOKIN sum, "12", then the sum divided by 3
// under the SDAI_HASUU1 setting, in two slots. For 300,001 / 3 = 100,000.333… only mode 2 gives
// 100,001. For 300,001.5 / 3 = 100,000.5 only mode 0 gives 100,000.
TEST_F(ScheduleRows, LumpSumFooterByRoundingSetting) {
    struct Case {
        int mode;
        double first, second;
        const char* sum;
        const char* third;
    };
    const std::vector<Case> cases = {
        {0, 100000, 200001, "300001", "100000"},   // 100,000.333…
        {1, 100000, 200001, "300001", "100000"},
        {2, 100000, 200001, "300001", "100001"},
        {0, 100000, 200001.5, "300002", "100000"}, // 100,000.5 (the sum shows rounded)
        {1, 100000, 200001.5, "300002", "100001"},
        {2, 100000, 200001.5, "300002", "100001"},
        {1, 0, 0, "", ""},                         // zero sum: empty as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.sum);
        TKsSisanRow a;
        a.REC = 2;
        a.GSHOUHOU = 4;
        a.KISOKIN = yen(c.first);
        a.SYOUKIKANSTR = 1;
        a.SYOUKIKANEND = 12;
        a.SYOUKINKEI = yen(c.first / 3);
        TKsSisanRow b = a;
        b.REC = 1; // read first: same KANRI, lower REC
        b.KISOKIN = yen(c.second);
        b.SYOUKINKEI = 0;
        src.rows = {a, b};
        TScheduleContext ctx = fy2023();
        ctx.SDAI_HASUU1 = c.mode;
        THojinZeiGenka19DataMake make(src, ctx);
        make.MakeIkkatu();
        ASSERT_EQ(make.Rows(6).Count(), 2u);
        // Rows come out with REC 1 first, so column 6 of row 0 holds b's KISOKIN in AmountText
        // form.
        EXPECT_EQ(make.Rows(6).At(0, 6), exportfmt::AmountText(yen(c.second))); // 0200 of REC 1
        // The slots after the two thirds are always expected empty. A zero sum empties the sum and
        // the thirds, while "12" stays.
        const std::array<std::string, 9> footer = {c.sum, "12", c.third, c.third, "", "", "", "", ""};
        EXPECT_EQ(make.IkkatuFooter(), footer);
    }
}

// AmountText and AmountZeroText both round halves away from zero (1.5 → 2, −1.5 → −2). They differ
// only when the result is 0, which AmountText prints empty and AmountZeroText prints as "0".
TEST(ExportFormat, AmountsRatesAndRounding) {
    using namespace exportfmt;
    struct AmountCase {
        double yenValue;
        const char* hash;
        const char* zero;
    };
    for (const auto& c : std::vector<AmountCase>{{1.2345, "1", "1"}, {1.5, "2", "2"}, {-1.5, "-2", "-2"},
                                                 {0.4999, "", "0"}, {-0.4999, "", "0"}, {0, "", "0"},
                                                 {123456789012.5, "123456789013", "123456789013"}}) {
        SCOPED_TRACE(c.yenValue);
        EXPECT_EQ(AmountText(yen(c.yenValue)), c.hash);
        EXPECT_EQ(AmountZeroText(yen(c.yenValue)), c.zero);
    }
    // DecimalText(value, scale, digits) prints value/scale with that many decimals, with halves
    // rounded away from zero. So 0.1235 → 0.124 and −0.0015 → −0.002, while −0.0004 rounds to zero
    // and loses its sign.
    EXPECT_EQ(DecimalText(1235, 10000, 3), "0.124");
    EXPECT_EQ(DecimalText(-15, 10000, 3), "-0.002");
    EXPECT_EQ(DecimalText(-4, 10000, 3), "0.000");
    EXPECT_EQ(DecimalText(10800, 100000, 5), "0.10800");
    EXPECT_EQ(DecimalText(25000, 100000, 3), "0.250");
    EXPECT_EQ(DecimalText(100000, 100000, 3), "1.000");
    // Whole-yen rounding by setting, on 123.4567, -123.5 and 123.
    struct HasuuCase {
        Currency raw;
        int mode;
        Wide yenResult;
    };
    // Raw Currency values carry four decimals, hence the divisor 10000. Mode 0 truncates (123.4567
    // → 123, −123.5 → −123). Mode 2 rounds away from zero (124, −124). Mode 1 rounds halves away
    // (123, −124). An exact 123 stays 123 under mode 2.
    for (const auto& c : std::vector<HasuuCase>{{1234567, 0, 123}, {1234567, 2, 124}, {1234567, 1, 123},
                                                {-1235000, 0, -123}, {-1235000, 2, -124}, {-1235000, 1, -124},
                                                {1230000, 2, 123}}) {
        EXPECT_TRUE(RoundDiv(c.raw, 10000, HasuuRounding(c.mode)) == c.yenResult) << c.raw << " " << c.mode;
    }
    // HalfEven sends ties to the even neighbour: 2.5 → 2, 3.5 → 4 and −2.5 → −2. 2.6 is not a tie
    // and gives 3.
    EXPECT_TRUE(RoundDiv(25, 10, Rounding::HalfEven) == 2);
    EXPECT_TRUE(RoundDiv(35, 10, Rounding::HalfEven) == 4);
    EXPECT_TRUE(RoundDiv(-25, 10, Rounding::HalfEven) == -2);
    EXPECT_TRUE(RoundDiv(26, 10, Rounding::HalfEven) == 3);
}

// Amounts around and beyond the 64-bit range round and print as small ones do: the narrow paths of
// the division and of the digits must hand over to the wide ones without a step.
TEST(ExportFormat, AmountsBeyondSixtyFourBitsRoundAndPrintAsSmallOnesDo) {
    using namespace exportfmt;
    // Money is in ten-thousandths of a yen. INT64_MAX is 922,337,203,685,477.5807 yen and rounds
    // to …478, and one more stays there, so crossing 64 bits changes nothing visible. e30 is
    // 10^30, which is 10^26 yen.
    const Wide max64 = INT64_MAX, min64 = INT64_MIN, u64 = UINT64_MAX, e30 = Wide(1000000000000000) * 1000000000000000;
    struct Case {
        Wide money;
        const char* yen;
    };
    // −e30 − 5000 is −10^26 − 0.5 yen and rounds away to …001. UINT64_MAX × 3 × 10000 + 5000 is
    // 55,340,232,221,128,654,845.5 yen and rounds to …846.
    const Case cases[] = {
        {0, "0"},
        {4999, "0"},
        {5000, "1"},
        {-5000, "-1"},
        {max64, "922337203685478"},
        {min64, "-922337203685478"},
        {max64 + 1, "922337203685478"},
        {min64 - 1, "-922337203685478"},
        {e30, "100000000000000000000000000"},
        {-e30 - 5000, "-100000000000000000000000001"},
        {u64 * 3 * 10000 + 5000, "55340232221128654846"},
        {-(u64 + 1) * 10000, "-18446744073709551616"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yen);
        EXPECT_EQ(AmountZeroText(c.money), c.yen);
        EXPECT_EQ(AmountText(c.money), std::string(c.yen) == "0" ? "" : c.yen);
    }
    // min64 / max64 = −1.000…0001 truncates to −1. (e30 + 5) / 10 is the tie 10^29 + 0.5 and goes
    // to the even 10^29. (e30 + 15) / 10 = 10^29 + 1.5 goes to 10^29 + 2.
    EXPECT_TRUE(RoundDiv(min64, 1, Rounding::HalfEven) == min64);
    EXPECT_TRUE(RoundDiv(min64, max64, Rounding::TowardZero) == -1);
    EXPECT_TRUE(RoundDiv(e30 + 5, 10, Rounding::HalfEven) == e30 / 10);
    EXPECT_TRUE(RoundDiv(e30 + 15, 10, Rounding::HalfEven) == e30 / 10 + 2);
}
