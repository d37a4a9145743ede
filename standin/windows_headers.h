// <windows.h> for the stand-in host's Win32 code and its tests: without the parts seldom used,
// the min and max macros, or the interface macro, which is a field name of the host's records.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef interface
#endif
