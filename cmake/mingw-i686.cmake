# Toolchain: 32-bit Windows (PE32, Intel 80386) with Debian's MinGW-w64 cross compilers.
# The -posix variants give the C++ library its threads (std::thread, std::mutex) through
# winpthreads, which is linked statically like the rest of the runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QM_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QM_MINGW_TRIPLET}-gcc-posix ${QM_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QM_MINGW_TRIPLET}-g++-posix ${QM_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QM_MINGW_TRIPLET}-windres)
find_program(QM_MINGW_OBJDUMP NAMES ${QM_MINGW_TRIPLET}-objdump)

# Libraries, headers and packages come from the MinGW sysroot only; never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles are IEEE doubles in SSE2 registers, as on every other target: the x87 unit's extended
# precision would shift results near the solver's thresholds. A host built with another compiler
# may call in with a stack aligned to 4 bytes only; functions that need more realign it.
set(qm_cpu_flags "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_C_FLAGS_INIT "${qm_cpu_flags}")
set(CMAKE_CXX_FLAGS_INIT "${qm_cpu_flags}")

# Every program and library carries its C and C++ runtime inside: a Windows machine (or wine)
# then needs nothing beside the file but its own system DLLs.
set(qm_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${qm_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${qm_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${qm_static_runtime}")

# Test programs run under wine, through a wrapper that gives them a private, quiet prefix
# (written by cmake/QmWine.cmake into the build directory).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(QM_WINE NAMES wine)
    if(QM_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")
    endif()
endif()
