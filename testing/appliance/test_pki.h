// The certificates of the test appliance, made at build time by the openssl
// tool (cmake/TestCertificates.cmake).
#pragma once

#include <string>

namespace testing_support {

// The test CA that signs the appliance's certificate. Tests trust it through
// the transports' CA-file setting; verification stays on.
std::string testCaFile();

// The appliance's certificate chain and key (valid for localhost and
// 127.0.0.1 to 127.0.0.32).
std::string testServerCertFile();
std::string testServerKeyFile();

// A certificate for the same names from a CA that nobody trusts.
std::string untrustedServerCertFile();
std::string untrustedServerKeyFile();

}  // namespace testing_support
