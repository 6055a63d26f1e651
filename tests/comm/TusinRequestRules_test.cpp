// The membership requests' rules without a connection: parameters, the request choice, the request
// text, the reply positions of the server information and of the times, and every failure message.
#include "comm/TusinRequestRules.h"

#include "comm/xPzConv.h"
#include "common/data/saved_globals.h"
#include "data/uAccFunction2.h"
#include "data/uAccRecord.h"
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <map>

using namespace zr;
using namespace zr::tusin;

namespace {

const std::string kFw = "\xE3\x80\x80";   // full-width blank

// Shorthand so expectations name calendar dates; the time tests build their expected values from
// the same encoding.
TDate dateOf(int y, int m, int d) { return date::encode(y, m, d); }

TEST(TusinParams, EscapeParamTouchesOnlyPlusAndEquals)
{
    // Only '+' and '=' change, to lower-case %2b and %3d. The fourth case shows that an existing
    // %2b, an '&' and a blank all pass through untouched, so the escaping is neither a full URL
    // encoding nor applied twice.
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"", ""},
        {"g1WDi4N+j6SOlg==", "g1WDi4N%2bj6SOlg%3d%3d"},
        {"a/b+c=d", "a/b%2bc%3dd"},
        {"%2b&x y", "%2b&x y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EscapeParam(c.in), c.out);
    }
}

TEST(TusinParams, OtherValuesArePercentEncodedExceptUnreserved)
{
    struct Case { std::string in; const char* out; };
    // Letters, digits and - . _ ~ stay as they are. Every other byte becomes %XX with upper-case
    // hex: CR LF gives %0D%0A, and a three-byte UTF-8 character gives three escapes. This differs
    // from EscapeParam's lower-case %2b.
    const Case cases[] = {
        {"ABCD12345678", "ABCD12345678"},
        {"abc123", "abc123"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"AB&C D\r\nX", "AB%26C%20D%0D%0AX"},
        {"a#b=c+d/e?f%", "a%23b%3Dc%2Bd%2Fe%3Ff%25"},
        {"\xE3\x81\x82", "%E3%81%82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PercentEncode(c.in), c.out);
    }
}

TEST(TusinParams, AreaPeriodVersionAndName)
{
    // Areas are two digits with a leading zero: 3 gives 03, and 10 stays 10.
    EXPECT_EQ(AreaParam(1), "01");
    EXPECT_EQ(AreaParam(3), "03");
    EXPECT_EQ(AreaParam(10), "10");
    // A date becomes yyyymmdd followed by 0000 in the hour and minute places.
    EXPECT_EQ(PeriodParam(dateOf(2024, 4, 1)), "202404010000");
    EXPECT_EQ(PeriodParam(dateOf(2025, 3, 31)), "202503310000");
    // Major and minor are each padded to two digits, so 9 and 5 give 0905.
    EXPECT_EQ(VersionParam(12, 0), "1200");
    EXPECT_EQ(VersionParam(9, 5), "0905");
    // The encoded name equals the output of the second EscapeParam case, so it arrives already
    // escaped for a query.
    EXPECT_EQ(NameParam("ザルミ商事"), "g1WDi4N%2bj6SOlg%3d%3d");
    EXPECT_EQ(NameParam(""), "");
    EXPECT_THROW(NameParam("\xF0\x9F\x98\x80"), std::exception) << "a character CP932 does not have";
}

TEST(TusinRequest, ChoiceOfTheServerInformationRequest)
{
    // With OEM kind 0, kinds 1 and 2 ask for 1720, and kinds 21, 25 and 26 ask for 1723 (1724 when
    // called automatically). A nonzero OEM kind adds trKubn 10 and keeps 1723 even for an
    // automatic kind 21. Kinds 3, 10 and 23 take the cash-book holder with trKubn 2.
    struct Case { int kind; bool automatic; int oem; int code; const char* holder; const char* trKubn; };
    const Case cases[] = {
        {1, false, 0, 1720, "WEB", ""},
        {2, false, 0, 1720, "WEB", ""},
        {21, true, 0, 1724, "WEB", ""},
        {21, false, 0, 1723, "WEB", ""},
        {25, false, 0, 1723, "WEB", ""},
        {26, true, 0, 1724, "WEB", ""},
        {2, false, 1, 1720, "WEB", "10"},
        {1, false, 2, 1720, "WEB", "10"},
        {21, true, 1, 1723, "WEB", "10"},
        {22, false, 2, 1723, "WEB", "10"},
        {3, false, 0, 1720, "CASH", "2"},
        {10, true, 1, 1720, "CASH", "2"},
        // A kind that is neither a relay nor a cloud-share kind goes with the cash-book ID.
        {23, false, 0, 1720, "CASH", "2"},
    };
    for (const auto& c : cases) {
        // Each failure names the kind, the automatic flag and the OEM kind of the case that broke.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " auto " << c.automatic << " oem " << c.oem);
        TRequestContext ctx;
        ctx.SyoriType = c.kind;
        ctx.AutoCall = c.automatic;
        ctx.OemKind = c.oem;
        // The two holders get distinct values, so each case shows which one the choice took.
        ctx.WebHolder = "WEB";
        ctx.TusinHolder = "CASH";
        const TServerInfoChoice choice = ChooseServerInfoRequest(ctx);
        EXPECT_EQ(choice.code, c.code);
        EXPECT_EQ(choice.holder, c.holder);
        EXPECT_EQ(choice.trKubn, c.trKubn);
    }
}

TEST(TusinRequest, RequestTextEndsInThreeLineBreaks)
{
    // Parameter values are passed already escaped and reach the line unchanged; the %2b in fSg is
    // not encoded again. In both calls Scode and sSno come first, sSno even when it is empty.
    const std::string line =
        RequestLine(1820, "", {{"sFName", "ABCD12345678"}, {"fSname", "03"}, {"fSg", "g1WDi4N%2bj6SOlg%3d%3d"}});
    EXPECT_EQ(line, "GET /request.php?Scode=1820&sSno=&sFName=ABCD12345678&fSname=03&fSg=g1WDi4N%2bj6SOlg%3d%3d HTTP/1.0");
    // After the request line come Host, User-Agent and Connection headers, each ending in CR LF,
    // and then two more CR LF pairs.
    EXPECT_EQ(RequestText(line, "127.0.0.1"),
              line + "\r\nHost: 127.0.0.1\r\nUser-Agent: Torveli\r\nConnection: Close\r\n\r\n\r\n");
    // The installation ID goes out encoded like every other value.
    EXPECT_EQ(RequestLine(1730, "A B", {}), "GET /request.php?Scode=1730&sSno=A%20B HTTP/1.0");
}

TEST(TusinReply, ResultCodeIsThreeDigitsFromCharacterEleven)
{
    // The code is the three characters at zero-based index 10, right after a ten-character prefix.
    // Characters after them are ignored, as the trailing xyz shows.
    EXPECT_EQ(ResultCodeOf("RESULTCODE000"), "000");
    EXPECT_EQ(ResultCodeOf("0123456789920xyz"), "920");
    // Input too short, a non-digit or a blank among the three places each raise TReplyError
    // instead of giving partial text.
    for (const char* bad : {"", "RESULT", "RESULTCODE00", "RESULTCODE0a0", "RESULTCODE 00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ResultCodeOf(bad), TReplyError);
    }
}

TEST(TusinReply, TimesOfLineFive)
{
    // Both parsers skip the seven-character SVTIME= prefix. The slash form keeps its text as
    // given, and its value is the date plus the time of day.
    const TReplyTime slash = SlashTimeOf("SVTIME=2024/05/01 10:02:03");
    EXPECT_EQ(slash.text, "2024/05/01 10:02:03");
    EXPECT_DOUBLE_EQ(slash.value, dateOf(2024, 5, 1) + date::encodeTime(10, 2, 3));
    // The compact yyyymmddhhnnss form is rewritten into the slash layout for the text, and its
    // value is computed the same way.
    const TReplyTime compact = CompactTimeOf("SVTIME=20241231235958");
    EXPECT_EQ(compact.text, "2024/12/31 23:59:58");
    EXPECT_DOUBLE_EQ(compact.value, dateOf(2024, 12, 31) + date::encodeTime(23, 59, 58));
    // Up to the minute only: the seconds are zero.
    EXPECT_EQ(CompactTimeOf("SVTIME=202412312359").text, "2024/12/31 23:59:00");
    // Both parsers reject each of these: nothing after the prefix, month 13, non-digits, and a
    // line shorter than the prefix.
    for (const char* bad : {"SVTIME=", "SVTIME=2024/13/01 10:00:00", "SVTIME=garbled text here", "SV"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SlashTimeOf(bad), TReplyError);
        EXPECT_THROW(CompactTimeOf(bad), TReplyError);
    }
}

// ---- Server information --------------------------------------------------------------------------

struct AreaValues {
    std::string name;       // UTF-8
    // The defaults describe a complete area, so a test overrides only the fields it checks. The
    // all-zero receive time marks a row that was never received.
    std::string term = "5";
    std::string start = "2024/04/01 00:00:00";
    std::string end = "2025/03/31 00:00:00";
    std::string send = "2024/05/01 10:00:00";
    std::string password = "abc123";
    std::string version = "1200";
    std::string receive = "0000/00/00 00:00:00";
    std::string share = "2";
};

// Lines 6 on of a reply in the service's layout, with prefixes of the widths the positions need.
std::vector<std::string> replyLines(const std::map<int, AreaValues>& areas, bool cloud)
{
    // Three relay lines come first, so the first [AREA] sits at index 3 and its NAME line at index
    // 4.
    std::vector<std::string> lines = {"FTPHST=relay.example", "FTPPWD=relaypw", "FTPEND"};
    // All ten areas are always written. An area missing from the map gets every field empty, its
    // name included, and the parser must skip it.
    for (int n = 1; n <= 10; ++n) {
        const auto it = areas.find(n);
        const AreaValues v = it == areas.end() ? AreaValues{"", "", "", "", "", "", "", "", ""} : it->second;
        lines.push_back("[AREA]");
        // The name travels as Base64 of its CP932 bytes, the form the parser decodes back to
        // UTF-8.
        lines.push_back("NAME_____=" + TxPzConv::Base64Encode(cp932::fromUtf8(v.name)));
        lines.push_back("TERM_____=" + v.term);
        lines.push_back("START_____=" + v.start);
        lines.push_back("END_______=" + v.end);
        lines.push_back("SEND_____=" + v.send);
        lines.push_back("PASS_____=" + v.password);
        lines.push_back("VERSION____=" + v.version);
        lines.push_back("RECV_____=" + v.receive);
        // Only cloud replies carry the SHARE line, so each relay area has one line fewer and a
        // parser using the wrong layout would drift.
        if (cloud)
            lines.push_back("SHARE_______=" + v.share);
    }
    return lines;
}

class ServerInfoParse : public ::testing::Test {
protected:
    test::SavedGlobals globals;
    // Western dates by default; the era test turns the era display on itself.
    void SetUp() override { SysDef.WarekiDisp = 0; }
};

TEST_F(ServerInfoParse, FillsRelayValuesAndRows)
{
    AreaValues a;
    a.name = "ザルミ商事";
    TServerInfo info;
    // Area 3 lands in zero-based row 2. Kind 21 reads the cloud layout this reply was built with.
    ParseServerInfo(replyLines({{3, a}}, true), 21, false, info);
    EXPECT_EQ(info.RelayHost, "relay.example");
    EXPECT_EQ(info.RelayPassword, "relaypw");
    const TAreaRow& row = info.Table[2];
    EXPECT_EQ(row[acDataName], "ザルミ商事");
    EXPECT_EQ(row[acTermNo], "5");
    // Stored times are cut to the minute: 2024/04/01 00:00:00 is kept as 2024/04/01 00:00.
    EXPECT_EQ(row[acPeriodStart], "2024/04/01 00:00");
    EXPECT_EQ(row[acPeriodStartText], "2024/04/01 00:00");
    EXPECT_EQ(row[acPeriodEnd], "2025/03/31 00:00");
    EXPECT_EQ(row[acSendTime], "2024/05/01 10:00");
    EXPECT_EQ(row[acSendTimeText], "2024/05/01 10:00");
    // The full send time keeps the seconds that the row columns drop.
    EXPECT_EQ(info.SendTimeFull[2], "2024/05/01 10:00:00");
    EXPECT_EQ(row[acSendPassword], "abc123");
    EXPECT_EQ(row[acDataVersion], "1200");
    EXPECT_EQ(row[acShareState], "2");
    // A cloud-share row never received: stored, shown as "-".
    EXPECT_EQ(row[acReceiveTime], "0000/00/00 00:00");
    EXPECT_EQ(row[acReceiveTimeText], "-");
    // Areas sent without a name leave their rows' names empty.
    for (int r : {0, 1, 3, 9})
        EXPECT_EQ(info.Table[r][acDataName], "") << r;
}

TEST_F(ServerInfoParse, EraDisplayShowsEraDates)
{
    SysDef.WarekiDisp = 1;
    AreaValues a;
    a.name = "ザルミ商事";
    a.receive = "2024/06/02 08:30:00";
    TServerInfo info;
    // Area 1 goes into row 0, read as relay kind 2 with no SHARE lines.
    ParseServerInfo(replyLines({{1, a}}, false), 2, true, info);
    const TAreaRow& row = info.Table[0];
    const std::string start = uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, dateOf(2024, 4, 1));
    // Guards the test itself: if the era format matched the western text, the checks below could
    // not tell the two displays apart.
    ASSERT_NE(start, "2024/04/01");
    // The stored columns stay western; only the Text columns follow the era setting.
    EXPECT_EQ(row[acPeriodStart], "2024/04/01 00:00");
    EXPECT_EQ(row[acPeriodStartText], start);
    EXPECT_EQ(row[acPeriodEndText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, dateOf(2025, 3, 31)));
    EXPECT_EQ(row[acSendTimeText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, dateOf(2024, 5, 1)) + " 10:00");
    EXPECT_EQ(row[acReceiveTime], "2024/06/02 08:30");
    EXPECT_EQ(row[acReceiveTimeText], uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, dateOf(2024, 6, 2)) + " 08:30");
    // The relay list has no share state and no send time with seconds.
    EXPECT_EQ(row[acShareState], "");
    EXPECT_EQ(info.SendTimeFull[0], "");
}

TEST_F(ServerInfoParse, ReceiveTimeRules)
{
    struct Case { int kind; const char* send; const char* receive; const char* time; const char* text; };
    // The reply layout for each case follows IsCloudKind. A relay receive time one second after
    // the send time is stored, cut to the minute. An equal, earlier or all-zero receive time
    // leaves the preset value and shows '-'.
    const Case cases[] = {
        // relay rows: stored only when the receive time sorts after the send time
        {1, "2024/05/01 10:00:00", "2024/05/01 10:00:01", "2024/05/01 10:00", "2024/05/01 10:00"},
        {1, "2024/05/01 10:00:00", "2024/05/01 10:00:00", "KEPT", "-"},
        {2, "2024/05/01 10:00:00", "2024/04/30 23:00:00", "KEPT", "-"},
        {2, "2024/05/01 10:00:00", "0000/00/00 00:00:00", "KEPT", "-"},
        // cloud rows: always stored; year "0000" shows "-"
        {21, "2024/05/01 10:00:00", "2024/04/30 23:00:00", "2024/04/30 23:00", "2024/04/30 23:00"},
        {20, "2024/05/01 10:00:00", "0000/00/00 00:00:00", "0000/00/00 00:00", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.send << " " << c.receive);
        AreaValues a;
        a.name = "X";
        a.send = c.send;
        a.receive = c.receive;
        TServerInfo info;
        // Row 4 is area 5. It is preset so each case can show whether the parser wrote the receive
        // time or left it alone.
        info.Table[4][acReceiveTime] = "KEPT";
        ParseServerInfo(replyLines({{5, a}}, IsCloudKind(c.kind)), c.kind, false, info);
        EXPECT_EQ(info.Table[4][acReceiveTime], c.time);
        EXPECT_EQ(info.Table[4][acReceiveTimeText], c.text);
    }
}

TEST_F(ServerInfoParse, EmptyNameKeepsTheRowAndTheNextRowIsReadFromItsLine)
{
    AreaValues next;
    next.name = "次の会社";
    next.term = "7";
    TServerInfo info;
    TAreaRow old;
    // Every column of row 3 gets its own marker, so a touch to any column would show.
    for (int c = 0; c < AreaColumnCount; ++c)
        old[c] = "old" + std::to_string(c);
    info.Table[3] = old;
    info.SendTimeFull[3] = "old full";
    for (bool cloud : {false, true}) {
        SCOPED_TRACE(cloud);
        // Each pass parses into a fresh copy, so the relay pass leaves nothing behind for the
        // cloud pass.
        TServerInfo parsed = info;
        // Only area 5 is given, so area 4 (row 3) arrives with an empty name.
        ParseServerInfo(replyLines({{5, next}}, cloud), cloud ? 21 : 1, false, parsed);
        // The empty-name row keeps every old column and its full send time; only its name is
        // cleared.
        TAreaRow expected = old;
        expected[acDataName] = "";
        EXPECT_EQ(parsed.Table[3], expected);
        EXPECT_EQ(parsed.SendTimeFull[3], "old full");
        // Area 5 is still read from its own lines after the skipped area, down to its default
        // version 1200.
        EXPECT_EQ(parsed.Table[4][acDataName], "次の会社");
        EXPECT_EQ(parsed.Table[4][acTermNo], "7");
        EXPECT_EQ(parsed.Table[4][acDataVersion], "1200");
    }
}

TEST_F(ServerInfoParse, BadNameBytesBecomeBlanks)
{
    // A lead byte without its trail byte, a pair CP932 has no character for, a lead byte at the end.
    const std::string bytes = std::string("AB\x82\x20", 4) + "C" + std::string("\x85\x40", 2) + "D\x88";
    // The reply starts with all ten areas empty; only the first area's name is replaced.
    std::vector<std::string> lines = replyLines({}, false);
    // Index 3 is the first [AREA] line, so index 4 is its NAME line.
    lines[3 + 1] = "NAME_____=" + TxPzConv::Base64Encode(bytes);
    TServerInfo info;
    ParseServerInfo(lines, 1, false, info);
    // Nine input bytes give nine characters: each undecodable position ends as a blank, and the
    // letters around them survive.
    EXPECT_EQ(info.Table[0][acDataName], "AB  C  D ");
}

TEST_F(ServerInfoParse, CutShortOrUnreadableDateThrows)
{
    AreaValues a;
    a.name = "X";
    std::vector<std::string> lines = replyLines({{1, a}}, true);
    // Dropping the last line removes area 10's SHARE line, so the cloud parse runs out of lines.
    lines.pop_back();
    TServerInfo info;
    EXPECT_THROW(ParseServerInfo(lines, 21, false, info), TReplyError);
    // A start that is not a date also fails in the relay layout.
    a.start = "garbled";
    EXPECT_THROW(ParseServerInfo(replyLines({{1, a}}, false), 1, true, info), TReplyError);
}

// ---- Messages ------------------------------------------------------------------------------------

TEST(TusinMessages, EveryRowOfTheFailureTable)
{
    using U = TRequestUse;
    using F = TRequestFailure;
    // Every message opens with kFw and CR LF and closes with CR LF and a blank. This connection
    // text is shared by several rows below.
    const std::string noConnection = kFw + "\r\nサーバーに接続出来ません。\r\n ";
    struct Case { U use; F failure; const char* code; std::string text; };
    // For ServerInfo and Delete, connection and other failures give the same text. Code 920 gets
    // the check-the-ID text only for ServerInfo and CloudShareFlag; elsewhere it is a plain server
    // error with the code in brackets. A CloudShareFlag connection failure and F::None with code
    // 000 give empty text.
    const Case cases[] = {
        {U::ServerInfo, F::Connection, "", noConnection},
        {U::ServerInfo, F::Other, "", noConnection},
        {U::ServerInfo, F::Code, "920", kFw + "\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "},
        {U::ServerInfo, F::Code, "999", kFw + "\r\nサーバーエラー(999)\r\n "},
        {U::CloudShareFlag, F::Code, "920", kFw + "\r\nサーバーに接続出来ません、通信IDを確認して下さい。\r\n "},
        {U::CloudShareFlag, F::Code, "555", kFw + "\r\nサーバーエラー(555)\r\n "},
        {U::CloudShareFlag, F::Connection, "", ""},
        {U::CloudStartCheck, F::Connection, "", kFw + "\r\nサーバーに接続出来ません。(完了処理)\r\n "},
        {U::CloudStartCheck, F::Code, "123", kFw + "\r\n完了処理サーバーエラー(123)\r\n "},
        {U::CloudStartCheck, F::Other, "", kFw + "\r\n受信完了処理エラー\r\n "},
        {U::SendStart, F::Connection, "", kFw + "\r\nサーバーに接続出来ません。(送信開始処理)\r\n "},
        {U::SendStart, F::Code, "920", kFw + "\r\n送信開始処理サーバーエラー(920)\r\n "},
        {U::SendStart, F::Other, "", kFw + "\r\n送信開始処理エラー\r\n "},
        {U::ReceiveStart, F::Connection, "", kFw + "\r\nサーバーに接続出来ません。(受信開始処理)\r\n "},
        {U::ReceiveStart, F::Code, "901", kFw + "\r\n受信開始処理サーバーエラー(901)\r\n "},
        {U::ReceiveStart, F::Other, "", kFw + "\r\n受信開始処理エラー\r\n "},
        {U::SendComplete, F::Connection, "", kFw + "\r\nサーバーに接続出来ません。(完了処理)\r\n "},
        {U::SendComplete, F::Code, "920", kFw + "\r\nサーバーエラー(920)\r\n "},
        {U::SendComplete, F::Other, "", kFw + "\r\n送信エラー\r\n "},
        {U::ReceiveComplete, F::Connection, "", kFw + "\r\nサーバーに接続出来ません。(完了処理)\r\n "},
        {U::ReceiveComplete, F::Code, "100", kFw + "\r\n完了処理サーバーエラー(100)\r\n "},
        {U::ReceiveComplete, F::Other, "", kFw + "\r\n受信完了処理エラー\r\n "},
        {U::Delete, F::Connection, "", noConnection},
        {U::Delete, F::Other, "", noConnection},
        {U::Delete, F::Code, "920", kFw + "\r\nサーバーエラー(920)\r\n "},
        {U::ServerInfo, F::None, "000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.use) << "/" << int(c.failure) << "/" << c.code);
        EXPECT_EQ(RequestFailureText(c.use, c.failure, c.code), c.text);
    }
}

} // namespace
