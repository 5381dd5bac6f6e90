// Loads a library at run time as a plug-in host does and reports its plug-in
// function table, slot by slot, against the dynamic loader's own lookup.
//
//   corvane_plugin_table_probe LIBRARY HANDLE_LIBRARY SLOTS OUTPUT
//
// LIBRARY is the one whose i2_getPlugInAPITable is called; HANDLE_LIBRARY
// (the same path, or a stand-in) gives the handle the table is filled from;
// SLOTS lists "number name" lines. Eight threads make the first call at the
// same time, then one more call passes another handle. OUTPUT receives
//   count N / threads same|differ / later same|differ
//   slot N NAME filled|empty|wrong   (each listed slot)
//   stray N                          (a filled slot the list does not name)
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Table {
    uint16_t count;
    void (**slots)(void);
};
using GetTable = uint32_t (*)(void*, Table**);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LIBRARY HANDLE_LIBRARY SLOTS OUTPUT\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* handle = std::string(argv[1]) == argv[2] ? library : dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!library || !handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto get = reinterpret_cast<GetTable>(dlsym(library, "i2_getPlugInAPITable"));
    if (!get) {
        std::fprintf(stderr, "no i2_getPlugInAPITable\n");
        return 2;
    }
    std::map<unsigned, std::string> names;
    std::ifstream list(argv[3]);
    for (unsigned number; list >> number;) list >> names[number];

    constexpr int kThreads = 8;
    std::vector<Table*> seen(kThreads, nullptr);
    std::vector<uint32_t> results(kThreads, 1);
    {
        std::latch start(kThreads);
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = get(handle, &seen[i]);
            });
        }
    }
    bool same = true;
    for (int i = 0; i < kThreads; ++i) same = same && results[i] == 0 && seen[i] == seen[0];
    Table* later = nullptr;
    const uint32_t laterResult = get(RTLD_DEFAULT, &later);

    std::ofstream out(argv[4]);
    Table* table = seen[0];
    out << "count " << (table ? table->count : 0) << "\n";
    out << "threads " << (same ? "same" : "differ") << "\n";
    out << "later " << (laterResult == 0 && later == table ? "same" : "differ") << "\n";
    out << "null " << get(handle, nullptr) << "\n";
    if (!table || !table->slots) return 1;
    for (unsigned i = 0; i < table->count; ++i) {
        void* slot = reinterpret_cast<void*>(table->slots[i]);
        auto named = names.find(i);
        if (named == names.end()) {
            if (slot) out << "stray " << i << "\n";
            continue;
        }
        void* expected = dlsym(handle, named->second.c_str());
        out << "slot " << i << " " << named->second << " "
            << (slot != expected ? "wrong" : slot ? "filled" : "empty") << "\n";
    }
    return 0;
}
