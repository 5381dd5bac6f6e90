// A program that carries copies of its own of Fernlink's SLP callbacks under
// the same names, exported as widely as a program can export them
// (-rdynamic). Fernlink's discovery must still reach its own callbacks: this
// program's copies would put "program-copy" into every result.
//
//   corvane_slp_callback_copy 127.0.0.2   prints the unicast and the multicast records
#include "fernlink/scan_veltrix_pro_by_slp.h"

#include <slp.h>

#include <cstdio>

// The library keeps its own under these names inside.
extern "C" SLPBoolean MySLPSrvURLCallback(SLPHandle, const char*, unsigned short, SLPError, void*);
extern "C" SLPBoolean MySLPAttrCallback(SLPHandle, const char*, SLPError, void*);

extern "C" __attribute__((visibility("default"))) SLPBoolean MySLPSrvURLCallback(SLPHandle, const char*,
                                                                                 unsigned short, SLPError,
                                                                                 void* cookie) {
    static_cast<nlohmann::json*>(cookie)->push_back("service:cellhive://10.9.9.9");
    return SLP_TRUE;
}

extern "C" __attribute__((visibility("default"))) SLPBoolean MySLPAttrCallback(SLPHandle, const char*, SLPError,
                                                                               void* cookie) {
    (*static_cast<nlohmann::json*>(cookie))[0] = "(WWN=program-copy)";
    return SLP_FALSE;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ScanVeltrixProBySlp::applySlpSettings();
    SLPSetProperty("net.slp.multicastTimeouts", "300");
    SLPSetProperty("net.slp.multicastMaximumWait", "300");
    std::printf("%s\n%s\n", scanNASByUnicast(argv[1]).dump().c_str(),
                ScanVeltrixProBySlp().init().scanNAS().dump().c_str());
    return 0;
}
