// The two step lists against the texts the steps are published with, typed in here: every slot's
// version, backup flag, title and description, byte for byte, in both installation kinds.
#include "data/saved_globals.h"
#include "data/z5AppInfo.h"
#include "dbupdate/DbUpdateBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zr {
namespace {

// One expected list slot as the tables type it: the version in "Major.Minor1.Minor2" form, the
// backup flag, and title and description compared byte for byte, with "\r" between the numbered
// items of a description.
struct ExpectedSlot {
    std::string Version;
    // Compared with EXPECT_EQ against the record's Backup, so each 0 or 1 here must equal the
    // stored value exactly, not merely agree in truth.
    std::int32_t Backup;
    std::string Title;
    std::string Description;
};

// System database steps in list order, as the product shows them by default.
const std::vector<ExpectedSlot> kSystemSlots = {
    {"0.3.1", 1, "共有サーバー機能の追加",
     "共有サーバー機能を追加します。"},
    {"0.3.2", 0, "電子帳簿用ユーザーの追加",
     "電子帳簿用ユーザーを追加します。"},
    {"0.3.3", 0, "経営ベルモラユーザーの追加",
     "経営ベルモラユーザーを追加します。"},
    {"1.0.1", 0, "データリスト上のデータフォルダ名を大文字に統一",
     "データリスト上のデータフォルダ名が大文字と小文字の混在表記のため全て大文字に統一します。"},
    {"3.0.0", 0, "旧バージョンデータの更新を禁止する機能を追加",
     "旧バージョンデータの更新を設定により禁止することが可能になります。"},
    {"3.0.5", 0, "データ合算機能の追加",
     "データの合算処理が可能になります。"},
    {"3.0.7", 0, "処理コントロールデータの改修",
     "処理レベルによる処理コントロールのデータ関連性を改修します。"},
    {"4.0.0", 1, "データ選択に会社コード列を追加 他",
     "１）データ選択で会社コードをキーとした検索機能が利用可能となります。\r２）コード体系保存件数が20件へ拡張となります。"},
    {"4.0.2", 1, "データ選択でデータの破損検証",
     "１）データ選択でデータの破損を検証する機能が追加されます。"},
    {"5.0.0", 1, "Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加",
     "１）Ｃ／Ｓ版でフォルダ毎にデータを管理する機能を追加する。"},
    {"7.0.0", 0, "コルベル財務１５のデータ形式に変換",
     "１）コルベル財務１５のデータ形式に変換する。"},
    {"7.0.4", 0, "消費税・特定課税仕入れ に対応",
     "１）特定課税仕入れの取引 に対応します。"},
    {"8.0.0", 1, "マイナンバー制度に対応",
     "１）マイナンバー制度に対応しました。"},
    {"8.0.2", 1, "メニューの起動管理方法を変更",
     "１）メニューの起動管理方法を変更しました。"},
    {"9.0.4", 1, "仕訳帳、元帳の入力方法の管理項目を変更",
     "１）仕訳帳、元帳の入力方法の管理項目を変更しました。"},
    {"10.0.4", 1, "オペレータの種類に承認者を追加",
     "１）オペレータの種類に承認者を追加しました。"},
    {"11.0.1", 1, "新元号対応 他",
     "１）新元号「令和」を追加しました。\r２）クラウドシェア機能を追加しました。"},
    {"12.0.0", 1, "データの参照専用化",
     "１）データを参照専用として設定可能になりました。"},
};

// Data-set database steps in list order.
const std::vector<ExpectedSlot> kDatasetSlots = {
    {"0.1.1", 1, "減価償却処理を追加　他",
     "1)減価償却処理用のテーブルを作成します。\r2)３期比較経営分析用のプロシジャーを作成します。"},
    {"0.1.2", 1, "当座残高調整表を追加",
     "当座残高調整表用のプロシジャーを作成します。"},
    {"0.1.3", 1, "監査処理機能を追加",
     "監査処理用のテーブルを作成します。"},
    {"0.1.4", 1, "キャッシュ・フロー計算書を追加",
     "キャッシュ・フロー計算書用のテーブルを作成します。"},
    {"0.1.5", 1, "ページ辞書機能の仕様変更 他",
     "1)補助または部門を削除したときに、削除対象の補助または部門がページ辞書仕訳に使用されていた場合に削除されないように仕様を変更しました。\r2)決算書の注記表「タイトルと会計期間を印刷する」のフィールドを追加しました。\r3)青色申告書用テーブルを作成します。"},
    {"0.2.0", 0, "コルベル財務０９評価版 Ver0.2.0",
     "コルベル財務０９評価版 Ver0.2.0データへ更新します。"},
    {"0.2.1", 1, "過年度残高の修復 ",
     "過年度残高を修復します。"},
    {"0.2.2", 1, "科目マスタの構造変更 他",
     "1)科目マスタの構造を変更します。\r2)キャッシュフロー項目を再作成します。\r3)青色申告決算書で上書入力に対応します。\r4)内訳書用テーブルを作成します。"},
    {"0.3.0", 0, "コルベル財務０９評価版 Ver0.3.0",
     "コルベル財務０９評価版 Ver0.3.0データへ更新します。"},
    {"0.3.1", 1, "３期比較集計プログラムの更新 他",
     "３期比較集計プログラムを更新します。\r基本情報に通信フォルダー列を追加します。"},
    {"0.3.2", 0, "電子帳簿用ユーザーの追加",
     "電子帳簿用ユーザーを追加します。"},
    {"0.3.3", 1, "経営ベルモラ機能の追加 他",
     "比較経営分析表の初期値を設定します。\r元入金の繰り入れ計算を更新します。"},
    {"0.3.4", 1, "特定科目コード取得プログラムの変更 他",
     "特定科目コード取得プログラムを変更します。\r試算表用の当座資産分類コードを変更します。"},
    {"0.4.0", 0, "コルベル財務０９評価版 Ver0.4.0",
     "コルベル財務０９評価版 Ver0.4.0データへ更新します。"},
    {"0.4.1", 1, "監査処理項目の変更",
     "監査処理の規定項目を変更します。"},
    {"1.0.0", 1, "コルベル財務０９ Ver1.0.0",
     "コルベル財務０９ Ver1.0.0データへ更新します。"},
    {"1.0.1", 1, "財務分析で期中開始データが適正に集計されない不具合を修正 他",
     "１）財務分析で期中開始データが適正に集計されるように修正します。\r２）比較経営分析の科目内訳表示範囲を修正します。（経営ベルモラ）"},
    {"1.0.2", 1, "コンバートデータの減価償却資産の修復 他",
     "１）コンバートデータの減価償却資産を修復します。\r２）前期末残高が正しいか評価し、異常があった場合は修復します。"},
    {"1.0.3", 1, "本・支店管理データの予算または過年度残高を調整 他",
     "１）本・支店管理データの予算または過年度残高を調整します。\r２）定形試算表の共通部門集計を適正に処理出来るように修正します。"},
    {"1.0.5", 1, "合計残高試算表の集計項目名称の変更機能を追加",
     "１）合計残高試算表の集計項目名称の変更機能を追加します。"},
    {"2.0.0", 1, "コルベル財務１０のデータ形式に変換",
     "１）コルベル財務１０のデータ形式に変換します。"},
    {"2.0.4", 1, "出納帳スペシャル機能の追加",
     "１）出納帳スペシャル機能を追加します。"},
    {"3.0.0", 1, "コルベル財務１１のデータ形式に変換",
     "１）コルベル財務１１のデータ形式に変換します。"},
    {"3.0.1", 1, "仕訳更新プログラムの改修",
     "１）仕訳の更新プログラムを改修します。"},
    {"3.0.3", 1, "科目設定プログラムの改修 他",
     "１）医療法人用の科目設定の更新プログラムを改修します。\r２）医療法人用の残高集計プログラムを改修します。"},
    {"3.0.4", 1, "現金出納帳の送受信処理の改修",
     "１）現金出納帳の送受信処理の更新プログラムを改修します。"},
    {"3.0.6", 1, "医療法人データの既定科目数の増加 他",
     "１）医療法人データの既定の科目数を増やします。"},
    {"3.0.7", 1, "医療法人データの施設グループ集計を追加 他",
     "１）医療法人データの施設グループ集計を追加します。\r２）窓口日報の参照キーを変更します。\r３）支店比較パターンの保持情報を変更します。"},
    {"4.0.0", 1, "コルベル財務１２のデータ形式に変換",
     "１）コルベル財務１２のデータ形式に変換します。\r２）過年度残高集計処理を高速化します。"},
    {"4.0.2", 1, "消費税の仕入税額控除制度における追加要件に対応 他",
     "１）消費税の仕入税額控除制度における追加要件に対応します。\r２）還付申告書への「消費税の還付申告に関する明細書」に対応します。\r３）減価償却制度の平成23年12月改正に対応します。"},
    {"5.0.0", 1, "コルベル財務１３のデータ形式に変換",
     "１）コルベル財務１３のデータ形式に変換します。\r"},
    {"5.0.2", 1, "法人・個人データの日報入力に対応 他",
     "１）法人・個人データの日報入力に対応します。"},
    {"5.0.5", 1, "法人決算書の手形相殺機能に対応",
     "１）法人決算書の手形相殺機能に対応します。"},
    {"6.0.0", 1, "コルベル財務１４のデータ形式に変換 他",
     "１）コルベル財務１４のデータ形式に変換します。\r２）過年度残高に税込・税抜額の記録が可能になります。\r３）法人・個人データの製造原価報告書に外注費ブロックを追加します。"},
    {"6.1.0", 1, "コルベル財務１４ 消費税改正版のデータ形式に変換 他",
     "１）２０１４年４月の消費税改正 に対応します。\r"},
    {"6.1.3", 1, "仕訳変更時の並び順の調整 他",
     "１）決算同日仕訳変更時の並び順を調整します。\r２）定形試算表の販売費及び一般管理費の集計項目名称（縦）の入力文字数を拡張します。"},
    {"7.0.0", 1, "コルベル財務１５のデータ形式に変換 他",
     "１）コルベル財務１５のデータ形式に変換します。\r２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。"},
    {"7.0.2", 1, "簡易課税制度のみなし仕入率の見直し",
     "１）簡易課税制度のみなし仕入率の見直しに対応します。\r"},
    {"7.0.3", 1, "医療法人データの決算書レイアウトを変更",
     "１）医療法人データの決算書レイアウトを変更しました。\r"},
    {"7.0.4", 1, "消費税・特定課税仕入れ に対応",
     "１）消費税申告書・付表の新様式に対応します。\r"},
    {"8.0.0", 1, "コルベル財務１６のデータ形式に変換 他",
     "１）コルベル財務１６のデータ形式に変換する。\r２）マイナンバー制度に対応する。"},
    {"8.0.2", 1, "予算管理機能強化",
     "１）法人データの予算管理を強化します。"},
    {"8.0.3", 1, "個人データの予算管理機能強化 他",
     "１）個人データの予算管理を強化します。\r２）決算書の個別注記表項目を「法人税のザルミ」へ連動可能にします。"},
    {"9.0.0", 1, "コルベル財務１７のデータ形式に変換",
     "１）コルベル財務１７のデータ形式に変換する。"},
    {"9.0.1", 1, "補助の削除処理障害に対応",
     "１）補助の削除処理が適正におこなえるように対応します。"},
    {"9.0.2", 1, "仕訳帳の法人全体参照時の機能強化 他",
     "１）仕訳帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r２）総勘定元帳の法人全体参照時に仕訳登録や他支店への訂正が可能となります。\r３）仕訳モニターで法人全体の参照が可能となります。"},
    {"9.0.3", 1, "法人全体試算表の科目内訳の取得方法を変更 他",
     "１）法人全体試算表の科目内訳の取得方法を変更しました。"},
    {"9.0.4", 1, "中期予算作成時の実績額の調整機能 他",
     "１）中期予算作成時に実績額の調整が可能となります。\r２）汎用仕訳データのインポートが可能となります。\r３）フリーウェイ仕訳データのインポートが可能となります。\r４）ページ辞書からの仕訳追加時にグループ化し登録します。"},
    {"9.0.5", 1, "中期予算作成の一括調整機能の不具合修正",
     "１）中期予算作成の実績調整の一括調整機能の不具合を修正しました。"},
    {"10.0.0", 1, "試算表、分析表の印刷で出力科目の設定機能を追加 他",
     "１）試算表、分析表の印刷で出力する科目が設定可能となりました。\r２）法人決算書の製造原価報告書に当期製造費用行を追加しました。\r３）繰越残高調整で前期データの内訳書を移行する機能を追加しました。\r４）総勘定元帳の印刷時に総計行の出力の有無が選択可能となりました。"},
    {"10.0.1", 1, "「取引明細ファイルのインポート」の追加 他",
     "１）取引明細ファイルのインポートを日常処理に追加しました。\r２）返済予定表を拡張機能に追加しました。\r３）法人事業概況書の新様式に対応しました。（平成30年4月1日以後終了事業分）\r４）資金繰実績表の機能を強化しました。（内訳の表示、印刷 他）\r５）他社仕訳データのインポートで「ソリマチ会計王」に対応しました。\r６）他社仕訳データのインポートで「エプソン財務応援」に対応しました。"},
    {"10.0.3", 1, "「医療法人用決算届の新様式」に対応 他",
     "１）医療法人用決算届の新様式に対応しました。\r２）取引明細ファイルのインポートのマッピング項目を強化しました。\r"},
    {"10.0.4", 1, "仕訳の承認機能の追加 他",
     "１）日常処理に仕訳の承認機能を追加しました。\r２）取引明細ファイルのインポートのマッピング項目を強化しました。\r"},
    {"10.0.5", 1, "過去仕訳の検索時の不具合修正",
     "１）過去仕訳の検索時の不具合を修正しました。\r"},
    {"11.0.0", 1, "取引明細ファイルのインポートの強化 他",
     "１）取引明細ファイルのインポートで設定条件に応じた仕訳が作成可能となりました。\r２）取引明細ファイルのインポートで割り当てのない取引でも設定に応じて仕訳が作成可能となりました。\r３）取引明細ファイルのインポートで全銀協規定フォーマット（改行なし）に対応しました。\r４）総合比較損益計算書で棚卸の洗替設定が可能となりました。"},
    {"11.0.1", 1, "「予算管理クラウド」データ送信の追加 他",
     "１）「予算管理クラウド」へ過去データ、仕訳データが送信できるようになりました。\r２）クラウドシェア機能を追加しました。\r３）科目内訳書の新様式（平成31年4月以降終了事業年度）に対応しました。\r４）月次監査報告書の仕訳重複の確認で対象項目が選択できるようになりました。\r５）仕訳帳、元帳で選択行の合計金額が確認できるようになりました。。"},
    {"11.1.0", 1, "１９ 消費税改正版のデータ形式に変換",
     "１）２０１９年１０月の消費税改正 に対応しました。"},
    {"12.0.0", 1, "データの参照専用化 他",
     "１）データを参照専用として設定可能になりました。\r２）取引明細ファイルのインポートで販売管理ファイルの取り込みが可能となりました。\r３）青色申告決算書（一般用）の税制改正に対応しました。\r"},
};

// The slots a distributor installation words differently, with its texts.
const std::vector<ExpectedSlot> kSystemDistributorSlots = {
    {"7.0.0", 0, "個別原価管理機能の追加",
     "１）個別原価管理機能を追加する。"},
    {"10.0.4", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"11.0.1", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
};

// Only the data-set slots listed here are worded differently for distributor installations; every
// slot not listed is expected to keep its kDatasetSlots entry unchanged, flag and texts alike.
const std::vector<ExpectedSlot> kDatasetDistributorSlots = {
    {"7.0.0", 1, "コルベル財務１５のデータ形式に変換 他",
     "１）コルベル財務１５のデータ形式に変換します。\r２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。\r３）個別原価管理機能を新たに追加します。"},
    {"7.0.3", 1, "消費税試算表の仕訳帳ジャンプ機能の仕様変更",
     "１）消費税試算表の仕訳帳ジャンプ機能の仕様を変更しました。\r"},
    {"8.0.2", 1, "不具合修正",
     "１）不具合を修正（詳しくはＨＰで確認ください）"},
    {"8.0.3", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.0", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.1", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.2", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.3", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.4", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"9.0.5", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"10.0.0", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"10.0.1", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"10.0.3", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"10.0.4", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"10.0.5", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"11.0.0", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"11.0.1", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"11.1.0", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
    {"12.0.0", 1, "機能強化および不具合修正",
     "１）機能強化および不具合の修正（詳しくはＨＰで確認ください）"},
};

// Builds the text the expected tables and FindSlot compare against, with no padding: Major 10,
// Minor1 0, Minor2 4 gives "10.0.4", not "10.00.04".
std::string VersionOf(const TDbUpdateListRec& Rec) {
    // Three int32 values at their longest (11 characters each with a sign) plus two dots and the
    // terminator need 36 bytes, so 48 is enough and snprintf never cuts the text.
    char Buffer[48];
    std::snprintf(Buffer, sizeof Buffer, "%d.%d.%d", Rec.Major, Rec.Minor1, Rec.Minor2);
    return Buffer;
}

// Linear search for the first record whose formatted version equals Version, nullptr when none
// does; with duplicate versions a later record would never be found, which
// ListsAscendStrictlyToTheSameLastStep rules out.
const TDbUpdateListRec* FindSlot(const TArrayDbUpdateListRec& List, const std::string& Version) {
    for (const TDbUpdateListRec& Rec : List)
        if (VersionOf(Rec) == Version)
            return &Rec;
    return nullptr;
}

// Each test builds its own box through MakeBox; the lists are read straight from the box's SysList
// and UserList members.
class DbUpdateListTest : public ::testing::Test {
protected:
    // Puts back the product title saved when the fixture was built, so a title set by MakeBox,
    // such as the test title in ProductTitleIsReadWhenTheListsAreFilled, cannot reach later tests.
    void TearDown() override { z5AppInfo::AppInfo.ZaimuAppTitle = savedTitle_; }

    // A box made under the given product title and installation kind.
    std::unique_ptr<TDbUpdateBox> MakeBox(const std::string& ProductTitle, byte Oem) {
        // Title and installation kind are set before the box is constructed because the tests
        // expect the lists to hold the texts for the title and kind in force when the box is made.
        z5AppInfo::AppInfo.ZaimuAppTitle = ProductTitle;
        OemKind = Oem;
        return std::make_unique<TDbUpdateBox>();
    }

    // Runs: the steps that so far have something to run; every other slot is still without.
    static void ExpectList(const TArrayDbUpdateListRec& List, const std::vector<ExpectedSlot>& Expected,
                           const std::set<std::string>& Runs = {}) {
        // A size mismatch stops the helper before the loop can index past the list's end; being in
        // a helper, the ASSERT returns only from ExpectList, and the calling test goes on to its
        // next list.
        ASSERT_EQ(List.size(), Expected.size());
        for (std::size_t i = 0; i < Expected.size(); ++i) {
            // Names the index and expected version, so a failure in any of the text comparisons
            // below points at one slot.
            SCOPED_TRACE("slot " + std::to_string(i) + " " + Expected[i].Version);
            EXPECT_EQ(VersionOf(List[i]), Expected[i].Version);
            EXPECT_EQ(List[i].Backup, Expected[i].Backup);
            EXPECT_EQ(List[i].Title, Expected[i].Title);
            EXPECT_EQ(List[i].Description, Expected[i].Description);
            // A slot must have a step function exactly when its version is in Runs; with the
            // default empty set every Proc is expected to be null.
            EXPECT_EQ(List[i].Proc != nullptr, Runs.count(Expected[i].Version) == 1);
        }
    }

    test::SavedGlobals globals_;
    // Initialised when the fixture is constructed, before any test body calls MakeBox, so it holds
    // the title in force before the test.
    std::string savedTitle_ = z5AppInfo::AppInfo.ZaimuAppTitle;
};

// Ordinary installation (kind 0): both lists must equal the typed tables slot by slot. Every one
// of the 18 system slots has a step function, but only five data-set slots do; the others are
// expected to have none.
TEST_F(DbUpdateListTest, OrdinaryInstallationFillsBothListsSlotBySlot) {
    auto Box = MakeBox("コルベル財務", 0);
    {
        // Each SCOPED_TRACE sits in its own braces, so its label applies only to the failures of
        // that list.
        SCOPED_TRACE("system list");
        ExpectList(Box->SysList, kSystemSlots,
                   {"0.3.1", "0.3.2", "0.3.3", "1.0.1", "3.0.0", "3.0.5", "3.0.7", "4.0.0", "4.0.2", "5.0.0", "7.0.0",
                    "7.0.4", "8.0.0", "8.0.2", "9.0.4", "10.0.4", "11.0.1", "12.0.0"});
    }
    {
        SCOPED_TRACE("data-set list");
        ExpectList(Box->UserList, kDatasetSlots, {"0.1.1", "0.2.0", "0.3.0", "0.3.2", "0.4.0"});
    }
}

// Versions are compared as number tuples, not as text: "9.0.5" before "10.0.0" passes because 9 <
// 10, although a string comparison would put "10.0.0" first. Strict ordering also rules out
// duplicate versions.
TEST_F(DbUpdateListTest, ListsAscendStrictlyToTheSameLastStep) {
    auto Box = MakeBox("コルベル財務", 0);
    for (const TArrayDbUpdateListRec* List : {&Box->SysList, &Box->UserList}) {
        SCOPED_TRACE(List == &Box->SysList ? "system list" : "data-set list");
        // Guards the back() call at the end, which must not be made on an empty list.
        ASSERT_FALSE(List->empty());
        for (std::size_t i = 1; i < List->size(); ++i) {
            const TDbUpdateListRec& A = (*List)[i - 1];
            const TDbUpdateListRec& B = (*List)[i];
            SCOPED_TRACE(VersionOf(A) + " before " + VersionOf(B));
            EXPECT_TRUE(std::tie(A.Major, A.Minor1, A.Minor2) < std::tie(B.Major, B.Minor1, B.Minor2));
        }
        // Both lists must end at the same last step, 12.0.0.
        EXPECT_EQ(VersionOf(List->back()), "12.0.0");
    }
}

// Kinds 1 and 2 must give the same lists. A slot takes the distributor entry with the same version
// when one exists and the plain entry otherwise, and the sizes must equal the plain tables, so
// distributor lists reword slots but never add or drop any. Step functions are not checked here.
TEST_F(DbUpdateListTest, DistributorInstallationsWordTheirOwnSlots) {
    for (byte Oem : {byte{1}, byte{2}}) {
        SCOPED_TRACE("OemKind " + std::to_string(Oem));
        auto Box = MakeBox("コルベル財務", Oem);
        for (const auto& [List, Changed, Plain] :
             {std::tuple{&Box->SysList, &kSystemDistributorSlots, &kSystemSlots},
              std::tuple{&Box->UserList, &kDatasetDistributorSlots, &kDatasetSlots}}) {
            // Checked before indexing so that a shorter list stops this test instead of reading
            // past its end.
            ASSERT_EQ(List->size(), Plain->size());
            for (std::size_t i = 0; i < Plain->size(); ++i) {
                const ExpectedSlot* Want = &(*Plain)[i];
                // If a distributor entry has the same version, it replaces the plain one. For
                // example, system slot 7.0.0 keeps backup 0 but takes the distributor title and
                // description, while system 8.0.0 keeps its ordinary texts.
                for (const ExpectedSlot& Slot : *Changed)
                    if (Slot.Version == Want->Version)
                        Want = &Slot;
                SCOPED_TRACE((List == &Box->SysList ? "system " : "data set ") + Want->Version);
                EXPECT_EQ(VersionOf((*List)[i]), Want->Version);
                EXPECT_EQ((*List)[i].Backup, Want->Backup);
                EXPECT_EQ((*List)[i].Title, Want->Title);
                EXPECT_EQ((*List)[i].Description, Want->Description);
            }
        }
    }
}

// With the product title set to "テスト財務", slots whose text names the product follow that title. For
// example, data-set 4.0.0's title becomes "テスト財務１２のデータ形式に変換", where the ordinary table has
// "コルベル財務１２…". The last three cases keep their fixed product wording whatever the title.
TEST_F(DbUpdateListTest, ProductTitleIsReadWhenTheListsAreFilled) {
    struct Case {
        // Selects the list searched: SysList when true, UserList when false.
        bool System;
        std::string Version;
        std::string Title;
        std::string Description;
    };
    const std::vector<Case> Cases = {
        {true, "7.0.0", "テスト財務１５のデータ形式に変換", "１）テスト財務１５のデータ形式に変換する。"},
        {false, "4.0.0", "テスト財務１２のデータ形式に変換",
         "１）テスト財務１２のデータ形式に変換します。\r２）過年度残高集計処理を高速化します。"},
        {false, "5.0.0", "テスト財務１３のデータ形式に変換", "１）テスト財務１３のデータ形式に変換します。\r"},
        {false, "6.0.0", "テスト財務１４のデータ形式に変換 他",
         "１）テスト財務１４のデータ形式に変換します。\r２）過年度残高に税込・税抜額の記録が可能になります。\r"
         "３）法人・個人データの製造原価報告書に外注費ブロックを追加します。"},
        {false, "6.1.0", "テスト財務１４ 消費税改正版のデータ形式に変換 他", "１）２０１４年４月の消費税改正 に対応します。\r"},
        {false, "7.0.0", "テスト財務１５のデータ形式に変換 他",
         "１）テスト財務１５のデータ形式に変換します。\r２）「個人／農業」体系を新たに追加し、青色申告決算書（農業所得用）を作成します。"},
        {false, "8.0.0", "テスト財務１６のデータ形式に変換 他",
         "１）テスト財務１６のデータ形式に変換する。\r２）マイナンバー制度に対応する。"},
        {false, "9.0.0", "テスト財務１７のデータ形式に変換", "１）テスト財務１７のデータ形式に変換する。"},
        // Older steps name the product of their day in their own words.
        {false, "0.2.0", "コルベル財務０９評価版 Ver0.2.0", "コルベル財務０９評価版 Ver0.2.0データへ更新します。"},
        {false, "2.0.0", "コルベル財務１０のデータ形式に変換", "１）コルベル財務１０のデータ形式に変換します。"},
        {false, "3.0.0", "コルベル財務１１のデータ形式に変換", "１）コルベル財務１１のデータ形式に変換します。"},
    };
    auto Box = MakeBox("テスト財務", 0);
    for (const Case& C : Cases) {
        SCOPED_TRACE((C.System ? "system " : "data set ") + C.Version);
        // Slots are found by version rather than by index, so the cases need not follow list
        // order. A missing slot fails the ASSERT, which returns from the whole test and skips the
        // remaining cases.
        const TDbUpdateListRec* Rec = FindSlot(C.System ? Box->SysList : Box->UserList, C.Version);
        ASSERT_NE(Rec, nullptr);
        EXPECT_EQ(Rec->Title, C.Title);
        EXPECT_EQ(Rec->Description, C.Description);
    }
}

// Titles are compared whole, but descriptions only at their tail, where a trailing "\r" or a
// doubled full stop sits. An example is 11.0.1, whose description ends in "ました。。". Each expected
// title must equal its kDatasetSlots entry byte for byte.
TEST_F(DbUpdateListTest, BlanksDigitsAndEndingsStayAsPublished) {
    // The characters a careless copy loses, spelled out by their bytes.
    struct Case {
        std::string Version;
        std::string Title;
        std::string DescriptionEnd;
    };
    const std::vector<Case> Cases = {
        {"0.1.1", "減価償却処理を追加\xE3\x80\x80他", "を作成します。"},
        {"0.1.5", "ページ辞書機能の仕様変更\x20他", "を作成します。"},
        {"0.2.1", "過年度残高の修復\x20", "を修復します。"},
        {"7.0.2", "簡易課税制度のみなし仕入率の見直し", "します。\r"},
        {"11.0.1", "「予算管理クラウド」データ送信の追加 他", "ました。。"},
    };
    auto Box = MakeBox("コルベル財務", 0);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Version);
        const TDbUpdateListRec* Rec = FindSlot(Box->UserList, C.Version);
        ASSERT_NE(Rec, nullptr);
        EXPECT_EQ(Rec->Title, C.Title);
        // Without this guard, a description shorter than the expected ending would make the start
        // index below wrap around as an unsigned value, and substr would throw instead of failing
        // the check.
        ASSERT_GE(Rec->Description.size(), C.DescriptionEnd.size());
        // Compares the last DescriptionEnd.size() bytes. For 7.0.2 the description must end in
        // "します。\r", so a copy that drops the final "\r" fails.
        EXPECT_EQ(Rec->Description.substr(Rec->Description.size() - C.DescriptionEnd.size()), C.DescriptionEnd);
    }
}

} // namespace
} // namespace zr
