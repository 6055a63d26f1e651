#pragma once
// Running a piece of database work in a transaction, the one way the data module's callers do it.
//
// inTransaction: the work runs inside the caller's transaction when that is active, else inside one
// started here. Only a transaction started here is committed (when the work returns) or rolled back
// (when it throws: the TransactionScope does that on the way out); the caller's transaction is left
// active and uncommitted either way. When the work throws, the statement named is closed first, before
// anything is rolled back, so a shared statement never keeps a cursor open over work that is gone; the
// work's own exception passes on unchanged, also when the roll-back after it fails.
//
// commitQuietly, rollbackQuietly: ending a transaction after an error was already reported. A failure of
// the ending itself is swallowed, so that it cannot hide the first error; a commit that fails is rolled
// back, so that the transaction is not left open for the next caller to take as its own.
#include "platform/fb/database.h"

#include <type_traits>
#include <utility>

namespace zr::fb {

namespace detail {

template <class Body>
decltype(auto) runBody(Body& body, TransactionScope& scope)
{
    if constexpr (std::is_invocable_v<Body&, TransactionScope&>)
        return body(scope);
    else
        return body();
}

struct NothingToClose {
    void close() {}
};

} // namespace detail

// Runs body() in t and returns what it returns. A body that ends the transaction itself (a writer that
// commits retaining the caller's transaction) takes the scope: body(TransactionScope&).
// Closable is a Statement, or anything else whose close() must come before the roll-back.
template <class Closable, class Body>
    requires requires(Closable& c) { c.close(); }
auto inTransaction(Transaction& t, Closable& statement, Body&& body)
{
    TransactionScope scope(t);
    try {
        if constexpr (std::is_void_v<decltype(detail::runBody(body, scope))>) {
            detail::runBody(body, scope);
            scope.commit();
        } else {
            auto result = detail::runBody(body, scope);
            scope.commit();
            return result;
        }
    } catch (...) {
        statement.close();
        throw;
    }
}

// The same for work whose statements are its own (they close with the transaction).
template <class Body>
auto inTransaction(Transaction& t, Body&& body)
{
    detail::NothingToClose none;
    return inTransaction(t, none, std::forward<Body>(body));
}

// Only what the scope started.
void commitQuietly(TransactionScope& scope) noexcept;
void rollbackQuietly(TransactionScope& scope) noexcept;
// t whenever it is active, whoever started it.
void commitQuietly(Transaction& t) noexcept;
void rollbackQuietly(Transaction& t) noexcept;

} // namespace zr::fb
