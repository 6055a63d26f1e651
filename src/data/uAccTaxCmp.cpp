/*
 * Holds the consumption-tax logic of journal entries. The tax-code table is built on first use and
 * kept for the program's life; GetZeiCodeInfo reads it, and the Check functions compare tax codes
 * with the system accounts held in AccInf.SysUSERCODE. The rate list lives in the global
 * ZeiRituList, which LoadZeiRituList fills and the rate lookups load lazily while it is empty.
 * SiwakeZeiKeisan runs SideZeiKeisan for Kari and then Kasi; each side goes through computeSide,
 * taxOf and moneyDiv. Any overflow surfaces as an exception, which SideZeiKeisan turns into a
 * message and a false result.
 */
#include "data/uAccTaxCmp.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"

#include <array>
#include <limits>
#include <map>
#include <stdexcept>

namespace zr::uAccTaxCmp {

// Empty until LoadZeiRituList or the first rate lookup fills it. It is not reloaded when AccInf
// changes unless LoadZeiRituList is called again.
TZeiRituList ZeiRituList;

namespace {

// ---- tax-code table ----

struct ZeiCodeInfo {
    std::string_view category;
    std::string name;
    std::int32_t kubun, taxUH, taxDC;
};

// Kind prefixes for addSix, which pairs index i with code first + i, so 111 takes the first prefix
// and 116 the sixth.
constexpr std::array<std::string_view, 6> Syu = {"第１種", "第２種", "第３種", "第４種", "第５種", "第６種"};
constexpr std::array<std::string_view, 4> HikazeiNames = {"免税売上", "非課税売上", "非課税売上（有価証券）",
                                                          "非課税売上（輸出等）"};

// Fills three consecutive codes, first to first + 2, with class 0; e.g. first 511 gives 511, 512
// and 513 named by names[0], names[1] and names[2].
void addTriple(std::map<std::int32_t, ZeiCodeInfo>& t, std::int32_t first, std::string_view category,
               const std::array<std::string_view, 3>& names, std::int32_t taxUH, std::int32_t taxDC) {
    for (std::int32_t i = 0; i < 3; ++i)
        t[first + i] = {category, std::string(names[static_cast<std::size_t>(i)]), 0, taxUH, taxDC};
}

// Fills six consecutive codes from first, naming each by its kind prefix followed by word; e.g.
// first 111 gives 111 to 116.
void addSix(std::map<std::int32_t, ZeiCodeInfo>& t, std::int32_t first, std::string_view category,
            std::string_view word, std::int32_t kubun, std::int32_t taxUH, std::int32_t taxDC) {
    for (std::int32_t i = 0; i < 6; ++i)
        t[first + i] = {category, std::string(Syu[static_cast<std::size_t>(i)]) + std::string(word), kubun, taxUH,
                        taxDC};
}

// Fills four codes ten apart: first 120 gives 120, 130, 140 and 150, each with tax kind 0, so
// computeSide gives them no tax.
void addHikazei(std::map<std::int32_t, ZeiCodeInfo>& t, std::int32_t first, std::string_view category,
                std::int32_t taxDC) {
    for (std::int32_t i = 0; i < 4; ++i)
        t[first + 10 * i] = {category, std::string(HikazeiNames[static_cast<std::size_t>(i)]), 0, 0, taxDC};
}

// The code groups follow the hundreds, each with its own category string, and 810 and 910 stand
// alone. The three numbers per entry are the class (1 for a base code such as 110, 2 for a
// per-kind code, else 0), the tax kind TAXUH (1 or 2 picks the rounding setting in computeSide, 0
// means no tax) and TAXDC.
std::map<std::int32_t, ZeiCodeInfo> buildZeiCodeTable() {
    std::map<std::int32_t, ZeiCodeInfo> t;
    t[110] = {"売上", "課税売上", 1, 1, 3};
    addSix(t, 111, "売上", "課税売上", 2, 1, 3);
    addHikazei(t, 120, "売上", 3);
    t[210] = {"貸倒回収", "課税売上", 0, 1, 3};
    addHikazei(t, 220, "貸倒回収", 3);
    t[310] = {"返還", "課税売上", 1, 1, 1};
    addSix(t, 311, "返還", "課税返還", 2, 1, 1);
    addHikazei(t, 320, "返還", 1);
    t[410] = {"貸倒", "課税売上", 0, 1, 1};
    addHikazei(t, 420, "貸倒", 1);

    const std::array<std::string_view, 3> siire = {"課税売上対応課税仕入", "共通売上対応課税仕入",
                                                   "非課売上対応課税仕入"};
    const std::array<std::string_view, 3> yunyu = {"課税売上対応課税輸入", "共通売上対応課税輸入",
                                                   "非課売上対応課税輸入"};
    const std::array<std::string_view, 3> siireHenkan = {"課税売上対応課税仕入返還", "共通売上対応課税仕入返還",
                                                         "非課売上対応課税仕入返還"};
    const std::array<std::string_view, 3> yunyuHenkan = {"課税売上対応課税輸入返還", "共通売上対応課税輸入返還",
                                                         "非課売上対応課税輸入返還"};
    addTriple(t, 511, "仕入", siire, 2, 1);
    addTriple(t, 521, "仕入", yunyu, 2, 1);
    addTriple(t, 531, "仕入", {"課税売上対応調整（棚卸）", "共通売上対応調整（棚卸）", "非課税売上対調整（棚卸）"}, 2, 1);
    t[540] = {"仕入", "非課税仕入", 0, 0, 1};
    addTriple(t, 551, "仕入", {"課税売上対応特定課税仕入", "共通売上対応特定課税仕入", "非課売上対応特定課税仕入"}, 2, 1);
    addTriple(t, 561, "仕入", siireHenkan, 2, 3);
    addTriple(t, 571, "仕入", yunyuHenkan, 2, 3);
    addTriple(t, 581, "仕入", {"課税売上対応特定仕入返還", "共通売上対応特定仕入返還", "非課売上対応特定仕入返還"}, 2, 3);

    t[610] = {"仮受", "売上", 1, 0, 3};
    addSix(t, 611, "仮受", "課税売上", 2, 0, 3);
    t[620] = {"仮受", "貸倒回収", 0, 0, 3};
    t[630] = {"仮受", "返還", 1, 0, 1};
    addSix(t, 631, "仮受", "課税返還", 2, 0, 1);
    t[640] = {"仮受", "貸倒", 0, 0, 1};

    addTriple(t, 711, "仮払", siire, 0, 1);
    addTriple(t, 721, "仮払", yunyu, 0, 1);
    addTriple(t, 724, "仮払", {"課税売上対応課税輸入(国)", "共通売上対応課税輸入(国)", "非課売上対応課税輸入(国)"}, 0, 1);
    addTriple(t, 731, "仮払", {"課税売上対応調整（棚卸）", "共通売上対応調整（棚卸）", "非課売上対応調整（棚卸）"}, 0, 1);
    addTriple(t, 761, "仮払", siireHenkan, 0, 3);
    addTriple(t, 771, "仮払", yunyuHenkan, 0, 3);
    addTriple(t, 774, "仮払", {"課税売対課税輸入返還(国)", "共通売対課税輸入返還(国)", "非課売対課税輸入返還(国)"}, 0, 3);

    t[810] = {"課税対象外", "課税対象外・不課税", 0, 0, 0};
    t[910] = {"区分未定", "区分未定　　　　　　", 0, 0, 0};
    // Padding runs after every insertion, so each name, including the fixed 910 name, passes
    // through LeftFixStr at width 24.
    for (auto& [code, info] : t)
        info.name = uAccFunction::LeftFixStr(info.name, 24);
    return t;
}

const std::map<std::int32_t, ZeiCodeInfo>& zeiCodeTable() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe under C++11.
    static const auto table = buildZeiCodeTable();
    return table;
}

// ---- accounts of the open data set ----

// An empty system code names no account (the data set's system accounts are not known).
bool isSystemAccount(std::string_view userCode, std::size_t slot) {
    // An empty slot matches no code, so when the data set names no such account every check that
    // depends on it treats the account as an ordinary one.
    const std::string& code = AccInf.SysUSERCODE[slot];
    return !code.empty() && userCode == code;
}
bool isKaribarai(std::string_view userCode) { return isSystemAccount(userCode, 1); }  // 仮払消費税
bool isKariuke(std::string_view userCode) { return isSystemAccount(userCode, 2); }    // 仮受消費税
bool isSyokuchi(std::string_view userCode) { return isSystemAccount(userCode, 3); }   // 諸口

bool between(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
// 810 and 910 are the only codes allowed on the sundry account and opposite a tax account, and on
// a tax-account side they zero the rate.
bool isOutside(std::int32_t code) { return code == 810 || code == 910; }

// ---- rate lists ----

struct RateConst {
    const char* name;
    int percent;
    std::int32_t rateNo;
    std::int32_t order;
    const char* startDate;
    byte dateBound;
    std::int32_t flagIndex;
};

// Listed newest first, and GetZeiRituNo relies on this order to find the rate in force on a date.
// Only the reduced rate (RateNo 4) has dateBound 0, so its number is accepted on any date.
constexpr RateConst FiveRates[] = {
    {"10%", 10, 0, 4, "2019/10/01", 1, 4}, {"8*%", 8, 4, 3, "2019/10/01", 0, 3},
    {"8%", 8, 3, 2, "2014/04/01", 1, 2},   {"5%", 5, 2, 1, "1997/04/01", 1, 1},
    {"3%", 3, 1, 0, "1989/04/01", 1, 0},
};
constexpr RateConst ThreeRates[] = {
    {"8%", 8, 0, 2, "2014/04/01", 1, 2},
    {"5%", 5, 2, 1, "1997/04/01", 1, 1},
    {"3%", 3, 1, 0, "1989/04/01", 1, 0},
};

// A money value of 1,100,000 is 110 yen, and a rate of 100,000 is 10 percent.
constexpr Currency Unit = 10000;   // one yen, one percent

// Loads only while the list is empty, and LoadZeiRituList always adds three or five entries, so
// the lookups below never see an empty list after this call.
void ensureLoaded() {
    if (ZeiRituList.empty())
        LoadZeiRituList();
}

// ---- money arithmetic that refuses to overflow ----

struct Overflow : std::runtime_error {
    Overflow() : std::runtime_error("money overflow") {}
};

// Narrows a 128-bit intermediate back to Currency and throws Overflow outside its range;
// SideZeiKeisan catches it as a std::exception.
Currency checked(__int128 v) {
    if (v > std::numeric_limits<Currency>::max() || v < std::numeric_limits<Currency>::min())
        throw Overflow();
    return static_cast<Currency>(v);
}

// num / den to the nearest 1/10000, halves to even, as a money value is held.
Currency moneyDiv(__int128 num, __int128 den) {
    // Division truncates toward zero, and r takes num's sign. Example: 35/10 gives q 3 and r 5;
    // twice r equals den and q is odd, so q becomes 4. 25/10 stays 2, and -35/10 goes from -3 to
    // -4 because the signs differ.
    __int128 q = num / den;
    const __int128 r = num % den;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    const __int128 absDen = den < 0 ? -den : den;
    if (twice > absDen || (twice == absDen && (q % 2) != 0))
        q += ((num < 0) != (den < 0)) ? -1 : 1;
    return checked(q);
}

// Tax of an amount at a rate (percent), included in the amount or added to it, rounded by Mode.
Currency taxOf(Currency amount, Currency rate, bool included, std::int32_t mode) {
    // Included tax is amount × rate / (100 + rate), and added tax is amount × rate / 100, both at
    // Unit scale. Example: 1,100,000 (110 yen) at 100,000 (10%) gives 100,000 (10 yen) when
    // included and 110,000 (11 yen) when added, before ZeiHasuuSyori rounds to whole yen.
    const __int128 den = static_cast<__int128>(100) * Unit + (included ? rate : 0);
    return ZeiHasuuSyori(mode, moneyDiv(static_cast<__int128>(amount) * rate, den));
}

void showCannotCompute() {
    uAccFunction::ShowMessageLines("仕訳の消費税額が計算できません。", MsgDlgType::Error);
}

void computeSide(TSWKREC& Rec, TSwkBalance& Side) {
    // The entry's rate number is the default; a side whose own RateNo differs uses its own rate.
    Currency rate = GetZeiRitu(Rec.OLDRATE);
    if (Side.RateNo != Rec.OLDRATE)
        rate = GetZeiRitu(Side.RateNo);
    if (Side.TAXUH != 0)
        Side.RIT = rate;

    // A side booked to the input- or output-tax account carries no tax of its own: its whole
    // amount becomes the net amount, and at most its rate is kept.
    const bool taxAccount = isKaribarai(Side.USERCODE) || isKariuke(Side.USERCODE);
    if (Side.TAXUH != 0 && !taxAccount) {
        // Tax kind 1 uses the TAXU_HASUU rounding setting; any other non-zero kind uses
        // TAXH_HASUU.
        const std::int32_t mode = Side.TAXUH == 1 ? AccInf.TAXU_HASUU : AccInf.TAXH_HASUU;
        Currency tax = 0;
        // With automatic calculation the tax is computed from KINGAKU; otherwise the entered
        // ZEIGAKU is taken as it stands. TaxNone leaves the tax at 0 either way.
        if (Rec.AUTCALCU != 0) {
            if (Rec.TAXCALCU == TaxIncluded || Rec.TAXCALCU == TaxAdded)
                tax = taxOf(Rec.KINGAKU, rate, Rec.TAXCALCU == TaxIncluded, mode);
        } else if (Rec.TAXCALCU == TaxIncluded || Rec.TAXCALCU == TaxAdded) {
            tax = Rec.ZEIGAKU;
        }
        // Only an included tax is taken out of the amount; for added tax KINGAKU is already the
        // net amount. Example: 1,100,000 included at 10% gives NUK 1,000,000 and ZEI 100,000.
        Side.NUK = Rec.TAXCALCU == TaxIncluded ? checked(static_cast<__int128>(Rec.KINGAKU) - tax) : Rec.KINGAKU;
        Side.ZEI = tax;
        return;
    }
    Side.NUK = Rec.KINGAKU;
    Side.ZEI = 0;
    // This also replaces the RIT set above for a taxed tax-account side, so 810 or 910 there
    // leaves the rate at 0.
    if (taxAccount)
        Side.RIT = isOutside(Side.TAXCODE) ? 0 : rate;
    else
        Side.RIT = 0;
}

} // namespace

void ChangeZeiCode(std::int32_t& TaxCode) {
    // Example: 110 with TAXJIGYOU 3 becomes 113; codes that already carry a kind are left alone.
    if (AccInf.TAXKANNI == 1) {
        if (TaxCode == 110 || TaxCode == 310 || TaxCode == 610 || TaxCode == 630)
            TaxCode += AccInf.TAXJIGYOU;
        return;
    }
    // Example: 113 becomes 110 and 636 becomes 630; every other code stays as it is.
    for (std::int32_t base : {110, 310, 610, 630})
        if (between(TaxCode, base + 1, base + 6))
            TaxCode = base;
}

bool GetZeiCodeInfo(std::int32_t TaxCode, std::string& Category, std::string& Name, std::int32_t& Kubun,
                    std::int32_t& TaxUH, std::int32_t& TaxDC) {
    const auto& table = zeiCodeTable();
    const auto it = table.find(TaxCode);
    // An unknown code leaves tax kind 0, so SideZeiKeisan then treats the side as untaxed.
    if (it == table.end()) {
        Category = uAccFunction::LeftFixStr("Error", 20);
        Name = " ";
        Kubun = 9;
        TaxUH = 0;
        TaxDC = 0;
        return false;
    }
    Category = std::string(it->second.category);
    Name = it->second.name;
    Kubun = it->second.kubun;
    TaxUH = it->second.taxUH;
    TaxDC = it->second.taxDC;
    return true;
}

bool CheckKamokuZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t TaxCode) {
    Msg.clear();
    // The input-tax account is tested first. For any other account a 700s code is refused here,
    // before the output-tax rules are reached.
    if (isKaribarai(UserCode)) {
        // The ranges 721-726 and 771-776 include 724-726 and 774-776.
        const bool allowed = between(TaxCode, 711, 713) || between(TaxCode, 721, 726) ||
                             between(TaxCode, 731, 733) || between(TaxCode, 761, 763) ||
                             between(TaxCode, 771, 776) || isOutside(TaxCode);
        if (!allowed) {
            Msg = "仮払消費税の税コードは[700番台,810,910]を使用してください。";
            return false;
        }
    } else if (between(TaxCode, 700, 799)) {
        Msg = "税コードが[700番台]は、科目に仮払消費税を使用してください。";
        return false;
    }

    // An account that is not the output-tax account passes every code outside 600-699, and 700-799
    // was refused above.
    if (!isKariuke(UserCode)) {
        if (between(TaxCode, 600, 699)) {
            Msg = "税コードが[600番台]は、科目に仮受消費税を使用してください。";
            return false;
        }
        return true;
    }

    // Under TAXKANNI 0, the per-kind codes 611-616 and 631-636 pass with a warning in Msg. Under
    // TAXKANNI 1, 610 and 630 pass with a warning in the same way.
    const bool syuBetu = between(TaxCode, 611, 616) || between(TaxCode, 631, 636);
    switch (AccInf.TAXKANNI) {
    case 0:
        if (TaxCode == 610 || TaxCode == 620 || TaxCode == 630 || TaxCode == 640 || isOutside(TaxCode))
            return true;
        if (syuBetu) {
            Msg = "注意：原則課税が選択されています。";
            return true;
        }
        break;
    case 1:
        if (TaxCode == 610 || TaxCode == 630) {
            Msg = "注意：簡易課税が選択されています。";
            return true;
        }
        if (syuBetu || TaxCode == 620 || TaxCode == 640 || isOutside(TaxCode))
            return true;
        break;
    // Any other TAXKANNI value accepts every code on the output-tax account.
    default:
        return true;
    }
    // Reached by codes such as 690, or 110 on the output-tax account, under TAXKANNI 0 or 1.
    Msg = "仮受消費税の税コードは[600番台,810,910]を使用してください。";
    return false;
}

bool CheckAiteZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t& OtherTaxCode) {
    Msg.clear();
    // The opposite code is set to 810, so the caller can show Msg and go on with an allowed value.
    if ((isKaribarai(UserCode) || isKariuke(UserCode)) && !isOutside(OtherTaxCode)) {
        Msg = "仮受消費税、仮払消費税の相手税コードは[810,910]を使用してください。";
        OtherTaxCode = 810;
        return false;
    }
    return true;
}

bool CheckSyokuchiZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t& TaxCode) {
    Msg.clear();
    if (isSyokuchi(UserCode) && !isOutside(TaxCode)) {
        Msg = "諸口の消費税コードは、[810,910]を使用してください。";
        TaxCode = 810;
        return false;
    }
    return true;
}

bool IsTokuteiSiire(std::int32_t TaxCode) {
    return between(TaxCode, 551, 553) || between(TaxCode, 581, 583);
}

bool CheckTokuteiSiire(std::string& Msg, std::int32_t TaxCode, std::int32_t RateNo, TDateTime Date) {
    Msg.clear();
    if (!IsTokuteiSiire(TaxCode))
        return true;
    bool ok = true;
    // Both tests run. When both fail, Msg holds only the rate message, because it is assigned
    // second, and the result is false either way.
    const TDate since = date::encode(2015, 10, 1);
    if (Date < since) {
        Msg = "特定課税仕入れ用の消費税コード[551,552,553,581,582,583]では[" + uAccFunction2::FormatWarekiSlash("yyyy/mm/dd", 3, since) +
              "]より前の取引を登録できません。";
        ok = false;
    }
    // Rate numbers 1, 2 and 4 are refused; every other number passes, including one that is not in
    // the list.
    const char* rateName = RateNo == 1 ? "3%" : RateNo == 2 ? "5%" : RateNo == 4 ? "軽減8%" : nullptr;
    if (rateName) {
        Msg = std::string("特定課税仕入れ用の消費税コード[551,552,553,581,582,583]では税率[") + rateName +
              "]は使用できません。";
        ok = false;
    }
    return ok;
}

Currency ZeiHasuuSyori(std::int32_t Mode, Currency Amount) {
    // Rounding away from zero past the last whole yen of the money range would leave the range.
    constexpr Currency Limit = std::numeric_limits<Currency>::max() / Unit * Unit;
    // Limit is the largest multiple of Unit in range. Mode 0 truncates and cannot leave the range,
    // so it skips the check and never throws.
    if (Mode != 0 && (Amount > Limit || Amount < -Limit))
        throw Overflow();
    return uAccFunction::HasuuSyori(Mode, Amount);
}

void LoadZeiRituList(TDateTime) {
    // The data set's version is compared with 11.1.0; that version and later ones get the
    // five-rate list.
    const std::string version = std::to_string(AccInf.VerMajor) + "." + std::to_string(AccInf.VerMinor1) + "." +
                                std::to_string(AccInf.VerMinor2);
    const bool five = uAccFunction2::IsSameOrNewerVersion(version, "11.1.0");
    // Cleared before loading, so a second call replaces the entries instead of appending to them.
    ZeiRituList.clear();
    auto load = [](const auto& rates) {
        for (const RateConst& r : rates) {
            TZeiRituRec rec;
            rec.Name = r.name;
            rec.Rate = r.percent * Unit;
            rec.RateNo = r.rateNo;
            rec.Order = r.order;
            rec.StartDate = r.startDate;
            rec.StartSerial = uAccFunction::SafeStrToDate(r.startDate);
            rec.DateBound = r.dateBound;
            rec.FlagIndex = r.flagIndex;
            // InUse is copied at load time; later changes to AccInf.TaxRateUse are not seen until
            // the list is loaded again.
            rec.InUse = AccInf.TaxRateUse[static_cast<std::size_t>(r.flagIndex)];
            ZeiRituList.push_back(rec);
        }
    };
    if (five)
        load(FiveRates);
    else
        load(ThreeRates);
}

Currency GetZeiRitu(std::int32_t RateNo, TDateTime) {
    ensureLoaded();
    for (const auto& r : ZeiRituList)
        if (r.RateNo == RateNo)
            return r.Rate;
    // An unknown number falls back to the first entry, the newest rate: 10% in the five-rate list
    // and 8% in the three-rate list.
    return ZeiRituList.front().Rate;
}

std::int32_t GetZeiRituNo(std::int32_t RateNo, TDateTime Date) {
    ensureLoaded();
    // Step one: a number whose rate has no date bound (the reduced rate, 4) is accepted on any
    // date.
    for (const auto& r : ZeiRituList)
        if (r.RateNo == RateNo && r.DateBound == 0)
            return RateNo;
    std::int32_t candidate = 0;
    // Step two: the list runs newest first, so the first entry started by Date is the rate in
    // force then. Example with five rates and a 2016 date: 10% and 8*% start in 2019 and 8% in
    // 2014, so candidate becomes 3.
    for (const auto& r : ZeiRituList)
        if (r.StartSerial <= Date) {
            candidate = r.RateNo;
            break;
        }
    if (candidate == RateNo)
        return candidate;
    // Step three: an older rate already started by Date is kept. In the 2016 example RateNo 2 (5%)
    // stays 2, while RateNo 0 (10%) has not started and becomes 3. Before the earliest start no
    // entry matches, and candidate stays 0.
    for (const auto& r : ZeiRituList)
        if (r.RateNo == RateNo && r.StartSerial <= Date)
            return RateNo;
    return candidate;
}

bool SideZeiKeisan(TSWKREC& Rec, TSwkBalance& Side) {
    std::string category, name;
    std::int32_t kubun = 0;
    // Sets TAXUH and TAXDC on the side from the code table; the category, name and class are not
    // used here.
    GetZeiCodeInfo(Side.TAXCODE, category, name, kubun, Side.TAXUH, Side.TAXDC);
    // Zeroed first, so a side that fails keeps 0 in NUK, ZEI and RIT.
    Side.NUK = 0;
    Side.ZEI = 0;
    Side.RIT = 0;
    try {
        computeSide(Rec, Side);
        return true;
    } catch (const std::exception&) {
        showCannotCompute();
        return false;
    }
}

bool SiwakeZeiKeisan(TSWKREC& Rec) {
    // A specific-purchase code on either side switches the whole entry to TaxNone before either
    // side is computed.
    if (IsTokuteiSiire(Rec.Kari.TAXCODE) || IsTokuteiSiire(Rec.Kasi.TAXCODE))
        Rec.TAXCALCU = TaxNone;
    // Mode 0 truncates both stored amounts to whole yen before the sides use them.
    Rec.KINGAKU = ZeiHasuuSyori(0, Rec.KINGAKU);
    Rec.ZEIGAKU = ZeiHasuuSyori(0, Rec.ZEIGAKU);
    // The Kasi side is computed only when the Kari side succeeded.
    if (!SideZeiKeisan(Rec, Rec.Kari) || !SideZeiKeisan(Rec, Rec.Kasi))
        return false;

    auto& L = Rec.Kari;
    auto& R = Rec.Kasi;
    // The entry keeps the rate number of the only taxed side, or the shared number when both sides
    // carry the same one. When both are taxed at different numbers, or neither is taxed, OLDRATE
    // is left as it was.
    if (L.RIT > 0 && R.RIT <= 0)
        Rec.OLDRATE = L.RateNo;
    else if (R.RIT > 0 && L.RIT <= 0)
        Rec.OLDRATE = R.RateNo;
    else if (L.RIT > 0 && R.RIT > 0 && L.RateNo == R.RateNo)
        Rec.OLDRATE = L.RateNo;

    // Example: Kari with 1,000 yen plus 10% added tax has NUK 1,000 and ZEI 100, a gross of 1,100.
    // An untaxed Kasi of 1,000 yen then gets NUK 1,100 and ZEI 0, so both sides balance.
    if (Rec.TAXCALCU == TaxAdded) {
        // The larger gross becomes the smaller side's net amount; it must still be a money value.
        const __int128 grossL = static_cast<__int128>(L.NUK) + L.ZEI;
        const __int128 grossR = static_cast<__int128>(R.NUK) + R.ZEI;
        if (grossL != grossR) {
            auto& smaller = grossL < grossR ? L : R;
            const __int128 larger = grossL < grossR ? grossR : grossL;
            if (larger > std::numeric_limits<Currency>::max()) {
                showCannotCompute();
                return false;
            }
            smaller.NUK = static_cast<Currency>(larger);
            smaller.ZEI = 0;
        }
    }
    // The entry's tax amount is the larger of the two sides' ZEI.
    Rec.ZEIGAKU = L.ZEI > R.ZEI ? L.ZEI : R.ZEI;
    return true;
}

} // namespace zr::uAccTaxCmp
