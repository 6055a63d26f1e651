#pragma once
// The selection dialog's workers with a look at each backup or restore thread just before and after it
// runs, and the modal location dialog driven from a timer, for the save and restore tests.
#include "data/uBackupRestoreThread.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5FileOperationDlg.h"
#include "common/forms_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zr::testcat {

class SeamWorkers : public TDataSentakuActions {
public:
    std::function<void(TBackupRestoreThread&)> beforeRun;
    std::function<void(TBackupRestoreThread&)> afterRun;
    std::vector<std::int32_t> pollsMs;   // the interval of each wait, in the order of the runs

protected:
    void RunBackup(TBackupRestoreThread& Thread, std::int32_t PollMs) override {
        pollsMs.push_back(PollMs);
        if (beforeRun)
            beforeRun(Thread);
        TDataSentakuActions::RunBackup(Thread, PollMs);
        if (afterRun)
            afterRun(Thread);
    }
};

// Acts on the location dialog once it is shown modally; fails when none comes up.
inline void onLocationDialog(std::function<void(TFileOperationBox&)> act) {
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
        if (auto* d = qobject_cast<TFileOperationBox*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            poll->stop();
            poll->deleteLater();
            test::guardAgainstHanging(d);
            act(*d);
        } else if (clock->elapsed() > 20000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no location dialog came up";
        }
    });
    poll->start(10);
}

inline void pressOk(TFileOperationBox& d) { d.findChild<QPushButton*>("btnOK")->click(); }
inline void pressCancel(TFileOperationBox& d) { d.findChild<QPushButton*>("btnCancel")->click(); }

} // namespace zr::testcat
