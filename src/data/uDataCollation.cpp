#include "data/uDataCollation.h"

#include "data/uAccFunction2.h"

namespace zr::collation {

std::vector<std::string> DifferenceLines(const std::string& Word, const TDataInfomationRec& Source,
                                         const TDataInfomationRec& Target,
                                         const std::function<std::string(const std::string&)>& Date,
                                         const std::vector<std::string>& AfterCompany) {
    std::vector<std::string> lines;
    const auto pair = [&](const char* Heading, const std::string& S, const std::string& T) {
        lines.emplace_back(Heading);
        lines.push_back("　【" + Word + "元】：" + S);
        lines.push_back("　【" + Word + "先】：" + T);
        lines.emplace_back();
    };
    if (Source.SHOUGOU != Target.SHOUGOU) {
        pair("会社名に違いがありました。", Source.SHOUGOU, Target.SHOUGOU);
        lines.insert(lines.end(), AfterCompany.begin(), AfterCompany.end());
    }
    if (Source.KISHU != Target.KISHU)
        pair("期首に違いがありました。", Date(Source.KISHU), Date(Target.KISHU));
    if (Source.KIMATU != Target.KIMATU)
        pair("期末に違いがありました。", Date(Source.KIMATU), Date(Target.KIMATU));
    if (Source.TOTALSIWAKE < Target.TOTALSIWAKE)
        pair("仕訳件数(修正・削除仕訳含む)が減っています。", uAccFunction2::IntToCommaStr(Source.TOTALSIWAKE) + " 件",
             uAccFunction2::IntToCommaStr(Target.TOTALSIWAKE) + " 件");
    return lines;
}

TMessageInfoRec AgreementBox(const std::string& Word, const std::vector<std::string>& Lines) {
    TMessageInfoRec info;
    InitMessageInfoRec(info);
    info.Kind = 2;
    info.Caption = "データ照合チェックの結果";
    info.Message = "以下の項目に違いが検出されました。";
    info.Color = clRed;
    info.Details = Lines;
    info.AgreeText = "データ" + Word + "処理の続行に同意します。";
    return info;
}

} // namespace zr::collation
