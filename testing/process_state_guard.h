// What a test changes for the whole process, put back when the guard ends:
// the environment (every variable, however it was changed), the in-process
// fixed path overrides, the SLP properties set through it and the probes
// replaced through it.
//
//   testing_support::ProcessStateGuard state;   // a fixture member
//   ::setenv("CORVANE_SLP_CONF", "/dev/null", 1);
//   state.setSlpProperty("net.slp.unicastMaximumWait", "600");
//   state.replace(&ConfigSetting::setPortProbe, fakeProbe);
//
// Every test program also runs each test inside a guard of its own (the
// test main of testing/test_main), so a test that forgets leaves nothing
// behind for the next one.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class ProcessStateGuard {
public:
    ProcessStateGuard();  // takes the environment and the fixed path overrides as they are
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

    // SLPSetProperty(NAME, VALUE); the value before the first change comes back.
    void setSlpProperty(const std::string& name, const std::string& value);

    // SET(VALUE) for a setter that returns what it replaces (a probe or a
    // hook); the replaced one is set again when the guard ends.
    template <typename Setter, typename Value>
    void replace(Setter set, Value value) {
        auto previous = set(std::move(value));
        undo_.push_back([set, previous = std::move(previous)]() mutable { set(std::move(previous)); });
    }

    // Puts everything back now (the destructor does it too); the guard then
    // holds the state as it is, as if made anew.
    void restore();

private:
    void take();

    std::map<std::string, std::string> environment_;
    std::vector<std::pair<std::string, std::string>> fixedPaths_;
    std::vector<std::function<void()>> undo_;  // run last first
};

}  // namespace testing_support
