// The data-set database's update steps, in the order of its list; above each row, one line on what the
// step changes, for a reader who would otherwise diff its statements.
#include "dbupdate/DbUpdateSteps.h"
#include "dbupdate/dataset/Step_0_1_1.h"
#include "dbupdate/dataset/Step_0_1_3.h"
#include "dbupdate/dataset/Step_0_1_5.h"
#include "dbupdate/dataset/Step_0_2_2.h"
#include "dbupdate/dataset/Step_0_3_3.h"
#include "dbupdate/dataset/Step_0_4_1.h"
#include "dbupdate/dataset/Step_1_0_2.h"
#include "dbupdate/dataset/Step_1_0_3.h"
#include "dbupdate/dataset/Step_1_0_5.h"
#include "dbupdate/dataset/Step_2_0_0.h"
#include "dbupdate/dataset/Step_2_0_4.h"
#include "dbupdate/dataset/Step_3_0_3.h"
#include "dbupdate/dataset/Step_4_0_0.h"
#include "dbupdate/dataset/Step_5_0_0.h"
#include "dbupdate/dataset/Step_7_0_0.h"
#include "dbupdate/dataset/FileStepWork.h"
#include "dbupdate/dataset/Step_8_0_0.h"
#include "dbupdate/dataset/Step_9_0_0.h"
#include "dbupdate/dataset/Step_10_0_0.h"

namespace zr::dbupdate {

const std::vector<TStepRow>& DatasetStepTable() {
    static const std::vector<TStepRow> Table{
        // 0.1.1: New depreciation tables KS_* with procedures and journal settings; journal and master triggers.
        {.Version = {0, 1, 1},
         .Backup = 1,
         .Title = "減価償却処理を追加　他",
         .Description = "1)減価償却処理用のテーブルを作成します。\r"
                        "2)３期比較経営分析用のプロシジャーを作成します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_1_1},
        // 0.1.2: Adds the three bank reconciliation procedures SP_TOUZACHOSEIHYO_*.
        {.Version = {0, 1, 2},
         .Backup = 1,
         .Title = "当座残高調整表を追加",
         .Description = "当座残高調整表用のプロシジャーを作成します。",
         .Work = TStepWork::Embedded},
        // 0.1.3: Recreates the audit items KANSA_ITEM and resets the audit report KANSA to its default row.
        {.Version = {0, 1, 3},
         .Backup = 1,
         .Title = "監査処理機能を追加",
         .Description = "監査処理用のテーブルを作成します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_1_3},
        // 0.1.4: Resets the cash-flow master CASHFMST/CASHFMKU to its default lines; drops the per-branch copy.
        {.Version = {0, 1, 4},
         .Backup = 1,
         .Title = "キャッシュ・フロー計算書を追加",
         .Description = "キャッシュ・フロー計算書用のテーブルを作成します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_1_4},
        // 0.1.5: Dictionaries keep deleted sub-accounts' entries; KESSAN's title flag; blue-return tables.
        {.Version = {0, 1, 5},
         .Backup = 1,
         .Title = "ページ辞書機能の仕様変更 他",
         .Description = "1)補助または部門を削除したときに、削除対象の補助または部門がページ辞書仕訳に使用されていた場合に削除されないように仕様を変更しました。\r"
                        "2)決算書の注記表「タイトルと会計期間を印刷する」のフィールドを追加しました。\r"
                        "3)青色申告書用テーブルを作成します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_1_5},
        // 0.2.0: Version record only.
        {.Version = {0, 2, 0},
         .Backup = 0,
         .Title = "コルベル財務０９評価版 Ver0.2.0",
         .Description = "コルベル財務０９評価版 Ver0.2.0データへ更新します。",
         .Work = TStepWork::Embedded},
        // 0.2.1: Repairs the prior-year balances KAMOKU_PZ: rates copied back, duplicated department balances cleared.
        {.Version = {0, 2, 1},
         .Backup = 1,
         .Title = "過年度残高の修復 ",
         .Description = "過年度残高を修復します。",
         .Work = TStepWork::Embedded},
        // 0.2.2: Account group GROUPM0, KAMOKU_VIEW and 16 procedures on it, cash-flow items, breakdown tables.
        {.Version = {0, 2, 2},
         .Backup = 1,
         .Title = "科目マスタの構造変更 他",
         .Description = "1)科目マスタの構造を変更します。\r"
                        "2)キャッシュフロー項目を再作成します。\r"
                        "3)青色申告決算書で上書入力に対応します。\r"
                        "4)内訳書用テーブルを作成します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_2_2},
        // 0.3.0: Version record only.
        {.Version = {0, 3, 0},
         .Backup = 0,
         .Title = "コルベル財務０９評価版 Ver0.3.0",
         .Description = "コルベル財務０９評価版 Ver0.3.0データへ更新します。",
         .Work = TStepWork::Embedded},
        // 0.3.1: Adds ACCDEF1.WEB_HOLDER; renews the per-group prior-year balances and the prior-year balance trigger.
        {.Version = {0, 3, 1},
         .Backup = 1,
         .Title = "３期比較集計プログラムの更新 他",
         .Description = "３期比較集計プログラムを更新します。\r"
                        "基本情報に通信フォルダー列を追加します。",
         .Work = TStepWork::Embedded},
        // 0.3.2: Version record only.
        {.Version = {0, 3, 2},
         .Backup = 0,
         .Title = "電子帳簿用ユーザーの追加",
         .Description = "電子帳簿用ユーザーを追加します。",
         .Work = TStepWork::Embedded},
        // 0.3.3: Comparison analysis: account thresholds, its columns and items; owner's capital carry-forward.
        {.Version = {0, 3, 3},
         .Backup = 1,
         .Title = "経営ベルモラ機能の追加 他",
         .Description = "比較経営分析表の初期値を設定します。\r"
                        "元入金の繰り入れ計算を更新します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_3_3},
        // 0.3.4: Changes the special-account lookup SYSKMKCODEINF; six receivables move into the quick assets.
        {.Version = {0, 3, 4},
         .Backup = 1,
         .Title = "特定科目コード取得プログラムの変更 他",
         .Description = "特定科目コード取得プログラムを変更します。\r"
                        "試算表用の当座資産分類コードを変更します。",
         .Work = TStepWork::Embedded},
        // 0.4.0: Version record only.
        {.Version = {0, 4, 0},
         .Backup = 0,
         .Title = "コルベル財務０９評価版 Ver0.4.0",
         .Description = "コルベル財務０９評価版 Ver0.4.0データへ更新します。",
         .Work = TStepWork::Embedded},
        // 0.4.1: Replaces the default audit items, by the data set's kind.
        {.Version = {0, 4, 1},
         .Backup = 1,
         .Title = "監査処理項目の変更",
         .Description = "監査処理の規定項目を変更します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_0_4_1},
        // 1.0.0: Renames an analysis item; the opening-balance trigger gains rules for individuals.
        {.Version = {1, 0, 0},
         .Backup = 1,
         .Title = "コルベル財務０９ Ver1.0.0",
         .Description = "コルベル財務０９ Ver1.0.0データへ更新します。",
         .Work = TStepWork::Embedded},
        // 1.0.1: Prior-year balances of sets starting mid-year; 13 analysis ranges; operation history cleared.
        {.Version = {1, 0, 1},
         .Backup = 1,
         .Title = "財務分析で期中開始データが適正に集計されない不具合を修正 他",
         .Description = "１）財務分析で期中開始データが適正に集計されるように修正します。\r"
                        "２）比較経営分析の科目内訳表示範囲を修正します。（経営ベルモラ）",
         .Work = TStepWork::Embedded},
        // 1.0.2: Repairs prior-period balances and converted assets; journal repair; department trial balance.
        {.Version = {1, 0, 2},
         .Backup = 1,
         .Title = "コンバートデータの減価償却資産の修復 他",
         .Description = "１）コンバートデータの減価償却資産を修復します。\r"
                        "２）前期末残高が正しいか評価し、異常があった場合は修復します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_1_0_2},
        // 1.0.3: Blank-branch budgets and balances; owner's capital; department trial balances A4/A3; journal paging.
        {.Version = {1, 0, 3},
         .Backup = 1,
         .Title = "本・支店管理データの予算または過年度残高を調整 他",
         .Description = "１）本・支店管理データの予算または過年度残高を調整します。\r"
                        "２）定形試算表の共通部門集計を適正に処理出来るように修正します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_1_0_3},
        // 1.0.5: Renamable totals lines ACCTOTALNAME, filled by kind; JOBCONTROL anew; dictionary links fixed.
        {.Version = {1, 0, 5},
         .Backup = 1,
         .Title = "合計残高試算表の集計項目名称の変更機能を追加",
         .Description = "１）合計残高試算表の集計項目名称の変更機能を追加します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_1_0_5},
        // 2.0.0: Longer journal texts, date paging of journal and ledger, budget against actual, new trial balances.
        {.Version = {2, 0, 0},
         .Backup = 1,
         .Title = "コルベル財務１０のデータ形式に変換",
         .Description = "１）コルベル財務１０のデータ形式に変換します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_2_0_0},
        // 2.0.4: Cash-book exchange tables, journal link, real-estate journal settings, journal indexes.
        {.Version = {2, 0, 4},
         .Backup = 1,
         .Title = "出納帳スペシャル機能の追加",
         .Description = "１）出納帳スペシャル機能を追加します。",
         .Work = TStepWork::Embedded,
         .EmbeddedHook = Step_2_0_4},
        // 3.0.0: Moves KAMOKUMST's and ACCDEF1's columns into place, GROUPM0's and KAMOKU_MS.RYOSAN's defaults.
        {.Version = {3, 0, 0},
         .Backup = 1,
         .Title = "コルベル財務１１のデータ形式に変換",
         .Description = "１）コルベル財務１１のデータ形式に変換します。",
         .Work = TStepWork::Files,
         .Files = VqzFiles(10)},
        // 3.0.1: Version record; its file changes no object.
        {.Version = {3, 0, 1},
         .Backup = 1,
         .Title = "仕訳更新プログラムの改修",
         .Description = "１）仕訳の更新プログラムを改修します。",
         .Work = TStepWork::Files,
         .Files = VqzFiles(1)},
        // 3.0.3: Real-estate name lock before the files of 303; the files change no object.
        {.Version = {3, 0, 3},
         .Backup = 1,
         .Title = "科目設定プログラムの改修 他",
         .Description = "１）医療法人用の科目設定の更新プログラムを改修します。\r"
                        "２）医療法人用の残高集計プログラムを改修します。",
         .Work = TStepWork::Files,
         .Files = VqzFiles(6),
         .FileHook = dataset::Step_3_0_3},
        // 3.0.4: Creates the trigger KAMOKUMST_AFTER_UPDATE2 where it is missing.
        {.Version = {3, 0, 4},
         .Backup = 1,
         .Title = "現金出納帳の送受信処理の改修",
         .Description = "１）現金出納帳の送受信処理の更新プログラムを改修します。",
         .Work = TStepWork::Files,
         .Files = VqzFiles(4),
         .FileHook = dataset::Step_3_0_4},
        // 3.0.6: Medical chart by account count; locked sub-account markers; converted opening balances written again.
        {.Version = {3, 0, 6},
         .Backup = 1,
         .Title = "医療法人データの既定科目数の増加 他",
         .Description = "１）医療法人データの既定の科目数を増やします。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(2),
         .FileHook = dataset::Step_3_0_6},
        // 3.0.7: Gives KAMOKUSZ_AFTER_DELETE2 its body (made empty first where missing); others take two files.
        {.Version = {3, 0, 7},
         .Backup = 1,
         .Title = "医療法人データの施設グループ集計を追加 他",
         .Description = "１）医療法人データの施設グループ集計を追加します。\r"
                        "２）窓口日報の参照キーを変更します。\r"
                        "３）支店比較パターンの保持情報を変更します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(8),
         .FileHook = dataset::Step_3_0_7},
        // 4.0.0: Adds CASHFMST.CM_JIGYOU; the 諸口 marker, the medical cash-flow group 40, combined-data settings.
        {.Version = {4, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１２のデータ形式に変換",
         .Description = "１）{AppTitle}１２のデータ形式に変換します。\r"
                        "２）過年度残高集計処理を高速化します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(9),
         .FileHook = dataset::Step_4_0_0},
        // 4.0.2: Adds KS_SISAN's three depreciation columns (the December 2011 rates).
        {.Version = {4, 0, 2},
         .Backup = 1,
         .Title = "消費税の仕入税額控除制度における追加要件に対応 他",
         .Description = "１）消費税の仕入税額控除制度における追加要件に対応します。\r"
                        "２）還付申告書への「消費税の還付申告に関する明細書」に対応します。\r"
                        "３）減価償却制度の平成23年12月改正に対応します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(6)},
        // 5.0.0: Version record; files by kind, installation and data type change no object.
        {.Version = {5, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１３のデータ形式に変換",
         .Description = "１）{AppTitle}１３のデータ形式に変換します。\r",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(11),
         .FileHook = dataset::Step_5_0_0},
        // 5.0.2: Version record; files by kind change no object.
        {.Version = {5, 0, 2},
         .Backup = 1,
         .Title = "法人・個人データの日報入力に対応 他",
         .Description = "１）法人・個人データの日報入力に対応します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(2),
         .FileHook = dataset::Step_5_0_2},
        // 5.0.5: Version record; files by kind, installation and data type change no object.
        {.Version = {5, 0, 5},
         .Backup = 1,
         .Title = "法人決算書の手形相殺機能に対応",
         .Description = "１）法人決算書の手形相殺機能に対応します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(5),
         .FileHook = dataset::Step_5_0_5},
        // 6.0.0: Version record; files by kind change no object.
        {.Version = {6, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１４のデータ形式に変換 他",
         .Description = "１）{AppTitle}１４のデータ形式に変換します。\r"
                        "２）過年度残高に税込・税抜額の記録が可能になります。\r"
                        "３）法人・個人データの製造原価報告書に外注費ブロックを追加します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(18),
         .FileHook = dataset::Step_6_0_0},
        // 6.1.0: Version record; files by kind change no object.
        {.Version = {6, 1, 0},
         .Backup = 1,
         .Title = "{AppTitle}１４ 消費税改正版のデータ形式に変換 他",
         .Description = "１）２０１４年４月の消費税改正 に対応します。\r",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(5),
         .FileHook = dataset::Step_6_1_0},
        // 6.1.3: Renews SP_MONITOR_LISTUP/LISTDOWN: the journal screen's pages in record order.
        {.Version = {6, 1, 3},
         .Backup = 1,
         .Title = "仕訳変更時の並び順の調整 他",
         .Description = "１）決算同日仕訳変更時の並び順を調整します。\r"
                        "２）定形試算表の販売費及び一般管理費の集計項目名称（縦）の入力文字数を拡張します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(7),
         .FileHook = dataset::Step_6_1_3},
        // 7.0.0: Stores the data password in its coded form; files by kind change no object.
        {.Version = {7, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１５のデータ形式に変換 他",
         .Description = "１）{AppTitle}１５のデータ形式に変換します。\r"
                        "２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。",
         .OemTitle = "{AppTitle}１５のデータ形式に変換 他",
         .OemDescription = "１）{AppTitle}１５のデータ形式に変換します。\r"
                           "２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。\r"
                           "３）個別原価管理機能を新たに追加します。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(11),
         .FileHook = dataset::Step_7_0_0},
        // 7.0.2: Version record; its files change no object.
        {.Version = {7, 0, 2},
         .Backup = 1,
         .Title = "簡易課税制度のみなし仕入率の見直し",
         .Description = "１）簡易課税制度のみなし仕入率の見直しに対応します。\r",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(2)},
        // 7.0.3: Adds ACCTOTALNAME.MB_JIGYOU for the medical closing-statement layout; a missing file fails the step.
        {.Version = {7, 0, 3},
         .Backup = 1,
         .Title = "医療法人データの決算書レイアウトを変更",
         .Description = "１）医療法人データの決算書レイアウトを変更しました。\r",
         .OemTitle = "消費税試算表の仕訳帳ジャンプ機能の仕様変更",
         .OemDescription = "１）消費税試算表の仕訳帳ジャンプ機能の仕様を変更しました。\r",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = VqzFiles(3),
         .MissingStops = true,
         .FileHook = dataset::Step_7_0_3},
        // 7.0.4: Adds tax code 116 where it is missing; files by kind.
        {.Version = {7, 0, 4},
         .Backup = 1,
         .Title = "消費税・特定課税仕入れ に対応",
         .Description = "１）消費税申告書・付表の新様式に対応します。\r",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup70201.sql", "vqzup70202.sql", "vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_7_0_4},
        // 8.0.0: Version record; its files change no object.
        {.Version = {8, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１６のデータ形式に変換 他",
         .Description = "１）{AppTitle}１６のデータ形式に変換する。\r"
                        "２）マイナンバー制度に対応する。",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql", "vqzup06.sql"},
         .MissingStops = true},
        // 8.0.2: Budget management tables (BYOSAN2/3, AOPRO_*, account groups, rules) filled; menus by screen.
        {.Version = {8, 0, 2},
         .Backup = 1,
         .Title = "予算管理機能強化",
         .Description = "１）法人データの予算管理を強化します。",
         .OemTitle = "不具合修正",
         .OemDescription = "１）不具合を修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup07.sql", "vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql",
                   "vqzup06.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_8_0_2},
        // 8.0.3: Fills the individuals' account groups and evaluation rules after its file.
        {.Version = {8, 0, 3},
         .Backup = 1,
         .Title = "個人データの予算管理機能強化 他",
         .Description = "１）個人データの予算管理を強化します。\r"
                        "２）決算書の個別注記表項目を「法人税のザルミ」へ連動可能にします。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_8_0_3},
        // 9.0.0: Version record; files by kind change no object.
        {.Version = {9, 0, 0},
         .Backup = 1,
         .Title = "{AppTitle}１７のデータ形式に変換",
         .Description = "１）{AppTitle}１７のデータ形式に変換する。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_9_0_0},
        // 9.0.1: Version record; its file changes no object.
        {.Version = {9, 0, 1},
         .Backup = 1,
         .Title = "補助の削除処理障害に対応",
         .Description = "１）補助の削除処理が適正におこなえるように対応します。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql"},
         .MissingStops = true},
        // 9.0.2: Fills the medical corporations' budget evaluation rules after its files.
        {.Version = {9, 0, 2},
         .Backup = 1,
         .Title = "仕訳帳の法人全体参照時の機能強化 他",
         .Description = "１）仕訳帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r"
                        "２）総勘定元帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r"
                        "３）仕訳モニターで法人全体の参照が可能となります。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_9_0_2},
        // 9.0.3: Creates F_ROUND and rounds the stored budget amounts with it.
        {.Version = {9, 0, 3},
         .Backup = 1,
         .Title = "法人全体試算表の科目内訳の取得方法を変更 他",
         .Description = "１）法人全体試算表の科目内訳の取得方法を変更しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_9_0_3},
        // 9.0.4: Adds KESSAN's seven print columns and fills them from the operator's print options.
        {.Version = {9, 0, 4},
         .Backup = 1,
         .Title = "中期予算作成時の実績額の調整機能 他",
         .Description = "１）中期予算作成時に実績額の調整が可能となります。\r"
                        "２）汎用仕訳データのインポートが可能となります。\r"
                        "３）フリーウェイ仕訳データのインポートが可能となります。\r"
                        "４）ページ辞書からの仕訳追加時にグループ化し登録します。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql", "vqzup06.sql",
                   "vqzup07.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_9_0_4},
        // 9.0.5: Clears the journal's DNUM in distributor installations.
        {.Version = {9, 0, 5},
         .Backup = 1,
         .Title = "中期予算作成の一括調整機能の不具合修正",
         .Description = "１）中期予算作成の実績調整の一括調整機能の不具合を修正しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_9_0_5},
        // 10.0.0: Version record; files by kind change no object.
        {.Version = {10, 0, 0},
         .Backup = 1,
         .Title = "試算表、分析表の印刷で出力科目の設定機能を追加 他",
         .Description = "１）試算表、分析表の印刷で出力する科目が設定可能となりました。\r"
                        "２）法人決算書の製造原価報告書に当期製造費用行を追加しました。\r"
                        "３）繰越残高調整で前期データの内訳書を移行する機能を追加しました。\r"
                        "４）総勘定元帳の印刷時に総計行の出力の有無が選択可能となりました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_10_0_0},
        // 10.0.1: Version record with operator and workstation; files by kind change no object.
        {.Version = {10, 0, 1},
         .Backup = 1,
         .Title = "「取引明細ファイルのインポート」の追加 他",
         .Description = "１）取引明細ファイルのインポートを日常処理に追加しました。\r"
                        "２）返済予定表を拡張機能に追加しました。\r"
                        "３）法人事業概況書の新様式に対応しました。（平成30年4月1日以後終了事業分）\r"
                        "４）資金繰実績表の機能を強化しました。（内訳の表示、印刷 他）\r"
                        "５）他社仕訳データのインポートで「ソリマチ会計王」に対応しました。\r"
                        "６）他社仕訳データのインポートで「エプソン財務応援」に対応しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::Long,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_10_0_1},
        // 10.0.3: Version record; files by kind change no object.
        {.Version = {10, 0, 3},
         .Backup = 1,
         .Title = "「医療法人用決算届の新様式」に対応 他",
         .Description = "１）医療法人用決算届の新様式に対応しました。\r"
                        "２）取引明細ファイルのインポートのマッピング項目を強化しました。\r",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::Long,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_10_0_3},
        // 10.0.4: Version record; its files change no object.
        {.Version = {10, 0, 4},
         .Backup = 1,
         .Title = "仕訳の承認機能の追加 他",
         .Description = "１）日常処理に仕訳の承認機能を追加しました。\r"
                        "２）取引明細ファイルのインポートのマッピング項目を強化しました。\r",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::Long,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql"},
         .MissingStops = true},
        // 10.0.5: Version record held to 127 bytes; its file changes no object.
        {.Version = {10, 0, 5},
         .Backup = 1,
         .Title = "過去仕訳の検索時の不具合修正",
         .Description = "１）過去仕訳の検索時の不具合を修正しました。\r",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixed,
         .Files = {"vqzup01.sql"},
         .MissingStops = true},
        // 11.0.0: Version record; files by kind change no object.
        {.Version = {11, 0, 0},
         .Backup = 1,
         .Title = "取引明細ファイルのインポートの強化 他",
         .Description = "１）取引明細ファイルのインポートで設定条件に応じた仕訳が作成可能となりました。\r"
                        "２）取引明細ファイルのインポートで割り当てのない取引でも設定に応じて仕訳が作成可能となりました。\r"
                        "３）取引明細ファイルのインポートで全銀協規定フォーマット（改行なし）に対応しました。\r"
                        "４）総合比較損益計算書で棚卸の洗替設定が可能となりました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql", "vqzup05.sql", "vqzup06.sql", "vqzup07.sql", "vqzup08.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_11_0_0},
        // 11.0.1: Adds ACCDEF1.CLOUD_LINE and CLOUD_TIME for the cloud share.
        {.Version = {11, 0, 1},
         .Backup = 1,
         .Title = "「予算管理クラウド」データ送信の追加 他",
         .Description = "１）「予算管理クラウド」へ過去データ、仕訳データが送信できるようになりました。\r"
                        "２）クラウドシェア機能を追加しました。\r"
                        "３）科目内訳書の新様式（平成31年4月以降終了事業年度）に対応しました。\r"
                        "４）月次監査報告書の仕訳重複の確認で対象項目が選択できるようになりました。\r"
                        "５）仕訳帳、元帳で選択行の合計金額が確認できるようになりました。。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_11_0_1},
        // 11.1.0: Version record; files by kind change no object.
        {.Version = {11, 1, 0},
         .Backup = 1,
         .Title = "１９ 消費税改正版のデータ形式に変換",
         .Description = "１）２０１９年１０月の消費税改正 に対応しました。",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql", "vqzup04.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_11_1_0},
        // 12.0.0: Adds ACCDEF1.READ_ONLY; distributor installations lose the USB save screen from favourites.
        {.Version = {12, 0, 0},
         .Backup = 1,
         .Title = "データの参照専用化 他",
         .Description = "１）データを参照専用として設定可能になりました。\r"
                        "２）取引明細ファイルのインポートで販売管理ファイルの取り込みが可能となりました。\r"
                        "３）青色申告決算書（一般用）の税制改正に対応しました。\r",
         .OemTitle = "機能強化および不具合修正",
         .OemDescription = "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）",
         .Work = TStepWork::Files,
         .SetNames = true,
         .Memo = TMemoForm::LongFixedTrimmed,
         .Files = {"vqzup01.sql", "vqzup02.sql", "vqzup03.sql"},
         .MissingStops = true,
         .FileHook = dataset::Step_12_0_0},
    };
    return Table;
}

} // namespace zr::dbupdate
