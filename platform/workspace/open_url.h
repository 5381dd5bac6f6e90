// Opening web pages in the desktop's default browser.
//
// The opener tool (fixed path "xdg_open", by default /usr/bin/xdg-open; tests
// put a stand-in there) is started with the address as its one argument and
// nothing waits for it: the page opens while the caller goes on. Only http
// and https addresses are opened, so an address built from outside input can
// never make the desktop run a program or open a local file.
//
//   if (auto why = platform::openURL("https://192.168.1.5/"); !why.empty()) log(why);
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Whether URL is an address the opener takes: "http://" or "https://" (the
// scheme in any case) followed by a host, and no blank or control character
// anywhere.
bool isWebAddress(std::string_view url);

// Starts the opener on URL. Empty when it started; else why not (the text
// never repeats the address, which may carry a session token).
std::string openURL(const std::string& url);

struct OpenConfiguration {
    // Ask for a new instance of the browser. The desktop's opener has no such
    // choice; the browser decides.
    bool createsNewApplicationInstance = false;
};

// As openURL(URL), and COMPLETION gets the outcome: why the opener did not
// start (at once, on the calling thread), or, once the opener has ended, ""
// when it ended with status 0, else how it ended ("exit status 3"), on the
// thread that saw it end.
void openURL(const std::string& url, const OpenConfiguration& configuration,
             std::function<void(const std::string& error)> completion);

}  // namespace platform
