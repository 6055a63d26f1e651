#include "platform/fb/database.h"
#include "platform/log.h"

#include "platform/fb/detail.h"
#include "platform/text.h"
#include "platform/fb/statement.h"


namespace zr::fb {

using detail::Status;

using detail::Xpb;
using text::trim;

// ---------------------------------------------------------------- Database

Database::~Database()
{
    disconnect();
    for (Statement* s : statements_)
        s->db_ = nullptr, s->tx_ = nullptr;
    for (Transaction* t : transactions_)
        t->db_ = nullptr;
}

Firebird::IAttachment* Database::attachment()
{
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
    Xpb dpb(detail::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
    st.check();
    bool haveCtype = false;
    for (const std::string& p : params_) {
        auto eq = p.find('=');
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
    if (!haveCtype)
        dpb->insertString(&st, isc_dpb_lc_ctype, "SJIS_0208");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    // Paths are UTF-8 here whatever the process locale; without this the client re-encodes them.
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    if (create) {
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
    prov->release();
    st.check();
    attachment_ = att;
}

void Database::releaseDependents(bool rollback)
{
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
    attachment_ = nullptr;
}

void Database::drop()
{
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

Transaction::~Transaction()
{
    if (transaction_) {
        try {
            rollback();
        } catch (const FbError&) {
            forget();
        }
    }
    if (db_) {
        for (Statement* s : db_->statements_)
            if (s->tx_ == this)
                s->tx_ = nullptr;
        db_->transactions_.erase(this);
    }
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

void Transaction::start()
{
    if (transaction_)
        throw FbError::client("transaction is already active");
    Firebird::IAttachment* att = database().attachment();
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write};
    if (isolation_ == Isolation::ReadCommitted) {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    } else {
        tpb.push_back(isc_tpb_concurrency);
    }
    tpb.push_back(isc_tpb_nowait);
    Status st;
    Firebird::ITransaction* t = att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    st.check();
    transaction_ = t;
}

void Transaction::commit()
{
    Firebird::ITransaction* t = handle();
    db_->transactionEnded(this);
    Status st;
    t->commit(&st);
    st.check();
    transaction_ = nullptr;
}

void Transaction::commitRetaining()
{
    Firebird::ITransaction* t = handle();
    Status st;
    t->commitRetaining(&st);
    st.check();
}

void Transaction::rollback()
{
    Firebird::ITransaction* t = handle();
    db_->transactionEnded(this);
    Status st;
    t->rollback(&st);
    if (st.failed()) {
        // A transaction whose connection is gone cannot be rolled back; it is over all the same.
        FbError e = st.error();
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
