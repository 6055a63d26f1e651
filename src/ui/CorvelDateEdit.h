#pragma once
// TCorvelDateEdit: a one-line masked edit that shows one date in one of six styles (year-month-day,
// year-month, year, month-day, month, day), with a Western or a Japanese-era year, inside a fiscal
// period; and the set-up a dialog applies to each such edit after its creation (the base dialog does
// not run it). Only the year-month-day and month-day styles are taken.
//
// The masks, texts and limits are plain functions below; the edit keeps its fields and applies them.
// The edit formats with its own fixed rules; no process-wide date format is changed.
#include "data/CorvelWarekiLib.h"
#include "data/DateSerial.h"
#include "ui/xMaskEdit.h"

#include <array>
#include <cstdint>
#include <string>

namespace zr {

enum TDateEditStyle : std::uint8_t {
    dsYearMonthDay = 0,
    dsYearMonth = 1,
    dsYear = 2,
    dsMonthDay = 3,
    dsMonth = 4,
    dsDay = 5,
};
enum TDateEditPart : std::uint8_t { dpYear = 0, dpMonth = 1, dpDay = 2 };

// The edit mask, the character positions of year, month and day (-1 where the style has no such
// part) and the length of the text.
struct TDateEditMask {
    std::string Mask;
    std::array<int, 3> PartStart{-1, -1, -1};
    std::array<int, 3> PartEnd{-1, -1, -1};
    int TextLength = 0;
};
// TwoDigits: two-digit or era years (the month and day styles ignore it).
TDateEditMask DateEditMaskOf(std::uint8_t Style, bool TwoDigits);
// The part the caret starts in, moved to a part the style has.
std::uint8_t DateEditStartPart(std::uint8_t Style, std::uint8_t Part);
// The text of a date: era years in era mode (from the table when UseTable, else the built-in list),
// else four digits or the year modulo 100.
std::string DateEditTextOf(std::uint8_t Style, bool EraMode, bool TwoDigits, TDate Value, bool UseTable,
                           const TGengoArray& Table);
// In era mode with the month-day, month and day styles the period is at most a year: the end date is
// at most start + 12 months - 1 day.
TDate DateEditLimitEnd(std::uint8_t Style, bool EraMode, TDate Start, TDate End);

class TCorvelDateEdit : public TxMaskEdit {
    Q_OBJECT
public:
    explicit TCorvelDateEdit(QWidget* parent = nullptr);

    std::uint8_t Style() const { return style_; }
    // Takes 0 and 3 only; any other style is refused (false) and the edit stays as it was.
    bool SetStyle(std::uint8_t Value);
    bool TwoDigits() const { return twoDigits_; }
    // Applies the mask: forced on in era mode; splits the value and shows it.
    void SetTwoDigits(bool Value);
    std::uint8_t WindowStyle() const { return windowStyle_; }
    void SetWindowStyle(std::uint8_t Value);
    bool KeptOption() const { return keptOption_; }
    void SetKeptOption(bool Value) { keptOption_ = Value; }
    std::uint8_t StartPart() const { return startPart_; }
    void SetStartPart(std::uint8_t Value);
    bool YearFirst() const { return yearFirst_; }
    bool EraMode() const { return eraMode_; }
    void SetEraMode(bool Value);
    bool UseEraTable() const { return useEraTable_; }
    void SetUseEraTable(bool Value);
    void LoadEraTable(const TGengoArray& Table);
    const TGengoArray& EraTable() const { return eraTable_; }
    TDate StartDate() const { return startDate_; }
    void SetStartDate(TDate Value);
    TDate EndDate() const { return endDate_; }
    void SetEndDate(TDate Value);
    TDate Value() const { return value_; }
    TDate PreviousValue() const { return previous_; }
    void SetValue(TDate Value);
    int TextLength() const { return textLength_; }
    const std::array<int, 3>& PartStarts() const { return partStart_; }
    const std::array<int, 3>& PartEnds() const { return partEnd_; }
    // Limits the end date and takes the era forms of the start and end dates; answers the era mode.
    bool UpdateEra();
    const TWarekiRec& StartEra() const { return startEra_; }
    const TWarekiRec& EndEra() const { return endEra_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void ApplyMask();
    void ShowValue();
    void LimitEndDate();
    void PlaceCaret();

    std::uint8_t windowStyle_ = 0;
    bool twoDigits_ = false;
    TDate value_ = 0;
    TDate previous_ = 0;
    bool keptOption_ = false;
    TDate startDate_ = 0, endDate_ = 0;
    std::uint8_t style_ = dsYearMonthDay;
    bool eraMode_ = false;
    std::uint8_t startPart_ = dpYear;
    bool yearFirst_ = true;
    std::array<int, 3> partStart_{0, 5, 8};
    std::array<int, 3> partEnd_{4, 7, 10};
    bool useEraTable_ = false;
    TGengoArray eraTable_;
    TWarekiRec startEra_, endEra_;
    int textLength_ = 10;
};

// What the dialog set-up reads: the installation's variant, the open data set's period and the
// operator's settings.
struct TDateEditSetupContext {
    int OemKind = 0;
    TDate PeriodStart = 0, PeriodEnd = 0;
    int SwkHizukeFocus = 1; // "仕訳日付フォーカス"
    bool WarekiDisp = false;
    TGengoArray EraTable;
};
// The set-up a dialog applies to each such edit after its creation.
void SetupCorvelDateEdit(TCorvelDateEdit& Edit, const TDateEditSetupContext& Context);
// The context from the globals of the running program.
TDateEditSetupContext CurrentDateEditSetupContext();

} // namespace zr
