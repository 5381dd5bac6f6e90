# External libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

add_library(corvane_deps INTERFACE)
target_link_libraries(corvane_deps INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json Boost::headers
  PkgConfig::LIBXML2 PkgConfig::JSONC PkgConfig::SQLITE3 PkgConfig::OPENSSL
  PkgConfig::LIBCURL PkgConfig::LIBZIP PkgConfig::ICU PkgConfig::ZLIB ${CMAKE_DL_LIBS})

if(CORVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CORVANE_BENCH)
  find_package(benchmark REQUIRED)
  # spdlog is only a point of comparison for the log writer benchmark.
  add_library(spdlog_headers INTERFACE)
  find_package(spdlog QUIET)
  if(spdlog_FOUND)
    target_link_libraries(spdlog_headers INTERFACE spdlog::spdlog)
    target_compile_definitions(spdlog_headers INTERFACE CORVANE_HAVE_SPDLOG=1)
  endif()
endif()
