# gauge_module(<name> DESCRIPTION <text> <sources>...): one panel gauge module, built the way the
# simulator loads it.
# Windows: <name>.gau, a DLL exporting exactly Linkage and ImportTable, importing system DLLs only,
#          stripped, with a version resource: the project's version, <text> as its description.
# Linux:   <name>.so for the bench, exporting the same two records; position-dependent code, as the
#          .gau is (but for the sanitizer and fuzzing builds).
# Both are built for the i686 baseline: no MMX or SSE instruction.
set(GAUGE_PRODUCT_NAME "Orvane EHSI")

# <name>'s VERSIONINFO resource, what Explorer's properties show of the file.
function(_gauge_version_resource name description)
    set(major ${PROJECT_VERSION_MAJOR})
    set(minor ${PROJECT_VERSION_MINOR})
    set(patch ${PROJECT_VERSION_PATCH})
    if(patch STREQUAL "")
        set(patch 0)
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
    file(CONFIGURE OUTPUT ${rc} CONTENT [=[// The version resource of @name@, made by cmake/GaugeModule.cmake from the project's version.
#include <winver.h>

1 VERSIONINFO
FILEVERSION     @major@,@minor@,@patch@,0
PRODUCTVERSION  @major@,@minor@,@patch@,0
FILEFLAGSMASK   VS_FFI_FILEFLAGSMASK
FILEFLAGS       0
FILEOS          VOS__WINDOWS32
FILETYPE        VFT_DLL
FILESUBTYPE     VFT2_UNKNOWN
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "FileDescription", "@description@"
            VALUE "FileVersion", "@PROJECT_VERSION@"
            VALUE "InternalName", "@name@"
            VALUE "OriginalFilename", "@name@.gau"
            VALUE "ProductName", "@GAUGE_PRODUCT_NAME@"
            VALUE "ProductVersion", "@PROJECT_VERSION@"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0409, 1200
    END
END
]=] @ONLY)
    target_sources(${name} PRIVATE ${rc})
endfunction()

# i686_baseline(<target>): <target> is built for the i686 baseline, without the bench's SSE2.
function(i686_baseline target)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
        list(REMOVE_ITEM options ${BENCH_FPU_OPTIONS})
    else()
        set(options)
    endif()
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options};${MODULE_ARCH_OPTIONS}")
endfunction()

function(gauge_module name)
    cmake_parse_arguments(PARSE_ARGV 1 GAUGE "" "DESCRIPTION" "")
    if(NOT GAUGE_DESCRIPTION OR NOT GAUGE_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "gauge_module(${name} DESCRIPTION <text> <sources>...): bad arguments")
    endif()
    add_library(${name} SHARED ${GAUGE_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/contract/module_exports.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${GAUGES_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${GAUGES_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti ${WARNING_FLAGS} -Wno-missing-field-initializers)
    i686_baseline(${name})  # instead of the bench's SSE2 (see the top CMakeLists.txt)
    if(WIN32)
        set_target_properties(${name} PROPERTIES SUFFIX ".gau")
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/contract/module.def)
        # Released as built: no COFF symbols, no debug sections; a version resource.
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s)
        _gauge_version_resource(${name} "${GAUGE_DESCRIPTION}")
    else()
        if(NOT GAUGES_FUZZ)  # clang's sanitizer runtimes live in the program that loads the module
            target_link_options(${name} PRIVATE -Wl,--no-undefined)
        endif()
        if(NOT GAUGES_FUZZ AND NOT GAUGES_SANITIZE)
            # Position-dependent code, relocated where it is loaded, as the .gau is: i386 code made
            # position-independent finds its data through a register it sets up in nearly every
            # routine, which costs a module of many small callbacks a fifth of its instructions.
            target_compile_options(${name} PRIVATE -fno-pic)
            target_link_options(${name} PRIVATE -Wl,-z,notext)
        endif()
        target_link_libraries(${name} PRIVATE m)
    endif()
endfunction()
