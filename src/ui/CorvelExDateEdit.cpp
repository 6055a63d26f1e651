/*
 * A composite date-time input built from an era combo box, an AM/PM combo box, six digit line
 * edits and their caption labels, which ArrangeFields places in one or two rows according to the
 * edit style, era and AM/PM settings. A value comes in through SetDateTime, which validates it
 * with ExAssignedValue, clamps it to the min/max dates and lets ShowValue write it into the parts.
 * A value goes out through DateTime and CheckInput, which gather the parts' text in Input() and
 * pass it to zr::CheckInput; on failure they show the message and focus the faulty part. An event
 * filter on every part and popup list routes keys, input-method commits, clicks and list shows to
 * handlers that emit OnKeyPress, OnKeyDown, OnChange and OnClick. Application-wide focus tracking
 * recolours the focused part and queues a check when the focus moves to another control of the
 * same window.
 */
#include "ui/CorvelExDateEdit.h"

#include "data/uAccDateCmp.h"
#include "data/uAccRecord.h"
#include "platform/system_colors.h"
#include "ui/SilentAbort.h"
#include "ui/xKeyStyle.h"
#include "ui/z5PlainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zr {

namespace {

// Both tables are indexed by the enum below; the first gives each part's object-name prefix and
// the second the default label captions.
const char* const kFieldNames[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
const char* const kCaptions[6] = {"年", "月", "日", "時", "分", "秒"};
// These indexes select entries in fields_ and labels_, with the three date parts first and then
// the three time parts.
enum { fYear = 0, fMonth, fDay, fHour, fMinute, fSecond };

// The same colours go into all three groups, so an unfocused or disabled part does not fall back
// to style colours; Base, Window and Button together cover both line edits and combo boxes.
void setPaletteColors(QWidget* w, const QColor& background, const QColor& text) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            p.setColor(group, role, background);
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(group, role, text);
    }
    w->setPalette(p);
}

// The items of both boxes are drawn by the edit: 2 pixels in, one line, vertically centred; with
// AutoSelect off and a focused colour other than white the chosen item takes the focused colour.
class TExItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to its box, so it is deleted together with the box.
    TExItemDelegate(TCorvelExDateEdit* edit, QComboBox* box) : QStyledItemDelegate(box), edit_(edit), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        QColor background, text;
        // Custom colours apply only when AutoSelect is off and FocusedColor is not white;
        // otherwise the palette's highlight pair is used.
        if (!edit_->AutoSelect && edit_->FocusedColor != clWhite) {
            background = ColorToQColor(selected ? edit_->FocusedColor : edit_->Color());
            text = box_->palette().color(QPalette::Text);
        } else {
            background = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        }
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setFont(box_->font());
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Each list row is one font line plus 2 pixels; for example, a font height of 15 gives
        // rows of 17.
        s.setHeight(std::abs(QFontMetrics(box_->font()).height()) + 2);
        return s;
    }

private:
    TCorvelExDateEdit* edit_;
    QComboBox* box_;
};

// A box that is not editable can only be set from its list, and turning off input methods keeps
// composition text out of it.
QComboBox* makeBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    return box;
}

} // namespace

// ---- the label ----------------------------------------------------------------------------------

TCorvelExDateEditLabel::TCorvelExDateEditLabel(TCorvelExDateEdit* owner, const QString& caption)
    : QWidget(owner), owner_(owner), caption_(caption) {
    // Labels never take the focus, so clicks and Tab skip them.
    setFocusPolicy(Qt::NoFocus);
}

void TCorvelExDateEditLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TCorvelExDateEditLabel::SetColor(TColor color) {
    color_ = color;
    update();
}

void TCorvelExDateEditLabel::paintEvent(QPaintEvent*) {
    // Without an owner there is no font to draw with, so nothing is painted.
    if (!owner_)
        return;
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ColorToQColor(color_));
    p.setPen(palette().color(QPalette::Mid));
    // The outline is shrunk by one pixel on the right and bottom so that it stays inside the
    // widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(owner_->font());
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

// ---- the edit -----------------------------------------------------------------------------------

TCorvelExDateEdit::TCorvelExDateEdit(QWidget* parent)
    : QWidget(parent), value_(ExUnsetDate()), committed_(ExUnsetDate()), minDate_(ExUnsetDate()),
      maxDate_(ExUnsetDate()) {
    // The edit passes its focus on to its parts and is no tab stop itself.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    eraBox_ = makeBox(this, "EraBox");
    // Qt's default tab order follows the order in which widgets are created, so making the AM/PM
    // box just before the hour field gives the order era, year, month, day, AM/PM, hour, minute,
    // second.
    for (int i = 0; i < 6; ++i) {
        if (i == fHour) {
            ampmBox_ = makeBox(this, "AmPmBox");
            ampmBox_->addItem(QStringLiteral("午前"));
            ampmBox_->addItem(QStringLiteral("午後"));
            // Index -1 leaves the box without a choice until a value is shown.
            ampmBox_->setCurrentIndex(-1);
        }
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(kFieldNames[i]) + QStringLiteral("Field"));
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every field starts at two digits; PlaceField later widens the year to four where the
        // settings call for it.
        field->setMaxLength(2);
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        fields_[i] = field;
        auto* label = new TCorvelExDateEditLabel(this, QString::fromUtf8(kCaptions[i]));
        label->setObjectName(QString::fromLatin1(kFieldNames[i]) + QStringLiteral("Label"));
        labels_[i] = label;
    }
    // The popup views are filtered as well, so keys pressed in an open list reach eventFilter.
    for (QComboBox* box : {eraBox_, ampmBox_}) {
        box->setItemDelegate(new TExItemDelegate(this, box));
        box->installEventFilter(this);
        box->view()->installEventFilter(this);
        // activated fires only when the user chooses an item, not on setCurrentIndex, so
        // programmatic changes to a box emit neither signal from here.
        connect(box, &QComboBox::activated, this, [this, box] {
            FieldClick(box);
            FieldChange(box);
        });
    }
    for (QLineEdit* field : fields_) {
        field->installEventFilter(this);
        // textChanged also fires on setText, so ShowValue and ClearValue produce OnChange for each
        // field they write.
        connect(field, &QLineEdit::textChanged, this, [this, field] { FieldChange(field); });
    }
    // focusChanged is application-wide, so IsSubControl decides whether a move concerns this edit;
    // FocusLeft runs only when the focus goes from a part to something that is not a part.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (IsSubControl(old) && old != now) {
            // A part left: back to the edit's colour (a part that stays shown keeps its own).
            ApplyColors();
        }
        if (IsSubControl(now))
            FieldEnter(now);
        else if (IsSubControl(old))
            FocusLeft(now);
    });
    // The era box is filled before the first layout, and the layout clears the value.
    FillEraBox();
    SetTabStop(true);
    ArrangeFields(true);
}

TCorvelExDateEdit::~TCorvelExDateEdit() = default;

// Labels are not counted as parts, while both popup views are, so focus moves into an open list
// still count as staying in the edit.
bool TCorvelExDateEdit::IsSubControl(const QObject* o) const {
    if (!o)
        return false;
    if (o == eraBox_ || o == ampmBox_ || o == eraBox_->view() || o == ampmBox_->view())
        return true;
    return std::find(fields_.begin(), fields_.end(), o) != fields_.end();
}

TColor TCorvelExDateEdit::FontColor() const { return clWindowText; }

// ---- value --------------------------------------------------------------------------------------

TDateTime TCorvelExDateEdit::DateTime() {
    // A failed check has already shown its message and focused the part, so the exception only
    // aborts the caller; any stored value not above zero is returned as 0.
    if (!CheckInput())
        throw ESilentAbort();
    return value_ > 0 ? value_ : 0;
}

void TCorvelExDateEdit::SetDateTime(TDateTime Value) {
    errorCode_ = exErrNone;
    TDateTime kept = 0;
    // ExAssignedValue reports whether Value fits the parts currently shown and, if it does, places
    // the value to keep in kept.
    if (!ExAssignedValue(Value, ExShownParts(editStyle_, editGengo_, editAmpm_), kept)) {
        TExCheckResult r;
        r.Code = exErrBadValue;
        r.Message = ExMsgBadValue;
        errorCode_ = r.Code;
        ShowInputError(r);
        throw ESilentAbort();
    }
    // The value is clamped to the current range, and committed_ records it as the last accepted
    // value.
    value_ = ClampToRange(kept, minDate_, maxDate_);
    committed_ = value_;
    if (value_ > 0)
        ShowValue();
    else
        ClearValue();
}

void TCorvelExDateEdit::SetMinDate(TDateTime Value) {
    // A zero bound counts as unset. An unchanged bound does nothing; otherwise the era list is
    // refiltered and the current value is reassigned, so it is clamped to the new range and can
    // throw like SetDateTime.
    if (Value == 0)
        Value = ExUnsetDate();
    if (Value == minDate_)
        return;
    minDate_ = Value;
    FilterEras();
    SetDateTime(value_);
}

void TCorvelExDateEdit::SetMaxDate(TDateTime Value) {
    if (Value == 0)
        Value = ExUnsetDate();
    if (Value == maxDate_)
        return;
    maxDate_ = Value;
    FilterEras();
    SetDateTime(value_);
}

void TCorvelExDateEdit::LoadEraTable(const TGengoArray& Table) {
    // This turns the era table on directly, without going through SetUseWarekiTable.
    useWarekiTable_ = true;
    loaded_ = Table;
    FilterEras();
    // The value is shown again because the refilled era box may have moved its era to a different
    // index.
    if (ExIsSet(value_) && value_ > 0)
        ShowValue();
}

void TCorvelExDateEdit::FilterEras() {
    shown_ = zr::FilterEras(loaded_, minDate_, maxDate_);
    FillEraBox();
}

void TCorvelExDateEdit::FillEraBox() {
    // The blocker keeps the clear and add calls from emitting the box's change signals.
    const QSignalBlocker block(eraBox_);
    eraBox_->clear();
    for (const std::string& item : FillEraItems(gengo_, useWarekiTable_, shown_))
        eraBox_->addItem(qs(item));
    // After a refill no era is chosen; ShowValue chooses one again when it has a value.
    eraBox_->setCurrentIndex(-1);
}

TExDateInput TCorvelExDateEdit::Input() const {
    TExDateInput in;
    in.Style = editStyle_;
    in.EditGengo = editGengo_;
    in.EditAmpm = editAmpm_;
    in.Gengo = gengo_;
    in.Yeardigit = yeardigit_;
    in.CanEmpty = CanEmpty;
    in.MinDate = minDate_;
    in.MaxDate = maxDate_;
    in.UseWarekiTable = useWarekiTable_;
    in.Shown = shown_;
    // With no era chosen, the era text is empty.
    in.EraText = eraBox_->currentIndex() >= 0 ? ss(eraBox_->currentText()) : std::string();
    in.AmPmIndex = ampmBox_->currentIndex();
    std::string* texts[6] = {&in.YearText, &in.MonthText, &in.DayText, &in.HourText, &in.MinuteText, &in.SecondText};
    for (int i = 0; i < 6; ++i)
        *texts[i] = ss(fields_[i]->text());
    in.Today = ExToday();
    return in;
}

bool TCorvelExDateEdit::CheckInput() {
    errorCode_ = exErrNone;
    // When the era is not edited, the box is cleared so that an old choice cannot reach the check.
    if (!editGengo_)
        eraBox_->setCurrentIndex(-1);
    const TExCheckResult r = zr::CheckInput(Input());
    // empty_ is updated even when the check fails.
    empty_ = r.Empty;
    if (!r.ok()) {
        errorCode_ = r.Code;
        ShowInputError(r);
        return false;
    }
    // An accepted empty input clears the value and the parts.
    if (r.Empty) {
        ClearValue();
        return true;
    }
    value_ = r.Value;
    committed_ = value_;
    ShowValue();
    return true;
}

void TCorvelExDateEdit::ShowInputError(const TExCheckResult& Result) {
    // The message box appears only when DisplayError is set; the focus moves to the faulty part in
    // either case.
    if (DisplayError)
        ui().messageBox(MsgDlgType::Information, Result.Message, mbOK, DialogCaption);
    QWidget* part = PartWidget(Result.Focus);
    FocusField(part);
}

QWidget* TCorvelExDateEdit::PartWidget(TExPart Part) const {
    switch (Part) {
    case TExPart::EraBox: return eraBox_;
    case TExPart::Year: return fields_[fYear];
    case TExPart::Month: return fields_[fMonth];
    case TExPart::Day: return fields_[fDay];
    case TExPart::AmPm: return ampmBox_;
    case TExPart::Hour: return fields_[fHour];
    case TExPart::Minute: return fields_[fMinute];
    case TExPart::Second: return fields_[fSecond];
    // For any other part this returns null, and FocusField then falls back to the first usable
    // part.
    default: return nullptr;
    }
}

void TCorvelExDateEdit::ClearValue() {
    value_ = ExUnsetDate();
    eraBox_->setCurrentIndex(-1);
    ampmBox_->setCurrentIndex(-1);
    for (QLineEdit* f : fields_)
        f->clear();
    // A year or year-month edit keeps its hidden parts at the first.
    if (editStyle_ == desYearMonth || editStyle_ == desYear) {
        fields_[fDay]->setText(QStringLiteral("1"));
        if (editStyle_ == desYear)
            fields_[fMonth]->setText(QStringLiteral("1"));
    }
    empty_ = true;
}

void TCorvelExDateEdit::ShowValue() {
    const TExShownParts parts = ExShownParts(editStyle_, editGengo_, editAmpm_);
    const TExShownValue v = ShowValueOf(value_, parts, gengo_, yeardigit_, useWarekiTable_, shown_);
    // The date and time groups are filled separately, so a group that ShowValueOf does not show
    // keeps its current text.
    if (v.dateShown) {
        empty_ = false;
        // An era index outside the box's items leaves the era unchosen.
        eraBox_->setCurrentIndex(v.eraIndex < eraBox_->count() ? v.eraIndex : -1);
        fields_[fYear]->setText(qs(v.Year));
        fields_[fMonth]->setText(qs(v.Month));
        fields_[fDay]->setText(qs(v.Day));
    }
    if (v.timeShown) {
        empty_ = false;
        // The AM/PM box is set only when it is shown; the hour, minute and second texts are always
        // written.
        if (parts.ampm)
            ampmBox_->setCurrentIndex(v.ampmIndex);
        fields_[fHour]->setText(qs(v.Hour));
        fields_[fMinute]->setText(qs(v.Minute));
        fields_[fSecond]->setText(qs(v.Second));
    }
}

// ---- properties ---------------------------------------------------------------------------------

void TCorvelExDateEdit::SetEditStyle(TCorvelExDateEditStyle Value) {
    // Only a style change clears the value, because ArrangeFields is called with true here.
    if (Value == editStyle_)
        return;
    editStyle_ = Value;
    ArrangeFields(true);
}

void TCorvelExDateEdit::SetEditGengo(bool Value) {
    editGengo_ = Value;
    // Turning off era editing forces the Western reckoning and refills the era box to match.
    if (!Value && gengo_ != rsSeireki) {
        gengo_ = rsSeireki;
        FillEraBox();
    }
    // ArrangeFields recomputes the year's length in PlaceField whenever the year is shown, so this
    // length holds only while the year is hidden.
    fields_[fYear]->setMaxLength(Value ? 2 : 4);
    ArrangeFields(false);
    if (ExIsSet(value_) && value_ > 0)
        ShowValue();
}

void TCorvelExDateEdit::SetEditAmpm(bool Value) {
    editAmpm_ = Value;
    ArrangeFields(false);
    if (ExIsSet(value_) && value_ > 0)
        ShowValue();
}

void TCorvelExDateEdit::SetGengo(TCorvelExRekiSet Value) {
    if (Value == gengo_)
        return;
    // What is typed now is taken in the old reckoning before the box changes; a wrong or empty input
    // stays as it is, without a box (nothing was asked of the operator).
    const TExCheckResult r = zr::CheckInput(Input());
    // Only valid, non-empty input is carried over into the new reckoning.
    if (r.ok() && !r.Empty)
        value_ = committed_ = r.Value;
    // Without era editing the reckoning stays Western, whatever value is passed.
    gengo_ = editGengo_ ? Value : rsSeireki;
    fields_[fYear]->setMaxLength(gengo_ == rsSeireki ? 4 : 2);
    FillEraBox();
    ArrangeFields(false);
    if (ExIsSet(value_) && value_ > 0)
        ShowValue();
}

void TCorvelExDateEdit::SetYeardigit(TCorvelExYeardigitSet Value) {
    yeardigit_ = Value;
    ArrangeFields(false);
    if (ExIsSet(value_) && value_ > 0)
        ShowValue();
}

// Unlike LoadEraTable, this refills the box from the current shown_ without filtering it again.
void TCorvelExDateEdit::SetUseWarekiTable(bool Value) {
    if (Value == useWarekiTable_)
        return;
    useWarekiTable_ = Value;
    FillEraBox();
}

void TCorvelExDateEdit::SetLabelColor(TColor Value) {
    labelColor_ = Value;
    for (TCorvelExDateEditLabel* l : labels_)
        l->SetColor(Value);
}

std::string TCorvelExDateEdit::LabelCaption(int Index) const { return ss(labels_[Index]->Caption()); }

// A label's width follows its caption, so changing a caption triggers a new layout.
void TCorvelExDateEdit::SetLabelCaption(int Index, const std::string& Caption) {
    labels_[Index]->SetCaption(qs(Caption));
    ArrangeFields(false);
}

void TCorvelExDateEdit::SetSpaceWidth(int Value) {
    spaceWidth_ = Value;
    ArrangeFields(false);
}

void TCorvelExDateEdit::SetColor(TColor Value) {
    color_ = Value;
    ApplyColors();
}

void TCorvelExDateEdit::SetDisableColor(TColor Value) {
    disableColor_ = Value;
    ApplyColors();
}

void TCorvelExDateEdit::SetDisableFontColor(TColor Value) {
    disableFontColor_ = Value;
    ApplyColors();
}

void TCorvelExDateEdit::SetTabStop(bool Value) {
    tabStop_ = Value;
    // savedTabStop_ lets FocusLeft restore this policy after FieldEnter has forced StrongFocus;
    // without a tab stop the parts can still be focused by a click, through ClickFocus.
    savedTabStop_ = Value;
    const Qt::FocusPolicy policy = Value ? Qt::StrongFocus : Qt::ClickFocus;
    eraBox_->setFocusPolicy(policy);
    ampmBox_->setFocusPolicy(policy);
    for (QLineEdit* f : fields_)
        f->setFocusPolicy(policy);
}

// ---- layout and colours -------------------------------------------------------------------------

void TCorvelExDateEdit::PlaceField(QWidget* Control, int Top, bool Shown, int Height) {
    // A hidden part gets width 0, which makes FocusField's usable test reject it.
    if (!Shown) {
        Control->resize(0, Control->height());
        Control->hide();
        return;
    }
    const QFontMetrics fm(font());
    int width = 0;
    if (qobject_cast<QComboBox*>(Control)) {
        // Widths come from font advances plus padding; for example, with 8 pixels per digit a box
        // is 32+26=58 wide, a two-digit field 16+16=32 and a four-digit year 32+20=52.
        width = fm.horizontalAdvance(QStringLiteral("0000")) + 26;
    } else if (auto* field = qobject_cast<QLineEdit*>(Control)) {
        // The year takes four digits only with yddigit4 and a reckoning other than rsWareki; this
        // overrides the length set by SetEditGengo and SetGengo.
        const bool fourDigits = field == fields_[fYear] && yeardigit_ == yddigit4 && gengo_ != rsWareki;
        field->setMaxLength(fourDigits ? 4 : 2);
        width = fourDigits ? fm.horizontalAdvance(QStringLiteral("0000")) + 20
                           : fm.horizontalAdvance(QStringLiteral("00")) + 16;
    } else if (auto* label = qobject_cast<TCorvelExDateEditLabel*>(Control)) {
        // A label is as wide as its caption plus 14 pixels.
        width = fm.horizontalAdvance(label->Caption()) + 14;
    }
    // The x position is kept here; ArrangeFields moves each part afterwards.
    Control->setGeometry(Control->x(), Top, width, Height);
    Control->show();
}

void TCorvelExDateEdit::ArrangeFields(bool Clear) {
    arranging_ = true;
    if (Clear)
        ClearValue();
    const QFontMetrics fm(font());
    // The row height is the font height plus 8; for example, 15 gives 23.
    const int h = fm.height() + 8;
    rowHeight_ = h;
    int height = h;
    const TExShownParts parts = ExShownParts(editStyle_, editGengo_, editAmpm_);
    int timeTop = 0;
    // A negative spaceWidth_ puts the time on a second row; for example, h=23 and spaceWidth_=-4
    // give timeTop 27 and a total height of 50.
    if (parts.dateTime && spaceWidth_ < 0) {
        timeTop = h - spaceWidth_;
        height = 2 * h - spaceWidth_;
    }
    auto right = [](const QWidget* w) { return w->x() + w->width(); };

    PlaceField(eraBox_, 0, parts.era, h);
    eraBox_->move(0, 0);
    // The first date field overlaps the era box by 2 pixels, so their borders coincide.
    int x = parts.era ? eraBox_->width() - 2 : 0;
    // In the year-month and year styles the label sits 2 pixels into its field.
    const int labelInset = editStyle_ == desYearMonth || editStyle_ == desYear ? 2 : 0;
    const bool dateShown[3] = {parts.year, parts.month, parts.day};
    int width = 0;
    for (int i = fYear; i <= fDay; ++i) {
        PlaceField(fields_[i], 0, dateShown[i], h);
        PlaceField(labels_[i], 0, dateShown[i], h);
        if (!dateShown[i])
            continue;
        fields_[i]->move(x, 0);
        labels_[i]->move(right(fields_[i]) - labelInset, 0);
        // Each following field starts 3 pixels left of the label's right edge; for example, an era
        // box 58 wide puts the year at x=56.
        x = right(labels_[i]) - 3;
        width = right(labels_[i]);
    }
    // The layout may run without clearing, so the hidden day, and for desYear also the month, are
    // set back to 1 here as well.
    if (editStyle_ == desYearMonth || editStyle_ == desYear) {
        fields_[fDay]->setText(QStringLiteral("1"));
        if (editStyle_ == desYear)
            fields_[fMonth]->setText(QStringLiteral("1"));
    }

    // A non-negative spaceWidth_ continues the time on the same row, that many pixels after the
    // day label; otherwise, and for time-only styles, the time starts at x=0.
    x = parts.dateTime && spaceWidth_ >= 0 ? right(labels_[fDay]) + spaceWidth_ : 0;
    PlaceField(ampmBox_, timeTop, parts.ampm, h);
    if (parts.ampm) {
        ampmBox_->move(x, timeTop);
        x = right(ampmBox_) - 2;
    }
    const bool timeShown[3] = {parts.hour, parts.minute, parts.second};
    for (int i = fHour; i <= fSecond; ++i) {
        const bool shown = timeShown[i - fHour];
        PlaceField(fields_[i], timeTop, shown, h);
        PlaceField(labels_[i], timeTop, shown, h);
        if (!shown)
            continue;
        fields_[i]->move(x, timeTop);
        labels_[i]->move(right(fields_[i]), timeTop);
        x = right(labels_[i]) - 3;
        width = right(labels_[i]);
    }
    // With date and time both present, the width is the wider of the date row and the time row's
    // last label.
    if (parts.dateTime)
        width = std::max(width, right(labels_[fDay]));
    // A time-only style without an hour is as wide as the AM/PM box, or 0 if that box is hidden
    // too.
    if (parts.timeOnly && !parts.hour)
        width = parts.ampm ? right(ampmBox_) : 0;
    // The fixed size keeps parent layouts from stretching the edit away from the computed part
    // positions.
    setFixedSize(width, height);
    ApplyColors();
    arranging_ = false;
}

void TCorvelExDateEdit::ColorControl(QWidget* Control, TColor Background, TColor Text) {
    // Both colours are converted against the edit's own palette before they are written into the
    // part's palette.
    setPaletteColors(Control, ColorToQColor(Background, palette()), ColorToQColor(Text, palette()));
}

void TCorvelExDateEdit::ApplyColors() {
    const bool enabled = isEnabled();
    eraBox_->setEnabled(enabled);
    ampmBox_->setEnabled(enabled);
    // A disabled edit uses the disable colours; labels keep labelColor_ in either state.
    const TColor background = enabled ? color_ : disableColor_;
    const TColor text = enabled ? FontColor() : disableFontColor_;
    ColorControl(eraBox_, background, text);
    for (QLineEdit* f : fields_)
        ColorControl(f, background, text);
    for (TCorvelExDateEditLabel* l : labels_)
        l->SetColor(labelColor_);
    // The part that has the focus keeps the focused colour.
    QWidget* focus = QApplication::focusWidget();
    // Popup views are skipped here; their box takes the focused colour from the Show event in
    // eventFilter.
    if (enabled && focus && focus != eraBox_->view() && focus != ampmBox_->view() && IsSubControl(focus))
        ColorControl(focus, FocusedColor, FontColor());
}

// ---- focus --------------------------------------------------------------------------------------

void TCorvelExDateEdit::FocusField(QWidget* Control) {
    // A disabled or hidden edit never moves the focus.
    if (!isEnabled() || isHidden())
        return;
    auto usable = [this](QWidget* w) { return w && !w->isHidden() && w->isEnabled() && w->width() > 0; };
    if (Control && usable(Control)) {
        Control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The fallback order is era, year, AM/PM, hour, so the first usable date part wins over any
    // time part.
    for (QWidget* w : {static_cast<QWidget*>(eraBox_), static_cast<QWidget*>(fields_[fYear]),
                       static_cast<QWidget*>(ampmBox_), static_cast<QWidget*>(fields_[fHour])}) {
        if (usable(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Focus that reaches the edit itself is passed on to the first usable part.
void TCorvelExDateEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    FocusField();
}

void TCorvelExDateEdit::FieldEnter(QWidget* Sender) {
    QWidget* part = Sender;
    // Focus inside an open list is treated as focus on its box.
    if (Sender == eraBox_->view())
        part = eraBox_;
    else if (Sender == ampmBox_->view())
        part = ampmBox_;
    // SetTabStop(savedTabStop_) in FocusLeft undoes this forced policy once the focus leaves the
    // edit.
    if (!tabStop_) {
        // So that Tab moves between the parts while one of them has the focus.
        for (QWidget* w : {static_cast<QWidget*>(eraBox_), static_cast<QWidget*>(ampmBox_)})
            w->setFocusPolicy(Qt::StrongFocus);
        for (QLineEdit* f : fields_)
            f->setFocusPolicy(Qt::StrongFocus);
    }
    // The edit's tool tip and status tip are copied onto each part as it is entered.
    part->setToolTip(toolTip());
    part->setStatusTip(statusTip());
    ColorControl(part, FocusedColor, FontColor());
    // With AutoSelect the whole text is selected, so typing replaces it; otherwise the caret goes
    // to the start.
    if (auto* field = qobject_cast<QLineEdit*>(part)) {
        if (AutoSelect)
            field->selectAll();
        else
            field->setCursorPosition(0);
    }
}

// The tab-stop policy is restored whether or not the check below is queued.
void TCorvelExDateEdit::FocusLeft(QWidget* Now) {
    // The remembered tab stop goes back to the parts.
    SetTabStop(savedTabStop_);
    // Only a move to another control of the form leaves the edit: a box opened above it (its own
    // error box among them) does not.
    if (ExitCheck && isEnabled() && Now && Now->window() == window()) {
        // Checked once the focus has settled; an error puts it back on the part to mend.
        QMetaObject::invokeMethod(this, [this] { CheckInput(); }, Qt::QueuedConnection);
    }
}

// ---- keys ---------------------------------------------------------------------------------------

bool TCorvelExDateEdit::FieldKeyPress(QWidget* Sender, QKeyEvent* Event) {
    // Listeners see every key before it is filtered. Returning true swallows the event; false
    // passes it to the part.
    emit OnKeyPress(Sender, Event);
    const QString text = Event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    const bool isBox = qobject_cast<QComboBox*>(Sender) != nullptr;
    // Backspace and Escape pass through; carriage return is swallowed because FieldKeyDown handles
    // Enter.
    const bool control = c == QChar(8) || c == QChar(27);
    if (c == QChar(13))
        return true;
    if (control)
        return false;
    // Only a single digit typed into a line edit passes; for example, "7" in the month field
    // passes, while "a", or any character typed in a box, is dropped.
    if (!isBox && c >= u'0' && c <= u'9' && text.size() == 1)
        return false;
    return true; // any other key is discarded: a box is only chosen from its list
}

bool TCorvelExDateEdit::FieldKeyDown(QWidget* Sender, QKeyEvent* Event) {
    emit OnKeyDown(Sender, Event);
    auto* box = qobject_cast<QComboBox*>(Sender);
    switch (Event->key()) {
    // Enter closes an open list and, with EnterNext, moves the focus forward, or backward with
    // Shift; the key is consumed in either case.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (box)
            box->hidePopup();
        if (EnterNext)
            MoveFocus(Sender, !(Event->modifiers() & Qt::ShiftModifier));
        Event->accept();
        return true;
    case Qt::Key_Down:
        // With DropDownKey on and no modifiers, Down opens a box's list and is also consumed on a
        // line edit, where it then does nothing.
        if (!DropDownKey || Sender->isHidden() || Event->modifiers() != Qt::NoModifier)
            return false;
        if (box && !box->view()->isVisible())
            box->showPopup();
        Event->accept();
        return true;
    // Delete clears a box's choice and reports the change; in a line edit it passes through and
    // deletes text as usual.
    case Qt::Key_Delete:
        if (!box)
            return false;
        if (box->currentIndex() >= 0) {
            box->setCurrentIndex(-1);
            FieldChange(box);
        }
        Event->accept();
        return true;
    default: return false;
    }
}

void TCorvelExDateEdit::FieldChange(QWidget* Sender) { emit OnChange(Sender); }
void TCorvelExDateEdit::FieldClick(QWidget* Sender) { emit OnClick(Sender); }

// Only digits survive a commit to a line edit, and nothing survives a commit to a box.
bool TCorvelExDateEdit::FilterCommit(QWidget* Field, QEvent* Event) {
    // Text committed by an input method passes the same filter as typed keys.
    auto* im = static_cast<QInputMethodEvent*>(Event);
    const bool isBox = qobject_cast<QComboBox*>(Field) != nullptr;
    QString kept;
    if (!isBox)
        for (QChar c : im->commitString())
            if (c >= u'0' && c <= u'9')
                kept += c;
    // A commit that is already all digits, or empty, is let through unchanged.
    if (kept == im->commitString())
        return false;
    // The replacement carries no preedit text, so no composition remains visible in the part.
    QInputMethodEvent filtered(QString(), {});
    filtered.setCommitString(kept);
    // forwarding_ makes eventFilter let the re-sent event through; the original event is swallowed
    // by returning true.
    forwarding_ = true;
    QCoreApplication::sendEvent(Field, &filtered);
    forwarding_ = false;
    return true;
}

bool TCorvelExDateEdit::eventFilter(QObject* watched, QEvent* event) {
    // Events of objects that are not parts go to the base filter.
    if (!IsSubControl(watched))
        return QWidget::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    // Keys in an opened list belong to its box.
    QWidget* sender = w == eraBox_->view() ? eraBox_ : w == ampmBox_->view() ? ampmBox_ : w;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (sender != w) {
            // In the list only Enter is the edit's: the highlighted item is chosen and Enter moves on.
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                return false;
            auto* box = static_cast<QComboBox*>(sender);
            // The highlighted row is chosen even if the user has not clicked it; -1 leaves the
            // current choice.
            const int row = box->view()->currentIndex().row();
            const bool changed = row >= 0 && row != box->currentIndex();
            if (row >= 0)
                box->setCurrentIndex(row);
            box->hidePopup();
            if (changed) {
                FieldClick(box);
                FieldChange(box);
            }
            // The Enter handling then closes the list and moves on as for a closed box.
            FieldKeyDown(box, key);
            return true;
        }
        // Tab and Backtab pass through so that Qt's focus chain moves between the parts.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        if (FieldKeyDown(sender, key))
            return true;
        // Delete and keys that produce no text skip FieldKeyPress; a Delete on a box has already
        // been consumed above.
        if (key->key() == Qt::Key_Delete || key->text().isEmpty())
            return false;
        return FieldKeyPress(sender, key);
    }
    case QEvent::InputMethod:
        // Only events sent to the part itself are filtered, and the event re-sent by FilterCommit
        // is not filtered again.
        return !forwarding_ && sender == w && FilterCommit(w, event);
    case QEvent::MouseButtonRelease:
        // A click on a line edit emits OnClick; boxes report their clicks through activated.
        if (qobject_cast<QLineEdit*>(w))
            FieldClick(w);
        return false;
    case QEvent::Show:
        // While its list is shown, the box takes the focused colour.
        if (sender != w)
            ColorControl(sender, FocusedColor, FontColor());
        return false;
    default: return false;
    }
}

void TCorvelExDateEdit::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change alters every part's size; arranging_ skips the new layout while ArrangeFields
    // is already running.
    if (event->type() == QEvent::FontChange && !arranging_)
        ArrangeFields(false);
    else if (event->type() == QEvent::EnabledChange)
        ApplyColors();
}

// ---- the base dialog's set-up -------------------------------------------------------------------

void SetupExDateEdits(QWidget& Form, bool WarekiDisp, const TGengoArray& EraTable) {
    // findChildren reaches edits at any depth under Form. SetEditGengo runs before SetGengo
    // because SetGengo forces Western when era editing is off, and the table comes last so that
    // the display reflects both settings.
    for (TCorvelExDateEdit* edit : Form.findChildren<TCorvelExDateEdit*>()) {
        edit->SetEditGengo(WarekiDisp);
        edit->SetGengo(WarekiDisp ? rsWareki : rsSeireki);
        edit->LoadEraTable(EraTable);
    }
}

// This overload takes its era-display flag from SysDef.WarekiDisp and its era table from
// uAccDateCmp::GengoArray.
void SetupExDateEdits(QWidget& Form) { SetupExDateEdits(Form, SysDef.WarekiDisp != 0, uAccDateCmp::GengoArray); }

} // namespace zr
