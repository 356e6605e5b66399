# gauge_module(<name> <sources>...): one panel gauge module, built the way the simulator loads it.
# Windows: <name>.gau, a DLL exporting exactly Linkage and ImportTable, importing system DLLs only.
# Linux:   <name>.so for the bench, exporting the same two records.
function(gauge_module name)
    add_library(${name} SHARED ${ARGN} ${PROJECT_SOURCE_DIR}/contract/module_exports.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${GAUGES_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${GAUGES_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti ${WARNING_FLAGS} -Wno-missing-field-initializers)
    if(WIN32)
        set_target_properties(${name} PROPERTIES SUFFIX ".gau")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/contract/module.def)
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    else()
        if(NOT GAUGES_FUZZ)  # clang's sanitizer runtimes live in the program that loads the module
            target_link_options(${name} PRIVATE -Wl,--no-undefined)
        endif()
        target_link_libraries(${name} PRIVATE m)
    endif()
endfunction()
