# The files the page of `quellomark view` is made of, copied into the executable by the assembler
# (cli/view/view_files.cpp): the page's own files from view/page, and the three.js modules from the
# pinned package that scripts/setup.sh installs with `npm ci` into view/node_modules.
function(qm_embed_view_files target source)
    set(page_dir "${PROJECT_SOURCE_DIR}/view/page")
    set(three_dir "${PROJECT_SOURCE_DIR}/view/node_modules/three")
    set(files "${page_dir}/view.html" "${page_dir}/view.css" "${page_dir}/view.js")
    set(three_files
        "${three_dir}/package.json"
        "${three_dir}/LICENSE"
        "${three_dir}/build/three.core.js"
        "${three_dir}/build/three.module.js"
        "${three_dir}/examples/jsm/lines/LineMaterial.js"
        "${three_dir}/examples/jsm/lines/LineSegmentsGeometry.js"
        "${three_dir}/examples/jsm/lines/LineSegments2.js"
        "${three_dir}/examples/jsm/controls/OrbitControls.js")
    set(has_three 1)
    foreach(file IN LISTS three_files)
        if(NOT EXISTS "${file}")
            set(has_three 0)
        endif()
    endforeach()
    set(version "")
    if(has_three)
        file(READ "${three_dir}/package.json" package)
        string(JSON version GET "${package}" version)
        list(APPEND files ${three_files})
    else()
        message(WARNING "view/node_modules/three is missing: `quellomark view` will refuse to write pages. "
                        "Run scripts/setup.sh and configure again.")
    endif()
    # The glob makes the build configure again when the package appears, goes away or changes.
    file(GLOB three_found CONFIGURE_DEPENDS "${three_dir}/package.json")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/view/package-lock.json")
    set_source_files_properties("${source}" PROPERTIES
        OBJECT_DEPENDS "${files}"
        COMPILE_DEFINITIONS
            "QM_VIEW_PAGE_DIR=\"${page_dir}\";QM_VIEW_THREE_DIR=\"${three_dir}\";QM_VIEW_HAS_THREE=${has_three};QM_VIEW_THREE_VERSION=\"${version}\"")
endfunction()
