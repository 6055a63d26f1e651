/*
 * Holds three global account-code tables and rewrites them for the medical or the normal statement
 * layout. The anonymous tables hold the codes that change with the layout. initialTable and
 * normalSpecialCodes build the start values, which are those of the normal layout.
 * SetKamokuCodeTable later overwrites only the layout-dependent slots, so the trailing constants
 * of the standard and layout tables are set once at start and never touched again.
 */
#include "data/uAccKamokuCodeCmp.h"

#include <algorithm>
#include <iterator>

namespace zr {

namespace {

// Sized one short of the table, so the last slot is left to the constant appended by initialTable.
constexpr const char* StdCodes[KihonKamokuCount - 1] = {
    "1100", "1130", "1180", "1200", "1280", "1300", "1310", "1380", "1390", "1400", "1410", "1580", "1600",
    "1680", "1700", "1710", "1780", "1790", "1800", "1880", "1900", "2100", "2180", "2200", "2280", "2300",
    "2380", "2800", "3100", "3150", "3200", "3220", "3270", "3280", "3300", "3380", "3320", "3330", "3340",
    "3400", "3410", "3480", "3500", "3580", "3600", "3680", "3800", "3900", "4100", "4110", "4800", "5100",
    "5200", "5210", "5250", "5300", "5400", "5510", "5520", "5530", "5580", "5600", "5680", "5700", "5780",
};

// Sized two short, like the normal list below; the last two slots of LayoutKamokuCode hold
// constants that SetKamokuCodeTable never overwrites.
constexpr const char* LayoutCodesIryou[LayoutKamokuCount - 2] = {
    "5810", "5820", "5880", "5900", "6100", "6180", "6950", "7110", "7180", "7210",
    "7280", "7300", "8110", "8180", "8210", "8280", "8300", "8300", "9280", "9900",
};
constexpr const char* LayoutCodesNormal[LayoutKamokuCount - 2] = {
    "5810", "5820", "5880", "5900", "6100", "6180", "6200", "7100", "7180", "7200",
    "7280", "7300", "8100", "8180", "8200", "8280", "8290", "8300", "8400", "9900",
};

constexpr const char* SpecialCodesIryou[TokubetuKamokuCount] = {
    "3450", "3460", "3470", "4115", "4180", "4215", "4280", "4315", "4380", "4480",
    "6110", "6110", "6120", "6180", "6130", "6210", "6180", "6220", "6210",
    "6230", "6280", "6280", "6310", "6310", "6380", "6380", "6410", "6410", "6480", "6480", "6510",
    "6510", "6580", "6580", "6610", "6610", "6680", "6680", "6710", "6710", "6780", "6780", "6810",
    "6810", "6880",
    "6880", "6900", "6950", "8300", "9280", "9380", "9480", "9580", "9600",
    "1900", "2800", "3800", "3900", "9600", "7300", "****", "****",
};
// The normal layout has no account for the first 54 special slots.
constexpr std::size_t NormalSpecialBlank = 54;
// Sized so that the 54 blanks plus these 8 codes fill all 62 slots.
constexpr const char* SpecialCodesNormalTail[TokubetuKamokuCount - NormalSpecialBlank] = {
    "1900", "2800", "3800", "3900", "8400", "7300", "5510", "5820",
};

// Copies count refilled codes to the front and the constants right after them; any slot past both
// stays an empty string. Example: 65 standard codes plus "5790" fill all 66 slots of
// KihonKamokuCode.
template <std::size_t N>
std::array<std::string, N> initialTable(const char* const* refilled, std::size_t count,
                                        std::initializer_list<const char*> constants) {
    std::array<std::string, N> table;
    std::copy(refilled, refilled + count, table.begin());
    std::copy(constants.begin(), constants.end(), table.begin() + static_cast<std::ptrdiff_t>(count));
    return table;
}

std::array<std::string, TokubetuKamokuCount> normalSpecialCodes() {
    std::array<std::string, TokubetuKamokuCount> table;
    // Each blank slot holds NoKamokuCode as a string.
    std::fill_n(table.begin(), NormalSpecialBlank, std::string(NoKamokuCode));
    std::copy(std::begin(SpecialCodesNormalTail), std::end(SpecialCodesNormalTail),
              table.begin() + NormalSpecialBlank);
    return table;
}

} // namespace

std::array<std::string, KihonKamokuCount> KihonKamokuCode =
    initialTable<KihonKamokuCount>(StdCodes, std::size(StdCodes), {"5790"});
std::array<std::string, LayoutKamokuCount> LayoutKamokuCode =
    initialTable<LayoutKamokuCount>(LayoutCodesNormal, std::size(LayoutCodesNormal), {"5685", "5688"});
std::array<std::string, TokubetuKamokuCount> TokubetuKamokuCode = normalSpecialCodes();

void SetKamokuCodeTable(std::uint8_t IryouFlag) {
    // Only the value 1 selects the medical layout; 0, 2 and every other value give the normal one.
    const bool iryou = IryouFlag == 1;
    // The standard codes are the same in both layouts, so this copy only puts back the start
    // values.
    std::copy(std::begin(StdCodes), std::end(StdCodes), KihonKamokuCode.begin());
    const auto& layout = iryou ? LayoutCodesIryou : LayoutCodesNormal;
    std::copy(std::begin(layout), std::end(layout), LayoutKamokuCode.begin());
    // The medical table overwrites the special slots from the front, while the normal table is
    // rebuilt whole, blanks included, so no medical code survives a switch back.
    if (iryou)
        std::copy(std::begin(SpecialCodesIryou), std::end(SpecialCodesIryou), TokubetuKamokuCode.begin());
    else
        TokubetuKamokuCode = normalSpecialCodes();
}

bool IsIryouHoujin(std::string_view KindName) {
    // Exact comparison: no trimming, and no other spelling or width of the parentheses matches.
    return KindName == "医療法人" || KindName == "個人(クリニック)";
}

} // namespace zr
