#pragma once
// Which server paths the file operations may touch. The allowed roots (the data root and the work
// root) come from "zarumi_fileops.conf" beside the plug-in; without that file every path is refused.
// A path is judged after resolving "." and ".." and every symbolic link of its existing part, so a
// link inside a root cannot lead out of it. Deletes are stricter: never a root itself, a system
// folder or a mount point, the same rule the program applies to its local deletes.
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

struct Roots {
    std::vector<std::string> folders;   // resolved, absolute, without trailing "/"
};

// The configuration file beside the loaded plug-in.
std::string configPath();
// Reads "DataRoot=" and "WorkRoot=" lines ("#" starts a comment). A root that is not an absolute
// path, does not exist or is a system folder is left out. A missing file gives no roots.
Roots loadRoots(const std::string& file);

// Lexical form: repeated "/" collapse, "." and ".." resolved, no trailing "/" except for "/".
// The path must be absolute.
std::string normalize(const std::string& path);
// The folders no delete may touch, compared after normalising ("/", "/etc", "/home", ...).
bool isSystemFolder(const std::string& normalized);

// The path to operate on (normalised) when access is allowed; throws Refused otherwise.
std::string check(const Roots& roots, const std::string& path, Access access);

} // namespace zr::udr
