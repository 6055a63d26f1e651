#pragma once
// The rename that puts a finished backup in place, done as the test says (failing, stopping, or the real
// rename with something after it).
#include "data/uAccBackup.h"
#include "platform/service.h"

#include <functional>
#include <utility>

namespace zr::test {

class ScriptedRename : public uAccBackup::IBackupRename {
public:
    explicit ScriptedRename(std::function<int(const char* from, const char* to)> rename) : rename_(std::move(rename)) {}
    int Rename(const char* from, const char* to) override { return rename_(from, to); }

private:
    std::function<int(const char*, const char*)> rename_;
};

} // namespace zr::test
