#pragma once
// TCorvelExDateEdit: one control for a date, a time or both, with the year in the Western calendar or
// as a Japanese era and era year. It is made of an era box, number fields for year, month, day, hour,
// minute and second, an AM/PM box and a caption label after each field; EditStyle decides which are
// shown. The sub-controls behave as one control: their keys, changes and clicks come out of the edit's
// own events with the sub-control as sender, Enter moves on as Tab does, Down opens a box's list.
//
// The value rules are plain functions (ui/CorvelExDateEditRules.h); the widget copies its fields in
// and applies the answers. Reading DateTime checks the typed parts: a wrong input shows its box (when
// DisplayError), puts the focus on the part to mend and throws ESilentAbort (ui/SilentAbort.h).
//
// The edits format and parse with their own fixed rules; no process-wide date format is changed.
#include "platform/uiservice.h"
#include "ui/CorvelExDateEditRules.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QKeyEvent;
class QLineEdit;

namespace zr {

class TCorvelExDateEdit;

inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clWhite = 0xFFFFFF;

// The caption after a number field: a light grey cell with a thin border and the caption centred.
class TCorvelExDateEditLabel : public QWidget {
    Q_OBJECT
public:
    TCorvelExDateEditLabel(TCorvelExDateEdit* owner, const QString& caption);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCorvelExDateEdit* owner_;
    QString caption_;
    TColor color_ = 0xE4E4E4;
};

class TCorvelExDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TCorvelExDateEdit(QWidget* parent = nullptr);
    ~TCorvelExDateEdit() override;

    // ---- the value ----
    // Reading checks the input: an error shows its box, focuses the part and throws ESilentAbort.
    // An empty edit reads as 0.
    TDateTime DateTime();
    // Limits the value to MinDate..MaxDate and shows it; a value not above 0 clears the edit. A value
    // that is no date-time is error $1000 (its box, then ESilentAbort).
    void SetDateTime(TDateTime Value);
    // 0 (or the unset value) means no limit.
    TDateTime MinDate() const { return minDate_; }
    void SetMinDate(TDateTime Value);
    TDateTime MaxDate() const { return maxDate_; }
    void SetMaxDate(TDateTime Value);
    std::uint16_t ErrorCode() const { return errorCode_; }
    // Switches the era table on and narrows it to MinDate..MaxDate.
    void LoadEraTable(const TGengoArray& Table);
    const TGengoArray& ShownEras() const { return shown_; }
    // Checks the typed parts; false after an error was shown and the focus placed (no exception).
    bool CheckInput();

    // ---- published properties ----
    TCorvelExDateEditStyle EditStyle() const { return editStyle_; }
    void SetEditStyle(TCorvelExDateEditStyle Value);
    bool EditGengo() const { return editGengo_; }
    void SetEditGengo(bool Value);
    bool EditAmpm() const { return editAmpm_; }
    void SetEditAmpm(bool Value);
    TCorvelExRekiSet Gengo() const { return gengo_; }
    void SetGengo(TCorvelExRekiSet Value);
    TCorvelExYeardigitSet Yeardigit() const { return yeardigit_; }
    void SetYeardigit(TCorvelExYeardigitSet Value);
    bool UseWarekiTable() const { return useWarekiTable_; }
    void SetUseWarekiTable(bool Value);
    TColor LabelColor() const { return labelColor_; }
    void SetLabelColor(TColor Value);
    // The captions of the six labels, year to second.
    std::string LabelCaption(int Index) const;
    void SetLabelCaption(int Index, const std::string& Caption);
    int SpaceWidth() const { return spaceWidth_; }
    void SetSpaceWidth(int Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    TColor DisableColor() const { return disableColor_; }
    void SetDisableColor(TColor Value);
    TColor DisableFontColor() const { return disableFontColor_; }
    void SetDisableFontColor(TColor Value);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool Value);

    bool AutoSelect = true;
    bool CanEmpty = true;
    bool DropDownKey = true;
    bool EnterNext = true;
    bool ExitCheck = false;
    bool DisplayError = true;
    TColor FocusedColor = clWhite;
    std::string DialogCaption = "日付時刻入力";

    // The sub-controls, by their parts; also found by object name ("EraBox", "YearField", "YearLabel",
    // "AmPmBox", "HourField", …).
    QComboBox* EraBox() const { return eraBox_; }
    QComboBox* AmPmBox() const { return ampmBox_; }
    // 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second.
    QLineEdit* Field(int Index) const { return fields_[Index]; }
    TCorvelExDateEditLabel* Label(int Index) const { return labels_[Index]; }
    int RowHeight() const { return rowHeight_; }

    // Passes the focus on: to the given sub-control when it is shown and enabled, else to the first of
    // era box, year field, AM/PM box and hour field that is.
    void FocusField(QWidget* Control = nullptr);

signals:
    void OnKeyPress(QWidget* Sender, QKeyEvent* Event);
    void OnKeyDown(QWidget* Sender, QKeyEvent* Event);
    void OnChange(QWidget* Sender);
    void OnClick(QWidget* Sender);

protected:
    // Handlers of the sub-controls' events. FieldKeyPress and FieldKeyDown answer true when the key
    // was used up.
    virtual bool FieldKeyPress(QWidget* Sender, QKeyEvent* Event);
    virtual bool FieldKeyDown(QWidget* Sender, QKeyEvent* Event);
    virtual void FieldChange(QWidget* Sender);
    virtual void FieldClick(QWidget* Sender);
    virtual void FieldEnter(QWidget* Sender);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ArrangeFields(bool Clear);
    void PlaceField(QWidget* Control, int Top, bool Shown, int Height);
    void ApplyColors();
    void ColorControl(QWidget* Control, TColor Background, TColor Text);
    void ClearValue();
    void ShowValue();
    void FillEraBox();
    void FilterEras();
    void ShowInputError(const TExCheckResult& Result);
    TExDateInput Input() const;
    QWidget* PartWidget(TExPart Part) const;
    bool IsSubControl(const QObject* o) const;
    void FocusLeft(QWidget* Now);
    bool FilterCommit(QWidget* Field, QEvent* Event);
    TColor FontColor() const;

    QComboBox* eraBox_ = nullptr;
    QComboBox* ampmBox_ = nullptr;
    std::array<QLineEdit*, 6> fields_{};
    std::array<TCorvelExDateEditLabel*, 6> labels_{};

    TDateTime value_;
    TDateTime committed_;
    TDateTime minDate_;
    TDateTime maxDate_;
    TCorvelExRekiSet gengo_ = rsWareki;
    bool empty_ = true;
    TCorvelExYeardigitSet yeardigit_ = yddigit4;
    TColor disableFontColor_ = clWhite;
    TColor disableColor_ = clGrayText;
    TColor labelColor_ = 0xE4E4E4;
    TColor color_ = clWhite;
    int spaceWidth_ = 7;
    bool editGengo_ = true;
    bool editAmpm_ = false;
    TCorvelExDateEditStyle editStyle_ = desYearMonthDay;
    bool tabStop_ = true;
    std::uint16_t errorCode_ = 0;
    int rowHeight_ = 0;
    bool arranging_ = false;
    bool savedTabStop_ = true;
    bool forwarding_ = false;
    bool useWarekiTable_ = false;
    TGengoArray loaded_;
    TGengoArray shown_;
};

// The base dialog's set-up of every era date edit of a form: with the era display on, era entry and
// era years; off, Western years only; in both cases the given era table loaded.
void SetupExDateEdits(QWidget& Form, bool WarekiDisp, const TGengoArray& EraTable);
// The same from the operator's era display setting and the system's era table.
void SetupExDateEdits(QWidget& Form);

} // namespace zr
