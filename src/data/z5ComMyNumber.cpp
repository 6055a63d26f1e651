#include "data/z5ComMyNumber.h"

#include "data/DateSerial.h"
#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccFunctionReg.h"
#include "data/uAccIBError.h"
#include "platform/fb/error.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/uiservice.h"

#include <unistd.h>

#include <fstream>

namespace zr {

namespace {

std::string trimMyNumberBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

using paths::joinPath;

// The data folder of a folder or of its database file.
std::string dataFolder(std::string path) {
    const std::string tail = "/" + DataDbFileName;
    for (auto p = path.find(tail); p != std::string::npos; p = path.find(tail))
        path.erase(p, tail.size());
    return path;
}

using text::upperAscii;

// The store reads an empty text as one blank.
std::string storedText(const TAccValue& v) {
    const std::string t = v.asText();
    return t == " " ? std::string() : t;
}

void setLogParams(fb::Statement& q, const TMyNumberLogRec& r) {
    q.setDateTime("FHIZUKE", r.FHIZUKE);
    q.setString("FSERIAL", r.FSERIAL);
    q.setString("FOPCODE", r.FOPCODE);
}

const char* kindWord(byte kind) {
    static const char* const words[] = {"**",           "が登録",           "が変更",
                                        "が削除",       "が参照",           "が印刷",
                                        "を含むデータが保存", "を含むデータが復元", "を含めずにデータが保存",
                                        "が既定値に設定", "が変更"};
    return kind < std::size(words) ? words[kind] : "";
}

} // namespace

std::string MyNumberInstallationSerial() {
    static const std::string serial = [] {
        std::string id;
        std::ifstream in("/etc/machine-id");
        std::getline(in, id);
        if (id.empty()) {
            char host[256] = {};
            if (::gethostname(host, sizeof host - 1) == 0)
                id = host;
        }
        std::string out;
        for (char c : id)
            if (static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F)
                out += c;
        if (out.empty())
            out = "0";
        return out.substr(0, 20);
    }();
    return serial;
}

TMyNumberIO::TMyNumberIO() = default;

void TMyNumberIO::MakeLogRec(TMyNumberLogRec& R, byte Kind, const std::string& N) {
    R = TMyNumberLogRec{};
    R.FHIZUKE = 0;
    R.FSERIAL = MyNumberInstallationSerial();
    R.FOPCODE = std::to_string(SysDef.LoginCode);
    R.FOPNAME = SysDef.OpName;
    R.FHOST = trimMyNumberBlanks(uAccFunction::LeftFixStr(SysDef.PcName, 60));
    R.FSTATE = Kind;
    R.FPROCNAME = trimMyNumberBlanks(uAccFunction::LeftFixStr(N, 40));
    std::string comment = std::string("マイナンバー情報") + kindWord(Kind) + "されました。";
    const bool sending = N.find("送信") != std::string::npos;
    if (Kind == 6 && sending)
        comment = "マイナンバー情報を含むデータが送信されました。";
    else if (Kind == 7 && N.find("受信") != std::string::npos)
        comment = "マイナンバー情報を含むデータが受信されました。";
    else if (Kind == 8 && sending)
        comment = "マイナンバー情報を含めずにデータが送信されました。";
    else if (Kind == 9)
        comment = "マイナンバー管理パスワードを既定値に設定しました。";
    else if (Kind == 10)
        comment = "マイナンバー管理パスワードを変更しました。";
    R.FCOMMENT = trimMyNumberBlanks(uAccFunction::LeftFixStr(comment, 100));
}

void TMyNumberIO::GetLogList(std::int32_t Order) {
    LogCount = 0;
    LogList.clear();
    fb::TransactionScope tx(DM->IBTransactionDAT);
    try {
        fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
        q.setSql("SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
        q.open();
        Shougou = q.eof() ? std::string() : q.field("SHOUGOU").asString();
        q.close();
        q.setSql("SELECT COUNT(FSERIAL) AS RECCNT FROM MYNUMBER_LOG");
        q.open();
        LogCount = q.eof() ? 0 : q.field("RECCNT").asInteger();
        q.close();
        if (LogCount > 0) {
            q.setSql(std::string("SELECT FHIZUKE,FSERIAL,FOPCODE,FOPNAME,FHOST,FSTATE,FPROCNAME,FCOMMENT "
                                 "FROM MYNUMBER_LOG ") +
                     (Order == 1 ? "ORDER BY FHIZUKE DESC,FSERIAL,FOPCODE" : "ORDER BY FHIZUKE,FSERIAL,FOPCODE"));
            q.open();
            while (!q.eof() && static_cast<std::int32_t>(LogList.size()) < LogCount) {
                TMyNumberLogRec r;
                r.FHIZUKE = q.field("FHIZUKE").asDateTime();
                r.FSERIAL = q.field("FSERIAL").asString();
                r.FOPCODE = q.field("FOPCODE").asString();
                r.FOPNAME = q.field("FOPNAME").asString();
                r.FHOST = q.field("FHOST").asString();
                r.FSTATE = static_cast<byte>(q.field("FSTATE").asInteger());
                r.FPROCNAME = q.field("FPROCNAME").asString();
                r.FCOMMENT = q.field("FCOMMENT").asString();
                LogList.push_back(std::move(r));
                q.next();
            }
            q.close();
            LogCount = static_cast<std::int32_t>(LogList.size());
        }
        tx.commit();
    } catch (const std::exception& e) {
        tx.rollback();
        uAccFunction::ShowErrorDetail("管理ログリストの取得に失敗しました。", e.what());
    }
}

template <class Work>
bool TMyNumberIO::onDataSet(const std::string& Host, const std::string& Folder, bool checkFolder, Work work) {
    if (!DM)
        return false;
    const std::string folder = dataFolder(Folder);
    if (checkFolder && !DM->DExist(folder, ConnectMode))
        return false;
    // Another data set that is open is set aside for the operation and opened again afterwards: the
    // settings and log of one data set must never land in another.
    fb::Database& dat = DM->IBDatabaseDAT;
    std::string setAside;
    if (dat.connected() && dat.name() != TDM::DatabaseName(Host.empty() ? SysDef.HostName : Host, folder, DataDbFileName)) {
        if (DM->IBTransactionDAT.active()) {
            qCWarning(lcData(), "personal-number data of %s not reached: another data set is busy", folder.c_str());
            return false;
        }
        setAside = dat.name();
        dat.disconnect();
    }
    auto reopen = [&] {
        if (setAside.empty())
            return;
        try {
            OpenDatabase(dat, setAside);
        } catch (const std::exception& e) {
            uAccFunction::ReportError(e, "TMyNumberIO", "ユーザーデータベースの接続処理に失敗しました。", false);
        }
    };
    const bool opened = !dat.connected();
    if (opened) {
        // A folder without a data set (a restore into a new folder) has nothing to read or write.
        if (!DM->FExist(joinPath(folder, DataDbFileName), ConnectMode) || !DM->fnAccDatConnected(Host, folder, 0)) {
            reopen();
            return false;
        }
    }
    try {
        work();
    } catch (...) {
        if (opened)
            DM->AccDatDisconnect(folder, 0, 0);
        reopen();
        throw;
    }
    if (opened)
        DM->AccDatDisconnect(folder, 0, 0);
    reopen();
    return true;
}

void TMyNumberIO::GetLogListByPath(const std::string& Host, const std::string& Folder) {
    onDataSet(Host, Folder, true, [&] { GetLogList(0); });
}

void TMyNumberIO::AddLog(TMyNumberLogRec& R) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        fb::TransactionScope tx(DM->IBTransactionDAT);
        try {
            if (R.FHIZUKE == 0)
                R.FHIZUKE = date::now();
            fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
            q.setSql("INSERT INTO MYNUMBER_LOG(FHIZUKE,FSERIAL,FOPCODE,FOPNAME,FHOST,FSTATE,FPROCNAME,FCOMMENT) "
                     "VALUES(:FHIZUKE,:FSERIAL,:FOPCODE,:FOPNAME,:FHOST,:FSTATE,:FPROCNAME,:FCOMMENT)");
            setLogParams(q, R);
            q.setString("FOPNAME", R.FOPNAME);
            q.setString("FHOST", R.FHOST);
            q.setInteger("FSTATE", R.FSTATE);
            q.setString("FPROCNAME", R.FPROCNAME);
            q.setString("FCOMMENT", R.FCOMMENT);
            q.execute();
            tx.commit();
            return;
        } catch (const fb::FbError& e) {
            tx.rollback();
            if (e.has(fb::code::uniqueKeyViolation)) {
                // Two rows stamped in the same instant: a new stamp for the next attempt.
                R.FHIZUKE = 0;
                continue;
            }
            uAccFunction::ShowIBError(e, "TMyNumberIO.AddLog", "管理ログリストの追加に失敗しました。", false);
            return;
        } catch (const std::exception& e) {
            tx.rollback();
            uAccFunction::ShowErrorDetail("管理ログリストの追加に失敗しました。", e.what());
            return;
        }
    }
}

void TMyNumberIO::AddLogByPath(const TMyNumberLogRec& Rec, const std::string& Host, const std::string& Folder) {
    TMyNumberLogRec r = Rec;
    onDataSet(Host, Folder, true, [&] { AddLog(r); });
}

void TMyNumberIO::MergeLog(const std::string& Host, const std::string& Folder) {
    if (Shougou.empty())
        return;
    onDataSet(Host, Folder, true, [&] {
        fb::TransactionScope tx(DM->IBTransactionDAT);
        try {
            fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
            q.setSql("SELECT SHOUGOU FROM ACCDEF1 WHERE REC=1");
            q.open();
            const std::string target = q.eof() ? std::string() : q.field("SHOUGOU").asString();
            q.close();
            // The log of another company's data set is left alone.
            if (target == Shougou) {
                for (const TMyNumberLogRec& element : LogList) {
                    q.setSql("SELECT COUNT(FHIZUKE) AS RECCNT FROM MYNUMBER_LOG WHERE (FHIZUKE=:FHIZUKE) AND "
                             "(FSERIAL=:FSERIAL) AND (FOPCODE=:FOPCODE) AND (FHOST=:FHOST)");
                    setLogParams(q, element);
                    q.setString("FHOST", element.FHOST);
                    q.open();
                    const bool present = !q.eof() && q.field("RECCNT").asInteger() > 0;
                    q.close();
                    if (!present) {
                        TMyNumberLogRec r = element;
                        AddLog(r);
                    }
                }
            }
            tx.commit();
        } catch (const std::exception& e) {
            tx.rollback();
            uAccFunction::ShowErrorDetail("管理ログリストのマージに失敗しました。", e.what());
        }
    });
}

void TMyNumberIO::DeleteLog(const TMyNumberLogRec& R) {
    fb::TransactionScope tx(DM->IBTransactionDAT);
    try {
        fb::Statement q(DM->IBDatabaseDAT, DM->IBTransactionDAT);
        q.setSql("DELETE FROM MYNUMBER_LOG WHERE (FHIZUKE=:FHIZUKE) AND (FSERIAL=:FSERIAL) AND (FOPCODE=:FOPCODE)");
        setLogParams(q, R);
        q.execute();
        tx.commit();
    } catch (const std::exception& e) {
        tx.rollback();
        uAccFunction::ShowErrorDetail("管理ログリストの削除に失敗しました。", e.what());
    }
}

void TMyNumberIO::GetMyNumberInfo(const std::string& Host, const std::string& Folder, const std::string& Keyword,
                                  const std::string& ProcName) {
    UseMyNumber = 0;
    KeyText.clear();
    ValueText.clear();
    SettingsReset = false;
    onDataSet(Host, Folder, true, [&] {
        fb::TransactionScope tx(DM->IBTransactionDAT);
        try {
            TAccValue v;
            uAccFunction::GetAccReg(accreg::MyNumberUse, v);
            UseMyNumber = v.asInteger();
            v = TAccValue{};
            uAccFunction::GetAccReg(accreg::MyNumberKey, v);
            KeyText = storedText(v);
            v = TAccValue{};
            uAccFunction::GetAccReg(accreg::MyNumberValue, v);
            ValueText = storedText(v);
            const bool reset = upperAscii(Keyword) == kMyNumberClearKeyword;
            if (reset) {
                uAccFunction::PutAccReg(accreg::MyNumberUse, TAccValue::Int(0));
                uAccFunction::DeleteAccReg(accreg::MyNumberKey);
                uAccFunction::DeleteAccReg(accreg::MyNumberValue);
                MakeLogRec(KeptLog, 3, ProcName.empty() ? std::string("アプリケーション") : ProcName);
                AddLog(KeptLog);
            }
            tx.commit();
            SettingsReset = reset;
        } catch (const std::exception& e) {
            tx.rollback();
            uAccFunction::ShowErrorDetail("マイナンバー情報の取得に失敗しました。", e.what());
        }
    });
}

void TMyNumberIO::SetMyNumberInfo(const std::string& Host, const std::string& Folder) {
    if (UseMyNumber != 1)
        return;
    onDataSet(Host, Folder, false, [&] {
        fb::TransactionScope tx(DM->IBTransactionDAT);
        try {
            uAccFunction::PutAccReg(accreg::MyNumberUse, TAccValue::Int(UseMyNumber));
            if (!KeyText.empty())
                uAccFunction::PutAccReg(accreg::MyNumberKey, TAccValue::Text(KeyText));
            if (!ValueText.empty())
                uAccFunction::PutAccReg(accreg::MyNumberValue, TAccValue::Text(ValueText));
            tx.commit();
        } catch (const std::exception& e) {
            tx.rollback();
            uAccFunction::ShowErrorDetail("マイナンバー情報の書き込みに失敗しました。", e.what());
            return;
        }
        // Nothing to delete when no reset row was written (its time stamp is then 0).
        if (KeptLog.FHIZUKE != 0)
            DeleteLog(KeptLog);
    });
}

namespace z5ComMyNumber {

bool CheckMyNumberPassword(const std::string& Password) {
    if (SysDef.MyNumberAdmin != 1)
        return true;
    if (Password.empty())
        return false;
    InputDlgRequest request;
    request.InputKind = 0;
    request.CaptionText = "マイナンバー管理パスワードの確認";
    request.MessageText = "マイナンバー管理パスワードを入力して下さい。";
    request.MessageColor = clWindowText;
    request.MaxLen = 8;
    request.InputImeMode = imDisable;   // no pasting into the field
    request.KeyFilter = 30;
    request.HintText = "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。3回続けて失敗すると呼出し元の画面に戻ります。";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            request.MessageText = "正しいパスワードを入力して下さい。";
            request.MessageColor = clRed;
        }
        request.ValueText.clear();
        const InputDlgAnswer answer = ui().inputDialog(request);
        if (answer.result != mrOk)
            return false;
        if (uAccFunction::DeleteAllSpace(answer.ValueText) == Password)
            return true;
    }
    return false;
}

} // namespace z5ComMyNumber

} // namespace zr
