/*
 * Runs the upload's archiving through a TZipLibrary. ZipWithDll loads the library and holds an
 * Unloader, so Unload runs on every return after a successful Load. It then removes any old
 * archive, checks the entry points, and checks encryption support when -P is among the options.
 * Last, it joins options, archive and source into one command line. TLinkedZipLibrary::Zip splits
 * that line again with tokenize and accepts only the seven-token form before calling the linked
 * archive writer.
 */
#include "comm/uAccZip.h"

#include "platform/zip/zip_archive.h"

#include <filesystem>
#include <vector>

namespace zr {

namespace {

// The archiver's command line buffer holds 1,024 characters; a longer line is cut there.
constexpr std::size_t kCommandLineSize = 1024;
// libzip's "invalid argument", given for a command line other than the upload's.
constexpr int kBadCommandLine = 18;

// Splits at blanks; a token in double quotes may hold blanks and is marked as quoted.
struct Token {
    std::string text;
    bool quoted = false;
};

// Returns false on an unclosed quote, on a closing quote followed by anything but a blank, or on a
// quote inside an unquoted token. Runs of blanks are skipped (tabs are not blanks here), and ""
// gives an empty quoted token.
bool tokenize(const std::string& line, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            t.text = line.substr(i + 1, close - i - 1);
            t.quoted = true;
            i = close + 1;
            if (i < line.size() && line[i] != ' ')
                return false;
        } else {
            const auto end = line.find(' ', i);
            t.text = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            if (t.text.find('"') != std::string::npos)
                return false;
            i = end == std::string::npos ? line.size() : end;
        }
        tokens.push_back(t);
    }
    return true;
}

} // namespace

bool TLinkedZipLibrary::QueryEncryption() {
    return zip::traditionalEncryptionSupported();
}

int TLinkedZipLibrary::Zip(const std::string& commandLine) {
    std::vector<Token> t;
    // Archive and source must arrive already in double quotes, and the password without them. A
    // line cut at kCommandLineSize that loses its closing quote fails here and returns
    // kBadCommandLine.
    if (!tokenize(commandLine, t) || t.size() != 7 || t[0].text != "-D" || t[1].text != "-P" || t[2].quoted ||
        t[3].text != "-q" || t[4].text != "-j" || !t[5].quoted || !t[6].quoted || t[5].text.empty() ||
        t[6].text.empty())
        return kBadCommandLine;
    return zip::createArchive(t[5].text, t[6].text, t[2].text);
}

int ZipWithDll(const std::string& Options, const std::string& Archive, const std::string& Source) {
    TLinkedZipLibrary library;
    return ZipWithDll(library, Options, Archive, Source);
}

int ZipWithDll(TZipLibrary& library, const std::string& Options, const std::string& Archive,
               const std::string& Source) {
    if (!library.Load())
        return -1;
    struct Unloader {
        TZipLibrary& library;
        ~Unloader() { library.Unload(); }
    } unloader{library};

    std::error_code ec;
    // The old archive is removed before the entry-point and encryption checks, so it is gone even
    // when they return -2 or -3.
    if (std::filesystem::exists(Archive, ec))
        std::filesystem::remove(Archive, ec);
    if (!library.HasEntryPoints())
        return -2;
    if (Options.find("-P") != std::string::npos && !library.QueryEncryption())
        return -3;
    std::string commandLine = Options + " " + Archive + " " + Source;
    if (commandLine.size() > kCommandLineSize)
        commandLine.resize(kCommandLineSize);
    return library.Zip(commandLine);
}

bool ZipQueryEncryption() {
    return zip::traditionalEncryptionSupported();
}

} // namespace zr
