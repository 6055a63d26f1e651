// The system database's update steps, in the order of its list, and the hooks of the steps whose
// statements depend on the installation. Above each row, one line on what the step changes.
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/system/Step_11_0_1.h"
#include "dbupdate/system/Step_7_0_0.h"
#include "dbupdate/system/Step_8_0_2.h"
#include "dbupdate/system/Step_9_0_4.h"

#include "data/uAccCodeTaikeiIO.h"
#include "data/uAccDM.h"
#include "data/uAccModes.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <array>
#include <cstdio>

namespace zr::dbupdate {

namespace {

void AddFragment(const std::vector<TStatementFragment>& Fragments, const std::string& Name, TEmbeddedStep& Step) {
    for (const TStatementFragment& Fragment : Fragments)
        if (Fragment.Name == Name)
            Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
}

// Through a server the catalogue's paths are brought to the system folder, named in upper case.
void AddDataListUpdate(TEmbeddedStep& Step) {
    if (ConnectMode != cmClientServer)
        return;
    Step.Statements.push_back("SELECT * FROM SP_DATALIST_UPDATE('" + SqlQuoted(text::upperAscii(SysDef.SysDir)) + "');");
    Step.Statements.push_back("COMMIT;");
}

void Step_1_0_1(const std::vector<TStatementFragment>&, TEmbeddedStep& Step) { AddDataListUpdate(Step); }

// Distributor installations get no new catalogue columns here.
void Step_4_0_2(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    if (IsDistributor())
        return;
    AddDataListUpdate(Step);
    AddFragment(Fragments, "02_status.sql", Step);
}

// The code-structure templates that distributor installations start with, by slot; slot 7 has none.
constexpr std::array<const char*, 10> kTemplates{"販売業.txt", "製造業.txt", "建設業.txt", "運送業.txt", "病院.txt",
                                                 "その他.txt", nullptr, "個人　一般.txt", "個人　不動産.txt",
                                                 "個人　医業.txt"};

// Reads the templates into slots 1 to 10 until the reader refuses one; the system database is let go
// again whatever happens.
void ReadCodeTemplates() {
    if (!DM->IBDatabaseDEF.connected() && !DM->fnAccDefConnected(SysDef.HostName, 1))
        return;
    try {
        TCodeTaikeiIO Reader;
        for (std::size_t i = 0; i < kTemplates.size(); ++i) {
            if (!kTemplates[i])
                continue;
            const std::string File = paths::joinPath(paths::joinPath(SysDef.SqlFolder, "500"), kTemplates[i]);
            if (!Reader.ReadTaikeiFile(File, static_cast<std::int32_t>(i + 1)))
                break;
        }
    } catch (...) {
        DM->IBDatabaseDEF.disconnect();
        throw;
    }
    DM->IBDatabaseDEF.disconnect();
}

void Step_5_0_0(const std::vector<TStatementFragment>& Fragments, TEmbeddedStep& Step) {
    if (IsDistributor())
        Step.Pre = ReadCodeTemplates;
    for (const TStatementFragment& Fragment : Fragments)
        Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
    // Data place 0 is the system folder itself, named by its text when that fits the name column.
    const std::string Folder = SqlQuoted(SysDef.SysDir);
    const std::string Name = cp932::byteLength(SysDef.SysDir) > 40 ? std::string("標準の場所") : Folder;
    Step.Statements.push_back("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(0,1,'" + Name + "','" + Folder +
                              "');");
    for (int i = 1; i <= 99; ++i) {
        char Numbers[32];
        std::snprintf(Numbers, sizeof Numbers, "%02d,%02d", i, i + 1);
        char Suffix[8];
        std::snprintf(Suffix, sizeof Suffix, "%02d", i);
        Step.Statements.push_back(std::string("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(") + Numbers +
                                  ",'','" + Folder + Suffix + "');");
    }
    Step.Statements.push_back("COMMIT;");
    if (IsDistributor()) {
        Step.Statements.push_back("UPDATE SYSREG SET STEXT='1' WHERE SCODE='試算表集計出力区分';");
        Step.Statements.push_back("COMMIT;");
    }
}

} // namespace

const std::vector<TStepRow>& SystemStepTable() {
    static const std::vector<TStepRow> Table{
        // 0.3.1: Adds the version-record trigger, DATALIST.VER_TEXT/KYOYULOCK, SERVERDATALIST anew and KENSAKUJYOKEN.
        {.Version = {0, 3, 1},
         .Backup = 1,
         .Title = "共有サーバー機能の追加",
         .Description = "共有サーバー機能を追加します。",
         .Work = TStepWork::Embedded},
        // 0.3.2: Inserts the system user (group 10000, operator 1).
        {.Version = {0, 3, 2},
         .Backup = 0,
         .Title = "電子帳簿用ユーザーの追加",
         .Description = "電子帳簿用ユーザーを追加します。",
         .Work = TStepWork::Embedded},
        // 0.3.3: Clears the system user's password.
        {.Version = {0, 3, 3},
         .Backup = 0,
         .Title = "経営ベルモラユーザーの追加",
         .Description = "経営ベルモラユーザーを追加します。",
         .Work = TStepWork::Embedded},
        // 1.0.1: Client/server only: the catalogue's data folders upper-cased through SP_DATALIST_UPDATE.
        {.Version = {1, 0, 1},
         .Backup = 0,
         .Title = "データリスト上のデータフォルダ名を大文字に統一",
         .Description = "データリスト上のデータフォルダ名が大文字と小文字の混在表記のため全て大文字に統一します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_1_0_1},
        // 3.0.0: Adds UPDATE_LOCK and GASSAN to DATALIST and SERVERDATALIST.
        {.Version = {3, 0, 0},
         .Backup = 0,
         .Title = "旧バージョンデータの更新を禁止する機能を追加",
         .Description = "旧バージョンデータの更新を設定により禁止することが可能になります。",
         .Work = TStepWork::Embedded},
        // 3.0.5: Creates the combined data sets' member lists CHILD_DATALIST and CHILD_SERVERDATALIST.
        {.Version = {3, 0, 5},
         .Backup = 0,
         .Title = "データ合算機能の追加",
         .Description = "データの合算処理が可能になります。",
         .Work = TStepWork::Embedded},
        // 3.0.7: Rotates the menu pages 10, 11, 12 of JOBCONTROL's levels above 1000.
        {.Version = {3, 0, 7},
         .Backup = 0,
         .Title = "処理コントロールデータの改修",
         .Description = "処理レベルによる処理コントロールのデータ関連性を改修します。",
         .Work = TStepWork::Embedded},
        // 4.0.0: The era table GENGO, DATACODE in the catalogues, SP_DATALIST_INSERT, code structures 11 to 20.
        {.Version = {4, 0, 0},
         .Backup = 1,
         .Title = "データ選択に会社コード列を追加 他",
         .Description = "１）データ選択で会社コードをキーとした検索機能が利用可能となります。\r"
                        "２）コード体系保存件数が20件へ拡張となります。",
         .Work = TStepWork::Embedded},
        // 4.0.2: Adds DATA_STATUS and YOBI1 to YOBI3 to the four catalogues (not in distributor installations).
        {.Version = {4, 0, 2},
         .Backup = 1,
         .Title = "データ選択でデータの破損検証",
         .Description = "１）データ選択でデータの破損を検証する機能が追加されます。",
         .Work = TStepWork::Embedded,
         .SetNames = true,
         .EmbeddedHook = Step_4_0_2},
        // 5.0.0: Creates the data places DATAPLACEMAN (rows 0 to 99) and DATALIST_EX; SP_DATALIST_INSERT by data place.
        {.Version = {5, 0, 0},
         .Backup = 1,
         .Title = "Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加",
         .Description = "１）Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加する。",
         .Work = TStepWork::Embedded,
         .SetNames = true,
         .EmbeddedHook = Step_5_0_0},
        // 7.0.0: Rewrites the office text of SYSTEMINI row 10 before its file; no table changes.
        {.Version = {7, 0, 0},
         .Backup = 0,
         .Title = "{AppTitle}１５のデータ形式に変換",
         .Description = "１）{AppTitle}１５のデータ形式に変換する。",
         .OemTitle = "個別原価管理機能の追加",
         .OemDescription = "１）個別原価管理機能を追加する。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"sysup01.sql"},
         .FileHook = Step_7_0_0},
        // 7.0.4: Version record only; its file changes no table.
        {.Version = {7, 0, 4},
         .Backup = 0,
         .Title = "消費税・特定課税仕入れ に対応",
         .Description = "１）特定課税仕入れの取引 に対応します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"sysup01.sql"}},
        // 8.0.0: Adds OPERATOR.MYNUMBER_ADM: who may see the individual numbers.
        {.Version = {8, 0, 0},
         .Backup = 1,
         .Title = "マイナンバー制度に対応",
         .Description = "１）マイナンバー制度に対応しました。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"sysup01.sql"},
         .MissingStops = true},
        // 8.0.2: Creates JOBCONTROL2 and fills it from JOBCONTROL's menu positions, by screen.
        {.Version = {8, 0, 2},
         .Backup = 1,
         .Title = "メニューの起動管理方法を変更",
         .Description = "１）メニューの起動管理方法を変更しました。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"sysup01.sql"},
         .MissingStops = true,
         .FileHook = Step_8_0_2},
        // 9.0.4: Moves two per-operator dictionary switches of SYSDEF into eight SYSREG entries.
        {.Version = {9, 0, 4},
         .Backup = 1,
         .Title = "仕訳帳、元帳の入力方法の管理項目を変更",
         .Description = "１）仕訳帳、元帳の入力方法の管理項目を変更しました。",
         .Work = TStepWork::Embedded,
         .SetNames = true,
         .EmbeddedHook = Step_9_0_4},
        // 10.0.4: Adds OPERATOR.SHONIN: approvers among the operators.
        {.Version = {10, 0, 4},
         .Backup = 1,
         .Title = "オペレータの種類に承認者を追加",
         .Description = "１）オペレータの種類に承認者を追加しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"sysup01.sql"},
         .MissingStops = true},
        // 11.0.1: Adds the new era to GENGO and the cloud-share mark CLOUD to every catalogue; reloads the era table.
        {.Version = {11, 0, 1},
         .Backup = 1,
         .Title = "新元号対応 他",
         .Description = "１）新元号「令和」を追加しました。\r"
                        "２）クラウドシェア機能を追加しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .TwoLineVersion = true,
         .Files = {"sysup01.sql", "sysup02.sql"},
         .MissingStops = true,
         .FileHook = Step_11_0_1},
        // 12.0.0: Adds READ_ONLY to every catalogue.
        {.Version = {12, 0, 0},
         .Backup = 1,
         .Title = "データの参照専用化",
         .Description = "１）データを参照専用として設定可能になりました。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .TwoLineVersion = true,
         .Files = {"sysup01.sql"},
         .MissingStops = true},
    };
    return Table;
}

} // namespace zr::dbupdate
