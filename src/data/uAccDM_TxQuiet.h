#pragma once
// Ending a default transaction after an error has already been reported: a second failure while
// committing or rolling back must not hide the first one, so it is swallowed here.
#include "platform/fb/database.h"

#include <exception>

namespace zr::dmtx {

inline void commitQuietly(fb::Transaction& t) noexcept {
    try {
        if (t.active())
            t.commit();
    } catch (const std::exception&) {
        try {
            if (t.active())
                t.rollback();
        } catch (const std::exception&) {
        }
    }
}

inline void rollbackQuietly(fb::Transaction& t) noexcept {
    try {
        if (t.active())
            t.rollback();
    } catch (const std::exception&) {
    }
}

inline void commitQuietly(fb::TransactionScope& tx) noexcept {
    try {
        tx.commit();
    } catch (const std::exception&) {
        try {
            tx.rollback();
        } catch (const std::exception&) {
        }
    }
}

inline void rollbackQuietly(fb::TransactionScope& tx) noexcept {
    try {
        tx.rollback();
    } catch (const std::exception&) {
    }
}

} // namespace zr::dmtx
