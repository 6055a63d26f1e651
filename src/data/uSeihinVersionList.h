#pragma once
// The product versions a data set can carry, each major.minor with the name it was sold under: the
// built-in names of the standard edition, one name per later major up to the program's own, and the
// products installed on this machine (from the registry stand-in).
#include <cstdint>
#include <string>
#include <vector>

namespace zr {

class Registry;

struct TDataVersionRec {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Spare = 0;  // always 0
    std::string Name;
};

// The registry keys of the application information file that the list needs (its defaults here).
struct TSeihinRegKeys {
    std::string Application = "\\SOFTWARE\\QUENDA";  // [Application] RegKey: the installed products
    std::string Zaimu = "ZUVUDIZIZAV";                // [Zaimu] RegKey
    std::string Velmora = "VELMORA";                  // [Velmora] RegKey
    std::string Zuvevedo = "ZUVEVEDO";                // [Zuvevedo] RegKey
};

class TSeihinVersionList {
public:
    // ProductKey by RunMode: 2 Velmora, 3 Zuvevedo, otherwise Zaimu. The registry is read at Execute
    // (a default-constructed stand-in when none is given; it must outlive the list).
    explicit TSeihinVersionList(const TSeihinRegKeys& keys = {}, const Registry* registry = nullptr);

    std::string ProductKey;
    std::string TopName;  // an optional leading entry with version 0.0; set before Execute
    std::vector<TDataVersionRec> Versions;
    std::vector<std::string> Names;  // index-parallel to Versions
    std::int32_t Count = 0;

    void Clear();
    // Builds the list; SortDesc 1 sorts it newest first.
    void Execute(std::uint8_t SortDesc);
    // 0 ascending, 1 descending by major then minor, stable; the TopName entry stays first.
    void Sort(std::uint8_t Desc);
    // The names, each followed by CR LF.
    std::string GetText() const;
    // "%d.%d"; empty for 0.0 or an index outside the list.
    void GetVersion(std::int32_t Index, std::string& Text) const;
    void GetSeihinName(std::int32_t Index, std::string& Name) const;
    // Index of the first entry named exactly Name; -1 when none.
    std::int32_t IndexOf(const std::string& Name) const;

private:
    void append(std::int32_t major, std::int32_t minor, const std::string& name);
    bool listed(std::int32_t major, std::int32_t minor) const;

    std::string applicationKey_;
    const Registry* registry_;
};

} // namespace zr
