// The program's own wiring for every test of this binary (the composition root); a test overrides a
// service for its scope with ScopedService.
#include "app/CompositionRoot.h"

#include <gtest/gtest.h>

namespace zr::test {
namespace {

class ProgramServices : public ::testing::Environment {
public:
    void SetUp() override { app::InstallServices(); }
};

[[maybe_unused]] ::testing::Environment* const services = ::testing::AddGlobalTestEnvironment(new ProgramServices);

} // namespace
} // namespace zr::test
