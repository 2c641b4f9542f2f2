include(${CMAKE_CURRENT_LIST_DIR}/LibraryDependencies.cmake)
# Not named by any installed library: the tools, tests and benchmarks find these.
find_package(CLI11 CONFIG REQUIRED)
if(ZORVAN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZORVAN_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Header-only packages without a CMake config or .pc file.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio_standalone INTERFACE)
target_include_directories(asio_standalone SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio_standalone INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio_standalone INTERFACE Threads::Threads)


find_path(CQ_INCLUDE_DIR concurrentqueue/concurrentqueue.h REQUIRED)
add_library(concurrentqueue INTERFACE)
target_include_directories(concurrentqueue SYSTEM INTERFACE ${CQ_INCLUDE_DIR})

# GCC's ThreadSanitizer warns at every fence it cannot instrument (asio's handlers, the
# lock-free queue); it still sees the atomics and locks around them.
if(ZORVAN_SANITIZE STREQUAL "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(asio_standalone INTERFACE -Wno-tsan)
  target_compile_options(concurrentqueue INTERFACE -Wno-tsan)
endif()

find_path(TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)
add_library(tweeny INTERFACE)
target_include_directories(tweeny SYSTEM INTERFACE ${TWEENY_INCLUDE_DIR})

find_program(NGINX_EXECUTABLE nginx PATHS /usr/sbin /usr/local/sbin)
