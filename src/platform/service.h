#pragma once
// How one part of the program reaches a service that another part provides: an interface I, one
// implementation installed by the program's composition root at start-up (Service<I>::install), and
// for a test the override of ScopedService<I>, which holds for its scope and nests. Code that needs the
// service asks Service<I>::get() (a clear failure when nothing is installed) or Service<I>::find()
// (nullptr, for a service whose absence the caller handles).
//
// A service that hands out a fresh object per use (a dialog, an object with state of its own) is a
// Maker<I>: make<I>() asks the installed maker, makeIfInstalled<I>() answers nullptr without one.
//
// Installing and overriding happen at start-up and in a test's set-up on the window thread; lookups may
// come from any thread meanwhile.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zr {

// Thrown by Service<I>::get() when neither an implementation nor an override is installed.
class ServiceMissing : public std::logic_error {
public:
    explicit ServiceMissing(const std::string& interfaceName);
    const std::string& interfaceName() const { return interfaceName_; }

private:
    std::string interfaceName_;
};

// The readable name of a type (the compiler's mangled name when it cannot be read).
std::string readableTypeName(const std::type_info& type);

template <class I>
class ScopedService;

template <class I>
class Service {
public:
    Service() = delete;

    // Replaces the installed implementation; an override in force keeps winning until its scope ends.
    static void install(std::unique_ptr<I> impl) { base() = std::move(impl); }
    // Drops the installed implementation (overrides stay).
    static void uninstall() { base().reset(); }

    // The innermost override, else the installed implementation, else nullptr.
    static I* find() {
        auto& stack = overrides();
        if (!stack.empty())
            return stack.back();
        return base().get();
    }
    static I& get() {
        if (I* s = find())
            return *s;
        throw ServiceMissing(readableTypeName(typeid(I)));
    }

private:
    friend class ScopedService<I>;
    static std::unique_ptr<I>& base() {
        static std::unique_ptr<I> impl;
        return impl;
    }
    static std::vector<I*>& overrides() {
        static std::vector<I*> stack;
        return stack;
    }
};

// Puts an implementation in force for one scope and the previous one back at its end. Scopes nest;
// the one made last wins.
template <class I>
class ScopedService {
public:
    // Owns the implementation.
    explicit ScopedService(std::unique_ptr<I> impl) : owned_(std::move(impl)), active_(owned_.get()) { push(); }
    // Uses an implementation that outlives the scope.
    explicit ScopedService(I& impl) : active_(&impl) { push(); }
    ~ScopedService() {
        auto& stack = Service<I>::overrides();
        // Normally the last entry; a scope left out of order still takes only its own entry away.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (*it == active_) {
                stack.erase(std::next(it).base());
                break;
            }
        }
    }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    I& operator*() const { return *active_; }
    I* operator->() const { return active_; }

private:
    void push() { Service<I>::overrides().push_back(active_); }
    std::unique_ptr<I> owned_;
    I* active_;
};

// ---- services that make a fresh object per use ----

template <class I>
class Maker {
public:
    virtual ~Maker() = default;
    virtual std::unique_ptr<I> make() = 0;
};

// Makes a default-constructed Impl.
template <class I, class Impl>
class MakerOf final : public Maker<I> {
public:
    std::unique_ptr<I> make() override { return std::make_unique<Impl>(); }
};

// Makes through a callable answering std::unique_ptr<I> (or a pointer convertible to it).
template <class I, class F>
class MakerFn final : public Maker<I> {
public:
    explicit MakerFn(F f) : f_(std::move(f)) {}
    std::unique_ptr<I> make() override { return std::unique_ptr<I>(f_()); }

private:
    F f_;
};

template <class I, class Impl>
std::unique_ptr<Maker<I>> makerOf() {
    return std::make_unique<MakerOf<I, Impl>>();
}
template <class I, class F>
std::unique_ptr<Maker<I>> makerFn(F f) {
    return std::make_unique<MakerFn<I, F>>(std::move(f));
}

// A fresh object of the installed maker; ServiceMissing without one.
template <class I>
std::unique_ptr<I> make() {
    return Service<Maker<I>>::get().make();
}
// A fresh object, or nullptr when no maker is installed.
template <class I>
std::unique_ptr<I> makeIfInstalled() {
    Maker<I>* m = Service<Maker<I>>::find();
    return m ? m->make() : nullptr;
}

} // namespace zr
