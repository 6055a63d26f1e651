#pragma once
// While a long operation runs with its own windows (wait windows, boxes) and lets the event loop turn,
// the windows that were on screen when it began take no input: no keys, clicks, shortcuts or close from
// the window manager. Windows made during the operation take input as usual. Programmatic closing and
// painting go on.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace zr {

class TCallerInputBlock : public QObject {
public:
    TCallerInputBlock();
    ~TCallerInputBlock() override;
    TCallerInputBlock(const TCallerInputBlock&) = delete;
    TCallerInputBlock& operator=(const TCallerInputBlock&) = delete;

    // Whether input to this widget is swallowed now.
    bool Blocks(const QWidget* Widget) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::vector<QPointer<QWidget>> callers_;
};

} // namespace zr
