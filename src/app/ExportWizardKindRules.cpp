/*
 * Turns the period panel's cell numbers into fiscal months and closing dates, snaps selected
 * ranges to what each linkage kind accepts, and builds the kind-specific summary lines shown
 * before and after the file. Cells run from 0 to 15, and cells 3, 7, 11 and 15 repeat the month of
 * the cell before them. The form passes in plain values from its panel and export object, and
 * nothing here keeps state.
 */
#include "app/ExportWizardKindRules.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction2.h"

#include <algorithm>
#include <array>

namespace zr::app::kinds {

bool IsQuarterCell(int Cell) { return Cell == 3 || Cell == 7 || Cell == 11 || Cell == 15; }

int FiscalMonthOfCell(int Cell) {
    static constexpr std::array<int, 16> months{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
    // Out-of-range cells are clamped, so -1 reads cell 0 (month 1) and 20 reads cell 15 (month
    // 12). Cells 2 and 3 both give month 3.
    return months[static_cast<std::size_t>(std::clamp(Cell, 0, 15))];
}

int EndFiscalMonth(int EndCell, int LastNo) {
    // When the last cell is not kYearEndCell and the range ends on it, the month comes from the
    // cell before. For example, with LastNo 8, an end of 8 yields cell 7's month 6 instead of
    // month 7.
    if (LastNo != kYearEndCell && EndCell == LastNo)
        return FiscalMonthOfCell(EndCell - 1);
    return FiscalMonthOfCell(EndCell);
}

TDate FiscalMonthClosingDate(int FiscalMonth, int SimeDay, TDate PeriodFrom) {
    // GetSimeDate takes the month as a zero-based count, hence the minus one.
    return uAccDateCmp::GetSimeDate(FiscalMonth - 1, SimeDay, PeriodFrom);
}

// The start always becomes KaisiCell. With KaisiNo 1, the end rounds up to kFirstHalfEndCell or
// kYearEndCell, and an end past the year end stays. A larger KaisiNo forces any other end to
// kYearEndCell and sets Informed. A KaisiNo of 0 or below changes only the start.
THalfOrYear HalfOrFullYear(TCellRange Selected, int KaisiCell, int KaisiNo) {
    THalfOrYear out{Selected, false};
    out.Range.Stno = KaisiCell;
    if (KaisiNo == 1) {
        if (Selected.Edno <= kFirstHalfEndCell)
            out.Range.Edno = kFirstHalfEndCell;
        else if (Selected.Edno <= kYearEndCell)
            out.Range.Edno = kYearEndCell;
    } else if (KaisiNo > 1 && Selected.Edno != kYearEndCell) {
        // The start has already moved to the entry cell: only an end short of the year is news.
        out.Range.Edno = kYearEndCell;
        out.Informed = true;
    }
    return out;
}

// A start on a quarter cell steps back one, so 7 becomes 6, the cell with the same month.
int ConsumptionTaxStart(int Stno) { return IsQuarterCell(Stno) ? Stno - 1 : Stno; }

// An end on the cell before LastNo jumps to kYearEndCell. Otherwise, an end whose next cell is a
// quarter cell moves onto it, so 6 becomes 7.
int BusinessSummaryEnd(int Edno, int LastNo) {
    if (Edno == LastNo - 1)
        return kYearEndCell;
    if (Edno < kYearEndCell && IsQuarterCell(Edno + 1))
        return Edno + 1;
    return Edno;
}

TDate Sy31FirstPeriodEnd() { return date::encode(2019, 10, 1); }

// These kinds take the whole period, so they get no period page and no calculation lines.
bool IsWholePeriodKind(const std::string& DataKind) {
    return DataKind == "HJ_G" || DataKind == "ST_G" || DataKind == "RC_G";
}

namespace {

// Any other number gives null, and the summary then leaves out the income kind line.
const char* syotokuName(int Kind) {
    switch (Kind) {
    case 1: return "営業所得用";
    case 2: return "その他所得用";
    case 3: return "不動産所得用";
    case 4: return "農業所得用";
    default: return nullptr;
    }
}

const char* const kImportLines[] = {
    "       521～523　課税輸入",
    "       571～573　課税輸入返還",
    "       721～723　課税輸入",
    "       771～773　課税輸入返還",
};

} // namespace

std::vector<std::string> SummaryLinesBeforeFile(const TKindSummaryInput& In) {
    std::vector<std::string> out;
    if (In.DataKind == "ST") {
        out.push_back("");
        out.push_back("【ﾃﾞｰﾀ区分】");
        if (const char* name = syotokuName(In.SyotokuSyurui))
            out.push_back(std::string(" 所得種類      : ") + name);
    }
    if (In.DataKind == "SY") {
        const char* method = In.TsumiageFlag == 0 ? "原則方式" : "積上方式";
        out.push_back("");
        out.push_back("【ﾃﾞｰﾀ区分】");
        out.push_back(std::string(" 法人個人区分  : ") + (In.HoujinKojin == 2 ? "個人" : "法人"));
        out.push_back(std::string(" 課税区分      : ") + (In.KanniFlag == 0 ? "原則" : "簡易"));
        out.push_back(std::string(" 売上税額計算  : ") + method);
        // The purchase-tax line appears only when KanniFlag is 0, and it repeats the sales method.
        if (In.KanniFlag == 0)
            out.push_back(std::string(" 仕入税額計算  : ") + method);
    }
    if (!IsWholePeriodKind(In.DataKind)) {
        const TDate start = FiscalMonthClosingDate(FiscalMonthOfCell(In.Stno), In.SimeDay, In.PeriodFrom);
        std::string period = " 計算対象期間  : " + uAccFunction2::FormatWarekiKanji("yyyy年m月", 1, start);
        // The end date is added only for a range of more than one cell. "SY" gets no tax-inclusion
        // line.
        if (In.Stno != In.Edno) {
            const TDate end = FiscalMonthClosingDate(EndFiscalMonth(In.Edno, In.LastNo), In.SimeDay, In.PeriodFrom);
            period += " ～ " + uAccFunction2::FormatWarekiKanji("yy年m月", 1, end);
        }
        out.push_back("");
        out.push_back("【計算条件】");
        out.push_back(period);
        if (In.DataKind != "SY")
            out.push_back(In.TaxExcluded == 0 ? " 消費税計算区分: 税込み" : " 消費税計算区分: 税抜き");
    }
    return out;
}

std::vector<std::string> SummaryLinesAfterFile(const TKindSummaryInput& In) {
    std::vector<std::string> out;
    if (In.DataKind == "HJ" || In.DataKind == "RC") {
        out = {"", "【制限事項】", " １）法人決算書＞個別注記表タブ＞テンプレートで「ザルミ連動」選択時に限り、",
               " 　　個別注記表の連動を行います。"};
    }
    if (In.DataKind == "SY") {
        out = {"", "【制限事項】", " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。"};
        // Further limits apply only when KanniFlag is 0: "SY13" gets one line, other prefixes get
        // the import classes, and "SY26" also gets a third line.
        if (In.KanniFlag == 0) {
            if (In.GyoumuPrefix == "SY13") {
                out.push_back(" ２）付表２の項目⑩、⑪の金額については連動を行いません。");
            } else {
                out.push_back(" ２）以下の輸入消費税区分は連動を行いません。");
                out.insert(out.end(), std::begin(kImportLines), std::end(kImportLines));
                if (In.GyoumuPrefix == "SY26")
                    out.push_back(" ３）付表２の項目⑬の金額については連動を行いません。");
            }
        }
    }
    return out;
}

} // namespace zr::app::kinds
