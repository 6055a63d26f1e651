#pragma once
// Account-code tables of the statement layout, which differ between medical corporations and the
// other data kinds, and the test that tells the medical data kinds by name. The tables are refilled
// each time a data set is read; they start with the normal layout.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

// Standard account codes: 65 codes refilled by SetKamokuCodeTable (the same in both layouts), then
// the constant "5790".
inline constexpr std::size_t KihonKamokuCount = 66;
extern std::array<std::string, KihonKamokuCount> KihonKamokuCode;

// Layout codes: 20 codes that depend on the layout, then the constants "5685" and "5688".
inline constexpr std::size_t LayoutKamokuCount = 22;
extern std::array<std::string, LayoutKamokuCount> LayoutKamokuCode;

// Special codes of the layout; "****" stands for no account.
inline constexpr std::size_t TokubetuKamokuCount = 62;
inline constexpr std::string_view NoKamokuCode = "****";
extern std::array<std::string, TokubetuKamokuCount> TokubetuKamokuCode;

// 1 fills the medical layout, any other value the normal layout.
void SetKamokuCodeTable(std::uint8_t IryouFlag);

// True exactly for the medical data kind names "医療法人" and "個人(クリニック)".
bool IsIryouHoujin(std::string_view KindName);

} // namespace zr
