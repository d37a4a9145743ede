# High warning levels for every target of the project; warnings become errors with QM_WERROR.
function(qm_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
        if(QM_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
            -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Wundef)
        if(QM_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
