// Symbol export for Fernlink's public classes and functions.
// Everything in the library is hidden unless marked FERNLINK_API. A class
// marked FERNLINK_API exports its members, vtable and type information; its
// private member functions carry FERNLINK_LOCAL so that they stay inside.
#pragma once

#define FERNLINK_API __attribute__((visibility("default")))
#define FERNLINK_LOCAL __attribute__((visibility("hidden")))
