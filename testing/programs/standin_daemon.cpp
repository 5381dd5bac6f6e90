// A service daemon for the daemon management's tests:
//   corvane_standin_daemon [-v FILE] [--ignore-term] [ARG...]
// writes its arguments as one line to FILE (with -v), then runs until a
// signal ends it (with --ignore-term, only SIGKILL does).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string line;
    const char* log = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0 && i + 1 < argc) log = argv[i + 1];
        if (std::strcmp(argv[i], "--ignore-term") == 0) ::signal(SIGTERM, SIG_IGN);
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    if (log) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    for (;;) ::pause();
}
