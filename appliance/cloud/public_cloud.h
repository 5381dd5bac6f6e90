// What the public cloud members (accounts, tasks, browsing) need beyond a key
// list: the twelve cloud types, a body chosen by the account's cloud type,
// and the browser sign-in that follows an account's add or re-authorisation.
//
// A member whose body depends on the cloud type names its bodies in one
// CloudTypeBodies (public_cloud_bodies.cpp) and takes typedCheck() and
// typedBody() of it as its input check and body:
//
//   FERNLINK_CLOUD_MEMBER(pubcldGetBucket, "pubcld_get_bucket", {}, Identity::None, Layout::EachKey, {},
//                         typedCheck(getBucketBodies), typedBody(getBucketBodies))
//
// A cloud type is compared whole and in the same case. A type that none of
// the member's rows names is refused with 1026 before anything is sent. The
// keys of a row are sent each by itself: an absent optional key is left out
// alone, never the keys after it.
#pragma once

#include "appliance/cloud/cloud_member.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace fernlink::cloud {

// Whether TYPE is one of the twelve cloud types.
bool isCloudType(const nlohmann::json& type);
// Whether TYPE is one of the five whose accounts sign in through the browser.
bool signsInThroughBrowser(const nlohmann::json& type);

// The body keys of the cloud types TYPES (the identity fields listed among
// them as fromEntry() keys where the body has them).
struct CloudTypeRow {
    std::vector<std::string_view> types;
    std::vector<BodyKey> keys;
};

struct CloudTypeBodies {
    BodyKey typeKey;                  // where the input names the cloud type (its kind: Required or Optional)
    std::vector<BodyKey> required;    // further keys checked before anything is sent
    std::vector<CloudTypeRow> rows;   // the rows, one type at most once
    std::vector<BodyKey> common = {};  // added after the row's keys, whatever the type
    // When the input names no type (typeKey Optional): the body "{}" is sent.
    bool emptyWithoutType = false;
    // A last change of the body, with the input.
    void (*finish)(const nlohmann::json& input, nlohmann::json& body) = nullptr;
};

using CloudTypeTable = const CloudTypeBodies& (*)();

InputCheck typedCheck(CloudTypeTable table);
BodyBuilder typedBody(CloudTypeTable table);

// The bodies by cloud type of the members that have them.
const CloudTypeBodies& accountAddBodies();
const CloudTypeBodies& accountAuthBodies();
const CloudTypeBodies& accountModBodies();
const CloudTypeBodies& taskAddBodies();
const CloudTypeBodies& cloudListBodies();
const CloudTypeBodies& getBucketBodies();
const CloudTypeBodies& bucketEndpointBodies();
const CloudTypeBodies& containerBodies();
const CloudTypeBodies& cloudFolderBodies();

// The input check of a task's change: 0 when the input's "data" is a
// dictionary of at least one key, else 1026.
long long taskDataGiven(const nlohmann::json& input);

// The browser sign-in, as the reply step of an account's add or
// re-authorisation: for a browser sign-in type whose REPLY holds
// data.data.url and data.data.random, the page opened (only an http or https
// address, as the opener's one argument) and checkPublicCloudRandomFile()
// asked up to kSignInChecks times, kSignInPause apart on the cloud's clock,
// until the appliance tells the sign-in's outcome, which then becomes REPLY.
// Without a decision REPLY stays as it came.
inline constexpr int kSignInChecks = 120;
inline constexpr std::chrono::seconds kSignInPause{1};
void browserSignIn(Fernlink_Cloud& cloud, const nlohmann::json& input, const nlohmann::json& entry,
                   nlohmann::json& reply);

}  // namespace fernlink::cloud
