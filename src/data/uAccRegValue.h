#pragma once
// Typed settings values: the tagged value that crosses the settings-store interfaces and the type words
// ("文字", "論理", "日付", "整数", "金額", "実数", "日時") that say how a stored text converts to and from it.
#include <cstdint>
#include <optional>
#include <string>

namespace zr {

struct TAccValue {
    enum class Kind { Text, Boolean, Date, Integer, Money, Double, DateTime };
    Kind kind = Kind::Text;
    std::string text;
    bool boolean = false;
    int32_t integer = 0;
    int64_t money = 0;   // 1/10000 units
    double number = 0;   // date or date-time serial (days since 1899-12-30), or the double value

    static TAccValue Text(std::string s);
    static TAccValue Bool(bool b);
    static TAccValue Date(double serial);
    static TAccValue Int(int32_t i);
    static TAccValue Money(int64_t tenThousandths);
    static TAccValue Double(double d);
    static TAccValue DateTime(double serial);

    // The value seen as another kind, the way a caller handing it to a store of that kind expects.
    std::string asText() const;
    bool asBool() const;
    int32_t asInteger() const;
    int64_t asMoney() const;
    double asDouble() const;
    double asDateSerial() const;

    bool operator==(const TAccValue&) const = default;
};

// The data set's store (ACCREG) knows all seven words and reads "論理" without regard to case; the system
// database's store (SYSREG) knows the first five and reads "論理" as True only for exactly "TRUE".
enum class TypeWordStore { AccReg, SysReg };

inline constexpr const char* kDataTypeError = "Data Type Error";

// Reads a stored text by a type word; a word the store does not know gives the text "Data Type Error".
TAccValue TypeWordTextToValue(const std::string& typeWord, const std::string& text,
                              TypeWordStore store = TypeWordStore::AccReg);
// The text to store for a value under a type word; no text (a null column) for a word the store does not
// know.
std::optional<std::string> TypeWordValueToText(const std::string& typeWord, const TAccValue& value,
                                               TypeWordStore store = TypeWordStore::AccReg);

bool TextToBool(const std::string& text);   // True exactly when the upper-cased text is "TRUE"
std::string BoolToText(bool flag);          // "TRUE" or "FALSE"

// Lenient readers of stored texts (nullopt when the text is not one).
std::optional<int32_t> ParseAccInteger(const std::string& text);
std::optional<int64_t> ParseAccMoney(const std::string& text);
std::optional<double> ParseAccDouble(const std::string& text);
std::optional<double> ParseAccDate(const std::string& text);       // "yyyy/MM/dd"
std::optional<double> ParseAccDateTime(const std::string& text);   // "yyyy/MM/dd[ hh:nn[:ss]]"

std::string FormatAccMoney(int64_t tenThousandths);
std::string FormatAccDouble(double d);
std::string FormatAccDate(double serial);       // "yyyy/mm/dd"; empty for 0
std::string FormatAccDateTime(double serial);   // "yyyy/mm/dd hh:nn:ss"

} // namespace zr
