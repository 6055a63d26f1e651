// The quiet endings of transaction.h; inTransaction is a template in the header.
#include "platform/fb/transaction.h"

#include "platform/log.h"

namespace zr::fb {

namespace {

// Commit when asked; a roll-back when that fails or when only a roll-back was asked. Nothing thrown.
template <class Tx>
void endQuietly(Tx& tx, bool commit) noexcept
{
    // The error that led here has been reported already; these failures are passed over on purpose.
    try {
        if (commit) {
            tx.commit();
            return;
        }
    } catch (const std::exception& e) {
        logPassedOver(lcPlatform(), "quiet commit", e);
    } catch (...) {
    }
    try {
        tx.rollback();
    } catch (const std::exception& e) {
        logPassedOver(lcPlatform(), "quiet roll-back", e);
    } catch (...) {
    }
}

// A transaction that is not active has nothing to end (its commit and roll-back would be errors).
struct ActiveOnly {
    Transaction& t;
    void commit()
    {
        if (t.active())
            t.commit();
    }
    void rollback()
    {
        if (t.active())
            t.rollback();
    }
};

} // namespace

void commitQuietly(TransactionScope& scope) noexcept { endQuietly(scope, true); }
void rollbackQuietly(TransactionScope& scope) noexcept { endQuietly(scope, false); }

void commitQuietly(Transaction& t) noexcept
{
    ActiveOnly a{t};
    endQuietly(a, true);
}

void rollbackQuietly(Transaction& t) noexcept
{
    ActiveOnly a{t};
    endQuietly(a, false);
}

} // namespace zr::fb
