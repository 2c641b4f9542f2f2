# Build helpers shared by every module, test, benchmark and fuzz target.

set(ZORVAN_WARNINGS -Wall -Wextra -Werror -Wnon-virtual-dtor -Woverloaded-virtual)
# GCC 12 at -O3 reports memcpy overlaps and bounds inside libstdc++'s own string and vector
# code that cannot happen (known false positives of its flow analysis): warnings, not errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZORVAN_WARNINGS -Wno-error=restrict -Wno-error=array-bounds)
endif()

if(ZORVAN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZORVAN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZORVAN_FUZZ)
  # Coverage in every library, not just the fuzz entry points. Undefined behaviour is fatal, so
  # the fuzzer stops on it and keeps the input instead of logging a line and going on.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT ZORVAN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZORVAN_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Applies our warning policy and the root include path to a target of ours.
function(zorvan_target_defaults target)
  target_compile_options(${target} PRIVATE ${ZORVAN_WARNINGS})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>)
endfunction()

# zorvan_library(<target> [SOURCES ...] [DEPS ...])
# Without SOURCES every .cpp below the current folder is compiled.
function(zorvan_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${target} ${ARG_SOURCES})
  zorvan_target_defaults(${target})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  zorvan_export_library(${target})
endfunction()

# Threaded test binaries, built again under the tsan preset.
add_custom_target(zorvan_threaded_tests)

# zorvan_test(<target> [SOURCES ...] [DEPS ...] [THREADED] [TIMEOUT seconds, default 300])
# One binary per module; every gtest case becomes a ctest entry.
# THREADED marks binaries that also run under the tsan preset.
function(zorvan_test target)
  cmake_parse_arguments(ARG "THREADED" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  zorvan_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zorvan_test_support GTest::gtest_main GTest::gmock)
  set(labels unit)
  if(ARG_THREADED)
    set(labels threaded)
    add_dependencies(zorvan_threaded_tests ${target})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zorvan_bench(<target> [SOURCES ...] [DEPS ...])
function(zorvan_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  zorvan_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# zorvan_fuzz(<name> SOURCES ... [DEPS ...])
# The sources define LLVMFuzzerTestOneInput. Under the fuzz preset this builds the libFuzzer
# binary fuzz_<name>; in test builds the corpus in the folder's corpus/ replays as one test.
add_custom_target(zorvan_fuzz_targets)
function(zorvan_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ZORVAN_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    add_dependencies(zorvan_fuzz_targets fuzz_${name})
    zorvan_target_defaults(fuzz_${name})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  elseif(ZORVAN_TESTS)
    add_executable(fuzz_replay_${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz/FuzzReplayMain.cpp)
    zorvan_target_defaults(fuzz_replay_${name})
    target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_DEPS})
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()
