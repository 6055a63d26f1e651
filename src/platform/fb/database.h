#pragma once
// Connections and transactions.
//
// Database: one connection. Its name is a plain path (the embedded engine of the program's Firebird
// root) or "host:path" / "host/port:path" (a server). Parameters are "key=value" lines as the data
// module writes them: user_name, password, lc_ctype (only SJIS_0208: this layer converts UTF-8 to
// CP932 and back), sql_role_name, num_buffers (the connection's page cache, in pages). SQL dialect 3
// always. File names pass to the engine as they are
// (UTF-8 on Linux), they are not text of the connection.
//
// Transaction: read committed + record version + no wait (the data module's default transactions) or
// snapshot + no wait. Committing or rolling back closes the cursors of its statements.
// A transaction over two databases is one distributed transaction: statements of either database run
// on it, and its commit prepares both sides (two-phase) with a description naming both databases, so
// that a commit cut off between the phases can be finished by the engine's two-phase recovery
// (Services::recoverLimbo) from either side.
//
// TransactionScope: the convention "start only when inactive; commit or roll back only what you
// started" in one object; leaving the scope without commit() rolls back what it started.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace zr::fb {

class Statement;
class Transaction;

class Database {
public:
    Database() = default;
    ~Database();   // disconnects (rolling back open transactions)
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    std::vector<std::string>& params() { return params_; }
    const std::vector<std::string>& params() const { return params_; }
    void clearParams() { params_.clear(); }
    void addParam(std::string param) { params_.push_back(std::move(param)); }

    void connect();
    // Rolls back active transactions, releases prepared statements, detaches. Never throws: a lost
    // connection is still left disconnected.
    void disconnect();
    bool connected() const { return attachment_ != nullptr; }

    // Creates the database file named by name() and stays connected to it.
    void create(int pageSize = 16384, const std::string& defaultCharset = "SJIS_0208");
    // Drops the connected database (the file is deleted); the connection ends.
    void drop();

    Firebird::IAttachment* attachment();   // throws when not connected

private:
    friend class Transaction;
    friend class Statement;
    void attach(bool create, int pageSize, const std::string& charset);
    void releaseDependents(bool rollback);
    void transactionEnded(Transaction* t);   // closes the cursors of its statements

    std::string name_;
    std::vector<std::string> params_;
    Firebird::IAttachment* attachment_ = nullptr;
    std::set<Transaction*> transactions_;
    std::set<Statement*> statements_;
};

enum class Isolation { ReadCommitted, Snapshot };

class Transaction {
public:
    explicit Transaction(Database& db, Isolation isolation = Isolation::ReadCommitted);
    Transaction(Database& first, Database& second, Isolation isolation = Isolation::ReadCommitted);
    ~Transaction();   // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();             // error when already active
    void commit();
    void commitRetaining();   // commits and stays active; cursors stay open
    void rollback();
    bool active() const { return transaction_ != nullptr; }

    Database& database();   // the first database of a transaction over two
    bool spansTwoDatabases() const { return second_ != nullptr; }
    Isolation isolation() const { return isolation_; }
    Firebird::ITransaction* handle();   // throws when not active

    // Called in a two-database commit after the first side was prepared (1) and after both were (2);
    // what it throws ends the commit as a failed one. For tests of a commit cut off between the phases.
    void setBetweenPhases(std::function<void(int preparedSides)> hook) { betweenPhases_ = std::move(hook); }

private:
    friend class Database;
    void forget();   // the connection went away
    void detachFrom(Database* db);   // db is going away
    void prepareBothSides();

    Database* db_;
    Database* second_ = nullptr;
    Isolation isolation_;
    Firebird::ITransaction* transaction_ = nullptr;
    std::function<void(int)> betweenPhases_;
};

class TransactionScope {
public:
    explicit TransactionScope(Transaction& t);   // starts t when it is not active
    ~TransactionScope();                         // rolls back what it started and did not commit
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    bool started() const { return started_; }
    void commit();     // commits only when started here
    void rollback();   // rolls back only when started here

private:
    Transaction& t_;
    bool started_ = false;
};

} // namespace zr::fb
