// The request API's rules without a connection: request lines, reply positions, messages.
#include "comm/TusinRequestRules.h"

#include "comm/xPzConv.h"
#include "data/uAccFunction.h"
#include "data/uAccFunction2.h"
#include "platform/cp932.h"
#include "platform/text.h"

#include <cstdio>

namespace zr::tusin {

namespace {

constexpr std::string_view FullWidthBlank = "\xE3\x80\x80";

// Characters n (from 1) to the end; "" when the text is shorter.
std::string from(std::string_view s, std::size_t n)
{
    // n counts from 1 and substr stops at the end, so from("Result:abc", 8) gives "abc"; a start
    // past the end gives "" rather than throwing.
    return n - 1 < s.size() ? std::string(s.substr(n - 1)) : std::string();
}

// Up to `count` characters from character n (from 1).
std::string mid(std::string_view s, std::size_t n, std::size_t count)
{
    // The count is cut at the end of the text: mid("abcd", 3, 5) gives "cd".
    return n - 1 < s.size() ? std::string(s.substr(n - 1, count)) : std::string();
}

int number(std::string_view digits, std::string_view what)
{
    // The digit check comes first, so every character below maps to 0 to 9; "07" accumulates 0,
    // then 0*10+7 = 7.
    if (!text::allDigits(digits))
        throw TReplyError("no number in " + std::string(what) + ": \"" + std::string(digits) + "\"");
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

std::string trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    // The unsigned cast lets bytes above 0x7F count as text; every byte up to the space, control
    // bytes and CR LF included, is stripped from both ends.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// "YYYY/MM/DD hh:mm" of a raw "YYYY?MM?DD?hh:mm…" text, by position.
std::string minuteForm(std::string_view raw)
{
    // The separators at characters 5, 8 and 11 are not checked, only replaced: "2021-04-01
    // 09:30:00" gives "2021/04/01 09:30".
    return mid(raw, 1, 4) + "/" + mid(raw, 6, 2) + "/" + mid(raw, 9, 2) + " " + mid(raw, 12, 5);
}

TDate dateOfColumn(std::string_view yyyymmdd)
{
    const int y = number(mid(yyyymmdd, 1, 4), "the year");
    const int m = number(mid(yyyymmdd, 6, 2), "the month");
    const int d = number(mid(yyyymmdd, 9, 2), "the day");
    TDate serial = 0;
    // The numbers are read before the slashes are checked, so a non-digit throws first; tryEncode
    // turns down days that do not exist, such as month 13.
    if (mid(yyyymmdd, 5, 1) != "/" || mid(yyyymmdd, 8, 1) != "/" || !date::tryEncode(y, m, d, serial))
        throw TReplyError("no date: \"" + std::string(yyyymmdd) + "\"");
    return serial;
}

TReplyTime timeOf(const std::string (&parts)[6])
{
    TReplyTime t;
    // The text is built before any check, so the error below shows the parts as they were read.
    t.text = parts[0] + "/" + parts[1] + "/" + parts[2] + " " + parts[3] + ":" + parts[4] + ":" + parts[5];
    const int y = number(parts[0], "the year"), mo = number(parts[1], "the month"), d = number(parts[2], "the day");
    const int h = number(parts[3], "the hour"), mi = number(parts[4], "the minute"), s = number(parts[5], "the second");
    TDate day = 0;
    // The year must have four digits; month and day go through tryEncode, while hour, minute and
    // second get upper bounds only, since number() never yields a negative value.
    if (parts[0].size() != 4 || !date::tryEncode(y, mo, d, day) || h > 23 || mi > 59 || s > 59)
        throw TReplyError("no time: \"" + t.text + "\"");
    t.value = day + date::encodeTime(h, mi, s);
    return t;
}

// Decoded name bytes as text; a byte pair CP932 has no character for becomes a blank, like a broken one.
std::string nameText(std::string_view bytes)
{
    // The whole corrected text is converted in one go; only a ConversionError leads to the
    // character-by-character pass below.
    const std::string fixed = uAccFunction::CorrectSJISStr(bytes);
    try {
        return cp932::toUtf8(fixed);
    } catch (const cp932::ConversionError&) {
    }
    std::string out;
    for (std::size_t i = 0; i < fixed.size();) {
        // A lead byte takes its next byte with it; a lead byte at the very end is converted alone.
        const std::size_t n = cp932::isLeadByte(static_cast<unsigned char>(fixed[i])) && i + 1 < fixed.size() ? 2 : 1;
        try {
            out += cp932::toUtf8(std::string_view(fixed).substr(i, n));
        } catch (const cp932::ConversionError&) {
            // A pair that cannot be converted becomes two blanks and a single byte one blank, so
            // the name keeps its byte count.
            out += std::string(n, ' ');
        }
        i += n;
    }
    return out;
}

} // namespace

int ResultLineOf(int code)
{
    switch (code) {
    case rcSendCashBook:
    case rcSendRelay:
    case rcSendCloud:
    case rcReceiveRelay:
    case rcCloudStart:
        return 6;
    default:
        return 5;
    }
}

bool IsCloudKind(int syoriType) { return syoriType >= FirstCloudKind; }

std::string EscapeParam(std::string_view text)
{
    std::string out;
    // Only "+" and "=" are escaped; the other Base64 characters (letters, digits, "/") need no
    // escaping.
    for (char c : text) {
        if (c == '+')
            out += "%2b";
        else if (c == '=')
            out += "%3d";
        else
            out += c;
    }
    return out;
}

std::string PercentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // The unsigned value keeps bytes above 0x7F from going negative: byte 0xE3 gives "%E3" and
        // a space gives "%20".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string AreaParam(int area)
{
    // Area 3 gives "03" and keeps both characters; area 10 gives "010" and keeps "10".
    const std::string s = "0" + std::to_string(area);
    return s.substr(s.size() - 2);
}

std::string PeriodParam(TDate serial)
{
    date::YMD d;
    try {
        // Any failure of decode becomes std::invalid_argument, the single exception the header
        // names.
        d = date::decode(serial);
    } catch (const std::exception&) {
        throw std::invalid_argument("no period date");
    }
    char buf[16];
    // Year, month and day with zero padding, then "0000": year 2023, month 4, day 1 gives
    // "202304010000".
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return std::string(buf) + "0000";
}

std::string VersionParam(int major, int minor)
{
    char buf[32];
    // The precision pads each number to two digits: 5 and 3 give "0503".
    std::snprintf(buf, sizeof buf, "%2.2d%2.2d", major, minor);
    return buf;
}

std::string NameParam(std::string_view name)
{
    // UTF-8 to CP932, broken pairs corrected, Base64, then "+" and "=" escaped, since Base64
    // output can hold both.
    return EscapeParam(TxPzConv::Base64Encode(uAccFunction::CorrectSJISStr(cp932::fromUtf8(name))));
}

TServerInfoChoice ChooseServerInfoRequest(const TRequestContext& ctx)
{
    const int kind = ctx.SyoriType;
    const bool relayOrCloud = kind == 1 || kind == 2 || kind == 20 || kind == 21 || kind == 22 || kind == 25 ||
                              kind == 26;
    TServerInfoChoice choice;
    // Operation kinds outside the list send 1720 with the cash-book ID and sTRKubn "2".
    if (!relayOrCloud) {
        choice.code = rcServerInfo;
        choice.holder = ctx.TusinHolder;
        choice.trKubn = "2";
        return choice;
    }
    choice.holder = ctx.WebHolder;
    // Variants 1 and 2 send sTRKubn "10" and never 1724; other variants send no sTRKubn, and a
    // cloud kind sends 1724 only for an automatic call, so kind 21 with AutoCall gives 1724.
    if (ctx.OemKind == 1 || ctx.OemKind == 2) {
        choice.code = IsCloudKind(kind) ? rcServerInfoCloud : rcServerInfo;
        choice.trKubn = "10";
    } else if (!IsCloudKind(kind)) {
        choice.code = rcServerInfo;
    } else {
        choice.code = ctx.AutoCall ? rcServerInfoAuto : rcServerInfoCloud;
    }
    return choice;
}

std::string RequestLine(int code, std::string_view installId, const TParams& params)
{
    // Only the installation ID is encoded here; parameter values are appended exactly as the
    // caller gives them.
    std::string line = "GET /request.php?Scode=" + std::to_string(code) + "&sSno=" + PercentEncode(installId);
    for (const auto& [name, value] : params)
        line += "&" + name + "=" + value;
    return line + " HTTP/1.0";
}

std::string RequestText(std::string_view requestLine, std::string_view host)
{
    std::string text(requestLine);
    text += "\r\nHost: ";
    text += host;
    // After the Connection line, the empty line ends the header block and one more CR LF follows
    // it.
    text += "\r\nUser-Agent: Torveli\r\nConnection: Close\r\n\r\n\r\n";
    return text;
}

std::string ResultCodeOf(std::string_view line)
{
    if (line.size() < 13)
        throw TReplyError("result line too short: \"" + std::string(line) + "\"");
    // Offset 10 is character 11, and the length check above makes sure all three characters are
    // there.
    const std::string code(line.substr(10, 3));
    if (!text::allDigits(code))
        throw TReplyError("no result code: \"" + std::string(line) + "\"");
    return code;
}

TReplyTime SlashTimeOf(std::string_view line5)
{
    const std::string t = from(line5, 8);
    const std::string parts[6] = {mid(t, 1, 4), mid(t, 6, 2), mid(t, 9, 2), mid(t, 12, 2), mid(t, 15, 2), mid(t, 18, 2)};
    return timeOf(parts);
}

TReplyTime CompactTimeOf(std::string_view line5)
{
    const std::string t = from(line5, 8);
    // The seconds are optional: the relay receive reads only up to the minute.
    const std::string seconds = t.size() >= 14 ? mid(t, 13, 2) : std::string("00");
    // Fixed positions with no separators: "20230401090507" gives 2023, 04, 01, 09, 05, 07.
    const std::string parts[6] = {mid(t, 1, 4), mid(t, 5, 2), mid(t, 7, 2), mid(t, 9, 2), mid(t, 11, 2), seconds};
    return timeOf(parts);
}

std::string DisplayTime(std::string_view text, bool warekiDisp, bool withTime)
{
    // Without era display the layout of the text is never checked.
    if (!warekiDisp)
        return std::string(text);
    // dateOfColumn throws TReplyError for a text that is not YYYY/MM/DD, and that error leaves
    // ParseServerInfo.
    std::string shown = uAccFunction2::FormatWarekiSlash("yy/mm/dd", 2, dateOfColumn(text));
    if (withTime)
        shown += " " + mid(text, 12, 5);
    return shown;
}

void ParseServerInfo(const std::vector<std::string>& lines, int syoriType, bool warekiDisp, TServerInfo& info)
{
    const bool cloud = IsCloudKind(syoriType);
    // Each row takes 9 lines, or 10 for a cloud kind because of its share line; the first three
    // lines come before the rows, so a cloud reply needs 103 lines and any other 93.
    const std::size_t block = cloud ? 10 : 9;
    const std::size_t needed = 3 + AreaRowCount * block;
    if (lines.size() < needed)
        throw TReplyError("server information cut short: " + std::to_string(lines.size() + 5) + " lines");
    info.RelayHost = from(lines[0], 8);
    info.RelayPassword = from(lines[1], 8);
    for (int r = 0; r < AreaRowCount; ++r) {
        // Row r starts at index 3 + r*block; its first line is not read.
        const std::string* l = &lines[3 + r * block];   // l[0] is line A
        TAreaRow& row = info.Table[r];
        row[acDataName] = nameText(TxPzConv::Base64Decode(from(l[1], 11)));
        // A blank name ends the row here, so its other columns and its full send time keep the
        // values info already held.
        if (trimmed(row[acDataName]).empty())
            continue;
        row[acTermNo] = from(l[2], 11);
        row[acPeriodStart] = minuteForm(from(l[3], 12));
        row[acPeriodStartText] = DisplayTime(row[acPeriodStart], warekiDisp, false);
        row[acPeriodEnd] = minuteForm(from(l[4], 12));
        row[acPeriodEndText] = DisplayTime(row[acPeriodEnd], warekiDisp, false);
        const std::string sendRaw = from(l[5], 11);
        if (cloud)
            info.SendTimeFull[r] = mid(sendRaw, 1, 4) + "/" + mid(sendRaw, 6, 2) + "/" + mid(sendRaw, 9, 2) + " " +
                                   mid(sendRaw, 12, 8);
        row[acSendTime] = minuteForm(sendRaw);
        row[acSendTimeText] = DisplayTime(row[acSendTime], warekiDisp, true);
        row[acSendPassword] = from(l[6], 11);
        row[acDataVersion] = from(l[7], 13);
        const std::string receiveRaw = from(l[8], 11);
        // For a cloud kind the receive time is always taken; for any other kind only when it sorts
        // after the send time, and both texts have the same fixed layout, so the string comparison
        // follows the time order.
        if (cloud || sendRaw < receiveRaw) {
            row[acReceiveTime] = minuteForm(receiveRaw);
            row[acReceiveTimeText] =
                mid(row[acReceiveTime], 1, 4) == "0000" ? "-" : DisplayTime(row[acReceiveTime], warekiDisp, true);
        } else {
            // This branch does not touch acReceiveTime, so the column keeps its earlier value.
            row[acReceiveTimeText] = "-";
        }
        if (cloud)
            row[acShareState] = from(l[9], 14);
    }
}

std::string Framed(std::string_view text)
{
    std::string out(FullWidthBlank);
    out += "\r\n";
    out += text;
    out += "\r\n ";
    return out;
}

std::string RequestFailureText(TRequestUse use, TRequestFailure failure, std::string_view code)
{
    // No failure gives "", which means no message.
    if (failure == TRequestFailure::None)
        return {};
    const std::string c(code);
    const std::string noConnection = "サーバーに接続出来ません。";
    const std::string serverError = "サーバーエラー(" + c + ")";
    // Connection failure, result code, other failure, in the table's order.
    struct Texts { std::string connection, code, other; };
    Texts t;
    switch (use) {
    case TRequestUse::ServerInfo:
    case TRequestUse::CloudShareFlag:
        // For these two uses only a result code gets a text; code "920" gets its own text.
        if (failure == TRequestFailure::Code)
            return Framed(c == "920" ? "サーバーに接続出来ません、通信IDを確認して下さい。" : serverError);
        // The flag request lets a failed exchange reach its caller.
        return use == TRequestUse::ServerInfo ? Framed(noConnection) : std::string();
    case TRequestUse::CloudStartCheck:
        t = {noConnection + "(完了処理)", "完了処理" + serverError, "受信完了処理エラー"};
        break;
    case TRequestUse::SendStart:
        t = {noConnection + "(送信開始処理)", "送信開始処理" + serverError, "送信開始処理エラー"};
        break;
    case TRequestUse::ReceiveStart:
        t = {noConnection + "(受信開始処理)", "受信開始処理" + serverError, "受信開始処理エラー"};
        break;
    case TRequestUse::SendComplete:
        t = {noConnection + "(完了処理)", serverError, "送信エラー"};
        break;
    case TRequestUse::ReceiveComplete:
        t = {noConnection + "(完了処理)", "完了処理" + serverError, "受信完了処理エラー"};
        break;
    case TRequestUse::Delete:
        // A delete that fails for another reason shows the no-connection text again.
        t = {noConnection, serverError, noConnection};
        break;
    }
    switch (failure) {
    case TRequestFailure::Connection: return Framed(t.connection);
    case TRequestFailure::Code: return Framed(t.code);
    // Only Other reaches the default, because None returned at the top.
    default: return Framed(t.other);
    }
}

} // namespace zr::tusin
