#pragma once
// The DATA node of the depreciation intermediate file: one group per depreciation schedule, one row
// per depreciable asset of KS_SISAN, every value kept as text until the document is built.
#include "data/DateSerial.h"
#include "export/ComDataExp.h"
#include "export/XMLSaveDoc.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

struct TACCINF;

// One KS_SISAN row joined with its account name, as the schedules read it. Money in 1/10000 yen,
// dates as serials (0 = none); a NULL reads as 0 or an empty text.
struct TKsSisanRow {
    std::int32_t REC = 0;
    std::string KANRI;
    std::string KNAME;
    std::string MEISYOU;
    std::int32_t GSHOUHOU = 0;
    TDate SYUTODATE = 0;
    Currency SYUTOKIN = 0;
    Currency KISOKIN = 0;
    std::int32_t TAIYOUYY = 0;
    Currency SYOURITU = 0;
    std::int32_t SYOUKIKANSTR = 0;
    std::int32_t SYOUKIKANEND = 0;
    Currency FUTUSYOUKIN = 0;
    Currency WARISYOUKIN = 0;
    Currency SYOUKINKEI = 0;
    Currency MATUMISYOUKIN = 0;
    Currency KAITEISYUTOKUKAGAKU = 0;
    Currency KAITEISYUTOKUKAGAKU_INPUT = 0;
    std::int32_t ISINPKAITEISYUTOKUKAGAKU = 0;
    Currency ZANKAHOSYOUGAKU = 0;
    // Columns that older data sets do not have; the Has… flags tell whether the query had them.
    bool HasTEIRITU250 = false;
    bool HasTEIRITU200 = false;
    bool HasSYUTOKUKAGAKUCHOSEI = false;
    std::int32_t TEIRITU250 = 0;
    std::int32_t TEIRITU200 = 0;
    Currency SYUTOKUKAGAKUCHOSEI = 0;
};

// A database failure while reading the asset rows (shown as a database error).
class TKsSisanSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the schedules read their rows: the data-set database, or rows given directly.
class TKsSisanSource {
public:
    using RowHandler = std::function<void(const TKsSisanRow&)>;
    virtual ~TKsSisanSource() = default;
    // Starts the data-set connection's default transaction when it is not active; true when it did.
    virtual bool StartTransaction() = 0;
    virtual void Commit() = 0;
    // Runs the schedule's query (filter by GSHOUHOU; for 5 also SYUTODATE within Kikan1..Kikan2),
    // ordered by KANRI, REC, and hands every row to onRow.
    virtual void ReadSchedule(int Gshouhou, TDate Kikan1, TDate Kikan2, const RowHandler& onRow) = 0;
};

// The values of the open data set that the schedules read.
struct TScheduleContext {
    TDate KISHU = 0;
    TDate KIMATU = 0;
    std::int32_t KaisiMonths = 0;
    std::int32_t KimatuMonths = 0;
    std::int32_t SDAI_HASUU1 = 0;
    static TScheduleContext FromAccInf(const TACCINF& info);
};

// Rows of one schedule held as texts: one byte buffer and the end offset of every value.
class TScheduleRows {
public:
    explicit TScheduleRows(std::size_t columns = 0) : columns_(columns) {}
    void Add(const std::vector<std::string>& row);
    std::size_t Count() const { return columns_ ? ends_.size() / columns_ : 0; }
    std::size_t Columns() const { return columns_; }
    std::size_t TextBytes() const { return text_.size(); }
    std::string_view At(std::size_t row, std::size_t column) const;
    void Clear();

private:
    std::size_t columns_;
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

class TZaimuDataLoad {
public:
    virtual ~TZaimuDataLoad() = default;
};

class THojinZeiGenka19DataMake : public TZaimuDataLoad {
public:
    THojinZeiGenka19DataMake(TKsSisanSource& Source, const TScheduleContext& Context);

    virtual std::string GetGroupName(int GroupNo) const;
    virtual std::string GetRowName(int GroupNo, int Kind) const;
    virtual int MakeData(TXmlSaveDoc& Doc);

    int ResultCode = 3;

    // The schedules' row builders (GSHOUHOU 1, 2, 6, 3, 5, 4).
    void MakeTeigaku();
    void MakeTeiritu();
    void MakeLease();
    void MakeKintouShoukyaku();
    void MakeShougaku();
    void MakeIkkatu();

    // Group 1..6 in file order: element names of its columns and its rows.
    const std::vector<std::string>& ColumnNames(int GroupNo) const { return names_[GroupNo - 1]; }
    const TScheduleRows& Rows(int GroupNo) const { return rows_[GroupNo - 1]; }
    const std::array<std::string, 9>& IkkatuFooter() const { return ikkatuFooterValues_; }

private:
    void readSchedule(int group, int gshouhou, const std::function<void(const TKsSisanRow&, std::vector<std::string>&)>& fill);
    void appendGroups(TXmlSaveDoc& Doc);
    int readFailed(const std::exception& e, bool started);

    // A streaming document (TXmlSaveDoc::StreamTo) takes the schedules in file order, each row as it
    // is read, so no row is held. An error of the document is kept until the reading is over: it is
    // then raised as the document built after the reading would have raised it.
    struct TStreamTarget {
        TXmlSaveDoc& doc;
        TXmlNode data;
        TXmlNode group;
        std::size_t line = 0;
        std::exception_ptr error;
        std::array<std::optional<TXmlNames>, 6> names;   // each group's, checked once
        std::array<std::string, 6> rowNames;              // each group's row element, made once
    };
    int makeDataStreamed(TXmlSaveDoc& Doc);
    void streamRow(int group, const std::vector<std::string>& row);
    void streamFooter(int group);
    TStreamTarget* stream_ = nullptr;

    TKsSisanSource& source_;
    TScheduleContext context_;
    std::array<std::vector<std::string>, 6> names_;
    std::array<TScheduleRows, 6> rows_;
    std::array<std::string, 9> ikkatuFooterNames_;
    std::array<std::string, 9> ikkatuFooterValues_;
};

class THojinZeiGenkaDataExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // The source of the asset rows: set by the export run before SetDataNode.
    TKsSisanSource* AssetSource = nullptr;
    void SetDataNode(TXmlSaveDoc& Doc) override;
};

} // namespace zr
