# `cmake --install` of the build into a fresh prefix: the command, the plug-in file it finds
# there, the man page and completion made from its help, the documentation.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
include(GNUInstallDirs)
foreach(file
        "${CMAKE_INSTALL_BINDIR}/quellomark"
        "${CMAKE_INSTALL_LIBDIR}/quellomark/quellomark.so"
        "${CMAKE_INSTALL_MANDIR}/man1/quellomark.1"
        "${CMAKE_INSTALL_DATADIR}/bash-completion/completions/quellomark"
        "${CMAKE_INSTALL_DATADIR}/doc/quellomark/README.md"
        "${CMAKE_INSTALL_DATADIR}/doc/quellomark/rigging.md"
        "${CMAKE_INSTALL_DATADIR}/doc/quellomark/examples/leg.json")
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The installed command loads the installed plug-in file, not the one in the build.
execute_process(COMMAND "${PREFIX}/${CMAKE_INSTALL_BINDIR}/quellomark" help run
    OUTPUT_VARIABLE help RESULT_VARIABLE status)
string(FIND "${help}" "${PREFIX}/${CMAKE_INSTALL_LIBDIR}/quellomark/quellomark.so" at)
if(NOT status EQUAL 0 OR at LESS 0)
    message(FATAL_ERROR "the installed command does not take the installed plug-in file:\n${help}")
endif()
execute_process(COMMAND "${PREFIX}/${CMAKE_INSTALL_BINDIR}/quellomark" check
        "${PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/quellomark/examples/leg.json"
    OUTPUT_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed command cannot check the installed leg: ${status}\n${report}")
endif()

# The man page and the completion hold every command's options, as its help prints them.
file(READ "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/quellomark.1" man)
file(READ "${PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/quellomark" completion)
foreach(word check --pictures --scale --csv)
    string(REPLACE "-" "\\-" roff "${word}")
    string(FIND "${man}" "${roff}" inMan)
    string(FIND "${completion}" "${word}" inCompletion)
    if(inMan LESS 0 OR inCompletion LESS 0)
        message(FATAL_ERROR "${word} is missing from the man page or the completion")
    endif()
endforeach()
execute_process(COMMAND bash -c "source '${PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/quellomark' && complete -p quellomark"
    OUTPUT_VARIABLE registered RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the completion script does not load in bash")
endif()
file(REMOVE_RECURSE "${PREFIX}")
