/*
 * Turns a Firebird status code and SQL code into a Japanese explanation, writes a two-line record
 * to an appended log and a replaced last-error file, and shows the caller's message in an error
 * box. ShowIBError ties these together. It builds the explanation with GetIBErrorText, fills the
 * header from SysDef, DM and VersionGroups, and logs through WriteIBErrorLog. For a lost
 * connection or a consistency error it sets IBErrorEnding, replaces the message with an ending
 * notice and asks for the end through RequestIBErrorEnding; after that, every later ShowIBError
 * returns at once. ReportError routes any exception to ShowIBError or to ShowErrorDetail.
 */
#include "data/uAccIBError.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccRecord.h"
#include "platform/fb/error.h"
#include "platform/service.h"
#include "platform/uiservice.h"

#include "platform/cp932.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <ibase.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <typeinfo>
#include <unordered_map>

namespace zr::uAccFunction {
namespace {

// Both bounds are inclusive, and a range whose first equals its last holds one code.
struct CodeRange {
    int32_t first, last;
};

// Status codes that carry an explanation; a code inside these ranges without a fixed text below gets
// the engine's own message for it.
constexpr std::array<CodeRange, 12> kExplainedRanges{{
    {335544321, 335544378}, {335544380, 335544384}, {335544386, 335544386}, {335544388, 335544397},
    {335544403, 335544416}, {335544418, 335544421}, {335544424, 335544439}, {335544441, 335544447},
    {335544451, 335544467}, {335544469, 335544504}, {335544506, 335544701}, {336330766, 336330766},
}};

// Built once, on the first call; a code found here wins over the engine's message in
// GetIBErrorText.
const std::unordered_map<int32_t, const char*>& fixedTexts() {
    static const std::unordered_map<int32_t, const char*> table{
        {335544321, "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        {335544322, "（データベースキーが無効です）"},
        {335544324, "（データベースハンドルが無効です。有効な接続がありません）"},
        {335544325, "（データベースの接続または作成に関するパラメータが間違っています）"},
        {335544333, "（isc 内部のソフトウェア一貫性チェック）"},
        // Kept without its closing parenthesis, as every earlier log of this program shows it.
        {335544335, "（データベースファイルが破損している可能性があります"},
        {335544336, "（デッドロック：変更できません。）"},
        {335544344, "（ファイルの入出力エラーが発生しました）"},
        {335544345, "（NO WAIT トランザクションのロックが衝突しています）"},
        {335544346, "（システムテーブルが破損しています）"},
        {335544347, "（他のテーブルが参照しています。『列の値で検査エラーが発生しました』）"},
        {335544349, "（指定のコード（索引）は既に登録されています。『索引は重複値を格納できません』）"},
        {335544352, "（アクセスは許可されていません）"},
        {335544354, "（データベースキーが無効です）"},
        {335544375, "（データベースが使用できません）"},
        {335544384, "（内部エラー）"},
        {335544392, "（内部エラー）"},
        {335544397, "（内部エラー）"},
        {335544404, "（データベースが破損しています）"},
        {335544406, "（インデックスが破損しています）"},
        {335544415, "（データベースが破損しています）"},
        {335544416, "（内部エラー）"},
        {335544436, "（SQL エラーコード= <long>）"},
        {335544466, "（他のテーブルが参照しているか？ 又は、マスターが登録されていません。,『キーの追加・削除・変更はできません』）"},
        {335544472, "（ユーザー名とパスワードが定義されていません。）"},
        {335544510, "（WAIT トランザクションのロックがタイムアウトになりました）"},
        {335544558, "（ビューまたはテーブルに対する，CHECK 制約<\"\"> に違反しています）"},
        {335544569, "（動的SQL エラー）"},
        {335544579, "（内部エラー）"},
        {335544612, "（未知のトークンを指定しました）"},
        {335544634, "（未知のトークンを指定しました）"},
        {335544665, "（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）"},
        {335544689, "（InterBase エラー）"},
        {335544701, "（符号なし16 ビット整数を入力してください）"},
        {336330766, "（データベースの上書きはできません。）"},
    };
    return table;
}

// A linear scan over the twelve ranges.
bool inExplainedRange(int32_t code) {
    for (const auto& r : kExplainedRanges)
        if (code >= r.first && code <= r.last)
            return true;
    return false;
}

// The engine's own message for a bare status code; its parameters stay visible as @1, @2 ….
std::string engineMessage(int32_t code) {
    // Nine placeholder strings fill the message's parameters, so any parameters of a message print
    // as @1 to @9.
    static const char* const args[] = {"@1", "@2", "@3", "@4", "@5", "@6", "@7", "@8", "@9"};
    // Room for the gds pair, nine string pairs and the end marker: 2 + 18 + 1 = 21 slots, and k is
    // 20 when the end marker is written.
    ISC_STATUS sv[2 + 2 * 9 + 1];
    int k = 0;
    sv[k++] = isc_arg_gds;
    sv[k++] = code;
    for (const char* a : args) {
        sv[k++] = isc_arg_string;
        sv[k++] = reinterpret_cast<ISC_STATUS>(a);
    }
    sv[k] = isc_arg_end;
    const ISC_STATUS* p = sv;
    char buf[1024] = {};
    // fb_interpret advances p and returns the length of the text it wrote; zero or less means no
    // message, and the empty result makes the caller fall back to " ".
    if (fb_interpret(buf, sizeof buf, &p) <= 0)
        return {};
    return buf;
}

} // namespace

std::string GetIBErrorText(int32_t statusCode, int32_t sqlCode) {
    // These two codes are explained only together with one particular SQL code; with any other SQL
    // code they get the blank, and they are checked before the range test.
    if (statusCode == 335544788)
        return sqlCode == -901
                   ? "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）"
                   : " ";
    if (statusCode == 336330817)
        return sqlCode == -902 ? "（ディレクトリ名・データーベスに全角文字は使用できません。）" : " ";
    // A code outside every range gets " ", even when the engine has a message for it.
    if (!inExplainedRange(statusCode))
        return " ";
    const auto& fixed = fixedTexts();
    if (auto it = fixed.find(statusCode); it != fixed.end())
        return it->second;
    // Example: a code inside a range without a fixed text, whose engine text is "X @1", returns
    // "（X @1）".
    const std::string engine = engineMessage(statusCode);
    if (engine.empty())
        return " ";
    return "（" + engine + "）";
}

std::string IBErrorLogLine1(const IBErrorLogHeader& h) {
    // Example: time "T", PC "PC1", opCode 3, version "V", host "h", database "d.fdb" and data
    // version "D" give "T,PC1,3,AppVer=V,DBName=h:d.fdb,DataVer=D".
    return h.time + "," + h.pcName + "," + std::to_string(h.opCode) + ",AppVer=" + h.appVersion +
           ",DBName=" + h.hostName + ":" + h.databaseName + ",DataVer=" + h.dataVersion;
}

std::string IBErrorLogLine2(const std::string& tag, int32_t statusCode, int32_t sqlCode,
                            const std::string& explanation, const std::string& driverMessage) {
    // Example: tag "Open", status 1, SQL code -2, explanation "（E）" and message "m" give
    // "Error=Open [1] (-2) （E）,m".
    return "Error=" + tag + " [" + std::to_string(statusCode) + "] (" + std::to_string(sqlCode) + ") " +
           explanation + "," + driverMessage;
}

bool WriteIBErrorLog(const std::string& folder, const std::string& base, const std::string& line1,
                     const std::string& line2, std::string* why) {
    // Each line is converted to CP932 on its own and ended with CR LF, so the .log and the .txt
    // receive the same bytes.
    const std::string record = ToSjisLenient(line1) + "\r\n" + ToSjisLenient(line2) + "\r\n";
    bool ok = true;
    // Adds each failed path to *why, separated by "; ", and carries on, so a failure on the log
    // still lets the .txt be tried.
    auto fail = [&](const std::string& path) {
        ok = false;
        if (why)
            *why += (why->empty() ? "" : "; ") + std::string("cannot write ") + path;
    };
    const std::string logPath = folder + "/" + base + ".log";
    {
        std::ofstream log(logPath, std::ios::binary | std::ios::app);
        // Append mode adds each record at the end and keeps the earlier ones.
        if (!log || !log.write(record.data(), static_cast<std::streamsize>(record.size())) || !log.flush())
            fail(logPath);
    }
    // The last report: written beside and renamed over the old one, so a reader never sees half of it.
    const std::string txtPath = folder + "/" + base + ".txt";
    const std::string tmpPath = txtPath + ".tmp";
    {
        std::ofstream txt(tmpPath, std::ios::binary | std::ios::trunc);
        bool written = txt && txt.write(record.data(), static_cast<std::streamsize>(record.size())) && txt.flush();
        txt.close();
        // The temporary file is removed on any failure, so a failed write or rename leaves no .tmp
        // behind.
        if (!written || std::rename(tmpPath.c_str(), txtPath.c_str()) != 0) {
            std::remove(tmpPath.c_str());
            fail(txtPath);
        }
    }
    return ok;
}

void TLeaveEventLoopsEnding::RequestEnding() {
    // A zero-delay single shot posts the exit to the event loop, so it runs after the current
    // event is done; without an application object nothing happens.
    if (auto* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
}

void RequestIBErrorEnding() {
    // A registered ending service takes precedence, which lets tests record the request; otherwise
    // the event-loop ending is used.
    if (IIBErrorEnding* ending = Service<IIBErrorEnding>::find()) {
        ending->RequestEnding();
        return;
    }
    TLeaveEventLoopsEnding().RequestEnding();
}


namespace {
const char kEndingTail[] =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）\r"
    "アプリケーションが終了しましたら再起動して下さい。\r";
} // namespace

bool IsLostConnectionCode(int32_t statusCode) {
    return statusCode == kIBNetworkError || statusCode == fb::code::netReadError ||
           statusCode == fb::code::netWriteError || statusCode == fb::code::lostDbConnection;
}

void ShowIBError(std::int32_t StatusCode, std::int32_t SqlCode, const std::string& DriverMessage,
                 const std::string& Tag, const std::string& Message, bool /*Reconnect*/) {
    // Once an ending is under way, later errors are neither logged nor shown.
    if (IBErrorEnding)
        return;
    const std::string explanation = GetIBErrorText(StatusCode, SqlCode);

    IBErrorLogHeader header;
    header.time = date::format("yyyy/mm/dd hh:nn:ss", date::now());
    header.pcName = SysDef.PcName;
    header.opCode = SysDef.OpCode;
    header.appVersion = SysDef.AppVersionText;
    header.hostName = SysDef.HostName;
    // Without a data module, the record's database name is empty.
    header.databaseName = DM ? DM->IBDatabaseDAT.name() : std::string();
    header.dataVersion = VersionGroups[0].Text;
    std::string why;
    // A failed log only gives a warning; the box and the ending below still follow.
    if (!WriteIBErrorLog(SysDef.LogFolder, "ErrFbAccess", IBErrorLogLine1(header),
                         IBErrorLogLine2(Tag, StatusCode, SqlCode, explanation, DriverMessage), &why))
        qWarning("database error log not written: %s", why.c_str());

    std::string text = Message;
    // In the two ending cases the caller's Message is replaced, not extended: the lost-connection
    // text is fixed, and the consistency text is the explanation followed by the ending notice.
    if (IsLostConnectionCode(StatusCode)) {
        IBErrorEnding = 1;
        text = "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。" +
               std::string(kEndingTail);
    } else if (StatusCode == kIBConsistencyError) {
        IBErrorEnding = 1;
        text = explanation + kEndingTail;
    }
    // An ordinary error with an empty Message shows no box at all, although its log record has
    // already been written.
    if (!text.empty()) {
        try {
            if (IBErrorEnding) {
                // The note is appended only in connect mode 0.
                if (ConnectMode == 0)
                    text += "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";
                // The ending case shows the text alone; the other case shows Message with the
                // status code, driver message and explanation as detail.
                ui().messageBox(MsgDlgType::Error, text, mbOK);
            } else {
                ShowErrorDetail(text, "IBXエラーコード:" + std::to_string(StatusCode) + "\r" + DriverMessage + "\r" +
                                          explanation,
                                MsgDlgType::Error);
            }
        } catch (const std::exception& e) {
            // A failure to show the box only gives a warning, so ShowIBError does not throw and
            // the ending request below still runs.
            qWarning("database error box not shown: %s", e.what());
        }
    }
    // The ending is requested only after the box has been handled.
    if (IBErrorEnding)
        RequestIBErrorEnding();
}

void ShowIBError(const fb::FbError& E, const std::string& Tag, const std::string& Message, bool Reconnect) {
    // Unpacks the FbError's three values; Reconnect is passed along and not used.
    ShowIBError(E.statusCode(), E.sqlCode(), E.message(), Tag, Message, Reconnect);
}

void ReportError(const std::exception& E, const std::string& Tag, const std::string& Message, bool Reconnect) {
    // Only FbError and types derived from it count as database errors; any other exception shows
    // Message with what() as detail, is not logged and cannot start an ending.
    if (const auto* fbError = dynamic_cast<const fb::FbError*>(&E))
        ShowIBError(*fbError, Tag, Message, Reconnect);
    else
        ShowErrorDetail(Message, E.what(), MsgDlgType::Error);
}

} // namespace zr::uAccFunction
