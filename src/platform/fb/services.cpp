#include "platform/fb/services.h"

#include "platform/fb/database.h"
#include "platform/fb/detail.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace zr::fb {

using detail::Status;
using detail::Xpb;

namespace {

struct ServiceDeleter {
    void operator()(Firebird::IService* s) const
    {
        Status st;
        s->detach(&st);
        if (st.failed())
            s->release();
    }
};
using ServicePtr = std::unique_ptr<Firebird::IService, ServiceDeleter>;

int readInt16(const unsigned char* p) { return p[0] | (p[1] << 8); }
int readInt32(const unsigned char* p) { return static_cast<int>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24)); }

ServicePtr attachService(const std::string& host, const std::string& user, const std::string& password,
                         const std::string& role)
{
    Status st;
    Xpb spb(detail::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
    st.check();
    spb->insertString(&st, isc_spb_user_name, user.c_str());
    spb->insertString(&st, isc_spb_password, password.c_str());
    if (!role.empty())
        spb->insertString(&st, isc_spb_sql_role_name, role.c_str());
    spb->insertTag(&st, isc_spb_utf8_filename);
    st.check();
    std::string name = host.empty() ? "service_mgr" : host + ":service_mgr";
    auto* prov = detail::master()->getDispatcher();
    Firebird::IService* svc = prov->attachServiceManager(&st, name.c_str(), spb->getBufferLength(&st), spb->getBuffer(&st));
    prov->release();
    st.check();
    return ServicePtr(svc);
}

// Starts the action of `start` and passes the output on line by line until the service ends. With a
// wait callback a query gives up after a second without output, so a silent run still hands back.
void run(Firebird::IService* svc, Firebird::IXpbBuilder* start, const LineCallback& onLine,
         const WaitCallback& onWait = {})
{
    Status st;
    svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    st.check();
    const unsigned char items[] = {isc_info_svc_line};
    const unsigned char oneSecond[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
    const unsigned sendLength = onWait ? sizeof oneSecond : 0;
    std::vector<unsigned char> buf(32000);   // the reply length travels in 16 bits
    for (;;) {
        svc->query(&st, sendLength, onWait ? oneSecond : nullptr, sizeof items, items,
                   static_cast<unsigned>(buf.size()), buf.data());
        st.check();
        const unsigned char* p = buf.data();
        const unsigned char* end = p + buf.size();
        bool gotLine = false;
        while (p < end && *p != isc_info_end) {
            unsigned char item = *p++;
            if (item == isc_info_svc_line) {
                int len = readInt16(p);
                p += 2;
                if (len > 0) {
                    gotLine = true;
                    if (onLine)
                        onLine(detail::decodeEngineText(std::string_view(reinterpret_cast<const char*>(p),
                                                                         static_cast<std::size_t>(len))));
                }
                p += len;
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
                gotLine = true;   // more to come
            } else {
                break;
            }
        }
        if (!gotLine)
            return;   // an empty line: the service has finished
        if (onWait)
            onWait();
    }
}

Xpb startBuilder(unsigned char action)
{
    Status st;
    Xpb spb(detail::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
    st.check();
    spb->insertTag(&st, action);
    st.check();
    return spb;
}

} // namespace

Services::Services(std::string host, std::string user, std::string password, std::string role)
    : host_(std::move(host)), user_(std::move(user)), password_(std::move(password)), role_(std::move(role))
{
}

void Services::backup(const std::string& database, const std::string& backupFile, const BackupOptions& o,
                      const LineCallback& onLine, const WaitCallback& onWait)
{
    ServicePtr svc = attachService(host_, user_, password_, role_);
    Xpb spb = startBuilder(isc_action_svc_backup);
    Status st;
    spb->insertString(&st, isc_spb_dbname, database.c_str());
    spb->insertString(&st, isc_spb_bkp_file, backupFile.c_str());
    int options = (o.ignoreLimbo ? isc_spb_bkp_ignore_limbo : 0) | (o.noGarbageCollect ? isc_spb_bkp_no_garbage_collect : 0) |
                  (o.nonTransportable ? isc_spb_bkp_non_transportable : 0);
    spb->insertInt(&st, isc_spb_options, options);
    if (o.verbose)
        spb->insertTag(&st, isc_spb_verbose);
    st.check();
    run(svc.get(), spb.get(), onLine, onWait);
}

void Services::restore(const std::string& backupFile, const std::string& database, const RestoreOptions& o,
                       const LineCallback& onLine, const WaitCallback& onWait)
{
    ServicePtr svc = attachService(host_, user_, password_, role_);
    Xpb spb = startBuilder(isc_action_svc_restore);
    Status st;
    spb->insertString(&st, isc_spb_bkp_file, backupFile.c_str());
    spb->insertString(&st, isc_spb_dbname, database.c_str());
    if (o.pageBuffers > 0)
        spb->insertInt(&st, isc_spb_res_buffers, o.pageBuffers);
    if (o.pageSize > 0)
        spb->insertInt(&st, isc_spb_res_page_size, o.pageSize);
    int options = (o.replace ? isc_spb_res_replace : 0) | (o.create ? isc_spb_res_create : 0) |
                  (o.deactivateIndexes ? isc_spb_res_deactivate_idx : 0);
    spb->insertInt(&st, isc_spb_options, options);
    if (o.verbose)
        spb->insertTag(&st, isc_spb_verbose);
    st.check();
    run(svc.get(), spb.get(), onLine, onWait);
}

void Services::validate(const std::string& database, const ValidateOptions& o, const LineCallback& onLine)
{
    ServicePtr svc = attachService(host_, user_, password_, role_);
    Xpb spb = startBuilder(isc_action_svc_repair);
    Status st;
    spb->insertString(&st, isc_spb_dbname, database.c_str());
    int options = isc_spb_rpr_validate_db | (o.full ? isc_spb_rpr_full : 0) | (o.ignoreChecksum ? isc_spb_rpr_ignore_checksum : 0);
    spb->insertInt(&st, isc_spb_options, options);
    st.check();
    run(svc.get(), spb.get(), onLine);
}

AttachedDatabases Services::attachedDatabases()
{
    ServicePtr svc = attachService(host_, user_, password_, role_);
    Status st;
    const unsigned char items[] = {isc_info_svc_svr_db_info};
    std::vector<unsigned char> buf(32000);   // the reply length travels in 16 bits
    svc->query(&st, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
    st.check();
    AttachedDatabases out;
    const unsigned char* p = buf.data();
    const unsigned char* end = p + buf.size();
    if (p < end && *p == isc_info_svc_svr_db_info) {
        ++p;
        while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
            unsigned char tag = *p++;
            if (tag == isc_spb_num_att) {
                out.attachments = readInt32(p);
                p += 4;
            } else if (tag == isc_spb_num_db) {
                out.databases = readInt32(p);
                p += 4;
            } else if (tag == isc_spb_dbname) {
                int len = readInt16(p);
                p += 2;
                out.names.push_back(detail::decodeEngineText(
                    std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len))));
                p += len;
            } else {
                break;
            }
        }
    }
    return out;
}

std::vector<LimboTransaction> Services::limboTransactions(const std::string& database)
{
    ServicePtr svc = attachService(host_, user_, password_, role_);
    Xpb spb = startBuilder(isc_action_svc_repair);
    Status st;
    spb->insertString(&st, isc_spb_dbname, database.c_str());
    spb->insertInt(&st, isc_spb_options, isc_spb_rpr_list_limbo_trans);
    st.check();
    svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
    st.check();
    // The service hands its findings out as tagged items, not lines; collected until it has no more.
    // A listing takes a second or two. The engine's utility behind it has been seen to stay for good in
    // its detach from the database (an engine fault, met after another process restored that
    // database): each query waits a second at most, and the listing gives up after a minute rather than
    // keep its caller, the start-up recovery, waiting for ever.
    std::vector<unsigned char> found;
    const unsigned char items[] = {isc_info_svc_limbo_trans};
    const unsigned char oneSecond[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<unsigned char> buf(32000);
    for (;;) {
        if (std::chrono::steady_clock::now() > giveUp)
            throw FbError::client("the list of transactions left in limbo in " + database + " did not end within a minute");
        svc->query(&st, sizeof oneSecond, oneSecond, sizeof items, items, static_cast<unsigned>(buf.size()),
                   buf.data());
        st.check();
        if (buf[0] == isc_info_svc_timeout || buf[0] == isc_info_data_not_ready)
            continue;   // nothing yet
        if (buf[0] != isc_info_svc_limbo_trans)
            break;
        const int len = readInt16(buf.data() + 1);
        found.insert(found.end(), buf.begin() + 3, buf.begin() + 3 + len);
        const bool more = buf[3] == isc_info_truncated || buf[3] == isc_info_data_not_ready || buf[3] == isc_info_svc_timeout;
        if (len == 0 && !more)
            break;
    }
    std::vector<LimboTransaction> out;
    const unsigned char* p = found.data();
    const unsigned char* end = p + found.size();
    auto int64At = [](const unsigned char* q) {
        return static_cast<std::int64_t>(static_cast<unsigned>(readInt32(q))) |
               (static_cast<std::int64_t>(readInt32(q + 4)) << 32);
    };
    auto text = [&](const unsigned char* q) {
        return detail::decodeEngineText(std::string_view(reinterpret_cast<const char*>(q + 2),
                                                         static_cast<std::size_t>(readInt16(q))));
    };
    // Each side of a described transaction starts with its host site (or, without one, its number).
    auto side = [&](bool startsHere) -> LimboTransaction::Side* {
        if (out.empty())
            return nullptr;
        auto& sides = out.back().sides;
        if (startsHere || sides.empty())
            sides.emplace_back();
        return &sides.back();
    };
    while (p < end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_spb_single_tra_id:
        case isc_spb_multi_tra_id:
            out.push_back({readInt32(p), tag == isc_spb_multi_tra_id, {}});
            p += 4;
            break;
        case isc_spb_single_tra_id_64:
        case isc_spb_multi_tra_id_64:
            out.push_back({int64At(p), tag == isc_spb_multi_tra_id_64, {}});
            p += 8;
            break;
        case isc_spb_tra_id:
        case isc_spb_tra_id_64: {
            const std::int64_t id = tag == isc_spb_tra_id ? readInt32(p) : int64At(p);
            auto* s = side(!out.empty() && !out.back().sides.empty() && out.back().sides.back().id != 0);
            if (s)
                s->id = id;
            p += tag == isc_spb_tra_id ? 4 : 8;
            break;
        }
        case isc_spb_tra_host_site:
            side(true);
            p += 2 + readInt16(p);
            break;
        case isc_spb_tra_db_path:
            if (auto* s = side(false))
                s->path = text(p);
            p += 2 + readInt16(p);
            break;
        case isc_spb_tra_remote_site:
            p += 2 + readInt16(p);
            break;
        case isc_spb_tra_state:
        case isc_spb_tra_advise:
            p += 1;
            break;
        default:
            p = end;   // nothing after an unknown item can be read safely
        }
    }
    return out;
}

namespace {

bool sameDatabase(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

bool inLimbo(Services& svc, const std::string& database, std::int64_t id)
{
    try {
        for (const LimboTransaction& t : svc.limboTransactions(database))
            if (t.id == id)
                return true;
    } catch (const FbError&) {
        // A side that cannot be reached was not left prepared for us to find.
    }
    return false;
}

} // namespace

void Services::settleLimbo(const std::string& database, std::int64_t id, bool commit)
{
    // Reconnected and ended directly: the repair action would weigh the engine's own advice against
    // the decision and refuse where they differ.
    Database db;
    db.setName(host_.empty() ? database : host_ + ":" + database);
    db.addParam("user_name=" + user_);
    db.addParam("password=" + password_);
    if (!role_.empty())
        db.addParam("sql_role_name=" + role_);
    db.connect();
    unsigned char number[8];
    for (int b = 0; b < 8; ++b)
        number[b] = static_cast<unsigned char>((id >> (8 * b)) & 0xff);
    Status st;
    Firebird::ITransaction* t = db.attachment()->reconnectTransaction(&st, id > 0x7fffffff ? 8 : 4, number);
    st.check();
    if (commit)
        t->commit(&st);
    else
        t->rollback(&st);
    if (st.failed()) {
        FbError e = st.error();
        t->release();
        throw e;
    }
}

int Services::recoverLimbo(const std::string& database)
{
    const std::vector<LimboTransaction> limbo = limboTransactions(database);
    for (const LimboTransaction& t : limbo) {
        // The sides are prepared in the order of the description and committed in the same order once
        // all are prepared. So a later side in limbo, or one that lost its description (its commit had
        // begun), belongs to a transaction that must commit; the first side commits only when the
        // second was prepared too. The engine's own advice takes a side that was never prepared for a
        // committed one, so the decision is made here and each side is settled in order.
        bool commit = true;
        if (t.sides.size() >= 2 && sameDatabase(t.sides[0].path, database) && t.sides[0].id == t.id)
            commit = inLimbo(*this, t.sides[1].path, t.sides[1].id);
        if (t.sides.empty()) {
            settleLimbo(database, t.id, commit);
            continue;
        }
        for (const LimboTransaction::Side& s : t.sides) {
            if (!inLimbo(*this, s.path, s.id))
                continue;
            try {
                settleLimbo(s.path, s.id, commit);
            } catch (const FbError&) {
                // Settling one side settles the others it names as well; only a side still in limbo
                // is a failure.
                if (inLimbo(*this, s.path, s.id))
                    throw;
            }
        }
    }
    return static_cast<int>(limbo.size());
}

} // namespace zr::fb
