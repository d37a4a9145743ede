# Checks a plug-in file as Windows sees it: a PE32 DLL for Intel 80386 whose one export is
# _mod_descrip and which imports nothing but Windows' own DLLs.
#
#   cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DPLUGIN=<file> -P check_plugin_file.cmake
#   cmake -DDUMP=<saved output of objdump -p> [-DEDIT_FROM=<text> -DEDIT_TO=<text>]
#         -P check_plugin_file.cmake
#
# The second form checks the checker: a saved dump, with one text replaced by another.
#
# Prints one line per finding and fails when there is any.
cmake_policy(VERSION 3.25)

# The DLLs that every Windows system has; a plug-in file may import from these alone.
set(allowed_dlls
    kernel32.dll msvcrt.dll user32.dll advapi32.dll gdi32.dll shell32.dll ole32.dll
    oleaut32.dll ws2_32.dll ntdll.dll bcrypt.dll)

if(DEFINED DUMP)
    file(READ "${DUMP}" dump)
    if(DEFINED EDIT_FROM)
        string(FIND "${dump}" "${EDIT_FROM}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${DUMP} does not hold the text to replace: ${EDIT_FROM}")
        endif()
        string(REPLACE "${EDIT_FROM}" "${EDIT_TO}" dump "${dump}")
    endif()
    get_filename_component(subject "${DUMP}" NAME)
else()
    if(NOT EXISTS "${PLUGIN}")
        message(FATAL_ERROR "plug-in file ${PLUGIN} is missing")
    endif()
    execute_process(COMMAND "${OBJDUMP}" -p "${PLUGIN}"
        OUTPUT_VARIABLE dump ERROR_VARIABLE dump_error RESULT_VARIABLE dump_result)
    if(NOT dump_result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${PLUGIN} failed: ${dump_error}")
    endif()
    set(subject "${PLUGIN}")
endif()

set(findings "")
string(REPLACE ";" "\\;" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# Header: the object format, the optional header's magic and the DLL flag.
if(NOT dump MATCHES "file format pei-i386\n")
    string(REGEX MATCH "file format [^\n]*" format "${dump}")
    list(APPEND findings "not a pei-i386 file (${format})")
endif()
if(NOT dump MATCHES "\nMagic[\t ]+010b[\t ]+\\(PE32\\)")
    list(APPEND findings "the optional header is not PE32")
endif()
if(NOT dump MATCHES "\nCharacteristics [^\n]*\n([\t][^\n]*\n)*[\t]DLL\n")
    list(APPEND findings "the file is not marked as a DLL")
endif()

# Exports: the address table (every export, also those by ordinal alone) and the name table.
set(section "")
set(addresses 0)
set(names "")
set(dlls "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Export Address Table -- ")
        set(section addresses)
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
        set(section names)
    elseif(line MATCHES "^[^\t ]")
        set(section "")
    elseif(section STREQUAL "addresses" AND line MATCHES "^[\t ]+\\[ *[0-9]+\\]")
        math(EXPR addresses "${addresses} + 1")
    elseif(section STREQUAL "names" AND line MATCHES "^[\t ]+\\[ *[0-9]+\\] (.+)$")
        list(APPEND names "${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "^[\t ]+DLL Name: (.+)$")
        list(APPEND dlls "${CMAKE_MATCH_1}")
    endif()
endforeach()

if(NOT names STREQUAL "_mod_descrip" OR NOT addresses EQUAL 1)
    string(REPLACE ";" ", " shown "${names}")
    list(APPEND findings
        "has ${addresses} export(s) named [${shown}] instead of the single export _mod_descrip")
endif()

if(NOT dlls)
    list(APPEND findings "imports no DLL at all (not a Windows program?)")
endif()
foreach(dll IN LISTS dlls)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST allowed_dlls)
        list(APPEND findings "imports ${dll}, which is no Windows system DLL")
    endif()
endforeach()

if(findings)
    foreach(finding IN LISTS findings)
        message("${subject}: ${finding}")
    endforeach()
    message(FATAL_ERROR "${subject} is not a sound Win32 plug-in file")
endif()
string(REPLACE ";" ", " shown "${dlls}")
message("${subject}: PE32 i386 DLL, exports _mod_descrip only, imports ${shown}")
