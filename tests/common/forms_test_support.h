#pragma once
// Driving modal forms in tests: the action runs from the event loop of exec(), on the shown form.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace zr::test {

// A form still open long after its action ran is closed and reported, so a broken test fails
// instead of hanging.
inline void guardAgainstHanging(QWidget* form) {
    QPointer<QWidget> guarded(form);
    QTimer::singleShot(10000, [guarded] {
        if (guarded && guarded->isVisible()) {
            ADD_FAILURE() << "the form was still open";
            if (auto* d = qobject_cast<QDialog*>(guarded.data()))
                d->done(-99);
        }
    });
}

// Runs dlg.exec() with `act` called once the form is shown; returns exec's result.
template <class Dialog>
int execWith(Dialog& dlg, const std::function<void(Dialog&)>& act) {
    QTimer::singleShot(0, &dlg, [&dlg, act] { act(dlg); });
    guardAgainstHanging(&dlg);
    return dlg.exec();
}

// Schedules `act` for the modal form that the next call shows (through a service, say). The guard
// starts when `act` has returned: work that `act` runs on the form (a rebuild through the engine, say)
// takes as long as the machine needs, and closing the form under it would not stop it anyway.
inline void onNextModal(const std::function<void(QWidget*)>& act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "no modal form";
            return;
        }
        QPointer<QWidget> form(w);
        act(w);
        if (form)
            guardAgainstHanging(form);
    });
}

// Clicks a check box on its indicator (a click far right of its text does not hit it).
inline void clickCheckBox(QAbstractButton* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace zr::test
