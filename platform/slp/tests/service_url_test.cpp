/*
 * Checks SLPParseSrvURL from both sides: accepted URLs must come apart into the expected fields,
 * and malformed ones must give an error and a null result. Both tests run over a table and print
 * the URL at fault.
 */
#include <slp.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SlpParseSrvURL, TakesUrlsApart) {
    struct Case {
        const char* url;
        const char* type;
        const char* host;
        int port;
        const char* part;
    };
    // Covers a missing port read as 0, a type with a second colon, a rest that keeps its leading
    // '/', and a bracketed host.
    const Case cases[] = {
        {"service:cellhive://127.0.0.2", "service:cellhive", "127.0.0.2", 0, ""},
        {"service:cellhive4910://10.0.0.5:8443/admin;x=1", "service:cellhive4910", "10.0.0.5", 8443, "/admin;x=1"},
        {"service:printer:lpr://host.example/queue", "service:printer:lpr", "host.example", 0, "/queue"},
        {"service:x://[fe80::1]:427", "service:x", "[fe80::1]", 427, ""},
    };
    for (const auto& c : cases) {
        SLPSrvURL* parsed = nullptr;
        ASSERT_EQ(SLPParseSrvURL(c.url, &parsed), SLP_OK) << c.url;
        EXPECT_STREQ(parsed->s_pcSrvType, c.type) << c.url;
        EXPECT_STREQ(parsed->s_pcHost, c.host) << c.url;
        EXPECT_EQ(parsed->s_iPort, c.port) << c.url;
        EXPECT_STREQ(parsed->s_pcNetFamily, "") << c.url;
        EXPECT_STREQ(parsed->s_pcSrvPart, c.part) << c.url;
        SLPFree(parsed);
    }
}

TEST(SlpParseSrvURL, RefusesWhatIsNoServiceUrl) {
    for (const char* url : {"", "cellhive", "service:cellhive", "://host", "service:x://", "service:x://h:",
                            "service:x://h:99999", "service:x://h:12ab", "service:x://[fe80::1"}) {
        // Starts as a non-null dummy, so the check below proves that a failed parse clears the
        // pointer.
        SLPSrvURL* parsed = reinterpret_cast<SLPSrvURL*>(1);
        EXPECT_EQ(SLPParseSrvURL(url, &parsed), SLP_PARSE_ERROR) << url;
        EXPECT_EQ(parsed, nullptr) << url;
    }
    EXPECT_EQ(SLPParseSrvURL(nullptr, nullptr), SLP_PARAMETER_BAD);
}

}  // namespace
