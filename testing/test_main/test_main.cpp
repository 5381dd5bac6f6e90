// The main of every test program: Google Test's, with each test run inside a
// ProcessStateGuard, so what one test leaves changed (the environment, fixed
// paths) never reaches the tests after it when the program runs whole.
#include "testing/process_state_guard.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

class RestoreAfterEachTest final : public ::testing::EmptyTestEventListener {
    // The fixture is made after OnTestStart and gone before OnTestEnd.
    void OnTestStart(const ::testing::TestInfo&) override {
        guard_ = std::make_unique<testing_support::ProcessStateGuard>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { guard_.reset(); }

    std::unique_ptr<testing_support::ProcessStateGuard> guard_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreAfterEachTest);
    return RUN_ALL_TESTS();
}
