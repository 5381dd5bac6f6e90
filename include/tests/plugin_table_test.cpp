// The plug-in function table as a program that loads the library at run time
// sees it: the probe (testing/programs/plugin_table_probe.cpp) asks for the
// table from eight threads at once, in a process of its own each time, and
// tells each slot against the dynamic loader's lookup of the slot's name.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace {

const std::string kSlots = std::string(CORVANE_SOURCE_DIR) + "/include/tests/plugin_slots.txt";

struct Report {
    std::map<std::string, std::string> head;       // count, threads, later, null
    std::map<unsigned, std::string> slots;         // number -> filled, empty or wrong
    std::map<unsigned, std::string> names;         // number -> name
    std::set<unsigned> strays;
};

// Runs the probe on LIBRARY with the handle of HANDLE_LIBRARY.
Report probe(const std::string& library, const std::string& handleLibrary) {
    testing_support::TempDir dir;
    const std::string out = dir.file("report.txt");
    std::vector<std::string> args = {PLUGIN_TABLE_PROBE, library, handleLibrary, kSlots, out};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Report r;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start the probe";
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    std::istringstream lines(testing_support::readFile(out));
    for (std::string kind; lines >> kind;) {
        if (kind == "slot") {
            unsigned n = 0;
            std::string name, state;
            lines >> n >> name >> state;
            r.slots[n] = state;
            r.names[n] = name;
        } else if (kind == "stray") {
            unsigned n = 0;
            lines >> n;
            r.strays.insert(n);
        } else {
            lines >> r.head[kind];
        }
    }
    return r;
}

void expectOneTable(const Report& r) {
    EXPECT_EQ(r.head.at("count"), "768");
    EXPECT_EQ(r.head.at("threads"), "same");  // eight first calls at once: one table
    EXPECT_EQ(r.head.at("later"), "same");    // another handle later: the same table
    EXPECT_EQ(r.head.at("null"), "1026");     // 0x402 without an out pointer
    EXPECT_TRUE(r.strays.empty()) << "a slot the list does not name is filled";
    EXPECT_EQ(r.slots.size(), 123u);
}

TEST(PlugInTable, EverySlotIsTheLibrarysOwnExportOfItsName) {
    const Report r = probe(TIDECORE_LIBRARY, TIDECORE_LIBRARY);
    expectOneTable(r);
    for (const auto& [n, state] : r.slots) EXPECT_NE(state, "wrong") << "slot " << n << " " << r.names.at(n);
    // Slot 0 is the call itself; the "NULL" slots stay empty.
    EXPECT_EQ(r.slots.at(0), "filled");
    EXPECT_EQ(r.slots.at(146), "empty");
    EXPECT_EQ(r.slots.at(148), "empty");
    // The calls this library builds fill their slots.
    for (unsigned n : {1u, 2u, 40u, 68u, 80u, 82u, 83u, 84u, 85u, 97u, 115u, 160u, 352u, 767u})
        EXPECT_EQ(r.slots.at(n), "filled") << r.names.at(n);
    size_t filled = 0;
    for (const auto& [n, state] : r.slots) filled += state == "filled";
    std::cout << filled << " of 121 named slots filled\n";
}

TEST(PlugInTable, AStandInLackingOneNameLeavesExactlyThatSlotEmpty) {
    const Report r = probe(TIDECORE_LIBRARY, PLUGIN_STANDIN_LIBRARY);
    expectOneTable(r);
    for (const auto& [n, state] : r.slots) {
        const std::string& name = r.names.at(n);
        const bool absent = name == "NULL" || name == "i2_getBatteryInfo";
        EXPECT_EQ(state, absent ? "empty" : "filled") << "slot " << n << " " << name;
    }
    EXPECT_EQ(r.names.at(149), "i2_getBatteryInfo");
}

}  // namespace
