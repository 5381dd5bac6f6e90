// A throwaway copy of an application bundle, for tests and benchmarks that
// start its programs: folders made, links kept, programs linked (so each
// copy's processes carry a path of their own), other files copied.
#pragma once

#include <filesystem>

namespace testing_support {

void copyBundle(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace testing_support
