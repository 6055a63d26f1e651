#include "data/uSeihinVersionList.h"

#include "data/uAccRecord.h"
#include "platform/log.h"
#include "platform/registry.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <optional>

namespace zr {

namespace {

struct BuiltIn {
    const char* code;
    const char* name;
};
constexpr BuiltIn kBuiltIn[] = {{"1.0.0", "09版"}, {"2.0.0", "10版"}, {"3.0.0", "11版"}};

std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Decimal value of a part; 0 when it is not a number.
std::int32_t decimal(const std::string& s) {
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size()) ? v : 0;
}

std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

std::string withoutLeadingBackslash(std::string key) {
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    return key;
}

} // namespace

TSeihinVersionList::TSeihinVersionList(const TSeihinRegKeys& keys, const Registry* registry)
    : applicationKey_(withoutLeadingBackslash(keys.Application)), registry_(registry) {
    ProductKey = RunMode == rmCloudAnalysis ? keys.Velmora : RunMode == rmCashBook ? keys.Zuvevedo : keys.Zaimu;
    Clear();
}

void TSeihinVersionList::Clear() {
    Count = 0;
    Names.clear();
    Versions.clear();
}

void TSeihinVersionList::append(std::int32_t major, std::int32_t minor, const std::string& name) {
    Versions.push_back({major, minor, 0, name});
    Names.push_back(name);
}

bool TSeihinVersionList::listed(std::int32_t major, std::int32_t minor) const {
    for (const auto& v : Versions)
        if (v.Major == major && v.Minor == minor) return true;
    return false;
}

void TSeihinVersionList::Execute(std::uint8_t SortDesc) {
    Clear();
    if (!TopName.empty()) append(0, 0, TopName);
    if (OemKind == 0) {
        for (const auto& b : kBuiltIn) {
            const auto parts = splitDots(b.code);
            if (parts.size() == 3) append(decimal(parts[0]), decimal(parts[1]), b.name);
        }
    }
    for (std::int32_t m = 4; m <= SysDef.AppVersion; ++m) append(m, 0, std::to_string(m + 8) + "版");

    // A registry that cannot be read (or one unreadable product entry) only leaves products out.
    try {
        std::optional<Registry> own;
        const Registry* reg = registry_;
        if (!reg) reg = &own.emplace();
        if (!applicationKey_.empty() && reg->keyExists(applicationKey_)) {
            const std::string filter = upper(ProductKey);
            for (const auto& sub : reg->subKeys(applicationKey_)) {
                if (upper(sub).find(filter) == std::string::npos) continue;
                try {
                    const std::string key = applicationKey_ + "\\" + sub;
                    const auto parts = splitDots(reg->readValue(key, "Version").value_or(""));
                    if (parts.size() != 3) continue;
                    const std::int32_t major = decimal(parts[0]), minor = decimal(parts[1]);
                    if (listed(major, minor)) continue;
                    append(major, minor, reg->readValue(key, "Type").value_or(""));
                } catch (const std::exception& e) {
                    logPassedOver(lcData(), "installed-product key", e);
                }
            }
        }
    } catch (const std::exception& e) {
        logPassedOver(lcData(), "installed-product list", e);
    }
    Count = static_cast<std::int32_t>(Versions.size());
    if (SortDesc == 1) Sort(1);
}

void TSeihinVersionList::Sort(std::uint8_t Desc) {
    if (Desc != 0 && Desc != 1) return;
    const std::size_t first = TopName.empty() || Versions.empty() || Versions[0].Name != TopName ||
                                      Versions[0].Major != 0 || Versions[0].Minor != 0
                                  ? 0
                                  : 1;
    // Entries of equal version keep their order.
    std::stable_sort(Versions.begin() + static_cast<std::ptrdiff_t>(first), Versions.end(),
                     [Desc](const TDataVersionRec& a, const TDataVersionRec& b) {
                         if (a.Major != b.Major) return Desc == 0 ? a.Major < b.Major : a.Major > b.Major;
                         return Desc == 0 ? a.Minor < b.Minor : a.Minor > b.Minor;
                     });
    Names.clear();
    for (const auto& v : Versions) Names.push_back(v.Name);
}

std::string TSeihinVersionList::GetText() const {
    std::string out;
    for (const auto& n : Names) out += n + "\r\n";
    return out;
}

void TSeihinVersionList::GetVersion(std::int32_t Index, std::string& Text) const {
    Text.clear();
    if (Index < 0 || Index >= Count || Index >= static_cast<std::int32_t>(Versions.size())) return;
    const auto& v = Versions[static_cast<std::size_t>(Index)];
    if (v.Major == 0 && v.Minor == 0) return;
    Text = std::to_string(v.Major) + "." + std::to_string(v.Minor);
}

void TSeihinVersionList::GetSeihinName(std::int32_t Index, std::string& Name) const {
    Name.clear();
    if (Index < 0 || Index >= Count || Index >= static_cast<std::int32_t>(Names.size())) return;
    Name = Names[static_cast<std::size_t>(Index)];
}

std::int32_t TSeihinVersionList::IndexOf(const std::string& Name) const {
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (Names[i] == Name) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace zr
