// The operator's own settings: the SYSDEF row (created with defaults on first use), the typed SYSREG
// settings that belong to the operator or to the whole group, the company block of SYSTEMINI, and
// the operator's logon row that the close-down removes.
#include "data/uAccDM.h"
#include "data/uAccSettings.h"

#include "data/uAccFunction2Win.h"
#include "data/uAccIBError.h"
#include "data/uAccRegValue.h"
#include "platform/fb/transaction.h"

#include <QFont>
#include <QFontDatabase>

#include <array>
#include <string>

namespace zr {

using uAccFunction::ReportError;
using uAccFunction2::GetBitFlag;
using uAccFunction2::SetBitFlag;

namespace {

// Type words handed to SYSREG as TypeWord: funcGetSysReg stores them in STYPE when it inserts a
// row, and they choose the conversion between STEXT and TAccValue.
constexpr const char* kInt = "整数";
constexpr const char* kText = "文字";

// The dictionary settings in the order they are created and written back, with the slot of
// DicOpenKbn each one fills.
struct DicKey {
    // Key, type word and default text of the SYSREG row; the first member is left empty in every
    // entry.
    TTypedSetting setting;
    // Index into SysDef.DicOpenKbn: the 摘要 keys fill the even slots and the 取引先 keys the odd ones,
    // so slot order differs from the array order.
    int slot;
};
// fnGetSysDef's first-use arrays newDic and oemDic are indexed by position in this array, not by
// slot, so reordering entries changes which key receives which first-use value.
constexpr std::array<DicKey, 8> kDicKeys{{
    {{"", "摘要＿辞書開く区分", kInt, "1"}, 0},
    {{"", "摘要＿連想開く区分", kInt, "0"}, 2},
    {{"", "摘要＿自動開く区分", kInt, "0"}, 4},
    {{"", "摘要＿入力なし区分", kInt, "0"}, 6},
    {{"", "取引先＿辞書開く区分", kInt, "1"}, 1},
    {{"", "取引先＿連想開く区分", kInt, "0"}, 3},
    {{"", "取引先＿自動開く区分", kInt, "0"}, 5},
    {{"", "取引先＿入力なし区分", kInt, "0"}, 7},
}};

// Statement titles: key, part (BS, assets, liabilities, PL, selling expenses), layout (all accounts,
// fixed A4, fixed A3) and default, in the order they are read and written.
struct TitleKey {
    // Key, type word and default text of the title's SYSREG row.
    TTypedSetting setting;
    // First index of SysDef.StatementTitles.
    int part;
    // Second index of SysDef.StatementTitles.
    int layout;
};
// Ten of the fifteen part and layout cells; fnGetSysDef clears every cell first, so the five cells
// not listed here always read as empty text.
constexpr std::array<TitleKey, 10> kTitleKeys{{
    {{"", "全科目ＢＳタイトル", kText, "資産・負債・純資産"}, 0, 0},
    {{"", "全科目資産タイトル", kText, "資産の部"}, 1, 0},
    {{"", "全科目負債タイトル", kText, "負債・純資産の部"}, 2, 0},
    {{"", "全科目ＰＬタイトル", kText, "損益"}, 3, 0},
    {{"", "定形A4資産タイトル", kText, "資産の部"}, 1, 1},
    {{"", "定形A4負債タイトル", kText, "負債・純資産の部"}, 2, 1},
    {{"", "定形A4ＰＬタイトル", kText, "損益"}, 3, 1},
    {{"", "定形A4販売費タイトル", kText, "販売費・一般管理費"}, 4, 1},
    {{"", "定形A3ＢＳタイトル", kText, "資産・負債・純資産"}, 0, 2},
    {{"", "定形A3ＰＬタイトル", kText, "損益"}, 3, 2},
}};

// OemKind 1 and 2 are the two editions that get other first-use defaults, other defaults for
// several settings, and the extra SYSREG reads and writes.
bool isOem() { return OemKind == 1 || OemKind == 2; }

// The SYSDEF columns read and written as integers, with their fields.
struct IntColumn {
    // Must be the SYSDEF column name: it is the field name read from SELECT * and also the column
    // and parameter name in the UPDATE built by fnPutSysDef.
    const char* name;
    // Pointer to the SysDef member the column is read into and written from.
    std::int32_t TSystemDef::*field;
};
// fnGetSysDef and fnPutSysDef both walk this table, so an entry added here is read and written
// with no other change; Reserve5 is handled apart from it.
const std::array<IntColumn, 58> kIntColumns{{
    {"MFTop", &TSystemDef::MFTop},
    {"MFLeft", &TSystemDef::MFLeft},
    {"MFWidth", &TSystemDef::MFWidth},
    {"MFHeight", &TSystemDef::MFHeight},
    {"LastMenu", &TSystemDef::LastMenu},
    {"FontSize", &TSystemDef::FontSize},
    {"FontStyle", &TSystemDef::FontStyle},
    {"FontCharset", &TSystemDef::FontCharSet},
    {"FontHeight", &TSystemDef::FontHeight},
    {"GridResize", &TSystemDef::GridResize},
    {"ShowHint", &TSystemDef::ShowHint},
    {"GridMaxRow", &TSystemDef::GridMaxRow},
    {"GridRsiz", &TSystemDef::GridRsiz},
    {"ClientColor", &TSystemDef::ClientColor},
    {"ClientColor1", &TSystemDef::ClientColor1},
    {"ClientColor2", &TSystemDef::ClientColor2},
    {"ClientColor3", &TSystemDef::ClientColor3},
    {"ForeColor", &TSystemDef::ForeColor},
    {"BorderColor", &TSystemDef::BorderColor},
    {"ActiveColor", &TSystemDef::ActiveColor},
    {"ThruBorderColor", &TSystemDef::ThruBorderColor},
    {"ColHeaderColor", &TSystemDef::ColHeaderColor},
    {"FixedTopColor", &TSystemDef::FixedTopColor},
    {"RowHeaderColor", &TSystemDef::RowHeaderColor},
    {"FixedLeftColor", &TSystemDef::FixedLeftColor},
    {"TotalColor", &TSystemDef::TotalColor},
    {"NetColor1", &TSystemDef::NetColor1},
    {"NetColor2", &TSystemDef::NetColor2},
    {"PLineColor1", &TSystemDef::PLineColor1},
    {"PLineColor2", &TSystemDef::PLineColor2},
    {"PreviewZOOM", &TSystemDef::PreviewZOOM},
    {"PanelColor", &TSystemDef::PanelColor},
    {"PanelBackColor", &TSystemDef::PanelBackColor},
    {"MenuPrintSw", &TSystemDef::MenuPrintSw},
    {"HojWait", &TSystemDef::HojWait},
    {"DicSwitch", &TSystemDef::DicSwitch},
    {"DicTekAuto", &TSystemDef::DicTekAuto},
    {"DicTorAuto", &TSystemDef::DicTorAuto},
    {"DicUsednt", &TSystemDef::DicUsednt},
    {"DicType", &TSystemDef::DicType},
    {"DicNum1", &TSystemDef::DicNum1},
    {"DicNum2", &TSystemDef::DicNum2},
    {"DicSortType", &TSystemDef::DicSortType},
    {"ColHeaderGradColor1", &TSystemDef::ColHeaderGradColor1},
    {"ColHeaderGradColor2", &TSystemDef::ColHeaderGradColor2},
    {"ShowDataSentaku", &TSystemDef::ShowDataSentaku},
    {"UserPrint", &TSystemDef::UserPrint},
    {"SwkTotal", &TSystemDef::SwkTotal},
    {"SwkLine", &TSystemDef::SwkLine},
    {"KingakuPlus", &TSystemDef::KingakuPlus},
    {"ZeroPrint", &TSystemDef::ZeroPrint},
    {"SankakuPlus", &TSystemDef::SankakuPlus},
    {"TEK_AUTOUP", &TSystemDef::TEK_AUTOUP},
    {"TOR_AUTOUP", &TSystemDef::TOR_AUTOUP},
    {"Reserve1", &TSystemDef::Reserve1},
    {"Reserve2", &TSystemDef::Reserve2},
    {"Reserve3", &TSystemDef::Reserve3},
    {"Reserve4", &TSystemDef::Reserve4},
}};

// Text counterpart of IntColumn, walked the same way for reading and writing.
struct TextColumn {
    const char* name;
    std::string TSystemDef::*field;
};
const std::array<TextColumn, 5> kTextColumns{{
    {"DataDir", &TSystemDef::DataDir},
    {"PrinterName", &TSystemDef::PrinterName},
    {"FontName", &TSystemDef::FontName},
    {"ZenkaiDrive", &TSystemDef::ZenkaiDrive},
    {"SSTR", &TSystemDef::SSTR},
}};

// The Reserve4 bits and the fields they mirror (bits 5 and 6 are the combined Reserve4Kind).
struct BitField {
    // Bit number as passed to GetBitFlag and SetBitFlag.
    int bit;
    std::int32_t TSystemDef::*field;
};
// Nine single-bit fields; bits 5 and 6 are left out because they encode the one three-valued
// Reserve4Kind.
const std::array<BitField, 9> kReserve4Bits{{
    {1, &TSystemDef::KyoyuDataAuto},
    {2, &TSystemDef::DataListUpdate},
    {3, &TSystemDef::ShouhyouDisp},
    {4, &TSystemDef::SitenRenban},
    {7, &TSystemDef::MotochoZandaka},
    {8, &TSystemDef::Reserve4Bit8},
    {9, &TSystemDef::Reserve4Bit9},
    {10, &TSystemDef::WarekiDisp},
    {11, &TSystemDef::SankiJun},
}};

// Must cover exactly the bits buildReserve2 may set, or a field turned from 1 to 0 would leave its
// old bit standing.
constexpr std::int32_t kReserve2Mirrored = 0x3;     // bits 1 and 2
// Eleven bits, covering the nine table bits plus bits 5 and 6.
constexpr std::int32_t kReserve4Mirrored = 0x7FF;   // bits 1 to 11

// The mirrored bits of Reserve2 and Reserve4 built from their fields over Base; the other bits of
// Base stay as they are, since other programs keep their own options in the same columns.
std::int32_t buildReserve2(std::int32_t Base) {
    // Clearing first makes a field set to 0 clear its bit; for instance Base 0x5 with FusaiKaiPage
    // 0 and SotowakuKahen 1 becomes 0x4 and then 0x6.
    std::int32_t v = Base & ~kReserve2Mirrored;
    // Only the value 1 sets the bit; 2 or any other value leaves it clear.
    if (SysDef.FusaiKaiPage == 1)
        SetBitFlag(v, 1);
    if (SysDef.SotowakuKahen == 1)
        SetBitFlag(v, 2);
    return v;
}

std::int32_t buildReserve4(std::int32_t Base) {
    // Same clear-then-set scheme as buildReserve2, over the eleven mirrored bits.
    std::int32_t v = Base & ~kReserve4Mirrored;
    for (const BitField& b : kReserve4Bits)
        if (SysDef.*b.field == 1)
            SetBitFlag(v, b.bit);
    // Kind 1 sets bit 5, kind 2 sets bit 6, any other kind sets neither, so the two bits are never
    // both set by this function.
    if (SysDef.Reserve4Kind == 1)
        SetBitFlag(v, 5);
    else if (SysDef.Reserve4Kind == 2)
        SetBitFlag(v, 6);
    return v;
}

// Inverse of the two builders, applied after the columns have been read into SysDef.Reserve2 and
// SysDef.Reserve4.
void decodeReserveBits() {
    SysDef.FusaiKaiPage = GetBitFlag(SysDef.Reserve2, 1);
    SysDef.SotowakuKahen = GetBitFlag(SysDef.Reserve2, 2);
    for (const BitField& b : kReserve4Bits)
        SysDef.*b.field = GetBitFlag(SysDef.Reserve4, b.bit);
    // Bit 5 wins when both bits are stored, so such a value reads as kind 1 and comes back from
    // fnPutSysDef with bit 6 cleared; bit 6 alone gives 2, neither gives 0.
    SysDef.Reserve4Kind = GetBitFlag(SysDef.Reserve4, 5) ? 1 : GetBitFlag(SysDef.Reserve4, 6) ? 2 : 0;
}

// DialogFont takes the operator's font only when that font is installed.
void applyDialogFont() {
    // No font object or no stored font name leaves the dialog font untouched.
    if (!SysDef.DialogFont || SysDef.FontName.empty())
        return;
    const QString family = QString::fromStdString(SysDef.FontName);
    // A family not installed leaves the whole font unchanged, size and style included.
    if (!QFontDatabase::families().contains(family))
        return;
    QFont& f = *SysDef.DialogFont;
    f.setFamily(family);
    // A size of 0 or below keeps the current point size.
    if (SysDef.FontSize > 0)
        f.setPointSize(SysDef.FontSize);
    // Styles 0 to 3 act as bold 1 plus italic 2; any other value keeps the current bold and
    // italic.
    switch (SysDef.FontStyle) {
    case 0: f.setBold(false); f.setItalic(false); break;
    case 1: f.setBold(true); f.setItalic(false); break;
    case 2: f.setBold(false); f.setItalic(true); break;
    case 3: f.setBold(true); f.setItalic(true); break;
    default: break;
    }
    // The character set has no counterpart in Qt: every font carries all of its scripts.
}

} // namespace

// ---------------------------------------------------------------------------------------------
// SYSREG

void TDM::funcGetSysReg(const std::string& Key, const std::string& TypeWord, TAccValue& Value, std::int32_t Code,
                        const std::string& Default) {
    // This outer handler only sees the failure to open the transaction scope; failures inside are
    // handled by the inner one.
    try {
        // The lookup, the first-use insert and the conversion share one transaction, committed
        // only when all three succeed.
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            QueryDef.setSql("SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
            QueryDef.setInteger("OPCODE", Code);
            QueryDef.setString("SCODE", Key);
            QueryDef.open();
            std::string text;
            // An existing row's STEXT is used as stored, whatever its STYPE.
            if (!QueryDef.eof()) {
                text = QueryDef.field("STEXT").asString();
                QueryDef.close();
            } else {
                // A missing row is inserted with the given default and type word, so the next read
                // finds the default as a stored value.
                QueryDef.close();
                QueryDef.setSql("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
                QueryDef.setInteger("OPCODE", Code);
                QueryDef.setString("SCODE", Key);
                QueryDef.setString("STYPE", TypeWord);
                QueryDef.setString("STEXT", Default);
                QueryDef.execute();
                text = Default;
            }
            // Both an empty stored STEXT and an empty default reach the conversion as one blank.
            if (text.empty())
                text.assign(1, ' ');   // one blank (GCC 12 misreads the literal assignment as overlapping)
            // Converting before the commit means a conversion error also undoes a first-use
            // insert.
            TAccValue converted = TypeWordTextToValue(TypeWord, text, TypeWordStore::SysReg);
            tx.commit();
            // Value changes only after the commit succeeded; on any failure it keeps what the
            // caller passed in, which sysRegInt relies on.
            Value = std::move(converted);
        } catch (const std::exception& e) {
            // Failures are reported and rolled back here and never rethrown, so callers carry on
            // with their own value.
            QueryDef.close();
            ReportError(e, "TDM.funcGetSysReg", "システム共通変数の取得に失敗しました。", true);
            fb::rollbackQuietly(tx);
        }
    } catch (const std::exception& e) {   // the transaction could not even start
        ReportError(e, "TDM.funcGetSysReg", "システム共通変数の取得に失敗しました。", true);
    }
}

// Operator-owned rows are keyed by SysDef.OpCode; group-wide rows use another code, such as the
// GroupId * 10000 + 9999 of DataHasonCheckKbn.
void TDM::funcGetSysRegOpe(const std::string& Key, const std::string& TypeWord, TAccValue& Value,
                           const std::string& Default) {
    funcGetSysReg(Key, TypeWord, Value, SysDef.OpCode, Default);
}

void TDM::funcPutSysReg(const std::string& Key, const std::string& TypeWord, std::int32_t Code,
                        const TAccValue& Value) {
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            // COUNT always yields one row; the eof test below only guards against an empty result.
            QueryDef.setSql("SELECT COUNT(OPCODE) AS RECCNT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE");
            QueryDef.setInteger("OPCODE", Code);
            QueryDef.setString("SCODE", Key);
            QueryDef.open();
            const bool exists = !QueryDef.eof() && QueryDef.field("RECCNT").asInteger() != 0;
            QueryDef.close();
            // An update keeps the row's stored STYPE; only a new row takes TypeWord.
            if (exists) {
                QueryDef.setSql("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
            } else {
                QueryDef.setSql("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
                QueryDef.setString("STYPE", TypeWord);
            }
            // Bound after the statement is chosen, since both statements use OPCODE and SCODE.
            QueryDef.setInteger("OPCODE", Code);
            QueryDef.setString("SCODE", Key);
            // A type word the store does not know stores a null.
            if (const auto text = TypeWordValueToText(TypeWord, Value, TypeWordStore::SysReg))
                QueryDef.setString("STEXT", *text);
            else
                QueryDef.setNull("STEXT");
            // A failed write is reported in the handler below and not rethrown, so callers such as
            // fnPutSysDef cannot tell it happened.
            QueryDef.execute();
            tx.commit();
        } catch (const std::exception& e) {
            QueryDef.close();
            ReportError(e, "TDM.funcPutSysReg", "システム共通変数の保存に失敗しました。", true);
            fb::rollbackQuietly(tx);
        }
    } catch (const std::exception& e) {
        ReportError(e, "TDM.funcPutSysReg", "システム共通変数の保存に失敗しました。", true);
    }
}

// Writes the operator's own row, keyed by SysDef.OpCode.
void TDM::funcPutSysRegOpe(const std::string& Key, const std::string& TypeWord, const TAccValue& Value) {
    funcPutSysReg(Key, TypeWord, SysDef.OpCode, Value);
}

// ---------------------------------------------------------------------------------------------
// SYSDEF

namespace {

// One SYSREG read inside fnGetSysDef: a failed read has been reported by the call and leaves an
// empty value, which reads as 0 or as an empty text.
// The declared default, or `Default` where it depends on the edition or on the field's value.
std::int32_t sysRegInt(TDM& dm, const TTypedSetting& Setting, const std::string& Default) {
    TAccValue v = TAccValue::Text("");
    // A failed read is reported inside the call and returns normally, so fnGetSysDef goes on with
    // the remaining settings.
    dm.funcGetSysRegOpe(Setting.Key, Setting.TypeWord, v, Default);
    return v.asInteger();
}

// Uses the default declared with the setting.
std::int32_t sysRegInt(TDM& dm, const TTypedSetting& Setting) { return sysRegInt(dm, Setting, Setting.Default); }

// Text counterpart of sysRegInt; a failed read yields the empty text it starts with.
std::string sysRegText(TDM& dm, const TTypedSetting& Setting) {
    TAccValue v = TAccValue::Text("");
    dm.funcGetSysRegOpe(Setting.Key, Setting.TypeWord, v, Setting.Default);
    return v.asText();
}

// Failures are reported inside the call and do not reach the caller.
void putInt(TDM& dm, const TTypedSetting& Setting, std::int32_t Value) {
    dm.funcPutSysRegOpe(Setting.Key, Setting.TypeWord, TAccValue::Int(Value));
}

// Text counterpart of putInt, with the same error handling.
void putText(TDM& dm, const TTypedSetting& Setting, const std::string& Value) {
    dm.funcPutSysRegOpe(Setting.Key, Setting.TypeWord, TAccValue::Text(Value));
}

} // namespace

// Loads SysDef for SysDef.OpCode: the SYSDEF row, the SYSINI company records and the typed SYSREG
// settings, all under IBTransactionDEF, which is committed at the end; any exception is reported,
// rolled back and answered with false.
bool TDM::fnGetSysDef() {
    try {
        if (!IBTransactionDEF.active())
            IBTransactionDEF.start();

        // Step 1: the operator's row, created with the defaults on first use.
        IBQSysDefGet.setSql("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
        // SysDef.OpCode must be set before this is called; it keys every SYSDEF and operator
        // SYSREG access here.
        IBQSysDefGet.setInteger("OPCODE", SysDef.OpCode);
        IBQSysDefGet.open();
        // No row yet: the operator's first use.
        if (IBQSysDefGet.eof()) {
            IBQSysDefGet.close();
            IBQSysDefPut.setSql(
                "INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,"
                "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,"
                "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)"
                "VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,"
                ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
                ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
            // Only these columns are given values; all others are left to the table.
            auto& p = IBQSysDefPut;
            p.setInteger("OPCODE", SysDef.OpCode);
            p.setInteger("ColHeaderColor", DefaultColors.ColHeaderColor);
            p.setInteger("ColHeaderGradColor1", DefaultColors.ColHeaderGradColor1);
            p.setInteger("ColHeaderGradColor2", DefaultColors.ColHeaderGradColor2);
            p.setInteger("ClientColor", DefaultColors.ClientColor);
            p.setInteger("ClientColor1", DefaultColors.ClientColor1);
            p.setInteger("ClientColor2", DefaultColors.ClientColor2);
            p.setInteger("TotalColor", DefaultColors.TotalColor);
            p.setInteger("ActiveColor", DefaultColors.ActiveColor);
            // Literal colors, unlike the ones above that come from DefaultColors.
            p.setInteger("NetColor1", RGBColor(215, 255, 215));
            p.setInteger("NetColor2", RGBColor(215, 255, 215));
            p.setInteger("PLineColor1", RGBColor(0, 121, 0));
            p.setInteger("PLineColor2", RGBColor(0, 121, 0));
            // The OEM editions start with other dictionary defaults.
            p.setInteger("DICSWITCH", isOem() ? 2 : 0);
            p.setInteger("DicTekAuto", isOem() ? 2 : 1);
            p.setInteger("DicTorAuto", isOem() ? 0 : 1);
            p.execute();
            // Reopens the same query, its SQL and OPCODE unchanged, so the column reading further
            // down sees the new row.
            IBQSysDefGet.open();

            // First-use values by position in kDicKeys, not slot: positions 0, 2, 4 and 6 get 1,
            // so 摘要＿自動開く区分 starts at 1 although its declared default is 0; writing the rows now
            // makes the later reads find these values.
            constexpr std::array<int, 8> newDic{1, 0, 1, 0, 1, 0, 1, 0};
            for (std::size_t i = 0; i < kDicKeys.size(); ++i)
                putInt(*this, kDicKeys[i].setting, newDic[i]);
            // The OEM editions also write their own first values for ten typed settings and then
            // overwrite the dictionary rows with oemDic, where for instance position 1 (摘要＿連想開く区分)
            // gets 1.
            if (isOem()) {
                for (const auto& [setting, value] : std::array<std::pair<TTypedSetting, int>, 10>{{
                         {sysreg::JikouMokuIdouKbn, 1}, {sysreg::KamokuKeta, 0}, {sysreg::HojoKeta, 0},
                         {sysreg::BumonKeta, 1}, {sysreg::SwkHizukeFocus, 1}, {sysreg::MotochoZandaka, 1},
                         {sysreg::SisanSyukeiKbn, 1}, {sysreg::Motocho1Gyo, 0}, {sysreg::MotochoFusen, 0},
                         {sysreg::RensoJoken, 1}}})
                    putInt(*this, setting, value);
                constexpr std::array<int, 8> oemDic{0, 1, 1, 0, 1, 0, 0, 0};
                for (std::size_t i = 0; i < kDicKeys.size(); ++i)
                    putInt(*this, kDicKeys[i].setting, oemDic[i]);
            }
        }

        // Step 4: the columns into their fields.
        SysDef.MenuHostFlag = 0;
        // The query is on the found or the freshly inserted row.
        auto& q = IBQSysDefGet;
        for (const TextColumn& c : kTextColumns)
            SysDef.*c.field = q.field(c.name).asString();
        for (const IntColumn& c : kIntColumns)
            SysDef.*c.field = q.field(c.name).asInteger();
        // Reserve5 is read outside kIntColumns; fnPutSysDef writes it back explicitly.
        SysDef.Reserve5 = q.field("Reserve5").asInteger();
        // Zero gradient colors are replaced in memory only; the row keeps 0 until fnPutSysDef
        // writes the fields back.
        if (SysDef.ColHeaderGradColor1 == 0)
            SysDef.ColHeaderGradColor1 = RGBColor(255, 255, 255);
        if (SysDef.ColHeaderGradColor2 == 0)
            SysDef.ColHeaderGradColor2 = RGBColor(187, 187, 187);
        // Closed once every column is in SysDef.
        q.close();

        // Must follow the reading of Reserve2 and Reserve4, whose bits it copies into their
        // fields.
        decodeReserveBits();

        // Step 6: the company block and the system-wide facility right.
        SysDef.CompanyName.clear();
        SysDef.CompanyAddress.clear();
        SysDef.CompanyTel.clear();
        SysDef.SysIni10Reserve1 = SysDef.SysIni10Reserve2 = SysDef.SysIni10Reserve3 = 0;
        TSystemIniRec ini;
        // Record 10 holds the company block as NAME, JYUSHO and TEL name-value pairs in SSTR plus
        // three reserve numbers.
        ini.REC = 10;
        // A missing row reads as an empty one, which leaves the block cleared.
        if (GetSysIni(ini)) {
            SysDef.CompanyName = GetNameValue(ini.SSTR, "NAME");
            SysDef.CompanyAddress = GetNameValue(ini.SSTR, "JYUSHO");
            SysDef.CompanyTel = GetNameValue(ini.SSTR, "TEL");
            SysDef.SysIni10Reserve1 = ini.RESERVE1;
            SysDef.SysIni10Reserve2 = ini.RESERVE2;
            SysDef.SysIni10Reserve3 = ini.RESERVE3;
        }
        TSystemIniRec ini20;
        ini20.REC = 20;
        // The RESERVE1 of record 20, or 0 when that record is missing.
        SysDef.AllSisetuSystem = GetSysIni(ini20) ? ini20.RESERVE1 : 0;

        // Step 7: defaults of the mirrored fields.
        SysDef.JikouMokuIdouKbn = 0;
        SysDef.KamokuKeta = SysDef.HojoKeta = SysDef.BumonKeta = 0;
        SysDef.SwkHizukeFocus = 2;
        SysDef.SisanSyukeiKbn = 0;
        SysDef.Motocho1Gyo = SysDef.MotochoFusen = SysDef.RensoJoken = 0;

        // Step 8: the typed settings.
        if (isOem()) {
            SysDef.JikouMokuIdouKbn = sysRegInt(*this, sysreg::JikouMokuIdouKbn);
            SysDef.KamokuKeta = static_cast<byte>(sysRegInt(*this, sysreg::KamokuKeta));
            SysDef.HojoKeta = static_cast<byte>(sysRegInt(*this, sysreg::HojoKeta));
            SysDef.BumonKeta = static_cast<byte>(sysRegInt(*this, sysreg::BumonKeta));
            // OemKind 2 grants the right regardless of record 20.
            if (OemKind == 2)
                SysDef.AllSisetuSystem = 1;
            SysDef.SwkHizukeFocus = static_cast<byte>(sysRegInt(*this, sysreg::SwkHizukeFocus));
            // Setting these to 1 makes 1 the default text of the two reads that follow, used when
            // their rows are missing.
            SysDef.MotochoZandaka = 1;
            SysDef.SisanSyukeiKbn = 1;
            SysDef.Motocho1Gyo = sysRegInt(*this, sysreg::Motocho1Gyo);
            SysDef.MotochoFusen = sysRegInt(*this, sysreg::MotochoFusen);
            SysDef.RensoJoken = sysRegInt(*this, sysreg::RensoJoken);
        }
        // The default is the field's current value: outside OEM a MotochoZandaka decoded as 0 from
        // Reserve4 inserts a missing row as "0".
        SysDef.MotochoZandaka = sysRegInt(*this, sysreg::MotochoZandaka, std::to_string(SysDef.MotochoZandaka));
        SysDef.SisanSyukeiKbn = sysRegInt(*this, sysreg::SisanSyukeiKbn, std::to_string(SysDef.SisanSyukeiKbn));
        // Edition-dependent defaults: OEM 1 for the title and period kinds and 0 for the page
        // break, the other editions the reverse.
        SysDef.MotochoTitleKbn = sysRegInt(*this, sysreg::MotochoTitleKbn, isOem() ? "1" : "0");
        SysDef.SisanBSKaiPage = sysRegInt(*this, sysreg::SisanBSKaiPage, isOem() ? "0" : "1");
        SysDef.SisanTitleKbn = sysRegInt(*this, sysreg::SisanTitleKbn, isOem() ? "1" : "0");
        SysDef.SisanKikanKbn = sysRegInt(*this, sysreg::SisanKikanKbn, isOem() ? "1" : "0");

        SysDef.SisanTitle = sysRegText(*this, sysreg::SisanTitle);
        SysDef.Sisan2KiTitle = sysRegText(*this, sysreg::Sisan2KiTitle);
        // Every cell is cleared first so the cells without a key read as empty.
        for (auto& part : SysDef.StatementTitles)
            for (auto& title : part)
                title.clear();
        for (const TitleKey& t : kTitleKeys)
            SysDef.StatementTitles[t.part][t.layout] = sysRegText(*this, t.setting);

        {
            TAccValue v = TAccValue::Text("");
            // A group-wide row shared by every operator of the group: GroupId 3 reads OPCODE
            // 39999.
            funcGetSysReg(sysreg::DataHasonCheckKbn.Key, sysreg::DataHasonCheckKbn.TypeWord, v, SysDef.GroupId * 10000 + 9999,
                          sysreg::DataHasonCheckKbn.Default);
            SysDef.DataHasonCheckKbn = v.asInteger();
        }
        SysDef.DataPlace = sysRegInt(*this, sysreg::DataPlace);
        SysDef.TekiyoEditMode = sysRegInt(*this, sysreg::TekiyoEditMode);
        SysDef.TekiyoInputKbn = sysRegInt(*this, sysreg::TekiyoInputKbn);
        SysDef.TorihikiInputKbn = sysRegInt(*this, sysreg::TorihikiInputKbn);
        SysDef.UramenKeisen = sysRegInt(*this, sysreg::UramenKeisen);
        SysDef.TaxCodePrint = sysRegInt(*this, sysreg::TaxCodePrint);
        // The editions that are not OEM always print the tax code; the stored row changes to 1
        // only when fnPutSysDef writes it.
        if (!isOem())
            SysDef.TaxCodePrint = 1;
        SysDef.TegataSousai = sysRegInt(*this, sysreg::TegataSousai);
        SysDef.HanbaihiKumiire = sysRegInt(*this, sysreg::HanbaihiKumiire);
        SysDef.SisanGyosu = sysRegInt(*this, sysreg::SisanGyosu);
        SysDef.RensoCodeInput = sysRegInt(*this, sysreg::RensoCodeInput);
        SysDef.RensoSortOrder = sysRegInt(*this, sysreg::RensoSortOrder);
        // Read a second time with the current value as default: for OEM this is the value just
        // read, elsewhere the 0 set above.
        SysDef.MotochoFusen = sysRegInt(*this, sysreg::MotochoFusen, std::to_string(SysDef.MotochoFusen));

        // Each dictionary setting lands in its own slot of DicOpenKbn.
        for (const DicKey& d : kDicKeys)
            SysDef.DicOpenKbn[d.slot] = sysRegInt(*this, d.setting);

        // Steps 9 to 11.
        SysDef.ProgressDialog = nullptr;
        GetSysDBVersion();
        applyDialogFont();
        // Committed only after every read and the font have been applied.
        IBTransactionDEF.commit();
        return true;
    } catch (const std::exception& e) {
        // Whatever failed, the query is closed, the error is reported and the transaction rolled
        // back; ending the application is left to whoever acts on the false result.
        IBQSysDefGet.close();
        ReportError(e, "TDM.fnGetSysDef", "システム情報の取得に失敗しました。\rアプリケーションを終了します。", true);
        fb::rollbackQuietly(IBTransactionDEF);
        return false;
    }
}

// Writes SysDef back: the SYSDEF row in IBTransactionDEF, then the typed settings, each in a
// transaction of its own.
bool TDM::fnPutSysDef() {
    try {
        if (!IBTransactionDEF.active())
            IBTransactionDEF.start();

        // Only the mirrored bits are this program's; the rest of each column is kept as stored.
        std::int32_t storedReserve2 = SysDef.Reserve2;
        std::int32_t storedReserve4 = SysDef.Reserve4;
        IBQSysDefPut.setSql("SELECT RESERVE2,RESERVE4 FROM SYSDEF WHERE OPCODE=:OPCODE");
        IBQSysDefPut.setInteger("OPCODE", SysDef.OpCode);
        IBQSysDefPut.open();
        if (!IBQSysDefPut.eof()) {
            storedReserve2 = IBQSysDefPut.field("RESERVE2").asInteger();
            storedReserve4 = IBQSysDefPut.field("RESERVE4").asInteger();
        }
        IBQSysDefPut.close();
        // Building over the stored values keeps the bits this program does not mirror exactly as
        // the table has them.
        SysDef.Reserve2 = buildReserve2(storedReserve2);
        SysDef.Reserve4 = buildReserve4(storedReserve4);

        // The voucher column option lives in bit 3 of Reserve4; the SHOUHYOU column is nobody's and is
        // left as it is.
        std::string sql = "UPDATE SYSDEF SET ";
        for (const TextColumn& c : kTextColumns)
            sql += std::string(c.name) + "=:" + c.name + ",";
        for (const IntColumn& c : kIntColumns)
            sql += std::string(c.name) + "=:" + c.name + ",";
        sql += "Reserve5=:Reserve5 WHERE OPCODE=:OPCODE";
        auto& p = IBQSysDefPut;
        p.setSql(sql);
        for (const TextColumn& c : kTextColumns)
            p.setString(c.name, SysDef.*c.field);
        for (const IntColumn& c : kIntColumns)
            p.setInteger(c.name, SysDef.*c.field);
        p.setInteger("Reserve5", SysDef.Reserve5);
        p.setInteger("OPCODE", SysDef.OpCode);
        // A missing row is not inserted here; the update then changes no row without an error.
        p.execute();
        // Committed before the typed settings: a failed SYSREG write is reported inside putInt,
        // does not undo this update, and still leaves the result true.
        IBTransactionDEF.commit();

        // OEM-only settings are written only by the OEM editions, matching the reads in
        // fnGetSysDef.
        if (isOem()) {
            putInt(*this, sysreg::JikouMokuIdouKbn, SysDef.JikouMokuIdouKbn);
            putInt(*this, sysreg::KamokuKeta, SysDef.KamokuKeta);
            putInt(*this, sysreg::HojoKeta, SysDef.HojoKeta);
            putInt(*this, sysreg::BumonKeta, SysDef.BumonKeta);
            putInt(*this, sysreg::SwkHizukeFocus, SysDef.SwkHizukeFocus);
            putInt(*this, sysreg::Motocho1Gyo, SysDef.Motocho1Gyo);
            putInt(*this, sysreg::MotochoFusen, SysDef.MotochoFusen);
            putInt(*this, sysreg::RensoJoken, SysDef.RensoJoken);
        }
        putInt(*this, sysreg::SisanSyukeiKbn, SysDef.SisanSyukeiKbn);
        putInt(*this, sysreg::MotochoTitleKbn, SysDef.MotochoTitleKbn);
        putInt(*this, sysreg::SisanBSKaiPage, SysDef.SisanBSKaiPage);
        putInt(*this, sysreg::SisanTitleKbn, SysDef.SisanTitleKbn);
        putText(*this, sysreg::SisanTitle, SysDef.SisanTitle);
        putText(*this, sysreg::Sisan2KiTitle, SysDef.Sisan2KiTitle);
        for (const TitleKey& t : kTitleKeys)
            putText(*this, t.setting, SysDef.StatementTitles[t.part][t.layout]);
        putInt(*this, sysreg::MotochoZandaka, SysDef.MotochoZandaka);
        putInt(*this, sysreg::DataPlace, SysDef.DataPlace);
        putInt(*this, sysreg::TekiyoEditMode, SysDef.TekiyoEditMode);
        putInt(*this, sysreg::TekiyoInputKbn, SysDef.TekiyoInputKbn);
        putInt(*this, sysreg::TorihikiInputKbn, SysDef.TorihikiInputKbn);
        putInt(*this, sysreg::UramenKeisen, SysDef.UramenKeisen);
        putInt(*this, sysreg::TaxCodePrint, SysDef.TaxCodePrint);
        putInt(*this, sysreg::TegataSousai, SysDef.TegataSousai);
        putInt(*this, sysreg::HanbaihiKumiire, SysDef.HanbaihiKumiire);
        putInt(*this, sysreg::RensoCodeInput, SysDef.RensoCodeInput);
        putInt(*this, sysreg::RensoSortOrder, SysDef.RensoSortOrder);
        // Written for every edition; the OEM editions thus write MotochoFusen twice.
        putInt(*this, sysreg::MotochoFusen, SysDef.MotochoFusen);
        putInt(*this, sysreg::SisanKikanKbn, SysDef.SisanKikanKbn);
        // Each dictionary setting is written from its own slot.
        for (const DicKey& d : kDicKeys)
            putInt(*this, d.setting, SysDef.DicOpenKbn[d.slot]);
        return true;
    } catch (const std::exception& e) {
        IBQSysDefPut.close();
        ReportError(e, "TDM.fnPutSysDef", "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。",
                    true);
        fb::rollbackQuietly(IBTransactionDEF);
        return false;
    }
}

// Removes the LOGONUSERLIST row of this program's logon in a transaction of its own; failures are
// reported and not rethrown.
void TDM::DeleteLogonInfo() {
    try {
        fb::TransactionScope tx(IBTransactionDEF);
        try {
            std::int32_t code = SysDef.OpCode;
            // Electronic ledger and cloud analysis log on with GroupId * 10000 + 1 and cash book
            // with + 2, so GroupId 3 gives 30001 or 30002; every other mode uses the operator's
            // code.
            if (RunMode == rmElectronicLedger || RunMode == rmCloudAnalysis)
                code = SysDef.GroupId * 10000 + 1;
            else if (RunMode == rmCashBook)
                code = SysDef.GroupId * 10000 + 2;
            QueryDef.setSql("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
            QueryDef.setInteger("OPCODE", code);
            QueryDef.execute();
            tx.commit();
        } catch (const std::exception& e) {
            ReportError(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。", true);
            fb::rollbackQuietly(tx);
        }
    } catch (const std::exception& e) {
        ReportError(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。", true);
    }
}

} // namespace zr
