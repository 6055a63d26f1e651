#pragma once
// Statements bound to the data module's connections, and the data set's typed settings store (ACCREG)
// and binary settings store (ACCREG_BLOB_BINARY).
//
// Transactions: every store routine starts the data-set connection's default transaction only when it
// is not active and commits only what it started; on an error it rolls back what it started and passes
// the error on to its caller unreported.
#include "data/uAccRegValue.h"
#include "data/uAccSettings.h"
#include "platform/fb/statement.h"

#include <memory>
#include <string>

namespace zr::uAccFunction {

// A statement with an empty text: "ACCDEF" (exactly) binds it to the system database and its default
// transaction, any other name to the data set's database, with the snapshot transaction when Snapshot
// is set. Nothing when the data module is missing.
std::unique_ptr<fb::Statement> CreateAccQuery(const std::string& Name, bool Snapshot);
std::unique_ptr<fb::Statement> CreateAccSQL(const std::string& Name, bool Snapshot);

// Reads a setting, creating it with Default when it is missing; an empty stored text reads as " ".
void GetAccReg(const std::string& Group, const std::string& Code, const std::string& TypeWord, TAccValue& Value,
               const std::string& Default);
// Stores a setting; an existing row keeps its type word.
void PutAccReg(const std::string& Group, const std::string& Code, const std::string& TypeWord,
               const TAccValue& Value);
void DeleteAccReg(const std::string& Group, const std::string& Code);
// The same for a declared setting (uAccSettings.h): its group, key, type word and default.
void GetAccReg(const TTypedSetting& Setting, TAccValue& Value);
void PutAccReg(const TTypedSetting& Setting, const TAccValue& Value);
void DeleteAccReg(const TTypedSetting& Setting);

// Kind words of the binary store.
inline constexpr const char* kBlobImage = "画像";
inline constexpr const char* kBlobBmp = "BMP";
inline constexpr const char* kBlobJpg = "JPG";
inline constexpr const char* kBlobMemo = "メモ";

// An image comes back as the path of a new temporary file "accreg-<yyyymmddhhnnss>[-n].<bmp|jpg>" in
// the temporary folder (the caller's to delete); a memo as its text, each line ended by CR LF. A
// missing row or an unknown stored kind leaves Value as it was. Kind is not consulted.
void GetAccRegBlob(const std::string& Group, const std::string& Key, const std::string& Kind, TAccValue& Value);
// Stores an image file (Value is its path) or a memo (Value is the text); other kinds store no value.
void PutAccRegBlob(const std::string& Group, const std::string& Key, const std::string& Kind,
                   const TAccValue& Value);

} // namespace zr::uAccFunction
