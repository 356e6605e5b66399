# Writes the bench's build information (version and git commit) to OUT, only when it changed, so
# that a new commit rebuilds one small file. Run at every build: cmake -DSOURCE_DIR= -DOUT= -DVERSION= -P
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR commit STREQUAL "")
    set(commit "unknown")
else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
        string(APPEND commit "-modified")
    endif()
endif()
set(text "// Made by cmake/BuildInfo.cmake at build time.\n#include \"bench/cli/build_info.h\"\n\nnamespace bench {\n\nconst char* const kBenchVersion = \"${VERSION}\";\nconst char* const kBenchCommit = \"${commit}\";\n\n}  // namespace bench\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
else()
    set(old "")
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUT}" "${text}")
endif()
