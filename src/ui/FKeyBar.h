#pragma once
// FKeyBar, the function-key bar of a form: one QAction per key (Esc, F1 … F8, F12), named as the key
// ("Esc", "F1" … "F12"), bound to the form's TxPlButton of that name ("ESC", "F1" … "F12") where the
// form has one. The form's key-up comes here once, through TBSDI, after the form's gate has seen the
// key go down on the form (a form of another base hands its key-ups over itself); a key the bar takes
// runs its action and goes no further.
//
// What a key does is said once, at creation: a handler (On), a press of a named button (Press), or
// nothing while the key is still taken from the form (Take). Which keys act is derived in one place:
// Apply takes the captions a rule unit computed and makes a bare caption ("F5:") a disabled action.
#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QKeyEvent;
class QWidget;

namespace zr {

class TBSDI;
class TxPlButton;

class FKeyBar : public QObject {
    Q_OBJECT
public:
    enum Key : std::uint8_t { Esc, F1, F2, F3, F4, F5, F6, F7, F8, F12 };
    static constexpr std::size_t kKeys = 10;
    using Captions = std::array<std::string, kKeys>;

    // The bar of Form; the form routes its key-ups to it from now on.
    explicit FKeyBar(TBSDI& Form);
    // The bar of a form that is no TBSDI: the form calls FormKeyUp from its own key-up handler.
    explicit FKeyBar(QWidget& Form);
    ~FKeyBar() override;

    // The key's action ("Esc", "F1" … "F12") and the form's button of the key (nullptr without one).
    QAction* Action(Key K) const { return slots_[K].action; }
    TxPlButton* Button(Key K) const { return slots_[K].button; }
    static const char* Name(Key K);
    static std::optional<Key> KeyOf(int QtKey);
    static std::optional<Key> KeyOf(const std::string& Name);

    // The key runs Handler; with Clicks, a click on the key's button runs it too.
    void On(Key K, std::function<void()> Handler, bool Clicks = false);
    // The key clicks the form's button ButtonName (a TxPlButton or a QAbstractButton) when it is
    // visible and enabled; with Focus the button takes the focus first.
    void Press(Key K, const char* ButtonName, bool Focus = false);
    // The key is taken from the form and does nothing.
    void Take(Key K);

    // False: a key held with Shift, Ctrl or Alt passes on to the form. The lists' bars act on any.
    bool AnyModifiers = false;
    // True: every other key-up ends at the form too (its controls never see one).
    bool TakeOtherKeys = false;

    // The captions of ESC, F1 … F8, F12 as a rule unit computed them: each becomes its button's first
    // caption line and its action's text; a bare caption (ending in ":") disables the key.
    void Apply(const Captions& Texts);
    // A bare caption marks a key that does nothing now.
    static bool IsBare(const std::string& Caption) { return !Caption.empty() && Caption.back() == ':'; }

    // The form's key-up: true when the bar took the key (the event is then accepted).
    bool FormKeyUp(QKeyEvent* event);

private:
    enum class Mode : std::uint8_t { Unbound, Acts, Taken };
    struct Slot {
        QAction* action = nullptr;
        TxPlButton* button = nullptr;
        Mode mode = Mode::Unbound;
        std::function<void()> handler;
    };
    QWidget& form_;
    TBSDI* sdi_ = nullptr;   // the TBSDI that routes its key-ups here, told when the bar goes
    std::array<Slot, kKeys> slots_{};
};

} // namespace zr
