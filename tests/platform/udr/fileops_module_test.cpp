// The file-operation module as the engine's loader meets it: loaded by its entry point, its routines
// registered, and their objects made and disposed the way an engine does after dropped clients, where
// one object can be disposed again after the attachment it served is gone.
#include "common/build_dirs.h"

#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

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

} // namespace
