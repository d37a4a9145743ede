# Fails when the plug-in file imports one of the C library's allocation functions.
execute_process(COMMAND "${NM}" -D --undefined-only "${PLUGIN}"
    OUTPUT_VARIABLE imports RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${PLUGIN}")
endif()
string(REGEX MATCHALL "[ \t](malloc|calloc|realloc|reallocarray|free|strdup|strndup|aligned_alloc|posix_memalign|memalign|valloc)(@[^\n]*)?\n"
       found "${imports}\n")
if(found)
    message(FATAL_ERROR "the plug-in file imports C allocation functions:\n${found}")
endif()
