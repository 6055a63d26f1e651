#pragma once
// TDataPlaceBox ("データの場所の設定"): names, creates, renames, deletes and orders the data places of a
// server (table DATAPLACEMAN of the system database; place 0 is the standard place whose catalogue is
// DATALIST, every other place keeps its rows in DATALIST_EX). It also reads the place list for the
// selection dialog's place combo box. Every change is saved the moment it is made.
//
// The decisions (seeding, key captions, moving) are plain functions in namespace dataplace; the form
// copies the grid state in and out. Grid rows map to places through a row-to-place vector.
#include "datasets/DataSentakuCompanions.h"
#include "ui/SDI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ui { class TDataPlaceBox; }
class QPlainTextEdit;

namespace zr {

class TPerfectGrid;
class TxPlButton;
namespace fb { class Statement; }

// One place in memory.
struct TDataPlaceRec {
    std::int32_t REC = 0;
    std::int32_t Change = 0;   // dataplace::csUnchanged, csCreated, csChanged, csDeleted
    std::int32_t ORDERKBN = 0;
    std::string PATH;
    std::string NAME;
    std::string Spare;         // cleared when loading
};
using TDataPlaceList = std::vector<TDataPlaceRec>;

namespace dataplace {

enum : std::int32_t { csUnchanged = 0, csCreated = 1, csChanged = 2, csDeleted = 9 };
inline constexpr std::int32_t kPlaceCount = 100;
inline constexpr std::size_t kNameBytes = 40;     // what DATAPLACEMAN.NAME holds, in CP932 bytes
inline constexpr std::int32_t kNameInputBytes = 20;
inline constexpr const char* kStandardPlaceName = "標準の場所";

// The name of place 0: the data path when it fits the name column, else "標準の場所".
std::string StandardPlaceName(const std::string& DataPath);
// The 100 places a first use stores: REC 0..99, ORDERKBN REC + 1; place 0 the data path itself, the
// others the data path followed directly by two digits, unnamed.
TDataPlaceList SeedPlaces(const std::string& DataPath);
// A name is in use when something is left after trimming blanks and full-width blanks.
bool IsNamed(const std::string& Name);

struct PlaceKeys {
    std::string F2, F3, F5;
    bool UpEnabled = false, DownEnabled = false;
};
// The side buttons for the current row (Row of Rows) holding place Rec named Name.
PlaceKeys ComputePlaceKeys(std::int32_t Rec, const std::string& Name, int Row, int Rows);
// A caption of the bare key ("F2:") marks a button that does nothing.
bool IsBareKeyCaption(const std::string& Caption);

// The grid's hint. The place that cannot be deleted is named by its folder as the server writes it
// (StandardFolder, the path of place 0), not by a drive letter and a fixed folder name.
std::string GridHint(const std::string& StandardFolder);

// Moves the row one place up (Delta -1) or down (+1) in RowToPlace; false when it cannot move.
bool MoveRow(std::vector<std::size_t>& RowToPlace, int Row, int Delta);
// Gives each place the position of its row (1-based) as ORDERKBN; a place whose order changes gets
// the change state 2 (unless it is already changed). Answers the places changed.
std::vector<std::size_t> Renumber(TDataPlaceList& List, const std::vector<std::size_t>& RowToPlace);

} // namespace dataplace

class TDataPlaceBox : public TBSDI, public IDataPlaceBox {
    Q_OBJECT
public:
    explicit TDataPlaceBox(QWidget* parent = nullptr);
    ~TDataPlaceBox() override;

    TDataPlaceList DataPlaceList;

    // ---- the selection dialog's view ----
    std::string GetPlaceNames() override;
    std::int32_t GetPlaceRec(std::int32_t Index) const override;
    std::string GetPlacePath(std::int32_t Index) const override;
    std::int32_t IndexOfPlace(std::int32_t Rec) const override;
    std::string GetPathOfRec(std::int32_t Rec) const override;
    void Setup(std::int32_t Ready) override;
    std::int32_t Execute() override;

    // False on a database error (the list is then empty); nothing is shown.
    bool LoadPlaces(bool OnlyNamed);
    // Writes every changed place; throws the database error after rolling back what it started.
    std::int32_t SavePlaces();
    // 1 when a catalogue row of the place names an existing folder on the data server, or the check
    // fails on the database.
    std::int32_t HasDataFolders(std::int32_t Rec);

    // ---- commands ----
    void F2Click();   // create
    void F3Click();   // rename
    void F5Click();   // delete
    void F6Click();   // up
    void F7Click();   // down

    TPerfectGrid* grid() const { return PerfectGrid1; }
    TxPlButton* key(int N) const;
    TxPlButton* btnOK() const;
    TxPlButton* btnCancel() const;
    QPlainTextEdit* HintArea() const;
    // The place shown in a row, or nullptr.
    const TDataPlaceRec* PlaceOfRow(int Row) const;

protected:
    void FormShow() override;

private:
    void FillGrid();
    void SetKeys();
    void SetFocusRowColor(int Row, bool Got);
    void MoveCurrent(int Delta);
    // Saves; an error is shown and the stored state is loaded again.
    void SaveOrReload();
    TDataPlaceRec* CurrentPlace();
    bool inputName(const char* Caption, const char* Prompt, const char* Hint, const std::string& Value,
                   std::string& Name);

    std::unique_ptr<Ui::TDataPlaceBox> ui_;
    TPerfectGrid* PerfectGrid1 = nullptr;
    std::unique_ptr<fb::Statement> IBSQL1, IBSQL2;
    std::vector<std::size_t> rowToPlace_;
};

} // namespace zr
