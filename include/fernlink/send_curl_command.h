// The curl transport: one HTTPS request to an appliance through the curl
// tool (platform::fixedPath("curl")), its raw output turned into a CurlReply:
//
//   "httpCode"  the status code of the last status line (text), or the
//               decimal text of a hexadecimal code the appliance put in
//               parentheses in its reply text, or 4259840 / 4259896 (numbers)
//               when curl printed nothing
//   "httpDesc"  the reason words of the status line(s), each line's last
//               word followed by ". ", and the reply's last line when it is
//               not JSON; or the error table's text
//   "retToken"  the value of a "Nasinfo" reply header
//   "retData"   the reply's last line when it begins with "[" or "{"
//
// Header lines and the body reach curl on its standard input as a config,
// never on its argument list, so no password or token shows in the process
// list (a body too long for a config line, past 96 KiB, goes through a file
// that only this user can read, removed when curl is done). The peer's certificate is verified against the host's trust store and
// the CA file of the trust setting. Every run has an overall time limit.
// All methods are class methods without shared state: any thread may call
// them, several at once; each blocks until curl has ended.
#pragma once

#include "fernlink/fernlink_export.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class FERNLINK_API SendCurlCommand {
public:
    // Sends METHOD to URL with the HEADER lines ("Name: value") and, when not
    // empty, the body DATA; connect time-out 30 s, overall limit 120 s.
    static nlohmann::json sendCurlCommand(const std::string& url, const std::string& method,
                                          const std::vector<std::string>& header, const std::string& data);

    // POSTs the file at FILEPATH (when not empty) as the multipart field
    // "filename" with the HEADER lines; connect time-out 180 s, overall limit
    // 1800 s. A redirect is followed only while it stays on the same origin.
    static nlohmann::json sendCurlUpload(const std::string& url, const std::vector<std::string>& header,
                                         const std::string& filePath);

    // curl's "-i" output (status lines, headers, body) as a CurlReply. Output
    // without a status line gives neither "httpCode" nor "httpDesc".
    static nlohmann::json parseRetDict(const std::string& output);

    // {"httpDesc": the text before the first "(", "httpCode": the decimal
    // text of the hexadecimal number (an optional "0x" allowed) that follows
    // it} when DESC holds "(" and then ")" around such a number; otherwise
    // {"httpDesc": DESC} alone, the status code standing.
    static nlohmann::json getHttpResponse(const std::string& desc);
};
