#include "platform/fb/error.h"

#include "platform/fb/detail.h"

#include <deque>
#include <type_traits>

namespace zr::fb {

struct FbError::Data {
    std::vector<ISC_STATUS> vector;
    std::deque<std::string> strings;   // owned copies of the vector's string arguments
};

namespace {

// Copies a status vector, re-pointing its string arguments at owned copies.
std::shared_ptr<FbError::Data> copyVector(const ISC_STATUS* v)
{
    auto d = std::make_shared<FbError::Data>();
    if (!v) {
        d->vector.push_back(isc_arg_end);
        return d;
    }
    for (;;) {
        ISC_STATUS type = *v++;
        if (type == isc_arg_end)
            break;
        switch (type) {
        case isc_arg_cstring: {
            auto len = static_cast<std::size_t>(*v++);
            const char* s = reinterpret_cast<const char*>(*v++);
            d->strings.emplace_back(s ? std::string(s, len) : std::string());
            d->vector.push_back(isc_arg_string);
            d->vector.push_back(reinterpret_cast<ISC_STATUS>(d->strings.back().c_str()));
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* s = reinterpret_cast<const char*>(*v++);
            d->strings.emplace_back(s ? s : "");
            d->vector.push_back(type);
            d->vector.push_back(reinterpret_cast<ISC_STATUS>(d->strings.back().c_str()));
            break;
        }
        default:
            d->vector.push_back(type);
            d->vector.push_back(*v++);
            break;
        }
    }
    d->vector.push_back(isc_arg_end);
    return d;
}

int firstCode(const std::vector<ISC_STATUS>& v)
{
    return v.size() >= 2 && v[0] == isc_arg_gds ? static_cast<int>(v[1]) : 0;
}

} // namespace

FbError::FbError(std::shared_ptr<const Data> data, int statusCode, int sqlCode, std::string message)
    : std::runtime_error(message), data_(std::move(data)), statusCode_(statusCode), sqlCode_(sqlCode),
      message_(std::move(message))
{
}

static_assert(std::is_same_v<FbError::Status, ISC_STATUS>, "the status word of the client library changed");

FbError::FbError(const ISC_STATUS* vector, std::string message)
    : FbError(copyVector(vector), 0, 0, std::move(message))
{
    statusCode_ = firstCode(data_->vector);
    sqlCode_ = statusCode_ ? static_cast<int>(isc_sqlcode(data_->vector.data())) : 0;
    // An update meeting another transaction's uncommitted change: older engines led the vector with
    // "lock conflict on no wait transaction", this one leads with "deadlock". Every transaction here is
    // no-wait, so callers get the code they test for; the raw vector stays as the engine sent it.
    if (statusCode_ == code::deadlock && has(code::updateConflict))
        statusCode_ = code::lockConflict;
}

FbError FbError::client(std::string message)
{
    return FbError(copyVector(nullptr), 0, 0, std::move(message));
}

FbError FbError::withCode(int statusCode, std::string detail)
{
    const ISC_STATUS v[] = {isc_arg_gds, statusCode, isc_arg_end};
    std::string text = engineMessage(statusCode);
    if (!detail.empty())
        text += "\n" + detail;
    return FbError(v, std::move(text));
}

const ISC_STATUS* FbError::vector() const { return data_->vector.data(); }

int FbError::osError() const {
    const ISC_STATUS* v = vector();
    for (std::size_t i = 0; v && v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2)
        if (v[i] == isc_arg_unix)
            return static_cast<int>(v[i + 1]);
    return 0;
}

std::vector<int> FbError::codes() const
{
    std::vector<int> out;
    const auto& v = data_->vector;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2)
        if (v[i] == isc_arg_gds)
            out.push_back(static_cast<int>(v[i + 1]));
    return out;
}

bool FbError::has(int statusCode) const
{
    if (statusCode == statusCode_ && statusCode != 0)
        return true;
    for (int c : codes())
        if (c == statusCode)
            return true;
    return false;
}

std::string engineMessage(int statusCode)
{
    const ISC_STATUS v[] = {isc_arg_gds, statusCode, isc_arg_end};
    detail::Status st;
    (&st)->setErrors(v);
    char buffer[1024] = {};
    detail::util()->formatStatus(buffer, sizeof buffer, &st);
    return detail::decodeEngineText(buffer);
}

} // namespace zr::fb
