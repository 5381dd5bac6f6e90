/*
 * Checks the opening of web addresses with an external tool, and the turning of locale settings
 * into language tags. The opener tests write a small shell script, register it as the fixed path
 * "xdg_open" and look at what it was given or how it ended. That path and the locale variables
 * belong to the whole process, so the tests that change them reset them when they finish.
 */
#include "platform/fixed_paths.h"
#include "platform/locale/preferred_languages.h"
#include "platform/workspace/open_url.h"
#include "testing/fifo_capture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <utility>

namespace {

TEST(OpenUrl, OnlyWebAddressesAreTaken) {
    // The scheme is matched without regard to case, and a port, path or query may follow the host.
    for (const char* url : {"https://192.168.1.5/service?a=1", "http://host", "HTTPS://host:8443/x", "Http://h/"})
        EXPECT_TRUE(platform::isWebAddress(url)) << url;
    // These fail for different reasons: no host after the slashes, another scheme, something in
    // front of the scheme, or a space or control character in the address.
    for (const char* url : {"", "https://", "https:///etc/passwd", "file:///etc/passwd", "javascript:alert(1)",
                            "ftp://host/", "smb://host/share", "-https://host", "https://host/a b",
                            "https://host/\n", "https://host/\x7f", "/usr/bin/xterm", "httpx://host"})
        EXPECT_FALSE(platform::isWebAddress(url)) << url;
}

// The opener tool gets the address as its one argument; anything that is no
// web address never starts it.
TEST(OpenUrl, RunsTheOpenerToolWithTheAddressAlone) {
    testing_support::TempDir dir;
    testing_support::FifoCapture opened(dir.file("opened"));
    const std::string tool = dir.file("opener");
    // The script prints its argument count and then each argument, with a bar after each, because
    // printf repeats its format. One whole address gives "1|address|"; a split or an extra
    // argument would raise the count.
    testing_support::writeFile(tool, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + opened.path().string() + "'\n");
    ::chmod(tool.c_str(), 0755);
    platform::setFixedPath("xdg_open", tool);

    // A working tool is already registered at this point, so the refusal comes from the address
    // itself and not from a missing program.
    EXPECT_EQ(platform::openURL("file:///etc/passwd"), "not an http or https address");
    // The ampersands and percent escapes must arrive unchanged. A shell that was handed this
    // address unquoted would cut it at the first ampersand.
    const std::string url = "https://127.0.0.2/service/nasuserapi?nas_token=a%2Bb&redirect_to=%2Fx&lang=en";
    EXPECT_EQ(platform::openURL(url), "");
    EXPECT_EQ(opened.next(), "1|" + url + "|");

    platform::setFixedPath("xdg_open", dir.file("missing"));
    const std::string why = platform::openURL(url);
    EXPECT_NE(why, "");
    // The address carries a token in its query, so the failure text must not repeat it.
    EXPECT_EQ(why.find("nas_token"), std::string::npos);
    platform::setFixedPath("xdg_open", "");
}

// The completion hears how the opener ended, or why it did not start.
TEST(OpenUrl, TheCompletionTellsHowTheOpenerEnded) {
    testing_support::TempDir dir;
    const std::string tool = dir.file("opener");
    const std::string url = "http://127.0.0.1:9300/login";
    // A clean exit is reported as an empty string and any other as text: "exit 3" becomes "exit
    // status 3".
    for (const auto& [script, outcome] : {std::pair<std::string, std::string>{"exit 0", ""}, {"exit 3", "exit status 3"}}) {
        testing_support::writeFile(tool, "#!/bin/sh\n" + script + "\n");
        ::chmod(tool.c_str(), 0755);
        platform::setFixedPath("xdg_open", tool);
        std::promise<std::string> done;
        platform::openURL(url, {.createsNewApplicationInstance = true},
                          [&done](const std::string& error) { done.set_value(error); });
        auto ended = done.get_future();
        // The wait is bounded, so a completion that never comes fails the test instead of hanging
        // it.
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(ended.get(), outcome);
    }
    std::string why = "not called";
    // For a refused address the completion has already run when openURL returns, so why can be
    // read straight away.
    platform::openURL("file:///etc/passwd", {}, [&why](const std::string& error) { why = error; });
    EXPECT_EQ(why, "not an http or https address");
    platform::setFixedPath("xdg_open", "");
}

// Encoding and modifier are dropped and the underscore becomes a hyphen. Chinese also gains a
// script that follows from the region: Hans for CN and SG, Hant for TW and HK, and none for plain
// "zh". "C" and "POSIX" name no language, so their tag is empty.
TEST(PreferredLanguages, LocaleNamesBecomeLanguageTags) {
    const std::pair<const char*, const char*> table[] = {
        {"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_SG", "zh-Hans-SG"}, {"zh_TW.UTF-8", "zh-Hant-TW"},
        {"zh_HK", "zh-Hant-HK"},       {"zh", "zh"},            {"en_US.UTF-8", "en-US"},
        {"de_DE@euro", "de-DE"},       {"fr", "fr"},            {"C", ""},
        {"POSIX", ""},                 {"C.UTF-8", ""},         {"", ""},
    };
    for (const auto& [name, tag] : table) EXPECT_EQ(platform::languageTag(name), tag) << name;
}

TEST(PreferredLanguages, LanguageListComesFirstThenTheLocale) {
    struct Case {
        const char* language;  // nullptr: unset
        const char* lcAll;
        const char* lang;
        std::vector<std::string> tags;
    };
    // In the first row the LANGUAGE entries come in their own order, followed by the locale's
    // language. In the second, LC_ALL wins over LANG. Where no variable names a language, the
    // answer is "en".
    const Case cases[] = {
        {"zh_TW:fr", nullptr, "en_US.UTF-8", {"zh-Hant-TW", "fr", "en-US"}},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", {"zh-Hans-CN"}},
        {nullptr, nullptr, "de_DE.UTF-8", {"de-DE"}},
        {"", nullptr, "C", {"en"}},
        {nullptr, nullptr, nullptr, {"en"}},
    };
    // setenv needs a real string, so a null value removes the variable instead. This lets a case
    // tell an unset variable from an empty one.
    const auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // Each case sets or clears all four variables, so nothing carries over from the case before or
    // from the environment the tests were started in.
    for (const Case& c : cases) {
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", nullptr);
        set("LANG", c.lang);
        EXPECT_EQ(platform::preferredLanguages(), c.tags);
    }
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
}

}  // namespace
