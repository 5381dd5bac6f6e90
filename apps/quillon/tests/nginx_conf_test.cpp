/*
 * Checks the text edits for an nginx configuration, first as plain string functions and then by
 * letting nginx itself judge the bundle's edited configuration. All edits share one callable type
 * with an optional result, so a single table holds both reads, which may find nothing, and
 * rewrites. The table fixes which lines an edit may touch: comments and IPv6 listen addresses stay
 * as they are, and a new address goes into the first listen line only.
 */
#include "apps/quillon/nginx_conf.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <optional>
#include <string>

namespace {

using Edit = std::function<std::optional<std::string>(const std::string& conf)>;
namespace nc = quillon::nginxconf;
namespace fs = std::filesystem;

// The readers already return an optional, so a missing directive reaches the table as nullopt.
Edit listenPort() { return [](const std::string& c) { return nc::listenPort(c); }; }
Edit proxyPort() { return [](const std::string& c) { return nc::proxyPort(c); }; }
Edit pidFile() { return [](const std::string& c) { return nc::pidFile(c); }; }
// A port rewrite always returns text, unchanged if no line fits, as with "listen localhost;". The
// port is captured by value because the callable outlives the parameter.
Edit withListenPort(std::string p) {
    return [p](const std::string& c) { return std::optional(nc::withListenPort(c, p)); };
}
Edit withProxyPort(std::string p) {
    return [p](const std::string& c) { return std::optional(nc::withProxyPort(c, p)); };
}
// Here nullopt comes from the edit itself and means that there is nothing to write: the address is
// already there, or the first listen line is an IPv6 one. In the latter case an IPv4 line further
// down is not tried.
Edit withListenAddress(std::string a) {
    return [a](const std::string& c) { return nc::withListenAddress(c, a); };
}

struct Case {
    const char* name;
    std::string conf;
    Edit edit;
    std::optional<std::string> expected;
};

// The two ports and the two spacings differ, so a case can tell which line was read or changed and
// whether its blanks survived.
const std::string kTwoListens =
    "server {\n    listen       127.0.0.1:9300;\n}\nserver {\n    listen 127.0.0.1:9310;\n}\n";
// A listen line with a comment behind it is passed over like one that is commented out. So 9301 is
// read although 9300 comes first, and a new port goes into the third line only.
const std::string kComments =
    "#listen 10.0.0.1:80;\n    listen 127.0.0.1:9300; # main\n    listen 127.0.0.1:9301;\n"
    "    # proxy_pass http://127.0.0.1:1;\n    proxy_pass http://127.0.0.1:9350;\n";
// The proxy line and the allowed origin name the same port, and a new proxy port has to move both.
const std::string kProxy =
    "        location / {\n"
    "            proxy_pass http://127.0.0.1:9350;\n"
    "            add_header Access-Control-Allow-Origin \"http://127.0.0.1:9350\";\n"
    "        }\n";

// The rows copy the texts above, so those must stay defined first: objects at namespace scope in
// one file are built in order. A rewrite keeps everything before the address but drops the words
// up to the semicolon, so default_server is lost. A port ends at its first non-digit, which keeps
// backlog=511 out of 9300, and in an IPv6 address it counts only behind the closing bracket, so
// [::1] has no port rather than port 1.
const Case kCases[] = {
    {"first listen line is read", kTwoListens, listenPort(), "9300"},
    {"both listen lines move", kTwoListens, withListenPort("9301"),
     "server {\n    listen       127.0.0.1:9301;\n}\nserver {\n    listen 127.0.0.1:9301;\n}\n"},
    {"address goes into the first listen line only, spacing kept", kTwoListens,
     withListenAddress("192.168.7.9"),
     "server {\n    listen       192.168.7.9:9300;\n}\nserver {\n    listen 127.0.0.1:9310;\n}\n"},
    {"address already there: nothing to write", kTwoListens, withListenAddress("127.0.0.1"), std::nullopt},
    {"a longer address is not the same address", "listen 127.0.0.10:9300;\n",
     withListenAddress("127.0.0.1"), "listen 127.0.0.1:9300;\n"},
    {"words behind the address go with a new address", "  listen  127.0.0.1:9300 default_server;",
     withListenAddress("10.1.1.1"), "  listen  10.1.1.1:9300;"},
    {"a tab between listen and the address", "\tlisten\t127.0.0.1:9300;\n", withListenAddress("10.1.1.1"),
     "\tlisten\t10.1.1.1:9300;\n"},
    {"a semicolon of its own still closes the line", "listen 127.0.0.1:9300 ;\n", withListenAddress("10.1.1.1"),
     "listen 10.1.1.1:9300;\n"},
    {"words behind the port go with a new port", "    listen 127.0.0.1:9300 default_server;\n",
     withListenPort("9301"), "    listen 127.0.0.1:9301;\n"},
    {"bare port", "  listen 9300;\n", withListenPort("9340"), "  listen 9340;\n"},
    {"bare port with a further word", "listen 9300 default_server;", withListenPort("9340"), "listen 9340;"},
    {"bare port is read", "  listen   9300 ;\n", listenPort(), "9300"},
    {"the port is read without the digits of words behind it", "listen 127.0.0.1:9300 backlog=511;\n",
     listenPort(), "9300"},
    {"a bare port too", "listen 9300 backlog=511;\n", listenPort(), "9300"},
    {"a proxy port is read without the digits of its path", "proxy_pass http://127.0.0.1:9350/v2/;",
     proxyPort(), "9350"},
    {"listen without a port stays", "listen localhost;\n", withListenPort("9340"), "listen localhost;\n"},
    {"listen without a port reads none", "listen localhost;\n", listenPort(), std::nullopt},
    {"commented listen lines are skipped when read", kComments, listenPort(), "9301"},
    {"commented lines never change", kComments, withListenPort("9333"),
     "#listen 10.0.0.1:80;\n    listen 127.0.0.1:9300; # main\n    listen 127.0.0.1:9333;\n"
     "    # proxy_pass http://127.0.0.1:1;\n    proxy_pass http://127.0.0.1:9350;\n"},
    {"commented proxy line is skipped", kComments, proxyPort(), "9350"},
    {"proxy and origin lines follow the application server", kProxy, withProxyPort("9351"),
     "        location / {\n"
     "            proxy_pass http://127.0.0.1:9351;\n"
     "            add_header Access-Control-Allow-Origin \"http://127.0.0.1:9351\";\n"
     "        }\n"},
    {"proxy port is read", kProxy, proxyPort(), "9350"},
    {"proxy path is kept", "proxy_pass http://127.0.0.1:9350/api/;", withProxyPort("9400"),
     "proxy_pass http://127.0.0.1:9400/api/;"},
    {"origin without a port stays", "add_header Access-Control-Allow-Origin \"*\";", withProxyPort("9400"),
     "add_header Access-Control-Allow-Origin \"*\";"},
    {"no listen line", "http {\n}\n", listenPort(), std::nullopt},
    {"no proxy line", "", proxyPort(), std::nullopt},
    {"no text ending in a newline gains one", "listen 127.0.0.1:9300;", withListenPort("9301"),
     "listen 127.0.0.1:9301;"},
    {"an IPv6 listen line keeps its port", "listen 127.0.0.1:9300;\n  listen [::1]:9300;\n", withListenPort("9301"),
     "listen 127.0.0.1:9301;\n  listen [::1]:9300;\n"},
    {"an IPv6 listen line keeps its address", "  listen [::1]:9300;\nlisten 127.0.0.1:9300;\n",
     withListenAddress("10.1.1.1"), std::nullopt},
    {"the port of an IPv6 listen line is read after its brackets", "listen [::]:9302 ipv6only=on;\n", listenPort(),
     "9302"},
    {"an IPv6 line without a port reads none", "listen [::1];\n", listenPort(), std::nullopt},
    {"an IPv6 proxy address without a port keeps its address", "proxy_pass http://[::1]/app/;",
     withProxyPort("9351"), "proxy_pass http://[::1]/app/;"},
    {"an IPv6 proxy address without a port reads none", "proxy_pass http://[::1]/app/;", proxyPort(), std::nullopt},
    {"an IPv6 proxy port is read and moved behind the brackets", "proxy_pass http://[::1]:9350/;",
     withProxyPort("9351"), "proxy_pass http://[::1]:9351/;"},
    {"the pid file is read", "worker_processes 1;\npid        logs/nginx.pid;\n", pidFile(), "logs/nginx.pid"},
    {"a commented pid line and a longer word are no pid line", "# pid a.pid;\npidfile x;\n\tpid\t/run/q.pid ;\n",
     pidFile(), "/run/q.pid"},
    {"no pid line", "pid;\nerror_log logs/error.log;\n", pidFile(), std::nullopt},
};

TEST(NginxConf, EditTable) {
    // Optionals are compared, so finding nothing and returning an empty text are different
    // results.
    for (const auto& c : kCases) EXPECT_EQ(c.edit(c.conf), c.expected) << c.name;
}

TEST(NginxConf, FinalNewlineSurvivesManyRewrites) {
    std::string conf = "listen 127.0.0.1:9300;\n" + kProxy;
    for (int port = 9301; port < 9310; ++port) {
        conf = nc::withListenPort(conf, std::to_string(port));
        conf = nc::withProxyPort(conf, std::to_string(port + 50));
        conf = nc::withListenAddress(conf, port % 2 ? "127.0.0.2" : "127.0.0.1").value();
    }
    // The last round has listen port 9309, proxy port 9359 and, being odd, 127.0.0.2. The expected
    // proxy part is rewritten once only, so equality shows that repeated rewrites neither add nor
    // lose a character.
    EXPECT_EQ(conf, "listen 127.0.0.2:9309;\n" + nc::withProxyPort(kProxy, "9359"));
}

// What Debian's nginx says of CONF (with a test-only error log and pid below
// DIR): empty when it accepts the configuration.
std::string nginxRefusal(const fs::path& dir, const std::string& conf) {
    // Relative paths in the configuration are resolved below the prefix DIR, and nginx does not
    // create missing parent folders.
    fs::create_directories(dir / "conf");
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "temp");
    testing_support::writeFile(dir / "conf/nginx.conf", conf);
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("nginx");
    // With -t nginx checks the configuration and exits without serving; -q drops messages that are
    // not errors. The -c path is relative to the -p prefix.
    spec.arguments = {"-t", "-q", "-p", dir.string(), "-c", "conf/nginx.conf"};
    // nginx complains on standard error, so without merging the returned text would lack the
    // reason.
    spec.mergeStandardError = true;
    platform::ChildResult run = platform::runChild(spec);
    return run.succeeded() ? std::string() : run.describe() + ": " + run.standardOutput;
}

TEST(NginxConf, EveryEditOfTheBundlesConfigurationPassesNginxsTest) {
    if (!fs::exists(platform::fixedPath("nginx"))) GTEST_SKIP() << "no nginx at " << platform::fixedPath("nginx");
    testing_support::TempDir dir("nginx-conf");
    std::string conf = testing_support::readFile(fs::path(CORVANE_SOURCE_DIR) / "apps/quillon/bundle/nginx/conf/nginx.conf");
    const std::string listen = "        listen       127.0.0.1:9300;\n";
    // The literal must match the bundle's line to the blank; without a match the insert below
    // would have no valid position.
    ASSERT_NE(conf.find(listen), std::string::npos);
    // The IPv6 line goes behind the IPv4 one. Placed first, it would make withListenAddress return
    // nullopt, and value() would throw.
    conf.insert(conf.find(listen) + listen.size(), "        listen       [::1]:9300;\n");
    // The configuration has to pass before it is edited, so that a later refusal points to the
    // edits.
    ASSERT_EQ(nginxRefusal(dir.path(), conf), "");
    conf = nc::withListenAddress(conf, "127.0.0.2").value();
    conf = nc::withListenPort(conf, "9301");
    conf = nc::withProxyPort(conf, "9351");
    // Address and port have both changed in the IPv4 line, while the IPv6 line right below is
    // untouched.
    EXPECT_NE(conf.find("listen       127.0.0.2:9301;\n        listen       [::1]:9300;\n"), std::string::npos) << conf;
    EXPECT_EQ(nginxRefusal(dir.path(), conf), "");
}

}  // namespace
