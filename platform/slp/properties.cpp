/*
 * Keeps the settings as text in one table per process, guarded by a mutex and filled on first use.
 * The typed readers fetch the text through property() and convert it anew at each call, so a
 * changed value counts from the next read. Text that does not convert gives the caller's fallback,
 * or is skipped in a list of waits.
 */
#include "properties.h"

#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <strings.h>

namespace slp {
namespace {

const std::map<std::string, std::string>& defaults() {
    static const std::map<std::string, std::string> table = {
        {"net.slp.useScopes", "DEFAULT"},
        {"net.slp.locale", "en"},
        {"net.slp.isBroadcastOnly", "false"},
        {"net.slp.multicastTTL", "255"},
        {"net.slp.multicastMaximumWait", "15000"},
        {"net.slp.multicastTimeouts", "3000,3000,3000,3000,3000"},
        {"net.slp.DADiscoveryTimeouts", "3000,3000,3000,3000,3000"},
        {"net.slp.DAActiveDiscoveryInterval", "1"},
        {"net.slp.unicastMaximumWait", "15000"},
        {"net.slp.unicastTimeouts", "500,750,1000,1750,2500"},
        {"net.slp.datagramTimeouts", "500,750,1000,1750,2500"},
        {"net.slp.MTU", "1400"},
        {"net.slp.port", "427"},
        {"net.slp.useIPv6", "false"},
        {"net.slp.useIPv4", "true"},
    };
    return table;
}

// Text of nothing but blanks gives an empty string, which the callers treat as no name or no
// number.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

class Table {
public:
    // Runs without the lock, since the static in table() is initialized by one thread only. The
    // file comes after the defaults so that its lines replace them, and a later line replaces an
    // earlier one. A file that does not open leaves the defaults.
    Table() {
        for (const auto& [name, value] : defaults()) values_[name] = &keep(value);
        const char* path = std::getenv("CORVANE_SLP_CONF");
        std::ifstream file(path && *path ? path : "/usr/local/etc/slp.conf");
        std::string line;
        while (std::getline(file, line)) {
            // Cutting comes before the search for '=', so "net.slp.MTU = 1200 # lan" stores "1200"
            // and a commented-out setting has no '=' left.
            line = line.substr(0, line.find_first_of("#;"));
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string name = trim(line.substr(0, eq));
            if (!name.empty()) values_[name] = &keep(trim(line.substr(eq + 1)));
        }
    }

    const char* get(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : it->second->c_str();
    }

    void set(const std::string& name, const std::string& value) {
        std::lock_guard lock(mutex_);
        values_[name] = &keep(value);
    }

private:
    // Every text ever handed out stays alive, so a pointer from get() never dangles.
    const std::string& keep(const std::string& value) { return kept_.emplace_back(value); }

    std::mutex mutex_;
    // A list, because its elements never move as it grows; values_ and callers hold pointers into
    // them.
    std::list<std::string> kept_;
    std::map<std::string, const std::string*> values_;
};

Table& table() {
    static Table t;
    return t;
}

// The whole trimmed text must be a number: " 500 " gives 500, "500ms" fails. On failure OUT is
// left as it was.
bool parseNumber(const std::string& text, long& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

const char* property(const std::string& name) { return table().get(name); }

void setProperty(const std::string& name, const std::string& value) { table().set(name, value); }

long propertyNumber(const std::string& name, long fallback) {
    const char* v = property(name);
    long n = 0;
    return v && parseNumber(v, n) ? n : fallback;
}

std::vector<std::chrono::milliseconds> propertyWaits(const std::string& name) {
    std::vector<std::chrono::milliseconds> waits;
    const char* v = property(name);
    std::string text = v ? v : "";
    size_t start = 0;
    // The end is at size() + 1, so the last entry is read too. "500,,x,750" gives 500 and 750; an
    // unknown property gives no waits.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        long n = 0;
        if (parseNumber(text.substr(start, comma - start), n) && n > 0) waits.emplace_back(n);
        start = comma + 1;
    }
    return waits;
}

// Other words, such as "yes" or "1", give the fallback.
bool propertyFlag(const std::string& name, bool fallback) {
    const char* v = property(name);
    if (!v) return fallback;
    std::string t = trim(v);
    if (strcasecmp(t.c_str(), "true") == 0) return true;
    if (strcasecmp(t.c_str(), "false") == 0) return false;
    return fallback;
}

}  // namespace slp
