#pragma once
// The typed settings the program reads and writes, each declared once with its store's group, key, type
// word and the default a missing setting reads as (and is created with). The data set's store (ACCREG)
// groups its keys; the system database's per-operator store (SYSREG) has no groups. Readers and writers
// name these declarations instead of repeating the texts.
namespace zr {

struct TTypedSetting {
    const char* Group;      // ACCREG group; empty for SYSREG
    const char* Key;
    const char* TypeWord;   // "整数", "文字", "日付", "論理"
    const char* Default;
};

namespace accreg {

inline constexpr TTypedSetting KakoMeisai{"基本設定", "過去明細取り込み", "整数", "0"};
// Combined-data kind (GassanKind) and the number of its members.
inline constexpr TTypedSetting GassanKbn{"基本設定", "合算データ区分", "整数", "0"};
inline constexpr TTypedSetting GassanCount{"基本設定", "合算データ数", "整数", "0"};
inline constexpr TTypedSetting IkkatuZeinuki{"基本設定", "一括税抜処理", "整数", "0"};
inline constexpr TTypedSetting KamokuKeta{"基本設定", "科目コード桁数", "整数", "0"};
inline constexpr TTypedSetting HojoKeta{"基本設定", "補助コード桁数", "整数", "0"};
inline constexpr TTypedSetting BumonKeta{"基本設定", "部門コード桁数", "整数", "0"};
inline constexpr TTypedSetting Teiritu250{"減価償却設定", "250%定率法で償却する経過措置", "整数", "0"};
inline constexpr TTypedSetting Teiritu200{"減価償却設定", "200%定率法で償却する経過措置", "整数", "0"};
inline constexpr TTypedSetting PrintKikanUse{"基本設定", "印刷用期間使用区分", "整数", "0"};
inline constexpr TTypedSetting PrintKikanStart{"基本設定", "印刷用期間（期首）", "日付", "0"};
inline constexpr TTypedSetting PrintKikanEnd{"基本設定", "印刷用期間（期末）", "日付", "0"};
inline constexpr TTypedSetting KobetuGenka{"基本設定", "個別原価使用区分", "整数", "0"};
inline constexpr TTypedSetting KobetuGenkaName{"基本設定", "個別原価別名", "文字", "個別原価"};
inline constexpr TTypedSetting KobetuGenkaKeta{"基本設定", "個別原価コード桁数", "整数", "0"};
// The personal-number facility: in use, and its key and value texts.
inline constexpr TTypedSetting MyNumberUse{"基本設定", "＃USE", "整数", "0"};
inline constexpr TTypedSetting MyNumberKey{"基本設定", "＃KEY", "文字", ""};
inline constexpr TTypedSetting MyNumberValue{"基本設定", "＃VALUE", "文字", ""};
inline constexpr TTypedSetting CloudKbn{"通信設定", "クラウド区分", "整数", "0"};
inline constexpr TTypedSetting DataPassword{"基本設定", "データパスワード", "文字", ""};
inline constexpr TTypedSetting DataPasswordV2{"基本設定", "データパスワードV2", "文字", ""};
inline constexpr TTypedSetting TaxRate3{"基本設定", "使用税率3%", "論理", "FALSE"};
inline constexpr TTypedSetting TaxRate5{"基本設定", "使用税率5%", "論理", "FALSE"};
inline constexpr TTypedSetting TaxRate8{"基本設定", "使用税率8%", "論理", "TRUE"};

} // namespace accreg

namespace sysreg {

// Defaults marked "(edition)" or "(current)" are replaced by the reader: they depend on the edition or
// keep the value the field already holds.
inline constexpr TTypedSetting JikouMokuIdouKbn{"", "次項目移動区分", "整数", "1"};
inline constexpr TTypedSetting KamokuKeta{"", "科目コード桁数", "整数", "0"};
inline constexpr TTypedSetting HojoKeta{"", "補助コード桁数", "整数", "0"};
inline constexpr TTypedSetting BumonKeta{"", "部門コード桁数", "整数", "1"};
inline constexpr TTypedSetting SwkHizukeFocus{"", "仕訳日付フォーカス", "整数", "1"};
inline constexpr TTypedSetting Motocho1Gyo{"", "元帳１行出力区分", "整数", "0"};
inline constexpr TTypedSetting MotochoFusen{"", "元帳付箋マーク出力区", "整数", "0"};          // (current)
inline constexpr TTypedSetting RensoJoken{"", "連想辞書抽出条件区分", "整数", "1"};
inline constexpr TTypedSetting MotochoZandaka{"", "元帳最終行残高出力区", "整数", "0"};        // (current)
inline constexpr TTypedSetting SisanSyukeiKbn{"", "試算表集計出力区分", "整数", "0"};          // (current)
inline constexpr TTypedSetting MotochoTitleKbn{"", "元帳タイトル出力区分", "整数", "0"};       // (edition)
inline constexpr TTypedSetting SisanBSKaiPage{"", "試算表ＢＳ改ページ区", "整数", "1"};        // (edition)
inline constexpr TTypedSetting SisanTitleKbn{"", "試算表タイトル出力区", "整数", "0"};         // (edition)
inline constexpr TTypedSetting SisanKikanKbn{"", "試算表期間出力区分", "整数", "0"};           // (edition)
inline constexpr TTypedSetting SisanTitle{"", "試算表タイトル", "文字", "試　算　表"};
inline constexpr TTypedSetting Sisan2KiTitle{"", "２期試算表タイトル", "文字", "２期比較試算表"};
// Read under the group's own code (GroupId × 10000 + 9999), not the operator's.
inline constexpr TTypedSetting DataHasonCheckKbn{"", "データ破損チェック区", "整数", "1"};
inline constexpr TTypedSetting DataPlace{"", "サーバのデータの場所", "整数", "0"};
inline constexpr TTypedSetting TekiyoEditMode{"", "摘要項目の編集モード", "整数", "0"};
inline constexpr TTypedSetting TekiyoInputKbn{"", "摘要項目の入力区分", "整数", "0"};
inline constexpr TTypedSetting TorihikiInputKbn{"", "取引先項目の入力区分", "整数", "0"};
inline constexpr TTypedSetting UramenKeisen{"", "裏面の罫線印刷区分", "整数", "0"};
inline constexpr TTypedSetting TaxCodePrint{"", "消費税コード印刷区分", "整数", "1"};
inline constexpr TTypedSetting TegataSousai{"", "決算書手形相殺区分", "整数", "0"};
inline constexpr TTypedSetting HanbaihiKumiire{"", "決算書販売費組入区分", "整数", "0"};
inline constexpr TTypedSetting SisanGyosu{"", "試算表行数調整区分", "整数", "0"};
inline constexpr TTypedSetting RensoCodeInput{"", "連想辞書コード入力区", "整数", "0"};
inline constexpr TTypedSetting RensoSortOrder{"", "連想辞書リスト並び順", "整数", "0"};

} // namespace sysreg

} // namespace zr
