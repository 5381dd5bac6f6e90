// The one trust setting of both HTTPS roads (the curl tool's --cacert and
// libcurl's CURLOPT_CAINFO): a CA file trusted in addition to the host's trust
// store. Certificate verification itself is never turned off.
#pragma once

#include <string>

namespace fernlink {

// The CA file: the path given to setCaFile(), else the environment variable
// CORVANE_CA_FILE, else empty (the host's trust store alone).
std::string caFile();

// Sets the CA file for this process; an empty path falls back to CORVANE_CA_FILE.
void setCaFile(std::string path);

}  // namespace fernlink
