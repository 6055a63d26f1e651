/*
 * Plain functions turn a style, a year mode and a date into an edit mask, part positions, display
 * text and a limited end date, and one masked date edit applies them. Most setters store a field
 * and funnel through SetTwoDigits into ApplyMask, which rebuilds the mask and positions before
 * ShowValue rewrites the text. The dialog set-up calls the setters in an order where later steps
 * rely on earlier ones.
 */
#include "ui/CorvelDateEdit.h"

#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "ui/CorvelExDateEditRules.h"

#include <QFocusEvent>
#include <QTimer>

#include <cstdio>

namespace zr {

namespace {

// Formats up to three ints into a 32-character buffer; snprintf truncates longer output, and
// arguments the format does not use are ignored.
std::string printf2(const char* fmt, int a, int b = 0, int c = 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

} // namespace

TDateEditMask DateEditMaskOf(std::uint8_t Style, bool TwoDigits) {
    TDateEditMask m;
    const int y = TwoDigits ? 2 : 4; // characters of the year and its separator
    // Positions follow from y: four-digit year-month-day gives starts {0,5,8}, ends {4,7,10} and
    // length 10; two-digit gives {0,3,6}, {2,5,8} and length 8.
    switch (Style) {
    case dsYearMonthDay:
        m.Mask = TwoDigits ? "00/99/99;1; " : "0000/99/99;1; ";
        m.PartStart = {0, y + 1, y + 4};
        m.PartEnd = {y, y + 3, y + 6};
        m.TextLength = y + 6;
        break;
    case dsYearMonth:
        m.Mask = TwoDigits ? "00/99;1; " : "0000/99;1; ";
        m.PartStart = {0, y + 1, -1};
        m.PartEnd = {y, y + 3, -1};
        m.TextLength = y + 3;
        break;
    case dsYear:
        m.Mask = TwoDigits ? "00;1; " : "0000;1; ";
        m.PartStart = {0, -1, -1};
        m.PartEnd = {y, -1, -1};
        m.TextLength = y;
        break;
    case dsMonthDay:
        m.Mask = "99/99;1; ";
        m.PartStart = {-1, 0, 3};
        m.PartEnd = {-1, 2, 5};
        m.TextLength = 5;
        break;
    case dsMonth:
        m.Mask = "99;1; ";
        m.PartStart = {-1, 0, -1};
        m.PartEnd = {-1, 2, -1};
        m.TextLength = 2;
        break;
    case dsDay:
        m.Mask = "99;1; ";
        m.PartStart = {-1, -1, 0};
        m.PartEnd = {-1, -1, 2};
        m.TextLength = 2;
        break;
    default: break;
    }
    return m;
}

std::uint8_t DateEditStartPart(std::uint8_t Style, std::uint8_t Part) {
    switch (Style) {
    // A missing part falls back to one the style has: month-day asked for the year starts in the
    // month.
    case dsYearMonth: return Part == dpDay ? std::uint8_t{dpYear} : Part;
    case dsYear: return dpYear;
    case dsMonthDay: return Part == dpYear ? std::uint8_t{dpMonth} : Part;
    case dsMonth: return dpMonth;
    case dsDay: return dpDay;
    default: return Part;
    }
}

std::string DateEditTextOf(std::uint8_t Style, bool EraMode, bool TwoDigits, TDate Value, bool UseTable,
                           const TGengoArray& Table) {
    const date::YMD d = date::decode(Value);
    int year = d.year;
    if (EraMode)
        year = WarekiOf(Value, UseTable, Table).Year;
    else if (TwoDigits)
        year = d.year % 100;
    const bool two = EraMode || TwoDigits;
    switch (Style) {
    // The .2 precision pads to two digits with zeros: in two-digit mode the year 2024 gives 24, so
    // 2024-03-05 reads 24/03/05.
    case dsYearMonthDay: return printf2(two ? "%2.2d/%2.2d/%2.2d" : "%4.4d/%2.2d/%2.2d", year, d.month, d.day);
    case dsYearMonth: return printf2(two ? "%2.2d/%2.2d" : "%4.4d/%2.2d", year, d.month);
    case dsYear: return printf2(two ? "%2.2d" : "%4.4d", year);
    case dsMonthDay: return printf2("%2.2d/%2.2d", d.month, d.day);
    case dsMonth: return printf2("%2.2d", d.month);
    case dsDay: return printf2("%2.2d", d.day);
    default: return {};
    }
}

TDate DateEditLimitEnd(std::uint8_t Style, bool EraMode, TDate Start, TDate End) {
    // Only styles 3 to 5 in era mode are limited; every other case returns End unchanged.
    if (!EraMode || Style < dsMonthDay || Style > dsDay)
        return End;
    // A start of 2024-04-01 gives 2025-04-01 minus one day, so any end past 2025-03-31 is pulled
    // back to it.
    const TDate last = date::incMonth(Start, 12) - 1;
    return End > last ? last : End;
}

// ---- the edit -----------------------------------------------------------------------------------

TCorvelDateEdit::TCorvelDateEdit(QWidget* parent) : TxMaskEdit(parent) { ApplyMask(); }

bool TCorvelDateEdit::SetStyle(std::uint8_t Value) {
    if (Value != dsYearMonthDay && Value != dsMonthDay)
        return false;
    style_ = Value;
    // Reapplying the current two-digit flag rebuilds the mask and positions for the new style.
    SetTwoDigits(twoDigits_);
    return true;
}

void TCorvelDateEdit::SetTwoDigits(bool Value) {
    // Era years are always two digits, so era mode overrides a false Value.
    twoDigits_ = Value || eraMode_;
    ApplyMask();
}

void TCorvelDateEdit::ApplyMask() {
    // The start part is normalized first so the caret and yearFirst_ never point at a part the new
    // style lacks.
    startPart_ = DateEditStartPart(style_, startPart_);
    yearFirst_ = startPart_ == dpYear;
    const TDateEditMask m = DateEditMaskOf(style_, twoDigits_);
    SetEditMask(m.Mask);
    partStart_ = m.PartStart;
    partEnd_ = m.PartEnd;
    textLength_ = m.TextLength;
    ShowValue();
}

void TCorvelDateEdit::ShowValue() {
    if (value_ <= 0) {
        setText(QString());
        return;
    }
    setText(QString::fromStdString(DateEditTextOf(style_, eraMode_, twoDigits_, value_, useEraTable_, eraTable_)));
}

void TCorvelDateEdit::SetWindowStyle(std::uint8_t Value) {
    // The window is made anew with the option: a Qt edit takes it as it is.
    windowStyle_ = Value;
}

void TCorvelDateEdit::SetStartPart(std::uint8_t Value) {
    startPart_ = DateEditStartPart(style_, Value);
    yearFirst_ = startPart_ == dpYear;
    if (hasFocus())
        PlaceCaret();
}

void TCorvelDateEdit::SetEraMode(bool Value) {
    // The end date is limited only when era mode goes from off to on.
    const bool turnedOn = Value && !eraMode_;
    eraMode_ = Value;
    if (turnedOn)
        LimitEndDate();
    SetTwoDigits(twoDigits_);
}

void TCorvelDateEdit::SetUseEraTable(bool Value) {
    if (Value == useEraTable_)
        return;
    useEraTable_ = Value;
    // Switching the source drops any loaded table; LoadEraTable both fills the table and turns its
    // use on.
    eraTable_.clear();
}

void TCorvelDateEdit::LoadEraTable(const TGengoArray& Table) {
    useEraTable_ = true;
    eraTable_ = Table;
}

void TCorvelDateEdit::SetStartDate(TDate Value) {
    if (Value == startDate_)
        return;
    // A new start also becomes the value and previous value; an unchanged start returns early and
    // leaves the value alone.
    startDate_ = value_ = previous_ = Value;
    LimitEndDate();
    ShowValue();
}

void TCorvelDateEdit::SetEndDate(TDate Value) {
    if (Value == endDate_)
        return;
    endDate_ = Value;
    LimitEndDate();
}

void TCorvelDateEdit::SetValue(TDate Value) {
    value_ = Value;
    ShowValue();
}

void TCorvelDateEdit::LimitEndDate() { endDate_ = DateEditLimitEnd(style_, eraMode_, startDate_, endDate_); }

bool TCorvelDateEdit::UpdateEra() {
    if (eraMode_) {
        LimitEndDate();
        auto era = [this](TDate d) {
            const TExWareki w = WarekiOf(d, useEraTable_, eraTable_);
            const date::YMD ymd = date::decode(d);
            TWarekiRec r;
            r.Name = w.Name;
            r.Sign = w.Sign;
            r.Year = static_cast<std::uint16_t>(w.Year);
            r.Month = static_cast<std::uint16_t>(ymd.month);
            r.Day = static_cast<std::uint16_t>(ymd.day);
            return r;
        };
        startEra_ = era(startDate_);
        endEra_ = era(endDate_);
    }
    return eraMode_;
}

void TCorvelDateEdit::PlaceCaret() {
    const int at = partStart_[startPart_];
    // A style without the start part has -1 there, and the caret then goes to position 0.
    setCursorPosition(at < 0 ? 0 : at);
}

void TCorvelDateEdit::focusInEvent(QFocusEvent* event) {
    TxMaskEdit::focusInEvent(event);
    // After the edit's own handling, which may select the whole text.
    QTimer::singleShot(0, this, [this] {
        // Focus may have moved on before the deferred call runs, hence the check.
        if (hasFocus())
            PlaceCaret();
    });
}

void SetupCorvelDateEdit(TCorvelDateEdit& Edit, const TDateEditSetupContext& Context) {
    // Variants 1 and 2 switch to the month-day style, with the caret in the month and the fiscal
    // period as limits.
    if (Context.OemKind == 1 || Context.OemKind == 2) {
        Edit.SetWindowStyle(2);
        Edit.SetStyle(dsMonthDay);
        Edit.SetStartPart(dpMonth);
        Edit.SetStartDate(Context.PeriodStart);
        Edit.SetEndDate(Context.PeriodEnd);
    }
    if (Context.SwkHizukeFocus >= 0 && Context.SwkHizukeFocus <= 2)
        Edit.SetStartPart(static_cast<std::uint8_t>(Context.SwkHizukeFocus));
    if (!Context.WarekiDisp) {
        Edit.SetEraMode(false);
        return;
    }
    const bool kept = Edit.KeptOption();
    Edit.SetEraMode(true);
    Edit.SetKeptOption(kept);
    // The start is set before the end so the end is limited against the new start; setting the
    // start also resets the value to it when it changed.
    Edit.SetStartDate(Context.PeriodStart);
    Edit.SetEndDate(Context.PeriodEnd);
    Edit.LoadEraTable(Context.EraTable);
    // Setting the same value again redisplays it now that the era table is loaded, since the
    // earlier ShowValue calls ran before the table arrived.
    Edit.SetValue(Edit.Value());
}

TDateEditSetupContext CurrentDateEditSetupContext() {
    TDateEditSetupContext c;
    c.OemKind = OemKind;
    c.PeriodStart = AccInf.KISHU;
    c.PeriodEnd = AccInf.KIMATU;
    c.SwkHizukeFocus = SysDef.SwkHizukeFocus;
    c.WarekiDisp = SysDef.WarekiDisp != 0;
    c.EraTable = uAccDateCmp::GengoArray;
    return c;
}

} // namespace zr
