/*
 * Database owns one engine attachment and keeps sets of the transactions and statements that
 * registered with it, so that disconnecting, dropping or destroying it can end or unhook them
 * first. Transaction wraps one engine transaction, either on one attachment or on two through the
 * distributed-transaction builder; a two-database commit prepares each side with a hand-built
 * description before the final commit. Every engine call records into a Status, whose check()
 * throws FbError. TransactionScope puts "start only when inactive, roll back what was started"
 * around a Transaction.
 */
#include "platform/fb/database.h"
#include "platform/log.h"

#include "platform/fb/detail.h"
#include "platform/text.h"
#include "platform/fb/statement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zr::fb {

using detail::Status;

using detail::Xpb;
using text::trim;

// ---------------------------------------------------------------- Database

Database::~Database()
{
    // The disconnect comes first, while dependents still point here; afterwards their back
    // pointers are cleared, so a Transaction destroyed later skips this database instead of
    // erasing from its sets.
    disconnect();
    for (Statement* s : statements_)
        s->db_ = nullptr, s->tx_ = nullptr;
    for (Transaction* t : transactions_)
        t->detachFrom(this);
}

Firebird::IAttachment* Database::attachment()
{
    // The badDbHandle code lets Transaction::rollback treat a call on a disconnected database as a
    // transaction that is already over.
    if (!attachment_)
        throw FbError::withCode(code::badDbHandle, "not connected: " + name_);
    return attachment_;
}

void Database::connect()
{
    if (attachment_)
        return;
    attach(false, 0, {});
}

void Database::create(int pageSize, const std::string& defaultCharset)
{
    if (attachment_)
        throw FbError::client("cannot create a database while connected: " + name_);
    attach(true, pageSize, defaultCharset);
}

void Database::attach(bool create, int pageSize, const std::string& charset)
{
    Status st;
    // Insert calls only record errors in st; the check after each parameter raises them before the
    // next one is added.
    Xpb dpb(detail::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    st.check();
    bool haveCtype = false;
    for (const std::string& p : params_) {
        auto eq = p.find('=');
        // Keys are trimmed and compared in upper case, and values are trimmed, so " user_name =
        // SYSDBA " gives USER_NAME and SYSDBA; a line without '=' gets an empty value.
        std::string key = text::upperAscii(trim(p.substr(0, eq)));
        std::string value = eq == std::string::npos ? std::string() : trim(p.substr(eq + 1));
        if (key.empty())
            continue;
        if (key == "USER_NAME")
            dpb->insertString(&st, isc_dpb_user_name, value.c_str());
        else if (key == "PASSWORD")
            dpb->insertString(&st, isc_dpb_password, value.c_str());
        else if (key == "SQL_ROLE_NAME")
            dpb->insertString(&st, isc_dpb_sql_role_name, value.c_str());
        else if (key == "NUM_BUFFERS") {
            int pages = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pages);
            // "2048" passes; "2048x" fails the end test; "0" and "-5" fail the page test; a number
            // too large for int sets ec to result_out_of_range.
            if (ec != std::errc() || end != value.data() + value.size() || pages <= 0)
                throw FbError::withCode(code::badDpbContent, "num_buffers " + value + " is not a page count");
            dpb->insertInt(&st, isc_dpb_num_buffers, pages);
        }
        else if (key == "LC_CTYPE") {
            // Text crosses this layer as CP932; any other connection character set would garble it.
            if (text::upperAscii(value) != "SJIS_0208")
                throw FbError::withCode(code::badDpbContent, "lc_ctype " + value + " is not supported");
            haveCtype = true;
            dpb->insertString(&st, isc_dpb_lc_ctype, "SJIS_0208");
        } else
            throw FbError::withCode(code::badDpbContent, "unknown connection parameter: " + p);
        st.check();
    }
    // The connection character set is therefore always SJIS_0208, whether or not it was given.
    if (!haveCtype)
        dpb->insertString(&st, isc_dpb_lc_ctype, "SJIS_0208");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    // Paths are UTF-8 here whatever the process locale; without this the client re-encodes them.
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    if (create) {
        // A page size of 0 or less, or an empty charset, leaves the choice to the engine.
        if (pageSize > 0)
            dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        if (!charset.empty())
            dpb->insertString(&st, isc_dpb_set_db_charset, charset.c_str());
    }
    st.check();
    unsigned len = dpb->getBufferLength(&st);
    const unsigned char* buf = dpb->getBuffer(&st);
    st.check();

    auto* prov = detail::master()->getDispatcher();
    Firebird::IAttachment* att = create ? prov->createDatabase(&st, name_.c_str(), len, buf)
                                        : prov->attachDatabase(&st, name_.c_str(), len, buf);
    // The provider is released before the check, so it is freed when the attach fails too.
    // attachment_ is set only after success, so a failed connect leaves the object disconnected.
    prov->release();
    st.check();
    attachment_ = att;
}

void Database::releaseDependents(bool rollback)
{
    // Cursors are forgotten first. A rollback that fails leaves transaction_ set, so forget()
    // still releases the handle.
    for (Statement* s : statements_)
        s->forget();
    for (Transaction* t : transactions_) {
        if (rollback && t->transaction_) {
            Status st;
            t->transaction_->rollback(&st);
            if (!st.failed())
                t->transaction_ = nullptr;
        }
        t->forget();
    }
}

void Database::disconnect()
{
    if (!attachment_)
        return;
    releaseDependents(true);
    Status st;
    attachment_->detach(&st);
    if (st.failed())
        attachment_->release();   // lost connection: the handle is still ours to free
    // This is cleared on both paths, which is why disconnect never throws.
    attachment_ = nullptr;
}

void Database::drop()
{
    // This throws when not connected. If the drop fails, attachment_ is kept, but the dependents
    // have already been released.
    Firebird::IAttachment* att = attachment();
    releaseDependents(true);
    Status st;
    att->dropDatabase(&st);
    st.check();
    attachment_ = nullptr;
}

void Database::transactionEnded(Transaction* t)
{
    for (Statement* s : statements_)
        if (s->tx_ == t)
            s->close();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, Isolation isolation) : db_(&db), isolation_(isolation)
{
    db_->transactions_.insert(this);
}

Transaction::Transaction(Database& first, Database& second, Isolation isolation)
    : db_(&first), second_(&second), isolation_(isolation)
{
    // The same Database passed twice would register this transaction once and start it as two
    // sides on one attachment.
    if (&first == &second)
        throw FbError::client("a transaction over two databases needs two connections");
    db_->transactions_.insert(this);
    second_->transactions_.insert(this);
}

Transaction::~Transaction()
{
    if (transaction_) {
        try {
            // rollback() already absorbs a lost connection. Any other FbError is swallowed here:
            // forget() releases the handle without a rollback.
            rollback();
        } catch (const FbError&) {
            forget();
        }
    }
    // Both databases drop this transaction, and their statements unbind from it, so nothing keeps
    // a pointer to the destroyed object.
    for (Database* db : {db_, second_}) {
        if (!db)
            continue;
        for (Statement* s : db->statements_)
            if (s->tx_ == this)
                s->tx_ = nullptr;
        db->transactions_.erase(this);
    }
}

void Transaction::detachFrom(Database* db)
{
    if (db_ == db)
        db_ = nullptr;
    if (second_ == db)
        second_ = nullptr;
}

Database& Transaction::database()
{
    if (!db_)
        throw FbError::client("transaction without a database");
    return *db_;
}

Firebird::ITransaction* Transaction::handle()
{
    if (!transaction_)
        throw FbError::client("transaction is not active");
    return transaction_;
}

void Transaction::forget()
{
    if (transaction_) {
        transaction_->release();
        transaction_ = nullptr;
    }
}

namespace {

std::vector<unsigned char> transactionParameters(Isolation isolation)
{
    // ReadCommitted gives version3, write, read_committed, rec_version, nowait; Snapshot gives
    // version3, write, concurrency, nowait.
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write};
    if (isolation == Isolation::ReadCommitted) {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    } else {
        tpb.push_back(isc_tpb_concurrency);
    }
    tpb.push_back(isc_tpb_nowait);
    return tpb;
}

// The database file and the site (host) as the engine that holds the database names them.
struct DatabaseSite {
    std::string path;
    std::string site;
};

DatabaseSite databaseSite(Firebird::IAttachment* att)
{
    const unsigned char items[] = {isc_info_db_id, isc_info_end};
    unsigned char buf[2048] = {};
    Status st;
    att->getInfo(&st, sizeof items, items, sizeof buf, buf);
    st.check();
    if (buf[0] != isc_info_db_id)
        throw FbError::client("the engine did not name the database");
    // The reply is a tag byte, a two-byte little-endian length, a count byte, then names, each a
    // length byte followed by its bytes. The end is clamped to the buffer, and a name that runs
    // past it stops the parse. The first name is the path and the second the site.
    const unsigned len = buf[1] | (buf[2] << 8);
    const unsigned char* p = buf + 3;
    const unsigned char* end = std::min<const unsigned char*>(p + len, buf + sizeof buf);
    std::vector<std::string> names;
    if (p < end)
        ++p;   // the count of names
    while (p < end) {
        const unsigned n = *p++;
        if (p + n > end)
            break;
        names.emplace_back(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    if (names.size() < 2)
        throw FbError::client("the engine did not name the database and its site");
    return {names[0], names[1]};
}

std::int64_t transactionId(Firebird::ITransaction* t)
{
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buf[64] = {};
    Status st;
    t->getInfo(&st, sizeof items, items, sizeof buf, buf);
    st.check();
    if (buf[0] != isc_info_tra_id)
        throw FbError::client("the engine did not number the transaction");
    const unsigned len = buf[1] | (buf[2] << 8);
    std::int64_t id = 0;
    // The bytes are little-endian, at most 8 of them: 39 30 gives 0x3039 = 12345.
    for (unsigned i = 0; i < len && i < 8; ++i)
        id |= static_cast<std::int64_t>(buf[3 + i]) << (8 * i);
    return id;
}

// The engine's two-phase description: a version byte, then for each side its host site, database path
// and transaction number, each as tag, length byte and bytes. The recovery reattaches by these.
enum : unsigned char { tdrVersion = 1, tdrHostSite = 1, tdrDatabasePath = 2, tdrTransactionId = 3 };

void appendItem(std::string& out, unsigned char tag, const std::string& value)
{
    // The length travels in a single byte, so 255 is the largest a value may be.
    if (value.size() > 255)
        throw FbError::client("database name too long for a two-phase description: " + value);
    out.push_back(static_cast<char>(tag));
    out.push_back(static_cast<char>(value.size()));
    out += value;
}

} // namespace

void Transaction::start()
{
    if (transaction_)
        throw FbError::client("transaction is already active");
    const std::vector<unsigned char> tpb = transactionParameters(isolation_);
    const auto tpbLength = static_cast<unsigned>(tpb.size());
    Status st;
    if (!second_) {
        // With one database the attachment starts the transaction directly.
        Firebird::ITransaction* t = database().attachment()->startTransaction(&st, tpbLength, tpb.data());
        st.check();
        transaction_ = t;
        return;
    }
    if (!db_)
        throw FbError::client("transaction without a database");
    Firebird::IAttachment* first = db_->attachment();
    Firebird::IAttachment* second = second_->attachment();
    Firebird::IDtcStart* builder = detail::master()->getDtc()->startBuilder(&st);
    st.check();
    // The second side is added only when the first succeeded, and start is called only when both
    // did; the same TPB is used for each side.
    builder->addWithTpb(&st, first, tpbLength, tpb.data());
    if (!st.failed())
        builder->addWithTpb(&st, second, tpbLength, tpb.data());
    Firebird::ITransaction* t = st.failed() ? nullptr : builder->start(&st);
    if (st.failed()) {
        builder->dispose();   // start() disposes of it only when it succeeds
        st.check();
    }
    transaction_ = t;
}

void Transaction::prepareBothSides()
{
    Firebird::ITransaction* t = handle();
    Firebird::IAttachment* atts[] = {database().attachment(), second_->attachment()};
    Firebird::ITransaction* sides[2] = {};
    std::string description(1, static_cast<char>(tdrVersion));
    for (int i = 0; i < 2; ++i) {
        Status st;
        // validate gives the engine's transaction for one attachment; a null result means that
        // attachment is not part of it.
        sides[i] = t->validate(&st, atts[i]);
        st.check();
        if (!sides[i])
            throw FbError::client("the transaction does not span its second database");
        const DatabaseSite where = databaseSite(atts[i]);
        appendItem(description, tdrHostSite, where.site);
        appendItem(description, tdrDatabasePath, where.path);
        const std::int64_t id = transactionId(sides[i]);
        std::string number;
        // Only the low four bytes of the number are written, little-endian: 12345 becomes 39 30 00
        // 00.
        for (int b = 0; b < 4; ++b)
            number.push_back(static_cast<char>((id >> (8 * b)) & 0xff));
        appendItem(description, tdrTransactionId, number);
    }
    const auto* message = reinterpret_cast<const unsigned char*>(description.data());
    // Both sides are prepared with the same description naming both. If a prepare or the hook
    // throws, transaction_ stays set and the cursors stay open.
    for (int i = 0; i < 2; ++i) {
        Status st;
        sides[i]->prepare(&st, static_cast<unsigned>(description.size()), message);
        st.check();
        if (betweenPhases_)
            betweenPhases_(i + 1);
    }
}

void Transaction::commit()
{
    Firebird::ITransaction* t = handle();
    if (second_)
        prepareBothSides();
    // Cursors are closed before the commit. transaction_ is cleared only after the commit
    // succeeds, so a failed commit leaves the transaction active and it can still be rolled back.
    for (Database* db : {db_, second_})
        if (db)
            db->transactionEnded(this);
    Status st;
    t->commit(&st);
    st.check();
    transaction_ = nullptr;
}

void Transaction::commitRetaining()
{
    Firebird::ITransaction* t = handle();
    if (second_)
        throw FbError::client("a transaction over two databases cannot commit retaining");
    Status st;
    t->commitRetaining(&st);
    st.check();
}

void Transaction::rollback()
{
    Firebird::ITransaction* t = handle();
    // Cursors close before the engine call whatever its outcome, so no statement reads from an
    // ended transaction.
    for (Database* db : {db_, second_})
        if (db)
            db->transactionEnded(this);
    Status st;
    t->rollback(&st);
    if (st.failed()) {
        // A transaction whose connection is gone cannot be rolled back; it is over all the same.
        FbError e = st.error();
        // In these two cases forget() releases the handle and returns normally; any other error is
        // rethrown with the handle kept.
        if (e.has(code::networkError) || e.has(code::badDbHandle)) {
            forget();
            return;
        }
        throw e;
    }
    transaction_ = nullptr;
}

// ---------------------------------------------------------------- TransactionScope

TransactionScope::TransactionScope(Transaction& t) : t_(t)
{
    // A transaction that is already active belongs to the caller, so started_ stays false and this
    // scope never ends it.
    if (!t_.active()) {
        t_.start();
        started_ = true;
    }
}

TransactionScope::~TransactionScope()
{
    if (started_ && t_.active()) {
        try {
            t_.rollback();
        } catch (const FbError& e) {
            // A destructor cannot pass it on; the error that ended the scope is the one that counts.
            logPassedOver(lcPlatform(), "roll-back at the end of a transaction scope", e);
        }
    }
}

void TransactionScope::commit()
{
    // started_ is cleared only after a commit that returns. A commit that throws leaves it true,
    // so the destructor rolls back.
    if (started_ && t_.active())
        t_.commit();
    started_ = false;
}

void TransactionScope::rollback()
{
    if (started_ && t_.active())
        t_.rollback();
    started_ = false;
}

} // namespace zr::fb
