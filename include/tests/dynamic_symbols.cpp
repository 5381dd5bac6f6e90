#include "dynamic_symbols.h"

#include "platform/files/fd_io.h"

#include <cxxabi.h>
#include <elf.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <vector>

namespace exports {
namespace {

std::string readFile(const std::filesystem::path& path) {
    auto bytes = platform::readWholeFile(path.string());
    if (!bytes) throw std::runtime_error("cannot read " + path.string());
    return std::move(*bytes);
}

// "ns::f[abi:cxx11](int)" -> "ns::f"; "vtable for X" stays.
std::string plainName(std::string name) {
    if (auto paren = name.find('('); paren != std::string::npos) name.resize(paren);
    for (size_t tag; (tag = name.find("[abi:")) != std::string::npos;) {
        name.erase(tag, name.find(']', tag) - tag + 1);
    }
    return name;
}

std::string demangle(const char* mangled) {
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) return mangled;
    std::string out(text);
    std::free(text);
    return out;
}

// Comments, preprocessor lines and literals out, so that only declarations remain.
std::string stripped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i);
            i = i == std::string::npos ? text.size() : i + 2;
            out += ' ';
        } else if (text[i] == '"' || text[i] == '\'') {
            char quote = text[i++];
            while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
            ++i;
            out += "\"\"";
        } else if (text[i] == '#' && (out.empty() || out.find_last_not_of(" \t") == std::string::npos ||
                                      out[out.find_last_not_of(" \t")] == '\n')) {
            // A preprocessor line, continued by a backslash.
            while (i < text.size() && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier that ends TEXT (before trailing blanks and an array bound), or "".
std::string lastIdentifier(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\n");
    if (end != std::string::npos && text[end] == ']') {
        size_t open = text.rfind('[', end);
        end = open == std::string::npos || open == 0 ? std::string::npos : text.find_last_not_of(" \t\n", open - 1);
    }
    if (end == std::string::npos) return {};
    size_t begin = end + 1;
    while (begin > 0 && identifierChar(text[begin - 1])) --begin;
    if (begin == end + 1 || std::isdigit(static_cast<unsigned char>(text[begin]))) return {};
    if (begin > 0 && text[begin - 1] == '~') --begin;
    return text.substr(begin, end + 1 - begin);
}

bool hasWord(const std::string& text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool before = at == 0 || !identifierChar(text[at - 1]);
        bool after = at + word.size() >= text.size() || !identifierChar(text[at + word.size()]);
        if (before && after) return true;
    }
    return false;
}

// The name a declaration statement declares as a function, or "" when it
// declares none (a variable, a type, a deleted or defaulted member).
std::string declaredFunction(const std::string& statement) {
    for (std::string_view word : {"using", "typedef", "friend", "template", "enum", "static_assert"}) {
        if (hasWord(statement, word)) return {};
    }
    auto paren = statement.find('(');
    if (paren == std::string::npos) return {};
    if (auto eq = statement.find('='); eq != std::string::npos && (eq < paren ||
        statement.find("delete", eq) != std::string::npos || statement.find("default", eq) != std::string::npos)) {
        return {};
    }
    std::string name = lastIdentifier(statement.substr(0, paren));
    return name == "operator" ? std::string() : name;
}

}  // namespace

std::map<std::string, std::string> dynamicSymbols(const std::filesystem::path& path) {
    std::string image = readFile(path);
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
        image[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error(path.string() + " is not a 64-bit ELF file");
    }
    auto header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    auto sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    std::map<std::string, std::string> out;
    for (int s = 0; s < header->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_DYNSYM) continue;
        const char* strings = image.data() + sections[sections[s].sh_link].sh_offset;
        auto symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
        size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        for (size_t i = 1; i < count; ++i) {
            const Elf64_Sym& sym = symbols[i];
            int bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
            if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
            const char* name = strings + sym.st_name;
            out[name] = plainName(demangle(name));
        }
    }
    return out;
}

std::set<std::string> tidecoreDeclared(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".h") continue;
        std::string text = stripped(readFile(entry.path()));
        for (size_t at = text.find("TIDECORE_API"); at != std::string::npos; at = text.find("TIDECORE_API", at + 1)) {
            size_t begin = at + std::string_view("TIDECORE_API").size();
            if (begin < text.size() && identifierChar(text[begin])) continue;  // TIDECORE_API_x
            std::string declaration = text.substr(begin, text.find_first_of(";{", begin) - begin);
            std::string name = declaredFunction(declaration);
            if (name.empty()) name = lastIdentifier(declaration);  // an exported object
            if (!name.empty()) names.insert(name);
        }
    }
    return names;
}

CxxDeclared fernlinkDeclared(const std::filesystem::path& folder) {
    CxxDeclared out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".h") continue;
        std::string raw = readFile(entry.path());
        std::string text = stripped(raw);

        struct Scope {
            enum Kind { Namespace, Class, Body } kind;
            std::string name;
            bool exported = false;
            bool publicAccess = true;
        };
        std::vector<Scope> scopes;
        auto qualified = [&](const std::string& name) {
            std::string q;
            for (const auto& s : scopes) {
                if (!s.name.empty()) q += s.name + "::";
            }
            return q + name;
        };
        std::string statement;
        for (char c : text) {
            bool inBody = !scopes.empty() && scopes.back().kind == Scope::Body;
            if (inBody) {
                if (c == '{') scopes.push_back({Scope::Body, ""});
                if (c == '}') scopes.pop_back();
                continue;
            }
            if (c == ':' && !scopes.empty() && scopes.back().kind == Scope::Class) {
                static const std::regex access(R"(^\s*(public|private|protected)\s*$)");
                std::smatch m;
                if (std::regex_match(statement, m, access)) {
                    scopes.back().publicAccess = m[1] == "public";
                    statement.clear();
                    continue;
                }
            }
            if (c == '{') {
                static const std::regex ns(R"(^\s*namespace\s*([\w:]*)\s*$)");
                static const std::regex linkage(R"(^\s*extern\s*""\s*$)");  // extern "C" { ... }
                static const std::regex cls(R"(^\s*(?:template\s*<[^>]*>\s*)?(class|struct)\s+(FERNLINK_API\s+)?(\w+)[^()]*$)");
                std::smatch m;
                if (std::regex_match(statement, m, ns)) {
                    scopes.push_back({Scope::Namespace, m[1]});
                } else if (std::regex_match(statement, linkage)) {
                    scopes.push_back({Scope::Namespace, ""});
                } else if (std::regex_match(statement, m, cls)) {
                    bool exported = m[2].matched;
                    scopes.push_back({Scope::Class, m[3], exported, m[1] == "struct"});
                    if (exported) out.classes.insert(qualified("").substr(0, qualified("").size() - 2));
                } else {
                    scopes.push_back({Scope::Body, ""});  // a function body, an enum, an initialiser
                }
                statement.clear();
                continue;
            }
            if (c == '}') {
                if (!scopes.empty()) scopes.pop_back();
                statement.clear();
                continue;
            }
            if (c != ';') {
                statement += c;
                continue;
            }
            std::string s = trim(statement);
            statement.clear();
            bool inClass = !scopes.empty() && scopes.back().kind == Scope::Class;
            bool marked = s.find("FERNLINK_API") != std::string::npos;
            if (s.find("FERNLINK_LOCAL") != std::string::npos) continue;
            // Every out-of-line function a public header declares must be
            // there: at namespace scope, and the public members of any class.
            if (inClass && !scopes.back().publicAccess) continue;
            std::string name = declaredFunction(s);
            if (name.empty() && marked && hasWord(s, "extern")) name = lastIdentifier(s);
            if (!name.empty()) out.names.insert(qualified(name));
        }
    }
    return out;
}

}  // namespace exports
