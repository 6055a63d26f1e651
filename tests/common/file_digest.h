#pragma once
// A file's SHA-256 in hex, for the checks that a file was left byte for byte as it was; empty when the
// file cannot be read, so a missing file never matches an empty one.
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <string>

namespace zr::test {

inline std::string fileSha256(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace zr::test
