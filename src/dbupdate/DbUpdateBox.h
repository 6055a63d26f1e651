#pragma once
// The database update dialog. It holds the catalogue of update steps of the system database and of a
// data-set database, and answers whether a database is older than the last step (CheckDbUpdate).
// Callers that only ask never show it.
#include "dbupdate/DbUpdateList.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class TDbUpdateBox; }
class QLabel;
class QTextEdit;
class QTreeWidget;
class QWidget;

namespace zr {

namespace fb {
class Database;
class Statement;
class Transaction;
} // namespace fb

class TxCheckBox;
class TxPlButton;

class TDbUpdateBox : public QDialog {
    Q_OBJECT
public:
    explicit TDbUpdateBox(QWidget* parent = nullptr);
    ~TDbUpdateBox() override;

    // 0 system database, 1 data-set database.
    std::uint8_t Mode = 0;
    bool UpdateNeeded = false;
    bool UpdateDone = false;
    TArrayDbUpdateListRec SysList;
    TArrayDbUpdateListRec UserList;
    TArrayDbUpdateListRec* CurList = &SysList;
    std::int32_t DbMajor = 0, DbMinor1 = 0, DbMinor2 = 0;
    std::int32_t NewMajor = 0, NewMinor1 = 0, NewMinor2 = 0;
    std::int32_t FirstIndex = -1;
    std::int32_t LastIndex = -1;
    std::int32_t BackupCount = 0;
    std::string BackupFile;

    // Mode 0 or 1; an empty VersionText reads the version from the database of that mode.
    void CheckDbUpdate(std::uint8_t Mode, const std::string& VersionText);
    void SetDbVersion();
    void SetDbVersionFromText(const std::string& Text);

    void ListView1SelectItem();
    void cboxAgreeClick();

    QTreeWidget* ListView1() const;
    QTextEdit* RichEdit1() const;
    QLabel* ImageRed() const;
    QLabel* ImageGrn() const;
    QLabel* lblTitle1() const;
    QLabel* lblTitle2() const;
    QLabel* lblTitle3() const;
    TxCheckBox* cboxAgree() const;
    TxPlButton* btnOk() const;
    TxPlButton* btnCancel() const;
    QWidget* pnlProgress() const;
    // The version read's own transactions; none before the first read of that mode.
    fb::Transaction* IBTransactionDEF() const { return transactionDEF_.get(); }
    fb::Transaction* IBTransactionDAT() const { return transactionDAT_.get(); }

private:
    void FormCreate();
    // The transaction of the current mode, made anew when the data module's connection is another one.
    fb::Transaction& ModeTransaction(fb::Database& Db);

    std::unique_ptr<Ui::TDbUpdateBox> ui_;
    std::unique_ptr<fb::Transaction> transactionDEF_;
    std::unique_ptr<fb::Transaction> transactionDAT_;
    fb::Database* databaseDEF_ = nullptr;
    fb::Database* databaseDAT_ = nullptr;
};

} // namespace zr
