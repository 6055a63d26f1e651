#pragma once
// TDataSentakuPrintDlg, the print start dialog of the data list and of the shared-data list: a
// TPrintDlgBox without the colour, start-page and double-sided options, with the paper orientation as
// its own choice, stored as the option line "P010=%d" in the report's STYLECOLOR row.
//
// RunListPrint is the whole F8 print command of a list dialog (empty-list information, this dialog,
// then TPrDataList), given what differs between the data list and the shared-data list.
#include "data/uAccServices.h"
#include "print/z5PrintDlg.h"

#include <memory>
#include <string>

namespace Ui { class TDataSentakuPrintPanel; }
class QRadioButton;

namespace zr {

class TDataSentakuPrintDlg : public TPrintDlgBox {
    Q_OBJECT
public:
    explicit TDataSentakuPrintDlg(QWidget* parent = nullptr);
    ~TDataSentakuPrintDlg() override;

    std::int32_t Orientation = 0; // out: 0 portrait, 1 landscape

    void Setup(std::int32_t Ready) override;
    void ShowOptions() override;
    void SetHints() override;
    void HozonFukugen(const std::string& Mode) override;
    void btnOKClick(QPushButton* Button) override;

    QRadioButton* btnYousiTate() const;
    QRadioButton* btnYousiYoko() const;

private:
    std::unique_ptr<Ui::TDataSentakuPrintPanel> panel_;
};

// What one list's print command needs.
struct ListPrintRequest {
    QWidget* Owner = nullptr;
    bool ListEmpty = false;         // the grid shows no row
    std::string EmptyText;          // information shown then
    std::int32_t ListKind = 0;      // TPrDataList's ListKind: 0 data list, 1 shared-data list
    std::string CaptionText;
    std::string MessageText;
    const TDataSentakuRecArray* Rows = nullptr;
    const TDataSentakuRecDispArray* DispRows = nullptr;
};

// The request of the selection dialog's data list ("データリスト…"); Owner, ListEmpty, Rows and
// DispRows are the caller's.
ListPrintRequest DataListPrintRequest();
// The request of the shared-data selection dialog's list ("共有データリスト…", lines numbered 1, 2, 3).
ListPrintRequest SharedListPrintRequest();

// Empty list: the information box; otherwise the print dialog and, on OK or preview, the print.
void RunListPrint(const ListPrintRequest& Request);

} // namespace zr
