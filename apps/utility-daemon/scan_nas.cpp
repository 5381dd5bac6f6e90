#include "apps/utility-daemon/scan_nas.h"

#include "fernlink/scan_veltrix_pro_by_slp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The most services one scan keeps: further URLs are dropped, so an agent
// that names thousands cannot make the scan ask after each one in turn.
constexpr std::size_t kMaxServices = 128;

// The scan's state, reset at each call: the URLs as found (each replaced by
// its host once parsed) and the attribute list of each, same index.
struct ScanState {
    std::vector<std::string> cellhiveURL;
    std::vector<std::string> cellhiveAttr;
    std::size_t lindex = 0;  // the service the attribute callback fills
    nlohmann::json multiArray = nlohmann::json::array();
};

ScanState& state() {
    static ScanState s;
    return s;
}

std::string orNone(const nlohmann::json& record, const char* key) {
    const std::string value = record.value(key, "");
    return value.empty() ? "None" : value;
}

}  // namespace

SLPBoolean MySLPSrvURLCallback(SLPHandle, const char* url, unsigned short, SLPError error, void* cookie) {
    if (error == SLP_LAST_CALL) return SLP_TRUE;
    auto* word = static_cast<std::int32_t*>(cookie);
    if (error == SLP_OK) {
        if (word) *word = 0;
        if (state().cellhiveURL.size() < kMaxServices) state().cellhiveURL.emplace_back(url ? url : "");
    } else if (word) {
        *word = error;
    }
    return SLP_TRUE;
}

SLPBoolean MySLPAttrCallback(SLPHandle, const char* attributes, SLPError error, void* cookie) {
    if (error == SLP_LAST_CALL) return SLP_TRUE;
    auto* word = static_cast<std::int32_t*>(cookie);
    ScanState& s = state();
    if (error == SLP_OK) {
        if (word) *word = 0;
        if (s.lindex < s.cellhiveAttr.size()) s.cellhiveAttr[s.lindex] = attributes ? attributes : "";
    } else if (word) {
        *word = error;
    }
    return SLP_TRUE;
}

void scanNAS() {
    const char* const serviceType = "cellhive";
    ScanState& s = state();
    s = ScanState{};
    std::int32_t errorWord = 0;

    SLPHandle handle = nullptr;
    if (SLPOpen("en", SLP_FALSE, &handle) == SLP_OK) {
        SLPFindSrvs(handle, serviceType, nullptr, nullptr, MySLPSrvURLCallback, &errorWord);
        s.cellhiveAttr.assign(s.cellhiveURL.size(), "");
        for (s.lindex = 0; s.lindex < s.cellhiveURL.size(); ++s.lindex)
            SLPFindAttrs(handle, s.cellhiveURL[s.lindex].c_str(), nullptr, "model,WWN,alias", MySLPAttrCallback,
                         &errorWord);
        SLPClose(handle);
    }

    for (std::size_t i = 0; i < s.cellhiveURL.size(); ++i) {
        SLPSrvURL* parsed = nullptr;
        std::string host;
        if (SLPParseSrvURL(s.cellhiveURL[i].c_str(), &parsed) == SLP_OK && parsed) {
            host = parsed->s_pcHost ? parsed->s_pcHost : "";
            SLPFree(parsed);
        }
        s.cellhiveURL[i] = host;
        nlohmann::json record = nlohmann::json::object();
        parseAttr(s.cellhiveAttr[i].c_str(), &record);
        s.multiArray.push_back({{"model", orNone(record, "model")},
                                {"wwn", orNone(record, "wwn")},
                                {"alias", orNone(record, "alias")},
                                {"ip", host}});
    }
}

const nlohmann::json& multiArray() { return state().multiArray; }
