# cmake --install: both libraries with what they load (the platform library,
# the SLP user agent), their public headers, and a pkg-config file and a CMake
# package for each, where a Debian user looks for them (with the prefix /usr:
# /usr/lib/<multiarch>, /usr/include, .../pkgconfig, .../cmake/<Name>).
#
# The public headers include only the standard library, nlohmann::json and
# each other: no platform header is installed.
include(GNUInstallDirs)

set(CORVANE_VERSION 1.0.0)
set_target_properties(tidecore fernlink platform PROPERTIES VERSION ${CORVANE_VERSION} SOVERSION 1)
# Installed libraries find each other beside themselves, in any prefix.
set_target_properties(tidecore fernlink platform PROPERTIES INSTALL_RPATH "$ORIGIN")
set(installed_libraries tidecore fernlink platform)
if(TARGET corvane_slp)
  list(APPEND installed_libraries corvane_slp)
endif()
install(TARGETS ${installed_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tidecore DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/fernlink DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

include(CMakePackageConfigHelpers)
# The pkg-config files name their prefix from where they lie, so that a copy
# installed with --prefix (or moved) still finds itself.
file(RELATIVE_PATH PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pkg tidecore fernlink)
  set(PKG_NAME ${pkg})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/${pkg}.pc.in ${PROJECT_BINARY_DIR}/package/${pkg}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pkg}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  string(SUBSTRING ${pkg} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${pkg} 1 -1 rest)
  set(Name ${first}${rest})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/${Name}Config.cmake.in
                                ${PROJECT_BINARY_DIR}/package/${Name}Config.cmake
                                INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${Name}
                                PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/${Name}ConfigVersion.cmake
                                   VERSION ${CORVANE_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/${Name}Config.cmake ${PROJECT_BINARY_DIR}/package/${Name}ConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${Name})
endforeach()
