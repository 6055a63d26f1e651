// Whole intermediate files of the data-root builder's data sets, read from their databases and
// compared byte for byte with files written by hand (golden/fixture_<set>.xml; the working of every
// row is in golden/fixture_rows.md).
#include "data/uAccDateCmp.h"
#include "common/build_dirs.h"
#include "data/uAccRecord.h"
#include "export/KsSisanFbSource.h"
#include "export/hj19.h"
#include "common/fb_test_env.h"
#include "platform/fb/statement.h"
#include "platform/ini_file.h"
#include "platform/uiservice_double.h"
#include "xml_test_util.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdlib>

using namespace zr;
using zr::test::TempDir;

namespace {

namespace te = zr::fb::testenv;

// The hand-written file as the exporter must write it: one element per line there, none here.
std::string fixtureGolden(const std::string& set) {
    std::string text = zr::test::readFileBytes(ZR_SOURCE_DIR + "/tests/export/golden/fixture_" + set + ".xml");
    std::erase(text, '\n');
    return cp932::fromUtf8(text);
}

// Builds a data root with the given data sets; the output of a failed build is the failure.
void buildDataRoot(const std::string& root, const std::string& sets) {
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(QString::fromStdString(::zr::test::python3()), {QString::fromStdString(ZR_SOURCE_DIR + "/tools/build_data_root.py"), "--root", QString::fromStdString(root),
                        "--sets", QString::fromStdString(sets)});
    ASSERT_TRUE(p.waitForFinished(600000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The data-set values the schedules read, as the data-set information read keeps them.
void readAccInf(fb::Database& db) {
    fb::Transaction t(db);
    t.start();
    fb::Statement q(db, t);
    q.setSql("SELECT SHOUGOU, KISHU, KIMATU, KAISI, SIME, SDAI_HASUU1 FROM ACCDEF1");
    q.open();
    ASSERT_FALSE(q.eof());
    AccInf = TACCINF{};
    AccInf.SHOUGOU = q.field("SHOUGOU").asString();
    AccInf.KISHU = q.field("KISHU").asDate();
    AccInf.KIMATU = q.field("KIMATU").asDate();
    AccInf.KAISI = q.field("KAISI").asDate();
    AccInf.SIME = q.field("SIME").asInteger();
    AccInf.SDAI_HASUU1 = q.field("SDAI_HASUU1").asInteger();
    AccInf.KaisiMonths = uAccDateCmp::GetMonthCount(AccInf.SIME, AccInf.KISHU, AccInf.KAISI);
    AccInf.KimatuMonths = uAccDateCmp::GetMonthCount(AccInf.SIME, AccInf.KISHU, AccInf.KIMATU);
    q.close();
    t.commit();
}

} // namespace

// One root for every set: building it is the slow part.
TEST(FixtureGolden, EveryDataSetOfTheBuilderExportsItsHandWrittenFile) {
    te::useBuildRoot();
    uAccDateCmp::SetDefaultGengo();
    TempDir dir;
    const std::string root = (dir / "root").string();
    const std::vector<std::string> sets = {"corp12", "noopt", "corp07", "edges"};
    buildDataRoot(root, "corp12,noopt,corp07,edges");
    if (HasFatalFailure())
        return;

    // The machine's values: a settings folder of the test and a registry file with the product.
    setenv("ZARUMI_DATA_ROOT", (dir / "appdata").c_str(), 1);
    TExportEnvironment env;
    env.ExePath = "/opt/zarumi/bin/zarumi_rendo";
    env.RegistryFile = (dir / "registry.ini").string();
    IniFile reg(env.RegistryFile);
    reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Product", "コルベル財務１２");
    reg.writeString("SOFTWARE\\QUENDA\\ZUVUDIZIZAV12", "Version", "12.0.0");
    ScriptedUiService ui;
    ScopedService<UiService> uiInForce(ui);

    for (std::size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(sets[i]);
        fb::Database db;
        // The builder numbers the data-set folders in the order of --sets.
        const std::string folder = std::string("000") + std::to_string(i + 1);
        db.setName(root + "/data/" + folder + "/rarev.uvu");
        te::setDefaultParams(db);
        db.connect();
        readAccInf(db);
        fb::Transaction tx(db);
        TKsSisanFbSource source(db, tx);

        // As the wizard fills it for the chosen data set, then as the export run writes the file.
        THojinZeiGenkaDataExport ex(env, "", 0, true);
        ex.KomonsakiName = AccInf.SHOUGOU;
        ex.PeriodFrom = AccInf.KISHU;
        ex.PeriodTo = AccInf.KIMATU;
        ex.AssetSource = &source;
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        ex.SetDataNode(doc);
        const std::string file = (dir / ("rendo_" + sets[i] + ".xml")).string();
        doc.SaveToFile(file);

        // Compared whole; a difference is reported at its first element, readable.
        const std::string bytes = zr::test::readFileBytes(file);
        const std::string expected = fixtureGolden(sets[i]);
        if (bytes != expected) {
            const auto diff = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
            const std::size_t k = static_cast<std::size_t>(diff.first - bytes.begin());
            const std::size_t from = expected.rfind("><", k > 0 ? k - 1 : 0);
            const std::size_t b = from == std::string::npos ? 0 : from + 1;
            ADD_FAILURE() << "the file differs from golden/fixture_" << sets[i] << ".xml at byte " << k
                          << "\nexpected: " << cp932::toUtf8(cp932::leftBytesRaw(expected.substr(b), 120))
                          << "\nwritten:  " << cp932::toUtf8(cp932::leftBytesRaw(bytes.substr(b), 120));
        }
        // Well-formed for an independent reader, the company name read back as the data set has it.
        const auto xml = zr::test::parseCp932(bytes);
        EXPECT_EQ(std::string(xml.child("REPORT").child("BASIC").child_value("KOMONSAKINAME")), AccInf.SHOUGOU);
        EXPECT_FALSE(tx.active());
        EXPECT_TRUE(ui.boxes().empty());

        // The export run's own way, the file written while the rows are read: the same bytes.
        const std::string streamed = (dir / ("streamed_" + sets[i] + ".xml")).string();
        ex.WriteExportFile(streamed);
        EXPECT_TRUE(zr::test::readFileBytes(streamed) == expected) << "the streamed file differs";
        EXPECT_FALSE(tx.active());
    }
    unsetenv("ZARUMI_DATA_ROOT");
}
