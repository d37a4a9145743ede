# The Win32 cross build (cmake/mingw-i686.cmake): the packages that the native build finds on the
# build machine, made from what the build machine has in a form the MinGW compilers can use.
#
# - nlohmann_json, Eigen3, CLI11: header-only; each gets a package of its own that points at the
#   Debian headers of that library alone, so that /usr/include never enters the MinGW search path.
# - GTest: GoogleTest built from Debian's sources in /usr/src/googletest with the cross compilers.
# - cairo is not available for MinGW: pkg-config is kept out of the build, so the stand-in host
#   builds without pictures.
# - wine: the test programs run under wine through ${CMAKE_BINARY_DIR}/wine-run.sh.
#
# find_package() looks into CMAKE_FIND_PACKAGE_REDIRECTS_DIR before anything else, so the
# projects' own find_package() calls stay as they are.

include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

# The build machine's pkg-config would hand out native libraries (cairo).
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)

set(qm_cross_include_dir "${CMAKE_BINARY_DIR}/cross-include")
file(MAKE_DIRECTORY "${qm_cross_include_dir}")

# qm_cross_package(<package> <version> <target> <include dir>)
# A config package <package> of the given version with one interface target.
function(qm_cross_package package version target include_dir)
    string(TOLOWER "${package}" lower)
    set(config "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config.cmake")
    if(target)
        file(WRITE "${config}"
            "if(NOT TARGET ${target})\n"
            "    add_library(${target} INTERFACE IMPORTED)\n"
            "    set_target_properties(${target} PROPERTIES\n"
            "        INTERFACE_INCLUDE_DIRECTORIES \"${include_dir}\")\n"
            "endif()\n")
    else()
        file(WRITE "${config}" "# The targets are part of the build.\n")
    endif()
    write_basic_package_version_file("${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config-version.cmake"
        VERSION "${version}" COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
endfunction()

# qm_version_from_header(<out> <file> <regex with three groups or one group>)
function(qm_version_from_header out file regex)
    file(STRINGS "${file}" lines REGEX "${regex}")
    string(JOIN "\n" text ${lines})
    string(REGEX MATCHALL "${regex}" matches "${text}")
    set(parts "")
    foreach(match ${matches})
        string(REGEX REPLACE "${regex}" "\\1" part "${match}")
        list(APPEND parts "${part}")
    endforeach()
    string(JOIN "." version ${parts})
    set(${out} "${version}" PARENT_SCOPE)
endfunction()

# A private directory holding only the named library's headers (a link to the Debian ones).
function(qm_link_headers name source)
    if(NOT EXISTS "${qm_cross_include_dir}/${name}")
        file(CREATE_LINK "${source}" "${qm_cross_include_dir}/${name}" SYMBOLIC)
    endif()
endfunction()

set(qm_host_include /usr/include)

# nlohmann_json: /usr/include/nlohmann
if(EXISTS "${qm_host_include}/nlohmann/json.hpp")
    qm_link_headers(nlohmann "${qm_host_include}/nlohmann")
    qm_version_from_header(qm_json_version "${qm_host_include}/nlohmann/detail/abi_macros.hpp"
        "#define NLOHMANN_JSON_VERSION_[A-Z]+ ([0-9]+)")
    qm_cross_package(nlohmann_json "${qm_json_version}" nlohmann_json::nlohmann_json
        "${qm_cross_include_dir}")
endif()

# Eigen3: /usr/include/eigen3 holds only Eigen's own directories.
if(EXISTS "${qm_host_include}/eigen3/Eigen/Core")
    qm_version_from_header(qm_eigen_version
        "${qm_host_include}/eigen3/Eigen/src/Core/util/Macros.h"
        "#define EIGEN_[A-Z]+_VERSION ([0-9]+)")
    qm_cross_package(Eigen3 "${qm_eigen_version}" Eigen3::Eigen "${qm_host_include}/eigen3")
endif()

# CLI11: /usr/include/CLI
if(EXISTS "${qm_host_include}/CLI/CLI.hpp")
    qm_link_headers(CLI "${qm_host_include}/CLI")
    qm_version_from_header(qm_cli11_version "${qm_host_include}/CLI/Version.hpp"
        "#define CLI11_VERSION \"([0-9.]+)\"")
    qm_cross_package(CLI11 "${qm_cli11_version}" CLI11::CLI11 "${qm_cross_include_dir}")
endif()

# GoogleTest from Debian's sources, as static libraries of the cross build.
set(QM_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources for the cross build")
function(qm_add_googletest)
    if(NOT EXISTS "${QM_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "The Win32 test suite needs GoogleTest's sources in "
            "${QM_GOOGLETEST_SOURCE_DIR} (Debian package googletest).")
    endif()
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # GoogleTest's own Windows threading, not winpthreads.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(BUILD_SHARED_LIBS OFF)
    add_subdirectory("${QM_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
        EXCLUDE_FROM_ALL SYSTEM)
    # Newer GoogleTest sources define these names themselves.
    foreach(lib gtest gtest_main gmock gmock_main)
        if(NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
    file(STRINGS "${QM_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt" version_line
        REGEX "set\\(GOOGLETEST_VERSION [0-9.]+\\)")
    string(REGEX REPLACE ".*GOOGLETEST_VERSION ([0-9.]+).*" "\\1" version "${version_line}")
    qm_cross_package(GTest "${version}" "" "")
endfunction()
if(QM_BUILD_TESTS)
    qm_add_googletest()
endif()

include(QmWine)
