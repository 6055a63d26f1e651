#pragma once
// Screen key values: one text per operator and screen in the system database (STYLECOLOR rows whose
// style name is "020-" and the screen key), so that a screen can show again what it showed last time.
#include "platform/fb/statement.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zr {

class TGamenKeyValue {
public:
    TGamenKeyValue();   // OpCode of the logged-on operator; a statement on the system database

    std::unique_ptr<fb::Statement> SQL;
    std::int32_t OpCode = 0;
    std::string KeyPrefix = "020-";
    std::string StyleName;   // the key of the current screen
    std::string Value;       // the last value saved

    // StyleName := KeyPrefix + ScreenKey, ASCII letters upper-cased, cut to 40 bytes without splitting a
    // double-byte character, blanks trimmed.
    void SetKeyName(const std::string& ScreenKey);
    void ClearValue() { Value.clear(); }
    // Restores the value saved for the screen; Value is left as given when nothing is stored. Errors
    // are reported (when the transaction was started here) and never reach the caller.
    void FukugenValue(const std::string& ScreenKey, std::string& OutValue);
    // Saves a value (trimmed, at most 1024 bytes) for the screen.
    void HozonValue(const std::string& ScreenKey, const std::string& NewValue);
};

} // namespace zr
