/*
 * Imports a code-system definition from a comma-separated Shift-JIS text file into a USERCODE row.
 * Each construction also repairs rows whose stored kinds disagree with their header.
 * ParseTaikeiFile converts the file to UTF-8, splits it into lines and files each line into one of
 * eight INIDAT line lists by its leading kind number. It takes NAME, DATATYPE, CODETYPE and the
 * product tag from kind-1 lines. ReadTaikeiFile checks that tag with CheckSeihinKubun before
 * UpDateRecored writes the row; both writes commit on success and roll back after reporting any
 * exception.
 */
#include "data/uAccCodeTaikeiIO.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "data/z5AppInfo.h"
#include "platform/cp932.h"
#include "platform/text.h"
#include "platform/uiservice.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zr {

namespace {

// The lines of a text as a string list reads them: CR LF, LF or CR ends a line; a final line end
// adds no empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // A CR directly followed by LF counts as one line end: "a\r\nb\n" gives {"a","b"},
            // while "\n\n" gives two empty lines.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The blob (0-based INIDAT index) a line of that kind goes to, -1 for none.
int blobOfKind(std::int32_t kind) {
    // Kinds 1 to 8 go to index kind-1, and sub-kinds join their parent: 21 and 22 go with kind 2
    // to index 1, 31 to 34 with kind 3 to index 2, and 71 with kind 7 to index 6.
    if (kind >= 1 && kind <= 8)
        return kind - 1;
    switch (kind) {
    case 21:
    case 22:
        return 1;
    case 31:
    case 32:
    case 33:
    case 34:
        return 2;
    case 71:
        return 6;
    default:
        return -1;
    }
}

} // namespace

TCodeTaikeiIO::TCodeTaikeiIO(fb::Database& DatabaseDEF, fb::Transaction& TransactionDEF)
    : SQL(DatabaseDEF, TransactionDEF), Query(DatabaseDEF, TransactionDEF) {
    // Every instance runs the repair first; it catches and reports its own errors, so a failed
    // repair does not stop construction.
    KubunSyufuku();
}

// Throws logic_error when no data module exists.
TCodeTaikeiIO::TCodeTaikeiIO()
    : TCodeTaikeiIO(DM ? DM->IBDatabaseDEF : throw std::logic_error("the data module has not been created"),
                    DM->IBTransactionDEF) {}

// Every line, the last included, ends with CR LF; an empty list yields an empty string, so an
// unused blob is written empty.
std::string TCodeTaikeiIO::BlobText(const std::vector<std::string>& Lines) {
    std::string text;
    for (const auto& line : Lines)
        text += line + "\r\n";
    return text;
}

TCodeTaikeiRec2 TCodeTaikeiIO::ParseTaikeiFile(const std::string& FileName) {
    TCodeTaikeiRec2 rec;
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("ファイル \"" + FileName + "\" を開けません。");
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("ファイル \"" + FileName + "\" を読み込めません。");
    std::string text;
    try {
        text = cp932::toUtf8(bytes.str());
    } catch (const cp932::ConversionError&) {
        throw std::runtime_error("ファイル \"" + FileName + "\" はShift-JISのテキストではありません。");
    }
    // Splitter is a member, so its separator is set here before each parse.
    Splitter.Separator = ',';
    for (const std::string& line : splitLines(text)) {
        Splitter.Execute(line);
        // A line whose first field is not an integer gets kind 0, which maps to no blob, and is
        // dropped.
        const std::int32_t kind = text::toInt32Def(Splitter.GetMoji(0), 0);
        const int blob = blobOfKind(kind);
        if (blob < 0)
            continue;
        rec.INIDAT[static_cast<std::size_t>(blob)].push_back(line);
        // If several kind-1 lines appear, the last one's fields win; the tag is taken only from a
        // line with at least six fields.
        if (kind == 1) {
            rec.NAME = Splitter.GetMoji(1);
            rec.DATATYPE = text::toInt32Def(Splitter.GetMoji(2), 0);
            rec.CODETYPE = text::toInt32Def(Splitter.GetMoji(3), 0);
            if (Splitter.Count >= 6)
                rec.SeihinKubun = Splitter.GetMoji(5);
        }
    }
    return rec;
}

// Open, read and conversion failures from ParseTaikeiFile propagate as runtime_error; a refused
// tag shows its message and answers false.
bool TCodeTaikeiIO::ReadTaikeiFile(const std::string& FileName, std::int32_t RecNo) {
    TCodeTaikeiRec2 rec = ParseTaikeiFile(FileName);
    rec.RECNO = RecNo;
    std::string message;
    if (CheckSeihinKubun(rec.SeihinKubun, message))
        return UpDateRecored(rec);
    ui().messageBox(MsgDlgType::Information, message, mbOK);
    return false;
}

bool TCodeTaikeiIO::UpDateRecored(const TCodeTaikeiRec2& Rec) {
    // A row lacking a name or either kind is not written, and no message is shown.
    if (Rec.NAME.empty() || Rec.DATATYPE == 0 || Rec.CODETYPE == 0)
        return false;
    fb::Transaction& tx = *Query.transaction();
    fb::TransactionScope scope(tx);
    try {
        Query.close();
        Query.setSql("UPDATE USERCODE SET NAME=:NAME,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,"
                     "INIDAT1=:INIDAT1,INIDAT2=:INIDAT2,INIDAT3=:INIDAT3,INIDAT4=:INIDAT4,INIDAT5=:INIDAT5,"
                     "INIDAT6=:INIDAT6,INIDAT7=:INIDAT7,INIDAT8=:INIDAT8 WHERE RECNO=:RECNO");
        Query.setString("NAME", Rec.NAME);
        Query.setInteger("DATATYPE", Rec.DATATYPE);
        Query.setInteger("CODETYPE", Rec.CODETYPE);
        // List i goes to column INIDAT(i+1), so index 0 fills INIDAT1.
        for (std::size_t i = 0; i < Rec.INIDAT.size(); ++i)
            Query.setString("INIDAT" + std::to_string(i + 1), BlobText(Rec.INIDAT[i]));
        Query.setInteger("RECNO", Rec.RECNO);
        Query.execute();
        Query.close();
        scope.commit();
        return true;
    } catch (const std::exception& e) {
        Query.close();
        uAccFunction::ReportError(e, "TCodeTaikeiIO.UpDateRecored", "コード体系の更新に失敗しました。", true);
        scope.rollback();
        return false;
    }
}

void TCodeTaikeiIO::KubunSyufuku() {
    fb::Transaction& tx = *Query.transaction();
    fb::TransactionScope scope(tx);
    try {
        struct Repair {
            std::int32_t recNo, dataType, codeType;
        };
        // Repairs are gathered first and applied through SQL only after the reading query is
        // closed.
        std::vector<Repair> repairs;
        Query.close();
        // Only rows stored with data type 1 and code type 1 are examined.
        Query.setSql("SELECT RECNO,INIDAT1 FROM USERCODE WHERE DATATYPE=1 AND CODETYPE=1");
        TMojiBunkatu header;
        for (Query.open(); !Query.eof(); Query.next()) {
            // The blob's lines joined with CR LF: the first line is the header.
            header.Execute(Query.field("INIDAT1").asString());
            const std::int32_t dataType = text::toInt32Def(header.GetMoji(2), 0);
            const std::int32_t codeType = text::toInt32Def(header.GetMoji(3), 0);
            // A row whose header gives data type 3 and code type 2 is rewritten with DATATYPE 3
            // and CODETYPE 2.
            if (dataType != 1)
                repairs.push_back({Query.field("RECNO").asInteger(), dataType, codeType});
        }
        Query.close();
        SQL.close();
        SQL.setSql("UPDATE USERCODE SET DATATYPE=:DATATYPE,CODETYPE=:CODETYPE WHERE RECNO=:RECNO");
        for (const Repair& r : repairs) {
            SQL.setInteger("DATATYPE", r.dataType);
            SQL.setInteger("CODETYPE", r.codeType);
            SQL.setInteger("RECNO", r.recNo);
            SQL.execute();
        }
        SQL.close();
        scope.commit();
    } catch (const std::exception& e) {
        Query.close();
        SQL.close();
        uAccFunction::ReportError(e, "TCodeTaikeiIO.KubunSyufuku", "コード体系の区分修復に失敗しました。", true);
        scope.rollback();
    }
}

bool TCodeTaikeiIO::CheckSeihinKubun(const std::string& Tag, std::string& Message) const {
    Message.clear();
    // A file's tag must equal the OEM name followed by VerTest.
    const std::string expected = z5AppInfo::AppInfo.OEM + z5AppInfo::AppInfo.VerTest;
    bool passes = false;
    // OemKind 0 also accepts an untagged file, 1 and 2 require the exact tag, and any other value
    // refuses with Message left empty.
    switch (OemKind) {
    case 0:
        passes = Tag.empty() || Tag == expected;
        break;
    case 1:
    case 2:
        passes = Tag == expected;
        break;
    default:
        return false;
    }
    if (!passes)
        Message = "このプログラムでは、該当のデータ（製品区分）を処理することが出来ません。" +
                  z5AppInfo::AppInfo.ZaimuAppTitle + "以外で作成されたデータの可能性があります。";
    return passes;
}

} // namespace zr
