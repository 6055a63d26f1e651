#include "comm/z5DataTusinReceiveRules.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccModes.h"
#include "data/uDataCollation.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cctype>

namespace zr::tusin {

namespace {

bool allDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

const char* combinedName(std::int32_t kind) {
    switch (kind) {
    case gkNormal: return "通常データ";
    case gkCombined: return "合算データ";
    case gkCombinedBranch: return "合算本支店データ";
    case gkMember: return "分散データ";
    default: return nullptr;
    }
}

bool hasNoInformation(const TDataInfomationRec& r) {
    return r.SHOUGOU.empty() && r.KISHU.empty() && r.KIMATU.empty();
}

} // namespace

TTransferNames TransferNamesOf(int SyoriType, const std::string& RelayBackupName) {
    if (SyoriType >= 20)
        return {"vuzaz.fbk", "vuzaz.lzh", "vuzaz.wen"};
    return {RelayBackupName.empty() ? std::string("vqacc.fbk") : RelayBackupName, "vqacc.lzh", "vqacc.wen"};
}

std::string ReceiveWorkFolder() { return paths::privateWorkDir() + "/ComR"; }

std::string CatalogueTableOf(const std::string& Folder, const std::string& SysDir) {
    const std::string folder = text::upperAscii(withoutTrailingSlash(Folder));
    const std::string sys = text::upperAscii(withoutTrailingSlash(SysDir));
    const bool below = !sys.empty() && folder.size() > sys.size() + 1 && folder.rfind(sys + "/", 0) == 0;
    return below ? "DATALIST" : "DATALIST_EX";
}

TCatalogueKey StandAloneCatalogueKey(const std::string& First, const std::string& Second, bool Distributed) {
    TCatalogueKey key;
    if (!allDigits(First))
        return key;
    key.Rec = std::stoi(First.substr(First.size() > 9 ? First.size() - 9 : 0));
    if (!Distributed) {
        key.Kind = TCatalogueKey::Entry;
        return key;
    }
    if (Second.size() != 2 && Second.size() != 3)
        return key;
    key.Kind = TCatalogueKey::Member;
    key.MemberName = Second;
    return key;
}

std::string CombinedKindRefusal(std::int32_t Open, std::int32_t Received) {
    if ((Open != gkCombined && Open != gkCombinedBranch) || Received == Open)
        return {};
    const char* received = combinedName(Received);
    // A kind this program does not know is never taken into a combined data set either.
    return std::string("現在の処理データは、") + combinedName(Open) + "ですが、受信したデータは、" +
           (received ? received : "不明なデータ") + "なので、復元出来ません。";
}

bool NeedsReceivedCombinedKind(bool StandAlone, const std::string& SavedKind) {
    return StandAlone && SavedKind == "0";
}

TCombinedWrite CombinedSettingsAfterReceive(bool StandAlone, const std::string& SavedKind,
                                            const std::string& SavedCount, const std::string& ReceivedKind) {
    if (!StandAlone)
        return {true, "0", "0"};
    if (SavedKind == "1" || SavedKind == "2" || SavedKind == "10")
        return {true, SavedKind, SavedCount};
    if (SavedKind == "0" && ReceivedKind == "10")
        return {true, "0", "0"};
    return {};
}

std::string InfoRecordRefusal(const std::string& Word, const TDataInfomationRec& Source,
                              const TDataInfomationRec& Target) {
    if (hasNoInformation(Source))
        return Word + "処理元のデータ情報が不正です。\r";
    if (hasNoInformation(Target))
        return Word + "処理先のデータ情報が不正です。";
    return {};
}

std::vector<std::string> DifferenceLines(const std::string& Word, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target, bool WarekiDisp) {
    return collation::DifferenceLines(Word, Source, Target, [WarekiDisp](const std::string& text) {
        if (!WarekiDisp)
            return text;
        const TDateTime d = uAccFunction2::StrToDateFixed(text);
        return d == 0 ? text : uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, d);
    });
}

} // namespace zr::tusin
