#pragma once
// ZIP archives of one file for the cloud analysis upload: the file is stored under its bare name (no
// folder part, no folder entries), protected with the traditional PKWARE encryption that the service
// can open.
#include <string>

namespace zr::zip {

// True when the linked library can write traditionally encrypted entries.
bool traditionalEncryptionSupported();

// Writes `archive` (replacing one that exists) holding `source` under its base name, encrypted with
// `password` when it is not empty. 0 on success, else the library's error code (always above 0); a
// failure leaves no archive behind.
int createArchive(const std::string& archive, const std::string& source, const std::string& password);

} // namespace zr::zip
