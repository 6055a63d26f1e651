// The statements of the analysis dump, the dictionary settings file and the reset of distributed
// data prepare on a current data set; the dump's statements for data version 8.0.2 and later are the
// ones that fail on an 8.0.1 data set. Typed in from what those features run, not read from schema/.
#include "common/built_data_root.h"
#include "common/fb_test_env.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace zr;

// Joins prefix plus each number from from to to with sep, e.g. seq("NUM", 1, 3) gives
// "NUM1,NUM2,NUM3"; from greater than to gives an empty text.
std::string seq(const char* prefix, int from, int to, const char* sep = ",") {
    std::string s;
    for (int n = from; n <= to; ++n) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%s%d", n == from ? "" : sep, prefix, n);
        s += part;
    }
    return s;
}

// Always sixteen names, numbered with two digits and a leading zero through %02d, joined by
// commas.
std::string two(const char* prefix) {   // HAIBUN01 ... HAIBUN16
    std::string s;
    for (int n = 1; n <= 16; ++n) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%s%02d", n == 1 ? "" : ",", prefix, n);
        s += part;
    }
    return s;
}

// The column list shared by the queries of sections 22, 23 and 37 (the journal and both of its
// past copies), so all three ask for the same columns in the same order.
const std::string kJournal =
    "REC,SWKREC,SWKNO,DELFLG,TAISHAKU,HIZUKE,MNUM,KESSAN,SDAYNUM,MDAYNUM,DNUM,SNUM,SCODE,SITREC,KGROUP,KCODE,"
    "HCODE,BCODE,KNAME,HNAME,BNAME,TAXCODE,TAXUH,TAXDC,NUK,ZEI,RIT,SIKIN,R_KGROUP,R_KCODE,R_HCODE,R_BCODE,"
    "R_KNAME,R_HNAME,R_BNAME,R_TAXCODE,R_TAXUH,R_TAXDC,R_NUK,R_ZEI,R_RIT,R_SIKIN,KINGAKU,ZEIGAKU,ZEIRITUNO,"
    "AUTCALCU,TAXCALCU,OLDRATE,TEKCODE,TEKTEXT,TORCODE,TORTEXT,FUSEN1,FUSEN2,FUSEN3,FUSEN4,FUSEN5,CTIME,COMMENT,"
    "AO_COMMENT,LINKKEY,LINKKUB,LINKREC,LOCALFLG,RESERVE1,RESERVE2,RTIME,OPCODE";

// One dump statement; from802 false means it must prepare on both data sets, true means it must
// prepare on the current set and fail on the 8.0.1 one.
struct Query {
    std::string what;   // the section or step
    std::string sql;
    bool from802;       // read only from data version 8.0.2 on
};

// Sections with a medical form also have a general form that fills the medical-only columns with
// constants (0, NULL or ''), so both forms give the same columns in the same order.
std::vector<Query> dumpQueries() {
    // Sixteen groups of four balance columns, each group starting with a comma because the list
    // follows KISHU in section 24.
    const std::string kakozan = [] {
        std::string s;
        for (int n = 1; n <= 16; ++n) {
            const std::string i = std::to_string(n);
            s += ",KOMIZAN_" + i + ",NUKIZAN_" + i + ",IKKATSU_" + i + ",HAIBUN_" + i;
        }
        return s;
    }();
    const std::string kamokuHead =
        "SELECT KCODE,USERCODE,REC,GROUPM0,GROUPM1,GROUPM2,KKANA,KNAME,USE,USEDEF,BLDAC,DAC,DELFLG,TAX_LCODE,"
        "TAX_RCODE,TAX_NUM,FUN_LCODE,FUN_RCODE,HOJOSW,BPFLG,KEIHKUBU,EXT1_A4,EXT1_A3,EXT1_KS,VELMORA_BADRATE,"
        "VELMORA_BADKIND,VELMORA_GOODRATE,VELMORA_GOODKIND,VELMORA_YOJITU_RATE1,VELMORA_YOJITU_KIND1,"
        "VELMORA_YOJITU_RATE2,VELMORA_YOJITU_KIND2,SIKINGURIKUBUN,KENSAKU_KEY,XSTR,OPCODE,RTIME";
    const std::string sisetuHead =
        "SELECT SCODE,SNAME,ADDUP,BUMEX,XSTR1,XSTR2,XSTR3,XSTR4,XSTR5,XSTR6,XSTR7,XSTR8,SIWAKECOUNT,KENSAKU_KEY,XSTR";
    const std::string kamokuMs = "SELECT SCODE,KCODE,HCODE,BCODE,MNUM,KAR_NUK,KAR_TAX,KAR_IKKATSU,KAS_NUK,KAS_TAX,"
                                 "KAS_IKKATSU,BYOSAN,BYOSOKU,RYOSAN";
    const std::string rule = "SELECT FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU FROM AOPRO_YOSAN_KIHONRULE ";
    // Statements with named parameters such as :AGROUP and :LEVELNO are only prepared here, never
    // executed, so they need no values.
    return {
        {"1", "SELECT REC,GROUPID,ENTTEXT,SERIAL,TANTOU,GYOUSHU,DATATYPE,CODETYPE,SCODE1,SCODE2,SKANA,SHOUGOU,POST,"
              "ADD1,ADD2,TEL,AO_ADD1,AO_ADD2,AO_KANA,AO_SIMEI,AO_GYOUSHU,AO_YAGO,AO_KANYU,AO_TEL,AO_SHOKUGYO1,"
              "AO_SHOKUGYO2,ZZKISHU,ZKISHU,NENDO,KISHU,KIMATU,KAISI,SIME,KAISINO,GENGOU_FLG,GENGOU_HOSEI,GENGOU_NAME,"
              "YAKUMEI1,YAKUMEI2,YAKUMEI3," + seq("OLD_TAX_RATE", 1, 5) + "," + seq("NEW_TAX_RATE", 1, 5) + "," +
              seq("CHG_DAYS", 1, 5) + ",KANSA_FIXDATE,KANSA_DATE,CALCU,TAXU_HASUU,TAXH_HASUU,TAXDEFUH,TAXKANNI,"
              "TAXJIGYOU,GENKAPRINT,KANSA_LOCK,TEGATADICSW,KESSAN_KIKAN,CASHFLOW_KIKAN1,CASHFLOW_KIKAN2,CASHFLOWSW,"
              "SDAI_HASUU1,SDAI_HASUU2,SDAI_HASUU3,CONVERT,SHOUHYOU,SITEN,BUMON,DATALOCK,FUMEI_KCODE,GENKA_USE," +
              seq("GENKA_HWORD", 1, 6) + ",PASWORD,WEB_HOLDER FROM ACCDEF1 ORDER BY REC", false},
        {"2", "SELECT KCODE,KNAME,KGROUP,HYOUJYUN FROM ACCDEF2 ORDER BY KCODE", false},
        {"3", "SELECT SCODE,BCODE,MNUM," + seq("NUM", 1, 8) + " FROM ACCDEF5 ORDER BY SCODE,BCODE,MNUM", false},
        {"4", "SELECT AGROUP,ACODE,ATYPE,ATEXT,AMEMO\nFROM ACCREG\nWHERE AGROUP<>:AGROUP\nORDER BY AGROUP,ACODE", false},
        {"5 medical", "SELECT REC,MB_JIGYOU,VERSION,KGROUP,KESKUBUN,ARRAYNUM,KOUMOKU,PLUSNAME,MINUSNAME,MODIFY "
                      "FROM ACCTOTALNAME ORDER BY REC", false},
        {"5", "SELECT REC,0 AS MB_JIGYOU,VERSION,KGROUP,KESKUBUN,ARRAYNUM,KOUMOKU,PLUSNAME,MINUSNAME,MODIFY "
              "FROM ACCTOTALNAME ORDER BY REC", false},
        {"7", "SELECT BCODE,BNAME,XSTR,KENSAKU_KEY FROM BUMONMST ORDER BY BCODE", false},
        {"8", "SELECT CODE,TITLE,CHOHYO_BS,CHOHYO_PL,SYUKEIKBN,ROW_JYODAN,ROW_CHUDAN,ROW_GEDAN FROM BUNSEKI_SYUKEIHYO "
              "ORDER BY TITLE", false},
        {"9", "SELECT OPCODE,CTYPE1,CTYPE2,CTYPE3,CTYPE4,BAKCOL,FORCOL,GRID,FONTSIZE,ECOL1,ECOL2,ECOL3,ECOL4,THREE_D,"
              "HANREI,TANI,HASUU,RESERVE1,RESERVE2,RESERVE3 FROM CHARTINF WHERE OPCODE=100009999 ORDER BY OPCODE", false},
        {"10", "SELECT REC,KUBUN,KGROUP,SUBREC,KNAME1,KNAMELOCK,AO_KISHUZAN,AO_KIMATUZAN FROM EXTERKS ORDER BY REC", false},
        {"11", "SELECT F_CODE,F_REC,F_KUBU,F_CAD,F_TEXT FROM FINMST ORDER BY F_CODE", false},
        {"12", "SELECT GCODE,BCODE FROM GROUPLIST ORDER BY GCODE,BCODE", false},
        {"13", "SELECT GCODE,GNAME FROM GROUPMST ORDER BY GCODE", false},
        {"14", "SELECT PCODE,BCODE,NUMBER FROM HIKAKU_BUMON ORDER BY PCODE,BCODE", false},
        {"15", "SELECT PCODE,GCODE,NUMBER FROM HIKAKU_GROUP ORDER BY PCODE,GCODE", false},
        {"16", "SELECT PCODE,PNAME,JIGYOKBN FROM HIKAKU_PATTERN ORDER BY PCODE", false},
        {"17", "SELECT PCODE,SCODE,NUMBER FROM HIKAKU_SISETU ORDER BY PCODE,SCODE", false},
        {"18", "SELECT PCODE,GCODE,JIGYOKBN,NUMBER FROM HIKAKU_SISETU_GROUP ORDER BY PCODE,GCODE", false},
        {"19", "SELECT PCODE,PNAME,JIGYOKBN FROM HIKAKU_SISETU_PATTERN ORDER BY PCODE", false},
        {"20", "SELECT KCODE,HCODE,HKANA,HNAME,REC,TAX_LCODE,TAX_RCODE,TAX_NUM,BPFLG,KENSAKU_KEY,OPCODE,XSTR,RTIME "
               "FROM HOJOMST ORDER BY KCODE,HCODE", false},
        {"21", "SELECT LEVELNO,PROC_ID,PROC_OPTION\nFROM JOBCONTROL2\nWHERE LEVELNO=:LEVELNO\nORDER BY PROC_ID", true},
        {"22", "SELECT " + kJournal + " FROM KAKOSIWAKE1 ORDER BY REC", false},
        {"23", "SELECT " + kJournal + " FROM KAKOSIWAKE2 ORDER BY REC", false},
        {"24", "SELECT NENDO,SCODE,BCODE,KCODE,HCODE,KISHU" + kakozan +
               " FROM KAKOZAN ORDER BY NENDO,SCODE,BCODE,KCODE,HCODE", false},
        {"25 medical", kamokuHead + ",GROUPR1,GROUPR2,GROUPM3,EXT2_A4,EXT2_A3,EXT3_A4,EXT3_A3,EXT4_A4,EXT4_A3 "
                       "FROM KAMOKUMST ORDER BY KCODE", false},
        {"25", kamokuHead + ",GROUPM1 AS GROUPR1,GROUPM2 AS GROUPR2,NULL AS GROUPM3,NULL AS EXT2_A4,NULL AS EXT2_A3,"
               "NULL AS EXT3_A4,NULL AS EXT3_A3,NULL AS EXT4_A4,NULL AS EXT4_A3 FROM KAMOKUMST ORDER BY KCODE", false},
        {"26 from 8.0.2", kamokuMs + ",BYOSAN2,BYOSAN3 FROM KAMOKU_MS ORDER BY SCODE,KCODE,HCODE,BCODE,MNUM", true},
        {"26 below 8.0.2", kamokuMs + ",0 AS BYOSAN2,0 AS BYOSAN3 FROM KAMOKU_MS ORDER BY SCODE,KCODE,HCODE,BCODE,MNUM",
         false},
        {"27", "SELECT SCODE,KCODE,HCODE,BCODE,KISHU_KOMI,KISHU_NUKI," + two("HAIBUN") +
               ",KAKOZAN FROM KAMOKU_SZ ORDER BY SCODE,KCODE,HCODE,BCODE", false},
        {"28", "SELECT SCODE,BCODE,KKUBUN,MNUM,KAR,KAS FROM KAMOKU_TAX ORDER BY SCODE,BCODE,KKUBUN,MNUM", false},
        {"29", "SELECT GCODE,KCODE FROM MB_KMKGROUP ORDER BY GCODE,KCODE", false},
        {"30", "SELECT REC,BUNRUI,MEISHOU,TANIMEI,BADRATE,BADKIND,GOODRATE,GOODKIND,GROUPA1,GROUPA2,GROUPB1,GROUPB2 "
               "FROM VELMORA_HIKAKU ORDER BY REC", false},
        {"31", "SELECT REC,NUM,MEISHOU FROM VELMORA_HIKAKU_COL ORDER BY REC", false},
        {"32", "SELECT REC,MEISHOU,RATE1,KIND1,RATE2,KIND2 FROM VELMORA_YOJITUHENDOU ORDER BY REC", false},
        {"33", "SELECT SCODE,BCODE,HAIBUN FROM SISETUBUM ORDER BY SCODE,BCODE", false},
        {"34", "SELECT GCODE,GNAME FROM SISETUGROUP ORDER BY GCODE", false},
        {"35", "SELECT GCODE,SCODE FROM SISETUGROUPLIST ORDER BY GCODE,SCODE", false},
        {"36 medical", sisetuHead + ",MB_JIGYOU,MB_SINRYOZYO,MB_SISETU_NUM,MB_SYOZAITI FROM SISETUMST ORDER BY SCODE",
         false},
        {"36", sisetuHead + ",0 AS MB_JIGYOU,0 AS MB_SINRYOZYO,'' AS MB_SISETU_NUM,'' AS MB_SYOZAITI FROM SISETUMST "
                            "ORDER BY SCODE", false},
        {"37", "SELECT " + kJournal + " FROM SIWAKE ORDER BY REC", false},
        {"38", "SELECT REC,SWKREC,LINKKEY,LINKKUB,LINKREC FROM SIWAKE2 ORDER BY REC", false},
        {"39", "SELECT REC,NAME,KIND,STYPE,SSTR FROM SWK_SEARCH ORDER BY REC", false},
        {"40", "SELECT TAX_CODE,TAX_REC,TAX_GNAM,TAX_NAME,TAX_HOUSIKI,TAX_UH,TAX_DAC,TAX_NAME2 FROM TAXMST "
               "ORDER BY TAX_CODE", false},
        {"41", "SELECT MDGROUP,MDCODE,MDTYPE,MDTEXT1,MDTEXT2,MDTEXT3 FROM MSD_HOUKOKU ORDER BY MDGROUP,MDCODE", false},
        {"42", "SELECT FYOSAN_ID,FYOSAN_NAME,FYOSAN_HOUHOU,FJISSEKI_TUKI16,FYOSOKU_HOUHOU,FZOUGENRITU,"
               "FIS_DIRECT_ZANDAKA,FANBUN_HOUHOU,FTOUKI_BUILD FROM AOPRO_YOSAN_KANRI ORDER BY FYOSAN_ID", true},
        {"43", "SELECT FYOSAN_ID,FNENDO,FSCODE,FKCODE,FHCODE,FBCODE,FMNUM,FYOSAN FROM AOPRO_KAMOKU_YOSAN "
               "ORDER BY FYOSAN_ID,FNENDO,FSCODE,FKCODE,FHCODE,FBCODE,FMNUM", true},
        {"44 count", "SELECT COUNT(FKOMOKU) AS RECCNT\nFROM AOPRO_YOSAN_KIHONRULE", true},
        {"44 first", rule + "WHERE (FKOMOKU<>'納税')AND(FKOMOKU<>'その他') ORDER BY FKOMOKU,FROW", true},
        {"44 tax", rule + "WHERE FKOMOKU='納税' ORDER BY FKOMOKU,FHIZUKE,FROW", true},
        {"44 other", rule + "WHERE FKOMOKU='その他' ORDER BY FKOMOKU,FHIZUKE,FROW", true},
        {"45", "SELECT FGNAME,FKCODE,'' AS FHCODE\nFROM KAMOKU_KOSEI_GROUP\nORDER BY FGNAME,FKCODE", true},
        {"46", "SELECT FGCODE,FMEISHOU,FBAD_RATE,FBAD_HANI,FGOOD_RATE,FGOOD_HANI FROM VELMORA_YOJITU_HYOKARULE "
               "ORDER BY FGCODE", true},
    };
}

// The six basic rules the dump writes into a data set that has none.
std::vector<std::string> seedRules() {
    // All six rules share the date text '1899/12/31', and their rates sum to 100+0+0+100+0+0 =
    // 200, which SeededBasicRulesKeepTheirDate checks.
    const std::string head = "INSERT INTO AOPRO_YOSAN_KIHONRULE(FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU) ";
    return {head + "VALUES('売上債権',1,'現金',100.0,0,'','1899/12/31',0)",
            head + "VALUES('売上債権',2,'掛',0.0,2,'','1899/12/31',0)",
            head + "VALUES('売上債権',3,'手形',0.0,2,'','1899/12/31',0)",
            head + "VALUES('仕入債務',1,'現金',100,0.0,'','1899/12/31',0)",
            head + "VALUES('仕入債務',2,'掛',0.0,2,'','1899/12/31',0)",
            head + "VALUES('仕入債務',3,'手形',0.0,2,'','1899/12/31',0)"};
}

// Builds the same nine statements for the TEK and TOR dictionaries, where only TOR selects TEKTEXT
// and only TEK reads HAIBUN (TOR gives 0 in its place), then adds three account-view queries and
// the two inserts, 23 statements in all.
std::vector<std::string> dictionaryStatements() {
    std::vector<std::string> out;
    // h takes each prefix by value, and it forms both the header table name ("TEKDICTI") and the
    // entry table name ("TEKDIC").
    for (const std::string h : {"TEK", "TOR"}) {
        const bool tek = h == "TEK";
        out.push_back("SELECT CREC,SCODE,SORTCODE,TEXT,MOVEMENT FROM " + h + "DICTI ORDER BY SCODE,SORTCODE");
        out.push_back("SELECT CREC,SCODE,SORTCODE,TEXT,MOVEMENT FROM " + h + "DICTI WHERE SCODE=:SCODE ORDER BY SCODE,SORTCODE");
        out.push_back(std::string("SELECT T.CREC,T.KANA,T.TEXT,") + (tek ? "" : "T.TEKTEXT,") + "T.SCODE,\n"
                      "T.KAR_KCODE,T.KAR_HCODE,T.KAR_BCODE,T.KAR_TAXCODE,K1.USERCODE AS KAR_UC_KCODE,\n"
                      "T.KAS_KCODE,T.KAS_HCODE,T.KAS_BCODE,T.KAS_TAXCODE,K2.USERCODE AS KAS_UC_KCODE,\n"
                      "T.WAITFLG,T.TAXOLD,T.TAXNUM,T.MOVEMENT," + (tek ? "T.HAIBUN" : "0 AS HAIBUN") +
                      ",T.RTIME FROM " + h + "DIC T\nINNER JOIN " + h + "DICTI H ON (H.CREC=T.CREC)\n"
                      "LEFT  JOIN KAMOKUMST K1 ON (T.KAR_KCODE=K1.KCODE)\nLEFT  JOIN KAMOKUMST K2 ON (T.KAS_KCODE=K2.KCODE)\n"
                      "WHERE H.SCODE=:SCODE\nORDER BY H.SCODE,H.SORTCODE,T.KANA");
        out.push_back("DELETE FROM " + h + "DIC WHERE SCODE=:SCODE");
        out.push_back("UPDATE " + h + "DICTI SET TEXT=''");
        out.push_back("SELECT CREC,SCODE FROM " + h + "DICTI WHERE SCODE=:SCODE ORDER BY SCODE,SORTCODE");
        out.push_back("UPDATE " + h + "DICTI SET SORTCODE=:SORTCODE\nWHERE CREC=:CREC");
        out.push_back("UPDATE " + h + "DICTI SET TEXT=:TEXT\nWHERE SCODE=:SCODE AND SORTCODE=:SORTCODE");
        out.push_back("SELECT CREC FROM " + h + "DICTI\nWHERE SCODE=:SCODE AND SORTCODE=:SORTCODE");
    }
    // The account-view queries are shared by both dictionaries, so they are added once after the
    // loop.
    out.push_back("SELECT COUNT(KCODE) AS RECCNT FROM KAMOKU_VIEW\nWHERE SCODE=:SCODE");
    out.push_back("SELECT KCODE,USERCODE,HCODE,BCODE FROM KAMOKU_VIEW\nWHERE SCODE=:SCODE\nORDER BY USERCODE,HCODE,BCODE");
    out.push_back("SELECT KCODE,USERCODE,HCODE,BCODE FROM KAMOKU_VIEW\nWHERE SCODE=:SCODE\nORDER BY KCODE,HCODE,BCODE");
    // ROW is a reserved word of the engine: the import names that column quoted.
    out.push_back("INSERT INTO TEKDIC(TEKCODE,CREC,KANA,FNUM,TEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,KAR_BCODE,"
                  "KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,MOVEMENT,HAIBUN,RTIME)\n"
                  "VALUES(:TEKCODE,:CREC,:KANA,:FNUM,:TEXT,:SCODE,:ROW,:COL,:KAR_KCODE,:KAR_HCODE,:KAR_BCODE,"
                  ":KAR_TAXCODE,:KAS_KCODE,:KAS_HCODE,:KAS_BCODE,:KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,:MOVEMENT,"
                  ":HAIBUN,:RTIME)");
    // The TOR insert has MCODE and TEKTEXT where the TEK insert has FNUM, and it has no HAIBUN
    // column.
    out.push_back("INSERT INTO TORDIC(TEKCODE,CREC,KANA,MCODE,TEXT,TEKTEXT,SCODE,\"ROW\",COL,KAR_KCODE,KAR_HCODE,"
                  "KAR_BCODE,KAR_TAXCODE,KAS_KCODE,KAS_HCODE,KAS_BCODE,KAS_TAXCODE,WAITFLG,TAXOLD,TAXNUM,MOVEMENT,RTIME)\n"
                  "VALUES(:TEKCODE,:CREC,:KANA,:MCODE,:TEXT,:TEKTEXT,:SCODE,:ROW,:COL,:KAR_KCODE,:KAR_HCODE,"
                  ":KAR_BCODE,:KAR_TAXCODE,:KAS_KCODE,:KAS_HCODE,:KAS_BCODE,:KAS_TAXCODE,:WAITFLG,:TAXOLD,:TAXNUM,"
                  ":MOVEMENT,:RTIME)");
    return out;
}

// Returns the reset's statements in their running order: fifteen fixed ones, the second filled in
// below, then 100 generator resets, 115 in all.
std::vector<std::string> distributedResetStatements() {
    std::string kakozan = "UPDATE KAKOZAN SET KISHU=0,";
    for (int n = 1; n <= 16; ++n) {
        const std::string i = std::to_string(n);
        kakozan += "KOMIZAN_" + i + "=0,NUKIZAN_" + i + "=0,IKKATSU_" + i + "=0,HAIBUN_" + i + "=0,";
    }
    // The last assignment closes the list after the loop's trailing comma.
    kakozan += "TRIGGER_SWITCH=1";
    std::vector<std::string> out{
        "UPDATE ACCDEF1\nSET KANSA_FIXDATE=:KANSA_FIXDATE,KANSA_DATE=:KANSA_DATE,KANSA_LOCK=:KANSA_LOCK\nWHERE REC=1",
        "",   // the balance reset, below
        "UPDATE KAMOKU_MS SET KAR_NUK=0,KAR_TAX=0,KAS_NUK=0,KAS_TAX=0,\nBYOSAN=0,BYOSOKU=0,RYOSAN=0,KAR_IKKATSU=0,KAS_IKKATSU=0",
        kakozan,
        "UPDATE KAMOKU_TAX SET KAR=0,KAS=0",
        "UPDATE SISETUMST SET SIWAKECOUNT=0",
        "DELETE FROM SIWAKE", "DELETE FROM KAKOSIWAKE1", "DELETE FROM KAKOSIWAKE2", "DELETE FROM KS_SISAN",
        "SET GENERATOR SIWAKE_REC_GEN TO 0",
        "SET GENERATOR KSSISAN_GEN TO 0",
        "DELETE FROM SISETUMST\nWHERE (SCODE NOT IN (' ', '01'))",
        "SELECT ' ' AS SCODE,KCODE,HCODE,BCODE FROM KAMOKU_SZ\nGROUP BY KCODE,HCODE,BCODE\nHAVING COUNT(SCODE)=1",
        "DELETE FROM KAMOKU_SZ\nWHERE SCODE=:SCODE AND KCODE=:KCODE AND HCODE=:HCODE AND BCODE=:BCODE",
    };
    // The allocation rates of the balance reset are written "HAIBUN01=0,HAIBUN02=0,...".
    std::string haibun;
    for (int n = 1; n <= 16; ++n) {
        char part[16];
        std::snprintf(part, sizeof part, "%sHAIBUN%02d=0", n == 1 ? "" : ",", n);
        haibun += part;
    }
    // Fills the placeholder at index 1, keeping the balance reset second in the order.
    out[1] = "UPDATE KAMOKU_SZ SET KAISIZAN=0,\n" + haibun + ",KAKOZAN=0,KISHU_KOMI=0,KISHU_NUKI=0";
    // %.2d pads to two digits, so the names run SIWAKE00_GEN to SIWAKE99_GEN; each line fits in
    // the 48-byte buffer.
    for (int n = 0; n < 100; ++n) {
        char line[48];
        std::snprintf(line, sizeof line, "SET GENERATOR SIWAKE%.2d_GEN TO 0", n);
        out.push_back(line);
    }
    return out;
}

// The error text when the statement does not prepare, "" when it does.
class DataSetDb {
public:
    // Connects to the data set and starts one transaction that lasts as long as the object does.
    explicit DataSetDb(const std::string& path) {
        fb::testenv::useBuildRoot();
        db_.setName(path);
        fb::testenv::setDefaultParams(db_);
        db_.connect();
        tx_.start();
    }
    // The rollback discards anything executed through tx(), such as the deletes of
    // SeededBasicRulesKeepTheirDate, so the shared data root stays the same for the other tests.
    ~DataSetDb() { tx_.rollback(); }
    // Only prepares the statement, so a DELETE or UPDATE changes nothing; any std::exception from
    // the layer becomes its text.
    std::string prepareError(const std::string& sql) {
        try {
            fb::Statement s(db_, tx_);
            s.setSql(sql);
            s.prepare();
            return "";
        } catch (const std::exception& e) {
            // An exception with an empty text becomes "error", so a failure never reads as the
            // empty text of success.
            return e.what()[0] ? e.what() : "error";
        }
    }
    fb::Database& db() { return db_; }
    fb::Transaction& tx() { return tx_; }

private:
    fb::Database db_;
    // db_ is declared before tx_, so it is built first and destroyed last, and the transaction
    // always ends before its database goes.
    fb::Transaction tx_{db_};
};

// Built once per process on the first call and kept in a static; 0001 is the current dump set and
// 0002 is the 8.0.1 one.
const std::string& dumpRoot() {
    static const std::string root = test::BuiltDataRoot("dump,dump801");
    return root;
}

TEST(DumpStatements, EverySourceQueryPreparesOnACurrentDataSet) {
    DataSetDb current(dumpRoot() + "/data/0001/rarev.uvu");
    for (const auto& q : dumpQueries()) EXPECT_EQ(current.prepareError(q.sql), "") << "section " << q.what;
    for (const auto& sql : seedRules()) EXPECT_EQ(current.prepareError(sql), "") << sql;
}

// Checks both directions: every 8.0.2 statement must fail on the older set and every other
// statement must still prepare there.
TEST(DumpStatements, OnlyTheQueriesOfDataVersion802FailOnAn801DataSet) {
    DataSetDb old(dumpRoot() + "/data/0002/rarev.uvu");
    for (const auto& q : dumpQueries()) {
        if (q.from802)
            EXPECT_NE(old.prepareError(q.sql), "") << "section " << q.what;
        else
            EXPECT_EQ(old.prepareError(q.sql), "") << "section " << q.what;
    }
}

// The dump seeds the six basic rules with the date text "1899/12/31"; they must go in as that date.
TEST(DumpStatements, SeededBasicRulesKeepTheirDate) {
    DataSetDb current(dumpRoot() + "/data/0001/rarev.uvu");
    fb::Statement s(current.db(), current.tx());
    // Emptying the table first leaves exactly the six seeded rows to check.
    s.setSql("DELETE FROM AOPRO_YOSAN_KIHONRULE");
    s.execute();
    for (const auto& sql : seedRules()) {
        s.setSql(sql);
        s.execute();
    }
    s.setSql("SELECT COUNT(*), MIN(FHIZUKE), MAX(FHIZUKE), SUM(FWARIAI) FROM AOPRO_YOSAN_KIHONRULE");
    s.open();
    EXPECT_EQ(s.field(0u).asInteger(), 6);
    // An equal MIN and MAX show that all six rows hold one date.
    EXPECT_EQ(s.field(1u).asString(), s.field(2u).asString());
    // Only the first ten characters are compared, so a time part after the date does not matter.
    EXPECT_EQ(s.field(1u).asString().substr(0, 10), "1899/12/31");
    // The two rates of 100 sum to 200, showing the rows went in with their rates.
    EXPECT_EQ(s.field(3u).asInteger(), 200);
}

// Every dictionary and reset statement must prepare; none is executed, so the data set stays
// unchanged.
TEST(DictionaryAndResetStatements, PrepareOnACurrentDataSet) {
    DataSetDb current(dumpRoot() + "/data/0001/rarev.uvu");
    for (const auto& sql : dictionaryStatements()) EXPECT_EQ(current.prepareError(sql), "") << sql;
    for (const auto& sql : distributedResetStatements()) EXPECT_EQ(current.prepareError(sql), "") << sql;
}

} // namespace
