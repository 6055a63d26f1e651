/*
 * Tests the tax helpers of uAccTaxCmp: rounding Currency amounts to whole yen, the tax-code table
 * and its normalisation by simplified taxation, the checks that pair tax codes with accounts, the
 * rate list chosen by data version and the rate chosen by date, and SiwakeZeiKeisan, which splits
 * each side of a journal entry into net amount, tax and rate. Currency is fixed-point with four
 * decimals, so amounts are written through Yen and yen(). The TaxCmp fixture gives the data set
 * its system accounts and loads the rate list, which is loaded again whenever a test changes the
 * version.
 */
#include "data/uAccTaxCmp.h"

#include "data/uAccDateCmp.h"

#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "platform/cp932.h"
#include "platform/uiservice_double.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace zr;
using namespace zr::uAccTaxCmp;

namespace {

// One yen is 10000 Currency units, so 8 * Yen is a rate of 8 and max / Yen * Yen is the largest
// whole-yen amount.
constexpr Currency Yen = 10000;
// Converts yen to Currency rounding half away from zero: -0.5 gives -5000.5, truncated to -5000,
// and 1.23456 gives 12346.
constexpr Currency yen(double v) { return static_cast<Currency>(v * 10000 + (v < 0 ? -0.5 : 0.5)); }

// System accounts of the test data set.
constexpr const char* Karibarai = "1550";   // 仮払消費税 (input tax)
constexpr const char* Kariuke = "3150";     // 仮受消費税 (output tax)
constexpr const char* Syokuchi = "9990";    // 諸口 (sundry)
constexpr const char* Genkin = "1100";      // an ordinary account (cash)
constexpr const char* Siire = "5210";       // an ordinary account (purchases)
constexpr const char* Uriage = "4100";      // an ordinary account (sales)

// The error text SiwakeZeiKeisan shows when it cannot compute, trailing carriage return included.
const std::string NoCalc = "仕訳の消費税額が計算できません。\r";

// A data set of version 12.0.0 (five rates) with its system accounts; AccInf and the rate list are
// put back afterwards.
class TaxCmp : public ::testing::Test {
protected:
    void SetUp() override {
        // AccInf is reset first so every test starts from the same tax settings; entries 1 to 3 of
        // SysUSERCODE are the accounts the checks compare an account code against.
        AccInf = TACCINF{};
        AccInf.SysUSERCODE[1] = Karibarai;
        AccInf.SysUSERCODE[2] = Kariuke;
        AccInf.SysUSERCODE[3] = Syokuchi;
        AccInf.VerMajor = 12;
        AccInf.TaxRateUse = {0, 0, 1, 1, 1};
        // LoadZeiRituList reads the version, so it comes after VerMajor is set; major 12 gives the
        // five-rate list.
        LoadZeiRituList();
    }
    void TearDown() override {
        ZeiRituList.clear();
    }
    // The rate list is built from the version when loaded, so a version change must load it again.
    static void setVersion(int major, int minor, int release) {
        AccInf.VerMajor = major;
        AccInf.VerMinor1 = minor;
        AccInf.VerMinor2 = release;
        LoadZeiRituList();
    }

    test::SavedGlobals globals;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Rounding

TEST(ZeiHasuuSyori, RoundsToWholeYenByMode) {
    // Mode 0 truncates toward zero (-1.5 to -1, -0.9999 to 0), mode 1 rounds half away from zero
    // (2.5 to 3, 2.4999 to 2, -1.5 to -2), mode 2 rounds away from zero (0.0001 to 1, -0.0001 to
    // -1). Modes 5 and -1 are accepted as well; zero stays zero in every mode.
    struct Case { std::int32_t mode; double amount; double expected; };
    const Case cases[] = {
        {2, -1.5, -2}, {1, -1.5, -2}, {0, -1.5, -1}, {2, 3.0, 3}, {2, 0.0001, 1}, {1, 2.4999, 2},
        {0, 2.9999, 2}, {1, 2.5, 3},  {1, -2.4999, -2}, {2, -0.0001, -1}, {0, -0.9999, 0},
        {5, 2.5, 3},   {-1, -2.5, -3}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 123456789.0001, 123456790},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.amount);
        EXPECT_EQ(ZeiHasuuSyori(c.mode, yen(c.amount)), yen(c.expected));
    }
}

TEST(ZeiHasuuSyori, RefusesAResultBeyondTheMoneyRange) {
    // Rounding max up to the next whole yen, or min (fraction .5808) half away from zero, would
    // leave the Currency range, so both throw; truncation cannot overflow and gives max / Yen *
    // Yen.
    const Currency max = std::numeric_limits<Currency>::max();
    EXPECT_THROW(ZeiHasuuSyori(2, max), std::exception);
    EXPECT_THROW(ZeiHasuuSyori(1, std::numeric_limits<Currency>::min()), std::exception);
    EXPECT_EQ(ZeiHasuuSyori(0, max), max / Yen * Yen);
}

// ---------------------------------------------------------------------------------------------
// Tax-code table and code normalisation

TEST(GetZeiCodeInfo, TableOfCodes) {
    // Each row gives the category, name, kubun, uh and dc GetZeiCodeInfo must return for a known
    // code.
    struct Case {
        std::int32_t code; const char* category; const char* name; std::int32_t kubun, uh, dc; bool known;
    };
    // In these rows kubun is 1 for 110, 610 and 630, 2 for variants such as 113, 316, 614 and 631,
    // and 0 otherwise. uh is 1 for the taxed 1xx to 4xx codes, 0 for their untaxed ones, 2 for
    // every 5xx and 0 from 610 up. dc is 3 for 1xx, 2xx, 61x, 62x and the purchase-return codes
    // (563, 572, 583, 761 up), 1 for 3xx, 4xx, the other 5xx and 7xx, 63x and 64x, and 0 for 810
    // and 910.
    const Case cases[] = {
        {110, "売上", "課税売上", 1, 1, 3, true},
        {113, "売上", "第３種課税売上", 2, 1, 3, true},
        {140, "売上", "非課税売上（有価証券）", 0, 0, 3, true},
        {210, "貸倒回収", "課税売上", 0, 1, 3, true},
        {250, "貸倒回収", "非課税売上（輸出等）", 0, 0, 3, true},
        {316, "返還", "第６種課税返還", 2, 1, 1, true},
        {410, "貸倒", "課税売上", 0, 1, 1, true},
        {420, "貸倒", "免税売上", 0, 0, 1, true},
        {512, "仕入", "共通売上対応課税仕入", 0, 2, 1, true},
        {533, "仕入", "非課税売上対調整（棚卸）", 0, 2, 1, true},
        {540, "仕入", "非課税仕入", 0, 0, 1, true},
        {551, "仕入", "課税売上対応特定課税仕入", 0, 2, 1, true},
        {563, "仕入", "非課売上対応課税仕入返還", 0, 2, 3, true},
        {572, "仕入", "共通売上対応課税輸入返還", 0, 2, 3, true},
        {583, "仕入", "非課売上対応特定仕入返還", 0, 2, 3, true},
        {610, "仮受", "売上", 1, 0, 3, true},
        {614, "仮受", "第４種課税売上", 2, 0, 3, true},
        {620, "仮受", "貸倒回収", 0, 0, 3, true},
        {630, "仮受", "返還", 1, 0, 1, true},
        {631, "仮受", "第１種課税返還", 2, 0, 1, true},
        {640, "仮受", "貸倒", 0, 0, 1, true},
        {711, "仮払", "課税売上対応課税仕入", 0, 0, 1, true},
        {723, "仮払", "非課売上対応課税輸入", 0, 0, 1, true},
        {725, "仮払", "共通売上対応課税輸入(国)", 0, 0, 1, true},
        {733, "仮払", "非課売上対応調整（棚卸）", 0, 0, 1, true},
        {761, "仮払", "課税売上対応課税仕入返還", 0, 0, 3, true},
        {773, "仮払", "非課売上対応課税輸入返還", 0, 0, 3, true},
        {776, "仮払", "非課売対課税輸入返還(国)", 0, 0, 3, true},
        {810, "課税対象外", "課税対象外・不課税", 0, 0, 0, true},
        {910, "区分未定", "区分未定　　　　　　", 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string category, name;
        std::int32_t kubun = -1, uh = -1, dc = -1;
        EXPECT_EQ(GetZeiCodeInfo(c.code, category, name, kubun, uh, dc), c.known);
        EXPECT_EQ(category, c.category);
        // The name is padded with spaces to 24 bytes in CP932, where a full-width character takes
        // two bytes, so the length is counted in that encoding rather than in the bytes of the
        // literal.
        EXPECT_EQ(cp932::byteLength(name), 24u);
        EXPECT_EQ(name.substr(0, std::string(c.name).size()), c.name);
        // Nothing but spaces may follow the expected name.
        EXPECT_EQ(name.find_first_not_of(' ', std::string(c.name).size()), std::string::npos);
        EXPECT_EQ(kubun, c.kubun);
        EXPECT_EQ(uh, c.uh);
        EXPECT_EQ(dc, c.dc);
    }
}

TEST(GetZeiCodeInfo, UnknownCodesGiveError) {
    // Gaps inside a hundred (117, 514, 617, 714, 777, 811), codes like 100, 600 or 700 that are
    // not in the table, 0, 999 and a negative code are all unknown.
    for (std::int32_t code : {0, 100, 117, 160, 514, 541, 554, 600, 617, 650, 700, 714, 727, 777, 811, 999, -110}) {
        SCOPED_TRACE(code);
        std::string category, name;
        // The outputs start at values other than the expected error outputs, so each must be
        // written even on failure.
        std::int32_t kubun = 0, uh = 5, dc = 5;
        EXPECT_FALSE(GetZeiCodeInfo(code, category, name, kubun, uh, dc));
        // The error category is padded to 20 characters, unlike the 24-byte names of known codes.
        EXPECT_EQ(category, "Error               ");
        EXPECT_EQ(name, " ");
        EXPECT_EQ(kubun, 9);
        EXPECT_EQ(uh, 0);
        EXPECT_EQ(dc, 0);
    }
}

TEST_F(TaxCmp, ChangeZeiCodeBySimplifiedMethod) {
    struct Case { std::int32_t kanni, jigyou, code, expected; };
    // With TAXKANNI 1 the base codes 110, 310, 610 and 630 get TAXJIGYOU added (110 with business
    // 6 becomes 116); variants, purchase codes, 810 and business 0 are left alone. With TAXKANNI 0
    // or 2 variants fall back to their base (636 to 630, 113 to 110), while 117, which the table
    // does not know, stays.
    const Case cases[] = {
        {1, 3, 110, 113}, {1, 3, 630, 633}, {1, 3, 310, 313}, {1, 3, 610, 613}, {1, 6, 110, 116},
        {1, 3, 111, 111}, {1, 3, 511, 511}, {1, 3, 810, 810}, {1, 0, 110, 110},
        {0, 3, 115, 110}, {0, 3, 636, 630}, {0, 3, 311, 310}, {0, 3, 616, 610}, {0, 3, 110, 110},
        {0, 3, 117, 117}, {0, 3, 511, 511}, {2, 3, 113, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kanni << "/" << c.jigyou << ": " << c.code);
        AccInf.TAXKANNI = c.kanni;
        AccInf.TAXJIGYOU = c.jigyou;
        std::int32_t code = c.code;
        ChangeZeiCode(code);
        EXPECT_EQ(code, c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Checks

TEST_F(TaxCmp, CheckKamokuZeiCode) {
    const std::string karibaraiMsg = "仮払消費税の税コードは[700番台,810,910]を使用してください。";
    const std::string use700 = "税コードが[700番台]は、科目に仮払消費税を使用してください。";
    const std::string use600 = "税コードが[600番台]は、科目に仮受消費税を使用してください。";
    const std::string kariukeMsg = "仮受消費税の税コードは[600番台,810,910]を使用してください。";
    const std::string gensoku = "注意：原則課税が選択されています。";
    const std::string kanni = "注意：簡易課税が選択されています。";
    struct Case { const char* account; std::int32_t kanniKbn, code; bool ok; std::string msg; };
    // Codes are judged by their hundreds before the table: 7xx on any account but the input-tax
    // one asks for it, and 6xx on an ordinary account asks for the output-tax one, even for 699
    // and 799. The input-tax account needs a known 7xx, 810 or 910, so 714 fails. The output-tax
    // account warns when the code's form disagrees with TAXKANNI (variants under 0, 610 and 630
    // under 1), rejects 617 and 650, and with TAXKANNI 2 accepts 110 silently.
    const Case cases[] = {
        {Karibarai, 0, 711, true, ""},          {Karibarai, 0, 726, true, ""},
        {Karibarai, 0, 776, true, ""},          {Karibarai, 0, 810, true, ""},
        {Karibarai, 0, 910, true, ""},          {Karibarai, 0, 610, false, karibaraiMsg},
        {Karibarai, 0, 714, false, karibaraiMsg}, {Karibarai, 0, 511, false, karibaraiMsg},
        {Siire, 0, 711, false, use700},         {Genkin, 1, 799, false, use700},
        {Uriage, 0, 610, false, use600},        {Genkin, 0, 699, false, use600},
        {Siire, 0, 511, true, ""},              {Uriage, 1, 110, true, ""},
        {Kariuke, 0, 610, true, ""},            {Kariuke, 0, 640, true, ""},
        {Kariuke, 0, 910, true, ""},            {Kariuke, 0, 611, true, gensoku},
        {Kariuke, 0, 636, true, gensoku},       {Kariuke, 0, 650, false, kariukeMsg},
        {Kariuke, 0, 110, false, kariukeMsg},   {Kariuke, 0, 711, false, use700},
        {Kariuke, 1, 610, true, kanni},         {Kariuke, 1, 630, true, kanni},
        {Kariuke, 1, 613, true, ""},            {Kariuke, 1, 620, true, ""},
        {Kariuke, 1, 640, true, ""},            {Kariuke, 1, 810, true, ""},
        {Kariuke, 1, 617, false, kariukeMsg},   {Kariuke, 1, 110, false, kariukeMsg},
        {Kariuke, 2, 110, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.account << " kanni " << c.kanniKbn << ": " << c.code);
        AccInf.TAXKANNI = c.kanniKbn;
        // msg starts as "left over" so each case also shows the check overwrites it, with an empty
        // text when there is nothing to say.
        std::string msg = "left over";
        EXPECT_EQ(CheckKamokuZeiCode(msg, c.account, c.code), c.ok);
        EXPECT_EQ(msg, c.msg);
    }
}

TEST_F(TaxCmp, AnEmptySystemCodeNamesNoAccount) {
    // Cleared system codes must not make an empty account code count as a tax account: "" with 711
    // is treated as an ordinary account, and the counterpart check leaves 511 alone.
    AccInf.SysUSERCODE[1].clear();
    AccInf.SysUSERCODE[2].clear();
    std::string msg;
    EXPECT_FALSE(CheckKamokuZeiCode(msg, "", 711));
    EXPECT_EQ(msg, "税コードが[700番台]は、科目に仮払消費税を使用してください。");
    std::int32_t other = 511;
    EXPECT_TRUE(CheckAiteZeiCode(msg, "", other));
    EXPECT_EQ(other, 511);
}

TEST_F(TaxCmp, CheckAiteAndSyokuchiZeiCode) {
    const std::string aite = "仮受消費税、仮払消費税の相手税コードは[810,910]を使用してください。";
    const std::string syokuchi = "諸口の消費税コードは、[810,910]を使用してください。";
    struct Case { bool aiteCheck; const char* account; std::int32_t code; bool ok; std::int32_t after; std::string msg; };
    // With either tax account, CheckAiteZeiCode accepts only 810 or 910 and otherwise, 0 included,
    // resets the code to 810 with a message; CheckSyokuchiZeiCode holds the sundry account to the
    // same pair. Other accounts pass with their code unchanged.
    const Case cases[] = {
        {true, Karibarai, 511, false, 810, aite}, {true, Kariuke, 110, false, 810, aite},
        {true, Kariuke, 0, false, 810, aite},     {true, Karibarai, 810, true, 810, ""},
        {true, Kariuke, 910, true, 910, ""},      {true, Genkin, 511, true, 511, ""},
        {true, Syokuchi, 511, true, 511, ""},
        {false, Syokuchi, 110, false, 810, syokuchi}, {false, Syokuchi, 711, false, 810, syokuchi},
        {false, Syokuchi, 910, true, 910, ""},    {false, Syokuchi, 810, true, 810, ""},
        {false, Karibarai, 711, true, 711, ""},   {false, Genkin, 110, true, 110, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.aiteCheck ? "aite " : "syokuchi ") << c.account << ": " << c.code);
        std::string msg = "left over";
        std::int32_t code = c.code;
        EXPECT_EQ(c.aiteCheck ? CheckAiteZeiCode(msg, c.account, code) : CheckSyokuchiZeiCode(msg, c.account, code),
                  c.ok);
        EXPECT_EQ(code, c.after);
        EXPECT_EQ(msg, c.msg);
    }
}

TEST_F(TaxCmp, CheckTokuteiSiire) {
    const std::string before = "特定課税仕入れ用の消費税コード[551,552,553,581,582,583]では[2015/10/01]より前の取引を登録できません。";
    auto rateMsg = [](const char* rate) {
        return std::string("特定課税仕入れ用の消費税コード[551,552,553,581,582,583]では税率[") + rate + "]は使用できません。";
    };
    struct Case { std::int32_t code, rateNo; TDate date; bool ok; std::string msg; };
    // Only 551 to 553 and 581 to 583 are specific-purchase codes (554 is not); other codes pass
    // whatever the date or rate. Those codes refuse dates before the start named in the message
    // and rate numbers 1, 2 and 4, while 0 and 3 are accepted.
    const Case cases[] = {
        {511, 1, date::encode(2010, 1, 1), true, ""},
        {554, 0, date::encode(2010, 1, 1), true, ""},
        {551, 0, date::encode(2015, 9, 30), false, before},
        {583, 3, date::encode(2015, 9, 30), false, before},
        {551, 0, date::encode(2015, 10, 1), true, ""},
        {582, 3, date::encode(2016, 4, 1), true, ""},
        {552, 1, date::encode(2016, 4, 1), false, rateMsg("3%")},
        {553, 2, date::encode(2016, 4, 1), false, rateMsg("5%")},
        {581, 4, date::encode(2019, 10, 1), false, rateMsg("軽減8%")},
        {551, 4, date::encode(2015, 1, 1), false, rateMsg("軽減8%")},   // replaces the date message
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " rate " << c.rateNo << " " << date::format("yyyy/mm/dd", c.date));
        std::string msg = "left over";
        EXPECT_EQ(IsTokuteiSiire(c.code), (c.code >= 551 && c.code <= 553) || (c.code >= 581 && c.code <= 583));
        EXPECT_EQ(CheckTokuteiSiire(msg, c.code, c.rateNo, c.date), c.ok);
        EXPECT_EQ(msg, c.msg);
    }
}

TEST_F(TaxCmp, CheckTokuteiSiireShowsTheStartInTheEraFormWhenChosen) {
    // WarekiDisp 1 with the default era table writes the start in the message in era form; the era
    // table is a global, cleared afterwards so later tests see none.
    SysDef.WarekiDisp = 1;
    uAccDateCmp::SetDefaultGengo();
    std::string msg;
    EXPECT_FALSE(CheckTokuteiSiire(msg, 551, 0, date::encode(2015, 9, 1)));
    EXPECT_EQ(msg, "特定課税仕入れ用の消費税コード[551,552,553,581,582,583]では[H27/10/01]より前の取引を登録できません。");
    uAccDateCmp::GengoArray.clear();
}

// ---------------------------------------------------------------------------------------------
// Rate lists

TEST_F(TaxCmp, RateListByDataVersion) {
    struct Entry { const char* name; Currency rate; std::int32_t rateNo; const char* start; byte bound; byte inUse; };
    // Major 11 from 11.1.0 up and later majors get five rates, earlier versions three, where 8% is
    // rate number 0. Order must fall strictly down the list, the reduced 8*% is not date-bound,
    // and StartDate and StartSerial must name the same day.
    const std::vector<Entry> five = {
        {"10%", 10 * Yen, 0, "2019/10/01", 1, 1}, {"8*%", 8 * Yen, 4, "2019/10/01", 0, 1},
        {"8%", 8 * Yen, 3, "2014/04/01", 1, 1},   {"5%", 5 * Yen, 2, "1997/04/01", 1, 0},
        {"3%", 3 * Yen, 1, "1989/04/01", 1, 0},
    };
    const std::vector<Entry> three = {
        {"8%", 8 * Yen, 0, "2014/04/01", 1, 1}, {"5%", 5 * Yen, 2, "1997/04/01", 1, 0},
        {"3%", 3 * Yen, 1, "1989/04/01", 1, 0},
    };
    struct Case { int major, minor, release; const std::vector<Entry>* expected; };
    const Case cases[] = {
        {11, 1, 0, &five}, {12, 0, 0, &five}, {11, 1, 5, &five}, {11, 2, 0, &five},
        {11, 0, 9, &three}, {10, 9, 9, &three}, {0, 0, 0, &three},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.release);
        setVersion(c.major, c.minor, c.release);
        ASSERT_EQ(ZeiRituList.size(), c.expected->size());
        for (std::size_t i = 0; i < ZeiRituList.size(); ++i) {
            const auto& got = ZeiRituList[i];
            const auto& want = (*c.expected)[i];
            EXPECT_EQ(got.Name, want.name);
            EXPECT_EQ(got.Rate, want.rate);
            EXPECT_EQ(got.RateNo, want.rateNo);
            EXPECT_EQ(got.StartDate, want.start);
            EXPECT_EQ(date::format("yyyy/mm/dd", got.StartSerial), want.start);
            EXPECT_EQ(got.DateBound, want.bound);
            EXPECT_EQ(got.InUse, want.inUse);
            if (i > 0) {
                EXPECT_LT(got.Order, ZeiRituList[i - 1].Order);
            }
        }
    }
}

TEST_F(TaxCmp, GetZeiRituAndRateNumber) {
    struct Case { bool fiveRates; std::int32_t rateNo; TDate date; std::int32_t expectedNo; };
    // GetZeiRituNo gives the rate number in force on the date: a rate not yet started falls back
    // to the next older one (0 to 3, 3 to 2, 2 to 1), an older rate stays once started, the
    // reduced rate 4 ignores dates, and a date before every rate or an unknown number gives 0. In
    // the three-rate list 3 and 4 are unknown.
    const Case cases[] = {
        {true, 0, date::encode(2015, 1, 1), 3},     // 10% not yet in force: the 8% of that date
        {true, 4, date::encode(2015, 1, 1), 4},     // the reduced rate is not date-bound
        {true, 0, date::encode(2019, 10, 1), 0},
        {true, 0, date::encode(2019, 9, 30), 3},
        {true, 3, date::encode(2019, 10, 1), 3},    // an older rate stays once it has started
        {true, 3, date::encode(2010, 1, 1), 2},
        {true, 1, date::encode(2020, 1, 1), 1},
        {true, 2, date::encode(1990, 1, 1), 1},
        {true, 0, date::encode(1980, 1, 1), 0},     // before every rate
        {true, 2, date::encode(1980, 1, 1), 0},
        {true, 9, date::encode(2020, 1, 1), 0},     // unknown rate number
        {false, 0, date::encode(2015, 1, 1), 0},
        {false, 0, date::encode(2000, 1, 1), 2},
        {false, 3, date::encode(2015, 1, 1), 0},
        {false, 4, date::encode(2015, 1, 1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fiveRates ? "five " : "three ") << c.rateNo << " "
                                        << date::format("yyyy/mm/dd", c.date));
        setVersion(c.fiveRates ? 11 : 10, c.fiveRates ? 1 : 0, 0);
        EXPECT_EQ(GetZeiRituNo(c.rateNo, c.date), c.expectedNo);
    }

    struct RateCase { bool fiveRates; std::int32_t rateNo; Currency rate; };
    // With 0 as the second argument, an unknown number (7, -1, or 4 in the three-rate list) gives
    // the rate of number 0.
    const RateCase rates[] = {
        {true, 0, 10 * Yen}, {true, 4, 8 * Yen}, {true, 3, 8 * Yen}, {true, 2, 5 * Yen}, {true, 1, 3 * Yen},
        {true, 7, 10 * Yen}, {false, 0, 8 * Yen}, {false, 2, 5 * Yen}, {false, 4, 8 * Yen}, {false, -1, 8 * Yen},
    };
    for (const auto& c : rates) {
        SCOPED_TRACE(testing::Message() << (c.fiveRates ? "five " : "three ") << c.rateNo);
        setVersion(c.fiveRates ? 11 : 10, c.fiveRates ? 1 : 0, 0);
        EXPECT_EQ(GetZeiRitu(c.rateNo, 0), c.rate);
    }
}

TEST_F(TaxCmp, AnEmptyRateListIsLoadedOnFirstUse) {
    // Clearing the list makes the next lookup load it from the current version, 9 giving three
    // rates and 12 five; both GetZeiRitu and GetZeiRituNo load on demand.
    AccInf.VerMajor = 9;
    ZeiRituList.clear();
    EXPECT_EQ(GetZeiRitu(0), 8 * Yen);
    EXPECT_EQ(ZeiRituList.size(), 3u);
    ZeiRituList.clear();
    AccInf.VerMajor = 12;
    EXPECT_EQ(GetZeiRituNo(0, date::encode(2020, 1, 1)), 0);
    EXPECT_EQ(ZeiRituList.size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Journal tax

namespace {

// Input of one side: account code, tax code and rate number.
struct SideIn { const char* account; std::int32_t code; std::int32_t rateNo; };
// Expected result of one side: NUK, ZEI and RIT are whole yen passed through yen(), so RIT 8 is 8
// * Yen; uh and dc are the expected TAXUH and TAXDC.
struct SideOut { double nuk, zei, rit; std::int32_t uh, dc; };

// l fills Kari and r fills Kasi, which the cases call the credit side; amounts go through yen()
// untruncated, and the date lies after the start of every rate in the five-rate list.
TSWKREC entry(const SideIn& l, const SideIn& r, double kingaku, double zeigaku, std::int32_t aut,
              std::int32_t calc, std::int32_t oldRate) {
    TSWKREC rec;
    rec.HIZUKE = date::encode(2020, 4, 1);
    rec.Kari.USERCODE = l.account;
    rec.Kari.TAXCODE = l.code;
    rec.Kari.RateNo = l.rateNo;
    rec.Kasi.USERCODE = r.account;
    rec.Kasi.TAXCODE = r.code;
    rec.Kasi.RateNo = r.rateNo;
    rec.KINGAKU = yen(kingaku);
    rec.ZEIGAKU = yen(zeigaku);
    rec.AUTCALCU = aut;
    rec.TAXCALCU = calc;
    rec.OLDRATE = oldRate;
    return rec;
}

void expectSide(const TSwkBalance& side, const SideOut& want) {
    EXPECT_EQ(side.NUK, yen(want.nuk));
    EXPECT_EQ(side.ZEI, yen(want.zei));
    EXPECT_EQ(side.RIT, yen(want.rit));
    EXPECT_EQ(side.TAXUH, want.uh);
    EXPECT_EQ(side.TAXDC, want.dc);
}

} // namespace

TEST_F(TaxCmp, SiwakeZeiKeisan) {
    // AUTCALCU 1 computes the tax and 0 uses the entered ZEIGAKU; TAXCALCU 0 takes the tax out of
    // the amount, 1 adds it and 2 records none.
    struct Case {
        const char* name;
        SideIn l, r;
        double kingaku, zeigaku;
        std::int32_t aut, calc, oldRate;
        SideOut lOut, rOut;
        double zeigakuOut;
        std::int32_t oldRateOut, calcOut;
    };
    // Worked numbers: 10800 included at 8% gives 10800 × 8 / 108 = 800 tax and net 10000; added,
    // the tax is 10800 × 0.08 = 864 and the other side grows to 11664. Specific-purchase codes
    // compute no tax and set TAXCALCU to 2, tax-account sides keep their amount with TAXUH 0, and
    // 1000 included at 10% is 90.909 of tax, 91 on the sales side and 90 on purchases.
    const Case cases[] = {
        {"8% included", {Siire, 511, 3}, {Genkin, 810, 3}, 10800, 0, 1, 0, 3,
         {10000, 800, 8, 2, 1}, {10800, 0, 0, 0, 0}, 800, 3, 0},
        {"8% added", {Siire, 511, 3}, {Genkin, 810, 3}, 10800, 0, 1, 1, 3,
         {10800, 864, 8, 2, 1}, {11664, 0, 0, 0, 0}, 864, 3, 1},
        {"specific purchase: no tax computed", {Siire, 551, 3}, {Genkin, 810, 3}, 10800, 0, 1, 0, 3,
         {10800, 0, 8, 2, 1}, {10800, 0, 0, 0, 0}, 0, 3, 2},
        {"specific purchase return on the credit side", {Genkin, 810, 0}, {Siire, 581, 0}, 10800, 0, 1, 1, 0,
         {10800, 0, 0, 0, 0}, {10800, 0, 10, 2, 3}, 0, 0, 2},
        {"input-tax account", {Karibarai, 711, 3}, {Genkin, 810, 3}, 800, 0, 1, 0, 3,
         {800, 0, 8, 0, 1}, {800, 0, 0, 0, 0}, 0, 3, 0},
        {"input-tax account with 810", {Karibarai, 810, 3}, {Genkin, 810, 3}, 800, 0, 1, 0, 3,
         {800, 0, 0, 0, 0}, {800, 0, 0, 0, 0}, 0, 3, 0},
        {"output-tax account", {Genkin, 810, 0}, {Kariuke, 610, 0}, 1000, 0, 1, 0, 0,
         {1000, 0, 0, 0, 0}, {1000, 0, 10, 0, 3}, 0, 0, 0},
        {"sales side rounds by TAXU_HASUU (up)", {Genkin, 810, 0}, {Uriage, 110, 0}, 1000, 0, 1, 0, 0,
         {1000, 0, 0, 0, 0}, {909, 91, 10, 1, 3}, 91, 0, 0},
        {"purchase side rounds by TAXH_HASUU (down)", {Siire, 511, 0}, {Genkin, 810, 0}, 1000, 0, 1, 0, 0,
         {910, 90, 10, 2, 1}, {1000, 0, 0, 0, 0}, 90, 0, 0},
        {"tax entered, included", {Siire, 511, 3}, {Genkin, 810, 3}, 10800, 700, 0, 0, 3,
         {10100, 700, 8, 2, 1}, {10800, 0, 0, 0, 0}, 700, 3, 0},
        {"tax entered, added", {Siire, 511, 3}, {Genkin, 810, 3}, 10800, 700, 0, 1, 3,
         {10800, 700, 8, 2, 1}, {11500, 0, 0, 0, 0}, 700, 3, 1},
        {"tax entered, none", {Siire, 511, 3}, {Genkin, 810, 3}, 10800, 700, 0, 2, 3,
         {10800, 0, 8, 2, 1}, {10800, 0, 0, 0, 0}, 0, 3, 2},
        {"amounts are whole yen first", {Siire, 511, 3}, {Genkin, 810, 3}, 10800.9, 0.5, 1, 0, 3,
         {10000, 800, 8, 2, 1}, {10800, 0, 0, 0, 0}, 800, 3, 0},
        {"negative amount", {Siire, 511, 3}, {Genkin, 810, 3}, -10800, 0, 1, 0, 3,
         {-10000, -800, 8, 2, 1}, {-10800, 0, 0, 0, 0}, 0, 3, 0},
        {"the side's rate number wins over the entry's", {Siire, 511, 3}, {Genkin, 810, 3}, 1050, 0, 1, 0, 2,
         {973, 77, 8, 2, 1}, {1050, 0, 0, 0, 0}, 77, 3, 0},
        {"the entry's rate number when the side agrees", {Siire, 511, 2}, {Genkin, 810, 2}, 1050, 0, 1, 0, 2,
         {1000, 50, 5, 2, 1}, {1050, 0, 0, 0, 0}, 50, 2, 0},
        {"credit rate number taken", {Genkin, 810, 0}, {Uriage, 110, 4}, 1080, 0, 1, 0, 0,
         {1080, 0, 0, 0, 0}, {1000, 80, 8, 1, 3}, 80, 4, 0},
        {"both taxed, rate numbers differ", {Siire, 511, 3}, {Uriage, 110, 0}, 1100, 0, 1, 0, 2,
         {1019, 81, 8, 2, 1}, {1000, 100, 10, 1, 3}, 100, 2, 0},
        {"both taxed, same rate number", {Siire, 511, 0}, {Uriage, 110, 0}, 1100, 0, 1, 0, 3,
         {1000, 100, 10, 2, 1}, {1000, 100, 10, 1, 3}, 100, 0, 0},
        {"both added, smaller gross takes the larger", {Siire, 511, 3}, {Uriage, 110, 0}, 1000, 0, 1, 1, 0,
         {1100, 0, 8, 2, 1}, {1000, 100, 10, 1, 3}, 100, 0, 1},
        {"unknown tax code", {Siire, 999, 0}, {Genkin, 810, 0}, 1000, 0, 1, 0, 0,
         {1000, 0, 0, 0, 0}, {1000, 0, 0, 0, 0}, 0, 0, 0},
    };
    // Sales round up and purchases truncate, so the two 1000-yen cases differ by one yen of tax.
    AccInf.TAXU_HASUU = 2;
    AccInf.TAXH_HASUU = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The side's own rate number beats OLDRATE: 1050 at rate 3 (8%) gives 77.78, truncated to
        // 77 with net 973, and OLDRATE becomes 3. With both sides taxed at different numbers
        // ZEIGAKU takes the credit side's 100 and OLDRATE keeps 2; when both are added, the debit
        // side's smaller gross 1080 is raised to the credit's 1100 with no tax of its own.
        TSWKREC rec = entry(c.l, c.r, c.kingaku, c.zeigaku, c.aut, c.calc, c.oldRate);
        // True is expected for every case, the unknown code 999 included, which leaves both sides
        // untaxed.
        ASSERT_TRUE(SiwakeZeiKeisan(rec));
        expectSide(rec.Kari, c.lOut);
        expectSide(rec.Kasi, c.rOut);
        // ZEIGAKU follows the taxed side, except for the negative amount, where it stays 0 while
        // the side holds -800.
        EXPECT_EQ(rec.ZEIGAKU, yen(c.zeigakuOut));
        EXPECT_EQ(rec.OLDRATE, c.oldRateOut);
        EXPECT_EQ(rec.TAXCALCU, c.calcOut);
        // KINGAKU ends truncated to whole yen: 10800.9 becomes 10800.
        EXPECT_EQ(rec.KINGAKU, yen(static_cast<double>(static_cast<long long>(c.kingaku))));
    }
}

TEST_F(TaxCmp, RoundingModesOfTheIncludedTax) {
    // 1,000 yen at 10 % included: 90.9090… yen of tax.
    struct Case { std::int32_t mode; double tax; };
    // Mode 0 truncates to 90; modes 1 and 2 both give 91 because .909 is past the half.
    const Case cases[] = {{0, 90}, {1, 91}, {2, 91}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        AccInf.TAXH_HASUU = c.mode;
        // The purchase side is used because TAXH_HASUU rounds it.
        TSWKREC rec = entry({Siire, 511, 0}, {Genkin, 810, 0}, 1000, 0, 1, 0, 0);
        ASSERT_TRUE(SiwakeZeiKeisan(rec));
        EXPECT_EQ(rec.Kari.ZEI, yen(c.tax));
        EXPECT_EQ(rec.Kari.NUK, yen(1000 - c.tax));
    }
}

TEST_F(TaxCmp, AnAmountBeyondTheMoneyRangeIsReportedNotWrapped) {
    // The largest whole-yen amount, so truncating to whole yen leaves it unchanged and only the
    // tax step can leave the range.
    const Currency huge = std::numeric_limits<Currency>::max() / Yen * Yen;
    struct Case { const char* name; Currency kingaku, zeigaku; std::int32_t aut, calc; };
    // Taking 100 yen of entered included tax off -huge goes below the Currency minimum, and adding
    // 10% to huge passes the maximum; both must fail with one error box instead of wrapping.
    const Case cases[] = {
        {"entered tax taken off the smallest amount", -huge, 100 * Yen, 0, 0},
        {"added tax beyond the largest amount", huge, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scripted UI per case, so each case counts only its own box; one OK is queued for
        // it.
        ScopedScriptedUi ui;
        ui->answer(mrOk);
        TSWKREC rec = entry({Siire, 511, 0}, {Genkin, 810, 0}, 0, 0, c.aut, c.calc, 0);
        rec.KINGAKU = c.kingaku;
        rec.ZEIGAKU = c.zeigaku;
        EXPECT_FALSE(SiwakeZeiKeisan(rec));
        ASSERT_TRUE(IsOneBox(*ui, {.type = MsgDlgType::Error, .text = NoCalc}));
    }
}
