/*
 * Turns a failure of the platform's atomic file writer into the export's own error, which names
 * the file.
 */
#include "export/ExportFile.h"

#include "platform/atomic_file.h"
#include "platform/errno_text.h"

namespace zr {

void WriteFileAtomically(const std::string& fileName, const std::function<void(std::ostream&)>& write) {
    try {
        writeFileAtomically(fileName, write);
    } catch (const FileWriteError& e) {
        // Adds the error's text only when its error code is nonzero.
        throw EFileWriteError("ファイル \"" + fileName + "\" を作成できません。" +
                              (e.error() ? "（" + ErrnoText(e.error()) + "）" : std::string()));
    }
}

} // namespace zr
