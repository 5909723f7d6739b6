# On i686 a caller of a __stdcall function references its decorated symbol
# (_SHDoneButton@8), while our .def files name the exports undecorated, as the system
# names its own (SHDoneButton). The linker's import library then holds only the plain
# symbol, which callers do not find; this one replaces it with one that holds the
# decorated symbols and imports the plain names, as the system's import libraries do.
#   tarvix_undecorated_imports(TARGET)   for a SHARED target with a .def source
function(tarvix_undecorated_imports target)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.def$")
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DDLL=$<TARGET_FILE:${target}>
                -DDEF=${sources} -DIMPLIB=$<TARGET_LINKER_FILE:${target}>
                -P ${CMAKE_SOURCE_DIR}/cmake/undecorated-imports.cmake
        VERBATIM)
endfunction()
