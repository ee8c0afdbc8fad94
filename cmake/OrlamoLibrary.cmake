# Helpers that keep the per-folder CMake files short: a library is every .cpp of its folder.

# orlamo_library(NAME DIR [EXCLUDE file... | ONLY file...] LIBS lib...)
# ONLY takes those files of the folder alone: a folder whose files link different things is split in two libraries
# by one list, named in both calls (ONLY in one, EXCLUDE in the other).
function(orlamo_library name dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;ONLY;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(ARG_ONLY)
        list(TRANSFORM ARG_ONLY PREPEND ${dir}/ OUTPUT_VARIABLE sources)
    endif()
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${dir}/${ex})
    endforeach()
    if(NOT sources)
        set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
