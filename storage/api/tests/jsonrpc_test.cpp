// The JSON-RPC dispatcher: round trips through the method map, the built-in
// methods, the event ring and the hash table under them.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "storage/api/jsonrpc_map.h"
#include "tidecore/jsonrpc.h"
#include "tidecore/result_codes.h"

namespace {

// The response text of REQUEST, parsed.
struct Answer {
    // The dispatcher hands back a heap string that the caller must release with free, so it is
    // copied into raw first. A null answer fails the test but leaves raw empty, and object then
    // stays null instead of crashing the parser.
    explicit Answer(const std::string& request) {
        char* text = jsonrpc_process(request.c_str());
        EXPECT_NE(text, nullptr);
        raw = text ? text : "";
        std::free(text);
        object = json_tokener_parse(raw.c_str());
    }
    ~Answer() { json_object_put(object); }
    // The returned pointer is borrowed from object, so it must not outlive this Answer or be put
    // by the caller. It is null when the response has no result member.
    json_object* result() const {
        json_object* r = nullptr;
        return json_object_object_get_ex(object, "result", &r) ? r : nullptr;
    }
    std::string raw;
    json_object* object = nullptr;
};

// The request still owns params, and adding a value to the response hands over a reference, so a
// clone is added. Adding params itself would leave two owners for one reference.
void echo(json_object* request, json_object* response) {
    json_object* params = nullptr;
    json_object_object_get_ex(request, "params", &params);
    json_object_object_add(response, "result", jsonrpc_clone_object(params));
}
// Two handlers that differ in address and in result let the test below see both which pointer is
// returned on replacement and which handler then answers.
void answerOne(json_object*, json_object* response) { json_object_object_add(response, "result", json_object_new_int(1)); }
void answerTwo(json_object*, json_object* response) { json_object_object_add(response, "result", json_object_new_int(2)); }

TEST(JsonRpc, RegisteredMethodsAnswerAndAreListed) {
    EXPECT_EQ(jsonrpc_add_method("test.echo", echo), nullptr);
    EXPECT_EQ(jsonrpc_add_method("test.number", answerOne), nullptr);
    EXPECT_EQ(jsonrpc_add_method("test.number", answerTwo), answerOne);  // replaced, the old one returned

    Answer echoed(R"({"method": "test.echo", "params": [1, "two", {"three": [3]}]})");
    EXPECT_STREQ(json_object_to_json_string_ext(echoed.result(), JSON_C_TO_STRING_PLAIN), R"([1,"two",{"three":[3]}])");
    Answer number(R"({"method": "test.number"})");
    EXPECT_EQ(json_object_get_int(number.result()), 2);

    Answer listed(R"({"method": "system.listMethods"})");
    std::vector<std::string> names;
    for (size_t i = 0; i < json_object_array_length(listed.result()); ++i)
        names.push_back(json_object_get_string(json_object_array_get_idx(listed.result(), i)));
    // Asserted, not just expected, because back() on an empty vector is undefined. The list must
    // still end with system.events although the test methods were registered before the call.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "system.events");
    EXPECT_NE(std::find(names.begin(), names.end(), "test.echo"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "test.number"), names.end());
}

TEST(JsonRpc, UnknownMethodsAndUnreadableRequestsGetAnEmptyObject) {
    // The five requests fail at different points: a method nobody registered, text that does not
    // parse, an array where an object is needed, no method member, and a method that is not a
    // string.
    for (const char* request : {R"({"method": "test.nobody"})", "not json", "[1, 2]", R"({"params": []})",
                                R"({"method": 5})"}) {
        Answer a(request);
        // The raw text is compared, as json-c prints an empty object with a space by default. A
        // response with an error member or a null result would fail here.
        EXPECT_EQ(a.raw, "{ }") << request;
    }
    // A null request is answered with null and not with an empty object, so Answer, which expects
    // a text, cannot be used for it.
    EXPECT_EQ(jsonrpc_process(nullptr), nullptr);
    EXPECT_EQ(jsonrpc_add_method(nullptr, echo), nullptr);
    EXPECT_EQ(jsonrpc_add_method("test.none", nullptr), nullptr);
}

// The ids of the events "system.events" gives after SEEN.
std::vector<int64_t> eventIds(int64_t seen, std::vector<std::string>* types = nullptr) {
    // For SEEN 98 the request ends in "params": [98], and the answer holds events with ids above
    // 98.
    Answer a(R"({"method": "system.events", "params": [)" + std::to_string(seen) + "]}");
    std::vector<int64_t> ids;
    for (size_t i = 0; i < json_object_array_length(a.result()); ++i) {
        json_object* e = json_object_array_get_idx(a.result(), i);
        json_object* v = nullptr;
        json_object_object_get_ex(e, "id", &v);
        ids.push_back(json_object_get_int64(v));
        if (types) {
            json_object_object_get_ex(e, "type", &v);
            types->push_back(json_object_get_string(v));
        }
    }
    return ids;
}

TEST(JsonRpc, AFullEventRingDropsItsOldestEvents) {
    // The event list belongs to the process, so setting its size first also empties it of whatever
    // ran before; the next line checks that.
    ASSERT_EQ(jsonrpc_set_event_list_size(100), 0u);
    EXPECT_TRUE(eventIds(0).empty());
    json_object* data = json_object_new_object();
    json_object_object_add(data, "drive", json_object_new_int(3));
    jsonrpc_add_event("first", data);
    // The ids are not assumed to start at a fixed number. The first id is read back and all later
    // expectations are counted from it.
    const int64_t first = eventIds(0).at(0);
    // With "first" this makes 101 events for 100 slots, so exactly one is dropped. All of them
    // share the one data object.
    for (int i = 1; i <= 100; ++i) jsonrpc_add_event(("event" + std::to_string(i)).c_str(), data);
    json_object_put(data);  // the ring holds its own references

    std::vector<std::string> types;
    const auto ids = eventIds(0, &types);
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(ids.front(), first + 1);  // the first went when the 101st came
    EXPECT_EQ(ids.back(), first + 100);
    EXPECT_EQ(types.front(), "event1");
    // The seen id is exclusive: asking after the last id gives nothing, and asking after first +
    // 98 gives first + 99 and first + 100.
    EXPECT_TRUE(eventIds(first + 100).empty());
    EXPECT_EQ(eventIds(first + 98).size(), 2u);

    Answer a(R"({"method": "system.events", "params": [)" + std::to_string(first + 99) + "]}");
    json_object* event = json_object_array_get_idx(a.result(), 0);
    json_object *copy = nullptr, *time = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(event, "data", &copy));
    EXPECT_STREQ(json_object_to_json_string_ext(copy, JSON_C_TO_STRING_PLAIN), R"({"drive":3})");
    ASSERT_TRUE(json_object_object_get_ex(event, "time", &time));
    EXPECT_FALSE(std::string(json_object_get_string(time)).empty());

    // A ring of no slots is refused and the ring stays; a new size starts empty.
    EXPECT_EQ(jsonrpc_set_event_list_size(0), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(jsonrpc_set_event_list_size(-3), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(eventIds(0).size(), 100u);
    ASSERT_EQ(jsonrpc_set_event_list_size(2), 0u);
    EXPECT_TRUE(eventIds(0).empty());
    for (const char* t : {"a", "b", "c"}) jsonrpc_add_event(t, nullptr);
    // Numbering goes on across the resize. The events a, b and c get first + 101, 102 and 103, and
    // with two slots a is dropped.
    EXPECT_EQ(eventIds(0), (std::vector<int64_t>{first + 102, first + 103}));
}

TEST(CircularBuffer, WrapsAroundAndHandsBackWhatItDrops) {
    EXPECT_EQ(circular_buffer_create(0), nullptr);
    EXPECT_EQ(circular_buffer_create(-1), nullptr);
    EXPECT_EQ(circular_buffer_push(nullptr, nullptr), nullptr);
    EXPECT_EQ(circular_buffer_size(nullptr), 0);

    circular_buffer* ring = circular_buffer_create(3);
    ASSERT_NE(ring, nullptr);
    // The ring stores the pointers it is given, so the test compares addresses inside this array.
    // A push returns the pointer it displaced, or null while there is still room, which lets the
    // owner release it.
    char items[] = "abcde";
    const char* texts[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(circular_buffer_push(ring, &items[i]), nullptr);
    EXPECT_EQ(circular_buffer_push(ring, &items[3]), &items[0]);
    EXPECT_EQ(circular_buffer_push(ring, &items[4]), &items[1]);
    EXPECT_EQ(circular_buffer_size(ring), 3);
    // Index 0 is the oldest item left. After five pushes into three slots these are c, d and e, at
    // items[2] to items[4].
    for (int i = 0; i < 3; ++i) EXPECT_EQ(circular_buffer_get(ring, i), &items[2 + i]);
    EXPECT_EQ(circular_buffer_get(ring, 3), nullptr);
    EXPECT_EQ(circular_buffer_get(ring, -1), nullptr);
    circular_buffer_free(ring);

    ring = circular_buffer_create(2);
    // Printing treats the items as C strings, so separate literals are pushed here. A pointer to
    // items[3] would print as "de", not "d".
    for (const char* t : texts) circular_buffer_push(ring, const_cast<char*>(t));
    testing::internal::CaptureStdout();
    circular_buffer_print(ring);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "d,e,\n");
    circular_buffer_free(ring);
}

TEST(HashMap, HashesKeysAsTheMapDoesAndGrowsAt176Entries) {
    // Short keys use each character with the factor 37: 97 * 37 + 98 = 3687.
    EXPECT_EQ(hashmap_get_hash("ab"), 'a' * 37 + 'b');
    // Sixteen characters: every second one, with 39.
    uint32_t h = 0;
    const std::string longKey = "abcdefghijklmnop";
    // Unsigned arithmetic wraps by definition where signed overflow would be undefined. The first
    // steps are 97 for a, then 97 * 39 + 99 = 3882 for c.
    for (size_t i = 0; i < longKey.size(); i += 2) h = h * 39u + static_cast<uint32_t>(longKey[i]);
    EXPECT_EQ(hashmap_get_hash(longKey.c_str()), static_cast<int32_t>(h));
    // A key of signed bytes that overflows 32 bits still hashes (no trap under the sanitizer).
    EXPECT_NE(hashmap_get_hash("\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1"), 0);

    hashmap* map = hashmap_create();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->bucketCount, 101u);
    std::vector<std::string> keys;
    // All keys are added before the address of one is taken, since a growing vector would move the
    // strings and leave the map's values dangling.
    for (int i = 0; i < 177; ++i) keys.push_back("method." + std::to_string(i));
    for (int i = 0; i < 176; ++i) EXPECT_EQ(hashmap_put(map, keys[i].c_str(), &keys[i]), nullptr);
    EXPECT_EQ(map->bucketCount, 101u);
    EXPECT_EQ(hashmap_put(map, keys[176].c_str(), &keys[176]), nullptr);
    // The growth is 2 * 101 + 1 = 203. Both limits fit 1.75 times the bucket count, cut to a whole
    // number: 176.75 gives 176 and 355.25 gives 355.
    EXPECT_EQ(map->bucketCount, 203u);
    EXPECT_EQ(map->threshold, 355u);
    for (auto& k : keys) EXPECT_EQ(hashmap_get(map, k.c_str()), &k);
    EXPECT_EQ(hashmap_get(map, "method.177"), nullptr);
    // Putting a known key swaps the value and returns the old one without adding an entry, which
    // is why the walk below still counts 177.
    EXPECT_EQ(hashmap_put(map, keys[5].c_str(), &keys[6]), &keys[5]);

    size_t walked = 0;
    // hashmap_next takes the cursor's address and moves it on; the cursor becomes null after the
    // last entry, which ends the loop.
    for (hashmap_entry* e = hashmap_iterate(map); e;) {
        ASSERT_NE(hashmap_next(&e), nullptr);
        ++walked;
    }
    EXPECT_EQ(walked, 177u);
    hashmap_free(map);
    EXPECT_EQ(hashmap_iterate(nullptr), nullptr);
}

}  // namespace
