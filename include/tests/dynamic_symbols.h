// The exported names of a shared library, read from its dynamic symbol
// table, and the names its public headers declare for export.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace exports {

// Defined, default-visibility symbols of the shared library at PATH:
// mangled name -> demangled function or object name (the part before the
// parameter list, without ABI tags). Throws on a file that is not ELF.
std::map<std::string, std::string> dynamicSymbols(const std::filesystem::path& path);

// The C names that `TIDECORE_API` marks in the headers below FOLDER.
std::set<std::string> tidecoreDeclared(const std::filesystem::path& folder);

// The qualified names ("Class::method", "ns::function", "function") that the
// Fernlink headers below FOLDER declare: the functions at namespace scope, the
// public member functions of classes that are not inline, deleted or
// FERNLINK_LOCAL (service rows of *.def files included in a class count as its
// members), and the objects marked FERNLINK_API.
struct CxxDeclared {
    std::set<std::string> names;
    std::set<std::string> classes;  // the exported classes
};
CxxDeclared fernlinkDeclared(const std::filesystem::path& folder);

}  // namespace exports
