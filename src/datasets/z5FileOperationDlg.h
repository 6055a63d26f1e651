#pragma once
// TFileOperationBox, the location dialog of the framework: it asks for a file to open (kind 0), a file
// to save (kind 1) or a folder (kinds 2 and 3), offers the places used before from a small history
// file ("HIST1" … "HIST8" of one section, the most recent first) and remembers the chosen one.
//
// The caller fills the fields, calls Setup(1), shows it modally (exec) and reads ResultPath after OK
// (1). The owner that creates it keeps it: closing only hides it, and the next Setup reads the history
// again. The decisions are plain functions (z5FileOperationRules.h); the dialog copies state in and
// out of its widgets.
#include "platform/uiservice.h"
#include "ui/SDI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui { class TFileOperationBox; }
class QComboBox;

namespace zr {

class TFileOperationBox : public TBSDI {
    Q_OBJECT
public:
    // What the dialog asks for (OperationKind).
    enum : std::int32_t { okOpenFile = 0, okSaveFile = 1, okFolder = 2, okSaveFolder = 3 };

    explicit TFileOperationBox(QWidget* parent = nullptr);
    ~TFileOperationBox() override;

    // ---- in ----
    std::int32_t OperationKind = okOpenFile;
    bool ShowHistoryDelete = false;   // the history delete button shown; OK then also writes the history
    std::string HistoryFolder;        // default: the data root's "ini" folder
    // The history is used only when folder, file and section are all given.
    std::string HistoryFileName;
    std::string HistorySection;
    std::string CaptionText;
    std::string MessageText;
    TColor MessageColor = clWindowText; // default: the form's font colour
    std::string LocationLabel;
    std::string DefaultFolder;
    std::string DefaultFileName;
    std::string LocationHint;         // "short|long"
    std::string FileNameHint;
    std::string DefaultExt;           // without the dot
    std::string FilterName;
    std::vector<std::string> HistoryList; // the places, most recent first (may hold more than are written)
    // ---- out ----
    std::string ResultPath;           // the chosen file (kinds 0, 1) or folder (kinds 2, 3), no trailing "/"

    // The file dialogs of the browse button, run through the UI service.
    FileDialogRequest OpenDialog1;
    FileDialogRequest SaveDialog1;

    virtual void Setup(std::int32_t Ready);
    virtual void ShowOptions();
    virtual void SetHints();
    // The history into List and the combo's items (the default folder added when absent), item 0
    // selected.
    void LoadHistory(QComboBox* Combo, std::vector<std::string>& List);
    // The combo's text in front of List, and the section replaced by the first eight places.
    void SaveHistory(QComboBox* Combo, std::vector<std::string>& List);

    void btnHistDeleteClick();
    void btnSansyoClick();
    // Accepts the place: ModalResult is OK afterwards when it did (the click then closes the dialog).
    virtual void btnOKClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    // The save-location check of OK (uAccFunction2::CheckSaveFolder); a test may make it replace the
    // place.
    virtual bool CheckFolder(std::string& Folder);
    // The history file, or "" when the history is not used.
    std::string HistoryFile() const;
    // OK and キャンセル at ButtonsTop, the hint memo below them down to the form's bottom: a long location
    // hint is read whole where the form has room for it.
    void PlaceButtonsAndHint(int ButtonsTop);
    // Puts Place into the combo (at the top when absent) and selects it.
    static void ChoosePlace(QComboBox* Combo, const std::string& Place);

    Ui::TFileOperationBox& form() const { return *ui_; }
    std::int32_t Ready_ = 0;

private:
    std::unique_ptr<Ui::TFileOperationBox> ui_;
};

} // namespace zr
