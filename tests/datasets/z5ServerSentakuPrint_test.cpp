// F8 of the shared-data selection dialog: the information on an empty list, the list print dialog, and
// the list as shown written as the shared-data list's print-data file, numbered in its order.
#include "server_area_fixture.h"

#include "common/press_key.h"
#include "common/one_box.h"
#include "datasets/z5DataSentakuPrintDlg.h"
#include "platform/cp932.h"
#include "print/Quillmar.h"
#include "common/forms_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>
#include <iterator>

namespace zr::testcat {
namespace {

namespace col = servercol;

// ---- the dialog ----------------------------------------------------------------------------------------

// Runs `act` on the first visible modal window of type T, looking every 10 ms; after 10 s without one
// the test fails and stops looking.
template <class T>
void onModalOf(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            test::guardAgainstHanging(w);
            act(w);
        } else if (deadline->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
        }
    });
    poll->start(10);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the text of each print-data file a run receives.
class KeepingRuns : public IPrintRuns {
public:
    std::vector<std::string> previews, prints;
    int RunPreview(TQuillmarDEF& b) override {
        previews.push_back(cp932::toUtf8(readBytes(b.DataFile)));
        return 1;
    }
    int PrintDataFile(TQuillmarDEF& b) override {
        prints.push_back(cp932::toUtf8(readBytes(b.DataFile)));
        return -1;
    }
};

// ---- F8 ------------------------------------------------------------------------------------------------

class ServerListPrintTest : public ServerAreaEditTest {
protected:
    KeepingRuns runs;
    ScopedService<IPrintRuns> runsInstalled{runs};
};

TEST_F(ServerListPrintTest, AnEmptyListOnlyInforms) {
    open();
    ASSERT_EQ(grid().Rows(), 0);
    ui->answer(mrYes);
    test::pressKey(*box, "F8");
    EXPECT_TRUE(IsOneBox(*ui, {.kind = BoxKind::MessageBox, .type = MsgDlgType::Information,
                               .text = "共有データリストが表示されていません。", .buttons = std::vector<int>{mrYes}}));
    EXPECT_TRUE(runs.prints.empty());
    EXPECT_TRUE(runs.previews.empty());
}

TEST_F(ServerListPrintTest, TheListPrintsAsShownNumberedInItsOrder) {
    standardAreas();
    open();
    // Sorted by folder, descending: the print follows the grid.
    grid().SetCurCell(0, 0);
    test::clickSection(*grid().horizontalHeader(), col::Folder + 1);   // column -1 is the first section
    ASSERT_EQ(cell(0, col::Folder), area("sv0003"));
    struct Case {
        const char* name;
        const char* button;
        std::size_t prints, previews;
    };
    const Case cases[] = {{"cancel", "btnCancel", 0, 0}, {"OK prints", "btnOK", 1, 0}, {"preview", "btnPreview", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        onModalOf<TDataSentakuPrintDlg>([&](TDataSentakuPrintDlg* dlg) {
            seen = true;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("共有データリストの印刷"));
            EXPECT_EQ(dlg->lblMain()->text(), QStringLiteral("共有データリストを印刷します。"));
            dlg->findChild<QPushButton*>(c.button)->click();
        });
        press("F8", 0);
        EXPECT_TRUE(seen);
        EXPECT_EQ(runs.prints.size(), c.prints);
        EXPECT_EQ(runs.previews.size(), c.previews);
        EXPECT_EQ(box->focusWidget(), &grid());
    }
    EXPECT_TRUE(ui->boxes().empty());
    for (const std::string& printed : {runs.prints.at(0), runs.previews.at(0)}) {
        EXPECT_NE(printed.find("TEXT;1000;150;共有データリスト;"), std::string::npos);
        // Entries numbered 1, 2, 3 in the grid's order, each member on its own line without a number.
        const std::vector<std::pair<std::string, std::string>> lines = {
            {"  1", "空き領域"}, {"  2", "合算工業"}, {"", "01 店一"}, {"", "02 店二"}, {"  3", "共有商事"}};
        std::size_t at = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const auto& [number, name] = lines[k];
            SCOPED_TRACE(name);
            const std::string y = std::to_string(static_cast<int>(k + 1) * 44 + 361);
            if (!number.empty()) {
                const std::size_t numberAt = printed.find("TEXT;170;" + y + ";" + number + ";", at);
                ASSERT_NE(numberAt, std::string::npos);
                at = numberAt;
            }
            const std::size_t nameAt = printed.find("TEXT;250;" + y + ";" + name + ";", at);
            ASSERT_NE(nameAt, std::string::npos);
            at = nameAt;
        }
        // The folders lie under the data root: the column prints "~" in its place, as the grid of the
        // selection dialog does.
        const std::string folder = area("sv0003").substr(root.size());
        EXPECT_NE(printed.find("TEXT;1600;405;~" + folder + ";"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("TEXT;1600;405;" + area("sv0003") + ";"), std::string::npos);
    }
}

} // namespace
} // namespace zr::testcat
