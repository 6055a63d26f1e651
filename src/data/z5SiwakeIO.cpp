#include "data/z5SiwakeIO.h"

#include "data/uAccDateCmp.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccIBError.h"
#include "data/uAccTaxCmp.h"
#include "platform/cp932.h"
#include "platform/fb/error.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace zr {

namespace {

// The two texts of a check message: [0] interactive entry, [1] imported data.
struct CheckText {
    const char* text[2];
};

const CheckText kPeriod{{"日付が会計期間外または、決算区分の指定が不正です。", "日付が会計期間外または、決算区分の設定が不正です。"}};
const CheckText kAuditLock{{"監査済みの仕訳は訂正できません。", "監査済みの仕訳が設定されました。"}};
const CheckText kAuditDate{{"監査済みの日付は入力できません。", "日付に監査済みの日付が設定されました。"}};
const CheckText kApproved{{"承認済みの仕訳は訂正できません。", "承認済みの仕訳が設定されました。"}};
const CheckText kGenka{{"個別原価コードが見つかりません。", "個別原価コードの設定が不正です。"}};
const CheckText kBranch{{"本・支店コードが不正です。データを選択し直してください。", "本・支店コードが不正です。"}};
const CheckText kRatesDiffer{{"借方と貸方の消費税率が違います。", "借方と貸方の消費税率が違います。"}};
const CheckText kAmountZero{{"金額を入力してください。", "金額の設定が不正です。（０円 または null）"}};
const CheckText kAmountMinus{{"マイナス金額は入力できません。", "金額にマイナス値が設定されました。"}};
const CheckText kAmountDigits{{"金額桁数がオーバーしています。", "金額の設定が不正です。（桁数オーバー）"}};

// Per side: [0] debit, [1] credit.
const CheckText kAccount[2] = {{{"借方の科目コードが見つかりません。", "借方の科目コードの設定が不正です。"}},
                               {{"貸方の科目コードが見つかりません。", "貸方の科目コードの設定が不正です。"}}};
const CheckText kSubAccount[2] = {{{"借方の補助コードを入力してください。", "借方の補助コードの設定が不正です。"}},
                                  {{"貸方の補助コードを入力してください。", "貸方の補助コードの設定が不正です。"}}};
const CheckText kDepartment[2] = {{{"借方の部門コードが見つかりません。", "借方の部門コードの設定が不正です。"}},
                                  {{"貸方の部門コードが見つかりません。", "貸方の部門コードの設定が不正です。"}}};
const CheckText kTaxCode[2] = {{{"借方の消費税コードを確認してください。", "借方の消費税コードの設定が不正です。"}},
                               {{"貸方の消費税コードを確認してください。", "貸方の消費税コードの設定が不正です。"}}};

constexpr Currency kYen = 10000;                       // money is kept in 1/10000
constexpr Currency kMaxAmount = 9999999999LL * kYen;   // ten digits of yen
constexpr int kMaxCodeBytes = 6;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

bool isBlankText(const std::string& text) { return uAccFunction::TrimView(text).empty(); }

std::string trimmed(const std::string& text) { return std::string(uAccFunction::TrimView(text)); }

std::string siwakeVersionText() {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", AccInf.VerMajor, AccInf.VerMinor1, AccInf.VerMinor2);
    return buf;
}

bool withRateKinds() { return uAccFunction2::IsSameOrNewerVersion(siwakeVersionText(), "11.1.0"); }

// The four joins of the branch account table, spelled as stored.
const char kJoins[] = " FROM KAMOKU_SZ SZ "
                      "INNER JOIN SISETUMST SI ON (SZ.SCODE = SI.SCODE) "
                      "INNER JOIN BUMONMST  BU ON (SZ.BCODE = BU.BCODE) "
                      "INNER JOIN KAMOKUMST KM ON (SZ.KCODE = KM.KCODE) "
                      "INNER JOIN HOJOMST   HM ON (SZ.KCODE = HM.KCODE AND SZ.HCODE=HM.HCODE) ";

// The 61 parameters shared by the insert and update procedures.
const char kParams[] =
    ":HIZUKE,:MNUM,:KESSAN,:SDAYNUM,:MDAYNUM,:DNUM,:SNUM,:SCODE,:L_KGROUP,:L_KCODE,:L_HCODE,:L_BCODE,:L_KNAME,"
    ":L_HNAME,:L_BNAME,:L_TAXCODE,:L_TAXUH,:L_TAXDC,:L_NUK,:L_ZEI,:L_RIT,:L_SIKIN,:R_KGROUP,:R_KCODE,:R_HCODE,"
    ":R_BCODE,:R_KNAME,:R_HNAME,:R_BNAME,:R_TAXCODE,:R_TAXUH,:R_TAXDC,:R_NUK,:R_ZEI,:R_RIT,:R_SIKIN,:KINGAKU,"
    ":ZEIGAKU,:ZEIRITUNO,:AUTCALCU,:TAXCALCU,:OLDRATE,:TEKCODE,:TEKTEXT,:TORCODE,:TORTEXT, :FUSEN1,:FUSEN2,"
    ":FUSEN3,:FUSEN4,:FUSEN5,:CTIME,:COMMENT,:AO_COMMENT,:LINKKEY,:LINKKUB,:LINKREC,:LOCALFLG,:Reserve1,"
    ":Reserve2,:OPNCODE ";

// A date of 0 is no date.
void setDateOrNull(fb::Statement& q, const char* name, TDateTime value) {
    if (value == 0)
        q.setNull(name);
    else
        q.setDateTime(name, value);
}

void setSide(fb::Statement& q, const std::string& prefix, const TSwkBalance& s) {
    q.setString(prefix + "KGROUP", s.KGROUP);
    q.setString(prefix + "KCODE", s.USERCODE);
    q.setString(prefix + "HCODE", s.HCODE);
    q.setString(prefix + "BCODE", s.BCODE);
    q.setString(prefix + "KNAME", s.KNAME);
    q.setString(prefix + "HNAME", s.HNAME);
    q.setString(prefix + "BNAME", s.BNAME);
    q.setInteger(prefix + "TAXCODE", s.TAXCODE);
    q.setInteger(prefix + "TAXUH", s.TAXUH);
    q.setInteger(prefix + "TAXDC", s.TAXDC);
    q.setMoney(prefix + "NUK", s.NUK);
    q.setMoney(prefix + "ZEI", s.ZEI);
    q.setMoney(prefix + "RIT", s.RIT);
    q.setInteger(prefix + "SIKIN", s.SIKIN);
}

void readSide(const fb::Statement& q, const std::string& prefix, TSwkBalance& s) {
    s.KGROUP = q.field(prefix + "KGROUP").asString();
    s.USERCODE = q.field(prefix + "USERCODE").asString();
    s.HCODE = q.field(prefix + "HCODE").asString();
    s.BCODE = q.field(prefix + "BCODE").asString();
    s.KNAME = q.field(prefix + "KNAME").asString();
    s.HNAME = q.field(prefix + "HNAME").asString();
    s.BNAME = q.field(prefix + "BNAME").asString();
    s.TAXCODE = q.field(prefix + "TAXCODE").asInteger();
    s.TAXUH = q.field(prefix + "TAXUH").asInteger();
    s.TAXDC = q.field(prefix + "TAXDC").asInteger();
    s.NUK = q.field(prefix + "NUK").asMoney();
    s.ZEI = q.field(prefix + "ZEI").asMoney();
    s.RIT = q.field(prefix + "RIT").asMoney();
    s.SIKIN = q.field(prefix + "SIKIN").asInteger();
}

void defaultPause(std::int32_t /*Attempt*/) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

} // namespace

TSiwakeWrite::TSiwakeWrite() { InitCheckFlags(); }

TSiwakeWrite::~TSiwakeWrite() = default;

void TSiwakeWrite::InitCheckFlags() { CheckFlags.fill(1); }

void TSiwakeWrite::SetTransaction(fb::Transaction& T) { SetTransaction(T.database(), T); }

void TSiwakeWrite::SetTransaction(fb::Database& Db, fb::Transaction& T) {
    // Statements of an earlier binding go: they may name a connection or transaction that is gone.
    statements_.clear();
    counts_.clear();
    accounts_.clear();
    Transaction = &T;
    db_ = &Db;
}

void TSiwakeWrite::requireTransaction() const {
    if (!db_)
        throw std::logic_error("TSiwakeWrite: no transaction was set");
}

fb::Statement& TSiwakeWrite::query(const std::string& Sql) {
    requireTransaction();
    auto found = statements_.find(Sql);
    if (found == statements_.end()) {
        auto q = std::make_unique<fb::Statement>(*db_, *Transaction);
        q->setSql(Sql);
        found = statements_.emplace(Sql, std::move(q)).first;
    } else {
        found->second->close();
        found->second->clearParams();
    }
    return *found->second;
}

void TSiwakeWrite::closeAll() {
    for (auto& [text, q] : statements_)
        q->close();
}

void TSiwakeWrite::autoStart() {
    if (AutoCommit && Transaction && !Transaction->active())
        Transaction->start();
}

void TSiwakeWrite::autoCommit() {
    if (AutoCommit) {
        AutoCommit = false;
        if (Transaction && Transaction->active())
            Transaction->commit();
    }
}

void TSiwakeWrite::autoRollback() {
    if (AutoCommit) {
        AutoCommit = false;
        try {
            if (Transaction && Transaction->active())
                Transaction->rollback();
        } catch (const std::exception&) {
            // A lost connection leaves nothing to roll back; the original error is what counts.
        }
    }
}

namespace {
// Reports a database error of the writer (no box: the message is empty; the log keeps it).
void reportDbError(const std::exception& e, const char* tag) {
    if (const auto* fbError = dynamic_cast<const fb::FbError*>(&e))
        uAccFunction::ShowIBError(*fbError, tag, "", true);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Accounts of a branch

std::string TSiwakeWrite::accountColumns(bool AliasSubRec) const {
    std::string cols =
        "SELECT SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE,SI.SNAME,KM.KCODE,KM.USERCODE,KM.REC,KM.GROUPM1,KM.GROUPM2,"
        "KM.KNAME,KM.BLDAC,KM.DAC,KM.DELFLG,KM.TAX_LCODE,KM.TAX_RCODE,KM.FUN_LCODE,KM.FUN_RCODE,KM.HOJOSW,"
        "KM.BPFLG,KM.KEIHKUBU,KM.EXT1_A4,KM.EXT1_A3,KM.EXT1_KS,HM.HNAME,";
    cols += AliasSubRec ? "HM.REC AS H_REC," : "HM.REC,";
    cols += "HM.TAX_LCODE AS H_TAX_LCODE,HM.TAX_RCODE AS H_TAX_RCODE,HM.BPFLG,HM.SIME,HM.SAITO,HM.CoDATE,"
            "HM.GENDO,HM.WARIAISW,HM.WARI1,HM.WARI2,HM.WARI3,HM.TEGATA,HM.YOKKMK,HM.YOKHOJ,HM.ADDRESS,HM.KOUZA,"
            "HM.BANK,HM.SITEN,HM.KANKEI,HM.TORIHIK,HM.RIRITU,HM.RIYUU,HM.TANPO,HM.YOUTO,HM.FURIKOMI,HM.KARINAME,"
            "HM.KARIDADD,BU.BNAME";
    if (withRateKinds())
        cols += ",KM.ZEIRITUKBN,HM.ZEIRITUKBN AS H_ZEIRITUKBN";
    return cols;
}

void TSiwakeWrite::SetSCode(const std::string& Code) {
    SCode = Code;
    GetKamokuArray(Code);
}

bool TSiwakeWrite::GetKamokuArray(const std::string& Code) {
    requireTransaction();
    counts_.clear();
    accounts_.clear();
    try {
        autoStart();
        fb::Statement& count = query(std::string("SELECT COUNT(SZ.SCODE) AS RECCNT") + kJoins + "WHERE SZ.SCODE=:SCODE");
        count.setString("SCODE", Code);
        count.open();
        KamokuCount = count.eof() ? 0 : count.field("RECCNT").asInteger();
        count.close();
        KamokuArray.assign(static_cast<std::size_t>(std::max(0, KamokuCount)), TKamokuRec{});
        KamokuList.clear();
        if (KamokuCount > 0) {
            const bool rateKinds = withRateKinds();
            fb::Statement& q = query(accountColumns(true) + kJoins +
                                     "WHERE SZ.SCODE=:SCODE ORDER BY SZ.SCODE,SZ.KCODE,SZ.HCODE,SZ.BCODE");
            q.setString("SCODE", Code);
            std::size_t t = 0;
            std::size_t first = 0;
            std::string previousUser;
            bool any = false;
            byte hasHojo = 0, hasBumon = 0;
            for (q.open(); !q.eof() && t < KamokuArray.size(); q.next(), ++t) {
                TKamokuRec& r = KamokuArray[t];
                r.Bumon.BCODE = q.field("BCODE").asString();
                r.Bumon.BNAME = q.field("BNAME").asString();
                TKMKREC& k = r.Kamoku;
                k.KCODE = q.field("KCODE").asString();
                k.USERCODE = q.field("USERCODE").asString();
                k.REC = q.field("REC").asInteger();
                k.GROUPM1 = q.field("GROUPM1").asInteger();
                k.GROUPM2 = q.field("GROUPM2").asInteger();
                k.KNAME = q.field("KNAME").asString();
                k.BLDAC = q.field("BLDAC").asInteger();
                k.DAC = q.field("DAC").asInteger();
                k.DELFLG = q.field("DELFLG").asInteger();
                k.TAX_LCODE = q.field("TAX_LCODE").asInteger();
                k.TAX_RCODE = q.field("TAX_RCODE").asInteger();
                k.FUN_LCODE = q.field("FUN_LCODE").asInteger();
                k.FUN_RCODE = q.field("FUN_RCODE").asInteger();
                k.HOJOSW = trimmed(q.field("HOJOSW").asString());
                k.BPFLG = q.field("BPFLG").asString();
                k.KEIHKUBU = trimmed(q.field("KEIHKUBU").asString());
                k.EXT1_A4 = q.field("EXT1_A4").asInteger();
                k.EXT1_A3 = q.field("EXT1_A3").asInteger();
                k.EXT1_KS = q.field("EXT1_KS").asInteger();
                k.ZEIRITUKBN = rateKinds ? q.field("ZEIRITUKBN").asInteger() : 0;
                THOJREC& h = r.Hojo;
                h.KCODE = k.KCODE;
                h.HCODE = q.field("HCODE").asString();
                h.HNAME = q.field("HNAME").asString();
                h.REC = q.field("H_REC").asInteger();
                h.TAX_LCODE = q.field("H_TAX_LCODE").asInteger();
                h.TAX_RCODE = q.field("H_TAX_RCODE").asInteger();
                h.ZEIRITUKBN = rateKinds ? q.field("H_ZEIRITUKBN").asInteger() : 0;

                if (!any || k.USERCODE != previousUser) {
                    if (any) {
                        KamokuArray[first].Kamoku.HasHojo = hasHojo;
                        KamokuArray[first].Kamoku.HasBumon = hasBumon;
                    }
                    any = true;
                    first = t;
                    previousUser = k.USERCODE;
                    hasHojo = hasBumon = 0;
                    KamokuList.push_back(k.USERCODE + "=" + std::to_string(t));
                }
                if (h.HCODE != " ")
                    hasHojo = 1;
                if (r.Bumon.BCODE != " ")
                    hasBumon = 1;
            }
            if (any) {
                KamokuArray[first].Kamoku.HasHojo = hasHojo;
                KamokuArray[first].Kamoku.HasBumon = hasBumon;
            }
            q.close();
        }
        autoCommit();
        return true;
    } catch (const std::exception& e) {
        closeAll();
        reportDbError(e, "TSiwakeWrite.GetKamokuArray");
        autoRollback();
        throw;
    }
}

bool TSiwakeWrite::GetKamoku(const std::string& S, const std::string& B, const std::string& U,
                             const std::string& H) {
    try {
        autoStart();
        const bool found = ReadKamoku(S, B, U, H);
        autoCommit();
        return found;
    } catch (const std::exception&) {
        autoRollback();
        throw;
    }
}

bool TSiwakeWrite::ReadKamoku(const std::string& S, const std::string& B, const std::string& U,
                              const std::string& H) {
    for (const std::string* code : {&S, &B, &U, &H})
        if (static_cast<int>(cp932::byteLength(*code)) > kMaxCodeBytes)
            return false;
    std::string key;
    if (StableAccounts) {
        key = S + '\x1f' + B + '\x1f' + U + '\x1f' + H;
        if (const auto known = accounts_.find(key); known != accounts_.end()) {
            Kamoku = known->second.second;
            return known->second.first;
        }
    }
    Kamoku = TSiwakeKamoku{};
    const std::string sub = H.empty() ? std::string(" ") : H;
    fb::Statement& q =
        query(accountColumns(false) + kJoins +
              (B.empty() ? "WHERE SZ.SCODE=:SCODE AND KM.USERCODE=:USERCODE AND SZ.HCODE=:HCODE"
                         : "WHERE SZ.SCODE=:SCODE AND KM.USERCODE=:USERCODE AND SZ.HCODE=:HCODE AND SZ.BCODE=:BCODE"));
    q.setString("SCODE", S);
    q.setString("USERCODE", U);
    q.setString("HCODE", sub);
    if (!B.empty())
        q.setString("BCODE", B);
    q.open();
    Kamoku.SCODE = S;
    Kamoku.BCODE = B;
    Kamoku.USERCODE = U;
    Kamoku.HCODE = sub;
    const bool found = !q.eof();
    if (found) {
        Kamoku.SNAME = q.field("SNAME").asString();
        Kamoku.BNAME = q.field("BNAME").asString();
        Kamoku.KNAME = q.field("KNAME").asString();
        Kamoku.HNAME = q.field("HNAME").asString();
        Kamoku.KCODE = q.field("KCODE").asString();
        Kamoku.REC = q.field("REC").asInteger();
        Kamoku.GROUPM1 = q.field("GROUPM1").asInteger();
        Kamoku.GROUPM2 = q.field("GROUPM2").asInteger();
        Kamoku.BLDAC = q.field("BLDAC").asInteger();
        Kamoku.DAC = q.field("DAC").asInteger();
        Kamoku.DELFLG = q.field("DELFLG").asInteger();
        Kamoku.TAX_LCODE = q.field("TAX_LCODE").asInteger();
        Kamoku.TAX_RCODE = q.field("TAX_RCODE").asInteger();
        Kamoku.FUN_LCODE = q.field("FUN_LCODE").asInteger();
        Kamoku.FUN_RCODE = q.field("FUN_RCODE").asInteger();
        Kamoku.HOJOSW = trimmed(q.field("HOJOSW").asString());
        Kamoku.KEIHKUBU = trimmed(q.field("KEIHKUBU").asString());
        Kamoku.BPFLG = q.field("BPFLG").asString();
        Kamoku.EXT1_A4 = q.field("EXT1_A4").asInteger();
        Kamoku.EXT1_A3 = q.field("EXT1_A3").asInteger();
        Kamoku.EXT1_KS = q.field("EXT1_KS").asInteger();
        Kamoku.H_TAX_LCODE = q.field("H_TAX_LCODE").asInteger();
        Kamoku.H_TAX_RCODE = q.field("H_TAX_RCODE").asInteger();
        if (withRateKinds()) {
            Kamoku.ZEIRITUKBN = q.field("ZEIRITUKBN").asInteger();
            Kamoku.H_ZEIRITUKBN = q.field("H_ZEIRITUKBN").asInteger();
        }
    }
    q.close();
    if (StableAccounts)
        accounts_.emplace(std::move(key), std::make_pair(found, Kamoku));
    return found;
}

bool TSiwakeWrite::FindKamoku(const std::string& Code) {
    const std::size_t n = std::min(GenkaList.size(), static_cast<std::size_t>(std::max(0, GenkaCount)));
    for (std::size_t i = 0; i < n; ++i)
        if (GenkaList[i].Text1 == Code) {
            GenkaIndex = static_cast<std::int32_t>(i);
            return true;
        }
    GenkaIndex = 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Checking an entry

std::int32_t TSiwakeWrite::countRows(const std::string& Where, const std::string& Code) {
    std::string key;
    if (StableAccounts) {
        key = Where + '\x1f' + Code + '\x1f' + Kamoku.USERCODE;
        if (const auto known = counts_.find(key); known != counts_.end())
            return known->second;
    }
    fb::Statement& q = query("SELECT COUNT(K.SCODE) FROM KAMOKU_SZ K INNER JOIN KAMOKUMST KM ON (K.KCODE=KM.KCODE) " + Where);
    q.setString("SCODE", Code);
    q.setString("USERCODE", Kamoku.USERCODE);
    q.open();
    const std::int32_t n = q.eof() ? 0 : q.field(0u).asInteger();
    q.close();
    if (StableAccounts)
        counts_.emplace(std::move(key), n);
    return n;
}

bool TSiwakeWrite::checkSide(TSWKREC& E, bool Debit, const TSWKREC& Stored, std::int32_t& ErrorNo,
                             std::string& Message) {
    const int side = Debit ? 0 : 1;
    const std::int32_t errorNo = Debit ? 11 : 21;
    TSwkBalance& s = Debit ? E.Kari : E.Kasi;
    const TSwkBalance& old = Debit ? Stored.Kari : Stored.Kasi;
    auto fail = [&](const CheckText& t) {
        ErrorNo = errorNo;
        Message = t.text[MessageMode == 1 ? 1 : 0];
        return false;
    };
    // The check runs inside the transaction the check itself started; the account read needs no
    // commit of its own.
    if (!ReadKamoku(E.SCODE, s.BCODE, s.USERCODE, s.HCODE))
        return fail(kAccount[side]);
    s.KGROUP = std::to_string(Kamoku.GROUPM1);
    s.SIKIN = Debit ? Kamoku.FUN_LCODE : Kamoku.FUN_RCODE;
    s.HCODE = Kamoku.HCODE;
    s.BCODE = Kamoku.BCODE;
    if (E.REC == 0) {
        s.KNAME = Kamoku.KNAME;
        s.HNAME = Kamoku.HNAME;
        s.BNAME = Kamoku.BNAME;
    } else {
        const bool kChanged = s.USERCODE != old.USERCODE;
        if (Kamoku.KNAME != old.KNAME || kChanged)
            s.KNAME = Kamoku.KNAME;
        if (Kamoku.HNAME != old.HNAME || kChanged || s.HCODE != old.HCODE)
            s.HNAME = Kamoku.HNAME;
        if (Kamoku.BNAME != old.BNAME || s.BCODE != old.BCODE)
            s.BNAME = Kamoku.BNAME;
    }
    if (countRows("WHERE (K.SCODE=:SCODE) AND (KM.USERCODE=:USERCODE) AND (K.BCODE=' ')", E.SCODE) > 1 &&
        isBlankText(s.HCODE))
        return fail(kSubAccount[side]);
    if (countRows("WHERE (K.SCODE=:SCODE) AND (KM.USERCODE=:USERCODE) AND (K.HCODE=' ') AND (K.BCODE<>' ')",
                  E.SCODE) > 0 &&
        isBlankText(s.BCODE))
        return fail(kDepartment[side]);
    return true;
}

bool TSiwakeWrite::checkTax(TSWKREC& E, bool Debit, std::int32_t& ErrorNo, std::string& Message) {
    TSwkBalance& s = Debit ? E.Kari : E.Kasi;
    TSwkBalance& other = Debit ? E.Kasi : E.Kari;
    const std::int32_t base = Debit ? 12 : 22;
    uAccTaxCmp::ChangeZeiCode(s.TAXCODE);
    std::string category, name, msg;
    std::int32_t kubun = 0;
    if (!uAccTaxCmp::GetZeiCodeInfo(s.TAXCODE, category, name, kubun, s.TAXUH, s.TAXDC)) {
        ErrorNo = base;
        Message = kTaxCode[Debit ? 0 : 1].text[MessageMode == 1 ? 1 : 0];
        return false;
    }
    auto fail = [&](std::int32_t offset) {
        ErrorNo = base + offset;
        Message = msg;
        return false;
    };
    if (!uAccTaxCmp::CheckKamokuZeiCode(msg, s.USERCODE, s.TAXCODE))
        return fail(1);
    if (!uAccTaxCmp::CheckAiteZeiCode(msg, s.USERCODE, other.TAXCODE))
        return fail(2);
    if (!uAccTaxCmp::CheckSyokuchiZeiCode(msg, s.USERCODE, s.TAXCODE))
        return fail(3);
    if (!uAccTaxCmp::CheckTokuteiSiire(msg, s.TAXCODE, E.OLDRATE, E.HIZUKE))
        return fail(4);
    return true;
}

bool TSiwakeWrite::runChecks(TSWKREC& E, std::int32_t& ErrorNo, std::string& Message) {
    const int mode = MessageMode == 1 ? 1 : 0;
    auto fail = [&](std::int32_t no, const std::string& text) {
        ErrorNo = no;
        Message = text;
        return false;
    };

    TSWKREC stored;
    if (E.REC != 0) {
        fb::Statement& q = query("SELECT KCODE,USERCODE,HCODE,BCODE,KNAME,HNAME,BNAME,R_KCODE,R_USERCODE,R_HCODE,"
                                 "R_BCODE,R_KNAME,R_HNAME,R_BNAME FROM SIWAKE_VIEW WHERE REC=:REC");
        q.setInteger("REC", E.REC);
        q.open();
        if (!q.eof()) {
            for (int side = 0; side < 2; ++side) {
                const std::string p = side == 0 ? "" : "R_";
                TSwkBalance& s = side == 0 ? stored.Kari : stored.Kasi;
                s.USERCODE = q.field(p + "USERCODE").asString();
                s.HCODE = q.field(p + "HCODE").asString();
                s.BCODE = q.field(p + "BCODE").asString();
                s.KNAME = q.field(p + "KNAME").asString();
                s.HNAME = q.field(p + "HNAME").asString();
                s.BNAME = q.field(p + "BNAME").asString();
            }
        }
        q.close();
    }

    // Period
    int t = uAccDateCmp::GetKikanIndex(AccInf.SIME, E.KESSAN, AccInf.KISHU, AccInf.KIMATU, E.HIZUKE);
    if (t == -1 || E.HIZUKE < AccInf.KAISI || E.HIZUKE > AccInf.KIMATU)
        return fail(1, kPeriod.text[mode]);
    if (SysDef.KikanMode > 0)
        t += 16;
    E.MNUM = t;

    // Audit lock
    if (AccInf.KANSA_LOCK == 1 && SysDef.Jimusho == 0 && SysDef.JobLevel != 9) {
        if (E.CTIME > 0)
            return fail(2, kAuditLock.text[mode]);
        if (AccInf.KANSA_DATE > 0 && AccInf.KANSA_FIXDATE > 0 && E.HIZUKE <= AccInf.KANSA_FIXDATE)
            return fail(3, kAuditDate.text[mode]);
    }

    // Approval
    if (CheckFlags[6] && E.SHONIN_HIZUKE > 0)
        return fail(40, kApproved.text[mode]);

    // Individual cost
    if (CheckFlags[5] && AccInf.KobetuGenka == 1 && E.SNUM != 0) {
        const std::size_t keta = std::min<std::size_t>(AccInf.KobetuGenkaKeta, KobetuGenkaKetaWidths.size() - 1);
        const std::string code = uAccFunction2::ZeroPadStr(std::to_string(E.SNUM), KobetuGenkaKetaWidths[keta]);
        if (!FindKamoku(code)) {
            const std::string word = AccInf.KobetuGenkaName.empty() ? "個別原価" : AccInf.KobetuGenkaName;
            return fail(4, replaceAll(kGenka.text[mode], "個別原価", word));
        }
    }

    // Branch
    if (AccInf.SITEN == 1 && isBlankText(E.SCODE)) {
        std::string text = kBranch.text[mode];
        if (AccInf.DATATYPE == 3)
            text = replaceAll(text, "本・支店", "施設");
        return fail(5, text);
    }

    if (CheckFlags[1] && !checkSide(E, true, stored, ErrorNo, Message))
        return false;
    if (CheckFlags[2] && !checkTax(E, true, ErrorNo, Message))
        return false;
    if (CheckFlags[1] && !checkSide(E, false, stored, ErrorNo, Message))
        return false;
    if (CheckFlags[2] && !checkTax(E, false, ErrorNo, Message))
        return false;

    // Tax rates
    if (E.Kari.RIT > 0 && E.Kasi.RIT > 0 && E.Kari.RateNo != E.Kasi.RateNo)
        return fail(41, kRatesDiffer.text[mode]);
    if (E.Kari.RIT == 0 && E.Kasi.RIT == 0)
        E.OLDRATE = uAccTaxCmp::GetZeiRituNo(0, E.HIZUKE);

    // Amount
    if (CheckFlags[3]) {
        if (E.KINGAKU < 0)
            return fail(31, kAmountMinus.text[mode]);
        if (E.KINGAKU < kYen)
            return fail(31, kAmountZero.text[mode]);
        if (E.KINGAKU > kMaxAmount)
            return fail(31, kAmountDigits.text[mode]);
    }

    if (CheckFlags[4]) {
        E.TEKTEXT = uAccFunction2::DeleteTabCrLf(E.TEKTEXT);
        E.TORTEXT = uAccFunction2::DeleteTabCrLf(E.TORTEXT);
    }
    return true;
}

bool TSiwakeWrite::TestSiwake(TSWKREC& E, std::int32_t& ErrorNo, std::string& Message) {
    ErrorNo = 0;
    Message.clear();
    requireTransaction();
    try {
        autoStart();
        const bool passed = runChecks(E, ErrorNo, Message);
        closeAll();
        autoCommit();
        return passed;
    } catch (const std::exception& e) {
        closeAll();
        reportDbError(e, "TSiwakeWrite.TestSiwake");
        autoRollback();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing, deleting, undeleting, reading

std::int32_t TSiwakeWrite::writeOnce(TSWKREC& E) {
    const bool update = E.REC != 0;
    const bool oldData = AccInf.VerMajor < 6 || (AccInf.VerMajor == 6 && AccInf.VerMinor1 == 0);
    fb::Statement& q =
        query(update ? std::string("SELECT NEWREC,NEWSWKREC,NEWSWKNO,UPREC,NEWSDAYNUM FROM SP_SIWAKE_UPD(") +
                           ":REC,:SWKREC,:SWKNO,:DELFLG," + kParams + ")"
                     : std::string(oldData ? "SELECT NEWREC,NEWSWKREC,NEWSDAYNUM,0 AS NEWSITREC FROM SP_SIWAKE_INS("
                                           : "SELECT NEWREC,NEWSWKREC,NEWSDAYNUM,NEWSITREC FROM SP_SIWAKE_INS(") +
                           kParams + ")");
    if (update) {
        q.setInteger("REC", E.REC);
        q.setInteger("SWKREC", E.SWKREC);
        q.setInteger("SWKNO", E.SWKNO);
        q.setInteger("DELFLG", E.DELFLG);
    }
    setDateOrNull(q, "HIZUKE", E.HIZUKE);
    q.setInteger("MNUM", E.MNUM);
    q.setInteger("KESSAN", E.KESSAN);
    q.setInteger("SDAYNUM", E.SDAYNUM);
    q.setInteger("MDAYNUM", E.MDAYNUM);
    q.setInteger("DNUM", E.DNUM);
    q.setInteger("SNUM", E.SNUM);
    q.setString("SCODE", E.SCODE);
    setSide(q, "L_", E.Kari);
    setSide(q, "R_", E.Kasi);
    q.setMoney("KINGAKU", E.KINGAKU);
    q.setMoney("ZEIGAKU", E.ZEIGAKU);
    q.setInteger("ZEIRITUNO", E.ZEIRITUNO);
    q.setInteger("AUTCALCU", E.AUTCALCU);
    q.setInteger("TAXCALCU", E.TAXCALCU);
    q.setInteger("OLDRATE", E.OLDRATE);
    q.setInteger("TEKCODE", E.TEKCODE);
    q.setString("TEKTEXT", E.TEKTEXT);
    q.setInteger("TORCODE", E.TORCODE);
    q.setString("TORTEXT", E.TORTEXT);
    q.setInteger("FUSEN1", E.FUSEN1);
    q.setInteger("FUSEN2", E.FUSEN2);
    q.setInteger("FUSEN3", E.FUSEN3);
    q.setInteger("FUSEN4", E.FUSEN4);
    q.setInteger("FUSEN5", E.FUSEN5);
    setDateOrNull(q, "CTIME", E.CTIME);
    q.setString("COMMENT", E.COMMENT);
    q.setString("AO_COMMENT", E.AO_COMMENT);
    q.setString("LINKKEY", E.LINKKEY);
    q.setInteger("LINKKUB", E.LINKKUB);
    q.setInteger("LINKREC", E.LINKREC);
    q.setInteger("LOCALFLG", E.LOCALFLG);
    q.setInteger("Reserve1", E.RESERVE1);
    q.setInteger("Reserve2", E.RESERVE2);
    q.setInteger("OPNCODE", SysDef.OpCode);
    q.open();
    if (q.eof())
        throw fb::FbError::client("the journal procedure answered no row");

    std::int32_t result = 0;
    if (update) {
        const std::int32_t upRec = q.field("UPREC").asInteger();
        if (upRec == -2) {
            E.REC = q.field("NEWREC").asInteger();
            result = -2;
        } else if (upRec == -1) {
            result = -1;
        } else {
            E.REC = q.field("NEWREC").asInteger();
            E.SWKREC = q.field("NEWSWKREC").asInteger();
            E.SWKNO = q.field("NEWSWKNO").asInteger();
            E.SDAYNUM = q.field("NEWSDAYNUM").asInteger();
            E.RTIME = date::now();
        }
    } else {
        E.REC = q.field("NEWREC").asInteger();
        E.SWKREC = q.field("NEWSWKREC").asInteger();
        E.SDAYNUM = q.field("NEWSDAYNUM").asInteger();
        E.SWKNO = E.SWKREC;
        E.SITREC = q.field("NEWSITREC").asInteger();
        E.RTIME = date::now();
        result = E.REC;
    }
    q.close();
    return result;
}

std::int32_t TSiwakeWrite::PutSiwake(TSWKREC& E) {
    requireTransaction();
    for (std::int32_t attempt = 0;; ++attempt) {
        try {
            autoStart();
            const TSWKREC before = E;
            std::int32_t result = 0;
            try {
                result = writeOnce(E);
            } catch (...) {
                E = before;   // a failed write leaves the entry as the caller gave it
                throw;
            }
            autoCommit();
            return result;
        } catch (const fb::FbError& e) {
            closeAll();
            if ((e.statusCode() == fb::code::lockConflict || e.has(fb::code::lockConflict)) && attempt < LockRetryCount) {
                // Another transaction holds the rows: start over once it may have finished.
                if (AutoCommit && Transaction && Transaction->active())
                    Transaction->rollback();
                (LockRetryPause ? LockRetryPause : defaultPause)(attempt + 1);
                continue;
            }
            reportDbError(e, "TSiwakeWrite.PutSiwake");
            autoRollback();
            throw;
        } catch (const std::exception&) {
            closeAll();
            autoRollback();
            throw;
        }
    }
}

std::int32_t TSiwakeWrite::DeleteSiwake(std::int32_t SWKREC) {
    requireTransaction();
    try {
        autoStart();
        fb::Statement& q = query("SELECT RESULT+1 AS RES FROM SP_SIWAKE_DEL(:SWKREC,:OPCODE)");
        q.setInteger("SWKREC", SWKREC);
        q.setInteger("OPCODE", SysDef.OpCode);
        q.open();
        const std::int32_t res = q.eof() ? 0 : q.field("RES").asInteger();
        q.close();
        autoCommit();
        return res;
    } catch (const std::exception& e) {
        closeAll();
        reportDbError(e, "TSiwakeWrite.DeleteSiwake");
        autoRollback();
        throw;
    }
}

bool TSiwakeWrite::RestoreSiwake(std::int32_t SWKREC) {
    requireTransaction();
    try {
        autoStart();
        fb::Statement& day = query("SELECT HIZUKE,SDAYNUM FROM SIWAKE WHERE (SWKREC=:SWKREC) AND (TAISHAKU=1)");
        day.setInteger("SWKREC", SWKREC);
        TDate hizuke = 0;
        for (day.open(); !day.eof(); day.next())
            hizuke = day.field("HIZUKE").asDate();
        day.close();
        fb::Statement& last = query("SELECT MAX(SDAYNUM) AS MAX_SDAYNUM FROM SIWAKE WHERE (HIZUKE=:HIZUKE) AND (DELFLG=0)");
        setDateOrNull(last, "HIZUKE", hizuke);
        last.open();
        const std::int32_t highest = last.eof() ? 0 : last.field("MAX_SDAYNUM").asInteger();
        last.close();
        fb::Statement& q =
            query("UPDATE SIWAKE SET DELFLG=0,OPCODE=:OPCODE,RTIME=:RTIME,SDAYNUM=:SDAYNUM WHERE SWKREC=:SWKREC");
        q.setInteger("OPCODE", SysDef.OpCode);
        q.setDateTime("RTIME", date::now());
        q.setInteger("SDAYNUM", highest > 0 ? highest + 1 : 0);
        q.setInteger("SWKREC", SWKREC);
        q.execute();
        q.close();
        autoCommit();
        return true;
    } catch (const std::exception& e) {
        closeAll();
        reportDbError(e, "TSiwakeWrite.RestoreSiwake");
        autoRollback();
        throw;
    }
}

bool TSiwakeWrite::GetSiwake(std::int32_t REC, TSWKREC& E, bool View) {
    InitSwkRec(E, 0, date::today());
    requireTransaction();
    try {
        autoStart();
        fb::Statement& q = query(
            KakoKind == 1 ? "SELECT * FROM KAKOSIWAKE1_VIEW WHERE REC=:REC"
            : KakoKind == 2 ? "SELECT * FROM KAKOSIWAKE2_VIEW WHERE REC=:REC"
            : View ? "SELECT * FROM SIWAKE_VIEW WHERE REC=:REC"
                   : "SELECT S.REC,S.SWKREC,S.SWKNO,S.DELFLG,S.TAISHAKU,S.HIZUKE,S.MNUM,S.KESSAN,S.DNUM,S.SNUM,S.SDAYNUM,"
                     "S.MDAYNUM,S.SCODE,S.SITREC,"
                     "S.KGROUP,S.KCODE,K1.USERCODE,S.HCODE,S.BCODE,S.KNAME,S.HNAME,S.BNAME,S.TAXCODE,S.TAXUH,S.TAXDC,S.NUK,"
                     "S.ZEI,S.RIT,S.SIKIN,"
                     "S.R_KGROUP,S.R_KCODE,K2.USERCODE AS R_USERCODE,S.R_HCODE,S.R_BCODE,S.R_KNAME,S.R_HNAME,S.R_BNAME,"
                     "S.R_TAXCODE,S.R_TAXUH,S.R_TAXDC,S.R_NUK,S.R_ZEI,S.R_RIT,S.R_SIKIN,"
                     "S.KINGAKU,S.ZEIGAKU,S.ZEIRITUNO,S.AUTCALCU,S.TAXCALCU,S.OLDRATE,S.TEKCODE,S.TEKTEXT,S.TORCODE,"
                     "S.TORTEXT,S.FUSEN1,S.FUSEN2,S.FUSEN3,S.FUSEN4,S.FUSEN5,S.CTIME,S.COMMENT,S.AO_COMMENT,"
                     "S.LINKKEY,S.LINKKUB,S.LINKREC,S.LOCALFLG,S.RESERVE1,S.RESERVE2,S.RTIME,S.OPCODE,"
                     "NULL AS SHONIN_HIZUKE,0 AS SHONIN_OPCODE, '' AS SHONIN_NAME "
                     "FROM SIWAKE S "
                     "INNER JOIN KAMOKUMST K1 ON (S.KCODE = K1.KCODE) "
                     "INNER JOIN KAMOKUMST K2 ON (S.R_KCODE = K2.KCODE) "
                     "WHERE S.REC=:REC");
        q.setInteger("REC", REC);
        q.open();
        const bool found = !q.eof();
        if (found) {
            readSide(q, "", E.Kari);
            readSide(q, "R_", E.Kasi);
            E.REC = q.field("REC").asInteger();
            E.SWKREC = q.field("SWKREC").asInteger();
            E.SWKNO = q.field("SWKNO").asInteger();
            E.DELFLG = q.field("DELFLG").asInteger();
            E.TAISHAKU = q.field("TAISHAKU").asInteger();
            E.HIZUKE = q.field("HIZUKE").asDate();
            E.MNUM = q.field("MNUM").asInteger();
            E.KESSAN = q.field("KESSAN").asInteger();
            E.DNUM = q.field("DNUM").asInteger();
            E.SNUM = q.field("SNUM").asInteger();
            E.SDAYNUM = q.field("SDAYNUM").asInteger();
            E.MDAYNUM = q.field("MDAYNUM").asInteger();
            E.SCODE = q.field("SCODE").asString();
            E.SITREC = q.field("SITREC").asInteger();
            E.KINGAKU = q.field("KINGAKU").asMoney();
            E.ZEIGAKU = q.field("ZEIGAKU").asMoney();
            E.ZEIRITUNO = q.field("ZEIRITUNO").asInteger();
            E.AUTCALCU = q.field("AUTCALCU").asInteger();
            E.TAXCALCU = q.field("TAXCALCU").asInteger();
            E.OLDRATE = q.field("OLDRATE").asInteger();
            E.TEKCODE = q.field("TEKCODE").asInteger();
            E.TEKTEXT = q.field("TEKTEXT").asString();
            E.TORCODE = q.field("TORCODE").asInteger();
            E.TORTEXT = q.field("TORTEXT").asString();
            E.FUSEN1 = q.field("FUSEN1").asInteger();
            E.FUSEN2 = q.field("FUSEN2").asInteger();
            E.FUSEN3 = q.field("FUSEN3").asInteger();
            E.FUSEN4 = q.field("FUSEN4").asInteger();
            E.FUSEN5 = q.field("FUSEN5").asInteger();
            E.CTIME = q.field("CTIME").asDateTime();
            E.COMMENT = q.field("COMMENT").asString();
            E.AO_COMMENT = q.field("AO_COMMENT").asString();
            E.LINKKEY = q.field("LINKKEY").asString();
            E.LINKKUB = q.field("LINKKUB").asInteger();
            E.LINKREC = q.field("LINKREC").asInteger();
            E.LOCALFLG = q.field("LOCALFLG").asInteger();
            E.RESERVE1 = q.field("RESERVE1").asInteger();
            E.RESERVE2 = q.field("RESERVE2").asInteger();
            E.RTIME = q.field("RTIME").asDateTime();
            E.OPCODE = q.field("OPCODE").asInteger();
            E.SHONIN_HIZUKE = q.field("SHONIN_HIZUKE").asDateTime();
            E.SHONIN_OPCODE = q.field("SHONIN_OPCODE").asInteger();
            E.SHONIN_NAME = q.field("SHONIN_NAME").asString();
            E.Kari.RateNo = E.OLDRATE;
            E.Kasi.RateNo = E.OLDRATE;
        }
        q.close();
        autoCommit();
        return found;
    } catch (const std::exception& e) {
        closeAll();
        reportDbError(e, "TSiwakeWrite.GetSiwake");
        autoRollback();
        throw;
    }
}

void TSiwakeWrite::InitSwkRec(TSWKREC& E, std::int32_t Kessan, TDate Date) const {
    E = TSWKREC{};
    E.PcName = SysDef.PcName;
    E.TAISHAKU = 1;
    E.HIZUKE = Date;
    E.KESSAN = Kessan;
    E.Kari.TAXCODE = 910;
    E.Kasi.TAXCODE = 910;
    E.RTIME = date::now();
    E.OPCODE = SysDef.OpCode;
    E.OLDRATE = uAccTaxCmp::GetZeiRituNo(0, Date);
    E.Kari.RateNo = E.OLDRATE;
    E.Kasi.RateNo = E.OLDRATE;
}

} // namespace zr
