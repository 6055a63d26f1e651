/*
 * Builds the DATA part of the export XML from asset rows, read one schedule at a time: six
 * schedules, each with a fixed column layout (TColumns) and a fill function that turns one
 * TKsSisanRow into a row of texts. All fill functions run through readSchedule, which either
 * streams each filled row straight into the TXmlSaveDoc (streamRow, streamFooter) or stores it in
 * a compact TScheduleRows table that appendGroups writes out after the read transaction is
 * committed. A write failure while streaming is held in the stream target and rethrown only once
 * reading and the commit are done. ResultCode starts at 3, becomes 1 once any row is read and 16
 * after a failed read; SetDataNode turns these codes into exceptions.
 */
#include "export/hj19.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "data/uMojiBunkatu.h"
#include "export/DepreciationRates.h"
#include "export/ExportFormat.h"
#include "platform/uiservice.h"
#include "platform/worker.h"

#include <initializer_list>
#include <unordered_map>

namespace zr {
namespace {

using namespace exportfmt;

// The column layout of one schedule: element names in file order and a look-up by suffix.
class TColumns {
public:
    // Each suffix becomes the element name rowName_suffix at its position in the list. A
    // four-digit suffix also gets a direct slot in byCode, and every suffix goes into index. For
    // example, ("LEASE_MEISAI", {"ZOKUSEI", "0100"}) gives the names LEASE_MEISAI_ZOKUSEI and
    // LEASE_MEISAI_0100, byCode[100] = 1 and index {ZOKUSEI: 0, 0100: 1}.
    TColumns(std::string_view rowName, std::initializer_list<std::string_view> suffixes) {
        // -1 marks a code with no column. If a suffix were repeated, byCode would keep its last
        // position while emplace keeps its first.
        byCode.fill(-1);
        int i = 0;
        for (auto s : suffixes) {
            names.push_back(std::string(rowName) + "_" + std::string(s));
            if (const int k = code(s); k >= 0)
                byCode[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(i);
            index.emplace(s, i);
            ++i;
        }
    }
    // Looked up for every column of every asset: a four-digit suffix goes straight to its index.
    int operator()(std::string_view suffix) const {
        // "ZOKUSEI" (code -1) and any four-digit suffix missing from the layout fall through to
        // index.at, which throws std::out_of_range for an unknown suffix.
        if (const int k = code(suffix); k >= 0 && byCode[static_cast<std::size_t>(k)] >= 0)
            return byCode[static_cast<std::size_t>(k)];
        return index.at(suffix);
    }
    std::vector<std::string> names;

private:
    // Only exactly four decimal digits make a code, so the result lies in 0..9999 and always fits
    // byCode. For example, "0410" gives 410, while "ZOKUSEI" and "04a0" give -1.
    static int code(std::string_view s) {
        if (s.size() != 4)
            return -1;
        int k = 0;
        for (char ch : s) {
            if (ch < '0' || ch > '9')
                return -1;
            k = k * 10 + (ch - '0');
        }
        return k;
    }
    // Indexed directly by the four-digit code. int16 is enough because no layout has more than a
    // few dozen columns.
    std::array<std::int16_t, 10000> byCode;
    std::unordered_map<std::string_view, int> index;
};

// A function-local static, so it is built once, on first use. The order of the suffixes is the
// order of a row's child elements in the file.
const TColumns& teigakuColumns() {
    static const TColumns c("TEIGAKU_MEISAI_19",
        {"ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0510", "0520", "0530", "0540",
         "0550", "0600", "0700", "0800", "0900", "1000", "1100", "1200", "1300", "1400", "1500", "1600",
         "1700", "1800", "1900", "2000", "2100", "2210", "2220", "2310", "2320", "2400", "2500", "2600",
         "2700", "2810", "2820", "2900", "3000", "3110", "3120", "3130", "3210", "3220", "3300", "3400",
         "3500", "3600", "3700", "3800", "3900", "4000", "4100", "4200", "4300", "4400", "4500", "4600",
         "4700"});
    return c;
}

const TColumns& teirituColumns() {
    static const TColumns c("TEIRITU_MEISAI_19",
        {"ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0450", "0510", "0520", "0530",
         "0540", "0550", "0600", "0700", "0800", "0900", "0910", "1000", "1100", "1200", "1300", "1400",
         "1500", "1600", "1700", "1800", "1900", "2000", "2100", "2210", "2220", "2310", "2320", "2400",
         "2510", "2500", "2610", "2600", "2700", "2800", "2900", "3000", "3100", "3210", "3220", "3300",
         "3400", "3510", "3520", "3530", "3610", "3620", "3700", "3800", "3900", "4000", "4100", "4200",
         "4300", "4400", "4500", "4600", "4700", "4800", "4900", "5000", "5100"});
    return c;
}

const TColumns& leaseColumns() {
    static const TColumns c("LEASE_MEISAI",
        {"ZOKUSEI", "0100", "0200", "0300", "0410", "0420", "0430", "0440", "0510", "0520", "0530", "0600",
         "0700", "0800", "0900", "1000", "1110", "1120", "1130", "1140", "1150", "1160", "1170", "1180",
         "1200", "1300", "1400", "1500", "1600", "1700", "1800", "1900", "2000", "2100", "2200", "2300",
         "2410", "2420", "2500", "2600", "2710", "2720", "2730", "2810", "2820", "2900", "3000", "3100",
         "3200", "3300", "3400", "3500", "3600", "3700", "3800", "3900", "4000", "4100", "4200", "4300"});
    return c;
}

const TColumns& kintouColumns() {
    static const TColumns c("KINTOUSHOUKYAKU_MEISAI",
        {"ZOKUSEI", "0110", "0120", "0130", "0210", "0220", "0230", "0300", "0400", "0500", "0600", "0700",
         "0800", "0900", "1000", "1100", "1200"});
    return c;
}

const TColumns& shougakuColumns() {
    static const TColumns c("SHOUGAKU_MEISAI",
        {"0110", "0120", "0130", "0210", "0220", "0230", "0310", "0320", "0330", "0410", "0420", "0430",
         "0500", "0600", "0700"});
    return c;
}

const TColumns& ikkatuColumns() {
    static const TColumns c("IKKATU_MEISAI",
        {"0110", "0120", "0130", "0140", "0150", "0160", "0200", "0300", "0400", "0500", "0600", "0700",
         "0800", "0900", "1000"});
    return c;
}

const TColumns& ikkatuFooterColumns() {
    static const TColumns c("IKKATU_TOUKI",
        {"0200", "0300", "0400", "0500", "0600", "0700", "0800", "0900", "1000"});
    return c;
}

// Group 1..6 of the file and the GSHOUHOU of its schedule.
constexpr std::array<int, 6> GroupGshouhou = {1, 2, 6, 3, 5, 4};

// Groups are numbered in file order. Any number other than 1 to 5, including 0 or 7, gets the
// IKKATU layout.
const TColumns& groupColumns(int group) {
    switch (group) {
    case 1: return teigakuColumns();
    case 2: return teirituColumns();
    case 3: return leaseColumns();
    case 4: return kintouColumns();
    case 5: return shougakuColumns();
    default: return ikkatuColumns();
    }
}

const TDate NewRuleStart = date::encode(2007, 4, 1);  // assets acquired from here: new rule
const TDate Rate200Start = date::encode(2012, 4, 1);  // assets acquired from here: 200 % table

std::string intText(std::int64_t v) { return std::to_string(v); }

// SYUTOKIN times 0.05 and 0.1: the product is held as money with four decimals (nearest, ties to
// even) and then truncated to whole yen, so 9.9995 x 0.1 = 0.99995 is held as 1.0000 and gives 1.
Wide percentOfCost(Currency syutokin, int percent) {
    // The product is formed in Wide before the division, so the half-even rounding sees the exact
    // product and not a rounded Currency.
    return TruncYen(RoundDiv(Wide(syutokin) * percent, 100, Rounding::HalfEven));
}
Wide fivePercent(Currency syutokin) { return percentOfCost(syutokin, 5); }
Wide tenPercent(Currency syutokin) { return percentOfCost(syutokin, 10); }

// Money times a rate (1/100000) held as money with four decimals.
Wide moneyTimesRate(Currency money, std::int64_t rate) {
    return RoundDiv(Wide(money) * rate, RateScale, Rounding::HalfEven);
}

// Every fill except IKKATU calls this first. The exception leaves readSchedule, which ends the
// whole read and sends it to readFailed.
void checkAcquisitionDate(const TKsSisanRow& r) {
    // Only an empty date (NULL reads as 0) is missing; a date before 1899-12-30 has a negative serial.
    if (r.SYUTODATE == 0)
        throw EDataExportError("取得年月が設定されていません。", "", 4);
}

// The era date of the acquisition into the columns named by the suffixes (name, year, month[, day]).
void putEraDate(std::vector<std::string>& row, const TColumns& c, const TWarekiRec& w,
                std::initializer_list<std::string_view> suffixes) {
    // The suffixes take these values in order. A list of three suffixes therefore writes the name,
    // year and month, and leaves the day out.
    const std::string values[4] = {w.Name, intText(w.Year), intText(w.Month), intText(w.Day)};
    int i = 0;
    for (auto s : suffixes)
        row[c(s)] = values[i++];
}

// The account name cut or filled to 16 bytes, made again only when the name changes: the rows of a
// schedule share a handful of accounts.
class TFixedAccountName {
public:
    // valid_ makes the first call convert even when the name equals the initial name_. After that,
    // only a change of name calls LeftFixStr again.
    const std::string& operator()(const std::string& name) {
        if (!valid_ || name != name_) {
            fixed_ = uAccFunction::LeftFixStr(name, 16);
            name_ = name;
            valid_ = true;
        }
        return fixed_;
    }

private:
    bool valid_ = false;
    std::string name_, fixed_;
};

std::string monthsUsed(const TKsSisanRow& r) {
    // The difference is taken in int64 and counted inclusively: SYOUKIKANSTR 1 and SYOUKIKANEND 12
    // give "12".
    return intText(std::int64_t(r.SYOUKIKANEND) - r.SYOUKIKANSTR + 1);
}

} // namespace

TScheduleContext TScheduleContext::FromAccInf(const TACCINF& info) {
    TScheduleContext c;
    c.KISHU = info.KISHU;
    c.KIMATU = info.KIMATU;
    c.KaisiMonths = info.KaisiMonths;
    c.KimatuMonths = info.KimatuMonths;
    c.SDAI_HASUU1 = info.SDAI_HASUU1;
    return c;
}

// Every row adds exactly columns_ entries to ends_. Columns missing from a short row become empty
// texts, and texts past columns_ are ignored. ends_ holds the cumulative end offset of each cell.
// The length check keeps those offsets within 32 bits.
void TScheduleRows::Add(const std::vector<std::string>& row) {
    for (std::size_t i = 0; i < columns_; ++i) {
        if (i < row.size())
            text_ += row[i];
        if (text_.size() >= UINT32_MAX)
            throw std::length_error("schedule rows too large");
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
}

// The cell's text runs from the previous cell's end to its own end. For example, with columns_ = 2
// and rows ("ab", "") and ("c", "de"), text_ is "abcde" and ends_ is {2, 2, 3, 5}. At(1, 1) gives
// k = 3, begin = 3 and length 2, which is "de". row and column must lie within what was added.
std::string_view TScheduleRows::At(std::size_t row, std::size_t column) const {
    const std::size_t k = row * columns_ + column;
    const std::uint32_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(text_).substr(begin, ends_[k] - begin);
}

void TScheduleRows::Clear() {
    // Swapping with empty containers gives back their memory, where clear would keep the capacity.
    // columns_ is kept.
    std::string().swap(text_);
    std::vector<std::uint32_t>().swap(ends_);
}

THojinZeiGenka19DataMake::THojinZeiGenka19DataMake(TKsSisanSource& Source, const TScheduleContext& Context)
    : source_(Source), context_(Context) {
    // Each group's table is made with its layout's column count, so Add and At agree with the
    // names that appendGroups writes.
    for (int g = 1; g <= 6; ++g)
        rows_[g - 1] = TScheduleRows(groupColumns(g).names.size());
    // The footer names come from the IKKATU_TOUKI layout, in its order. MakeIkkatu fills
    // ikkatuFooterValues_ by the same positions.
    for (std::size_t i = 0; i < ikkatuFooterNames_.size(); ++i)
        ikkatuFooterNames_[i] = ikkatuFooterColumns().names[i];
}

std::string THojinZeiGenka19DataMake::GetGroupName(int GroupNo) const {
    static const char* const names[6] = {"HJK160119", "HJK160219", "HJK160419",
                                         "HJK160619", "HJK160719", "HJK160819"};
    // A group number outside 1..6 gives an empty name.
    return GroupNo >= 1 && GroupNo <= 6 ? names[GroupNo - 1] : "";
}

std::string THojinZeiGenka19DataMake::GetRowName(int GroupNo, int Kind) const {
    // The Kind 0 names are the same prefixes that the TColumns layouts use for their column names.
    static const char* const rows[6] = {"TEIGAKU_MEISAI_19", "TEIRITU_MEISAI_19", "LEASE_MEISAI",
                                        "KINTOUSHOUKYAKU_MEISAI", "SHOUGAKU_MEISAI", "IKKATU_MEISAI"};
    if (GroupNo < 1 || GroupNo > 6)
        return "";
    // Kind 1 names a footer element, and only groups 3 and 6 have one. Every other combination
    // gives an empty string.
    if (Kind == 0)
        return rows[GroupNo - 1];
    if (Kind == 1 && GroupNo == 3)
        return "LEASE_OTHER";
    if (Kind == 1 && GroupNo == 6)
        return "IKKATU_TOUKI";
    return "";
}

void THojinZeiGenka19DataMake::readSchedule(
    int group, int gshouhou,
    const std::function<void(const TKsSisanRow&, std::vector<std::string>&)>& fill) {
    const TColumns& columns = groupColumns(group);
    // names_ is set before any row is read, because streamRow builds the group's TXmlNames from it
    // at the first row.
    names_[group - 1] = columns.names;
    std::vector<std::string> row(columns.names.size());
    source_.ReadSchedule(gshouhou, context_.KISHU, context_.KIMATU, [&](const TKsSisanRow& r) {
        // The row vector is reused for every asset and emptied first, so any column a fill leaves
        // untouched is written as empty text rather than as the previous asset's value.
        for (auto& v : row)
            v.clear();
        fill(r, row);
        if (stream_)
            streamRow(group, row);
        else
            rows_[group - 1].Add(row);
        // Set on every row read, so any one row turns the initial 3 into 1.
        ResultCode = 1;
    });
}

void THojinZeiGenka19DataMake::MakeTeigaku() {
    const TColumns& c = teigakuColumns();
    TFixedAccountName kname;
    readSchedule(1, 1, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        checkAcquisitionDate(r);
        const TWarekiRec w = uAccDateCmp::DateToWareki(r.SYUTODATE);
        row[c("ZOKUSEI")] = "2";
        row[c("0100")] = kname(r.KNAME);
        row[c("0300")] = uAccFunction::LeftFixStr(r.MEISYOU, 16);
        putEraDate(row, c, w, {"0410", "0420", "0430", "0440"});
        putEraDate(row, c, w, {"0510", "0520", "0530"});
        row[c("0540")] = monthsUsed(r);
        row[c("0550")] = intText(std::int64_t(context_.KimatuMonths) - context_.KaisiMonths + 1);
        row[c("0600")] = intText(r.TAIYOUYY);
        // The chained assignment gives both columns the same text.
        row[c("0700")] = row[c("0900")] = AmountText(r.SYUTOKIN);
        row[c("1000")] = row[c("1300")] = AmountText(r.MATUMISYOUKIN);
        row[c("1400")] = AmountText(r.SYOUKINKEI);
        row[c("1600")] = AmountText(Wide(r.MATUMISYOUKIN) + r.SYOUKINKEI);
        // Computed once, then reused for several columns of both branches.
        const std::string result = AmountZeroText(r.SYOUKINKEI);
        // Assets acquired before NewRuleStart fill columns 1700 to 2320, and later ones fill 2500
        // to 2900. Columns 3000, 3400 and 3500 get result in either case.
        if (r.SYUTODATE < NewRuleStart) {
            const Wide ten = tenPercent(r.SYUTOKIN);
            const Wide five = fivePercent(r.SYUTOKIN);
            row[c("1700")] = AmountText(ten);
            row[c("1800")] = AmountText(five);
            // This needs the period's start and end both on or after NewRuleStart, and the
            // five-percent amount to cover MATUMISYOUKIN plus SYOUKINKEI. For example, a cost of
            // 1,000,000 gives five = 50,000, so a sum of 50,000 or less takes the 2400 branch and
            // leaves the rate columns empty.
            const bool fiveYearPhase = context_.KISHU >= NewRuleStart && context_.KIMATU >= NewRuleStart &&
                                       five >= Wide(r.SYOUKINKEI) + r.MATUMISYOUKIN;
            if (fiveYearPhase) {
                row[c("2400")] = result;
            } else {
                row[c("1900")] = AmountText(Wide(r.SYUTOKIN) - ten);
                // SYOURITU is held in units of 1/10000 and is shown with three decimals.
                row[c("2000")] = DecimalText(r.SYOURITU, 10000, 3);
                row[c("2100")] = AmountText(r.FUTUSYOUKIN);
                row[c("2220")] = AmountText(r.WARISYOUKIN);
                row[c("2310")] = "(21)+(22)";
                row[c("2320")] = result;
            }
        } else {
            row[c("2500")] = AmountText(r.KISOKIN);
            row[c("2600")] = DecimalText(r.SYOURITU, 10000, 3);
            row[c("2700")] = AmountText(r.FUTUSYOUKIN);
            row[c("2820")] = AmountText(r.WARISYOUKIN);
            row[c("2900")] = result;
        }
        row[c("3000")] = row[c("3400")] = row[c("3500")] = result;
    });
}

void THojinZeiGenka19DataMake::MakeTeiritu() {
    const TColumns& c = teirituColumns();
    TFixedAccountName kname;
    readSchedule(2, 2, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        checkAcquisitionDate(r);
        // A value that is absent reads as 0, so only an explicit 1 counts as set.
        const int teiritu250 = r.HasTEIRITU250 ? r.TEIRITU250 : 0;
        const int teiritu200 = r.HasTEIRITU200 ? r.TEIRITU200 : 0;
        const Currency chosei = r.HasSYUTOKUKAGAKUCHOSEI ? r.SYUTOKUKAGAKUCHOSEI : 0;
        // A period ending on or after NewRuleStart with an asset acquired on or after Rate200Start
        // uses the 200 % table, unless TEIRITU250 is 1. TEIRITU200 = 1 still wins over that.
        // Otherwise, an old period or an old asset uses the 250 % table. An asset acquired between
        // the two dates uses 200 only when TEIRITU200 is 1. For example, an asset acquired between
        // the two dates with no flags set reads the 250 % table.
        bool use200;
        if (context_.KIMATU >= NewRuleStart && r.SYUTODATE >= Rate200Start) {
            use200 = true;
            if (teiritu250 == 1)
                use200 = false;
            if (teiritu200 == 1)
                use200 = true;
        } else if (context_.KIMATU < NewRuleStart || r.SYUTODATE < NewRuleStart) {
            use200 = false; // the old kind reads the 250 % table
        } else {
            use200 = teiritu200 == 1;
        }
        // This decides both the 0910 column and whether the row takes the rate-table block from
        // 2500 on or the old-rule block.
        const bool newRule = r.SYUTODATE >= NewRuleStart;

        const TWarekiRec w = uAccDateCmp::DateToWareki(r.SYUTODATE);
        row[c("ZOKUSEI")] = "2";
        row[c("0100")] = kname(r.KNAME);
        row[c("0300")] = uAccFunction::LeftFixStr(r.MEISYOU, 16);
        putEraDate(row, c, w, {"0410", "0420", "0430", "0440"});
        row[c("0450")] = intText(teiritu250);
        putEraDate(row, c, w, {"0510", "0520", "0530"});
        row[c("0540")] = monthsUsed(r);
        row[c("0550")] = intText(std::int64_t(context_.KimatuMonths) - context_.KaisiMonths + 1);
        row[c("0600")] = intText(r.TAIYOUYY);
        row[c("0700")] = row[c("0900")] = AmountText(r.SYUTOKIN);
        // Cost minus the adjustment is written only for new-rule assets flagged TEIRITU200.
        if (newRule && teiritu200 == 1)
            row[c("0910")] = AmountText(Wide(r.SYUTOKIN) - chosei);
        row[c("1000")] = row[c("1300")] = AmountText(r.MATUMISYOUKIN);
        row[c("1400")] = AmountText(r.SYOUKINKEI);
        row[c("1600")] = AmountText(Wide(r.MATUMISYOUKIN) + r.SYOUKINKEI);
        row[c("1800")] = AmountText(r.KISOKIN);
        const std::string result = AmountZeroText(r.SYOUKINKEI);
        if (!newRule) {
            const Wide five = fivePercent(r.SYUTOKIN);
            row[c("1900")] = AmountText(five);
            const bool fiveYearPhase = context_.KISHU >= NewRuleStart && context_.KIMATU >= NewRuleStart &&
                                       five >= Wide(r.SYOUKINKEI) + r.MATUMISYOUKIN;
            if (fiveYearPhase) {
                row[c("2400")] = result;
            } else {
                row[c("2000")] = DecimalText(r.SYOURITU, 10000, 3);
                row[c("2100")] = AmountText(r.FUTUSYOUKIN);
                row[c("2220")] = AmountText(r.WARISYOUKIN);
                row[c("2310")] = "(21)+(22)";
                row[c("2320")] = result;
            }
        } else {
            // SYOURITU (1/10000) times KISOKIN (1/10000), held as money with four decimals.
            const Wide adjusted = RoundDiv(Wide(r.SYOURITU) * r.KISOKIN, 10000, Rounding::HalfEven);
            row[c("2500")] = DecimalText(r.SYOURITU, 10000, 3);
            row[c("2600")] = AmountText(TruncYen(adjusted));
            // A useful life outside the tables has no rates: the rate and amount columns stay empty.
            if (r.TAIYOUYY >= 0 && r.TAIYOUYY <= 100) {
                const TTeirituRate& rate = (use200 ? Teiritu200Table : Teiritu250Table)[r.TAIYOUYY];
                // With TEIRITU200, the guarantee is chosei times Hosyou, divided down to whole yen
                // (truncated) and scaled back to four decimals. Otherwise it is SYUTOKIN times
                // Hosyou, rounded half-even at four decimals.
                const Wide guarantee = teiritu200 == 1
                    ? RoundDiv(Wide(chosei) * rate.Hosyou, RateScale * 10000, Rounding::TowardZero) * 10000
                    : moneyTimesRate(r.SYUTOKIN, rate.Hosyou);
                row[c("2700")] = DecimalText(rate.Hosyou, RateScale, 5);
                row[c("2800")] = AmountText(TruncYen(guarantee));
                // The revised-cost, Kaitei-rate and FUTUSYOUKIN columns are filled only when
                // guarantee is strictly greater. If the two are equal, they stay empty.
                if (guarantee > adjusted) {
                    // When ISINPKAITEISYUTOKUKAGAKU is 1, the revised cost entered by hand is used
                    // instead of the computed one.
                    row[c("2900")] = AmountText(r.ISINPKAITEISYUTOKUKAGAKU == 1 ? r.KAITEISYUTOKUKAGAKU_INPUT
                                                                                : r.KAITEISYUTOKUKAGAKU);
                    row[c("3000")] = DecimalText(rate.Kaitei, RateScale, 3);
                    row[c("3100")] = AmountText(r.FUTUSYOUKIN);
                }
            }
            row[c("3220")] = AmountText(r.WARISYOUKIN);
            row[c("3300")] = result;
        }
        row[c("3400")] = row[c("3800")] = row[c("3900")] = result;
    });
}

void THojinZeiGenka19DataMake::MakeLease() {
    const TColumns& c = leaseColumns();
    TFixedAccountName kname;
    readSchedule(3, 6, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        checkAcquisitionDate(r);
        const TWarekiRec w = uAccDateCmp::DateToWareki(r.SYUTODATE);
        row[c("ZOKUSEI")] = "1";
        row[c("0100")] = kname(r.KNAME);
        row[c("0300")] = uAccFunction::LeftFixStr(r.MEISYOU, 16);
        putEraDate(row, c, w, {"0410", "0420", "0430", "0440"});
        putEraDate(row, c, w, {"0510", "0520", "0530"});
        row[c("1700")] = AmountText(r.SYUTOKIN);
        row[c("1800")] = AmountText(r.ZANKAHOSYOUGAKU);
        // Computed in Wide: cost minus ZANKAHOSYOUGAKU.
        row[c("1900")] = AmountText(Wide(r.SYUTOKIN) - r.ZANKAHOSYOUGAKU);
        row[c("2420")] = intText(r.TAIYOUYY);
        row[c("2500")] = monthsUsed(r);
        row[c("2600")] = AmountText(r.FUTUSYOUKIN);
    });
}

void THojinZeiGenka19DataMake::MakeKintouShoukyaku() {
    const TColumns& c = kintouColumns();
    TFixedAccountName kname;
    readSchedule(4, 3, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        checkAcquisitionDate(r);
        const TWarekiRec w = uAccDateCmp::DateToWareki(r.SYUTODATE);
        row[c("ZOKUSEI")] = "1";
        row[c("0110")] = kname(r.KNAME);
        row[c("0130")] = uAccFunction::LeftFixStr(r.MEISYOU, 16);
        putEraDate(row, c, w, {"0210", "0220", "0230"});
        row[c("0300")] = AmountText(r.KISOKIN);
        // Multiplied in int64 before it is turned into text.
        row[c("0400")] = intText(std::int64_t(r.TAIYOUYY) * 12);
        row[c("0500")] = monthsUsed(r);
        row[c("0600")] = row[c("0700")] = AmountText(r.SYOUKINKEI);
    });
}

void THojinZeiGenka19DataMake::MakeShougaku() {
    const TColumns& c = shougakuColumns();
    readSchedule(5, 5, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        checkAcquisitionDate(r);
        const TWarekiRec w = uAccDateCmp::DateToWareki(r.SYUTODATE);
        // The schedule has two name columns; a third 16-byte piece of a long name is dropped.
        TMojiBunkatu split;
        // KNAME is cut into 16-byte pieces, and the first two pieces fill the two name columns.
        split.ExecuteLength(r.KNAME, 16);
        row[c("0110")] = split.GetMoji(0);
        row[c("0120")] = split.GetMoji(1);
        split.ExecuteLength(r.MEISYOU, 16);
        row[c("0310")] = split.GetMoji(0);
        row[c("0320")] = split.GetMoji(1);
        putEraDate(row, c, w, {"0410", "0420", "0430"});
        row[c("0500")] = row[c("0700")] = AmountText(r.SYUTOKIN);
    });
}

void THojinZeiGenka19DataMake::MakeIkkatu() {
    const TColumns& c = ikkatuColumns();
    Wide sum = 0;
    // This fill does not call checkAcquisitionDate and writes no era date, so an IKKATU row with
    // no acquisition date is still written. KISOKIN is summed over all rows for the footer.
    readSchedule(6, 4, [&](const TKsSisanRow& r, std::vector<std::string>& row) {
        row[c("0200")] = AmountText(r.KISOKIN);
        row[c("0300")] = monthsUsed(r);
        row[c("0400")] = row[c("0500")] = AmountText(r.SYOUKINKEI);
        sum += r.KISOKIN;
    });
    // One third of the sum, rounded to whole yen by the data set's rounding setting.
    const Wide third = RoundDiv(sum, 3 * 10000, HasuuRounding(context_.SDAI_HASUU1)) * 10000;
    // Reset on every run. Entries the code does not set stay empty, and entry 1 is always "12".
    ikkatuFooterValues_ = {};
    ikkatuFooterValues_[0] = AmountText(sum);
    ikkatuFooterValues_[1] = "12";
    ikkatuFooterValues_[2] = ikkatuFooterValues_[3] = AmountText(third);
}

int THojinZeiGenka19DataMake::MakeData(TXmlSaveDoc& Doc) {
    if (Doc.Streaming())
        return makeDataStreamed(Doc);
    // This stays 3 unless readSchedule reads at least one row.
    ResultCode = 3;
    bool started = false;
    try {
        // Reading order differs from file order here. That does no harm, because appendGroups
        // writes groups 1 to 6 only after everything is read and committed.
        started = source_.StartTransaction();
        MakeTeigaku();
        MakeTeiritu();
        MakeKintouShoukyaku();
        MakeShougaku();
        MakeIkkatu();
        MakeLease();
        if (started) {
            // Cleared before Commit, so a Commit that throws is not committed a second time in
            // readFailed.
            started = false;
            source_.Commit();
        }
    } catch (const std::exception& e) {
        return readFailed(e, started);
    }
    // Outside the try, so an error while building the document reaches the caller as an exception
    // rather than as a ResultCode.
    appendGroups(Doc);
    return ResultCode;
}

// An open transaction is committed, not rolled back. A failing commit is swallowed so that the
// read error is the one shown.
int THojinZeiGenka19DataMake::readFailed(const std::exception& e, bool started) {
    if (started) {
        try {
            source_.Commit();
        } catch (const std::exception&) {
            // The read failed already; that failure is the one reported.
        }
    }
    // A TKsSisanSourceError chooses the database heading. Any other exception, such as a missing
    // acquisition date, gets the general one.
    const bool database = dynamic_cast<const TKsSisanSourceError*>(&e) != nullptr;
    const std::string text = std::string(database ? "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r" : "例外エラー\r") + e.what() + "\r\r";
    // The schedules may be built on the worker; the box belongs to the window thread.
    RunOnWindowThread([&text] { ui().messageBox(MsgDlgType::Error, text, mbOK); });
    // SetDataNode turns 16 into an EDataExportError with code 7.
    ResultCode = 16;
    return ResultCode;
}

int THojinZeiGenka19DataMake::makeDataStreamed(TXmlSaveDoc& Doc) {
    ResultCode = 3;
    // stream_ points at this local for the whole run. The Reset guard clears it on every way out,
    // including the rethrow below, so readSchedule never sees a dangling target afterwards.
    TStreamTarget target{Doc, {}, {}, 0, nullptr, {}, {}};
    stream_ = &target;
    struct Reset {
        TStreamTarget*& p;
        ~Reset() { p = nullptr; }
    } reset{stream_};
    bool started = false;
    try {
        started = source_.StartTransaction();
        // File order (GSHOUHOU 1, 2, 6, 3, 5, 4): each group is written while its rows are read.
        for (int g = 1; g <= 6; ++g) {
            target.group = TXmlNode{};
            target.line = 0;
            switch (g) {
            case 1: MakeTeigaku(); break;
            case 2: MakeTeiritu(); break;
            case 3: MakeLease(); break;
            case 4: MakeKintouShoukyaku(); break;
            case 5: MakeShougaku(); break;
            default: MakeIkkatu(); break;
            }
            streamFooter(g);
        }
        if (started) {
            started = false;
            source_.Commit();
        }
    } catch (const std::exception& e) {
        return readFailed(e, started);
    }
    // Write errors are raised only after the read is committed, so the document's failure reaches
    // the caller as an exception rather than as a ResultCode.
    if (target.error)
        std::rethrow_exception(target.error);
    // If no row was read, no DATA element was opened, so an empty one is added to match the output
    // of appendGroups.
    if (ResultCode == 3 && !target.data)
        Doc.AddNode(Doc.DocumentElement(), "DATA");   // an empty DATA, as the kept document has it
    return ResultCode;
}

void THojinZeiGenka19DataMake::streamRow(int group, const std::vector<std::string>& row) {
    TStreamTarget& t = *stream_;
    // After the first failure, every later row is dropped, but reading goes on to the end, so the
    // transaction is still committed normally.
    if (t.error)
        return;
    try {
        // DATA and the group element are opened lazily at the first row. This keeps the document
        // order that streaming requires, and groups with no rows get no element.
        if (!t.data)
            t.data = t.doc.AddNode(t.doc.DocumentElement(), "DATA");
        if (!t.group)
            t.group = t.doc.AddNode(t.data, GetGroupName(group));
        std::string& rowName = t.rowNames[group - 1];
        if (rowName.empty())
            rowName = GetRowName(group, 0);
        // line counts from 1 within each group, because makeDataStreamed resets it per group.
        const TXmlNode rowNode = t.doc.AddNode(t.group, rowName, "line", std::to_string(++t.line));
        std::optional<TXmlNames>& names = t.names[group - 1];
        // Built once per group. TXmlNames checks the names at construction and throws
        // EXmlSaveDocError for a bad one, and that error is caught below like any other.
        if (!names)
            names.emplace(names_[group - 1]);
        // In streaming mode, the row's texts are written whole or not at all.
        t.doc.AddTextNodes(rowNode, *names, row);
    } catch (...) {
        t.error = std::current_exception();
    }
}

void THojinZeiGenka19DataMake::streamFooter(int group) {
    TStreamTarget& t = *stream_;
    // Only groups 3 and 6 have footers, and only when the group wrote a row. Otherwise t.group is
    // nil.
    if (t.error || t.line == 0 || (group != 3 && group != 6))
        return;
    try {
        // The footer is appended to the group element right after the group's last row. The group
        // is an ancestor of the last element appended, as streaming requires.
        const TXmlNode footer = t.doc.AddNode(t.group, GetRowName(group, 1));
        if (group == 3) {
            t.doc.AddTextNode(footer, "LEASE_BIKOU_UP", "");
            t.doc.AddTextNode(footer, "LEASE_BIKOU_DW", "");
        } else {
            // MakeIkkatu ran just before this call, for g == 6, so the footer values are already
            // set.
            for (std::size_t k = 0; k < ikkatuFooterNames_.size(); ++k)
                t.doc.AddTextNode(footer, ikkatuFooterNames_[k], ikkatuFooterValues_[k]);
        }
    } catch (...) {
        t.error = std::current_exception();
    }
}

void THojinZeiGenka19DataMake::appendGroups(TXmlSaveDoc& Doc) {
    // Room for the whole DATA tree at once: a growing tree would briefly need twice its size.
    std::size_t elements = 1 + 6 + 3 + 10, text = 64;
    for (const auto& rows : rows_) {
        // Each row is one element for the row itself plus one per column. Its text bytes get 16
        // more for its line attribute.
        elements += rows.Count() * (rows.Columns() + 1);
        text += rows.TextBytes() + rows.Count() * 16;
    }
    for (const auto& v : ikkatuFooterValues_)
        text += v.size();
    Doc.Reserve(elements, text);
    const TXmlNode data = Doc.AddNode(Doc.DocumentElement(), "DATA");
    for (int g = 1; g <= 6; ++g) {
        TScheduleRows& rows = rows_[g - 1];
        // A group with no rows gets no element, matching the streamed output.
        if (rows.Count() == 0)
            continue;
        const TXmlNode group = Doc.AddNode(data, GetGroupName(g));
        const std::string rowName = GetRowName(g, 0);
        const auto& names = names_[g - 1];
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            // line starts at 1 within each group.
            const TXmlNode row = Doc.AddNode(group, rowName, "line", std::to_string(i + 1));
            for (std::size_t k = 0; k < names.size(); ++k)
                Doc.AddTextNode(row, names[k], rows.At(i, k));
        }
        // The rows are in the document now; their texts are no longer needed.
        rows.Clear();
        if (g == 3) {
            const TXmlNode footer = Doc.AddNode(group, GetRowName(3, 1));
            Doc.AddTextNode(footer, "LEASE_BIKOU_UP", "");
            Doc.AddTextNode(footer, "LEASE_BIKOU_DW", "");
        } else if (g == 6) {
            const TXmlNode footer = Doc.AddNode(group, GetRowName(6, 1));
            for (std::size_t k = 0; k < ikkatuFooterNames_.size(); ++k)
                Doc.AddTextNode(footer, ikkatuFooterNames_[k], ikkatuFooterValues_[k]);
        }
    }
}

void THojinZeiGenkaDataExport::SetDataNode(TXmlSaveDoc& Doc) {
    // With no asset source, nothing can be read, and the same error as a failed read is raised.
    if (!AssetSource)
        throw EDataExportError("減価償却資産の取得に失敗しました。", "", 7);
    THojinZeiGenka19DataMake make(*AssetSource, TScheduleContext::FromAccInf(AccInf));
    // A result of 1, or any code not listed, returns normally. The listed codes each raise their
    // own EDataExportError.
    switch (make.MakeData(Doc)) {
    case 3: throw EDataExportError("対象の減価償却資産が登録されていません。", "", 16);
    case 5: throw EDataExportError("科目の集計処理に失敗しました。", "", 1);
    case 6: throw EDataExportError("決算書項目で空の印刷名称が存在します。", "", 2);
    case 16: throw EDataExportError("減価償却資産の取得に失敗しました。", "", 7);
    default: break;
    }
}

} // namespace zr
