#pragma once
// The selection dialog's workers on the builder's catalogue with its combined data set, connected in
// `mode` (set before SetUp): the workers are made as Workers, a test's seam over the real ones, and
// noted in `workers`; `box` is the dialog a test opens.
#include "catalog_fixture.h"

#include "datasets/DataSentakuBox.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "platform/service.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace zr::testcat {

template <class Workers>
class WorkerTest : public CatalogTest {
protected:
    void SetUp() override {
        combinedLayout = true;
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        workersMaker = std::make_unique<ScopedService<Maker<IDataSentakuActions>>>(
            makerFn<IDataSentakuActions>([this] {
                auto* w = new Workers;
                workers = w;
                return w;
            }));
        ASSERT_TRUE(connect(mode));
        corp12 = sysDir + "/0001";
        corp11 = sysDir + "/0002";
        combined = value("SELECT PASNAME FROM DATALIST WHERE GASSAN=1");
        combinedRec = value("SELECT REC FROM DATALIST WHERE GASSAN=1");
        ASSERT_FALSE(combined.empty());
        RunMode = 0;
        SysDef.DataHasonCheckKbn = 0;
        SysDef.KyoyuDataAuto = 0;
        SysDef.JobLevel = 9;
    }
    void TearDown() override {
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        workersMaker.reset();
        CatalogTest::TearDown();
    }
    std::string memberRows() { return value("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=" + combinedRec); }

    byte mode = 0;
    std::unique_ptr<TDataSentakuBox> box;
    std::string corp12, corp11, combined, combinedRec;
    Workers* workers = nullptr;
    std::unique_ptr<ScopedService<Maker<IDataSentakuActions>>> workersMaker;
};

} // namespace zr::testcat
