// The data set's password prompt: up to three attempts in the framework's input dialog before a data
// set that carries a password may be used.
#include "data/uAccDM.h"

#include "data/uAccFunction.h"
#include "platform/uiservice.h"

namespace zr {

bool TDM::CheckDataPassword() {
    if (RunMode == rmElectronicLedger || RunMode == rmCashBook || AccInf.DataPassword.empty())
        return true;

    InputDlgRequest dlg;
    dlg.InputKind = 1;
    dlg.CaptionText = "パスワードの確認";
    dlg.MessageText = "パスワードを入力して下さい。";
    dlg.MessageColor = clWindowText;
    dlg.MaxLen = 8;
    dlg.InputImeMode = imDisable;
    dlg.KeyFilter = 30;
    dlg.HintText = "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                   "3回続けて失敗すると「データ選択」画面に戻ります。";

    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            dlg.MessageText = "正しいパスワードを入力して下さい。";
            dlg.MessageColor = clRed;
        }
        dlg.ValueText.clear();
        const InputDlgAnswer answer = ui().inputDialog(dlg);
        if (answer.result != mrOk)
            return false;
        if (uAccFunction::TrimZenkaku(answer.ValueText) == AccInf.DataPassword)
            return true;
    }
    return false;
}

} // namespace zr
