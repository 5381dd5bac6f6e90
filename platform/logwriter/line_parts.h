// The pieces of a log line: level test and name, source file base name, short
// function name, the password scrubber, and the "(n)" file names.
#pragma once

#include <string>
#include <string_view>

namespace platform::logwriter {

// The five enable flags of a writer, each a byte that writes only while it is
// 1. Programs silence a level by writing the byte; the writer reads it
// atomically.
struct LevelFlags {
    unsigned char* debug;
    unsigned char* info;
    unsigned char* warning;
    unsigned char* error;
    unsigned char* critical;
};

// Levels 1 info, 2 warning, 3 error, 4 critical; anything else is debug.
bool checkLevel(int level, const LevelFlags& flags);
const char* levelName(int level);

// The part of PATH after its last "/".
std::string_view baseFileName(std::string_view path);

// What follows the first blank of FUNCTION up to the first "(" or ":" or the
// end, blanks left out, at most 255 characters: "-[Fernlink_Curl loginNAS:]"
// gives "loginNAS"; a name without a blank gives "".
std::string baseFunctionName(std::string_view function);

// TEXT with the values of "admin_password", "view_password" and
// "nas_password" cut out. The key and what separates it from its value stay
// ("\"nas_password\" = ;", "\"nas_password\":,"), in the dictionary's printed
// form and in JSON alike, also when a quoted value holds ";"; an unquoted
// value goes up to the next ";" or line end when the text has a ";". Where a key
// stands without "=" or ":", the text up to the next ";" after the key and
// four more characters is cut, when the text has a ";". Other text is kept.
std::string removePassword(std::string_view text);

// PATH with "(NUMBER)" put before the extension of its last component:
// "a.b.txt" gives "a.b(2).txt", "name" gives "name(2)", ".log" gives
// ".log(2)". The folder part stays as it is. "" for an empty path or a path
// that ends in "/".
std::string fileRename(std::string_view path, long number);

}  // namespace platform::logwriter
