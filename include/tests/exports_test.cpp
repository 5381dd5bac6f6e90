// The shipped libraries, loaded as a program outside the project loads them:
// every function their public headers declare is there, and nothing else is
// exported (no internals, no standard-library or Boost template instances).
#include "dynamic_symbols.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string_view>

extern "C" int tidecoreHeadersAsC11(void);

namespace {

const std::filesystem::path kSource = CORVANE_SOURCE_DIR;

// Names the linker and the sanitizers add to every library.
bool toolchainName(std::string_view name) {
    for (std::string_view prefix : {"__asan", "__odr_asan", "__ubsan", "__sanitizer", "__lsan"}) {
        if (name.starts_with(prefix)) return true;
    }
    return name == "_init" || name == "_fini" || name == "_edata" || name == "_end" || name == "__bss_start";
}

struct Loaded {
    explicit Loaded(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Loaded() {
        if (handle) dlclose(handle);
    }
    void* handle;
};

TEST(Exports, TidecoreLoadsWithEveryDeclaredCallAndNothingElse) {
    Loaded lib(TIDECORE_LIBRARY);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto declared = exports::tidecoreDeclared(kSource / "include/tidecore");
    ASSERT_GT(declared.size(), 200u);  // the parse found the interface
    for (const auto& name : declared) {
        EXPECT_NE(dlsym(lib.handle, name.c_str()), nullptr) << name << " is declared but not exported";
    }
    for (const auto& [mangled, name] : exports::dynamicSymbols(TIDECORE_LIBRARY)) {
        if (toolchainName(mangled)) continue;
        EXPECT_TRUE(declared.count(mangled)) << name << " (" << mangled << ") is exported but not declared";
    }
}

TEST(Exports, FernlinkLoadsWithEveryDeclaredCallAndNothingElse) {
    Loaded lib(FERNLINK_LIBRARY);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto declared = exports::fernlinkDeclared(kSource / "include/fernlink");
    ASSERT_TRUE(declared.classes.count("Fernlink_Curl"));
    ASSERT_TRUE(declared.names.count("Fernlink_Curl::loginNAS"));
    ASSERT_TRUE(declared.names.count("iLog_tellArgs"));
    auto symbols = exports::dynamicSymbols(FERNLINK_LIBRARY);
    std::set<std::string> found;
    for (const auto& [mangled, name] : symbols) {
        if (toolchainName(mangled)) continue;
        if (declared.names.count(name)) {
            EXPECT_NE(dlsym(lib.handle, mangled.c_str()), nullptr) << mangled;
            found.insert(name);
            continue;
        }
        bool classData = false;
        for (std::string_view what : {"vtable for ", "typeinfo for ", "typeinfo name for "}) {
            if (name.starts_with(what) && declared.classes.count(name.substr(what.size()))) classData = true;
        }
        EXPECT_TRUE(classData) << name << " (" << mangled << ") is exported but not declared";
    }
    for (const auto& name : declared.names) {
        EXPECT_TRUE(found.count(name)) << name << " is declared but not exported";
    }
}

TEST(Exports, FernlinkKeepsItsServiceTableInside) {
    // The wrappers of the service table are exported; the table's request
    // builders and its template are not, nor is any other name of it.
    std::set<std::string> names;
    for (const auto& [mangled, name] : exports::dynamicSymbols(FERNLINK_LIBRARY)) names.insert(name);
    EXPECT_TRUE(names.count("Fernlink_Curl::getPoolList"));
    EXPECT_TRUE(names.count("Fernlink_Curl::changeNASUserPassword"));
    for (const char* helper : {"fernlink::bodyFromInput", "fernlink::bodyFromInputAndEntry", "fernlink::pagingBody",
                               "fernlink::withNumbers", "fernlink::serviceRequest"}) {
        EXPECT_FALSE(names.count(helper)) << helper << " is exported";
    }
    for (const auto& name : names) EXPECT_EQ(name.find("ServiceDescriptor"), std::string::npos) << name;
    // The same for the cloud client's member table.
    EXPECT_TRUE(names.count("Fernlink_Cloud::hbcldBackupTaskStart"));
    for (const auto& name : names) EXPECT_FALSE(name.starts_with("fernlink::cloud::")) << name;
}

TEST(Exports, EveryTidecoreHeaderCompilesAsC11) {
    // The unit includes each header of include/tidecore on its own (the
    // *_list.h row files are expanded by their includers).
    size_t headers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSource / "include/tidecore")) {
        headers += entry.path().extension() == ".h" && !entry.path().stem().string().ends_with("_list");
    }
    EXPECT_EQ(tidecoreHeadersAsC11(), static_cast<int>(headers));
}

}  // namespace
