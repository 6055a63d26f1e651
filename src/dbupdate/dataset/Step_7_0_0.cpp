/*
 * Holds the per-data-set work for steps 7.0.0 to 7.0.4. Step 7.0.0 first re-stores the data
 * password in coded form on the data set. Step 7.0.4 checks TAXMST for tax code 116 and keeps the
 * result for its file test. All three steps pick their files through LeaveOutByKind.
 */
#include "dbupdate/dataset/Step_7_0_0.h"

#include "data/uAccFunction.h"
#include "data/uAccFunction2Encode.h"
#include "data/uAccFunctionReg.h"
#include "dbupdate/dataset/FileStepWork.h"
#include "platform/fb/statement.h"

namespace zr::dbupdate::dataset {

namespace {

constexpr const char* kGroup = "基本設定";
constexpr const char* kPlain = "データパスワード";
constexpr const char* kCoded = "データパスワードV2";
constexpr const char* kText = "文字";

} // namespace

void ConvertDataPassword() {
    TAccValue Value;
    uAccFunction::GetAccReg(kGroup, kPlain, kText, Value, "");
    const std::string Password = uAccFunction::TrimZenkaku(Value.asText());
    // The plain entry is deleted before the empty test, so even an empty password leaves no plain
    // entry behind.
    uAccFunction::DeleteAccReg(kGroup, kPlain);
    if (Password.empty())
        return;
    uAccFunction2::TEasyEncodeInfo Info;
    uAccFunction2::InitEasyEncodeInfo(Info);
    Info.PadLen = uAccFunction2::DataPasswordLen;
    Info.TextLen = uAccFunction2::DataPasswordLen;
    Info.Key = std::string(uAccFunction2::DataPasswordKey);
    Info.PlainText = Password;
    // If encoding fails, any existing coded entry is removed rather than kept alongside a
    // different password.
    if (uAccFunction2::EasyEncode(Info))
        uAccFunction::PutAccReg(kGroup, kCoded, kText, TAccValue::Text(Info.CodedText));
    else
        uAccFunction::DeleteAccReg(kGroup, kCoded);
}

void Step_7_0_0(TFileStep& Step) {
    OnDataSet([](fb::Statement&) { ConvertDataPassword(); });
    LeaveOutByKind(Step, {1, 2, 3, 8, 11}, {4, 5, 6, 7, 9});
}

void Step_7_0_3(TFileStep& Step) { LeaveOutByKind(Step, {}, {1}); }

void Step_7_0_4(TFileStep& Step) {
    bool Has116 = false;
    OnDataSet([&](fb::Statement& Sql) {
        Sql.setSql("SELECT COUNT(TAX_CODE) AS RECCNT FROM TAXMST\n"
                   "WHERE TAX_CODE=116");
        Sql.open();
        // Has116 is true only when at least one TAXMST row has code 116; an empty result counts as
        // false.
        Has116 = !Sql.eof() && Sql.field("RECCNT").asInt64() > 0;
        Sql.close();
    });
    LeaveOutByKind(Step, {3}, {4}, [Has116](const std::string& F) {
        // The two files are left out only when code 116 is already present.
        return !Has116 || (F != "vqzup70201.sql" && F != "vqzup70202.sql");
    });
}

} // namespace zr::dbupdate::dataset
