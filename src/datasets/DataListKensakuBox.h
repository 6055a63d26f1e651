#pragma once
// TDataListKensakuBox ("検索条件の設定"): edits one set of search conditions of a data list and keeps
// each operator's conditions per list (0 the data-set selection, 1 the shared-data selection) in the
// system table KENSAKUJYOKEN. The record holds the sort column as a grid column; the table holds a
// code of its own (SortColToCode / SortCodeToCol).
#include "datasets/DataSentakuListCtl.h"
#include "platform/fb/database.h"
#include "platform/fb/statement.h"
#include "ui/SDI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TDataListKensakuBox; }
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zr {

class TUserList;
class TSeihinVersionList;

namespace kensaku {
// Grid column of the data list -> stored sort code, and back.
std::int32_t SortColToCode(std::int32_t Col);
std::int32_t SortCodeToCol(std::int32_t Code);
// One data kind of the kind combo box.
struct TDataKbnItem {
    std::string Name;
    std::int32_t DataType = 0;
    std::int32_t CodeType = 0;
};
// The kinds offered ("選択なし" first); the two medical kinds are left out when Blind is set.
std::vector<TDataKbnItem> DataKbnItems(bool Blind);
// The combo index of a record's kind.
std::int32_t DataKbnIndex(std::int32_t DataType, std::int32_t CodeType, bool Blind);
} // namespace kensaku

class TDataListKensakuBox : public TBSDI {
    Q_OBJECT
public:
    explicit TDataListKensakuBox(QWidget* parent = nullptr);
    ~TDataListKensakuBox() override;

    std::int32_t ListType = 0;
    TDataKensakuRec Conditions;
    std::unique_ptr<TUserList> OperatorList;
    std::unique_ptr<TSeihinVersionList> VersionList;

    void InitKensakuRec(TDataKensakuRec& Rec) const;
    bool SelectRecord(TDataKensakuRec& Rec);
    bool UpdateRecord(const TDataKensakuRec& Rec);
    bool UpdateRecordSortField(const TDataKensakuRec& Rec);
    void Setup(std::int32_t Ready);
    void btnOKClick();

    QComboBox* cmbDataKbn() const;
    QLineEdit* txtCode() const;
    QLineEdit* txtListName() const;
    QComboBox* cmbTanto() const;
    QComboBox* cmbDataVer() const;
    QCheckBox* cboxYukou() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

protected:
    void FormShow() override;

private:
    // Runs one statement on the form's transaction with the error handling of the table routines.
    template <class Work>
    bool onTable(const char* Tag, const char* Message, Work&& work);

    std::unique_ptr<Ui::TDataListKensakuBox> ui_;
    std::int32_t ready_ = 0;
    std::vector<kensaku::TDataKbnItem> kinds_;
};

} // namespace zr
