// The conf file reader: tags, comments, blanks, defaults and buffer sizes,
// through real files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "storage/decode/conf_file.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/conf_file.h"
#include "tidecore/result_codes.h"

namespace {

class ConfFileTest : public ::testing::Test {
protected:
    // Opens a conf file of TEXT.
    ConfFile* open(const std::string& text) {
        testing_support::writeFile(dir.file("test.conf"), text);
        ConfFile* file = nullptr;
        EXPECT_EQ(createConfFile(&file, dir.file("test.conf").c_str()), I2_RC_NO_ERROR);
        return file;
    }
    std::string lookUp(const std::string& text, const char* tag = "FakeEvent") {
        ConfFile* file = open(text);
        char value[512] = "untouched";
        EXPECT_EQ(getConfFileString(file, tag, "FALSE", value, sizeof value), I2_RC_NO_ERROR);
        destroyConfFile(&file);
        return value;
    }
    testing_support::TempDir dir;
};

TEST_F(ConfFileTest, StringValues) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"FakeEvent = TRUE   # switched on for the demo\n", "TRUE"},
        {"FakeEvent=A\\#B\n", "A#B"},
        {"#FakeEvent = TRUE\n", "FALSE"},
        {"FakeEvent =\nOther = 1\nFakeEvent = TRUE\n", "TRUE"},
        {"FakeEventX = prefix\n", "prefix"},          // the tag matches as a prefix
        {"FakeEvent TRUE\n", "FALSE"},                 // no "="
        {" FakeEvent = TRUE\n", "FALSE"},              // the line must begin with the tag
        {"FakeEvent = two words  ", "two words"},      // no newline at the end
        {"Other = FakeEvent = no\n", "FALSE"},
        {"FakeEvent = a = b\n", "a = b"},              // the first "=" after the tag
        {"", "FALSE"},
    };
    for (const auto& c : cases) EXPECT_EQ(lookUp(c.text), c.value) << c.text;
}

TEST_F(ConfFileTest, LongLinesAreCutAt303Characters) {
    const std::string value(400, 'v');
    EXPECT_EQ(lookUp("Tag = " + value + "\nNext = 1\n", "Tag"), std::string(303 - 6, 'v'));
    EXPECT_EQ(lookUp("Tag = " + value + "\nNext = 1\n", "Next"), "1");
}

TEST_F(ConfFileTest, ValueThatDoesNotFitTheBufferIsRefused) {
    ConfFile* file = open("Tag = " + std::string(256, 'x') + "\nFits = " + std::string(255, 'y') + "\n");
    char value[256] = "untouched";
    EXPECT_EQ(getConfFileString(file, "Tag", "d", value, sizeof value), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_STREQ(value, "untouched");
    EXPECT_EQ(getConfFileString(file, "Fits", "d", value, sizeof value), I2_RC_NO_ERROR);
    EXPECT_EQ(std::string(value), std::string(255, 'y'));
    // The default is held to the same size.
    EXPECT_EQ(getConfFileString(file, "Missing", "long default", value, 5), I2_RC_BUFFER_IS_TOO_SMALL);
    destroyConfFile(&file);
}

TEST_F(ConfFileTest, NumberValues) {
    ConfFile* file = open("Count = 12abc\nBad = abc\nBad = -7\nWord = abc\n");
    int32_t number = 0;
    EXPECT_EQ(getConfFileInt(file, "Count", 5, &number), I2_RC_NO_ERROR);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(getConfFileInt(file, "Bad", 5, &number), I2_RC_NO_ERROR);
    EXPECT_EQ(number, -7);  // the first line that reads as a number
    EXPECT_EQ(getConfFileInt(file, "Word", 5, &number), I2_RC_NO_ERROR);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(getConfFileInt(nullptr, "Count", 9, &number), I2_RC_NO_ERROR);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(getConfFileInt(file, nullptr, 9, &number), I2_RC_INVALID_PARAMETER);
    destroyConfFile(&file);
}

TEST_F(ConfFileTest, HandleLifecycle) {
    ConfFile* file = nullptr;
    EXPECT_EQ(createConfFile(&file, dir.file("missing.conf").c_str()), I2_RC_FILE_IS_NOT_FOUND);
    EXPECT_EQ(file, nullptr);
    char value[16];
    EXPECT_EQ(getConfFileString(nullptr, "Tag", "dflt", value, sizeof value), I2_RC_NO_ERROR);
    EXPECT_STREQ(value, "dflt");
    EXPECT_EQ(getConfFileString(nullptr, "Tag", nullptr, value, sizeof value), I2_RC_INVALID_PARAMETER);
    file = open("Tag = 1\n");
    EXPECT_EQ(destroyConfFile(&file), I2_RC_NO_ERROR);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(destroyConfFile(&file), I2_RC_NO_ERROR);
    EXPECT_EQ(destroyConfFile(nullptr), I2_RC_INVALID_PARAMETER);
}

// A FIFO, a device that never ends and a folder in the conf file's place
// are no conf file: the open neither waits for a writer nor reads for ever.
TEST_F(ConfFileTest, OnlyARegularFileIsRead) {
    ASSERT_EQ(::mkfifo(dir.file("fifo.conf").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.conf"));
    std::filesystem::create_directory(dir.file("folder.conf"));
    for (const char* name : {"fifo.conf", "zero.conf", "folder.conf"}) {
        ConfFile* file = nullptr;
        EXPECT_EQ(createConfFile(&file, dir.file(name).c_str()), I2_RC_FILE_IS_NOT_FOUND) << name;
        EXPECT_EQ(file, nullptr) << name;
    }
    // A link to a regular file is read as the file.
    testing_support::writeFile(dir.file("real.conf"), "Tag = linked\n");
    std::filesystem::create_symlink(dir.file("real.conf"), dir.file("link.conf"));
    ConfFile* file = nullptr;
    ASSERT_EQ(createConfFile(&file, dir.file("link.conf").c_str()), I2_RC_NO_ERROR);
    char value[16];
    EXPECT_EQ(getConfFileString(file, "Tag", "d", value, sizeof value), I2_RC_NO_ERROR);
    EXPECT_STREQ(value, "linked");
    destroyConfFile(&file);
}

TEST_F(ConfFileTest, OnlyTheFirstPartOfALongFileIsRead) {
    const size_t limit = tidecore::decode::kMaxConfFileSize;
    std::string text = "Early = 1\n";
    text += std::string(limit - text.size() - 9, '#') + "\n";
    text += "Edge = 22\nLate = 3\n";  // "Edge = 2" ends the part that is read
    EXPECT_EQ(lookUp(text, "Early"), "1");
    EXPECT_EQ(lookUp(text, "Edge"), "2");
    EXPECT_EQ(lookUp(text, "Late"), "FALSE");
}

}  // namespace
