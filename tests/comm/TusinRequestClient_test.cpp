// The membership request client against the loopback membership fake over real TLS sockets: the
// requests byte for byte as the fake logged them, the server information it fills, the failures of
// each operation with their messages and the state the service keeps between requests.
//
// Tests run side by side against one fake: each case works under communication IDs of its own.
#include "comm/TusinRequestClient.h"

#include "common/net_test_env.h"
#include "common/one_box.h"
#include "common/data/saved_globals.h"
#include "data/uAccFunction2.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/net/ftp_session.h"
#include "platform/uiservice_double.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::tusin;
using namespace std::chrono_literals;
namespace testenv = zr::net::testenv;

namespace {

// Prefix that opens every expected error-box text and every failure text below, so a message
// compares equal only with this exact leading byte sequence.
const std::string FW = "\xE3\x80\x80";
// Box text expected when the server-information request fails at connection level or its reply
// cannot be read. Other operations use their own texts, such as the one with the completion suffix
// in CloudStartCheck.
const std::string NoConnection = FW + "\r\nサーバーに接続出来ません。\r\n ";
// Written as the state's "now" on every changeState, so reply times are fixed.
// RegistrationOfARelaySendByteForByte shows it decodes to 2024/05/01 plus 10:00:00.
const std::string ServiceNow = "2024/05/01 10:00:00";

// Shorthand for a TDate, used both to fill the request context and to compute expected encoded
// date values.
TDate day(int y, int m, int d) { return date::encode(y, m, d); }

// One area record as the membership fake stores it. By default there is no receive time (all
// zeros) and the share state is "1". Term, period, password and version equal the makeClient data
// set, so a filled table row can be checked against the same literals.
QJsonObject area(const QString& name, const QString& sendTime, const QString& receiveTime = "0000/00/00 00:00:00",
                 const QString& share = "1")
{
    return QJsonObject{{"name", name},         {"term", "5"},           {"start", "2024/04/01"},
                       {"end", "2025/03/31"},  {"send_time", sendTime}, {"receive_time", receiveTime},
                       {"password", "abc123"}, {"version", "1200"},     {"share", share}};
}

// Fixture shared by the network cases. The scripted UI collects every box a call shows, and the
// two counters record how often the client's hooks fired.
class TusinClient : public ::testing::Test {
protected:
    // Saves the globals and restores them after the case, since SetUp and the era case change
    // SysDef.WarekiDisp.
    test::SavedGlobals globals;
    // Answers are queued with ui->answer before a call that shows a box; ui->boxes() lists what
    // was shown.
    ScopedScriptedUi ui;
    // The membership ID sent as WebHolder. cashId is the cash-book ID sent as TusinHolder.
    std::string id;
    std::string cashId;
    std::vector<std::string> ids;   // removed from the state again at the end
    // Incremented by the DisableFKeys hook installed in makeClient.
    int fKeysDisabled = 0;
    // Incremented by the CloseProgress hook. Failure cases check that it fires exactly once per
    // shown message.
    int progressClosed = 0;

    void SetUp() override
    {
        ZR_REQUIRE_NETFAKES();
        // Western date display by default. Only ServerInformationFillsTheTable switches it on.
        SysDef.WarekiDisp = 0;
        // A fresh token per case keeps this case's accounts, overrides and routes apart from those
        // of other cases.
        id = "ID" + testenv::uniqueToken();
        cashId = "CB" + testenv::uniqueToken();
    }

    void TearDown() override
    {
        // With no state file configured there is nothing to clean up.
        if (testenv::fake("ZR_NET_MEMBER_STATE").empty())
            return;
        // Removes only the accounts this case created through putAccount; accounts of cases
        // running alongside stay.
        changeState([&](QJsonObject& ids_) {
            for (const std::string& i : ids)
                ids_.remove(QString::fromStdString(i));
        });
    }

    // Every change also resets "now" to ServiceNow. The callback edits a copy of "ids", because
    // QJsonObject has value semantics, so the copy must be written back.
    void changeState(const std::function<void(QJsonObject&)>& change)
    {
        testenv::updateState(testenv::fake("ZR_NET_MEMBER_STATE"), [&](QJsonObject& state) {
            state["now"] = QString::fromStdString(ServiceNow);
            QJsonObject all = state.value("ids").toObject();
            change(all);
            state["ids"] = all;
        });
    }

    // An account of the service with the given areas ("1" … "10").
    void putAccount(const std::string& who, const QJsonObject& areas = {}, const QString& relayPassword = "relay-pw")
    {
        // Recorded before the write so TearDown removes the account even if a later assertion
        // stops the case.
        ids.push_back(who);
        changeState([&](QJsonObject& all) {
            // Replaces the whole account, so any overrides set earlier for this ID are dropped.
            all[QString::fromStdString(who)] = QJsonObject{{"relay_password", relayPassword}, {"areas", areas}};
        });
    }

    // Stores an override for one request code, keyed by the decimal code, under the account's
    // "overrides". An empty object resets the behaviour for that code. For an ID with no account,
    // it creates one holding only overrides.
    void setOverride(const std::string& who, int code, const QJsonObject& override)
    {
        changeState([&](QJsonObject& all) {
            // Read-modify-write of nested copies: each level is written back from inner to outer.
            QJsonObject account = all.value(QString::fromStdString(who)).toObject();
            QJsonObject overrides = account.value("overrides").toObject();
            overrides[QString::number(code)] = override;
            account["overrides"] = overrides;
            all[QString::fromStdString(who)] = account;
        });
    }

    // Reads the fake's state file directly, not through the client, to see what the service kept.
    // A missing file, ID or area yields an empty object, which TheServiceKeepsWhatWasSent uses to
    // prove that an area was deleted.
    QJsonObject areaOf(const std::string& who, int number)
    {
        QJsonObject state;
        QFile file(QString::fromStdString(testenv::fake("ZR_NET_MEMBER_STATE")));
        if (file.open(QIODevice::ReadOnly))
            state = QJsonDocument::fromJson(file.readAll()).object();
        return state.value("ids").toObject().value(QString::fromStdString(who)).toObject().value("areas").toObject()
            .value(QString::number(number)).toObject();
    }

    // Every request the fake logged whose query names `who` as sFName, oldest first.
    std::vector<std::string> requestsOf(const std::string& encodedWho)
    {
        // Each log record's "request" holds the raw bytes of one request as received, headers
        // included.
        std::vector<std::string> found;
        for (const QJsonObject& record : testenv::readLog(testenv::fake("ZR_NET_HTTPS_LOG"))) {
            const std::string raw = record.value("request").toString().toStdString();
            // `encodedWho` must be the percent-encoded form, as
            // AnIdCannotAddParametersOrHeaderLines passes it.
            const std::string key = "&sFName=" + encodedWho;
            const auto at = raw.find(key);
            // The next character must end the value, either `&` before another parameter or the
            // space before HTTP/1.0, so an ID that is a prefix of another, such as "ID1" and
            // "ID12", does not match.
            if (at != std::string::npos && (raw[at + key.size()] == '&' || raw[at + key.size()] == ' '))
                found.push_back(raw);
        }
        return found;
    }

    std::string lastRequestLine(const std::string& who)
    {
        const auto all = requestsOf(who);
        // Only the request line, cut at the first CRLF. Empty when the ID sent nothing.
        return all.empty() ? std::string() : all.back().substr(0, all.back().find("\r\n"));
    }

    // Defaults to the fake's HTTPS port with a 10 s read timeout. Silent cases pass 1s so waiting
    // for nothing stays short.
    static TServerSettings settings(int port = testenv::fakePort("ZR_NET_HTTPS_PORT"), std::chrono::seconds read = 10s)
    {
        TServerSettings s;
        s.endpoint = {"127.0.0.1", port};
        s.options = testenv::fakeOptions(read);
        // Copies into the client, which takes the settings by move in makeClient.
        return s;
    }

    // The data set of the cases: "ザルミ商事", term 5, 2024/04/01–2025/03/31, version 12.0, area 3.
    std::unique_ptr<TTusinRequestClient> makeClient(int kind, TServerSettings server = settings())
    {
        auto client = std::make_unique<TTusinRequestClient>(std::move(server));
        TRequestContext& c = client->Context;
        // The operation kind. The cases use 1, 2, 3, 21 and 25, and it selects the
        // server-information request code and the ID it names.
        c.SyoriType = kind;
        c.WebHolder = id;
        c.Pasword = "abc123";
        c.EntText = "ザルミ商事";
        c.Shougou = "ザルミ商事本店";
        // Nendo, Kishu and Kimatu become fNe=5, fKis=202404010000 and fKie=202503310000 in
        // registration requests.
        c.Nendo = 5;
        c.Kishu = day(2024, 4, 1);
        c.Kimatu = day(2025, 3, 31);
        // Version 12.0 is sent as fYobi=1200 and stored as the area's version "1200".
        c.VersionMajor = 12;
        c.VersionMinor = 0;
        c.CloudLine = 3;
        // Requests for the cash book, the kind-3 server information and 1810, name this ID and
        // send TusinPasword instead of Pasword.
        c.TusinHolder = cashId;
        c.TusinPasword = "cash99";
        // The hooks only count calls, so the cases can check when keys were disabled and the
        // progress window closed.
        client->Hooks.DisableFKeys = [this] { ++fKeysDisabled; };
        client->Hooks.CloseProgress = [this] { ++progressClosed; };
        return client;
    }

    // A client whose table and relay values are filled with marks, to see that a failure kept them.
    static void markState(TTusinRequestClient& client)
    {
        // Marks every relay value and every cell, so a failing call that wrote anything shows up
        // in expectMarked.
        client.FRelayHost = "host-before";
        client.FRelayPassword = "pw-before";
        for (int r = 0; r < AreaRowCount; ++r) {
            // Each cell gets a distinct text built from row and column, e.g. "r2c5", so a shifted
            // write is caught too.
            for (int c = 0; c < AreaColumnCount; ++c)
                client.FAreaTable[r][c] = "r" + std::to_string(r) + "c" + std::to_string(c);
            client.FSendTimeFull[r] = "full" + std::to_string(r);
        }
    }

    static void expectMarked(const TTusinRequestClient& client)
    {
        // Counterpart of markState. Passes only if no relay value, cell or full send time changed.
        EXPECT_EQ(client.FRelayHost, "host-before");
        EXPECT_EQ(client.FRelayPassword, "pw-before");
        for (int r = 0; r < AreaRowCount; ++r) {
            for (int c = 0; c < AreaColumnCount; ++c)
                EXPECT_EQ(client.FAreaTable[r][c], "r" + std::to_string(r) + "c" + std::to_string(c));
            EXPECT_EQ(client.FSendTimeFull[r], "full" + std::to_string(r));
        }
    }

    ::testing::AssertionResult oneError(const std::string& text)
    {
        // Passes only when exactly one box was shown: a message box of error type with this exact
        // text and a single OK button.
        auto result = IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Error, .text = text,
                                     .buttons = std::vector<int>{mrOk}});
        // Cleared in every outcome, so the next check in the same case starts with no boxes.
        ui->clear();
        return result;
    }
};

// ---- The requests as the service receives them ------------------------------------------------------

TEST_F(TusinClient, RegistrationOfARelaySendByteForByte)
{
    // A fixed ID so the whole request can be spelled out literally, instead of only the generated
    // token.
    id = "ABCD12345678";
    putAccount(id);
    auto client = makeClient(1);
    // Registration of a relay send for area 3 with kind 1. sSno stays empty because FInstallId is
    // never set here.
    const TRequestReply reply = client->Request1820(3);
    ASSERT_TRUE(reply.ok()) << reply.detail;
    EXPECT_EQ(reply.code, "000");
    EXPECT_EQ(reply.time.text, ServiceNow);
    // The reply keeps the server time both as text and as the encoded date plus time of day.
    EXPECT_DOUBLE_EQ(reply.time.value, day(2024, 5, 1) + date::encodeTime(10, 0, 0));
    // The client keeps the fYobi value it sent.
    EXPECT_EQ(client->fYobi, "1200");
    const auto requests = requestsOf(id);
    ASSERT_FALSE(requests.empty());
    // The whole request as the fake read it: HTTP/1.0 with Host, User-Agent and Connection: Close,
    // then the blank line and one further CRLF.
    EXPECT_EQ(requests.back(),
              "GET /request.php?Scode=1820&sSno=&sFName=ABCD12345678&fSname=03&fSg=g1WDi4N%2bj6SOlg%3d%3d&fNe=5"
              "&fKis=202404010000&fKie=202503310000&fPa=abc123&fYobi=1200 HTTP/1.0"
              "\r\nHost: 127.0.0.1\r\nUser-Agent: Torveli\r\nConnection: Close\r\n\r\n\r\n");
}

TEST_F(TusinClient, EveryRequestLine)
{
    putAccount(id);
    putAccount(cashId);
    auto client = makeClient(21);
    // With an install ID set, every request carries it as sSno.
    client->FInstallId = "INST-1";
    const std::string q = "&sSno=INST-1&sFName=" + id;
    // Tail shared by 1820 and 1823, which send the same registration fields. The cash-book 1810
    // differs in fSg and fPa.
    const std::string registration = "&fSg=g1WDi4N%2bj6SOlg%3d%3d&fNe=5&fKis=202404010000&fKie=202503310000"
                                     "&fPa=abc123&fYobi=1200 HTTP/1.0";
    struct Case {
        std::function<TRequestReply()> call;
        std::string who;
        std::string line;
    };
    // Area numbers are sent with two digits: 4 becomes "04" and 10 stays "10".
    const Case cases[] = {
        {[&] { return client->Request1730(4, 1); }, id, "GET /request.php?Scode=1730" + q + "&fSname=04&fShare=1 HTTP/1.0"},
        {[&] { return client->Request1750(id, 1); }, id, "GET /request.php?Scode=1750" + q + "&fSname=01 HTTP/1.0"},
        {[&] { return client->Request1750(cashId, 2); }, cashId,
         "GET /request.php?Scode=1750&sSno=INST-1&sFName=" + cashId + "&fSname=02 HTTP/1.0"},
        {[&] { return client->Request1753(10); }, id, "GET /request.php?Scode=1753" + q + "&fSname=10 HTTP/1.0"},
        // Cash-book: the cash-book ID, trade name and password.
        {[&] { return client->Request1810(2); }, cashId,
         "GET /request.php?Scode=1810&sSno=INST-1&sFName=" + cashId +
             "&fSname=02&fSg=g1WDi4N%2bj6SOlpZ7k1g%3d&fNe=5&fKis=202404010000&fKie=202503310000"
             "&fPa=cash99&fYobi=1200 HTTP/1.0"},
        {[&] { return client->Request1820(1); }, id, "GET /request.php?Scode=1820" + q + "&fSname=01" + registration},
        {[&] { return client->Request1823(3); }, id, "GET /request.php?Scode=1823" + q + "&fSname=03" + registration},
        {[&] { return client->Request1830(1); }, id, "GET /request.php?Scode=1830" + q + "&fSname=01 HTTP/1.0"},
        {[&] { return client->Request1833(3); }, id, "GET /request.php?Scode=1833" + q + "&fSname=03 HTTP/1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TRequestReply reply = c.call();
        EXPECT_TRUE(reply.ok()) << reply.detail;
        EXPECT_EQ(reply.code, "000");
        // Looked up under the ID the call names, because 1750 with cashId and 1810 log under the
        // cash-book ID.
        EXPECT_EQ(lastRequestLine(c.who), c.line);
    }
}

TEST_F(TusinClient, ServerInformationRequestOfEachOperation)
{
    putAccount(id);
    putAccount(cashId);
    // `automatic` is Context.AutoCall and `oem` is Context.OemKind.
    struct Case { int kind; bool automatic; int oem; std::string line; };
    // Traced from the cases: kind 1 or 2 sends 1720; kind 21 sends 1724 when automatic and 1723
    // when not; OEM kind 1 appends sTRKubn=10 and turns automatic kind 21 into 1723; kind 3 names
    // the cash-book ID and appends sTRKubn=2.
    const Case cases[] = {
        {1, false, 0, "GET /request.php?Scode=1720&sSno=&sFName=" + id + " HTTP/1.0"},
        {21, true, 0, "GET /request.php?Scode=1724&sSno=&sFName=" + id + " HTTP/1.0"},
        {21, false, 0, "GET /request.php?Scode=1723&sSno=&sFName=" + id + " HTTP/1.0"},
        {2, false, 1, "GET /request.php?Scode=1720&sSno=&sFName=" + id + "&sTRKubn=10 HTTP/1.0"},
        {21, true, 1, "GET /request.php?Scode=1723&sSno=&sFName=" + id + "&sTRKubn=10 HTTP/1.0"},
        {3, false, 0, "GET /request.php?Scode=1720&sSno=&sFName=" + cashId + "&sTRKubn=2 HTTP/1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto client = makeClient(c.kind);
        client->Context.AutoCall = c.automatic;
        client->Context.OemKind = c.oem;
        EXPECT_TRUE(client->GetServerInfo());
        EXPECT_EQ(lastRequestLine(c.kind == 3 ? cashId : id), c.line);
        // A successful server-information request shows no box.
        EXPECT_TRUE(ui->boxes().empty());
    }
}

// ---- Server information -----------------------------------------------------------------------------

TEST_F(TusinClient, ServerInformationFillsTheTable)
{
    // Area 3 shares as "2" and area 10 keeps the default "1", so the share column is checked for
    // both.
    putAccount(id, {{"3", area("ザルミ商事", "2024/05/01 10:00:00", "0000/00/00 00:00:00", "2")},
                    {"10", area("十番目", "2024/06/01 09:15:30")}},
               "relay-secret");
    // Both date displays are run, set in the global and in the context alike.
    for (bool era : {false, true}) {
        SCOPED_TRACE(era);
        SysDef.WarekiDisp = era ? 1 : 0;
        auto client = makeClient(21);
        client->Context.WarekiDisp = era;
        ASSERT_TRUE(client->GetServerInfo());
        EXPECT_TRUE(ui->boxes().empty());
        // The relay host equals the host the client connected to here.
        EXPECT_EQ(client->FRelayHost, "127.0.0.1");
        EXPECT_EQ(client->FRelayPassword, "relay-secret");
        // Rows are indexed by area number minus one: area 3 is row 2 and area 10 is row 9.
        const TAreaRow& row = client->FAreaTable[2];
        EXPECT_EQ(row[acDataName], "ザルミ商事");
        EXPECT_EQ(row[acTermNo], "5");
        // Table cells show times to the minute. Only FSendTimeFull keeps the seconds.
        EXPECT_EQ(row[acPeriodStart], "2024/04/01 00:00");
        EXPECT_EQ(row[acPeriodEnd], "2025/03/31 00:00");
        EXPECT_EQ(row[acSendTime], "2024/05/01 10:00");
        EXPECT_EQ(client->FSendTimeFull[2], "2024/05/01 10:00:00");
        EXPECT_EQ(client->FSendTimeFull[9], "2024/06/01 09:15:30");
        EXPECT_EQ(row[acShareState], "2");
        EXPECT_EQ(client->FAreaTable[9][acShareState], "1");
        EXPECT_EQ(row[acSendPassword], "abc123");
        EXPECT_EQ(row[acDataVersion], "1200");
        // Shown as "-" when the receive time is all zeros.
        EXPECT_EQ(row[acReceiveTimeText], "-");
        // Areas absent from the account leave their row empty.
        EXPECT_EQ(client->FAreaTable[0][acDataName], "");
        if (era) {
            // In era display only the text columns change. They must equal uAccFunction2's
            // formatting of the same dates, with the time appended for the send time.
            EXPECT_EQ(row[acPeriodStartText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, day(2024, 4, 1)));
            EXPECT_EQ(row[acPeriodEndText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, day(2025, 3, 31)));
            EXPECT_EQ(row[acSendTimeText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, day(2024, 5, 1)) + " 10:00");
        } else {
            EXPECT_EQ(row[acPeriodStartText], "2024/04/01 00:00");
            EXPECT_EQ(row[acSendTimeText], "2024/05/01 10:00");
        }
    }
}

TEST_F(TusinClient, AThirdHeaderLineChangesNoValue)
{
    putAccount(id, {{"3", area("ザルミ商事", "2024/05/01 10:00:00")}, {"7", area("七", "2024/05/03 10:00:00")}});
    auto plain = makeClient(21);
    ASSERT_TRUE(plain->GetServerInfo());
    // Makes the fake add one more header line to the 1723 reply, so the second fetch must parse to
    // the same values as the first.
    setOverride(id, 1723, {{"extra_header", true}});
    auto more = makeClient(21);
    ASSERT_TRUE(more->GetServerInfo());
    EXPECT_NE(requestsOf(id).size(), 0u);
    EXPECT_EQ(more->FAreaTable, plain->FAreaTable);
    EXPECT_EQ(more->FSendTimeFull, plain->FSendTimeFull);
    EXPECT_EQ(more->FRelayPassword, plain->FRelayPassword);
    // Area 7, late in the body, still lands in row 6 with its name, so no row was shifted.
    EXPECT_EQ(more->FAreaTable[6][acDataName], "七");
}

TEST_F(TusinClient, RelayReceiveTimeShownOnlyAfterTheSendTime)
{
    // Area 1 was received before its send and area 2 after it.
    putAccount(id, {{"1", area("前", "2024/05/01 10:00:00", "2024/05/01 09:00:00")},
                    {"2", area("後", "2024/05/01 10:00:00", "2024/05/02 11:30:00")}});
    auto client = makeClient(2);
    // A receive time earlier than the send time must leave this cell untouched, which the mark
    // proves.
    client->FAreaTable[0][acReceiveTime] = "kept";
    ASSERT_TRUE(client->GetServerInfo());
    EXPECT_EQ(client->FAreaTable[0][acReceiveTime], "kept");
    EXPECT_EQ(client->FAreaTable[0][acReceiveTimeText], "-");
    // Both the value and the text show the later receive time, to the minute.
    EXPECT_EQ(client->FAreaTable[1][acReceiveTime], "2024/05/02 11:30");
    EXPECT_EQ(client->FAreaTable[1][acReceiveTimeText], "2024/05/02 11:30");
}

// Replies the fake's service would not give, written whole through a route for this case's ID.
class TusinRawReply : public TusinClient {
protected:
    // The route goes first; the base class then removes the accounts.
    void TearDown() override
    {
        removeRoute();
        TusinClient::TearDown();
    }
    void removeRoute() { setRoute("", false); }
    // Drops any route whose query names this case's ID, then appends a new one unless add is
    // false. fromLatin1 maps each byte of raw to one character.
    void setRoute(const std::string& raw, bool add = true)
    {
        const QString who = QString::fromStdString(id);
        testenv::updateState(testenv::fake("ZR_NET_HTTPS_STATE"), [&](QJsonObject& state) {
            QJsonArray kept;
            for (const QJsonValue& route : state.value("routes").toArray())
                if (route.toObject().value("query").toObject().value("sFName").toString() != who)
                    kept.append(route);
            if (add)
                kept.append(QJsonObject{{"path", "/request.php"},
                                        {"query", QJsonObject{{"sFName", who}}},
                                        {"reply", QJsonObject{{"raw", QString::fromLatin1(raw.data(), int(raw.size()))}}}});
            state["routes"] = kept;
        });
    }
    // A relay-list reply: leading lines, then status, headers, and the body with one named row.
    std::string relayReply(const std::string& before, const std::string& headers)
    {
        // Status line, the given headers, a blank line, the result code, relay host and password,
        // one further line, then the rows.
        std::string r = before + "HTTP/1.0 200 OK\r\n" + headers + "\r\nRESULTCODE000\r\nFTPHST=h\r\nFTPPWD=p\r\nx\r\n";
        // Ten rows of nine lines each. Only area 2 carries a name, so a misplaced row is seen at
        // once.
        for (int n = 1; n <= 10; ++n) {
            const std::string name = n == 2 ? "QUJD" : "";   // "ABC"
            r += "A\r\nNAME_____=" + name + "\r\nTERM_____=9\r\nSTART_____=2023/01/01 00:00:00\r\n"
                 "END_______=2023/12/31 00:00:00\r\nSEND_____=2024/01/01 00:00:00\r\nPASS_____=p\r\n"
                 "VERSION____=1100\r\nRECV_____=0000/00/00 00:00:00\r\n";
        }
        return r;
    }
};

TEST_F(TusinRawReply, LeadingEmptyLinesAndMoreHeaderLinesShiftNothing)
{
    const std::string plain = "A: 1\r\nB: 2\r\n";
    struct Case { std::string before, headers; };
    // Each case varies what precedes the status line or how many headers follow it, so the parser
    // may not rely on a fixed line position.
    const Case cases[] = {
        {"", plain},
        {"\r\n\r\n", plain},
        {"", plain + "C: 3\r\n"},
        {"\r\n", "A: 1\r\n"},
    };
    for (const auto& c : cases) {
        // Identifies the case by its sizes: "\r\n\r\n" before plain gives 4 × 100 + 12 = 412, and
        // the last case gives 2 × 100 + 6 = 206.
        SCOPED_TRACE(c.before.size() * 100 + c.headers.size());
        setRoute(relayReply(c.before, c.headers));
        auto client = makeClient(1);
        ASSERT_TRUE(client->GetServerInfo());
        EXPECT_EQ(client->FRelayHost, "h");
        // Area 2 is row 1.
        EXPECT_EQ(client->FAreaTable[1][acDataName], "ABC");
        EXPECT_EQ(client->FAreaTable[1][acTermNo], "9");
        EXPECT_EQ(client->FAreaTable[1][acDataVersion], "1100");
    }
}

TEST_F(TusinRawReply, GarbledRepliesOfEachOperation)
{
    const std::string head = "HTTP/1.0 200 OK\r\nA: 1\r\nB: 2\r\n\r\n";
    struct Case { std::string reply; std::string checkStart; };
    // A result code with a non-digit, result code and time in swapped order with a two-digit code,
    // a garbled time, headers only, and an empty reply.
    const Case cases[] = {
        {head + "RESULTCODE0x0\r\nSVTIME=2024/05/01 10:00:00\r\n", FW + "\r\n受信完了処理エラー\r\n "},
        {head + "SVTIME=2024/05/01 10:00:00\r\nRESULTCODE00\r\n", FW + "\r\n受信完了処理エラー\r\n "},
        {head + "SVTIME=garbled\r\nRESULTCODE000\r\n", FW + "\r\n受信完了処理エラー\r\n "},
        {head, FW + "\r\n受信完了処理エラー\r\n "},
        {"", FW + "\r\n受信完了処理エラー\r\n "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        setRoute(c.reply);
        auto client = makeClient(21);
        // The server-information failure must keep the marks.
        markState(*client);
        ui->answer(mrOk);
        // GetServerInfo shows the connection message for every garbled reply.
        EXPECT_FALSE(client->GetServerInfo());
        EXPECT_TRUE(oneError(NoConnection));
        expectMarked(*client);
        ui->answer(mrOk);
        // The start check fails with its own message.
        EXPECT_FALSE(client->CheckCloudStart());
        EXPECT_TRUE(oneError(c.checkStart));
        // The share-flag call throws rather than showing a box, so no box is left afterwards.
        EXPECT_THROW(client->SetCloudShareFlag(3, 1), TRequestError);
        EXPECT_TRUE(ui->boxes().empty());
    }
}

// ---- Failures of the server-information request -------------------------------------------------------

TEST_F(TusinClient, ServerInformationFailures)
{
    putAccount(id);
    struct Case {
        std::string name;
        std::function<void()> arrange;
        TServerSettings server;
        std::string text;
        // True where the failure is at connection level. Only then is DisableFKeys expected.
        bool keysDisabled;
    };
    const int httpsPort = testenv::fakePort("ZR_NET_HTTPS_PORT");
    const Case cases[] = {
        {"unknown ID", [] {}, settings(), "", false},
        {"other result", [&] { setOverride(id, 1723, {{"result", "999"}}); }, settings(),
         FW + "\r\nサーバーエラー(999)\r\n ", false},
        {"closed port", [] {}, settings(testenv::closedPort()), NoConnection, true},
        {"another CA", [] {}, settings(testenv::fakePort("ZR_NET_HTTPS_OTHER_CA_PORT")), NoConnection, true},
        {"silent listener", [] {}, settings(testenv::fakePort("ZR_NET_SILENT_PORT"), 1s), NoConnection, true},
        {"never answers", [&] { setOverride(id, 1723, {{"silent", true}}); }, settings(httpsPort, 1s), NoConnection,
         true},
        {"closes without a reply", [&] { setOverride(id, 1723, {{"close", true}}); }, settings(), NoConnection, true},
        {"result line RESULT", [&] { setOverride(id, 1723, {{"short", true}}); }, settings(), NoConnection, true},
        // Row 3 ends at line 8 + 3 × 10.
        {"cut after row 3", [&] { setOverride(id, 1723, {{"cut_after", 38}}); }, settings(), NoConnection, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto client = makeClient(21, c.server);
        // An ID never put, so the fake does not know it.
        if (c.name == "unknown ID")
            client->Context.WebHolder = "NO" + testenv::uniqueToken();
        markState(*client);
        // Reset per case, so each check counts only this case's call.
        fKeysDisabled = progressClosed = 0;
        ui->answer(mrOk);
        EXPECT_FALSE(client->GetServerInfo());
        const std::string text =
            c.text.empty() ? FW + "\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n " : c.text;
        EXPECT_TRUE(oneError(text));
        EXPECT_EQ(fKeysDisabled, c.keysDisabled ? 1 : 0);
        // Every failure closes the progress window once, whatever its kind.
        EXPECT_EQ(progressClosed, 1);
        expectMarked(*client);
    }
}

// ---- The calls of the transfer steps: failure kinds, for the messages of RequestFailureText ------------

TEST_F(TusinClient, FailureKindOfEveryRequestCall)
{
    putAccount(id, {{"3", area("ザルミ商事", "2024/05/01 10:00:00")}});
    const int httpsPort = testenv::fakePort("ZR_NET_HTTPS_PORT");
    using Call = std::function<TRequestReply(TTusinRequestClient&)>;
    // Each request call, paired with the code whose override it meets.
    const std::pair<int, Call> calls[] = {
        {1730, [](TTusinRequestClient& c) { return c.Request1730(3, 1); }},
        {1750, [&](TTusinRequestClient& c) { return c.Request1750(id, 3); }},
        {1753, [](TTusinRequestClient& c) { return c.Request1753(3); }},
        {1810, [&](TTusinRequestClient& c) { c.Context.TusinHolder = id; return c.Request1810(3); }},
        {1820, [](TTusinRequestClient& c) { return c.Request1820(3); }},
        {1823, [](TTusinRequestClient& c) { return c.Request1823(3); }},
        {1830, [](TTusinRequestClient& c) { return c.Request1830(3); }},
        {1833, [](TTusinRequestClient& c) { return c.Request1833(3); }},
    };
    struct Case { const char* name; QJsonObject override; TServerSettings server; TRequestFailure failure; const char* code; };
    // A result code gives Code with that code. A closed port or a silent server gives Connection.
    // A close without a reply, a short result line or a cut reply gives Other with no code. In
    // server information the close without a reply showed the connection message instead.
    const Case cases[] = {
        {"other result", {{"result", "777"}}, settings(), TRequestFailure::Code, "777"},
        {"closed port", {}, settings(testenv::closedPort()), TRequestFailure::Connection, ""},
        {"never answers", {{"silent", true}}, settings(httpsPort, 1s), TRequestFailure::Connection, ""},
        {"closes without a reply", {{"close", true}}, settings(), TRequestFailure::Other, ""},
        {"result line RESULT", {{"short", true}}, settings(), TRequestFailure::Other, ""},
        {"cut before line 5", {{"cut_after", 4}}, settings(), TRequestFailure::Other, ""},
    };
    for (const auto& [code, call] : calls) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << code << " " << c.name);
            // Each case replaces the previous override, so the empty one of "closed port" also
            // clears "other result".
            setOverride(id, code, c.override);
            auto client = makeClient(21, c.server);
            const TRequestReply reply = call(*client);
            EXPECT_EQ(reply.failure, c.failure) << reply.detail;
            EXPECT_EQ(reply.code, c.code);
        }
        // Resets the code before the next call, whose own request would otherwise be unaffected
        // anyway, keeping later cases in the same account clean.
        setOverride(id, code, {});
    }
    // The request calls report through their reply only; none shows a box.
    EXPECT_TRUE(ui->boxes().empty());
    // The start request keeps line 5 as read: the receive stops without a message when it is short.
    setOverride(id, 1833, {{"cut_after", 5}});
    auto client = makeClient(21);
    const TRequestReply reply = client->Request1833(3);
    EXPECT_EQ(reply.line5, "SVTIME=" + ServiceNow);
    EXPECT_EQ(reply.failure, TRequestFailure::Other);
}

// ---- Cloud-share flag and start check ------------------------------------------------------------------

TEST_F(TusinClient, CloudShareFlag)
{
    // Area 4 starts with share state "2", so the successful call must change the stored value.
    putAccount(id, {{"4", area("四", "2024/05/01 10:00:00", "0000/00/00 00:00:00", "2")}});
    auto client = makeClient(25);
    EXPECT_TRUE(client->SetCloudShareFlag(4, 1));
    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(lastRequestLine(id), "GET /request.php?Scode=1730&sSno=&sFName=" + id + "&fSname=04&fShare=1 HTTP/1.0");
    // The service stored the new share state.
    EXPECT_EQ(areaOf(id, 4).value("share").toString(), "1");

    setOverride(id, 1730, {{"result", "555"}});
    ui->answer(mrOk);
    // A result code other than the success code makes the call return false and show the
    // server-error box with that code.
    EXPECT_FALSE(client->SetCloudShareFlag(4, 1));
    EXPECT_TRUE(oneError(FW + "\r\nサーバーエラー(555)\r\n "));

    // An unknown ID has its own message.
    client->Context.WebHolder = "NO" + testenv::uniqueToken();
    ui->answer(mrOk);
    EXPECT_FALSE(client->SetCloudShareFlag(4, 1));
    EXPECT_TRUE(oneError(FW + "\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "));

    // Two boxes so far, each preceded by closing the progress window. The successful call closed
    // nothing.
    EXPECT_EQ(progressClosed, 2);
    auto unreachable = makeClient(25, settings(testenv::closedPort()));
    try {
        unreachable->SetCloudShareFlag(4, 1);
        // Reached only if the call returned instead of throwing.
        ADD_FAILURE() << "a connection error must reach the caller";
    } catch (const TRequestError& e) {
        // A connection failure is thrown with its kind and shows no box.
        EXPECT_EQ(e.failure(), TRequestFailure::Connection);
    }
    EXPECT_TRUE(ui->boxes().empty());
}

TEST_F(TusinClient, CloudStartCheck)
{
    putAccount(id, {{"3", area("ザルミ商事", "2024/05/01 10:00:00")}});
    std::vector<TDateTime> written;
    bool writeSucceeds = true;
    auto client = makeClient(21);
    // Records each time the client asks to write and answers with writeSucceeds.
    client->Hooks.UpdateCloudTime = [&](TDateTime t) {
        written.push_back(t);
        return writeSucceeds;
    };
    const TDateTime now = day(2024, 5, 1) + date::encodeTime(10, 0, 0);

    // Success writes the server's time once and keeps its text. The 1833 request sets the area's
    // share state to "2".
    EXPECT_TRUE(client->CheckCloudStart());
    EXPECT_TRUE(ui->boxes().empty());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_DOUBLE_EQ(written[0], now);
    EXPECT_EQ(client->FAreaUseTimeText, ServiceNow);
    EXPECT_EQ(lastRequestLine(id), "GET /request.php?Scode=1833&sSno=&sFName=" + id + "&fSname=03 HTTP/1.0");
    EXPECT_EQ(areaOf(id, 3).value("share").toString(), "2");

    writeSucceeds = false;
    ui->answer(mrOk);
    // A failed local write still returns true, but shows its own error.
    EXPECT_TRUE(client->CheckCloudStart());
    EXPECT_TRUE(oneError("ローカルデータの最終更新日付更新エラー"));

    written.clear();
    setOverride(id, 1833, {{"result", "123"}});
    ui->answer(mrOk);
    EXPECT_FALSE(client->CheckCloudStart());
    // A result code makes the check fail before any time is written.
    EXPECT_TRUE(oneError(FW + "\r\n完了処理サーバーエラー(123)\r\n "));
    setOverride(id, 1833, {{"short", true}});
    ui->answer(mrOk);
    EXPECT_FALSE(client->CheckCloudStart());
    // A short result line gives the receive-completion error.
    EXPECT_TRUE(oneError(FW + "\r\n受信完了処理エラー\r\n "));
    EXPECT_TRUE(written.empty());

    auto unreachable = makeClient(21, settings(testenv::closedPort()));
    // Shares the same hook, so a write by this client would also show in `written`.
    unreachable->Hooks.UpdateCloudTime = client->Hooks.UpdateCloudTime;
    ui->answer(mrOk);
    EXPECT_FALSE(unreachable->CheckCloudStart());
    // The connection message of the start check carries a suffix that the server-information
    // message lacks.
    EXPECT_TRUE(oneError(FW + "\r\nサーバーに接続出来ません。(完了処理)\r\n "));
    EXPECT_TRUE(written.empty());
    // Every message closed the progress window first; none disabled the keys.
    EXPECT_EQ(progressClosed, 4);
    EXPECT_EQ(fKeysDisabled, 0);
}

// ---- Values that would change the request -------------------------------------------------------------

TEST_F(TusinClient, AnIdCannotAddParametersOrHeaderLines)
{
    auto client = makeClient(21);
    // `&`, space, CR and LF would add a parameter or a header line if sent raw.
    client->Context.WebHolder = "AB&C D\r\nX" + testenv::uniqueToken();
    // Each of these characters is percent-encoded, and the 9 characters before the token are
    // replaced by their encoded form.
    const std::string encoded = "AB%26C%20D%0D%0AX" + client->Context.WebHolder.substr(9);
    ui->answer(mrOk);
    EXPECT_FALSE(client->GetServerInfo());   // no such ID
    EXPECT_TRUE(oneError(FW + "\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "));
    const auto requests = requestsOf(encoded);
    // Exactly one request, so the ID did not split it into several.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /request.php?Scode=1723&sSno=&sFName=" + encoded +
                               " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: Torveli\r\nConnection: Close\r\n\r\n\r\n");
}

// ---- What the service keeps ----------------------------------------------------------------------------

TEST_F(TusinClient, TheServiceKeepsWhatWasSent)
{
    putAccount(id);
    auto client = makeClient(21);
    // Registration of area 3 with the data set. The following fetch must show what was stored.
    const TRequestReply sent = client->Request1823(3);
    ASSERT_TRUE(sent.ok()) << sent.detail;
    ASSERT_TRUE(client->GetServerInfo());
    const TAreaRow& row = client->FAreaTable[2];
    EXPECT_EQ(row[acDataName], "ザルミ商事");
    EXPECT_EQ(row[acTermNo], "5");
    EXPECT_EQ(row[acPeriodStart], "2024/04/01 00:00");
    EXPECT_EQ(row[acPeriodEnd], "2025/03/31 00:00");
    EXPECT_EQ(row[acSendPassword], "abc123");
    EXPECT_EQ(row[acDataVersion], "1200");
    // The stored send time equals the server time returned by the registration reply.
    EXPECT_EQ(client->FSendTimeFull[2], sent.time.text);
    EXPECT_EQ(row[acShareState], "1");

    // The start request sets the share state to "2" and SetCloudShareFlag sets it back to "1".
    ASSERT_TRUE(client->Request1833(3).ok());
    ASSERT_TRUE(client->GetServerInfo());
    EXPECT_EQ(client->FAreaTable[2][acShareState], "2");

    ASSERT_TRUE(client->SetCloudShareFlag(3, 1));
    ASSERT_TRUE(client->GetServerInfo());
    EXPECT_EQ(client->FAreaTable[2][acShareState], "1");

    // 1753 deletes the area: the row is empty and the state holds no area 3.
    ASSERT_TRUE(client->Request1753(3).ok());
    ASSERT_TRUE(client->GetServerInfo());
    EXPECT_EQ(client->FAreaTable[2][acDataName], "");
    EXPECT_TRUE(areaOf(id, 3).isEmpty());

    // Relay: a send and a receive, the receive time after the send time.
    ASSERT_TRUE(client->Request1820(5).ok());
    // An account-level "now" stamps the following receive later than the send. changeState
    // rewrites only the state-level "now".
    changeState([&](QJsonObject& all) {
        QJsonObject account = all.value(QString::fromStdString(id)).toObject();
        account["now"] = "2024/05/02 08:00:00";
        all[QString::fromStdString(id)] = account;
    });
    const TRequestReply received = client->Request1830(5);
    ASSERT_TRUE(received.ok()) << received.detail;
    EXPECT_EQ(received.time.text, "2024/05/02 08:00:00");
    // A kind-1 client reads the relay table, where the receive after the send is shown.
    auto relay = makeClient(1);
    ASSERT_TRUE(relay->GetServerInfo());
    // Area 5 is row 4, with the send and receive times to the minute.
    EXPECT_EQ(relay->FAreaTable[4][acSendTime], "2024/05/01 10:00");
    EXPECT_EQ(relay->FAreaTable[4][acReceiveTime], "2024/05/02 08:00");
    EXPECT_TRUE(ui->boxes().empty());

    // An unknown ID.
    client->Context.WebHolder = "NO" + testenv::uniqueToken();
    const TRequestReply unknown = client->Request1820(5);
    // An unknown ID makes a request call report a Code failure with the service's code rather than
    // showing a box.
    EXPECT_EQ(unknown.failure, TRequestFailure::Code);
    EXPECT_EQ(unknown.code, "920");
}

TEST_F(TusinClient, RelayFtpLoginWithTheRelayPassword)
{
    putAccount(id, {}, "relay-secret");
    auto client = makeClient(1);
    ASSERT_TRUE(client->GetServerInfo());
    auto ftp = net::makeFtpSession(testenv::fakeOptions());
    const net::Endpoint server{client->FRelayHost, testenv::fakePort("ZR_NET_FTP_PORT")};
    // The fake's FTP server accepts the relay password returned by server information, at the
    // relay host with this ID as the user.
    EXPECT_TRUE(ftp->connect({server, id, client->FRelayPassword}).ok());
    EXPECT_TRUE(ftp->changeFolder("./03").ok());
    ftp->quit();
    auto wrong = net::makeFtpSession(testenv::fakeOptions());
    // Any other password is refused.
    EXPECT_FALSE(wrong->connect({server, id, "not-the-password"}).ok());
}

TEST(TusinSettings, FromTheApplicationSettings)
{
    z5AppInfo::TAppInfoRec info;
    // Host and port are split at the colon.
    info.TusinServer = "member.example:8443";
    info.TlsCAFile = "/x/ca.pem";
    info.NetConnectTimeout = 3;
    info.NetReadTimeout = 7;
    TServerSettings s = ServerSettingsOf(info);
    EXPECT_EQ(s.endpoint.host, "member.example");
    EXPECT_EQ(s.endpoint.port, 8443);
    EXPECT_EQ(s.options.caFile, "/x/ca.pem");
    EXPECT_EQ(s.options.connectTimeout, 3s);
    EXPECT_EQ(s.options.readTimeout, 7s);
    // Without a port the endpoint uses 443, and a read timeout of zero falls back to the
    // NetOptions default.
    info.TusinServer = "member.example";
    info.NetReadTimeout = 0;
    s = ServerSettingsOf(info);
    EXPECT_EQ(s.endpoint.port, 443);
    EXPECT_EQ(s.options.readTimeout, net::NetOptions{}.readTimeout);
}

} // namespace
