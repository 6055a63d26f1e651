// The file-operation module as the engine's loader meets it: loaded by its entry point, its routines
// registered, and their objects made and disposed the way an engine does after dropped clients, where
// one object can be disposed again after the attachment it served is gone.
#include "common/build_dirs.h"

#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <dlfcn.h>
#include <sched.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Firebird::IExternalContext;
using Firebird::IExternalEngine;
using Firebird::IExternalFunction;
using Firebird::IExternalProcedure;
using Firebird::IMaster;
using Firebird::IStatus;
using Firebird::IUdrFunctionFactory;
using Firebird::IUdrPlugin;
using Firebird::IUdrProcedureFactory;
using Firebird::IUdrTriggerFactory;
using Firebird::ThrowStatusWrapper;

class ModuleLoaderPlugin : public Firebird::IUdrPluginImpl<ModuleLoaderPlugin, ThrowStatusWrapper> {
public:
    IMaster* getMaster() override { return Firebird::fb_get_master_interface(); }
    void registerFunction(ThrowStatusWrapper*, const char* name, IUdrFunctionFactory* factory) override {
        functions[name] = factory;
    }
    void registerProcedure(ThrowStatusWrapper*, const char* name, IUdrProcedureFactory* factory) override {
        procedures[name] = factory;
    }
    void registerTrigger(ThrowStatusWrapper*, const char* name, IUdrTriggerFactory*) override {
        triggers.insert(name);
    }
    std::map<std::string, IUdrFunctionFactory*> functions;
    std::map<std::string, IUdrProcedureFactory*> procedures;
    std::set<std::string> triggers;
};

// One attachment's context as far as making a routine object needs it.
class AttachmentContext : public Firebird::IExternalContextImpl<AttachmentContext, ThrowStatusWrapper> {
public:
    IMaster* getMaster() override { return Firebird::fb_get_master_interface(); }
    IExternalEngine* getEngine(ThrowStatusWrapper*) override { return nullptr; }
    Firebird::IAttachment* getAttachment(ThrowStatusWrapper*) override { return nullptr; }
    Firebird::ITransaction* getTransaction(ThrowStatusWrapper*) override { return nullptr; }
    const char* getUserName() override { return "SYSDBA"; }
    const char* getDatabaseName() override { return "system.fdb"; }
    const char* getClientCharSet() override { return "SJIS_0208"; }
    int obtainInfoCode() override { return 0; }
    void* getInfo(int) override { return nullptr; }
    void* setInfo(int, void*) override { return nullptr; }
};

using EntryPoint = FB_BOOLEAN* (*)(IStatus*, FB_BOOLEAN*, IUdrPlugin*);

// Runs in a child: a dispose the module cannot take ends the child, not the test process.
int makeAndDisposeAsADroppedClientDoes(ModuleLoaderPlugin& plugin) {
    ThrowStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
    AttachmentContext first, second, later;
    for (auto& [name, factory] : plugin.procedures) {
        IExternalProcedure* gone = factory->newItem(&status, &first, nullptr);
        IExternalProcedure* other = factory->newItem(&status, &second, nullptr);
        gone->dispose();
        IExternalProcedure* next = factory->newItem(&status, &later, nullptr);
        gone->dispose();   // the engine's second dispose of the first attachment's object
        other->dispose();
        next->dispose();
    }
    for (auto& [name, factory] : plugin.functions) {
        IExternalFunction* gone = factory->newItem(&status, &first, nullptr);
        IExternalFunction* other = factory->newItem(&status, &second, nullptr);
        gone->dispose();
        IExternalFunction* next = factory->newItem(&status, &later, nullptr);
        gone->dispose();
        other->dispose();
        next->dispose();
    }
    status.dispose();
    return 0;
}

TEST(FileOpsModule, RoutineObjectsOutliveADisposeRepeatedAfterTheirAttachmentIsGone) {
    const std::string path = ZR_BINARY_DIR + "/udr/libzarumi_fileops.so";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, "firebird_udr_plugin"));
    ASSERT_NE(entry, nullptr) << ::dlerror();

    // The module keeps the flag's address until it is unloaded at the process's end.
    static ModuleLoaderPlugin plugin;
    static FB_BOOLEAN unloaded = FB_FALSE;
    IStatus* status = Firebird::fb_get_master_interface()->getStatus();
    entry(status, &unloaded, &plugin);
    EXPECT_EQ(status->getState() & IStatus::STATE_ERRORS, 0u);
    status->dispose();

    // What the schema declares with this module as its entry point.
    std::set<std::string> procedures, functions;
    for (const auto& [name, factory] : plugin.procedures)
        procedures.insert(name);
    for (const auto& [name, factory] : plugin.functions)
        functions.insert(name);
    EXPECT_EQ(procedures, (std::set<std::string>{"directorytest", "fileoperation", "longtoshortfilename"}));
    EXPECT_EQ(functions, (std::set<std::string>{"blob_to_file", "file_to_blob"}));
    EXPECT_TRUE(plugin.triggers.empty());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(makeAndDisposeAsADroppedClientDoes(plugin));
    int waited = 0;
    ASSERT_EQ(::waitpid(child, &waited, 0), child);
    EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0)
        << "the child making and disposing the module's objects ended by signal "
        << (WIFSIGNALED(waited) ? WTERMSIG(waited) : 0);
}

// A copy of the module loaded from a folder of the test's own, with its configuration beside it:
// the module reads "zarumi_fileops.conf" beside the file it was loaded from.
class LoadedModuleCopy {
public:
    explicit LoadedModuleCopy(const std::string& folder)
    {
        const std::string copy = folder + "/libzarumi_fileops.so";
        std::filesystem::copy_file(ZR_BINARY_DIR + "/udr/libzarumi_fileops.so", copy);
        module_ = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module_)
            return;
        auto entry = reinterpret_cast<EntryPoint>(::dlsym(module_, "firebird_udr_plugin"));
        if (!entry)
            return;
        // The module keeps the plug-in's and the flag's addresses until it is unloaded at the end; a
        // later copy registers its routines over those of the one before.
        static ModuleLoaderPlugin plugin;
        static FB_BOOLEAN unloaded = FB_FALSE;
        plugin_ = &plugin;
        IStatus* status = Firebird::fb_get_master_interface()->getStatus();
        entry(status, &unloaded, plugin_);
        status->dispose();
    }
    bool loaded() const { return plugin_ && plugin_->procedures.count("fileoperation") &&
                                 plugin_->procedures.count("directorytest"); }

    // FILEOPERATION or DIRECTORYTEST as the engine runs it: WBOOL, or -1 when the call was refused
    // with an error of the statement.
    int call(const char* procedure, const std::string& mode, const std::string& path1, const std::string& path2 = {})
    {
        IMaster* master = Firebird::fb_get_master_interface();
        ThrowStatusWrapper status(master->getStatus());
        FB_MESSAGE(In, ThrowStatusWrapper, (FB_VARCHAR(20), mode)(FB_VARCHAR(4000), filepath1)(FB_VARCHAR(4000), filepath2));
        FB_MESSAGE(Out, ThrowStatusWrapper, (FB_INTEGER, wbool));
        In in(&status, master);
        Out out(&status, master);
        in->mode.set(mode.c_str());
        in->modeNull = FB_FALSE;
        in->filepath1.set(path1.c_str());
        in->filepath1Null = FB_FALSE;
        in->filepath2.set(path2.c_str());
        in->filepath2Null = FB_FALSE;
        IExternalProcedure* routine = plugin_->procedures.at(procedure)->newItem(&status, &context_, nullptr);
        int wbool = -1;
        try {
            Firebird::IExternalResultSet* rows = routine->open(&status, &context_, in.getData(), out.getData());
            if (rows->fetch(&status) && !out->wboolNull)
                wbool = out->wbool;
            rows->dispose();
        } catch (const Firebird::FbException&) {
        }
        routine->dispose();
        status.dispose();
        return wbool;
    }

private:
    void* module_ = nullptr;
    ModuleLoaderPlugin* plugin_ = nullptr;
    AttachmentContext context_;
};

// Every entry below a folder with the bytes of each file, links as their targets: what a run did there.
std::string udrTreeListing(const std::string& folder)
{
    std::ostringstream out;
    std::set<std::string> lines;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        std::string line = std::filesystem::relative(e.path(), folder).string();
        if (e.is_symlink())
            line += " -> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file()) {
            std::ostringstream bytes;
            bytes << std::ifstream(e.path()).rdbuf();
            line += " = " + bytes.str();
        }
        else
            line += "/";
        lines.insert(line);
    }
    for (const std::string& line : lines)
        out << line << "\n";
    return out.str();
}

// The module's own way through a call, from its configuration to the file: while the data root is
// swapped for a link to a decoy again and again, no making, copying or deleting reaches the decoy.
// Each call is refused or acts in the data root as the module found it when it first read its
// configuration.
TEST(FileOpsModule, ADataRootSwappedForALinkWhileCallsRunLeadsNoCallIntoTheLinkedFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string base = std::filesystem::canonical(tmp.path().toStdString()).string();
    const std::string data = base + "/data", away = base + "/data-away", decoy = base + "/decoy";
    constexpr int kRounds = 300;
    // The decoy holds everything the calls name, so a call led into it would succeed there.
    for (const std::string& folder : {data, decoy}) {
        std::filesystem::create_directories(folder + "/sub");
        std::ofstream(folder + "/src.txt") << (folder == decoy ? "decoy" : "source");
        for (int i = 0; i < kRounds; ++i)
            std::ofstream(folder + "/sub/gone-" + std::to_string(i)) << "x";
    }
    const std::string decoyBefore = udrTreeListing(decoy);
    std::filesystem::create_directories(base + "/module");
    std::ofstream(base + "/module/zarumi_fileops.conf") << "DataRoot=" << data << "\n";

    LoadedModuleCopy module(base + "/module");
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    ASSERT_EQ(module.call("directorytest", "DEXIST", data + "/sub"), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            ::rename(data.c_str(), away.c_str());
            ::symlink(decoy.c_str(), data.c_str());
            sched_yield();
            ::unlink(data.c_str());
            ::rename(away.c_str(), data.c_str());
            ++swaps;
        }
    });
    while (swaps == 0)
        sched_yield();
    int refused = 0;
    for (int i = 0; i < kRounds; ++i) {
        const std::string n = std::to_string(i);
        for (int wbool : {module.call("directorytest", "MKDIR", data + "/sub/made-" + n),
                          module.call("fileoperation", "FCOPY", data + "/src.txt", data + "/sub/copy-" + n),
                          module.call("fileoperation", "FDEL", data + "/sub/gone-" + n)})
            refused += wbool == -1;
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(udrTreeListing(decoy), decoyBefore) << "calls acted in the folder the link named (" << refused << " of "
                                          << 3 * kRounds << " refused, " << swaps << " swaps)";
    EXPECT_TRUE(std::filesystem::is_directory(data) && !std::filesystem::is_symlink(data));
    EXPECT_GT(swaps, 1);
    // With the root in place again, the calls act in it.
    EXPECT_EQ(module.call("directorytest", "MKDIR", data + "/sub/after"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(data + "/sub/after"));
    EXPECT_EQ(module.call("fileoperation", "FCOPY", data + "/src.txt", data + "/sub/copy-after"), 1);
    EXPECT_FALSE(std::filesystem::exists(decoy + "/sub/after"));
    EXPECT_FALSE(std::filesystem::exists(decoy + "/sub/copy-after"));
}

} // namespace
