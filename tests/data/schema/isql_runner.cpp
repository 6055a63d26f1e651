/*
 * Runs isql-fb as a child process for the schema tests. runIsql writes the UTF-8 script into a
 * temporary file as CP932, starts isql-fb with the environment from engineEnvironment, and
 * converts both output streams back to UTF-8. createFromSchema and queryLines each build a script
 * and pass it to runIsql.
 */
#include "isql_runner.h"
#include "common/build_dirs.h"

#include "platform/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zr::test {

std::string sourcePath(const std::string& relative) {
    return ZR_SOURCE_DIR + "/" + relative;
}

QProcessEnvironment engineEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = env.value("FIREBIRD");
    // A FIREBIRD root counts only when firebird.conf is in it. Otherwise both variables are
    // dropped so the installed engine's defaults apply.
    if (!root.isEmpty() && QFileInfo::exists(root + "/firebird.conf")) {
        const QString lock = env.value("FIREBIRD_LOCK", root + "/lock");
        QDir().mkpath(lock);
        env.insert("FIREBIRD_LOCK", lock);
    } else {
        env.remove("FIREBIRD");
        env.remove("FIREBIRD_LOCK");
    }
    env.insert("ISC_USER", "CORVEL");
    env.insert("ISC_PASSWORD", "tamrox");
    return env;
}

IsqlResult runIsql(const std::string& utf8Script, const std::string& database) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder for the isql script");
    const QString script = dir.filePath("script.sql");
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the isql script");
        const std::string bytes = cp932::fromUtf8(utf8Script);
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // -ch SJIS_0208 makes isql read the CP932 bytes in that character set. With no database
    // argument, the script itself must create or attach one.
    QStringList args{"-q", "-ch", "SJIS_0208", "-i", script};
    if (!database.empty()) args << QString::fromStdString(database);
    QProcess p;
    p.setProcessEnvironment(engineEnvironment());
    p.start("isql-fb", args);
    // waitForFinished takes milliseconds, so this waits at most two minutes; a hung isql throws
    // instead of blocking the run.
    if (!p.waitForFinished(120000)) throw std::runtime_error("isql-fb did not finish");
    IsqlResult r;
    r.exitCode = p.exitCode();
    r.out = cp932::toUtf8(p.readAllStandardOutput().toStdString());
    r.err = cp932::toUtf8(p.readAllStandardError().toStdString());
    return r;
}

IsqlResult createFromSchema(const std::string& database, const std::string& schemaFile) {
    std::ifstream in(sourcePath("schema/" + schemaFile), std::ios::binary);
    if (!in) throw std::runtime_error("missing schema script " + schemaFile);
    std::stringstream text;
    text << in.rdbuf();
    // No database argument is passed, so the CREATE DATABASE runs first and the schema text then
    // runs attached to the new file.
    return runIsql("CREATE DATABASE '" + database + "' DEFAULT CHARACTER SET SJIS_0208;\n" + text.str());
}

std::vector<std::string> queryLines(const std::string& database, const std::string& utf8Select) {
    const IsqlResult r = runIsql("SET HEADING OFF;\n" + utf8Select + "\n", database);
    // Any text on standard error, even one failing statement among many, turns the whole query
    // into an exception.
    if (!r.err.empty()) throw std::runtime_error("query failed: " + r.err);
    std::vector<std::string> lines;
    std::istringstream s(r.out);
    for (std::string line; std::getline(s, line);) {
        // Blank lines are skipped and the rest are trimmed of spaces, tabs and carriage returns,
        // so "  12.0.0\r" becomes "12.0.0".
        const auto b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos) continue;
        const auto e = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(b, e - b + 1));
    }
    return lines;
}

} // namespace zr::test
