# qm_add_layer(<folder> [SOURCES <files...>] [DEPENDS <layers...>])
# One folder of the plug-in's code as one library, qm_<folder>, which links the layers below it
# that it names. A layer's headers are reachable only through its own include root, which holds
# nothing but a link to the folder, so a source sees the headers of the layers it declares and
# of theirs, and no others: an include against the direction of the layers does not compile.
# A folder without sources (only headers) becomes an interface library.
function(qm_add_layer folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    set(target qm_${folder})
    set(root "${PROJECT_BINARY_DIR}/layer_includes/${folder}")
    file(MAKE_DIRECTORY "${root}")
    if(NOT IS_SYMLINK "${root}/${folder}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
    list(TRANSFORM ARG_DEPENDS PREPEND qm_)
    if(ARG_SOURCES)
        add_library(${target} STATIC ${ARG_SOURCES})
        target_include_directories(${target} PUBLIC "${root}")
        target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
        qm_set_warnings(${target})
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${root}")
        target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()
