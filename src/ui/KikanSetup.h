#pragma once
// The set-up of a form's period panels from the open data set's period, which every framework form
// gets when it is created: the panels are found by their names "KikanPanel16", "KikanPanel12",
// "KikanPanel4" and "KikanPanel2"; a missing one, or one of another class, is passed over.
#include "data/DateSerial.h"
#include "ui/SDI.h"

class QWidget;

namespace zr {

// What the set-up reads of the open data set.
struct TKikanContext {
    int SIME = 99;        // closing day 1-28, 99 month end
    TDate KISHU = 0;      // period start
    TDate KIMATU = 0;     // period end
    TDate KAISI = 0;      // first day open for entry
    int KAISINO = 1;      // period number (1-12) of the entry start
};
// The open data set's values (AccInf).
TKikanContext KikanContextOfOpenData();

// Sets up the named period panels on Form.
void SetupKikanPanels(QWidget& Form, const TKikanContext& Context);

// The IKikanSetup service of the program: the period panels from the open data set, and the era date
// edits from the operator's era display and the system's era table.
class TKikanSetup : public IKikanSetup {
public:
    void SetupKikanControls(TBSDI& Form) override;
};

} // namespace zr
