// The selection dialog's companions of this test binary: what the program installs until the real
// companions exist (the real update check, data-set information, details and data places dialogs,
// stand-ins for the rest). A test
// overrides one for its scope with ScopedService.
#include "comm/z5DataTusinCloudShare.h"
#include "datasets/DataSentakuBoxActions.h"
#include "datasets/DataSentakuCompanions.h"
#include "datasets/z5DataSyosaiInfo.h"
#include "datasets/z5DataPlaceMan.h"
#include "datasets/z5ServerSentaku.h"
#include "platform/service.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

class CompanionsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Service<Maker<IDbUpdateCheck>>::install(makerOf<IDbUpdateCheck, TDbUpdateCheckBox>());
        Service<Maker<IDataSentakuInfo>>::install(makerOf<IDataSentakuInfo, TDataSentakuInfoAdapter>());
        Service<Maker<IDataSyosaiInfoBox>>::install(makerOf<IDataSyosaiInfoBox, TDataSyosaiInfoBox>());
        Service<Maker<IServerSentakuBox>>::install(makerOf<IServerSentakuBox, TServerSentakuBox>());
        Service<Maker<IServerSentakuWorkers>>::install(makerOf<IServerSentakuWorkers, TServerSentakuWorkers>());
        Service<Maker<IDataPlaceBox>>::install(makerOf<IDataPlaceBox, TDataPlaceBox>());
        InstallDataTusin();
        Service<Maker<ITusinSettei>>::install(makerOf<ITusinSettei, TTusinSetteiBox>());
        Service<Maker<IDataSentakuActions>>::install(makerOf<IDataSentakuActions, TDataSentakuActions>());
    }
};

[[maybe_unused]] ::testing::Environment* const companions =
    ::testing::AddGlobalTestEnvironment(new CompanionsEnvironment);

} // namespace
} // namespace zr
