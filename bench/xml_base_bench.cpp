// The record store at 1,000 and 10,000 records: one insert and a list of
// every record, against libxml2 building and writing the same XML once. The
// insert reads, checks and rewrites the whole table under its lock (a copy
// flushed to disk and renamed over it) and the list reads and parses it, so
// the pair should cost a small multiple of the plain write, growing
// linearly with the table.
//
//   build/release/corvane_bench --benchmark_filter=XmlBase
#include "tidecore/xml_base.h"

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kFields[][2] = {
    {"job_id", "firmware-update"}, {"process_id", "0"},          {"input_parameters", "-d 1 -f image.bin"},
    {"output_parameters", ""},     {"timeout_seconds", "3600"},  {"create_time", "20260101120000"},
    {"run_time", "0"},             {"update_time", "20260101120000"}, {"terminate_time", "0"},
    {"state_id", "WAIT"},          {"return_code", "0"},         {"return_message", ""},
    {"percentage", "0"},
};

std::string logId(std::int64_t i) { return "20260101120000" + std::to_string(100000 + i); }

std::string recordText(const std::string& id) {
    std::string text = "<BGPLog>\n\t<log_id>" + id + "</log_id>\n";
    for (const auto& field : kFields)
        text += std::string("\t<") + field[0] + ">" + field[1] + "</" + field[0] + ">\n";
    return text + "</BGPLog>";
}

// A folder whose BGPLog table holds COUNT records, all in state WAIT.
class RecordFolder {
public:
    explicit RecordFolder(std::int64_t count)
        : root_(fs::temp_directory_path() / ("corvane-bench-xmlbase-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        xmlBase_create(path(), "XMLBase", "");
        xmlBase_create(path(), "BGPLog", "");
        const XmlBaseCriterion criterion{"BGPLog", "log_id", "1000000", "1"};
        xmlBase_createCriterion(path(), &criterion);
        std::string table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        for (std::int64_t i = 0; i < count; ++i) table += "\n" + recordText(logId(i));
        xmlBase_truncate(path(), "BGPLog");
        FILE* file = std::fopen((root_ / "BGPLog.xml").c_str(), "w");
        std::fwrite(table.data(), 1, table.size(), file);
        std::fclose(file);
    }
    ~RecordFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const char* path() const { return root_.c_str(); }
    std::string file(const char* name) const { return (root_ / name).string(); }

private:
    fs::path root_;
};

void BM_XmlBaseInsertAndList(benchmark::State& state) {
    RecordFolder folder(state.range(0));
    const std::string id = logId(state.range(0));
    const std::string record = recordText(id);
    for (auto _ : state) {
        if (xmlBase_insert(folder.path(), "BGPLog", record.c_str(), "log_id", id.c_str()) != 0)
            state.SkipWithError("insert failed");
        uint32_t total = 0, returned = 0;
        char* text = nullptr;
        if (xmlBase_list(folder.path(), "BGPLog", "state_id", "WAIT", 0, 0, &total, &returned, &text) != 0)
            state.SkipWithError("list failed");
        benchmark::DoNotOptimize(text);
        std::free(text);
        state.PauseTiming();
        xmlBase_delete(folder.path(), "BGPLog", "log_id", id.c_str());
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_XmlBaseLibxml2WriteOnce(benchmark::State& state) {
    RecordFolder folder(0);
    const std::string path = folder.file("Plain.xml");
    auto name = [](const char* text) { return reinterpret_cast<const xmlChar*>(text); };
    for (auto _ : state) {
        xmlDocPtr doc = xmlNewDoc(name("1.0"));
        xmlNodePtr root = xmlNewNode(nullptr, name("BGPLogs"));
        xmlDocSetRootElement(doc, root);
        for (std::int64_t i = 0; i <= state.range(0); ++i) {
            xmlNodePtr record = xmlNewChild(root, nullptr, name("BGPLog"), nullptr);
            xmlNewTextChild(record, nullptr, name("log_id"), name(logId(i).c_str()));
            for (const auto& field : kFields) xmlNewTextChild(record, nullptr, name(field[0]), name(field[1]));
        }
        xmlSaveFormatFileEnc(path.c_str(), doc, "UTF-8", 1);
        xmlFreeDoc(doc);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_XmlBaseInsertAndList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_XmlBaseLibxml2WriteOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
