// Start-up step, creation handler with the command line, login on first show and close-down of the
// wizard's main form.
#include "app/Unit1.h"

#include "data/uAccRecord.h"

#include <QCloseEvent>
#include <QShowEvent>

#include <cstdlib>
#include <sstream>

namespace zr {

// A static, replaceable hook for ending the process. By default it calls std::exit with the given
// code, so atexit handlers and static destructors still run.
std::function<void(int)> TForm1::HaltProcess = [](int code) { std::exit(code); };

bool TForm1::InitApplication() {
    return false;
}

void TForm1::InitSystemFolders() {}

bool TForm1::CreateConnectionIni() {
    return false;
}

void TForm1::FormCreate() {}

// Packs up to three dot-separated numbers into one comparable integer. An empty string or more
// than three parts gives 0, and a part that is empty or not wholly a number counts as 0.
std::int64_t TForm1::PackVersion(const std::string& Version) {
    std::vector<std::string> items;
    std::stringstream in(Version);
    for (std::string item; std::getline(in, item, '.');)
        items.push_back(item);
    if (items.empty() || items.size() > 3)
        return 0;
    std::int64_t parts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < items.size(); ++i) {
        char* end = nullptr;
        const long v = std::strtol(items[i].c_str(), &end, 10);
        parts[i] = (items[i].empty() || *end) ? 0 : v;
    }
    // "%.2d%.2d%.2d": each part takes at least two digits.
    auto width = [](std::int64_t v) {
        std::int64_t w = 100;
        while (v >= w)
            w *= 10;
        return w;
    };
    // Each part is shifted by the width of the part after it: "1.2.3" gives (1*100+2)*100+3 =
    // 10203, "1.100.3" gives (1*1000+100)*100+3 = 110003, and "2" gives 20000.
    return (parts[0] * width(parts[1]) + parts[1]) * width(parts[2]) + parts[2];
}

bool TForm1::IsVersionSupported(const std::string& Version, const std::string& MinVersion) {
    const std::int64_t v = PackVersion(Version);
    // A version that packs to 0 is never supported, whatever the minimum is.
    return v > 0 && v >= PackVersion(MinVersion);
}

void TForm1::ApplyAppInfo() {}

std::vector<std::string> TForm1::GetPluginPackageNames() const {
    return {};
}

void TForm1::LoadPluginPackages() {}

void TForm1::CMShowingChanged() {}

bool TForm1::Logon() {
    return false;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TForm1::btnCancelClick() {}

// CloseDown runs only when the query arrives with CanClose true. closeEvent always passes true in,
// then accepts the event according to CanClose as it is left here.
void TForm1::FormCloseQuery(bool& CanClose) {
    if (CanClose)
        CloseDown();
}

void TForm1::CloseDown() {}

void TForm1::FormDestroy() {}

std::int32_t MenuCallbackStub(std::int32_t, const std::string&) {
    return 0;
}

// Frames under 5 add nothing; from 5 on, each unit over 4 adds two, so 5 gives 2 and 7 gives 6.
std::int32_t GetExtraFrameHeight(std::int32_t FrameHeight) {
    return FrameHeight >= 5 ? (FrameHeight - 4) * 2 : 0;
}

} // namespace zr
