/*
 * Binds the form's function keys (Esc, F1 to F8, F12) to one QAction each and to the form's button
 * of that key where one exists. Each slot holds a mode and a handler: On sets a handler, Press
 * makes the key click a named widget, Take claims the key with no work. Apply writes captions to
 * buttons and actions, and FormKeyUp, fed the form's key-ups, triggers the action of a bound key.
 */
#include "ui/FKeyBar.h"

#include "ui/SDI.h"
#include "ui/xPlButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>

namespace zr {

namespace {

struct KeyName {
    int qtKey;
    const char* action;   // the action's name, as tests and pressKey say it
    const char* button;   // the form's button of the key
};
// The order gives each Key its slot index; Name and both KeyOf overloads search this table.
constexpr std::array<KeyName, FKeyBar::kKeys> kKeyNames{{
    {Qt::Key_Escape, "Esc", "ESC"},
    {Qt::Key_F1, "F1", "F1"},
    {Qt::Key_F2, "F2", "F2"},
    {Qt::Key_F3, "F3", "F3"},
    {Qt::Key_F4, "F4", "F4"},
    {Qt::Key_F5, "F5", "F5"},
    {Qt::Key_F6, "F6", "F6"},
    {Qt::Key_F7, "F7", "F7"},
    {Qt::Key_F8, "F8", "F8"},
    {Qt::Key_F12, "F12", "F12"},
}};

} // namespace

// Reuses the QWidget constructor, then registers with the form; the destructor undoes the
// registration.
FKeyBar::FKeyBar(TBSDI& Form) : FKeyBar(static_cast<QWidget&>(Form)) {
    sdi_ = &Form;
    Form.SetKeyBar(this);
}

FKeyBar::FKeyBar(QWidget& Form) : QObject(&Form), form_(Form) {
    setObjectName("FKeyBar");
    for (std::size_t k = 0; k < kKeys; ++k) {
        Slot& s = slots_[k];
        s.action = new QAction(this);
        s.action->setObjectName(kKeyNames[k].action);
        s.button = Form.findChild<TxPlButton*>(kKeyNames[k].button);
        // Captures the index, not the handler, so a later On, Press or Take changes what a trigger
        // runs; an empty handler does nothing.
        connect(s.action, &QAction::triggered, this, [this, k] {
            if (slots_[k].handler)
                slots_[k].handler();
        });
    }
}

FKeyBar::~FKeyBar() {
    if (sdi_)
        sdi_->SetKeyBar(nullptr);
}

const char* FKeyBar::Name(Key K) { return kKeyNames[K].action; }

std::optional<FKeyBar::Key> FKeyBar::KeyOf(int QtKey) {
    for (std::size_t k = 0; k < kKeys; ++k)
        if (kKeyNames[k].qtKey == QtKey)
            return static_cast<Key>(k);
    return std::nullopt;
}

std::optional<FKeyBar::Key> FKeyBar::KeyOf(const std::string& Name) {
    for (std::size_t k = 0; k < kKeys; ++k)
        if (Name == kKeyNames[k].action)
            return static_cast<Key>(k);
    return std::nullopt;
}

void FKeyBar::On(Key K, std::function<void()> Handler, bool Clicks) {
    Slot& s = slots_[K];
    s.mode = Mode::Acts;
    s.handler = std::move(Handler);
    if (Clicks && s.button)
        s.button->OnClick = [this, K](QObject*) { slots_[K].handler(); };
}

void FKeyBar::Press(Key K, const char* ButtonName, bool Focus) {
    // The target is looked up once, here; a widget that gets the name later is not found.
    QWidget* target = form_.findChild<QWidget*>(ButtonName);
    Slot& s = slots_[K];
    s.mode = Mode::Acts;
    s.handler = [target, Focus] {
        if (!target || !target->isVisible() || !target->isEnabled())
            return;
        if (Focus)
            target->setFocus(Qt::OtherFocusReason);
        if (auto* plain = qobject_cast<TxPlButton*>(target))
            plain->Click();
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->click();
    };
}

void FKeyBar::Take(Key K) {
    // A taken key is accepted by FormKeyUp but runs nothing.
    slots_[K].mode = Mode::Taken;
    slots_[K].handler = nullptr;
}

void FKeyBar::Apply(const Captions& Texts) {
    for (std::size_t k = 0; k < kKeys; ++k) {
        Slot& s = slots_[k];
        if (s.button)
            s.button->CaptionA.SetCaption(Texts[k]);
        s.action->setText(QString::fromStdString(Texts[k]));
        s.action->setEnabled(!IsBare(Texts[k]));
    }
}

bool FKeyBar::FormKeyUp(QKeyEvent* event) {
    const std::optional<Key> key = KeyOf(event->key());
    // Unknown or unbound keys are consumed only when TakeOtherKeys is set.
    if (!key || slots_[*key].mode == Mode::Unbound) {
        if (TakeOtherKeys)
            event->accept();
        return TakeOtherKeys;
    }
    // Unless AnyModifiers, Shift, Ctrl or Alt with a bound key leaves the key unaccepted for
    // others.
    if (!AnyModifiers && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Taken before the work runs: a box the key opens sees other keys, and this key-up travelling on
    // to the form afterwards would run the command a second time.
    event->accept();
    if (slots_[*key].mode == Mode::Acts)
        slots_[*key].action->trigger();
    return true;
}

} // namespace zr
