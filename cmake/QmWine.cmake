# Running the Win32 test programs under wine: ${CMAKE_BINARY_DIR}/wine-run.sh, the build's
# CMAKE_CROSSCOMPILING_EMULATOR. It uses a private prefix in the build directory, made once
# (wineboot -i) by the first program that needs it, keeps wine quiet and away from any display.
include_guard(GLOBAL)

find_program(QM_WINE NAMES wine)
set(QM_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The wine prefix of the Win32 tests")
if(QM_WINE)
    find_program(QM_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(NOT QM_WINESERVER)
        set(QM_WINESERVER wineserver)
    endif()
    configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run.sh"
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
elseif(QM_BUILD_TESTS)
    message(WARNING "wine was not found: the Win32 test programs are built but cannot run here.")
endif()
