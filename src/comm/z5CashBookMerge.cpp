/*
 * Merges a received cash-book or accounting database into the open data set, running every
 * statement on both databases in the one transaction the caller passes. TCashBookMerge::Run walks
 * a fixed list of steps: the account-structure check, the sub-accounts, the cash opening balance
 * (accounting data only), the cash journal entries and the cash balance comparison (cash-book data
 * only). Each step reports through AddLog. A step that throws ends in StepFailed, which logs code
 * -100 and raises TMergeStopped out of Run. The journal step is TCashSiwakeImport: for each
 * received cash entry it finds the local counterpart, then deletes, links, overwrites or inserts
 * it.
 */
#include "comm/z5CashBookMerge.h"

#include "data/DateSerial.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "data/uAccSitenList.h"
#include "data/uAccTaxCmp.h"
#include "data/z5SiwakeIO.h"
#include "platform/fb/statement.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace zr::cashbook {

namespace {

// Shown in log lines in place of an account or sub-account name that is empty.
constexpr const char* kNoName = "名称登録なし";
// Appended to the log line (code 11) of a local entry that a received entry overwrote.
constexpr const char* kCorrected = "受信データの訂正仕訳が優先されました。";
// Appended to the log line (code 12) of a local entry that a received deleted entry removed.
constexpr const char* kDeleted = "受信データの削除仕訳が優先されました。";
constexpr std::int32_t kLinked = 10;   // LINKKUB and LOCALFLG of what the merge links or writes

// Replaces the first two "%s" in the pattern, a first and then b. A pattern with only one "%s"
// drops b. Example: format("x:%s y:%s", "1", "2") gives "x:1 y:2".
std::string format(const char* pattern, const std::string& a, const std::string& b)
{
    std::string out = pattern;
    for (const std::string* value : {&a, &b}) {
        const std::size_t at = out.find("%s");
        if (at != std::string::npos)
            out.replace(at, 2, *value);
    }
    return out;
}

// A NULL column reads as an empty string, so missing codes and names compare equal to empty ones.
std::string text(const fb::Statement& s, const char* column)
{
    const fb::Field f = s.field(column);
    return f.isNull() ? std::string() : f.asString();
}

// A NULL column reads as 0, which SiwakeClass and the link comparisons then treat as "not set".
std::int32_t integer(const fb::Statement& s, const char* column)
{
    const fb::Field f = s.field(column);
    return f.isNull() ? 0 : f.asInteger();
}

std::int64_t money(const fb::Statement& s, const char* column)
{
    const fb::Field f = s.field(column);
    return f.isNull() ? 0 : f.asMoney();
}

std::string orNoName(std::string name) { return name.empty() ? kNoName : name; }

// Any value other than 1 gives the "not managed" text, so 0 and 2 read alike in the -106 entry.
std::string sitenText(std::int32_t v) { return v == 1 ? "本・支店管理を行う" : "本・支店管理を行わない"; }

std::string bumonText(std::int32_t v)
{
    // Values other than 1 and 2 read as "not managed".
    return v == 1 ? "部門管理を行う[損益]" : v == 2 ? "部門管理を行う[全科目]" : "部門管理を行わない";
}

std::string yen(std::int64_t tenThousandths)
{
    // Money is held in ten-thousandths. It is divided and rounded half away from zero before
    // IntToCommaStr. Example: 12345678 gives 1234.5678, which becomes 1235.
    return uAccFunction2::IntToCommaStr(std::llround(static_cast<double>(tenThousandths) / 10000.0));
}

// The columns the local counterpart search reads; the first row of the grouped query is taken.
constexpr const char* kLocalSelect =
    "SELECT COUNT(REC) AS RECCNT,REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG FROM SIWAKE ";
// Every non-aggregate column is grouped so COUNT can sit beside them. Each row is one distinct
// combination, and RECCNT counts the journal lines that share it.
constexpr const char* kLocalGroup = " GROUP BY REC,SWKNO,LINKREC,RESERVE1,RESERVE2,DELFLG";

} // namespace

// Remaps a received account's group code only when the received database is old (see
// CheckKamokuTaikei). Edition 0 sends "5601" to "5685" for data type 1, or for data type 2 with
// code type 1 or 3. Editions 1 and 2 send 52100, 52200 and 52300 to "5685" for data type 1, or for
// data type 2 with code type 1. Anything else keeps GroupM0. Example: edition 1, "52200", data
// type 2, code type 3 keeps GroupM0.
std::string MapGroupCode(const std::string& KCode, const std::string& GroupM0, byte Edition, std::int32_t DataType,
                         std::int32_t CodeType)
{
    if (Edition == 0) {
        if (KCode == "5601" && (DataType == 1 || (DataType == 2 && (CodeType == 1 || CodeType == 3))))
            return "5685";
    } else if (Edition == 1 || Edition == 2) {
        if ((KCode == "52100" || KCode == "52200" || KCode == "52300") &&
            (DataType == 1 || (DataType == 2 && CodeType == 1)))
            return "5685";
    }
    return GroupM0;
}

// Classes: 1 valid with RESERVE1 0, 3 valid with RESERVE1 above 0, 2 deleted with RESERVE1 0, 4
// deleted with RESERVE1 above 0. A negative RESERVE1, or a DELFLG other than 0 and 1, gives 0, and
// MergeEntry skips it without a log line.
int SiwakeClass(std::int32_t DelFlg, std::int32_t Reserve1)
{
    if (DelFlg == 0)
        return Reserve1 == 0 ? 1 : Reserve1 > 0 ? 3 : 0;
    if (DelFlg == 1)
        return Reserve1 == 0 ? 2 : Reserve1 > 0 ? 4 : 0;
    return 0;
}

// True if any one holds: the local entry was never linked (RESERVE1 0) and the received entry has
// a LINKREC; the received entry has a LINKREC but no RESERVE1; or the received LINKREC is above
// the one stored in the local RESERVE2. A received LINKREC of 0 always gives false. Example: local
// RESERVE1 5 and RESERVE2 7, received RESERVE1 5: LINKREC 9 is newer, LINKREC 7 is not.
bool IsReceivedNewer(std::int32_t LocalReserve1, std::int32_t LocalReserve2, std::int32_t ReceivedLinkRec,
                     std::int32_t ReceivedReserve1)
{
    return (LocalReserve1 == 0 && ReceivedLinkRec > 0) || (ReceivedLinkRec > 0 && ReceivedReserve1 == 0) ||
           (ReceivedLinkRec > 0 && LocalReserve2 < ReceivedLinkRec);
}

namespace {

// The local counterpart of a received entry.
struct TLocal {
    // False means no counterpart was found, and every other field stays 0.
    bool Found = false;
    std::int32_t REC = 0, SWKNO = 0, LINKREC = 0, DELFLG = 0, RESERVE1 = 0, RESERVE2 = 0;
};

// The texts of the received entry in hand for its log lines.
struct TSiwakeInfo {
    std::string Date, Kamoku, Tekiyo, Kingaku;
    std::string Line(std::int32_t Number, const std::string& Message) const
    {
        // Refused entries pass 0. They print "-" followed by two spaces where a real number is
        // followed by one.
        const std::string number = Number > 0 ? std::to_string(Number) : std::string("-");
        return "(仕訳番号:" + number + (Number > 0 ? " " : "  ") + "日付:" + Date + " 相手科目:" + Kamoku +
               " 摘要:" + Tekiyo + " 金額:" + Kingaku + ") " + Message;
    }
};

// The numbers of the received entry in hand that decide what happens to it.
struct TReceivedKeys {
    std::int32_t REC = 0, RESERVE1 = 0, LINKREC = 0;
};

// The cash journal step of one run: the journal writer and the statements that find, write and link the
// local counterparts of the received entries, prepared once but for the search whose text lists the
// numbers of the received entry's lines. The searches run against the open data set for every entry;
// the journal's indexes on RESERVE1, (LINKKEY, LINKKUB) and (SWKNO, TAISHAKU) keep each of them a
// lookup, so nothing of the journal is held here. The received entries come along the index on
// (HIZUKE, KESSAN, SWKNO, REC) through a cursor, so the engine does not sort them all first either.
// Only the received entry numbers that more than one debit line carries are held: for any other entry
// the search by the numbers of its lines is the search by its own REC, already made.
class TCashSiwakeImport {
public:
    using TAddLog = std::function<void(byte Kind, std::int32_t Code, const std::string& Message)>;

    // FAddLog keeps a reference, so the function passed in must outlive this object. Every
    // statement runs in Tx, whichever database it is prepared on.
    TCashSiwakeImport(fb::Database& Received, fb::Database& Data, fb::Transaction& Tx, std::string Cash,
                      const TAddLog& AddLog)
        : FCash(std::move(Cash)), FAddLog(AddLog), FByReserve1(Data, Tx), FByLinkKey(Data, Tx), FBySwkno(Data, Tx),
          FByList(Data, Tx), FLink(Data, Tx), FRelink(Data, Tx), FSameEntry(Received, Tx), FEntries(Received, Tx)
    {
        FWriter.SetTransaction(Data, Tx);
        FWriter.MessageMode = 1;
        FWriter.StableAccounts = true;   // the run is alone on the data set and writes no account
        // The starting branch. MergeEntry switches it whenever a received entry carries another
        // SCODE.
        FWriter.SetSCode(SysDef.CurSisetuCode);
        // Local lines whose RESERVE1 holds the received REC: entries that a former run already
        // took from the other side.
        FByReserve1.setSql(std::string(kLocalSelect) + "WHERE (DELFLG IN (0,1)) AND (RESERVE1=:RESERVE1)" + kLocalGroup);
        FByLinkKey.setSql(std::string(kLocalSelect) +
                          "WHERE (DELFLG IN (0,1)) AND (LINKKEY=:LINKKEY AND LINKKUB=:LINKKUB)" + kLocalGroup);
        // Local debit lines of the entry that holds the local REC named by the received RESERVE1,
        // used when the link key finds nothing.
        FBySwkno.setSql(std::string(kLocalSelect) +
                        "WHERE (DELFLG IN (0,1)) AND (TAISHAKU=1) AND (SWKNO=(SELECT SWKNO FROM SIWAKE WHERE REC=:REC))" +
                        kLocalGroup);
        // Links are written by SWKREC, the record number that GetSiwake fills in.
        FLink.setSql("UPDATE SIWAKE SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2 WHERE (SWKREC=:SWKREC)");
        FRelink.setSql("UPDATE SIWAKE SET LINKKEY=:LINKKEY,LINKKUB=:LINKKUB WHERE (SWKREC=:SWKREC)");
        // The RECs of all debit lines that share one received entry number. Run replaces this text
        // for a moment and puts it back.
        FSameEntry.setSql("SELECT REC FROM SIWAKE WHERE (TAISHAKU=1) AND (SWKNO=:SWKNO)");
        // Received debit lines, valid or deleted, that touch the cash account on either side or
        // carry a LINKREC. Because of the inner joins, a line whose account is missing from
        // KAMOKUMST is not read.
        FEntries.setSql("SELECT SWK.*,K1.USERCODE AS USERCODE,K2.USERCODE AS R_USERCODE FROM SIWAKE SWK "
                        "INNER JOIN KAMOKUMST K1 ON(SWK.KCODE=K1.KCODE) "
                        "INNER JOIN KAMOKUMST K2 ON(SWK.R_KCODE=K2.KCODE) "
                        "WHERE (SWK.DELFLG IN (0,1)) AND (SWK.TAISHAKU=1) AND ((SWK.KCODE=:KCODE OR SWK.R_KCODE=:R_KCODE) "
                        "OR (SWK.LINKREC>0)) "
                        "ORDER BY SWK.HIZUKE,SWK.KESSAN,SWK.SWKNO");
    }

    // Every received cash entry through a cursor, then the audit-lock notice when entries were refused.
    void Run()
    {
        // Gathers the received entry numbers that have more than one debit line; NULL numbers are
        // left out. This must run before any entry is merged, since FindLocalSiwake reads
        // FSharedSwkno.
        FSameEntry.setSql("SELECT SWKNO FROM SIWAKE WHERE (TAISHAKU=1) AND (SWKNO IS NOT NULL) GROUP BY SWKNO "
                          "HAVING COUNT(*)>1");
        for (FSameEntry.open(); !FSameEntry.eof(); FSameEntry.next())
            FSharedSwkno.insert(integer(FSameEntry, "SWKNO"));
        FSameEntry.close();
        // Restores the per-entry text that FindLocalSiwake binds with SWKNO.
        FSameEntry.setSql("SELECT REC FROM SIWAKE WHERE (TAISHAKU=1) AND (SWKNO=:SWKNO)");
        // Both parameters take the cash account code, so lines with cash on the debit or the
        // credit side come through.
        FEntries.setString("KCODE", FCash);
        FEntries.setString("R_KCODE", FCash);
        for (FEntries.open(); !FEntries.eof(); FEntries.next())
            MergeEntry(FEntries);
        FEntries.close();
        // One summary entry with the audit fix date replaces a separate line for each refused
        // entry counted in WriteSiwake.
        if (FAuditRefused > 0)
            FAddLog(2, 13, date::format("yyyy/MM/dd", AccInf.KANSA_FIXDATE) +
                               "以前の仕訳は、監査処理が終了しているため追加・訂正・削除が行われませんでした。");
    }

private:
    void MergeEntry(const fb::Statement& r)
    {
        const std::string scode = text(r, "SCODE");
        // The writer is switched only when the branch changes, not for every entry.
        if (scode != FWriter.SCode)
            FWriter.SetSCode(scode);
        const TReceivedKeys keys{integer(r, "REC"), integer(r, "RESERVE1"), integer(r, "LINKREC")};
        const int cls = SiwakeClass(integer(r, "DELFLG"), keys.RESERVE1);
        if (cls == 0)
            return;
        const TLocal local = FindLocalSiwake(r, keys);
        // Deleted received entries (classes 2 and 4) only ever remove their counterpart; valid
        // ones (classes 1 and 3) are written.
        if (cls == 2 || cls == 4)
            DeleteByReceived(r, keys, local);
        else
            MergeValid(r, keys, local);
    }

    // The first row of a counterpart query: the groups come in REC order, so the lowest REC.
    static void FirstRow(fb::Statement& q, TLocal& local)
    {
        q.open();
        // The RECCNT check makes a row with no counted lines count as "not found".
        if (!q.eof() && integer(q, "RECCNT") != 0) {
            local.Found = true;
            local.REC = integer(q, "REC");
            local.SWKNO = integer(q, "SWKNO");
            local.LINKREC = integer(q, "LINKREC");
            local.RESERVE1 = integer(q, "RESERVE1");
            local.RESERVE2 = integer(q, "RESERVE2");
            local.DELFLG = integer(q, "DELFLG");
        }
        q.close();
    }

    // An entry made on the other side by its REC in the local RESERVE1, else by the RECs of its received
    // entry's lines; one that came from here by its link key, else by the entry of its local REC.
    TLocal FindLocalSiwake(const fb::Statement& r, const TReceivedKeys& keys)
    {
        TLocal local;
        // RESERVE1 0 marks an entry made on the other side, looked up by the received REC that a
        // former run stored in the local RESERVE1.
        if (keys.RESERVE1 == 0) {
            FByReserve1.setInteger("RESERVE1", keys.REC);
            FirstRow(FByReserve1, local);
            const fb::Field swkno = r.field("SWKNO");
            // The search by the other lines of the same entry runs only when the entry number is
            // NULL or shared. In every other case the list would hold only this REC, already
            // searched.
            if (!local.Found && (swkno.isNull() || FSharedSwkno.count(swkno.asInteger()))) {
                std::string list;
                FSameEntry.setInteger("SWKNO", integer(r, "SWKNO"));
                for (FSameEntry.open(); !FSameEntry.eof(); FSameEntry.next())
                    list += (list.empty() ? "" : ",") + std::to_string(integer(FSameEntry, "REC"));
                FSameEntry.close();
                FByList.setSql(std::string(kLocalSelect) + "WHERE (DELFLG IN (0,1)) AND (RESERVE1 IN (" +
                               (list.empty() ? std::string("-1") : list) + "))" + kLocalGroup);
                FirstRow(FByList, local);
            }
        } else {
            // The link key is the received RESERVE1 as text, with LINKKUB 10 as written by
            // RestoreLocalSiwake.
            FByLinkKey.setString("LINKKEY", std::to_string(keys.RESERVE1));
            FByLinkKey.setInteger("LINKKUB", kLinked);
            FirstRow(FByLinkKey, local);
            if (!local.Found) {
                FBySwkno.setInteger("REC", keys.RESERVE1);
                FirstRow(FBySwkno, local);
            }
        }
        return local;
    }

    TSiwakeInfo InfoOf(const fb::Statement& r) const
    {
        TSiwakeInfo info;
        info.Date = date::format("yyyy/MM/dd", r.field("HIZUKE").asDate());
        // The counter account: the debit name when the debit account is not cash, else the credit
        // name.
        info.Kamoku = text(r, "KCODE") != FCash ? text(r, "KNAME") : text(r, "R_KNAME");
        info.Tekiyo = uAccFunction::DeleteAllSpace(text(r, "TEKTEXT"));
        // An empty summary, including one of only spaces, is shown as a full-width dash.
        if (info.Tekiyo.empty())
            info.Tekiyo = "－";
        info.Kingaku = yen(money(r, "KINGAKU"));
        return info;
    }

    // The received entry's own values over the record; names, per-side figures and codes are cleared.
    static void FillSwkRec(const fb::Statement& r, TSWKREC& rec)
    {
        // REC, SWKREC, RESERVE1, RESERVE2 and DELFLG are not touched. A record read by GetSiwake
        // keeps its identity, so the write updates it rather than adding a new one.
        rec.HIZUKE = r.field("HIZUKE").asDate();
        rec.KESSAN = integer(r, "KESSAN");
        rec.DNUM = integer(r, "DNUM");
        rec.SNUM = integer(r, "SNUM");
        rec.SCODE = text(r, "SCODE");
        rec.MNUM = 0;
        for (int side = 0; side < 2; ++side) {
            TSwkBalance& b = side == 0 ? rec.Kari : rec.Kasi;
            const std::string p = side == 0 ? "" : "R_";
            b.KGROUP = text(r, (p + "KGROUP").c_str());
            b.USERCODE = text(r, (p + "USERCODE").c_str());
            b.HCODE = text(r, (p + "HCODE").c_str());
            b.BCODE = text(r, (p + "BCODE").c_str());
            b.TAXCODE = integer(r, (p + "TAXCODE").c_str());
            b.KNAME.clear();
            b.HNAME.clear();
            b.BNAME.clear();
            // The tax figures are zeroed so that SiwakeZeiKeisan in WriteSiwake works them out
            // again from the received amount.
            b.NUK = b.ZEI = b.RIT = 0;
            b.SIKIN = 0;
            b.RateNo = integer(r, "OLDRATE");
        }
        rec.KINGAKU = money(r, "KINGAKU");
        rec.ZEIGAKU = money(r, "ZEIGAKU");
        rec.ZEIRITUNO = integer(r, "ZEIRITUNO");
        rec.AUTCALCU = integer(r, "AUTCALCU");
        rec.TAXCALCU = integer(r, "TAXCALCU");
        rec.OLDRATE = integer(r, "OLDRATE");
        rec.TEKTEXT = text(r, "TEKTEXT");
        rec.TORTEXT = text(r, "TORTEXT");
        rec.FUSEN1 = integer(r, "FUSEN1");
        rec.FUSEN2 = integer(r, "FUSEN2");
        rec.COMMENT = text(r, "COMMENT");
        rec.AO_COMMENT = text(r, "AO_COMMENT");
        rec.TEKCODE = 0;
        rec.TORCODE = 0;
        rec.RTIME = date::now();
        rec.OPCODE = SysDef.LoginCode;
    }

    void LinkLocalSiwake(const TReceivedKeys& keys, const TLocal& local, const TSWKREC& rec)
    {
        // An existing counterpart keeps a RESERVE1 it already has; otherwise the received REC goes
        // in. RESERVE2 takes the received LINKREC, which IsReceivedNewer compares on the next run.
        // Example: received REC 42 and LINKREC 7 onto an unlinked counterpart give RESERVE1 42 and
        // RESERVE2 7.
        FLink.setInteger("RESERVE1", local.Found && rec.RESERVE1 > 0 ? rec.RESERVE1 : keys.REC);
        FLink.setInteger("RESERVE2", keys.LINKREC);
        FLink.setInteger("SWKREC", rec.SWKREC);
        FLink.execute();
    }

    // A locally deleted counterpart comes back, keyed to the received entry's RESERVE1, and is read again.
    void RestoreLocalSiwake(const TReceivedKeys& keys, const TLocal& local, TSWKREC& rec)
    {
        // The order matters: the restore comes first, then the relink, then the re-read, so rec
        // holds the restored record's current values before FillSwkRec writes over it.
        FWriter.RestoreSiwake(rec.SWKREC);
        FRelink.setString("LINKKEY", std::to_string(keys.RESERVE1));
        FRelink.setInteger("LINKKUB", kLinked);
        FRelink.setInteger("SWKREC", rec.SWKREC);
        FRelink.execute();
        FWriter.GetSiwake(local.REC, rec, false);
    }

    // The journal writer's outcome: the new REC, 0 after an update, below 0 when refused (Message says why).
    std::int32_t WriteSiwake(TSWKREC& rec, std::string& Message)
    {
        std::int32_t errorNo = 0;
        // Error numbers 2 and 3 are counted toward the audit-lock notice in Run. Any refusal
        // returns -1 without a write.
        if (!FWriter.TestSiwake(rec, errorNo, Message)) {
            if (errorNo == 2 || errorNo == 3)
                ++FAuditRefused;
            return -1;
        }
        uAccTaxCmp::SiwakeZeiKeisan(rec);
        // When neither side has a tax rate after the calculation, the entry is marked TAXCALCU 2.
        if (rec.Kari.RIT == 0 && rec.Kasi.RIT == 0)
            rec.TAXCALCU = 2;
        rec.LOCALFLG = kLinked;
        return FWriter.PutSiwake(rec);
    }

    // Classes 2 and 4: a valid counterpart is deleted and linked; a missing or deleted one is left.
    void DeleteByReceived(const fb::Statement& r, const TReceivedKeys& keys, const TLocal& local)
    {
        // A counterpart that is missing or already deleted gets no log line.
        if (!local.Found || local.DELFLG != 0)
            return;
        TSWKREC rec;
        FWriter.GetSiwake(local.REC, rec, false);
        FillSwkRec(r, rec);
        // The delete works by SWKREC; the link that follows marks the counterpart as handled by
        // this received entry.
        FWriter.DeleteSiwake(rec.SWKREC);
        LinkLocalSiwake(keys, local, rec);
        FAddLog(2, 12, InfoOf(r).Line(rec.SWKREC, kDeleted));
    }

    // Classes 1 and 3: inserted, or written over the counterpart when the received entry is newer (a
    // counterpart that is not only linked).
    void MergeValid(const fb::Statement& r, const TReceivedKeys& keys, const TLocal& local)
    {
        TSWKREC rec;
        // A new entry starts from the writer's initial record dated today; FillSwkRec then puts
        // the received values over it.
        FWriter.InitSwkRec(rec, 0, date::today());
        bool restored = false;
        if (local.Found) {
            // Not newer: nothing is written. A counterpart that was never linked only gets linked,
            // so later runs find it by RESERVE1.
            if (!IsReceivedNewer(local.RESERVE1, local.RESERVE2, keys.LINKREC, keys.RESERVE1)) {
                if (local.RESERVE1 == 0) {
                    FWriter.GetSiwake(local.REC, rec, false);
                    LinkLocalSiwake(keys, local, rec);
                }
                return;
            }
            FWriter.GetSiwake(local.REC, rec, false);
            // A locally deleted counterpart is brought back before the received values go over it.
            if (local.DELFLG == 1) {
                RestoreLocalSiwake(keys, local, rec);
                restored = true;
            }
        }
        FillSwkRec(r, rec);
        if (!local.Found) {
            // A new entry is written linked, as LinkLocalSiwake would link it after the insert.
            rec.RESERVE1 = keys.REC;
            rec.RESERVE2 = keys.LINKREC;
        }
        std::string message;
        const std::int32_t outcome = WriteSiwake(rec, message);
        // Only an entry that was written, and had a counterpart, is linked afterwards; a new entry
        // already carries its link values.
        if (outcome >= 0 && local.Found)
            LinkLocalSiwake(keys, local, rec);
        // A refused entry logs -111 with the writer's reason and no entry number.
        if (outcome < 0)
            FAddLog(3, -111, InfoOf(r).Line(0, message));
        else if (outcome == 0 && (restored || rec.REC != local.REC))
            FAddLog(2, 11, InfoOf(r).Line(rec.SWKREC, kCorrected));
    }

    const std::string FCash;
    // The log function of the owning merge, held by reference.
    const TAddLog& FAddLog;
    TSiwakeWrite FWriter;
    fb::Statement FByReserve1, FByLinkKey, FBySwkno, FByList, FLink, FRelink, FSameEntry, FEntries;
    std::unordered_set<std::int32_t> FSharedSwkno;   // received entry numbers of more than one debit line
    // Entries refused by the writer with error 2 or 3.
    std::int32_t FAuditRefused = 0;
};

} // namespace

TCashBookMerge::TCashBookMerge(fb::Database& Received, fb::Database& Data, fb::Transaction& Tx, byte DataKind,
                               const TSitenList& Branches)
    : FReceived(Received), FData(Data), FTx(Tx), FDataKind(DataKind), FBranches(Branches)
{
}

TCashBookMerge::~TCashBookMerge() = default;

// The first system account code is treated as the cash account by every cash step.
std::string TCashBookMerge::CashCode() const { return AccInf.SysKCODE[0]; }

void TCashBookMerge::StepFailed(const std::string& Message, const std::exception& e)
{
    // Logs kind 3, code -100 with the exception text, then throws. Because it is called from
    // inside catch handlers, the throw leaves the step and ends Run.
    AddLog(3, -100, Message + "原因: " + e.what());
    throw TMergeStopped(Message);
}

void TCashBookMerge::Run()
{
    const bool cash = FDataKind == 0;
    struct TStep {
        const char* text;
        bool run;
        bool step;
        std::function<bool()> body;
    };
    // Text, whether the step runs, whether it advances progress, and its body. The comparison runs
    // for cash-book data only and advances no progress, so a run takes at most four Step calls.
    const TStep steps[] = {
        {"科目体系の整合チェック中です…", true, true,
         [this] {
             // A failed check has already logged -103; the throw stops Run before any data is
             // changed.
             if (!CheckKamokuTaikei())
                 throw TMergeStopped("account structure");
             return true;
         }},
        {"補助科目の移行中です…", true, true, [this] { ImportHojo(); return true; }},
        {"開始残高の移行中です…", true, true, [this] { ImportOpeningBalance(); return true; }},
        {"現金仕訳の移行中です…", true, true, [this] { return ImportCashSiwake(); }},
        {"現金残高の比較中です…", cash, false, [this] { CompareCashBalance(); return true; }},
    };
    for (const TStep& s : steps) {
        // A step is skipped while Result() is below 0. Only a throw stops the loop at once, and
        // the values the bodies return are not read here.
        if (!s.run || Result() < 0)
            continue;
        Announce(s.text);
        s.body();
        if (s.step)
            Step();
    }
}

void TCashBookMerge::ReadReceivedVersion()
{
    fb::Statement s(FReceived, FTx);
    // The newest version row wins. An empty ACCVERSION table leaves 0.0.0.
    s.setSql("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    s.open();
    FRecvVersion = {0, 0, 0};
    if (!s.eof())
        FRecvVersion = {integer(s, "MAJOR"), integer(s, "MINOR1"), integer(s, "MINOR2")};
    s.close();
}

bool TCashBookMerge::CheckKamokuTaikei()
{
    const bool cash = FDataKind == 0;
    try {
        fb::Statement r(FReceived, FTx);
        r.setSql("SELECT SITEN,BUMON FROM ACCDEF1 WHERE REC=1");
        r.open();
        // A missing settings row counts as 0 for both values.
        const std::int32_t siten = r.eof() ? 0 : integer(r, "SITEN");
        const std::int32_t bumon = r.eof() ? 0 : integer(r, "BUMON");
        r.close();
        // Branch and department mismatches are logged but do not stop the comparison of accounts
        // that follows.
        if (siten != AccInf.SITEN)
            AddLog(3, -106, format("(使用データ:%s ≠ 受信データ:%s) 受信データの本・支店管理区分の設定内容に違いがありました。",
                                   sitenText(AccInf.SITEN), sitenText(siten)));
        if (bumon != AccInf.BUMON)
            AddLog(3, -107, format("(使用データ:%s ≠ 受信データ:%s) 受信データの部門管理区分の設定内容に違いがありました。",
                                   bumonText(AccInf.BUMON), bumonText(bumon)));
        ReadReceivedVersion();

        r.setSql("SELECT COUNT(KCODE) AS REC_CNT FROM KAMOKUMST");
        r.open();
        std::vector<TReceiveKamokuInfo> received;
        // The count only reserves room in the vector; the rows are read by the next query.
        received.reserve(static_cast<std::size_t>(r.eof() ? 0 : integer(r, "REC_CNT")));
        r.close();
        // "user code" -> the key line's value "group-use-sub-account marker"; the first line of a code counts.
        std::unordered_map<std::string, std::size_t> lines;
        r.setSql("SELECT KCODE,USERCODE,GROUPM0,USE,HOJOSW,KNAME FROM KAMOKUMST ORDER BY KCODE");
        for (r.open(); !r.eof(); r.next()) {
            TReceiveKamokuInfo k;
            k.GroupM0 = text(r, "GROUPM0");
            // Group codes from an old received database are remapped before the comparison, so
            // they match the local layout.
            if (OldReceived())
                k.GroupM0 = MapGroupCode(text(r, "KCODE"), k.GroupM0, OemKind, AccInf.DATATYPE, AccInf.CODETYPE);
            k.UserCode = text(r, "USERCODE");
            k.KName = orNoName(text(r, "KNAME"));
            k.Use = integer(r, "USE");
            k.HojoSw = text(r, "HOJOSW");
            lines.emplace(k.UserCode, received.size());
            received.push_back(std::move(k));
        }
        r.close();

        fb::Statement l(FData, FTx);
        l.setSql("SELECT KCODE,USERCODE,GROUPM0,USE,HOJOSW,KNAME FROM KAMOKUMST ORDER BY KCODE");
        for (l.open(); !l.eof(); l.next()) {
            const std::string user = text(l, "USERCODE");
            const std::string name = orNoName(text(l, "KNAME"));
            const auto at = lines.find(user);
            // Only local accounts are checked against the received ones; received accounts with no
            // local user code are not reported.
            if (at == lines.end()) {
                AddLog(3, -104, format("(使用データ:%s %s) 科目コードが見つかりません。", user, name));
                continue;
            }
            const TReceiveKamokuInfo& k = received[at->second];
            const std::int32_t use = integer(l, "USE");
            // The comparison key joins group code, use and sub-account marker. Example: group
            // "100", USE 1, HOJOSW "0" gives "100-1-0". The received side is built the same way
            // from its first line for the same user code.
            const std::string local = text(l, "GROUPM0") + "-" + std::to_string(use) + "-" + text(l, "HOJOSW");
            if (local == k.GroupM0 + "-" + std::to_string(k.Use) + "-" + k.HojoSw)
                continue;
            // For cash-book data, an account used here but set unused in the received data is only
            // a warning (101). Every other difference is an error (-105).
            if (cash && use > 0 && k.Use == 0)
                AddLog(2, 101, format("(使用データ:%s %s) 受信データの当科目は[使用しない]に設定されています。", user, name));
            else
                AddLog(3, -105,
                       format("(使用データ:%s %s ≠ ", user, name) +
                           format("受信データ:%s %s) 受信データの科目の設定内容に違いがありました。", k.UserCode, k.KName));
        }
        l.close();
    } catch (const std::exception& e) {
        StepFailed("「科目体系の整合チェック」に失敗しました。 ", e);
    }
    // Any negative result so far, from this check or earlier, makes the check fail with the
    // advisory -103 entry.
    if (Result() >= 0)
        return true;
    AddLog(3, -103, cash ? "データの設定変更により科目体系に差異が発生しています。マスター送信を行って下さい。"
                         : "データ送信元の設定変更により科目体系に差異が発生しています。データ送信元にご連絡して下さい。");
    return false;
}

void TCashBookMerge::SwitchHojoInsMode(bool Back)
{
    fb::Statement s(FData, FTx);
    // Back=false saves the current mode and clears it; Back=true writes the saved value back. The
    // pair must run in this order, or the value restored is the member's stale or default 0.
    if (!Back) {
        s.setSql("SELECT HOJO_INS_MODE FROM ACCDEF1 WHERE REC=1");
        s.open();
        FHojoInsMode = s.eof() ? 0 : integer(s, "HOJO_INS_MODE");
        s.close();
    }
    // The mode is put into the SQL text as an integer rather than bound.
    s.setSql("UPDATE ACCDEF1 SET HOJO_INS_MODE=" + std::to_string(Back ? FHojoInsMode : 0) + " WHERE REC=1");
    s.execute();
}

void TCashBookMerge::ImportHojo()
{
    try {
        SwitchHojoInsMode(false);
        std::set<std::string> local;
        fb::Statement l(FData, FTx);
        l.setSql("SELECT KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE FROM HOJOMST ORDER BY KCODE,HCODE");
        for (l.open(); !l.eof(); l.next())
            local.insert(text(l, "KCODE") + "-" + text(l, "HCODE"));
        l.close();

        fb::Statement insert(FData, FTx), balances(FData, FTx), update(FData, FTx);
        insert.setSql("INSERT INTO HOJOMST(KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE,BPFLG,OPCODE) "
                      "VALUES(:KCODE,:HCODE,:HKANA,:HNAME,:TAX_LCODE,:TAX_RCODE,:BPFLG,:OPCODE)");
        balances.setSql("SELECT OUT_SCODE FROM SP_HOJO_KAMOKUSZ_INS(:SCODE,:KCODE,:HCODE)");
        update.setSql("UPDATE HOJOMST SET HKANA=:HKANA,HNAME=:HNAME,TAX_LCODE=:TAX_LCODE,TAX_RCODE=:TAX_RCODE,"
                      "RTIME=:RTIME,OPCODE=:OPCODE WHERE (KCODE=:KCODE)AND(HCODE=:HCODE)");
        // New sub-accounts get their balance rows only for the branch at index 0 of the branch
        // list.
        std::string firstBranch;
        FBranches.GetSCode(0, firstBranch);

        fb::Statement r(FReceived, FTx);
        r.setSql("SELECT KCODE,HCODE,HKANA,HNAME,TAX_LCODE,TAX_RCODE,BPFLG FROM HOJOMST ORDER BY KCODE,HCODE");
        for (r.open(); !r.eof(); r.next()) {
            const std::string kcode = text(r, "KCODE"), hcode = text(r, "HCODE");
            // An existing sub-account is updated; BPFLG is set only on an insert, so a local
            // sub-account keeps its own.
            fb::Statement& w = local.count(kcode + "-" + hcode) ? update : insert;
            w.setString("KCODE", kcode);
            w.setString("HCODE", hcode);
            w.setString("HKANA", text(r, "HKANA"));
            w.setString("HNAME", text(r, "HNAME"));
            w.setInteger("TAX_LCODE", integer(r, "TAX_LCODE"));
            w.setInteger("TAX_RCODE", integer(r, "TAX_RCODE"));
            w.setInteger("OPCODE", SysDef.LoginCode);
            if (&w == &update) {
                update.setDateTime("RTIME", date::now());
                update.execute();
                continue;
            }
            insert.setString("BPFLG", text(r, "BPFLG"));
            insert.execute();
            balances.setString("SCODE", firstBranch);
            balances.setString("KCODE", kcode);
            balances.setString("HCODE", hcode);
            // The procedure is selectable, so opening and closing it runs it for the new
            // sub-account.
            balances.open();
            balances.close();
        }
        r.close();
        SwitchHojoInsMode(true);
    } catch (const std::exception& e) {
        StepFailed("「補助科目の取り込み」に失敗しました。 ", e);
    }
}

void TCashBookMerge::ImportOpeningBalance()
{
    // Only accounting data carries an opening balance to take over.
    if (FDataKind != 1)
        return;
    try {
        fb::Statement r(FReceived, FTx), w(FData, FTx);
        // An old received database has only KAISIZAN, which then stands in for both the
        // tax-inclusive and the tax-exclusive opening balance.
        r.setSql(std::string(OldReceived() ? "SELECT SCODE,KCODE,HCODE,BCODE,KAISIZAN,KAISIZAN AS KISHU_KOMI,"
                                             "KAISIZAN AS KISHU_NUKI FROM KAMOKU_SZ"
                                           : "SELECT SCODE,KCODE,HCODE,BCODE,KAISIZAN,KISHU_KOMI,KISHU_NUKI FROM KAMOKU_SZ") +
                 " WHERE KCODE=:KCODE ORDER BY SCODE,KCODE,HCODE,BCODE");
        // Rows are matched by branch, account, sub-account and department. A received row with no
        // local row changes nothing, and KAISIZAN is cleared in favour of the two KISHU columns.
        w.setSql("UPDATE KAMOKU_SZ SET KAISIZAN=0,KISHU_KOMI=:KISHU_KOMI,KISHU_NUKI=:KISHU_NUKI "
                 "WHERE (SCODE=:SCODE)AND(KCODE=:KCODE)AND(HCODE=:HCODE)AND(BCODE=:BCODE)");
        r.setString("KCODE", CashCode());
        for (r.open(); !r.eof(); r.next()) {
            w.setMoney("KISHU_KOMI", money(r, "KISHU_KOMI"));
            w.setMoney("KISHU_NUKI", money(r, "KISHU_NUKI"));
            for (const char* key : {"SCODE", "KCODE", "HCODE", "BCODE"})
                w.setString(key, text(r, key));
            w.execute();
        }
        r.close();
    } catch (const std::exception& e) {
        StepFailed("「現金科目の開始残高の取り込み」に失敗しました。 ", e);
    }
}

bool TCashBookMerge::ImportCashSiwake()
{
    try {
        TCashSiwakeImport step(FReceived, FData, FTx, CashCode(), AddLog);
        step.Run();
    } catch (const std::exception& e) {
        StepFailed("「現金仕訳の取り込み」に失敗しました。 ", e);
    }
    // Refusals logged as -111 make this false through Result(), so the comparison step is skipped.
    return Result() >= 0;
}

void TCashBookMerge::CompareCashBalance()
{
    try {
        const std::string cash = CashCode();
        fb::Statement d(FData, FTx);
        d.setSql("SELECT DAC FROM KAMOKUMST WHERE KCODE=:KCODE");
        d.setString("KCODE", cash);
        d.open();
        const std::int32_t dac = d.eof() ? 0 : integer(d, "DAC");
        d.close();
        // Debit-side accounts (DAC 1 or 4) take debit minus credit; all others take credit minus
        // debit.
        const bool debit = dac == 1 || dac == 4;
        const std::int32_t taxDefuh = AccInf.TAXDEFUH;
        // The sum covers every branch, sub-account and department of the cash account: the opening
        // balance plus the movements. Example: debit side, TAXDEFUH 0, opening 100000, KAR_NUK
        // 50000, KAR_TAX 5000, KAS_NUK 20000 give 135000.
        auto balance = [&](fb::Database& db, bool old) {
            fb::Statement s(db, FTx);
            s.setSql(std::string(old ? "SELECT SUM(KAISIZAN) AS KAISI_KOMIZAN,SUM(KAISIZAN) AS KAISI_NUKIZAN FROM KAMOKU_SZ"
                                     : "SELECT SUM(KISHU_KOMI) AS KAISI_KOMIZAN,SUM(KISHU_NUKI) AS KAISI_NUKIZAN FROM "
                                       "KAMOKU_SZ") +
                     " WHERE KCODE=:KCODE");
            s.setString("KCODE", cash);
            s.open();
            // TAXDEFUH 0 takes the tax-inclusive opening and 1 the tax-exclusive one. Any other
            // value starts from 0 and uses the tax-exclusive movement columns.
            std::int64_t total = s.eof() ? 0
                                 : taxDefuh == 0 ? money(s, "KAISI_KOMIZAN")
                                 : taxDefuh == 1 ? money(s, "KAISI_NUKIZAN")
                                                 : 0;
            s.close();
            const char* kari = taxDefuh == 0 ? "KAR_NUK+KAR_TAX" : "KAR_NUK-KAR_IKKATSU";
            const char* kasi = taxDefuh == 0 ? "KAS_NUK+KAS_TAX" : "KAS_NUK-KAS_IKKATSU";
            s.setSql(std::string("SELECT SUM(") + (debit ? kari : kasi) + ")-SUM(" + (debit ? kasi : kari) +
                     ") AS ZANDAKA FROM KAMOKU_MS WHERE KCODE=:KCODE");
            s.setString("KCODE", cash);
            s.open();
            if (!s.eof())
                total += money(s, "ZANDAKA");
            s.close();
            return total;
        };
        // The received side is read in its own layout, old or new. A difference is only a warning
        // (kind 2, code 201) and does not fail the run.
        if (balance(FData, false) != balance(FReceived, OldReceived()))
            AddLog(2, 201, "本データと出納帳データの間で現金残高の違いが発生しました。前回のデータ送信後に現金取引の追加・訂正を行っていると"
                           "残高の違いは発生します。");
    } catch (const std::exception& e) {
        StepFailed("「科目残高の比較」に失敗しました。 ", e);
    }
}

} // namespace zr::cashbook
