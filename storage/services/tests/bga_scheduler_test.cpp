// The schedule store: bgasetting.xml made, read, changed and bounded, shared
// by processes.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fixed_paths.h"
#include "storage/services/tests/bga_fixture.h"
#include "testing/file_text.h"
#include "tidecore/result_codes.h"

namespace {

using namespace bga_test;
using testing_support::writeFile;

// Drives the schedule store through its C calls and checks both the lists it returns and the XML
// it leaves on disk. A typical test adds records, reads them back as bytes and compares them at
// fixed offsets, then looks for elements in the file text. Other tests start from a handwritten
// file, old, incomplete, damaged or oversized, to pin down what reading repairs, bounds or
// refuses. The last store tests fork, since the file is shared between processes. Two WWNs are
// used to show that subsystems share one file but keep separate schedules.
const std::string kWwn = "2000-0001-5500-0001";
const std::string kOther = "2000-0001-5500-0002";

using Store = ScheduleFolder;

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reading is enough to create the entry: no schedule has been added when the file is checked.
TEST_F(Store, FirstCallMakesTheSubsystemWithDefaultsAndAnEmptyList) {
    Got got = getSchedules(kWwn);
    ASSERT_EQ(got.rc, 0u);
    ASSERT_EQ(got.list.size(), BGA_SCHEDULE_LIST_HEADER_SIZE);
    // The 17 bytes are six stored counts (32 to 37), five maxima (38 to 42) and six counts of the
    // records in this reply (43 to 48). The type code is the index, so the 4 among the maxima
    // belongs to RC.
    const std::vector<uint8_t> header(got.list.begin() + 32, got.list.begin() + 49);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 4, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    const std::string text = fileText();
    EXPECT_NE(text.find("<Controller WWN=\"" + kWwn + "\">"), std::string::npos) << text;
    // An empty schedule list is written with a "(null)" placeholder, one for each of the six
    // types. A second subsystem brings the total to 12.
    EXPECT_EQ(occurrences(text, "(null)"), 6u);
    EXPECT_NE(text.find("<maxNumRCSchd>4</maxNumRCSchd>"), std::string::npos);
    EXPECT_NE(text.find("\n  <Controller"), std::string::npos);  // written indented

    // A second subsystem joins the file; the first stays.
    ASSERT_EQ(getSchedules(kOther).rc, 0u);
    EXPECT_EQ(occurrences(fileText(), "<Controller "), 2u);
    EXPECT_EQ(occurrences(fileText(), "(null)"), 12u);
}

// Records are added in mixed order on purpose, because the list does not come back in the order of
// adding: BRC is expected first, then MP, then the RC schedules by position.
TEST_F(Store, SchedulesAreAddedChangedDeletedAndListedInOrder) {
    ASSERT_EQ(add(kWwn, rc({3, 12, 7})), 0u);
    ASSERT_EQ(add(kWwn, single(BGA_SCHEDULE_BRC)), 0u);
    ASSERT_EQ(add(kWwn, single(BGA_SCHEDULE_MP, 2)), 0u);
    ASSERT_EQ(add(kWwn, rc({1})), 0u);
    ASSERT_EQ(add(kWwn, rc({2, 4})), 0u);
    EXPECT_NE(fileText().find("<deviceID>3,12,7</deviceID>"), std::string::npos);

    Got all = getSchedules(kWwn);
    ASSERT_EQ(all.rc, 0u);
    EXPECT_EQ(recordsOf(all.list), (std::vector<std::pair<int, int>>{{2, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 2}}));
    // Indexed by type code: one MP (0), three RC (1) and one BRC (2). The reply counts from byte
    // 43 agree here because the request was for all types.
    EXPECT_EQ(std::vector<uint8_t>(all.list.begin() + 32, all.list.begin() + 38),
              (std::vector<uint8_t>{1, 3, 1, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(all.list.begin() + 43, all.list.begin() + 49),
              (std::vector<uint8_t>{1, 3, 1, 0, 0, 0}));
    // The records come back as they were given (RC: with their positions).
    const auto brc = single(BGA_SCHEDULE_BRC), mp = single(BGA_SCHEDULE_MP, 2);
    // Offsets follow from the record sizes: BRC at 56, MP at 56 + 36 = 92, the first RC at 92 + 36
    // = 128, ending at 128 + 46 = 174.
    EXPECT_EQ(std::vector<uint8_t>(all.list.begin() + 56, all.list.begin() + 92), brc);
    EXPECT_EQ(std::vector<uint8_t>(all.list.begin() + 92, all.list.begin() + 128), mp);
    auto first = rc({3, 12, 7});
    first.resize(46);
    EXPECT_EQ(std::vector<uint8_t>(all.list.begin() + 128, all.list.begin() + 174), first);

    // Only the type asked for.
    EXPECT_EQ(recordsOf(getSchedules(kWwn, BGA_SCHEDULE_MP).list), (std::vector<std::pair<int, int>>{{0, 0}}));
    // A buffer that holds the header and one record.
    EXPECT_EQ(getSchedules(kWwn, BGA_SCHEDULE_ALL, 92).rc, I2_RC_BUFFER_IS_TOO_SMALL);

    // Change the second RC schedule, delete it, and the third moves up.
    ASSERT_EQ(modify(kWwn, rc({9}, 1, 600)), 0u);
    Got changed = getSchedules(kWwn, BGA_SCHEDULE_RC);
    uint16_t start = 0;
    // Skips the header (56) and the first RC record, which is 46 bytes with its three ids, then
    // reads the start time at offset 10 of the second.
    std::memcpy(&start, &changed.list[56 + 46 + 10], 2);
    EXPECT_EQ(start, 600);
    // The record passed here has no drive ids, yet the schedule for drive 9 goes: type and
    // position pick what is deleted. Later positions shift down, so a position held from an
    // earlier listing may name another schedule after a delete.
    ASSERT_EQ(remove(kWwn, rc({}, 1)), 0u);
    Got after = getSchedules(kWwn, BGA_SCHEDULE_RC);
    ASSERT_EQ(recordsOf(after.list), (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
    uint16_t ids[2] = {};
    std::memcpy(ids, &after.list[56 + 46 + 40], 4);  // the former third: drives 2 and 4
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 4);
    // The stored MP schedule was built with recurrence type 2 and this record has type 3, so the
    // delete does not depend on matching contents.
    ASSERT_EQ(remove(kWwn, single(BGA_SCHEDULE_MP)), 0u);
    EXPECT_EQ(getSchedules(kWwn, BGA_SCHEDULE_MP).list.size(), BGA_SCHEDULE_LIST_HEADER_SIZE);
    // Another subsystem's schedules are its own.
    EXPECT_EQ(getSchedules(kOther).list.size(), BGA_SCHEDULE_LIST_HEADER_SIZE);
}

TEST_F(Store, LimitsOverlapsAndMissingSchedulesAreRefused) {
    ASSERT_EQ(add(kWwn, rc({1})), 0u);
    ASSERT_EQ(add(kWwn, single(BGA_SCHEDULE_MP)), 0u);
    ASSERT_EQ(add(kWwn, single(BGA_SCHEDULE_PSON)), 0u);
    // One id more than the 256 that a record may carry.
    auto hugeRc = rc(std::vector<uint16_t>(257, 5));
    const struct {
        const char* name;
        std::function<uint32_t()> call;
        uint32_t want;
    } cases[] = {
        {"RC on every drive while one exists", [] { return add(kWwn, rc({})); }, I2_RC_SCHEDULE_ALREADY_EXISTS},
        {"RC sharing drive 1", [] { return add(kWwn, rc({4, 1})); }, I2_RC_SCHEDULE_ALREADY_EXISTS},
        {"second MP with a request count of 0", [] { return add(kWwn, single(BGA_SCHEDULE_MP)); },
         I2_RC_MAX_NUMBER_OF_SCHEDULES},
        {"second MP counted", [] { return add(kWwn, single(BGA_SCHEDULE_MP), {1}); }, I2_RC_MAX_NUMBER_OF_SCHEDULES},
        {"second PSOn", [] { return add(kWwn, single(BGA_SCHEDULE_PSON)); }, I2_RC_MAX_NUMBER_OF_SCHEDULES},
        {"RC of 257 drives", [&] { return add(kWwn, hugeRc); }, I2_RC_PROGRAM_ERROR},
        {"RC record cut short", [] {
             // The list is 56 + 46 = 102 bytes, but 101 are announced, so the last id lies half
             // outside and the record must be refused rather than read past its end.
             auto list = listOf(kWwn, rc({2, 3, 4}));
             return bgas_addBGASchedules(nullptr, asList(list), static_cast<uint32_t>(list.size() - 1));
         }, I2_RC_PROGRAM_ERROR},
        {"delete of no BRC", [] { return remove(kWwn, single(BGA_SCHEDULE_BRC)); }, I2_RC_SCHEDULE_NOT_FOUND},
        {"delete of RC position 1", [] { return remove(kWwn, rc({}, 1)); }, I2_RC_SCHEDULE_NOT_FOUND},
        {"modify of RC position 3", [] { return modify(kWwn, rc({8}, 3)); }, I2_RC_SCHEDULE_NOT_FOUND},
        {"short delete", [] {
             // One byte less than the smallest accepted list, 56 + 36 = 92.
             auto list = listOf(kWwn);
             return bgas_deleteBGASchedules(nullptr, asList(list), 91);
         }, I2_RC_PROGRAM_ERROR},
        {"null list", [] { return bgas_modifyBGASchedules(nullptr, nullptr, 92); }, I2_RC_PROGRAM_ERROR},
    };
    // The cases share one store and run in order. A refused call must leave it unchanged, because
    // the additions below count on exactly one RC schedule being there.
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.want) << c.name;

    // RC up to the maximum of 4, then no more.
    for (uint16_t d = 2; d <= 4; ++d) ASSERT_EQ(add(kWwn, rc({d})), 0u) << d;
    // Drive 9 overlaps none of the stored schedules, so the refusal comes from the limit and not
    // from the overlap check.
    EXPECT_EQ(add(kWwn, rc({9})), I2_RC_MAX_NUMBER_OF_SCHEDULES);
    Got got = getSchedules(kWwn);
    EXPECT_EQ(got.list[33], 4);
    EXPECT_EQ(got.list[32], 1);
    EXPECT_EQ(got.list[36], 1);
}

TEST_F(Store, AFileFromBeforePowerSchedulesIsBroughtUpToDate) {
    // This file knows four schedule types and has neither counts, maxima nor lists for PSOn and
    // PSOff. Its one MP schedule must survive the update.
    writeFile(file(), R"(<?xml version="1.0"?>
<BGASchdSetting><Controller WWN="2000-0001-5500-0001"><overall><version>1.0</version><numMPSchd>1</numMPSchd>
<numRCSchd>0</numRCSchd><numBRCSchd>0</numBRCSchd><numSCSchd>0</numSCSchd><maxNumMPSchd>1</maxNumMPSchd>
<maxNumRCSchd>4</maxNumRCSchd><maxNumBRCSchd>1</maxNumBRCSchd><maxNumSCSchd>1</maxNumSCSchd>
<lastUpdateTime>notused</lastUpdateTime></overall>
<SchdList><MPSchdList><MPSchd><enabled>true</enabled><recurType>daily</recurType><duration>30</duration>
<startTime>120</startTime><recurInterval>3</recurInterval><recurMask>0</recurMask></MPSchd></MPSchdList>
<RCSchdList><RCSchd>(null)</RCSchd></RCSchdList><BRCSchdList><BRCSchd>(null)</BRCSchd></BRCSchdList>
<SCSchdList><SCSchd>(null)</SCSchd></SCSchdList></SchdList></Controller></BGASchdSetting>
)");
    Got got = getSchedules(kWwn);
    ASSERT_EQ(got.rc, 0u);
    ASSERT_EQ(recordsOf(got.list), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(got.list[56 + 9], 1);   // daily
    EXPECT_EQ(got.list[56 + 16], 3);  // every 3 days
    // Taken after a read alone, so the missing elements must have been written back by reading and
    // not by a later change.
    const std::string text = fileText();
    for (const char* element : {"<numPSOnSchd>0</numPSOnSchd>", "<numPSOffSchd>0</numPSOffSchd>",
                                "<maxNumPSOnSchd>1</maxNumPSOnSchd>", "<maxNumPSOffSchd>1</maxNumPSOffSchd>",
                                "<PSOnSchd>(null)</PSOnSchd>", "<PSOffSchd>(null)</PSOffSchd>"})
        EXPECT_NE(text.find(element), std::string::npos) << element;
    EXPECT_EQ(add(kWwn, single(BGA_SCHEDULE_PSOFF)), 0u);
    // Byte 37 is the stored count for type code 5, at 32 + 5.
    EXPECT_EQ(getSchedules(kWwn).list[37], 1);
}

// A "Controller" that lacks its "overall" or some of the values in it gains
// them with their defaults when read, so that an added schedule is counted
// in the file and not lost.
TEST_F(Store, AControllerWithoutItsOverallValuesGainsThemAndKeepsWhatIsAdded) {
    const std::string controller = "<BGASchdSetting><Controller WWN=\"" + kWwn + "\">";
    // The first form has no "overall" at all, the second has one holding just a version and a PSOn
    // count. Both must end in the same header.
    for (const std::string& incomplete :
         {controller + "</Controller></BGASchdSetting>",
          controller + "<overall><version>1.0</version><numPSOnSchd>0</numPSOnSchd></overall></Controller>"
                       "</BGASchdSetting>"}) {
        writeFile(file(), incomplete);
        ASSERT_EQ(add(kWwn, single(BGA_SCHEDULE_MP)), 0u) << incomplete;
        ASSERT_EQ(add(kWwn, rc({4})), 0u) << incomplete;
        Got got = getSchedules(kWwn);
        ASSERT_EQ(got.rc, 0u);
        const std::vector<uint8_t> header(got.list.begin() + 32, got.list.begin() + 49);
        // One MP and one RC stored, the default maxima 1, 4, 1, 1, 1, then one MP and one RC in
        // this reply.
        EXPECT_EQ(header, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 1, 4, 1, 1, 1, 1, 1, 0, 0, 0, 0})) << incomplete;
        const std::string text = fileText();
        EXPECT_LT(text.find("<overall>"), text.find("<SchdList>")) << text;
        // Exactly one match shows that the count was updated in place and not added again beside
        // an old element.
        EXPECT_EQ(occurrences(text, "<numMPSchd>1</numMPSchd>"), 1u) << text;
    }
}

// The samples are an unclosed element, plain text and a document type that defines an entity.
// Reading, adding and deleting must all fail with the parser error, since treating such a file as
// empty would overwrite schedules that might still be recovered by hand.
TEST_F(Store, ADamagedFileIsNeverWritten) {
    for (const std::string& damaged :
         {std::string("<BGASchdSetting><Controller WWN=\"x\">"), std::string("not xml at all"),
          std::string("<!DOCTYPE a [<!ENTITY e \"eeeeeeee\">]><BGASchdSetting>&e;&e;</BGASchdSetting>")}) {
        writeFile(file(), damaged);
        EXPECT_EQ(getSchedules(kWwn).rc, I2_RC_XML_PARSER_ERROR) << damaged;
        EXPECT_EQ(add(kWwn, single(BGA_SCHEDULE_MP)), I2_RC_XML_PARSER_ERROR);
        EXPECT_EQ(remove(kWwn, single(BGA_SCHEDULE_MP)), I2_RC_XML_PARSER_ERROR);
        EXPECT_EQ(fileText(), damaged);
    }
}

TEST_F(Store, AnOversizedFileIsReadWithinItsBounds) {
    // Nine RC schedules counted, six listed, one naming 300 drives; seven MP counted.
    std::string ids;
    for (int i = 0; i < 300; ++i) ids += (i ? "," : "") + std::to_string(i);
    std::string rcs;
    // The first schedule takes drives 0 to 299 and the others 1001 to 1005, so no two of them
    // overlap.
    for (int i = 0; i < 6; ++i)
        rcs += "<RCSchd><enabled>true</enabled><recurType>once</recurType><startTime>" + std::to_string(i) +
               "</startTime><numLogicalDrive>" + (i == 0 ? "300" : "1") + "</numLogicalDrive><deviceID>" +
               (i == 0 ? ids : std::to_string(i + 1000)) + "</deviceID></RCSchd>";
    // The counts (7 and 9) exceed what is listed, and the RC maximum of 200 exceeds the usual 4.
    // Neither may be believed: one MP and four RC schedules are expected back.
    writeFile(file(), "<BGASchdSetting><Controller WWN=\"" + kWwn +
                          "\"><overall><version>1.0</version><numMPSchd>7</numMPSchd><numRCSchd>9</numRCSchd>"
                          "<numPSOnSchd>0</numPSOnSchd><maxNumRCSchd>200</maxNumRCSchd></overall><SchdList>"
                          "<MPSchdList><MPSchd><enabled>true</enabled><startTime>5</startTime></MPSchd></MPSchdList>"
                          "<RCSchdList>" + rcs + "</RCSchdList></SchdList></Controller></BGASchdSetting>");
    Got got = getSchedules(kWwn, BGA_SCHEDULE_ALL, 8192);
    ASSERT_EQ(got.rc, 0u);
    EXPECT_EQ(got.list[32], 1);
    EXPECT_EQ(got.list[33], 4);
    ASSERT_EQ(recordsOf(got.list), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    uint16_t n = 0, last = 0;
    // The first RC record starts after the header and one MP record, at 56 + 36 = 92. Its drive
    // count is at offset 38 and its last possible id, index 255, at 40 + 510.
    std::memcpy(&n, &got.list[56 + 36 + 38], 2);
    std::memcpy(&last, &got.list[56 + 36 + 40 + 2 * 255], 2);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(last, 255);
    // Adds up to 776 bytes: 56 for the header, 36 for MP, 552 for the RC record with 256 ids and
    // 132 for three RC records of the minimum size.
    EXPECT_EQ(got.list.size(), 56u + 36 + (40 + 512) + 3 * 44);

    // Written back bounded: a fifth RC is still refused, one delete leaves three.
    EXPECT_EQ(add(kWwn, rc({2000})), I2_RC_MAX_NUMBER_OF_SCHEDULES);
    ASSERT_EQ(remove(kWwn, rc({}, 0)), 0u);
    // The closing bracket in the search text keeps "<RCSchdList>" from being counted.
    EXPECT_EQ(occurrences(fileText(), "<RCSchd>"), 3u);
    EXPECT_EQ(occurrences(fileText(), "<MPSchd>"), 1u);
}

TEST_F(Store, WithoutAGroupFolderTheFallbackFolderHoldsTheFile) {
    // A regular file stands where a folder would be needed, so no group folder can be made below
    // it and the store has to fall back to "root_home".
    writeFile(dir.file("plain"), "");
    ::setenv("CORVANE_GROUP_CONTAINERS", dir.file("plain/below").c_str(), 1);
    platform::setFixedPath("root_home", dir.path());
    EXPECT_EQ(add(kWwn, single(BGA_SCHEDULE_SC)), 0u);
    // The fixed path outlives the fixture, so it is cleared here before other tests run.
    platform::setFixedPath("root_home", "");
    EXPECT_NE(testing_support::readFile(dir.file("bgasetting.xml")).find("<numSCSchd>1</numSCSchd>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// Runs BODY in a child process; its exit status (0 when BODY returned true).
int inChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and stdio flushing that the child inherited from the test
    // process, which would otherwise run twice.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 128, distinct from the 0 and 1 that BODY can produce. A
    // failed waitpid leaves status at -1, which does not count as a normal exit either.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST_F(Store, AnotherProcessSeesTheSchedulesAndItsOwnAreKept) {
    ASSERT_EQ(add(kWwn, rc({5, 6})), 0u);
    EXPECT_EQ(inChild([] {
                  // The child reports through its return value, because a failed EXPECT there
                  // would be recorded in the child's memory and lost to the parent.
                  Got got = getSchedules(kWwn);
                  return got.rc == 0 && recordsOf(got.list) == std::vector<std::pair<int, int>>{{1, 0}} &&
                         add(kWwn, single(BGA_SCHEDULE_PSON)) == 0;
              }),
              0);
    Got got = getSchedules(kWwn);
    EXPECT_EQ(recordsOf(got.list), (std::vector<std::pair<int, int>>{{4, 0}, {1, 0}}));
}

TEST_F(Store, TwoProcessesChangingTheFileAtOnceLoseNothing) {
    constexpr int kRounds = 25;
    auto work = [](const std::string& wwn) {
        // The delete in each round is needed for the next add to succeed, since the maximum for MP
        // is one.
        for (int i = 0; i < kRounds; ++i)
            if (add(wwn, single(BGA_SCHEDULE_MP)) != 0 || remove(wwn, single(BGA_SCHEDULE_MP)) != 0) return false;
        return add(wwn, single(BGA_SCHEDULE_MP)) == 0 && add(wwn, rc({7})) == 0;
    };
    std::vector<pid_t> children;
    // Both children are started before either is waited for, so their changes can interleave. They
    // use different WWNs but rewrite the same file, so a lost update would show as a missing
    // schedule of the other one.
    for (const std::string& wwn : {kWwn, kOther}) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(work(wwn) ? 0 : 1);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const std::string& wwn : {kWwn, kOther})
        EXPECT_EQ(recordsOf(getSchedules(wwn).list), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}})) << wwn;
    // Every write went through a temporary file that was renamed into place.
    for (const auto& entry : std::filesystem::directory_iterator(conf))
        EXPECT_EQ(entry.path().filename(), "bgasetting.xml");
}

TEST(BgaSchedulerObject, IsMadeAndEnded) {
    void* parameters[4] = {};
    BgaScheduler* scheduler = nullptr;
    EXPECT_EQ(bgas_createBGAScheduler(nullptr, parameters), I2_RC_PROGRAM_ERROR);
    EXPECT_EQ(bgas_createBGAScheduler(&scheduler, nullptr), I2_RC_PROGRAM_ERROR);
    ASSERT_EQ(bgas_createBGAScheduler(&scheduler, parameters), 0u);
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(bgas_saveBGASchedules(scheduler), I2_RC_NOT_IMPLEMENTED);
    EXPECT_EQ(bgas_restoreBGASchedules(scheduler), I2_RC_NOT_IMPLEMENTED);
    // Destroying takes the address of the handle and sets it to null, which is why the second call
    // reports an error instead of freeing twice.
    EXPECT_EQ(bgas_destroyBGAScheduler(&scheduler), 0u);
    EXPECT_EQ(scheduler, nullptr);
    EXPECT_EQ(bgas_destroyBGAScheduler(&scheduler), I2_RC_PROGRAM_ERROR);
    EXPECT_EQ(bgas_destroyBGAScheduler(nullptr), I2_RC_PROGRAM_ERROR);
}

}  // namespace
