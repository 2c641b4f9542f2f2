# `cmake --install`: the headers below <prefix>/include/zorvan (included as "engine/...",
# "src/...", "tools/..." as in the source tree), the shared libraries, the `zorvan` tool, and
# the CMake package "zorvan" whose targets are zorvan::<library name without "zorvan_">
# (zorvan::hotupdate, zorvan::net, zorvan::engine_codec, ...).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZORVAN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zorvan)
set(ZORVAN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorvan)
# Installed libraries find each other beside themselves, the tool one folder up.
set(CMAKE_INSTALL_RPATH "$ORIGIN" "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

# Called by zorvan_library for every target it makes: libraries of the layers (engine/, src/,
# tools/) get their zorvan:: name, in the build as an alias, and are installed with their
# headers; test, demo and benchmark libraries stay out of the package.
function(zorvan_export_library target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "^(engine|src|tools)/")
    return()
  endif()
  string(REGEX REPLACE "^zorvan_" "" name ${target})
  add_library(zorvan::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${ZORVAN_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT zorvanTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION ${ZORVAN_INSTALL_INCLUDEDIR}/${folder}
    FILES_MATCHING PATTERN "*.h")
endfunction()

# After every folder is added: the tool, the libraries it needs beyond the exported ones, the
# header-only wrappers the exported targets name, and the package files.
function(zorvan_install_package)
  install(TARGETS zorvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # `zorvan serve`/`demo` run the demo game server in-process.
  install(TARGETS zorvan_demo_server zorvan_demo_config LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_target_properties(asio_standalone PROPERTIES EXPORT_NAME asio)
  install(TARGETS asio_standalone concurrentqueue EXPORT zorvanTargets)
  # Sanitized libraries need the sanitizer runtime in whatever links them.
  if(ZORVAN_SANITIZE STREQUAL "address")
    target_link_options(zorvan_engine_core INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  elseif(ZORVAN_SANITIZE STREQUAL "thread")
    target_link_options(zorvan_engine_core INTERFACE $<INSTALL_INTERFACE:-fsanitize=thread>)
  endif()
  install(EXPORT zorvanTargets NAMESPACE zorvan:: DESTINATION ${ZORVAN_INSTALL_CMAKEDIR})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zorvanConfig.cmake.in
    ${CMAKE_BINARY_DIR}/package/zorvanConfig.cmake INSTALL_DESTINATION ${ZORVAN_INSTALL_CMAKEDIR})
  # 0.x: a minor version may change the interface.
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/zorvanConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/package/zorvanConfig.cmake ${CMAKE_BINARY_DIR}/package/zorvanConfigVersion.cmake
    ${CMAKE_SOURCE_DIR}/cmake/LibraryDependencies.cmake
    DESTINATION ${ZORVAN_INSTALL_CMAKEDIR})
endfunction()
