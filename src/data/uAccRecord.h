#pragma once
// The records that every part of the program exchanges and the global state of the running program:
// the logged-on operator and its settings (SysDef), the open data set (AccInf), the mode bytes, the
// framework's hooks and the product constants. The program works on one thread; these globals are
// read and written in place without an accessor layer.
#include "data/DateSerial.h"
#include "data/uAccModes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFont;
class QObject;

namespace zr {

using byte = std::uint8_t;

// ---------------------------------------------------------------------------------------------
// Mode bytes

extern byte RunMode;       // rmAccounting, rmElectronicLedger, rmCloudAnalysis, rmCashBook
extern byte ConnectMode;   // cmStandAlone, cmClientServer, cmTerminalServer
extern byte OemKind;       // 0 normal, 1 distributor "Halvorenkai", 2 second variant
extern byte TerminalKind;  // index into TerminalNames
// Set once by the database error reporter when an error ends the program; later reports are dropped.
extern byte IBErrorEnding;

// ---------------------------------------------------------------------------------------------
// Hooks through which shared code reaches the host program: the host's procedure variables, unassigned
// until the host sets them. Services of one part of the program for another go through
// platform/service.h instead.

using TMenuCallback = std::function<std::int32_t(std::int32_t Code, const std::string& Text)>;
using TFormActivate = std::function<void(byte Flag, std::int32_t Value)>;
using TSyoriKidou =
    std::function<std::int32_t(const std::string& FormID, std::int32_t Mode, const std::string& Params)>;
// Non-zero: the database is sound.
using TDataHasonCheck =
    std::function<std::uint32_t(const std::string& Host, const std::string& Folder, bool Silent)>;
// What a hosting menu program hears when a form has opened the data set again: reset its view (Code), take
// a line of the data set's information (Code 0 the company name with the branch value and the period
// text, 1 the operator's usual facility), and refresh its state (Code, Flag).
using THostDataReset = std::function<void(std::int32_t Code)>;
using THostDataInfo =
    std::function<void(std::int32_t Code, const std::string& Text, std::int32_t Value, const std::string& Text2)>;
using THostDataState = std::function<void(std::int32_t Code, bool Flag)>;

extern TMenuCallback OnMenuCallback;
extern TFormActivate OnFormActivate;
extern TSyoriKidou OnSyoriKidou;
extern TDataHasonCheck OnDataHasonCheck;
extern THostDataReset OnHostDataReset;
extern THostDataInfo OnHostDataInfo;
extern THostDataState OnHostDataState;

// The received-data import calls these three without a host check; without a host they do nothing.
void CallHostDataReset(std::int32_t Code);
void CallHostDataInfo(std::int32_t Code, const std::string& Text, std::int32_t Value, const std::string& Text2);
void CallHostDataState(std::int32_t Code, bool Flag);

// ---------------------------------------------------------------------------------------------
// Version groups (text and major, minor, revision). Nothing in this program fills them.

struct TVersionGroup {
    std::string Text;
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Revision = 0;
};
extern std::array<TVersionGroup, 3> VersionGroups;   // [0]: the data version of the error log

// ---------------------------------------------------------------------------------------------
// Product constants. Start-up replaces most of them with the application information values.

struct TDefaultColors {
    std::int32_t ColHeaderColor;
    std::int32_t ColHeaderGradColor1;
    std::int32_t ColHeaderGradColor2;
    std::int32_t ClientColor;
    std::int32_t ClientColor1;
    std::int32_t ClientColor2;
    std::int32_t TotalColor;
    std::int32_t ActiveColor;
};

// A colour as stored: red in the low byte, then green, then blue.
constexpr std::int32_t RGBColor(int r, int g, int b) { return r | (g << 8) | (b << 16); }

extern std::string ProductFolderName;      // maker and product folder, below Documents and app data
extern std::string ConnectIniBaseName;     // base name of the connection settings file
extern std::string ViewerFolderName;
extern std::string ProductKeyName;
extern std::string ServerDataPath;         // data path on the server
extern std::string ServerTempPath;         // temporary path on the server
extern std::string ShareFolderName;
extern std::string SysDbFileName;
extern std::string DataDbFileName;
extern const std::string BackupFileName;   // kept: backup and restore always use this name
extern std::string CommBackupFileName;     // the data communication's copy, replaced at start-up
extern std::string StatusIniFileName;
extern std::string CashBookFolderName;
extern std::string CashBookBackupFileName;
extern std::string ELedgerFolderName;
extern std::string AnalysisHomeFolder;
extern std::array<std::string, 5> InitDbFileNames;   // initial data-set databases: 11, 21, 22, 23, 31
extern std::string CompanyName;
extern std::string CompanyUrl;
extern std::string OptionUrl;
extern std::string ProductYears;
extern std::string ProductPageUrl;          // read by the framework message box
extern bool OptionBlind;                    // hide the option pages
extern std::int32_t DataListCount;          // catalogue list size
extern TDefaultColors DefaultColors;

// Text tables that start-up leaves as they are.
extern const std::array<std::string, 4> TerminalNames;
extern const std::array<std::string, 13> FunctionKeyCaptions;
extern const std::array<std::string, 2> SortMarks;
extern const std::array<std::string, 2> FontNames;
extern const std::array<std::string, 6> DataKindNames;
extern const std::array<std::string, 3> WholeCompanyNames;
extern const std::array<std::string, 5> MedicalDivisionNames;
extern const std::array<std::int32_t, 4> KobetuGenkaKetaWidths;
// Data-set lock states in which the catalogue allows an operation.
extern const std::array<std::vector<std::int32_t>, 2> LockStateSets;

// ---------------------------------------------------------------------------------------------
// The logged-on operator, its folders and settings

struct TSystemDef {
    std::int32_t GroupId = 0;
    std::string IniFileName;
    std::string WinUserName;
    std::string SystemFolder;
    std::string DocumentsFolder;
    std::string DataRoot;
    std::string ProgramFolder;
    std::string BaseFolder;
    std::string PrintFolder;
    std::string HelpFolder;
    std::string SqlFolder;
    std::string IniFolder;
    std::string LogFolder;
    std::string TempFolder;
    std::string WinTempFolder;
    std::string ViewerTempFolder;
    std::string SysDir;
    std::string DataDir;
    std::string HostName;
    byte GoGlobal = 0;
    byte UseGroup = 0;
    byte SettingFlag1 = 0;   // kept by the connection settings dialog
    byte SettingFlag2 = 0;
    std::string DbUser;
    std::string DbPassword;
    std::string PcName;
    std::int32_t OpCode = 0;
    std::int32_t LoginCode = 0;
    std::string OpName;
    std::int32_t JobLevel = 0;
    byte Jimusho = 0;        // office operator: the operator's JIMUSHO column is 1 (set at login)
    byte AllSisetu = 0;
    std::string CurSisetuCode;
    byte MyNumberAdmin = 0;
    byte Shonin = 0;
    std::int32_t JigyoKbn = 0;
    std::string SisetuCode;
    std::int32_t KikanMode = 0;
    std::string FontName;
    std::int32_t FontSize = 0, FontStyle = 0, FontCharSet = 0, FontHeight = 0, GridResize = 0,
                 ShowHint = 0, GridMaxRow = 0, GridRsiz = 0, PanelColor = 0, PanelBackColor = 0,
                 MenuPrintSw = 0, ColHeaderColor = 0, FixedTopColor = 0, RowHeaderColor = 0,
                 FixedLeftColor = 0, ActiveColor = 0, ClientColor = 0, ClientColor1 = 0, ClientColor2 = 0,
                 ClientColor3 = 0, TotalColor = 0, ColHeaderGradColor1 = 0, ColHeaderGradColor2 = 0,
                 ForeColor = 0, BorderColor = 0, ThruBorderColor = 0;
    std::string PrinterName;
    std::int32_t PreviewZOOM = 0;
    std::int32_t NetColor1 = 0, NetColor2 = 0, PLineColor1 = 0, PLineColor2 = 0, HojWait = 0, DicSwitch = 0,
                 DicTekAuto = 0, DicTorAuto = 0, DicUsednt = 0, DicType = 0, DicNum1 = 0, DicNum2 = 0,
                 DicSortType = 0, TEK_AUTOUP = 0, TOR_AUTOUP = 0, UserPrint = 0, SwkTotal = 0, SwkLine = 0,
                 Reserve3 = 0, Reserve1 = 0, KingakuPlus = 0, ZeroPrint = 0, SankakuPlus = 0;
    std::int32_t FusaiKaiPage = 0;    // bit 1 of Reserve2
    std::int32_t SotowakuKahen = 0;   // bit 2 of Reserve2
    std::int32_t Reserve2 = 0;
    std::int32_t Reserve4 = 0;
    std::int32_t Reserve5 = 0;
    std::string SSTR;
    std::string AppTitle;
    std::string AppVersionText;
    std::int32_t AppVersion = 0;
    std::int32_t AppVersionMinor = 0;
    std::int32_t MFTop = 0, MFLeft = 0, MFWidth = 0, MFHeight = 0;
    std::string DataVersion;
    std::int32_t OsMajorVersion = 0;
    QFont* AppFont = nullptr;       // owned by the main form
    QFont* DialogFont = nullptr;    // owned by the main form
    std::int32_t MenuHeight = 0, MetricSpare = 0, FrameHeight = 0, CaptionHeight = 0, FrameExtra = 0;
    std::int32_t ShowDataSentaku = 0;
    std::string ZenkaiDrive;
    std::int32_t LastMenu = 0;
    std::string SharedDataPath;
    std::string SelectResultText;   // "PATH1=%s" CR "PATH2=%s" of a destination chosen in the data-set selection
    byte MenuHostFlag = 0;
    byte DialogStarted = 0;
    std::string CompanyName;
    std::string CompanyAddress;
    std::string CompanyTel;
    std::int32_t SysIni10Reserve1 = 0, SysIni10Reserve2 = 0, SysIni10Reserve3 = 0;
    std::int32_t KyoyuDataAuto = 0;    // bit 1 of Reserve4
    std::int32_t DataListUpdate = 0;   // bit 2
    std::int32_t ShouhyouDisp = 0;     // bit 3
    std::int32_t SitenRenban = 0;      // bit 4
    std::int32_t Reserve4Kind = 0;     // 1 bit 5, else 2 bit 6, else 0
    std::int32_t MotochoZandaka = 0;   // bit 7, then SYSREG "元帳最終行残高出力区"
    std::int32_t Reserve4Bit8 = 0;
    std::int32_t AllSisetuSystem = 0;
    std::int32_t Reserve4Bit9 = 0;
    std::int32_t WarekiDisp = 0;       // bit 10: dates in the Japanese era form
    std::int32_t SankiJun = 0;         // bit 11
    std::int32_t JikouMokuIdouKbn = 0;   // "次項目移動区分"
    byte KamokuKeta = 0;                 // "科目コード桁数"
    byte HojoKeta = 0;                   // "補助コード桁数"
    byte BumonKeta = 0;                  // "部門コード桁数"
    byte SwkHizukeFocus = 0;             // "仕訳日付フォーカス"
    std::int32_t DataHasonState = 0;
    std::int32_t DataHasonCheckKbn = 0;  // "データ破損チェック区"
    std::int32_t SisanSyukeiKbn = 0;     // "試算表集計出力区分"
    std::int32_t MotochoTitleKbn = 0;    // "元帳タイトル出力区分"
    std::int32_t SisanBSKaiPage = 0;     // "試算表ＢＳ改ページ区"
    std::int32_t SisanTitleKbn = 0;      // "試算表タイトル出力区"
    std::string SisanTitle;              // "試算表タイトル"
    // Statement titles: [BS, assets, liabilities, PL, selling expenses][all accounts, fixed A4, fixed A3]
    std::array<std::array<std::string, 3>, 5> StatementTitles;
    std::int32_t DataPlace = 0;          // "サーバのデータの場所"
    std::int32_t TekiyoEditMode = 0;     // "摘要項目の編集モード"
    std::int32_t Motocho1Gyo = 0;        // "元帳１行出力区分"
    std::int32_t MotochoFusen = 0;       // "元帳付箋マーク出力区"
    std::int32_t RensoJoken = 0;         // "連想辞書抽出条件区分"
    std::string KensakuText;
    std::int32_t TekiyoInputKbn = 0;     // "摘要項目の入力区分"
    std::int32_t TorihikiInputKbn = 0;   // "取引先項目の入力区分"
    std::int32_t UramenKeisen = 0;       // "裏面の罫線印刷区分"
    std::int32_t TaxCodePrint = 0;       // "消費税コード印刷区分"
    std::int32_t TegataSousai = 0;       // "決算書手形相殺区分"
    std::int32_t HanbaihiKumiire = 0;    // "決算書販売費組入区分"
    std::int32_t SisanGyosu = 0;         // "試算表行数調整区分"
    std::int32_t SisetuColor = 0;
    std::int32_t RensoCodeInput = 0;     // "連想辞書コード入力区"
    std::int32_t RensoSortOrder = 0;     // "連想辞書リスト並び順"
    std::string BackupWorkFolder;
    std::int32_t SysDbMajor = 0, SysDbMinor1 = 0, SysDbMinor2 = 0;
    std::int32_t SisanKikanKbn = 0;      // "試算表期間出力区分"
    std::string Sisan2KiTitle;           // "２期試算表タイトル"
    // "摘要＿辞書開く区分", "取引先＿辞書開く区分", "摘要＿連想開く区分", "取引先＿連想開く区分",
    // "摘要＿自動開く区分", "取引先＿自動開く区分", "摘要＿入力なし区分", "取引先＿入力なし区分"
    std::array<std::int32_t, 8> DicOpenKbn{};
    QObject* ProgressDialog = nullptr;   // kept by the data-set selection dialog
};

// ---------------------------------------------------------------------------------------------
// The open data set

struct TACCINF {
    std::int32_t GROUPID = 0;
    std::string ENTTEXT;
    std::int32_t TANTOU = 0;
    std::int32_t GYOUSHU = 0;
    std::int32_t DATATYPE = 0;   // 1 corporation, 2 individual, 3 medical corporation
    std::string DataTypeName;
    std::int32_t CODETYPE = 0;
    std::string CodeTypeName;
    std::int32_t BumonCount = 0;
    std::string SCODE1, SCODE2, SKANA, SHOUGOU, POST, ADD1, ADD2, TEL, AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI,
        AO_GYOUSHU, AO_YAGO, AO_KANYU, AO_TEL, AO_SHOKUGYO1, AO_SHOKUGYO2, MAIL;
    TDate zzKISHU = 0;
    TDate zKISHU = 0;
    std::int32_t NENDO = 0;
    TDate KISHU = 0;
    TDate KIMATU = 0;
    TDate KAISI = 0;
    std::int32_t SIME = 0;       // closing day 1-28, or 99 for month end
    std::int32_t KAISINO = 0;
    std::int32_t KaisiCell = 0;
    std::int32_t KimatuCell = 0;
    std::int32_t KaisiMonths = 0;
    std::int32_t KimatuMonths = 0;
    std::int32_t GENGOU_FLG = 0;
    std::int32_t GENGOU_HOSEI = 0;
    std::string GENGOU_NAME;
    std::array<std::string, 3> YAKUMEI;
    Currency OLD_TAX_RATE1 = 0, OLD_TAX_RATE2 = 0, OLD_TAX_RATE3 = 0, OLD_TAX_RATE4 = 0, OLD_TAX_RATE5 = 0;
    Currency NEW_TAX_RATE1 = 0, NEW_TAX_RATE2 = 0, NEW_TAX_RATE3 = 0, NEW_TAX_RATE4 = 0, NEW_TAX_RATE5 = 0;
    TDate CHG_DAYS1 = 0, CHG_DAYS2 = 0, CHG_DAYS3 = 0, CHG_DAYS4 = 0, CHG_DAYS5 = 0;
    TDate KANSA_FIXDATE = 0;
    TDate KANSA_DATE = 0;
    std::int32_t CALCU = 0, TAXU_HASUU = 0, TAXH_HASUU = 0, TAXDEFUH = 0, TAXKANNI = 0, TAXJIGYOU = 0,
                 GENKAPRINT = 0, KANSA_LOCK = 0, TEGATADICSW = 0, KESSAN_KIKAN = 0, CASHFLOW_KIKAN1 = 0,
                 CASHFLOW_KIKAN2 = 0, CASHFLOWSW = 0, SDAI_HASUU1 = 0, SDAI_HASUU2 = 0, SDAI_HASUU3 = 0,
                 CONVERT = 0, SHOUHYOU = 0;
    std::int32_t SITEN = 0;
    std::int32_t BUMON = 0;
    std::int32_t DATALOCK = 0;
    std::int32_t GENKA_USE = 0;
    std::string GENKA_HWORD1, GENKA_HWORD2, GENKA_HWORD3, GENKA_HWORD4, GENKA_HWORD5;
    std::string PlusName5880 = "5880";
    std::string PlusName5580 = "5580";
    std::string PlusName5680 = "5680";
    std::string PlusName5780 = "5780";
    std::string PlusName5790 = "5790";
    std::string PASWORD;
    std::string WEB_HOLDER;
    std::array<std::string, 6> TusinPassword;
    std::array<std::string, 6> TusinHolder;
    // 現金, 仮払消費税, 仮受消費税, 諸口, 繰越利益剰余金 (前期繰越利益), 事業主貸, 事業主借, 元入金,
    // 給料, 賞与, 賞与引当金繰入額, 退職給付費用
    std::array<std::string, 12> SysKCODE;
    std::array<std::string, 12> SysUSERCODE;
    std::string FUMEI_KCODE;
    std::string FumeiUSERCODE;
    std::int32_t SysCodesLoaded = 0;
    byte IryouHoujin = 0;
    std::array<TDate, 3> KikanStart{};   // current, previous, second previous period
    std::array<TDate, 3> KikanEnd{};
    std::array<TDate, 3> KikanKaisi{};
    std::int32_t KakoMeisai = 0;
    byte GassanKbn = 0;
    std::int32_t GassanCount = 0;
    byte KamokuKeta = 0;
    byte HojoKeta = 0;
    byte BumonKeta = 0;
    std::int32_t IkkatuZeinuki = 0;
    std::string DataPassword;
    std::int32_t PrintKikanUse = 0;
    TDate PrintKikanStart = 0;
    TDate PrintKikanEnd = 0;
    std::array<std::string, 3> TegataKCODE;      // 受取手形, 割引手形, 裏書手形
    std::array<std::string, 3> TegataUSERCODE;
    std::array<std::int32_t, 3> TaxDefUHs{};
    std::string GENKA_HWORD6;
    std::string PlusName5688;
    std::int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
    std::int32_t KobetuGenka = 0;
    std::string KobetuGenkaName;
    byte KobetuGenkaKeta = 0;
    std::int32_t MyNumberUse = 0;
    std::int32_t CloudKbn = 0;
    std::int32_t SitenRenban = 0;
    std::int32_t CLOUD_LINE = 0;
    TDateTime CLOUD_TIME = 0;
    std::array<byte, 5> TaxRateUse{};   // 3%, 5%, 8%, then two rates always in use
    std::int32_t READ_ONLY = 0;
};

extern TSystemDef SysDef;
extern TACCINF AccInf;

// ---------------------------------------------------------------------------------------------
// Journal entries

// One side of an entry; the credit side's columns carry the prefix "R_".
struct TSwkBalance {
    std::string KGROUP, USERCODE, HCODE, BCODE, KNAME, HNAME, BNAME;
    std::int32_t TAXCODE = 0, TAXUH = 0, TAXDC = 0;
    Currency NUK = 0, ZEI = 0, RIT = 0;
    std::int32_t SIKIN = 0;
    std::int32_t RateNo = 0;   // a copy of OLDRATE after a read
};

struct TSWKREC {
    std::string PcName;
    std::int32_t REC = 0, SITREC = 0, SWKREC = 0, SWKNO = 0, DELFLG = 0, TAISHAKU = 0;
    TDate HIZUKE = 0;
    std::int32_t MNUM = 0, KESSAN = 0, SDAYNUM = 0, MDAYNUM = 0, DNUM = 0, SNUM = 0;
    std::string SCODE;
    TSwkBalance Kari;   // debit
    TSwkBalance Kasi;   // credit
    Currency KINGAKU = 0, ZEIGAKU = 0;
    std::int32_t ZEIRITUNO = 0, AUTCALCU = 0, TAXCALCU = 0, OLDRATE = 0, TEKCODE = 0;
    std::string TEKTEXT;
    std::int32_t TORCODE = 0;
    std::string TORTEXT;
    std::int32_t FUSEN1 = 0, FUSEN2 = 0, FUSEN3 = 0, FUSEN4 = 0, FUSEN5 = 0;
    TDateTime CTIME = 0;
    std::string COMMENT, AO_COMMENT, LINKKEY;
    std::int32_t LINKKUB = 0, LINKREC = 0, LOCALFLG = 0, RESERVE1 = 0, RESERVE2 = 0;
    TDateTime RTIME = 0;
    std::int32_t OPCODE = 0;
    TDateTime SHONIN_HIZUKE = 0;
    std::int32_t SHONIN_OPCODE = 0;
    std::string SHONIN_NAME;
};

// ---------------------------------------------------------------------------------------------
// Smaller records

struct TSystemIniRec {
    std::int32_t REC = 0;
    std::int32_t RESERVE1 = 0, RESERVE2 = 0, RESERVE3 = 0, RESERVE4 = 0, RESERVE5 = 0;
    std::string SSTR;
};

struct TVersionRec {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    std::int32_t Build = 0;
    std::string Text;
};

struct TErrInfomation {
    byte IsError = 0;
    std::string ProcName;
    std::string Code;
    std::string Message;
    std::string Detail;
};

struct TTorveliSyoriInfo {
    std::string Reserved;   // left empty by this system
    byte Kind = 0;          // 0 none, 1 "情報", 2 "警告", 3 "エラー"
    std::int32_t Code = 0;
    std::string Message;
};
using TTorveliSyoriLog = std::vector<TTorveliSyoriInfo>;

// The caption of a processing-log kind ("" for none or an unknown kind).
std::string TorveliSyoriKindText(byte Kind);

struct TMenuRec {
    std::int32_t Code = 0;
    std::string Text1;
    std::string Text2;
};

struct TComListRec_s {
    std::string Text1;
    std::string Text2;
};

// One row of the accounts a branch may use: the account, its sub-account and its department.
struct TKMKREC {
    std::string KCODE;
    std::string USERCODE;
    std::int32_t REC = 0;
    std::int32_t GROUPM1 = 0, GROUPM2 = 0;
    std::string KNAME;
    std::int32_t BLDAC = 0, DAC = 0, DELFLG = 0;
    std::int32_t TAX_LCODE = 0, TAX_RCODE = 0;
    std::int32_t FUN_LCODE = 0, FUN_RCODE = 0;
    std::string HOJOSW;
    std::string BPFLG;
    std::string KEIHKUBU;
    std::int32_t EXT1_A4 = 0, EXT1_A3 = 0, EXT1_KS = 0;
    std::int32_t ZEIRITUKBN = 0;
    byte HasHojo = 0;    // the account has sub-accounts in the branch (kept in its first row)
    byte HasBumon = 0;   // the account has departments in the branch (kept in its first row)
};

struct THOJREC {
    std::string KCODE;
    std::string HCODE;
    std::string HNAME;
    std::int32_t REC = 0;
    std::int32_t TAX_LCODE = 0, TAX_RCODE = 0;
    std::int32_t ZEIRITUKBN = 0;
};

struct TBUMREC {
    std::string BCODE;
    std::string BNAME;
};

struct TKamokuRec {
    TKMKREC Kamoku;
    THOJREC Hojo;
    TBUMREC Bumon;
};

} // namespace zr
