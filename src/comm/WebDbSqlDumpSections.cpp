// The table sections of the analysis dump as data: one entry per table, in the order of the file. The
// value lists use the notation of ParseDumpValues (WebDbSqlDump.h); the target tables of the service
// take the values by position, so the order of each list is the order of that table's columns.
#include "comm/WebDbSqlDump.h"

#include <stdexcept>

namespace zr {

namespace {

// Cuts blanks, tabs, CR and LF from both ends. An empty or all-blank view gives an empty string,
// which ParseDumpValues refuses as an empty entry.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// "KOMIZAN_1,NUKIZAN_1,…" for each period 1 to 16.
std::string periods(const std::vector<std::string>& names, const char* format) {
    std::string out;
    // The order is period by period. With the names KOMIZAN_ and NUKIZAN_ and the format %s%d, the
    // list runs KOMIZAN_1,NUKIZAN_1,KOMIZAN_2,… With HAIBUN and %s%02d it runs HAIBUN01 to
    // HAIBUN16. Each part must fit the 48-byte buffer, or snprintf cuts it.
    for (int n = 1; n <= 16; ++n)
        for (const auto& name : names) {
            char part[48];
            std::snprintf(part, sizeof part, format, name.c_str(), n);
            out += (out.empty() ? "" : ",") + std::string(part);
        }
    return out;
}

// KAKOSIWAKE1, KAKOSIWAKE2 and SIWAKE share this list, so all three journal tables are dumped with
// one column order, and an edit here changes all three.
const char* const kJournalValues =
    "REC, SWKREC, SWKNO, DELFLG, TAISHAKU, 'HIZUKE', MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, SNUM, 'SCODE', SITREC, "
    "'KGROUP', 'KCODE', 'HCODE', 'BCODE', KNAME:s, HNAME:s, BNAME:s, TAXCODE, TAXUH, TAXDC, NUK, ZEI, RIT, SIKIN, "
    "'R_KGROUP', 'R_KCODE', 'R_HCODE', 'R_BCODE', R_KNAME:s, R_HNAME:s, R_BNAME:s, R_TAXCODE, R_TAXUH, R_TAXDC, "
    "R_NUK, R_ZEI, R_RIT, R_SIKIN, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKCODE, TEKTEXT:s, "
    "TORCODE, TORTEXT:s, FUSEN1, FUSEN2, FUSEN3, FUSEN4, FUSEN5, CTIME:t, COMMENT:s, AO_COMMENT:s, LINKKEY:s, "
    "LINKKUB:n, LINKREC:n, LOCALFLG, RESERVE1, RESERVE2, RTIME:t, OPCODE";

// Parses the value list at once, so a malformed literal list makes DumpSections throw
// std::invalid_argument while it builds the sections.
TDumpSection section(std::string table, std::string orderBy, std::string_view values) {
    TDumpSection s;
    s.table = std::move(table);
    s.orderBy = std::move(orderBy);
    s.values = ParseDumpValues(values);
    return s;
}

// headed, batched, from802 and kind each take the section by value, set one field and hand it
// back, so they nest around section() in any order. headed makes head a single line and replaces
// any earlier head.
TDumpSection headed(TDumpSection s, std::string head) {
    s.head = {std::move(head)};
    return s;
}

TDumpSection batched(TDumpSection s) {
    s.batched = true;
    return s;
}

TDumpSection from802(TDumpSection s) {
    s.from802 = true;
    return s;
}

TDumpSection kind(TDumpSection s, TDumpSectionKind k) {
    s.kind = k;
    return s;
}

} // namespace

// Splits at every comma and reads each trimmed entry by its notation: # is a row number and =text
// a fixed text kept verbatim. 'NAME' is a quoted column, NAME:x a column with a form letter, and a
// bare NAME a column in the form a TDumpValue starts with. Example: "REC, 'KCODE', KNAME:s, =0"
// gives REC bare, KCODE quoted, KNAME as Str and the fixed text 0.
std::vector<TDumpValue> ParseDumpValues(std::string_view list) {
    std::vector<TDumpValue> out;
    std::size_t at = 0;
    // The bound is <= so the text after the last comma is read too. An empty list or a trailing
    // comma therefore yields an empty entry and throws.
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        // A fixed text may hold apostrophes but no commas.
        if (comma == std::string_view::npos)
            comma = list.size();
        const std::string entry = trimmed(list.substr(at, comma - at));
        at = comma + 1;
        if (entry.empty())
            throw std::invalid_argument("empty entry in a dump value list");
        TDumpValue v;
        if (entry == "#") {
            v.form = TDumpForm::RowNumber;
        } else if (entry[0] == '=') {
            v.form = TDumpForm::Fixed;
            v.text = entry.substr(1);
        } else if (entry.size() > 2 && entry.front() == '\'' && entry.back() == '\'') {
            v.form = TDumpForm::Quoted;
            v.text = entry.substr(1, entry.size() - 2);
        } else if (entry.size() > 2 && entry[entry.size() - 2] == ':') {
            v.text = entry.substr(0, entry.size() - 2);
            switch (entry.back()) {
            case 's': v.form = TDumpForm::Str; break;
            case 't': v.form = TDumpForm::DateTime; break;
            case 'n': v.form = TDumpForm::Number; break;
            case 'i': v.form = TDumpForm::IntText; break;
            case 'c': v.form = TDumpForm::ChartType; break;
            case 'k': v.form = TDumpForm::Color; break;
            default: throw std::invalid_argument("unknown form in dump value entry " + entry);
            }
        } else {
            v.text = entry;
        }
        // Column names may hold no blank, apostrophe, parenthesis, colon or equals sign.
        // Expressions such as 0 AS MB_JIGYOU therefore cannot be value entries and go into a
        // section's select instead. Row numbers and fixed texts are exempt.
        if (v.form != TDumpForm::RowNumber && v.form != TDumpForm::Fixed &&
            v.text.find_first_of(" '():=") != std::string::npos)
            throw std::invalid_argument("unreadable dump value entry " + entry);
        out.push_back(std::move(v));
    }
    return out;
}

// Uses the section's select as it stands when one is set. Otherwise it lists each value's column
// once, in first-seen order, leaving out row numbers and fixed texts. Example: JOBCONTROL gives
// SELECT LEVELNO,PROC_ID,PROC_OPTION, FROM JOBCONTROL2, WHERE LEVELNO=:LEVELNO and ORDER BY
// PROC_ID, each clause on its own line.
std::string DumpSectionQuery(const TDumpSection& s) {
    std::string columns = s.select;
    if (columns.empty()) {
        std::vector<std::string> seen;
        for (const auto& v : s.values) {
            if (v.form == TDumpForm::RowNumber || v.form == TDumpForm::Fixed)
                continue;
            // A column named twice in the values, in any notation, is selected once; the scan is
            // linear over one section's list.
            bool known = false;
            for (const auto& name : seen)
                known = known || name == v.text;
            if (known)
                continue;
            seen.push_back(v.text);
            columns += (columns.empty() ? "" : ",") + v.text;
        }
    }
    // from, when set, names the table that is read in place of the target table. The where and
    // order clauses are added only when non-empty.
    std::string sql = "SELECT " + columns + "\nFROM " + (s.from.empty() ? s.table : s.from);
    if (!s.where.empty())
        sql += "\nWHERE " + s.where;
    if (!s.orderBy.empty())
        sql += "\nORDER BY " + s.orderBy;
    return sql;
}

// Sections of the data set's information, settings and masters, ACCDEF1 to HOJOMST.
static void appendMasterSections(std::vector<TDumpSection>& out, const TDumpVariant& v) {
    // 1: the two earlier period starts come from the data set's information record, not the row.
    out.push_back(section(
        "ACCDEF1", "REC",
        "REC, GROUPID, ENTTEXT:s, SERIAL:s, TANTOU, GYOUSHU, DATATYPE, CODETYPE, SCODE1:s, SCODE2:s, SKANA:s, "
        "SHOUGOU:s, POST:s, ADD1:s, ADD2:s, TEL:s, AO_ADD1:s, AO_ADD2:s, AO_KANA:s, AO_SIMEI:s, AO_GYOUSHU:s, "
        "AO_YAGO:s, AO_KANYU:s, AO_TEL:s, AO_SHOKUGYO1:s, AO_SHOKUGYO2:s, =" + v.secondPreviousStart + ", =" +
            v.previousStart + ", NENDO, 'KISHU', 'KIMATU', 'KAISI', SIME, KAISINO, GENGOU_FLG, GENGOU_HOSEI, "
        "'GENGOU_NAME', 'YAKUMEI1', 'YAKUMEI2', 'YAKUMEI3', OLD_TAX_RATE1, OLD_TAX_RATE2, OLD_TAX_RATE3, "
        "OLD_TAX_RATE4, OLD_TAX_RATE5, NEW_TAX_RATE1, NEW_TAX_RATE2, NEW_TAX_RATE3, NEW_TAX_RATE4, NEW_TAX_RATE5, "
        "CHG_DAYS1:t, CHG_DAYS2:t, CHG_DAYS3:t, CHG_DAYS4:t, CHG_DAYS5:t, KANSA_FIXDATE:t, KANSA_DATE:t, CALCU, "
        "TAXU_HASUU, TAXH_HASUU, TAXDEFUH, TAXKANNI, TAXJIGYOU, GENKAPRINT, KANSA_LOCK, TEGATADICSW, KESSAN_KIKAN, "
        "CASHFLOW_KIKAN1, CASHFLOW_KIKAN2, CASHFLOWSW, SDAI_HASUU1, SDAI_HASUU2, SDAI_HASUU3, CONVERT, SHOUHYOU, "
        "SITEN, BUMON, DATALOCK, FUMEI_KCODE:s, GENKA_USE, 'GENKA_HWORD1', 'GENKA_HWORD2', 'GENKA_HWORD3', "
        "'GENKA_HWORD4', 'GENKA_HWORD5', 'GENKA_HWORD6', PASWORD:s, WEB_HOLDER:s"));
    out.push_back(section("ACCDEF2", "KCODE", "'KCODE', 'KNAME', 'KGROUP', HYOUJYUN"));
    out.push_back(section("ACCDEF5", "SCODE,BCODE,MNUM",
                          "'SCODE', 'BCODE', MNUM, NUM1, NUM2, NUM3, NUM4, NUM5, NUM6, NUM7, NUM8"));
    {   // 4: the service's own settings group stays out
        // The where clause carries the named parameter :AGROUP, so the query needs a value bound
        // to it before it can run.
        TDumpSection s = kind(section("ACCREG", "AGROUP,ACODE", "'AGROUP', 'ACODE', 'ATYPE', 'ATEXT', 'AMEMO'"),
                              TDumpSectionKind::AccReg);
        s.where = "AGROUP<>:AGROUP";
        out.push_back(std::move(s));
    }
    {
        TDumpSection s = section("ACCTOTALNAME", "REC",
                                 "REC, MB_JIGYOU, VERSION, 'KGROUP', KESKUBUN, ARRAYNUM, 'KOUMOKU', 'PLUSNAME', "
                                 "'MINUSNAME', MODIFY");
        // The non-medical variant selects the constant 0 under the name MB_JIGYOU. The column then
        // exists under that name in both variants, matching the value list's second entry.
        s.select = std::string("REC,") + (v.medical ? "MB_JIGYOU" : "0 AS MB_JIGYOU") +
                   ",VERSION,KGROUP,KESKUBUN,ARRAYNUM,KOUMOKU,PLUSNAME,MINUSNAME,MODIFY";
        out.push_back(std::move(s));
    }
    {
        // Built without section(): it has no value list, no order and no query parts, only its
        // kind and a one-line head.
        TDumpSection s;
        s.table = "ACCVERSION";
        s.kind = TDumpSectionKind::AccVersion;
        s.head = {"INSERT INTO ACCVERSION(MAJOR,MINOR,REV,MEMO) VALUES"};
        out.push_back(std::move(s));
    }
    out.push_back(section("BUMONMST", "BCODE", "'BCODE', BNAME:s, 'XSTR', KENSAKU_KEY:s"));
    // The leading # fills the first target column with a row number rather than a read value, so
    // only the remaining columns are selected.
    out.push_back(section("BUNSEKI_SYUKEIHYO", "TITLE",
                          "#, 'CODE', 'TITLE', CHOHYO_BS, CHOHYO_PL, SYUKEIKBN, ROW_JYODAN, ROW_CHUDAN, ROW_GEDAN"));
    {
        TDumpSection s = kind(section("CHARTINF", "OPCODE",
                                      "OPCODE, CTYPE1:c, CTYPE2, CTYPE3, CTYPE4, BAKCOL:k, FORCOL:k, GRID, FONTSIZE, "
                                      "ECOL1:k, ECOL2:k, ECOL3:k, ECOL4:k, THREE_D, HANREI, TANI, HASUU, RESERVE1, "
                                      "RESERVE2, RESERVE3"),
                              TDumpSectionKind::ChartInf);
        // Only the row with this one OPCODE is dumped.
        s.where = "OPCODE=100009999";
        out.push_back(std::move(s));
    }
    out.push_back(section("EXTERKS", "REC",
                          "REC, KUBUN, 'KGROUP', SUBREC, 'KNAME1', KNAMELOCK, AO_KISHUZAN, AO_KIMATUZAN"));
    out.push_back(section("FINMST", "F_CODE", "F_CODE, F_REC, 'F_KUBU', F_CAD, 'F_TEXT'"));
    out.push_back(section("GROUPLIST", "GCODE,BCODE", "'GCODE', 'BCODE'"));
    out.push_back(section("GROUPMST", "GCODE", "'GCODE', 'GNAME'"));
    out.push_back(section("HIKAKU_BUMON", "PCODE,BCODE", "'PCODE', 'BCODE', NUMBER"));
    out.push_back(section("HIKAKU_GROUP", "PCODE,GCODE", "'PCODE', 'GCODE', NUMBER"));
    out.push_back(section("HIKAKU_PATTERN", "PCODE", "'PCODE', 'PNAME', JIGYOKBN"));
    out.push_back(section("HIKAKU_SISETU", "PCODE,SCODE", "'PCODE', 'SCODE', NUMBER"));
    out.push_back(section("HIKAKU_SISETU_GROUP", "PCODE,GCODE", "'PCODE', 'GCODE', JIGYOKBN, NUMBER"));
    out.push_back(section("HIKAKU_SISETU_PATTERN", "PCODE", "'PCODE', 'PNAME', JIGYOKBN"));
    out.push_back(section("HOJOMST", "KCODE,HCODE",
                          "'KCODE', 'HCODE', HKANA:s, HNAME:s, REC, TAX_LCODE, TAX_RCODE, TAX_NUM, 'BPFLG', "
                          "'KENSAKU_KEY', OPCODE, 'XSTR', RTIME:t"));
}

// Sections of the menu, the earlier years' journals and the account totals, JOBCONTROL to KAMOKU_SZ.
static void appendJournalAndTotalSections(std::vector<TDumpSection>& out, const TDumpVariant& v) {
    {   // 21: every row is written at level 200, whatever level was read
        // Of the six values only PROC_ID is read from the row. The row number and the fixed texts
        // 200, 0, 0 and '' fill the other target columns.
        TDumpSection s = kind(from802(section("JOBCONTROL", "PROC_ID", "#, =200, =0, =0, ='', 'PROC_ID'")),
                              TDumpSectionKind::JobControl);
        // The select still reads LEVELNO and PROC_OPTION, and rows come from JOBCONTROL2 at the
        // level bound to :LEVELNO, while the target table is JOBCONTROL.
        s.select = "LEVELNO,PROC_ID,PROC_OPTION";
        s.from = "JOBCONTROL2";
        s.where = "LEVELNO=:LEVELNO";
        out.push_back(std::move(s));
    }
    out.push_back(batched(section("KAKOSIWAKE1", "REC", kJournalValues)));
    out.push_back(batched(section("KAKOSIWAKE2", "REC", kJournalValues)));
    // NENDO, the four keys and KISHU are followed by 64 period columns: KOMIZAN_n, NUKIZAN_n,
    // IKKATSU_n and HAIBUN_n for n from 1 to 16, period by period.
    out.push_back(section("KAKOZAN", "NENDO,SCODE,BCODE,KCODE,HCODE",
                          "NENDO, 'SCODE', 'BCODE', 'KCODE', 'HCODE', KISHU, " +
                              periods({"KOMIZAN_", "NUKIZAN_", "IKKATSU_", "HAIBUN_"}, "%s%d")));
    {
        TDumpSection s = section(
            "KAMOKUMST", "KCODE",
            "'KCODE', 'USERCODE', REC, 'GROUPM0', 'GROUPM1', 'GROUPM2', 'GROUPR1', 'GROUPR2', KKANA:s, KNAME:s, USE, "
            "USEDEF, BLDAC, DAC, DELFLG, TAX_LCODE, TAX_RCODE, TAX_NUM, FUN_LCODE, FUN_RCODE, 'HOJOSW', 'BPFLG', "
            "'KEIHKUBU', EXT1_A4:n, EXT1_A3:n, EXT1_KS:n, VELMORA_BADRATE:n, VELMORA_BADKIND:n, VELMORA_GOODRATE:n, "
            "VELMORA_GOODKIND:n, VELMORA_YOJITU_RATE1:n, VELMORA_YOJITU_KIND1:n, VELMORA_YOJITU_RATE2:n, "
            "VELMORA_YOJITU_KIND2:n, SIKINGURIKUBUN:i, 'KENSAKU_KEY', 'XSTR', OPCODE, RTIME:t, GROUPM3:s, "
            "EXT2_A4:s, EXT2_A3:s, EXT3_A4:s, EXT3_A3:s, EXT4_A4:s, EXT4_A3:s");
        // The select's order differs from the value list: GROUPR1 and GROUPR2 follow RTIME here
        // but follow GROUPM2 in the values, which keep the target's column order.
        s.select =
            "KCODE,USERCODE,REC,GROUPM0,GROUPM1,GROUPM2,KKANA,KNAME,USE,USEDEF,BLDAC,DAC,DELFLG,TAX_LCODE,"
            "TAX_RCODE,TAX_NUM,FUN_LCODE,FUN_RCODE,HOJOSW,BPFLG,KEIHKUBU,EXT1_A4,EXT1_A3,EXT1_KS,VELMORA_BADRATE,"
            "VELMORA_BADKIND,VELMORA_GOODRATE,VELMORA_GOODKIND,VELMORA_YOJITU_RATE1,VELMORA_YOJITU_KIND1,"
            "VELMORA_YOJITU_RATE2,VELMORA_YOJITU_KIND2,SIKINGURIKUBUN,KENSAKU_KEY,XSTR,OPCODE,RTIME";
        // Non-medical data sets read GROUPM1 and GROUPM2 a second time under the names GROUPR1 and
        // GROUPR2, and give NULL for the seven medical text columns.
        s.select += v.medical ? ",GROUPR1,GROUPR2,GROUPM3,EXT2_A4,EXT2_A3,EXT3_A4,EXT3_A3,EXT4_A4,EXT4_A3"
                              : ",GROUPM1 AS GROUPR1,GROUPM2 AS GROUPR2"
                                ",NULL AS GROUPM3,NULL AS EXT2_A4,NULL AS EXT2_A3,NULL AS EXT3_A4,NULL AS EXT3_A3,"
                                "NULL AS EXT4_A4,NULL AS EXT4_A3";
        out.push_back(std::move(s));
    }
    {
        TDumpSection s = batched(section("KAMOKU_MS", "SCODE,KCODE,HCODE,BCODE,MNUM",
                                         "'SCODE', 'KCODE', 'HCODE', 'BCODE', MNUM, KAR_NUK, KAR_TAX, KAR_IKKATSU, "
                                         "KAS_NUK, KAS_TAX, KAS_IKKATSU, BYOSAN, BYOSOKU, RYOSAN, BYOSAN2, BYOSAN3"));
        // When v.from802 is false, the constant 0 stands for BYOSAN2 and BYOSAN3 under their own
        // names. The value list and the head name both columns in either variant.
        s.select = std::string("SCODE,KCODE,HCODE,BCODE,MNUM,KAR_NUK,KAR_TAX,KAR_IKKATSU,KAS_NUK,KAS_TAX,"
                               "KAS_IKKATSU,BYOSAN,BYOSOKU,RYOSAN,") +
                   (v.from802 ? "BYOSAN2,BYOSAN3" : "0 AS BYOSAN2,0 AS BYOSAN3");
        // The head is three lines that spell the target's column list in the value list's order.
        s.head = {"INSERT INTO KAMOKU_MS",
                  "(SCODE,KCODE,HCODE,BCODE,MNUM,KAR_NUK,KAR_TAX,KAR_IKKATSU,KAS_NUK,KAS_TAX,KAS_IKKATSU,BYOSAN,"
                  "BYOSOKU,RYOSAN,BYOSAN2,BYOSAN3)",
                  "VALUES"};
        out.push_back(std::move(s));
    }
    {
        // periods with one name and %s%02d gives HAIBUN01 to HAIBUN16, the same names the head
        // lists between KISHU_NUKI and KAKOZAN.
        TDumpSection s = batched(section("KAMOKU_SZ", "SCODE,KCODE,HCODE,BCODE",
                                         "'SCODE', 'KCODE', 'HCODE', 'BCODE', KISHU_KOMI, KISHU_NUKI, " +
                                             periods({"HAIBUN"}, "%s%02d") + ", KAKOZAN"));
        s.head = {"INSERT INTO KAMOKU_SZ", "(SCODE,KCODE,HCODE,BCODE,KISHU_KOMI,KISHU_NUKI,",
                  "HAIBUN01,HAIBUN02,HAIBUN03,HAIBUN04,HAIBUN05,HAIBUN06,HAIBUN07,HAIBUN08,HAIBUN09,HAIBUN10,"
                  "HAIBUN11,HAIBUN12,HAIBUN13,HAIBUN14,HAIBUN15,HAIBUN16,KAKOZAN)",
                  "VALUES"};
        out.push_back(std::move(s));
    }
}

// Sections of the tax totals, the groups, the journal and the tables of data version 8.0.2, KAMOKU_TAX to the end.
static void appendLaterSections(std::vector<TDumpSection>& out, const TDumpVariant& v) {
    out.push_back(section("KAMOKU_TAX", "SCODE,BCODE,KKUBUN,MNUM", "'SCODE', 'BCODE', KKUBUN, MNUM, KAR, KAS"));
    out.push_back(section("MB_KMKGROUP", "GCODE,KCODE", "'GCODE', 'KCODE'"));
    out.push_back(section("VELMORA_HIKAKU", "REC",
                          "REC, BUNRUI, 'MEISHOU', 'TANIMEI', BADRATE, BADKIND, GOODRATE, GOODKIND, 'GROUPA1', "
                          "'GROUPA2', 'GROUPB1', 'GROUPB2'"));
    out.push_back(section("VELMORA_HIKAKU_COL", "REC", "REC, NUM, MEISHOU:s"));
    out.push_back(section("VELMORA_YOJITUHENDOU", "REC", "REC, MEISHOU:s, RATE1, KIND1, RATE2, KIND2"));
    out.push_back(section("SISETUBUM", "SCODE,BCODE", "'SCODE', 'BCODE', HAIBUN"));
    out.push_back(section("SISETUGROUP", "GCODE", "'GCODE', GNAME:s"));
    out.push_back(section("SISETUGROUPLIST", "GCODE,SCODE", "'GCODE', 'SCODE'"));
    {   // 36: XSTR7 and XSTR8 are read but two empty texts stand in their places
        TDumpSection s = section("SISETUMST", "SCODE",
                                 "'SCODE', SNAME:s, ADDUP, BUMEX, 'XSTR1', 'XSTR2', 'XSTR3', 'XSTR4', 'XSTR5', "
                                 "'XSTR6', ='', ='', SIWAKECOUNT, 'KENSAKU_KEY', 'XSTR', MB_JIGYOU, MB_SINRYOZYO, "
                                 "'MB_SISETU_NUM', 'MB_SYOZAITI'");
        // Non-medical data sets select constants under the four medical names: 0 for MB_JIGYOU and
        // MB_SINRYOZYO, and empty texts for MB_SISETU_NUM and MB_SYOZAITI.
        s.select = std::string("SCODE,SNAME,ADDUP,BUMEX,XSTR1,XSTR2,XSTR3,XSTR4,XSTR5,XSTR6,XSTR7,XSTR8,SIWAKECOUNT,"
                               "KENSAKU_KEY,XSTR,") +
                   (v.medical ? "MB_JIGYOU,MB_SINRYOZYO,MB_SISETU_NUM,MB_SYOZAITI"
                              : "0 AS MB_JIGYOU,0 AS MB_SINRYOZYO,'' AS MB_SISETU_NUM,'' AS MB_SYOZAITI");
        out.push_back(std::move(s));
    }
    out.push_back(batched(section("SIWAKE", "REC", kJournalValues)));
    // SIWAKE2 has its own short list: the link columns of a journal row, keyed by REC and SWKREC.
    out.push_back(batched(section("SIWAKE2", "REC", "REC, SWKREC, 'LINKKEY', LINKKUB:n, LINKREC:n")));
    out.push_back(headed(section("SWK_SEARCH", "REC", "REC, NAME:s, KIND, STYPE, 'SSTR'"),
                         "INSERT INTO SWK_SEARCH(REC,NAME,KIND,STYPE,SSTR) VALUES"));
    out.push_back(section("TAXMST", "TAX_CODE",
                          "TAX_CODE, TAX_REC, 'TAX_GNAM', 'TAX_NAME', TAX_HOUSIKI, TAX_UH, TAX_DAC, 'TAX_NAME2'"));
    out.push_back(headed(section("MSD_HOUKOKU", "MDGROUP,MDCODE",
                                 "MDGROUP:s, MDCODE:s, MDTYPE:s, MDTEXT1:s, MDTEXT2:s, MDTEXT3:s"),
                         "INSERT INTO MSD_HOUKOKU(MDGROUP,MDCODE,MDTYPE,MDTEXT1,MDTEXT2,MDTEXT3) VALUES"));
    // from802 and headed nest here: the section is flagged and gets a one-line INSERT head whose
    // columns follow the value list.
    out.push_back(from802(headed(
        section("AOPRO_YOSAN_KANRI", "FYOSAN_ID",
                "FYOSAN_ID:n, FYOSAN_NAME:s, FYOSAN_HOUHOU:n, FJISSEKI_TUKI16:n, FYOSOKU_HOUHOU:n, FZOUGENRITU:n, "
                "FIS_DIRECT_ZANDAKA:n, FANBUN_HOUHOU:n, FTOUKI_BUILD:n"),
        "INSERT INTO AOPRO_YOSAN_KANRI(FYOSAN_ID,FYOSAN_NAME,FYOSAN_HOUHOU,FJISSEKI_TUKI16,FYOSOKU_HOUHOU,"
        "FZOUGENRITU,FIS_DIRECT_ZANDAKA,FANBUN_HOUHOU,FTOUKI_BUILD) VALUES")));
    out.push_back(from802(headed(
        section("AOPRO_KAMOKU_YOSAN", "FYOSAN_ID,FNENDO,FSCODE,FKCODE,FHCODE,FBCODE,FMNUM",
                "FYOSAN_ID:n, FNENDO:n, FSCODE:s, FKCODE:s, FHCODE:s, FBCODE:s, FMNUM:n, FYOSAN:n"),
        "INSERT INTO AOPRO_KAMOKU_YOSAN(FYOSAN_ID,FNENDO,FSCODE,FKCODE,FHCODE,FBCODE,FMNUM,FYOSAN) VALUES")));
    {   // 44: the rule groups' own queries are in the writer; this is their shared column list
        TDumpSection s = kind(from802(headed(section("AOPRO_YOSAN_KIHONRULE", "FKOMOKU,FROW",
                                                     "#, FKOMOKU:s, FROW:n, FKBN:s, FWARIAI:n, FSITE:n, FMEMO:s, "
                                                     "FHIZUKE:t, FKINGAKU:n"),
                                             "INSERT INTO AOPRO_YOSAN_KIHONRULE(FID,FKOMOKU,FROW,FKBN,FWARIAI,FSITE,"
                                             "FMEMO,FHIZUKE,FKINGAKU) VALUES")),
                              TDumpSectionKind::BudgetRules);
        // FID is left out of the select, because the values' leading # supplies it as a row
        // number.
        s.select = "FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU";
        out.push_back(std::move(s));
    }
    {
        TDumpSection s = kind(headed(section("KAMOKU_KOSEI_GROUP", "FGNAME,FKCODE", "FGNAME:s, FKCODE:s, FHCODE:s"),
                                     "INSERT INTO KAMOKU_KOSEI_GROUP(FGNAME,FKCODE,FHCODE) VALUES"),
                              TDumpSectionKind::AccountGroups);
        // FHCODE is not read from the source; each row gets an empty text in its place, while the
        // value list keeps FHCODE as a Str column.
        s.select = "FGNAME,FKCODE,'' AS FHCODE";
        out.push_back(std::move(s));
    }
    out.push_back(from802(headed(
        section("VELMORA_YOJITU_HYOKARULE", "FGCODE",
                "FGCODE:s, FMEISHOU:s, FBAD_RATE:n, FBAD_HANI:n, FGOOD_RATE:n, FGOOD_HANI:n"),
        "INSERT INTO VELMORA_YOJITU_HYOKARULE(FGCODE,FMEISHOU,FBAD_RATE,FBAD_HANI,FGOOD_RATE,FGOOD_HANI) VALUES")));
}

// Returns 46 sections in file order, the count reserved here. The numbered comments (1, 4, 21, 36,
// 44) count positions in this list. No section depends on the variant: v changes only value texts
// and selects.
std::vector<TDumpSection> DumpSections(const TDumpVariant& v) {
    std::vector<TDumpSection> out;
    out.reserve(46);
    appendMasterSections(out, v);
    appendJournalAndTotalSections(out, v);
    appendLaterSections(out, v);
    return out;
}

} // namespace zr
