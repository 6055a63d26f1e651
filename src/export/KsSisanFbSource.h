#pragma once
// The asset rows of the schedules read from the open data-set database.
#include "export/hj19.h"

namespace zr::fb {
class Database;
class Transaction;
}

namespace zr {

class TKsSisanFbSource : public TKsSisanSource {
public:
    // Tx is the data-set connection's default transaction.
    TKsSisanFbSource(fb::Database& Db, fb::Transaction& Tx) : db_(Db), tx_(Tx) {}
    bool StartTransaction() override;
    void Commit() override;
    void ReadSchedule(int Gshouhou, TDate Kikan1, TDate Kikan2, const RowHandler& onRow) override;

    // The schedule's query text, line by line as the database receives it.
    static std::string ScheduleSql(int Gshouhou);

private:
    fb::Database& db_;
    fb::Transaction& tx_;
};

} // namespace zr
