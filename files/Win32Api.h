#pragma once

// <windows.h> as every Windows source here takes it: without the parts
// nobody here uses, and without the min and max macros that break
// std::min and std::max.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
