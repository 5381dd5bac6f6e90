// Symbol export for Fernlink's public classes and functions.
// Everything in the library is hidden unless marked FERNLINK_API.
#pragma once

#define FERNLINK_API __attribute__((visibility("default")))
