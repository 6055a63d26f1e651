/*
 * Fills the global SikinguriList with cash-flow items in one of two layouts. SetSikinguriList
 * clears the list and hands it to the layout's loader, which passes append a series of groups.
 * Each group's items take consecutive codes from its first code, and each first code follows on
 * from the previous group's last, so codes run without gaps. The list is framed by a "0" row first
 * and a "99" row last.
 */
#include "data/uAccSikinguriCmp.h"

#include <string_view>

namespace zr::uAccSikinguriCmp {

TSikinguriList SikinguriList;

namespace {

constexpr std::string_view Keijou = "（経常収支）";
constexpr std::string_view Setubi = "（設備等収支）";
constexpr std::string_view Zaimu = "（財務収支）";

struct Group {
    int firstCode;
    std::initializer_list<const char*> names;
    std::string_view suffix;   // carried by the group's last item only
};

// Example: a group with first code 31, two names and the Setubi suffix adds "31" with no suffix,
// then "32" carrying the suffix.
void append(TSikinguriList& list, std::initializer_list<Group> groups) {
    list.push_back({"0", "－", ""});
    for (const auto& g : groups) {
        int code = g.firstCode;
        std::size_t n = 0;
        for (const char* name : g.names) {
            const bool last = ++n == g.names.size();
            list.push_back({std::to_string(code++), name, last ? std::string(g.suffix) : std::string()});
        }
    }
    list.push_back({"99", "流動性現預金", ""});
}

void loadIryou(TSikinguriList& list) {
    append(list, {
        {11, {"窓口収入", "医業未収金回収", "未収金", "前受金", "受取利息・配当金", "その他医業外収入",
              "その他の収入"}, Keijou},
        {18, {"給与費", "材料費", "委託費", "設備関係費", "研究研修費", "経費", "買掛金支払", "支払手形決済",
              "未払金・未払費用", "前渡金", "支払利息割引料", "その他医業外支出", "その他の支出"}, Keijou},
        {31, {"固定資産売却", "その他の収入"}, Setubi},
        {33, {"固定資産購入", "投資等支出", "その他の支出"}, Setubi},
        {36, {"短期借入金", "長期借入金", "定期性預金取崩", "貸付金等回収", "その他の収入"}, Zaimu},
        {41, {"短期借入金返済", "長期借入金返済", "定期性預金預入", "貸付金等", "法人税等", "その他の支出"},
         Zaimu},
    });
}

void loadNormal(TSikinguriList& list) {
    append(list, {
        {11, {"現金売上", "売掛金回収", "受取手形期日落", "未収入金", "前受金", "受取利息・配当金",
              "その他営業外収入", "その他の収入"}, Keijou},
        {19, {"現金仕入", "買掛金支払", "支払手形決済", "未払金・未払費用", "前渡金", "材料費", "製造経費",
              "人件費", "販売費・一般管理費", "支払利息割引料", "その他営業外支出", "その他の支出"}, Keijou},
        {31, {"固定資産売却", "その他の収入"}, Setubi},
        {33, {"固定資産購入", "投資等支出", "法人税等", "その他の支出"}, Setubi},
        {37, {"手形割引", "短期借入金", "長期借入金", "定期性預金取崩", "貸付金等回収", "その他の収入"}, Zaimu},
        {43, {"短期借入金返済", "長期借入金返済", "定期性預金預入", "貸付金等", "その他の支出"}, Zaimu},
    });
}

} // namespace

void SetSikinguriList(std::uint8_t IryouFlag) {
    SikinguriList.clear();
    // IryouFlag 1 selects the medical layout; any other value, including 0, gives the normal one.
    if (IryouFlag == 1)
        loadIryou(SikinguriList);
    else
        loadNormal(SikinguriList);
}

} // namespace zr::uAccSikinguriCmp
