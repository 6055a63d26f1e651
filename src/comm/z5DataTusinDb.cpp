// TfmDataTusin: the values the transfers read and write on the form's own connection to the
// operation's data set (the data module may hold another data set, or none), the check of the
// communication ID and password, and the display text of a data version.
//
// Each operation opens the connection, runs in the form's transaction and closes the connection at its
// end. Errors are reported here and never leave these operations; a failed write leaves the data set as
// it was (the transaction is rolled back), also when the first of two writes had gone through.
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "comm/z5WebVelmoraDataDump.h"
#include "ui/PerfectGrid.h"
#include "data/uAccConnection.h"
#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "data/uAccSettings.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

#include <array>
#include <optional>

namespace zr {

namespace {

constexpr const char* kOwnConnectFailed = "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                                          "使用中の可能性がありますので接続パスを確認して下さい。";
constexpr const char* kAccRegFailed = "基本情報の取得に失敗しました。\r";
constexpr const char* kCloudShare = "クラウドシェア";

// The data set's version (major, minor1, minor2) from ACCVERSION; nothing without its row.
std::optional<std::array<std::int32_t, 3>> ReadDataVersion(fb::Statement& sql) {
    std::optional<std::array<std::int32_t, 3>> version;
    sql.setSql("SELECT * FROM ACCVERSION WHERE REC=:REC");
    sql.setInteger("REC", 1);
    sql.open();
    if (!sql.eof())
        version = std::array<std::int32_t, 3>{sql.field("MAJOR").asInteger(), sql.field("MINOR1").asInteger(),
                                              sql.field("MINOR2").asInteger()};
    sql.close();
    return version;
}

} // namespace

bool TfmDataTusin::ConnectOwnDatabase() {
    try {
        IBDatabaseDAT.disconnect();
        OpenDatabase(IBDatabaseDAT, TDM::DatabaseName(SysDef.HostName, OperationFolder(), DataDbFileName));
        return true;
    } catch (const fb::FbError& e) {
        uAccFunction::ShowIBError(e, "Bunsan DatConnected", kOwnConnectFailed, false);
    } catch (const std::exception& e) {
        uAccFunction::ShowErrorDetail(kOwnConnectFailed, e.what(), MsgDlgType::Error);
    }
    return false;
}

std::int32_t TfmDataTusin::ReadCombinedDataKind() {
    // One failed connection is one message: the statements are not tried on it.
    if (!ConnectOwnDatabase())
        return 1;
    try {
        std::string kbn = FGassanKbn, count = FGassanCount;
        fb::inTransaction(IBTransaction1, IBSQL3, [&] {
            IBSQL3.setSql("SELECT * FROM ACCREG WHERE AGROUP=:AGROUP and ACODE=:ACODE");
            for (auto [setting, target] : {std::pair{&accreg::GassanKbn, &kbn}, std::pair{&accreg::GassanCount, &count}}) {
                IBSQL3.setString("AGROUP", setting->Group);
                IBSQL3.setString("ACODE", setting->Key);
                IBSQL3.open();
                if (!IBSQL3.eof())
                    *target = IBSQL3.field("ATEXT").asString();
                IBSQL3.close();
            }
        });
        FGassanKbn = kbn;
        FGassanCount = count;
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "ACCREG", kAccRegFailed, true);
    }
    IBDatabaseDAT.disconnect();
    return 1;
}

std::int32_t TfmDataTusin::WriteCombinedDataKind() {
    if (!ConnectOwnDatabase())
        return 1;
    try {
        fb::inTransaction(IBTransaction1, IBSQL3, [&] {
            IBSQL3.setSql("UPDATE ACCREG SET ATEXT=:ATEXT WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
            for (auto [setting, value] :
                 {std::pair{&accreg::GassanKbn, &FGassanKbn}, std::pair{&accreg::GassanCount, &FGassanCount}}) {
                IBSQL3.setString("ATEXT", *value);
                IBSQL3.setString("AGROUP", setting->Group);
                IBSQL3.setString("ACODE", setting->Key);
                IBSQL3.execute();
            }
        });
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "ACCREG", kAccRegFailed, true);
    }
    IBDatabaseDAT.disconnect();
    return 1;
}

bool AnyApprovedJournal(fb::Transaction& transaction, fb::Statement& statement) {
    return fb::inTransaction(transaction, statement, [&] {
        statement.setSql("SELECT COUNT(*) FROM SIWAKE_VIEW WHERE (SHONIN_OPCODE <> 0) ");
        statement.open();
        const bool any = !statement.eof() && statement.field(0u).asInteger() > 0;
        statement.close();
        return any;
    });
}

bool TfmDataTusin::HasApprovedJournals() {
    if (!ConnectOwnDatabase())
        return false;
    bool result = false;
    try {
        result = AnyApprovedJournal(IBTransaction1, IBSQL3);
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "SIWAKE_VIEW", kAccRegFailed, true);
        result = false;
    }
    IBDatabaseDAT.disconnect();
    return result;
}

bool TfmDataTusin::CheckDataVersion(bool ReadOnly) {
    if (!ConnectOwnDatabase())
        return false;
    bool result = true;
    try {
        fb::inTransaction(IBTransaction1, IBSQL3, [&] {
            if (const auto version = ReadDataVersion(IBSQL3))
                FDataVersion = *version;
            if (!ReadOnly && tusin::HasCloudColumns(FDataVersion[0], FDataVersion[1], FDataVersion[2])) {
                IBSQL3.setSql("UPDATE ACCDEF1 SET CLOUD_LINE=:CLOUD_LINE WHERE (REC=:REC) and (CLOUD_LINE<>:CLOUD_LINE) ");
                IBSQL3.setInteger("CLOUD_LINE", 0);
                IBSQL3.setInteger("REC", 1);
                IBSQL3.execute();
            }
        });
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "Cloud_Crear", kCloudShare, true);
        result = false;
    }
    IBDatabaseDAT.disconnect();
    return result;
}

bool TfmDataTusin::UpdateCloudTime(TDateTime Time) {
    if (!ConnectOwnDatabase())
        return false;
    bool result = true;
    try {
        fb::inTransaction(IBTransaction1, IBSQL3, [&] {
            const std::array<std::int32_t, 3> version = ReadDataVersion(IBSQL3).value_or(std::array<std::int32_t, 3>{});
            if (tusin::HasCloudColumns(version[0], version[1], version[2])) {
                IBSQL3.setSql("UPDATE ACCDEF1 SET CLOUD_TIME=:CLOUD_TIME WHERE REC=:REC ");
                IBSQL3.setDateTime("CLOUD_TIME", Time);
                IBSQL3.setInteger("REC", 1);
                IBSQL3.execute();
            }
        });
    } catch (const std::exception& e) {
        uAccFunction::ReportError(e, "Cloud_Time", kCloudShare, true);
        result = false;
    }
    IBDatabaseDAT.disconnect();
    return result;
}

bool TfmDataTusin::CheckCloudShareID() {
    if (uAccFunction::TrimZenkaku(AccInf.WEB_HOLDER).empty()) {
        ui().messageBox(MsgDlgType::Warning,
                        "　\r\n通信IDが設定されてません。クラウドシェア設定で設定して下さい。\r\n ", mbOK);
        return false;
    }
    if (uAccFunction::TrimZenkaku(AccInf.PASWORD).empty()) {
        ui().messageBox(MsgDlgType::Warning,
                        "　\r\nパスワードが設定されてません。クラウドシェア設定で設定して下さい。\r\n ", mbOK);
        return false;
    }
    return true;
}

bool TfmDataTusin::UploadCloudAnalysis() {
    QString status;
    QString text;
    {
        TFtpWebDbSqlDump upload;
        upload.runStep = tusin::RunBlocking;
        upload.Upload(QString::fromStdString(AccInf.WEB_HOLDER), PerfectGrid1()->CurRow() + 1, status);
        if (status == QLatin1String("000"))
            return true;
        upload.StatusText(status, text);
    }
    ui().messageBox(MsgDlgType::Error,
                    "経営ベルモラクラウドデータを送信できません。 エラー : " + status.toStdString() + " " +
                        text.toStdString() + "\r\n経営ベルモラクラウドサーバーメンテナンス中の可能性もあります。",
                    mbYes);
    return false;
}

} // namespace zr
