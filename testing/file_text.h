// Whole-file reads and writes for tests.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// The bytes of PATH; "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Replaces PATH with TEXT, making its folders first.
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace testing_support
