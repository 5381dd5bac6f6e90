// A program outside the project: it sees only an installed copy of the two
// libraries (all_headers.h, written by the install test, includes every
// installed public header).
#include "all_headers.h"

#include <cstdio>
#include <cstring>

int main() {
    if (std::strcmp(getErrorDescription(I2_RC_NO_ERROR), "no error") != 0) return 1;
    if (URLEncodedString("a b") != "a%20b") return 2;
    // Fernlink's classes, made and used through their public interface only.
    SubsysSetting registry;
    if (registry.setDefaultSubsysData("W1").value("wwn", "") != "W1") return 3;
    Fernlink_Curl client;
    if (client.GroupPath() != "" || Fernlink_Curl::errorDesc(0) != "no error") return 4;
    std::puts("outside program ran");
    return 0;
}
