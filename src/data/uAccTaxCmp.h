#pragma once
// Consumption-tax rules of the journal entries: the tax-code table, the checks that tie tax codes to
// the input-tax, output-tax and sundry accounts, specific purchases, tax rounding, the tax-rate list
// and the tax of an entry per side. Settings come from the open data set (AccInf).
#include "data/DateSerial.h"
#include "data/uAccRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::uAccTaxCmp {

struct TZeiRituRec {
    std::string Name;           // "10%", "8*%" (reduced rate), "8%", "5%", "3%"
    Currency Rate = 0;          // percent
    std::int32_t RateNo = 0;    // stored with a journal entry (OLDRATE); 0 = the standard rate in force
    std::int32_t Order = 0;     // newest rate highest
    std::string StartDate;      // "yyyy/mm/dd" from which the rate applies
    TDate StartSerial = 0;      // StartDate as a date
    byte DateBound = 0;         // 1: the rate number is accepted only from StartDate on
    std::int32_t FlagIndex = 0; // index into AccInf.TaxRateUse
    byte InUse = 0;             // copied from AccInf.TaxRateUse on loading
};
using TZeiRituList = std::vector<TZeiRituRec>;

// The loaded rate list (five rates for data version 11.1.0 and later, else three).
extern TZeiRituList ZeiRituList;

// TAXCALCU values of a journal entry.
enum : std::int32_t { TaxIncluded = 0, TaxAdded = 1, TaxNone = 2 };

// Simplified method: 110, 310, 610, 630 take the business kind; otherwise 111-116 become 110,
// 311-316 310, 611-616 610 and 631-636 630.
void ChangeZeiCode(std::int32_t& TaxCode);

// Category, name (blank-filled to 24 bytes), class and tax kind/side of a code. False for a code
// outside the table, which gives the category "Error".
bool GetZeiCodeInfo(std::int32_t TaxCode, std::string& Category, std::string& Name, std::int32_t& Kubun,
                    std::int32_t& TaxUH, std::int32_t& TaxDC);

// Whether the account may carry the tax code. Msg: the refusal, a note on a code that passes, or empty.
bool CheckKamokuZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t TaxCode);
// Opposite side of an input- or output-tax account: only 810 or 910 (else set to 810, False).
bool CheckAiteZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t& OtherTaxCode);
// The sundry account: only 810 or 910 (else set to 810, False).
bool CheckSyokuchiZeiCode(std::string& Msg, std::string_view UserCode, std::int32_t& TaxCode);

// 551-553 and 581-583.
bool IsTokuteiSiire(std::int32_t TaxCode);
// Specific purchases are allowed from 2015-10-01 on and never at the rates 3%, 5% or reduced 8%.
bool CheckTokuteiSiire(std::string& Msg, std::int32_t TaxCode, std::int32_t RateNo, TDateTime Date);

// Whole yen: mode 0 truncates, mode 2 rounds a fraction away from zero, any other mode rounds half
// away from zero. Throws std::runtime_error when the rounded value would leave the money range.
Currency ZeiHasuuSyori(std::int32_t Mode, Currency Amount);

// Loads the rate list for the open data set's version; Date is not used.
void LoadZeiRituList(TDateTime Date = 0);
// Rate (percent) of the rate number; the first entry's rate when the number is not in the list.
Currency GetZeiRitu(std::int32_t RateNo, TDateTime Date = 0);
// The rate number to use for an entry of that date.
std::int32_t GetZeiRituNo(std::int32_t RateNo, TDateTime Date);

// Net amount, tax and rate of one side of the entry. On failure shows "仕訳の消費税額が計算できません。"
// and answers False.
bool SideZeiKeisan(TSWKREC& Rec, TSwkBalance& Side);
// Tax of both sides of the entry, its rate number and its tax amount. False when a side failed.
bool SiwakeZeiKeisan(TSWKREC& Rec);

} // namespace zr::uAccTaxCmp
