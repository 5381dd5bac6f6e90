#include "appliance/volumes/tests/volumes_fixture.h"

#include "fernlink/url_encoding.h"

namespace volumes_test {
namespace {

using Unmount = SimulatedVolumes::Unmount;
using VolumeUnmountTest = VolumesTest;

bool mounted(SimulatedVolumes& volumes, const std::string& path) {
    for (const auto& row : volumes.rows())
        if (row.path == path) return true;
    return false;
}

// An answer on another thread ends the wait at once: one pass, on the real
// clock (the answer wakes the waiter; nothing sleeps out a pass).
TEST_F(VolumeUnmountTest, AnAnswerEndsTheWaitAtOnce) {
    struct Case {
        Unmount how;
        int result;
        bool unmounted;
    };
    for (const Case c : {Case{Unmount::Answers, 0, true}, Case{Unmount::Refuses, 200707, false}}) {
        const std::string path = mountFromOutside("Media Files#1");
        volumes->scriptUnmount(path, c.how);
        client->setClock(platform::systemClock());
        const std::size_t logged = logText().size();

        EXPECT_EQ(client->unmountVolume(URLEncodedString(path), false), c.result);

        EXPECT_EQ(mounted(*volumes, path), !c.unmounted);
        EXPECT_EQ(volumes->unmountRequests().back(), path);  // decoded from the URL form
        const std::string log = logText().substr(logged);
        EXPECT_NE(log.find("0. CFRunLoopRunInMode, buffer = "), std::string::npos);
        EXPECT_EQ(log.find("1. CFRunLoopRunInMode"), std::string::npos);
        volumes->unmountFromOutside(path);
    }
}

// No answer within the 50 passes counts as done; an answer after the wait
// writes into the shared answer, which is still alive (the sanitizer would
// see a write into the returned frame).
TEST_F(VolumeUnmountTest, SilenceCountsAsDoneAndALateAnswerFindsLiveState) {
    const std::string never = mountFromOutside("Never");
    const std::string late = mountFromOutside("Late");
    volumes->scriptUnmount(never, Unmount::NeverAnswers);
    volumes->scriptUnmount(late, Unmount::AnswersLate);

    EXPECT_EQ(client->unmountVolume(never, false), 0);
    EXPECT_EQ(clock.slept(), std::chrono::seconds(60));  // 50 x (1 s + 200 ms)
    EXPECT_EQ(client->unmountVolume(late, false), 0);
    EXPECT_TRUE(mounted(*volumes, late));

    volumes->deliverLateAnswers();
    EXPECT_FALSE(mounted(*volumes, late));
    EXPECT_NE(logText().find("unmount_done dissenter is nil"), std::string::npos);
}

TEST_F(VolumeUnmountTest, NothingMountedThereAsksNothingAndWaitsForNothing) {
    EXPECT_EQ(client->unmountVolume(root + "/Gone", false), 0);
    EXPECT_EQ(client->unmountVolume(root + "/Gone", true), 0);  // the background form: one 1 s pause
    EXPECT_EQ(clock.slept(), std::chrono::seconds(1));
}

}  // namespace
}  // namespace volumes_test
