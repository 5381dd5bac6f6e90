#include "testing/appliance/test_pki.h"

namespace testing_support {
namespace {

std::string pkiFile(const char* name) { return std::string(CORVANE_TEST_PKI_DIR) + "/" + name; }

}  // namespace

std::string testCaFile() { return pkiFile("ca.pem"); }
std::string testServerCertFile() { return pkiFile("server.pem"); }
std::string testServerKeyFile() { return pkiFile("server.key"); }
std::string untrustedServerCertFile() { return pkiFile("untrusted-server.pem"); }
std::string untrustedServerKeyFile() { return pkiFile("untrusted-server.key"); }

}  // namespace testing_support
