#include "data/uGamenKeyValue.h"

#include "data/uAccDM.h"
#include "data/uAccFunction.h"
#include "data/uAccIBError.h"
#include "platform/text.h"

namespace zr {

namespace {

// Runs body in the statement's transaction (started when inactive, committed at the end). An error is
// reported only when the transaction was started here; either way it stops here.
template <class Body>
void guarded(fb::Statement& sql, const char* tag, const char* message, Body body) {
    fb::Transaction& t = *sql.transaction();
    const bool startedHere = !t.active();
    try {
        if (startedHere)
            t.start();
        body(sql);
        if (startedHere)
            t.commit();
    } catch (const std::exception& e) {
        sql.close();
        if (startedHere) {
            uAccFunction::ReportError(e, tag, message, true);
            try {
                if (t.active())
                    t.commit();
            } catch (const std::exception&) {
                try {
                    t.rollback();
                } catch (const std::exception&) {
                }
            }
        }
    }
}

} // namespace

TGamenKeyValue::TGamenKeyValue() : OpCode(SysDef.OpCode) {
    if (DM)
        SQL = std::make_unique<fb::Statement>(DM->IBDatabaseDEF, DM->IBTransactionDEF);
}

void TGamenKeyValue::SetKeyName(const std::string& ScreenKey) {
    const std::string name = text::upperAscii(KeyPrefix + ScreenKey);
    StyleName = text::trim(uAccFunction::LeftFixStr(name, 40));
}

void TGamenKeyValue::FukugenValue(const std::string& ScreenKey, std::string& OutValue) {
    ClearValue();
    if (OpCode == 0 || ScreenKey.empty() || !SQL)
        return;
    SetKeyName(ScreenKey);
    guarded(*SQL, "TGamenValue.FukugenValue", "前回の画面値の取得に失敗しました。", [&](fb::Statement& q) {
        q.setSql("SELECT SSTR FROM STYLECOLOR WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        q.setInteger("OPCODE", OpCode);
        q.setString("STYLENAME", StyleName);
        for (q.open(); !q.eof(); q.next())
            OutValue = q.field("SSTR").asString();
        q.close();
    });
}

void TGamenKeyValue::HozonValue(const std::string& ScreenKey, const std::string& NewValue) {
    if (OpCode == 0 || ScreenKey.empty() || !SQL)
        return;
    SetKeyName(ScreenKey);
    Value = uAccFunction::TrimZenkaku(NewValue);
    std::size_t bytes = 0;
    for (const auto& c : uAccFunction::SjisChars(Value))
        bytes += static_cast<std::size_t>(c.width);
    if (bytes > 1024)
        Value = text::trim(uAccFunction::LeftFixStr(Value, 1024));
    guarded(*SQL, "TGamenValue.HozonValue", "画面値の保存に失敗しました。", [&](fb::Statement& q) {
        TDM::PutStyleColorRow(q, OpCode, StyleName, Value);
    });
}

} // namespace zr
