/*
 * Tests the per-interface service registry. A service can be installed as the base; it can be
 * overridden by nested ScopedService objects that either own a replacement or borrow one; and
 * get() throws ServiceMissing when nothing is in force. The registry is process-wide per
 * interface, so each case starts by uninstalling and the main test ends by uninstalling again.
 * Makers installed as services hand out a new object on each make call.
 */
#include "platform/service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zr;

namespace {

class IGreeting {
public:
    virtual ~IGreeting() = default;
    virtual std::string name() const = 0;
};

class Named : public IGreeting {
public:
    explicit Named(std::string n) : n_(std::move(n)) {}
    std::string name() const override { return n_; }

private:
    std::string n_;
};

// What a caller sees: the name of the service in force, or nothing.
std::optional<std::string> seen() {
    if (IGreeting* g = Service<IGreeting>::find())
        return g->name();
    return std::nullopt;
}

enum class Op { Install, Uninstall, Enter, Leave, LeaveFirst };
// One scripted action and the answer find() must give right after it; the name is ignored by
// Uninstall, Leave and LeaveFirst.
struct Step {
    Op op;
    const char* name;                      // for Install and Enter
    std::optional<std::string> expected;   // what find() answers afterwards
};
struct Case {
    const char* title;
    std::vector<Step> steps;
};

} // namespace

TEST(Service, InstallOverrideAndRestoreFollowTheScopes) {
    const std::optional<std::string> none;
    const std::vector<Case> cases = {
        {"nothing installed", {{Op::Uninstall, "", none}}},
        {"install, then replace", {{Op::Install, "root", "root"}, {Op::Install, "second", "second"}}},
        {"an override wins and its end restores the installed one",
         {{Op::Install, "root", "root"}, {Op::Enter, "test", "test"}, {Op::Leave, "", "root"}}},
        {"overrides nest",
         {{Op::Install, "root", "root"},
          {Op::Enter, "outer", "outer"},
          {Op::Enter, "inner", "inner"},
          {Op::Leave, "", "outer"},
          {Op::Leave, "", "root"}}},
        {"an override without an installed service, then none again",
         {{Op::Enter, "test", "test"}, {Op::Leave, "", none}}},
        {"installing during an override keeps the override in force",
         {{Op::Install, "root", "root"},
          {Op::Enter, "test", "test"},
          {Op::Install, "late", "test"},
          {Op::Leave, "", "late"}}},
        {"uninstalling during an override keeps the override in force",
         {{Op::Install, "root", "root"}, {Op::Enter, "test", "test"}, {Op::Uninstall, "", "test"}, {Op::Leave, "", none}}},
        {"a scope left out of order takes only its own entry",
         {{Op::Install, "root", "root"},
          {Op::Enter, "outer", "outer"},
          {Op::Enter, "inner", "inner"},
          {Op::LeaveFirst, "", "inner"},
          {Op::Leave, "", "root"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Every case starts from no installed service, whatever the previous case left.
        Service<IGreeting>::uninstall();
        std::vector<std::unique_ptr<ScopedService<IGreeting>>> scopes;
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (s.op) {
            case Op::Install: Service<IGreeting>::install(std::make_unique<Named>(s.name)); break;
            case Op::Uninstall: Service<IGreeting>::uninstall(); break;
            case Op::Enter: scopes.push_back(std::make_unique<ScopedService<IGreeting>>(std::make_unique<Named>(s.name))); break;
            case Op::Leave: scopes.pop_back(); break;
            // Erasing the first scope destroys the outer override while the inner one is still
            // alive; the script expects inner to stay in force, and root to return once inner
            // goes.
            case Op::LeaveFirst: scopes.erase(scopes.begin()); break;
            }
            EXPECT_EQ(seen(), s.expected);
            if (s.expected) {
                EXPECT_EQ(Service<IGreeting>::get().name(), *s.expected);
            }
        }
        ASSERT_TRUE(scopes.empty()) << "every case leaves its scopes";
    }
    // The following tests assume no IGreeting service at their start; the override test below
    // checks find() returns null after its scope.
    Service<IGreeting>::uninstall();
}

TEST(Service, AnOverrideOfAnObjectThatOutlivesTheScopeUsesThatObject) {
    Named kept("kept");
    {
        // A scope made from a reference borrows the object: get() returns that very object, and
        // ending the scope restores the prior state without destroying it.
        ScopedService<IGreeting> scope(kept);
        EXPECT_EQ(&Service<IGreeting>::get(), &kept);
        EXPECT_EQ(scope->name(), "kept");
    }
    EXPECT_EQ(Service<IGreeting>::find(), nullptr);
    EXPECT_EQ(kept.name(), "kept") << "the scope does not own what it was lent";
}

TEST(Service, AMissingServiceIsAClearFailureNamingTheInterface) {
    Service<IGreeting>::uninstall();
    try {
        Service<IGreeting>::get();
        FAIL() << "get() without a service returned";
    } catch (const ServiceMissing& e) {
        EXPECT_NE(e.interfaceName().find("IGreeting"), std::string::npos) << e.interfaceName();
        EXPECT_NE(std::string(e.what()).find("no service installed for"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(e.interfaceName()), std::string::npos) << e.what();
    }
}

TEST(Service, MakersHandOutAFreshObjectPerUse) {
    struct MadeByDefault : Named {
        MadeByDefault() : Named("default") {}
    };
    int made = 0;
    struct Case {
        const char* title;
        std::unique_ptr<Maker<IGreeting>> maker;
        const char* expected;
    };
    std::vector<Case> cases;
    cases.push_back({"a default-constructed implementation", makerOf<IGreeting, MadeByDefault>(), "default"});
    // The counter is captured by reference and reset per case, so the callable maker's two objects
    // are named "made 1" and "made 2".
    cases.push_back({"through a callable", makerFn<IGreeting>([&made] {
                         ++made;
                         return std::make_unique<Named>("made " + std::to_string(made));
                     }),
                     nullptr});
    for (Case& c : cases) {
        SCOPED_TRACE(c.title);
        made = 0;
        // The scope takes ownership of the maker moved out of the case and uninstalls it at the
        // end of each pass, so no maker remains after the loop.
        ScopedService<Maker<IGreeting>> scope(std::move(c.maker));
        auto first = make<IGreeting>();
        auto second = makeIfInstalled<IGreeting>();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get()) << "one object per use";
        EXPECT_EQ(first->name(), c.expected ? c.expected : "made 1");
        EXPECT_EQ(second->name(), c.expected ? c.expected : "made 2");
    }
    // Without a maker, makeIfInstalled returns null while make throws.
    EXPECT_EQ(makeIfInstalled<IGreeting>(), nullptr) << "no maker: nothing made";
    EXPECT_THROW(make<IGreeting>(), ServiceMissing);
}
