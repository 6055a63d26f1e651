// The list columns whose texts the Windows original's narrower figures fitted and ours did not: the period
// of the data-set selection, of the shared-data selection and of the relay-server and cloud-share area
// lists, and the version of the area lists. Each list is shown at 96 dpi with its longest realistic texts;
// each text must show whole in its cell (no elision) and inside the list's view.
#include "catalog_fixture.h"
#include "comm/z5DataTusin.h"
#include "comm/z5DataTusinRules.h"
#include "common/cell_fit.h"
#include "datasets/DataSentakuBox.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/desktop_setup.h"
#include "ui/PerfectGrid.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr {
namespace {

using testcat::SharedDriveTest;

// The longest periods of both date displays (Western "yyyy/mm/dd", era "S yy/mm/dd") and the longest
// version texts of the area lists.
const std::vector<std::string> kPeriods = {"2019/04/01 ～ 2020/03/31", "2088/08/28 ～ 2088/08/28",
                                           "R 01/04/01 ～ R 02/03/31", "M 45/07/29 ～ T 01/12/31"};
const std::vector<std::string> kAreaVersions = {tusin::GetVersionText(11, 1), tusin::GetVersionText(6, 1),
                                                tusin::GetVersionText(12, 0), tusin::GetVersionText(10, 12)};

class ListColumnFitTest : public SharedDriveTest {
protected:
    void SetUp() override {
        SharedDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fonts the program draws with, as its start-up installs them.
        InstallFontSubstitutions();
        RunMode = 0;
        SysDef.DataListUpdate = 0;
        SysDef.DataHasonCheckKbn = 0;
        ASSERT_TRUE(connect(0));
    }
    void TearDown() override {
        delete tusinForm.data();
        sentaku.reset();
        server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SharedDriveTest::TearDown();
    }

    // Every text in the column of row 0 shows whole.
    static void ExpectFits(TPerfectGrid& Grid, int Col, const std::vector<std::string>& Texts) {
        ASSERT_GT(Grid.Rows(), 0);
        EXPECT_EQ(Grid.logicalDpiX(), 96);
        for (const std::string& t : Texts) {
            Grid.SetCellText(0, Col, t);
            const QModelIndex index = Grid.model()->index(0, Col + 1);
            EXPECT_EQ(test::CellShortfall(Grid, index, Grid.RowFont(0), QString::fromStdString(t)), 0)
                << "column " << Col << ": " << t << " (" << Grid.ColWidth(Col) << " wide)";
        }
    }

    std::unique_ptr<TDataSentakuBox> sentaku;
    std::unique_ptr<TServerSentakuBox> server;
    QPointer<TfmDataTusin> tusinForm;
};

TEST_F(ListColumnFitTest, PeriodsAndVersionsShowWholeAtNinetySixDpi) {
    struct Case {
        const char* name;
        std::function<TPerfectGrid&()> open;
        int col;
        const std::vector<std::string>* texts;
    };
    auto openSentaku = [&]() -> TPerfectGrid& {
        if (!sentaku) {
            sentaku = std::make_unique<TDataSentakuBox>();
            sentaku->SetParams({"SyoriType=3"});
            sentaku->PrepareSyoriType(true);
            sentaku->show();
            QCoreApplication::processEvents();
        }
        return *sentaku->PerfectGrid1;
    };
    auto openServer = [&]() -> TPerfectGrid& {
        if (!server) {
            server = std::make_unique<TServerSentakuBox>();
            server->KyoyuDrive = "Z";
            server->Setup(1);
            server->show();
            QCoreApplication::processEvents();
        }
        auto* grid = server->findChild<TPerfectGrid*>("PerfectGrid1");
        if (grid->Rows() == 0)
            grid->SetRows(1);
        return *grid;
    };
    auto openArea = [&](int kind) -> std::function<TPerfectGrid&()> {
        return [&, kind]() -> TPerfectGrid& {
            delete tusinForm.data();
            tusinForm = new TfmDataTusin();
            tusinForm->FSyoriType = kind;
            tusinForm->show();
            tusinForm->LayoutAreaGrid();
            QCoreApplication::processEvents();
            return *tusinForm->PerfectGrid1();
        };
    };
    const Case cases[] = {
        {"data-set selection, 会計期間", openSentaku, sentakucol::Kikan, &kPeriods},
        {"shared-data selection, 会計期間", openServer, servercol::Kikan, &kPeriods},
        {"relay send list, 会計期間", openArea(tusin::skDataSend), 3, &kPeriods},
        {"relay send list, バージョン", openArea(tusin::skDataSend), 6, &kAreaVersions},
        {"relay receive list, バージョン", openArea(tusin::skDataReceive), 6, &kAreaVersions},
        {"cloud-share area list, 会計期間", openArea(tusin::skCloudAreaSelect), 4, &kPeriods},
        {"cloud-share area list, バージョン", openArea(tusin::skCloudAreaSelect), 7, &kAreaVersions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFits(c.open(), c.col, *c.texts);
    }
}

} // namespace
} // namespace zr
