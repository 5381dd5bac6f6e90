// Members of the cloud client described as test rows: the input keys each
// one maps and the body the appliance must get for them. Each family of
// members has its own table; the checks below run a whole table.
#pragma once

#include "appliance/cloud/tests/cloud_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace cloud_test {

using Member = json (Fernlink_Cloud::*)(const json&);
using Keys = std::vector<std::pair<const char*, const char*>>;  // input key, body key

enum class RowIdentity { UidAndDomain, None, EmptyBody };

struct Row {
    const char* name;
    Member member;
    const char* service;
    Keys required;
    Keys optional = {};
    json defaults = json::object();  // body key: the value sent when the input lacks it
    RowIdentity identity = RowIdentity::UidAndDomain;
    Keys defaulted = {};  // input keys whose body keys are in DEFAULTS (given in the tests with optional keys)
};

// The value an input key carries in these tests: required keys texts,
// optional and defaulted keys lists (which go out as arrays).
inline json requiredValue(const char* key) { return std::string("r-") + key; }
inline json optionalValue(const char* key) { return json::array({key}); }

// Keys a member does not name: never sent.
inline const json kUnnamed = {{"unnamedKey", 1}, {"task_id", "snake case"}, {"taskname", "lower case"}};

class MemberRowsTest : public CloudTest {
protected:
    // The body of ROW's request for INPUT (with or without its optional keys).
    json expectedBody(const Row& row, bool withOptional) {
        if (row.identity == RowIdentity::EmptyBody) return json::object();
        json body = row.defaults;
        for (const auto& [in, out] : row.required) body[out] = requiredValue(in);
        if (withOptional) {
            for (const auto& [in, out] : row.optional) body[out] = optionalValue(in);
            for (const auto& [in, out] : row.defaulted) body[out] = optionalValue(in);
        }
        if (row.identity == RowIdentity::UidAndDomain) {
            body["uid"] = appliance.uidOf("admin");
            body["domain"] = "Local";
        }
        return body;
    }
    json input(const Row& row, bool withOptional) {
        json in = kUnnamed;
        in["wwn"] = kWwn;
        for (const auto& [key, out] : row.required) in[key] = requiredValue(key);
        if (withOptional) {
            for (const auto& [key, out] : row.optional) in[key] = optionalValue(key);
            for (const auto& [key, out] : row.defaulted) in[key] = optionalValue(key);
        }
        return in;
    }

    // Every member of ROWS posts its own service with the session's token;
    // the body has its keys under their body names, the optional ones only
    // when given, the defaults when not given, and the identity fields;
    // nothing else.
    void expectEveryMemberPostsItsKeys(const std::vector<Row>& rows) {
        storeLoggedInEntry();
        const std::string token = storedEntry()["nas_token"];
        for (const Row& row : rows) {
            for (bool withOptional : {true, false}) {
                SCOPED_TRACE(std::string(row.name) +
                             (withOptional ? " with optional keys" : " with required keys only"));
                appliance.clearRequests();

                const json reply = (cloud.get()->*row.member)(input(row, withOptional));

                const auto calls = serviceCalls(row.service);
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(requestCount(), 1u);
                EXPECT_EQ(calls[0].method, "POST");
                EXPECT_EQ(calls[0].header("Nasinfo"), token);
                EXPECT_EQ(calls[0].json(), expectedBody(row, withOptional));
                EXPECT_EQ(calls[0].body.find(' '), std::string::npos) << "compact JSON: " << calls[0].body;
                EXPECT_EQ(reply["result"], 200) << reply.dump();
                EXPECT_EQ(reply["data"]["addition"]["service"], row.service);
            }
        }
    }

    // A required key of ROWS that is absent, or a missing or empty "wwn":
    // nothing is sent and the reply is the failure reply.
    void expectMissingRequiredKeySendsNothing(const std::vector<Row>& rows) {
        storeLoggedInEntry();
        const json invalid = {{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            std::vector<json> inputs;
            for (const auto& [key, out] : row.required) {
                json in = input(row, true);
                in.erase(key);
                inputs.push_back(in);
            }
            json noWwn = input(row, true);
            noWwn.erase("wwn");
            json emptyWwn = input(row, true);
            emptyWwn["wwn"] = "";
            inputs.push_back(noWwn);
            inputs.push_back(emptyWwn);
            for (const json& in : inputs) EXPECT_EQ((cloud.get()->*row.member)(in), invalid) << in.dump();
            EXPECT_EQ(requestCount(), 0u);
        }
    }
};

}  // namespace cloud_test
