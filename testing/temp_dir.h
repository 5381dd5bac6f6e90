// A private scratch folder for one test, removed with everything in it when
// the object goes away.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
public:
    // Makes a new folder "<system temp>/<prefix>-XXXXXX"; throws on failure.
    explicit TempDir(const std::string& prefix = "corvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // PATH()/NAME.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testing_support
