/*
 * Turns an errno value into a fixed Japanese reason for operator messages, with a numbered
 * fallback for any value not listed. ErrorCodeText sends system and generic error codes through
 * the same switch and leaves every other category to its own message.
 */
#include "platform/errno_text.h"

#include <cerrno>

namespace zr {

std::string ErrnoText(int error) {
    // Some values share one text: EACCES with EPERM, EBUSY with ETXTBSY, EMFILE with ENFILE, ENXIO
    // with ENODEV, and the three network errors. Any unlisted value, such as 12345, reaches the
    // default and shows its digits.
    switch (error) {
    case ENOENT: return "指定されたファイルまたはフォルダが見つかりません。";
    case EACCES:
    case EPERM: return "アクセスが拒否されました。書き込みの権限がありません。";
    case EROFS: return "読み取り専用の場所には書き込めません。";
    case ENOSPC: return "ディスクの空き容量が不足しています。";
    case EDQUOT: return "ディスクの使用量の上限を超えました。";
    case EISDIR: return "同じ名前のフォルダがあります。";
    case ENOTDIR: return "パスの途中にフォルダではないものがあります。";
    case ENAMETOOLONG: return "ファイル名またはパスが長すぎます。";
    case EEXIST: return "同じ名前のファイルまたはフォルダが既にあります。";
    case ENOTEMPTY: return "フォルダが空ではありません。";
    case EBUSY:
    case ETXTBSY: return "ファイルが使用中です。";
    case EIO: return "読み書き中に装置のエラーが発生しました。";
    case EXDEV: return "別のドライブへは移動できません。";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます。";
    case ELOOP: return "リンクの参照が多すぎます。";
    case EINVAL: return "ファイル名が正しくありません。";
    case ENOMEM: return "メモリが不足しています。";
    case EFBIG: return "ファイルが大きすぎます。";
    case ENXIO:
    case ENODEV: return "装置が見つかりません。";
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH: return "ネットワーク上の場所に接続できません。";
    default: return "エラー番号 " + std::to_string(error);
    }
}

std::string ErrorCodeText(const std::error_code& ec) {
    // Both categories hold errno numbers here, so the value can index the same switch.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return ErrnoText(ec.value());
    return ec.message();
}

} // namespace zr
