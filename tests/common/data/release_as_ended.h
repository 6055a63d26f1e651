#pragma once
// What a killed child leaves for the next start-up is seen by a test process that holds nothing of it:
// the kill tests of the data-set dialogs let go of the dialog and of every database first.
#include "data/uAccDM.h"

#include <QCoreApplication>

#include <memory>

namespace zr::testcat {

// Lets go of the dialog and of every database the test holds, as a program that has ended would.
template <class Dialog>
void ReleaseAsEnded(std::unique_ptr<Dialog>& Box) {
    Box.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DM->IBDatabaseDAT.disconnect();
    DM->IBDatabaseDEF.disconnect();
    DM->IBFileMan.disconnect();
}

} // namespace zr::testcat
