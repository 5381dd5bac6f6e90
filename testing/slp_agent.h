// The independent SLPv2 service agent of the tests (../shared/tools/slp-sa.py
// beside the project, or $CORVANE_SLP_SA), run as a child process for as
// long as the object lives. Start agents only inside a private network
// namespace (testing/private_network.h): they bind port 427 and join the
// SLP multicast group.
//
//   testing_support::SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, "(WWN=1)");
//   ASSERT_TRUE(agent.ready()) << agent.error();
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class SlpAgent {
public:
    // An agent on ADDRESS serving SERVICES with ATTRIBUTES; OPTIONS are more
    // of its arguments ("--drop", "2", "--second-round", ...). Its log of
    // requests goes to logPath(). Waits until it listens.
    SlpAgent(const std::string& address, const std::vector<std::string>& services, const std::string& attributes,
             const std::vector<std::string>& options = {});
    ~SlpAgent();
    SlpAgent(const SlpAgent&) = delete;
    SlpAgent& operator=(const SlpAgent&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The agent's log so far, one line per request received:
    // "fn=1 xid=7 mcast=1 prlist=127.0.0.2 what=cellhive".
    std::vector<std::string> requests() const;
    const std::string& logPath() const { return logPath_; }

private:
    pid_t pid_ = -1;
    std::string error_;
    std::string logPath_;
};

// The path of slp-sa.py.
std::string slpAgentScript();

}  // namespace testing_support
