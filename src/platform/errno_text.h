#pragma once
// The reason of a failed file or folder operation in the product's Japanese words, for the messages an
// operator reads; the C library's own texts are English whatever the session's language.
#include <string>
#include <system_error>

namespace zr {

// The reason for an errno value ("アクセスが拒否されました。" for EACCES); a value without words of its
// own reads "エラー番号 N".
std::string ErrnoText(int error);
// The same for an error code of the system or generic category; any other category keeps its message.
std::string ErrorCodeText(const std::error_code& ec);

} // namespace zr
