#pragma once
// Which server paths the file operations may touch, and how they reach them. The allowed roots (the
// data root and the work root) come from "zarumi_fileops.conf" beside the plug-in; without that file
// every path is refused.
//
// The module holds each root as it was resolved when the file was first read (heldRoots): a root
// moved and replaced by a link later is not followed to where the link points.
//
// A path is judged once and then used through what was judged: it is normalised ("." and ".."), must
// lie below a root, and is opened from the root's folder descriptor one component at a time without
// following any symbolic link. The operation then acts on the last name relative to the folder
// descriptor it was given, so a link swapped in while the call runs can never lead it out of the
// roots. A link on the way is refused; only a delete may remove a link that is itself the last name.
// Deletes are stricter: never a root itself, a system folder or a mount point, the same rule the
// program applies to its local deletes, and never the system or file-manager database ("vqaccdef.fdb",
// "vqfileman.fdb") nor a folder holding one anywhere below it.
//
// A path holding NUL or another control byte, a backslash, or more bytes than the system takes is
// refused before anything is opened. The root is opened without following a link, and every folder
// reached is judged by where its descriptor really leads (the kernel's record of it): it must be the
// very folder its names lead to beneath the root, whatever the spelling.
//
// Each data root also opens the folders beside it named like it with two digits 01-99 appended
// (".../data07" beside ".../data"), where the program keeps its further data places. They count as
// roots of their own: reached from the parent's descriptor by their exact name without following a
// link, never deleted themselves, and written themselves only by making them as folders.
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::udr {

// A path the plug-in will not touch; the text says which and why (UTF-8).
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Access {
    Read,     // existence tests, reading a file
    Write,    // making a folder, writing or copying a file
    Delete,   // deleting a file or a folder tree
};

// The folders "<name>01" ... "<name>99" inside `parent`, the numbered places beside a data root.
struct Numbered {
    std::string prefix;   // how a path begins that names one, before the two digits
    std::string parent;   // the resolved folder holding them
    std::string name;     // the data root's own last name
};

struct Roots {
    std::vector<std::string> folders;   // resolved, absolute, without trailing "/"
    std::vector<std::string> spelled;   // the same roots as configured (normalised), in the same order
    std::vector<Numbered> numbered;     // beside each data root, by either spelling of its parent
};

// The configuration file beside the loaded plug-in.
std::string configPath();
// Reads "DataRoot=" and "WorkRoot=" lines ("#" starts a comment). A root that is not an absolute
// path, does not exist or is a system folder is left out. A missing file gives no roots. Only a
// data root brings numbered places beside it; a work root does not.
Roots loadRoots(const std::string& file);
// The roots of `file` as the module holds them for its calls: each root is resolved the first time
// it is read and held from then on, so a root (or a folder above it) swapped for a link later is
// still opened where it was resolved, and the link leads nowhere. A changed text of the file is
// resolved afresh; a root that does not resolve yet is looked for again on the next call.
Roots heldRoots(const std::string& file);

// Lexical form: repeated "/" collapse, "." and ".." resolved, no trailing "/" except for "/".
// The path must be absolute.
std::string normalize(const std::string& path);
// The folders no delete may touch, compared after normalising ("/", "/etc", "/home", ...).
bool isSystemFolder(const std::string& normalized);

// A file descriptor, closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// A judged path held open at its folder: act on `name` relative to `parent`, never on `path` by name.
struct Place {
    std::string path;   // the judged path below the resolved root
    Fd parent;          // the folder holding the last name; empty when a folder on the way is missing
    std::string name;   // the last name ("." for a root itself)
};

// Judges the path and opens the folder that holds its last name beneath the root. With makeFolders,
// missing folders on the way are created (each again without following links). Throws Refused for a
// path outside the roots, a symbolic link on the way, and a delete the rules above forbid; a folder
// on the way that is missing or not a folder leaves `parent` empty.
Place open(const Roots& roots, const std::string& path, Access access, bool makeFolders = false);

// The judgement alone: the path to operate on (normalised) when access is allowed; throws Refused
// otherwise. A read or write of a name that is itself a symbolic link is refused as well.
std::string check(const Roots& roots, const std::string& path, Access access);

} // namespace zr::udr
