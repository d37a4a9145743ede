# qm_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest executable whose cases are registered with CTest one by one.
# In the Win32 cross build each executable is one CTest entry instead: it runs under wine, where
# listing and starting every case on its own would cost a wine start each.
include(GoogleTest)

function(qm_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    qm_set_warnings(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${ARG_NAME} PRIVATE
        QM_PLUGIN_PATH="$<TARGET_FILE:quellomark_module>"
        QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_dependencies(${ARG_NAME} quellomark_module)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 300)
    else()
        gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
