// The module descriptor the plug-in file exports: the only symbol the host looks for.
#pragma once

#include "host/module_descriptor.h"

#if defined(_WIN32)
// The Win32 build exports it through plugin/quellomark.def.
#define QM_EXPORTED
#else
#define QM_EXPORTED __attribute__((visibility("default")))
#endif

extern "C" QM_EXPORTED const HostModuleDescriptor _mod_descrip;
