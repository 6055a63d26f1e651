#include "data/uDataSetWrite.h"

#include "data/uDataSetOwner.h"

namespace zr {

std::unique_ptr<TDataSetWrite> TDataSetWrite::Take(byte Location, const std::string& DatabaseFile) {
    auto owner = TDataSetOwner::Take(Location, DatabaseFile);
    if (!owner)
        return nullptr;
    return std::unique_ptr<TDataSetWrite>(new TDataSetWrite(std::move(owner)));
}

TDataSetWrite::TDataSetWrite(std::unique_ptr<TDataSetOwner> owner) : owner_(std::move(owner)) {}

TDataSetWrite::~TDataSetWrite() = default;

const std::string& TDataSetWrite::DatabaseFile() const { return owner_->DatabaseFile(); }

std::vector<TDataSetWrite::TOwnAttachment> TDataSetWrite::OwnAttachments() { return TDataSetOwner::OwnAttachments(); }

std::string TDataSetWrite::LockFileName(const std::string& DatabaseFile) {
    return TDataSetOwner::LockFileName(DatabaseFile);
}

} // namespace zr
