// The comment of every i2_ query and settings declaration against its row of
// the command table: the command line it gives ("0x0414, to the device,
// 120 s, 0 bytes") and the request check it names come from the row, so a
// comment that says otherwise fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One command of the included list, with the call name, data direction, length and check kept as
// text. They can then be compared with the words of a comment and quoted in a failure.
struct Row {
    const char* call;
    unsigned opcode;
    unsigned alternative;
    std::string data;    // "In", "Out", "None"
    unsigned seconds;
    std::string length;  // "CALLER" or a number of bytes
    std::string check;   // "NoCheck" or the name after reqdata_checkReqParam
};

// Each I2_COMMAND entry of the included list expands to one Row, so the macro has to be defined
// before the include and is undefined right after it. The # operator keeps an argument as it is
// spelled, which is how a length of CALLER stays the word "CALLER". Arguments after the check fall
// into the ... and are dropped.
const std::vector<Row>& commandRows() {
#define I2_COMMAND(call, opcode, alternative, data, seconds, length, check, ...) \
    Row{#call, opcode, alternative, #data, seconds, #length, #check},
    static const std::vector<Row> rows = {
#include "storage/api/query_command_list.h"
    };
#undef I2_COMMAND
    return rows;
}

std::string hex4(unsigned value) {
    // Eight bytes hold "0x", up to five digits and the terminating NUL. 0x414 gives "0x0414", with
    // the zero padding and capital digits that a comment must also use to be matched.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The comment of each i2_ declaration of TEXT (a header), by call name
// without "i2_", its lines joined and the leading stars dropped.
std::map<std::string, std::string> declarationComments(const std::string& text) {
    std::map<std::string, std::string> out;
    // Group 1 is the comment's text and group 2 the call name after i2_. Only white space may
    // stand between the end of the comment and TIDECORE_API, and [^;]*? cannot cross a semicolon,
    // so a comment is not paired with a later declaration.
    static const std::regex declaration(R"(/\*((?:[^*]|\*+[^*/])*)\*+/\s*TIDECORE_API[^;]*?\bi2_(\w+)\s*\()");
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
        std::string comment = (*it)[1].str();
        std::string flat;
        std::istringstream lines(comment);
        for (std::string line; std::getline(lines, line);) {
            // Leading spaces and stars go, and a line made only of them is skipped. The rest is
            // joined with single spaces, so a command line wrapped over two comment lines still
            // matches the one-line pattern in commentFaults.
            const auto start = line.find_first_not_of(" *");
            if (start == std::string::npos) continue;
            if (!flat.empty()) flat += ' ';
            flat += line.substr(start);
        }
        out[(*it)[2].str()] = flat;
    }
    return out;
}

// What the comment COMMENT gets wrong about ROW; empty when nothing.
std::vector<std::string> commentFaults(const Row& row, const std::string& comment) {
    std::vector<std::string> faults;
    const std::string opcode = hex4(row.opcode);
    // For "0x0414, to the device, 120 s, 0 bytes" the groups are m[1] "to the device", m[2] "120"
    // and m[3] "0 bytes". The length is optional in the pattern, so a data command that leaves it
    // out still matches and is reported below with an empty length.
    const std::regex line(opcode + R"((?: \([^)]*\))?, (no data|from the device|to the device), (\d+) s(?:, (the caller's length|(\d+) bytes))?)");
    std::smatch m;
    if (!std::regex_search(comment, m, line)) {
        faults.push_back("no command line \"" + opcode + ", <data>, <seconds> s, <length>\"");
        // Without a match there are no groups to compare, so this one fault stands for the whole
        // comment.
        return faults;
    }
    const std::string data = row.data == "In" ? "from the device" : row.data == "Out" ? "to the device" : "no data";
    if (m[1] != data) faults.push_back("says \"" + m[1].str() + "\", the row \"" + data + "\"");
    if (m[2] != std::to_string(row.seconds)) faults.push_back("says " + m[2].str() + " s, the row " + std::to_string(row.seconds) + " s");
    if (row.data != "None") {
        const std::string length = row.length == "CALLER" ? "the caller's length" : row.length + " bytes";
        if (m[3] != length) faults.push_back("says length \"" + m[3].str() + "\", the row \"" + length + "\"");
    } else if (m[3].matched) {
        faults.push_back("gives a length to a command without data");
    }
    // An alternative of 0 means the row has none. Otherwise its opcode may stand anywhere in the
    // comment, not just in the command line.
    if (row.alternative != 0 && comment.find(hex4(row.alternative)) == std::string::npos)
        faults.push_back("does not name the alternative opcode " + hex4(row.alternative));
    if (row.check != "NoCheck") {
        static const std::regex named(R"(reqdata_checkReqParam(\w+))");
        // \w+ takes the whole rest of the name, so a longer name that merely begins with the row's
        // check is reported here, although the find() below would accept it. A comment that names
        // a wrong check in place of the right one gives two faults.
        for (std::sregex_iterator it(comment.begin(), comment.end(), named), end; it != end; ++it) {
            if ((*it)[1] != row.check) faults.push_back("names the check " + (*it)[0].str() + ", the row " + row.check);
        }
        if (comment.find("reqdata_checkReqParam" + row.check) == std::string::npos)
            faults.push_back("does not name its check reqdata_checkReqParam" + row.check);
    }
    return faults;
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty text, which shows up later as missing
    // declarations.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The faults of every row's comment among the headers HEADERS (name, text).
std::vector<std::string> tableFaults(const std::map<std::string, std::string>& headers) {
    std::map<std::string, std::string> comments;
    // The comments of all headers are merged before any row is looked up, so a row does not depend
    // on which header declares its call. If two headers comment the same call, the one later in
    // file name order wins.
    for (const auto& [name, text] : headers)
        for (auto& [call, comment] : declarationComments(text)) comments[call] = comment;
    std::vector<std::string> faults;
    for (const Row& row : commandRows()) {
        auto it = comments.find(row.call);
        if (it == comments.end()) {
            // A row without a commented declaration is a fault itself, and the walk goes on to the
            // next row.
            faults.push_back(std::string("i2_") + row.call + ": no commented declaration");
            continue;
        }
        for (const std::string& fault : commentFaults(row, it->second)) faults.push_back(std::string("i2_") + row.call + ": " + fault);
    }
    return faults;
}

std::map<std::string, std::string> publicHeaders() {
    std::map<std::string, std::string> headers;
    // Only .h files directly in the directory are read, not those in subdirectories. The map sorts
    // them by name, which makes the result independent of the directory's own order.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CORVANE_SOURCE_DIR) / "include/tidecore"))
        if (entry.path().extension() == ".h") headers[entry.path().filename().string()] = readFile(entry.path());
    return headers;
}

TEST(QueryComments, EveryDeclarationSaysWhatItsRowSends) {
    // With an empty or cut-down table the loop below would have little or nothing to compare and
    // would pass, so the size is checked first.
    ASSERT_GT(commandRows().size(), 150u);
    for (const std::string& fault : tableFaults(publicHeaders())) ADD_FAILURE() << fault;
}

TEST(QueryComments, APlantedWrongCommentIsFound) {
    struct Plant {
        const char* what;
        std::string from, to;  // the right text of one comment and a wrong one
        // The call whose comment the plant spoils, and so the name that each resulting fault must
        // begin with.
        const char* fault;
    };
    const std::vector<Plant> plants = {
        {"out with 0 bytes told as no data", "0x0414, to the device, 120 s, 0 bytes", "0x0414, no data, 120 s",
         "i2_prepareArrayForTransport"},
        {"another time-out", "0x0304, from the device, 10 s, 576 bytes", "0x0304, from the device, 60 s, 576 bytes",
         "i2_getSubsystemInfo"},
        {"another length", "0x0304, from the device, 10 s, 576 bytes", "0x0304, from the device, 10 s, 512 bytes",
         "i2_getSubsystemInfo"},
        {"another check", "the caller's length; reqdata_checkReqParamGetChap; CHAP request",
         "the caller's length; reqdata_checkReqParamSetChap; CHAP request", "i2_iscsiGetChapRecord"},
    };
    const auto headers = publicHeaders();
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        // Each plant works on a fresh copy, so the faults of one do not carry over into the next.
        auto planted = headers;
        int replaced = 0;
        for (auto& [name, text] : planted) {
            if (auto at = text.find(plant.from); at != std::string::npos) {
                text.replace(at, plant.from.size(), plant.to);
                ++replaced;
            }
        }
        // The right text must occur in exactly one header. A count of 0 means that the real
        // comment has changed and the plant must be changed with it.
        ASSERT_EQ(replaced, 1);
        const auto faults = tableFaults(planted);
        ASSERT_FALSE(faults.empty());
        // rfind with position 0 is a prefix test. The colon keeps a call from passing for another
        // whose name merely starts the same way.
        for (const std::string& fault : faults) EXPECT_EQ(fault.rfind(std::string(plant.fault) + ":", 0), 0u) << fault;
    }
}

}  // namespace
