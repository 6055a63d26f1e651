#pragma once
// Helpers of the backup, restore and validation tests: a database file with a damaged page, and a
// second process (isql-fb) that holds a database while a test runs.
#include <QProcess>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zr::testdm::backuptest {

// Spoils the record index of the first data page of a user table (relation id 128 and above) that
// holds records: its first slot points past the end of the page. Returns false when no such page exists.
inline bool damageDataPage(const std::string& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!f)
        return false;
    unsigned char header[64] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned pageSize = header[16] | (header[17] << 8);
    if (pageSize < 1024)
        return false;
    f.seekg(0, std::ios::end);
    const std::int64_t pages = static_cast<std::int64_t>(f.tellg()) / pageSize;
    std::vector<unsigned char> page(pageSize);
    for (std::int64_t n = 1; n < pages; ++n) {
        f.seekg(n * pageSize);
        f.read(reinterpret_cast<char*>(page.data()), pageSize);
        const unsigned type = page[0];
        const unsigned relation = page[20] | (page[21] << 8);
        const unsigned count = page[22] | (page[23] << 8);
        if (type != 5 || relation < 128 || count == 0)
            continue;
        // dpg_rpt[0]: offset and length of the first record.
        page[24] = 0xF0;
        page[25] = 0xFF;
        f.seekp(n * pageSize);
        f.write(reinterpret_cast<const char*>(page.data()), pageSize);
        return static_cast<bool>(f.flush());
    }
    return false;
}

// isql-fb attached to a database for the life of the object (its standard input stays open).
class Holder {
public:
    explicit Holder(const std::string& database) {
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start("isql-fb", {"-q", "-user", "CORVEL", "-password", "tamrox", QString::fromStdString(database)});
        if (!p_.waitForStarted(10000))
            return;
        p_.write("SELECT 'HELD' || 'NOW' FROM RDB$DATABASE;\n");
        for (int i = 0; i < 200 && !out_.contains("HELDNOW"); ++i) {
            p_.waitForReadyRead(100);
            out_ += p_.readAll();
            if (p_.state() != QProcess::Running)
                break;
        }
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool attached() const { return out_.contains("HELDNOW"); }
    std::string output() const { return out_.toStdString(); }
    void release() {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.write("QUIT;\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000)) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }

private:
    QProcess p_;
    QByteArray out_;
};

} // namespace zr::testdm::backuptest
