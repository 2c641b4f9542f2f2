# Packages named by the usage requirements of the installed libraries. The build includes this
# file (cmake/Dependencies.cmake) and so does the installed zorvanConfig.cmake, so a consumer
# finds exactly what the libraries were built against. A library that links a new package
# adds it here, not in Dependencies.cmake.
# In the package, find_dependency fails the consumer's find_package(zorvan) with the reason.
if(ZORVAN_FINDING_PACKAGE)
  include(CMakeFindDependencyMacro)
  macro(zorvan_need_package)
    find_dependency(${ARGN})
  endmacro()
else()
  macro(zorvan_need_package)
    find_package(${ARGN} REQUIRED)
  endmacro()
endif()

zorvan_need_package(Threads)
zorvan_need_package(CURL)
zorvan_need_package(OpenSSL 3.0)
zorvan_need_package(ZLIB)
zorvan_need_package(nlohmann_json 3.11)
zorvan_need_package(Freetype)
zorvan_need_package(harfbuzz CONFIG)
zorvan_need_package(PNG)
zorvan_need_package(SQLite3)
zorvan_need_package(fmt)
zorvan_need_package(PkgConfig)

# pkg-config modules become PkgConfig::<NAME> targets; a consumer that made one already keeps it.
foreach(module IN ITEMS "HTTPLIB cpp-httplib" "STB stb" "ISAL libisal" "ICU_UC icu-uc")
  separate_arguments(module)
  list(GET module 0 prefix)
  list(GET module 1 name)
  if(NOT TARGET PkgConfig::${prefix})
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${name})
  endif()
endforeach()
