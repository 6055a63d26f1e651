#pragma once
// TxCheckedComboBox, the framework's drop-down multiple choice: it looks like a combo box, its text
// panel shows a summary of the checked items, and its button (or F4) drops down a check list with a
// menu to check or uncheck everything. The rules (selection text, summary, lines and placement) live in
// xCheckedComboBoxRules.h; this class keeps the widgets in step with them.
#include "ui/xCheckedComboBoxRules.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;

namespace zr {

enum TCHBQuoteStyle { qsNone, qsSingle, qsDouble };
using chb::TCHBDispStyle;
using chb::dsItems;
using chb::dsKensu;

// The four button pictures, drawn once from the style's combo-box arrow and kept under these names.
inline constexpr const char* kDropDownNormal = "DROPDOWN_NORMAL";
inline constexpr const char* kDropDownHot = "DROPDOWN_HOT";
inline constexpr const char* kDropDownPress = "DROPDOWN_PRESS";
inline constexpr const char* kDropDownGray = "DROPDOWN_GRAY";
QPixmap DropDownPicture(const char* name, int size);

class TxCheckedComboBox : public QFrame {
    Q_OBJECT
public:
    explicit TxCheckedComboBox(QWidget* parent = nullptr);
    ~TxCheckedComboBox() override;

    // ---- published properties ----
    const std::vector<std::string>& Items() const { return state_.Items(); }
    // Copies the lines; every check, the selection text and the count are cleared.
    void SetItems(const std::vector<std::string>& items);
    const std::string& CapSelectAll() const { return capSelectAll_; }
    void SetCapSelectAll(const std::string& v);
    const std::string& CapDeSelectAll() const { return capDeSelectAll_; }
    void SetCapDeSelectAll(const std::string& v);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool v);
    TCHBQuoteStyle QuoteStyle = qsNone; // kept, no effect
    int Columns() const { return columns_; }
    void SetColumns(int v);
    int DropDownLines() const { return dropDownLines_; }
    void SetDropDownLines(int v); // values outside 1 to 20 are ignored
    const std::string& EmptyValue() const { return emptyValue_; }
    void SetEmptyValue(const std::string& v);
    bool SortDisplay() const { return sortDisplay_; }
    void SetSortDisplay(bool v);
    int DropDownWidth = 120; // least width of the drop-down (the control's width at creation)
    TCHBDispStyle DispStyle() const { return dispStyle_; }
    void SetDispStyle(TCHBDispStyle v);
    const std::string& KensuValueFormat() const { return kensuValueFormat_; }
    void SetKensuValueFormat(const std::string& v);
    bool KeyUse = false;             // kept, no effect
    int KeyLength = 0;               // kept, no effect
    std::string KeyDelimiter = ":";  // kept, no effect
    std::string Version() const { return "1.0.3"; }
    void SetVersion(const std::string&) {} // read only
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool v);
    bool Ctl3D = false;

    // ---- selection state ----
    // The checked items' texts joined by "," in check order, and their number.
    const std::string& CheckedText() const { return state_.CheckedText(); }
    int CheckedCount() const { return state_.CheckedCount(); }
    bool Checked(int index) const { return state_.Checked(index); }

    // ---- operations ----
    // The list's check box of the item was clicked into its current state.
    void ClickCheck(int index);
    void SelectAll();
    void DeselectAll();
    // The button or F4: opens the list, or closes it when it is open or was just closed by this click.
    void DropDown();
    // The list closes: the button is released and the focus returns to the control.
    void CloseUp();
    bool DroppedDown() const;
    // The summary the text panel shows.
    void UpdateDisplay();
    // The name of the button picture shown now.
    const char* ButtonPicture() const { return picture_; }

signals:
    void OnChange();
    void OnEnter();
    void OnExit();
    void OnCloseUp();
    void OnClickCheck();
    void OnPanelClick();
    void OnButtonClick();
    void OnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPicture(const char* name);
    void AdjustHeight();
    void LayoutParts();
    void ApplyColors();
    void FillList();
    void SyncChecks();
    void ListItemChanged(QListWidgetItem* item);
    bool ListKey(QKeyEvent* event);
    void ButtonPressed();

    chb::TCheckedState state_;
    std::string capSelectAll_ = "&全て選択";
    std::string capDeSelectAll_ = "&選択解除";
    bool sorted_ = false;
    int columns_ = 0;
    int dropDownLines_ = 15;
    std::string emptyValue_ = "未選択";
    bool sortDisplay_ = false;
    TCHBDispStyle dispStyle_ = dsKensu;
    std::string kensuValueFormat_ = "%d件選択";
    bool multiSelect_ = true;

    QLabel* panel_ = nullptr;
    QLabel* button_ = nullptr;
    QPointer<QFrame> dropDown_;
    QListWidget* list_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* actSelectAll_ = nullptr;
    QAction* actDeSelectAll_ = nullptr;
    const char* picture_ = kDropDownNormal;
    bool syncing_ = false;
    bool closedByButton_ = false;
};

} // namespace zr
