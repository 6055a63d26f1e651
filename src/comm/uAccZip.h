#pragma once
// The ZIP archiver binding of the cloud analysis upload. `ZipWithDll` keeps the archiver library's
// calling sequence and results (0 success, -1 library not found, -2 entry point missing, -3 encryption
// asked for but not supported, any other value the archiver's own error). The archiver is linked in, so
// -1 and -2 arise only from a binding a test passes in.
#include <string>

namespace zr {

// One archiver library: loaded, its two entry points looked up, called, unloaded.
class TZipLibrary {
public:
    virtual ~TZipLibrary() = default;
    virtual bool Load() = 0;              // false: the library cannot be loaded
    virtual bool HasEntryPoints() = 0;    // both entry points present
    virtual bool QueryEncryption() = 0;   // password-protected archives can be written
    virtual int Zip(const std::string& commandLine) = 0;
    virtual void Unload() = 0;
};

// The linked archiver. Its command line is exactly the one the upload passes:
// -D -P <password> -q -j "<archive>" "<source>"; anything else is refused with an archiver error.
class TLinkedZipLibrary : public TZipLibrary {
public:
    bool Load() override { return true; }
    bool HasEntryPoints() override { return true; }
    bool QueryEncryption() override;
    int Zip(const std::string& commandLine) override;
    void Unload() override {}
};

int ZipWithDll(const std::string& Options, const std::string& Archive, const std::string& Source);
int ZipWithDll(TZipLibrary& library, const std::string& Options, const std::string& Archive,
               const std::string& Source);

// True when the linked archiver can write password-protected (traditional PKWARE) archives.
bool ZipQueryEncryption();

} // namespace zr
