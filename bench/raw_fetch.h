#pragma once
// The floor of a program that reads rows: one statement prepared on the program's own attachment and
// fetched to its end through the engine's API, every column of every row read out of the message
// buffer (its null flag and its bytes), nothing converted or formatted. Parameters are written into
// the text as literals beforehand.
#include "platform/cp932.h"
#include "platform/fb/database.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zr::bench {

struct FetchCount {
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;   // the column bytes read, a sum that keeps the reads from being dropped
};

inline void replaceAll(std::string& text, std::string_view name, std::string_view value) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
}

// Prepares utf8Sql on db's attachment in tx (active) and fetches every row. Throws on an engine error.
inline FetchCount fetchEveryRow(fb::Database& db, fb::Transaction& tx, const std::string& utf8Sql) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    FetchCount count;
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* meta = nullptr;
    Firebird::IResultSet* rs = nullptr;
    try {
        const std::string wire = cp932::fromUtf8(utf8Sql);
        stmt = db.attachment()->prepare(&st, tx.handle(), static_cast<unsigned>(wire.size()), wire.c_str(), 3,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        meta = stmt->getOutputMetadata(&st);
        struct Col {
            unsigned type, offset, nullOffset, length;
        };
        std::vector<Col> cols(meta->getCount(&st));
        for (unsigned i = 0; i < cols.size(); ++i)
            cols[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                       meta->getLength(&st, i)};
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        rs = stmt->openCursor(&st, tx.handle(), nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            ++count.rows;
            for (const Col& c : cols) {
                std::int16_t isNull;
                std::memcpy(&isNull, buf.data() + c.nullOffset, sizeof isNull);
                if (isNull)
                    continue;
                const unsigned char* p = buf.data() + c.offset;
                if (c.type == SQL_VARYING) {
                    std::uint16_t n;
                    std::memcpy(&n, p, sizeof n);
                    count.bytes += n + (n ? p[2] + p[1 + n] : 0);
                } else {
                    count.bytes += c.length + (c.length ? p[0] + p[c.length - 1] : 0);
                }
            }
        }
        rs->close(&st);
        rs = nullptr;
        meta->release();
        meta = nullptr;
        stmt->free(&st);
        stmt = nullptr;
    } catch (const Firebird::FbException& e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        if (rs)
            rs->release();
        if (meta)
            meta->release();
        if (stmt)
            stmt->release();
        st.dispose();
        throw std::runtime_error("fetch floor: " + std::string(text));
    }
    st.dispose();
    return count;
}

} // namespace zr::bench
