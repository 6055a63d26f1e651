// The export run on a data set with many assets: the file is read and written on the worker while the
// window thread keeps the progress window with its texts and turning busy indicator painted, and the file
// holds the same bytes as the export of the same data set made on the window thread.
#include "app/wizard_data_fixture.h"

#include "data/uAccDM.h"
#include "export/KsSisanFbSource.h"
#include "export/XMLSaveDoc.h"
#include "ui/xAnimeProgressDialog.h"

#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <set>
#include <sstream>

namespace zr {
namespace {

using test::selection;
using test::WizardDataTest;
using test::readBytes;

constexpr int kExtraAssets = 10000;

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the window thread saw of the progress window while the export ran.
struct ProgressLook {
    int ticks = 0;                                  // timer ticks with the progress window shown
    std::set<std::pair<std::string, std::string>> texts;   // caption and information line
    std::set<int> indicatorSteps;
    bool indicatorActive = true;
    bool formEnabled = false;
};

class ExportRunWorkerTest : public WizardDataTest {
protected:
    // The demo corporation with many generated assets added, every schedule in turn.
    void addAssets() {
        exec(folder(1) + "/rarev.uvu",
             "EXECUTE BLOCK AS\nDECLARE I INTEGER = 1;\nBEGIN\n  WHILE (I <= " + std::to_string(kExtraAssets) +
                 ") DO\n  BEGIN\n"
                 "    INSERT INTO KS_SISAN (REC, SCODE, KANRI, KCODE, HCODE, MEISYOU, SURYO, GSHOUHOU, SYUTODATE,\n"
                 "      SYUTOKIN, KISOKIN, TAIYOUYY, SYOURITU, FUTUSYOUKIN, SYOUKINKEI, MATUMISYOUKIN, SYOUKIKANSTR,\n"
                 "      SYOUKIKANEND)\n"
                 "    VALUES (1000 + :I, '', 'N' || LPAD(:I, 6, '0'), '1406', ' ', '資産' || :I, 1, MOD(:I - 1, 6) + 1,\n"
                 "      DATEADD(-MOD(:I, 3000) DAY TO DATE '2025-03-31'), 100000 + MOD(:I, 997) * 1000,\n"
                 "      100000 + MOD(:I, 997) * 1000, 2 + MOD(:I, 20), 0.1, 10000, 10000, 50000, 1, 12);\n"
                 "    I = I + 1;\n  END\nEND");
    }
    // The export of the open data set through the library, on the window thread.
    void exportOnTheWindowThread(const std::string& file) {
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        TKsSisanFbSource source(DM->IBDatabaseDAT, DM->IBTransactionDAT);
        form->Export->AssetSource = &source;
        form->Export->SetSystemNode(doc);
        form->Export->SetBasicNode(doc);
        form->Export->SetDataNode(doc);
        doc.SaveToFile(file);
        form->Export->AssetSource = nullptr;
    }
};

TEST_F(ExportRunWorkerTest, FileIsWrittenOnTheWorkerWhileTheProgressWindowKeepsPainting) {
    addAssets();
    // The program folder's animation file: with it the progress window shows its busy indicator (drawn
    // by the program; the file's content is not read).
    std::ofstream(programDir + "/progress.avi").put('\0');
    const std::string file = tmp / "caller.xml";
    start({"77,1025,7," + file});
    next();
    selection().answers = {{mrOk, folder(1)}};
    form->btnDataSentakuClick();
    next();
    ASSERT_EQ(page(), "page5");
    const std::string reference = tmp / "reference.xml";
    ASSERT_NO_THROW(exportOnTheWindowThread(reference));
    ASSERT_GT(readBytes(reference).size(), static_cast<std::size_t>(kExtraAssets) * 100);

    ProgressLook look;
    PaintCounter indicatorPaints;
    QPointer<QWidget> watched;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TxAnimeProgressDialog* progress = form->xAnimeProgressDialog1;
        QWidget* window = progress->Handle();
        if (!window || !window->isVisible() || !progress->animation())
            return;
        if (watched != progress->animation()) {
            watched = progress->animation();
            watched->installEventFilter(&indicatorPaints);
        }
        ++look.ticks;
        look.texts.insert({window->windowTitle().toStdString(), progress->infoLabelControl()->text().toStdString()});
        look.indicatorSteps.insert(progress->animation()->step());
        look.indicatorActive = look.indicatorActive && progress->animation()->active();
        look.formEnabled = look.formEnabled || form->isEnabled();
    });
    watch.start();
    next();
    watch.stop();

    EXPECT_TRUE(ui->boxes().empty());
    EXPECT_EQ(form->ResultCode, 0);
    EXPECT_EQ(form->xAnimeProgressDialog1->Handle(), nullptr) << "the progress window is gone";
    EXPECT_TRUE(readBytes(file) == readBytes(reference)) << "the file differs from the window thread's export";
    // The window thread ran while the file was made: it saw the progress window over and over, with
    // its texts, its indicator turning and painted, and the form disabled beneath it.
    EXPECT_GE(look.ticks, 3);
    EXPECT_EQ(look.texts, (std::set<std::pair<std::string, std::string>>{{"連動データの作成中", "連動データの作成中です…"}}));
    EXPECT_GE(look.indicatorSteps.size(), 2u);
    EXPECT_GE(indicatorPaints.paints, 2);
    EXPECT_TRUE(look.indicatorActive);
    EXPECT_FALSE(look.formEnabled);
    finish();
    EXPECT_EQ(link.log.back(), "RESULT 77 1025 7 0");
}

} // namespace
} // namespace zr
