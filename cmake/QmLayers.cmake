# qm_include_root(<root> <folder> <name>)
# Makes <root> an include root that holds only <name> (which may be a path, "cli/text"), a link
# to <folder>: a target given <root> includes "<name>/..." and nothing else of the source tree.
function(qm_include_root root folder name)
    set(link "${root}/${name}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" current)
        if(NOT current STREQUAL folder)
            file(REMOVE "${link}")
        endif()
    endif()
    if(NOT IS_SYMLINK "${link}")
        file(CREATE_LINK "${folder}" "${link}" SYMBOLIC)
    endif()
endfunction()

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
    qm_include_root("${root}" "${PROJECT_SOURCE_DIR}/plugin/${folder}" ${folder})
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
