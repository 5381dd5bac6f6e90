# cmake -DBUILD=<build tree> -DPREFIX=<empty folder> -DSOURCE=<project> -DCXX=<compiler>
#       -DFLAGS=<extra compile and link flags> -P InstallTest.cmake
#
# Installs the build into PREFIX, checks that the installed headers are the
# two libraries' own and include nothing but the standard library,
# nlohmann::json and each other, then builds and runs the outside program
# against that copy (no project header but the installed ones in reach), once
# with pkg-config and once with find_package.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX})
run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX})

file(GLOB_RECURSE pc_files ${PREFIX}/*/tidecore.pc)
list(LENGTH pc_files n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one tidecore.pc below ${PREFIX}, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
get_filename_component(lib_dir ${pc_dir} DIRECTORY)

# Only the two libraries' header folders, and in their headers no include of
# anything else.
file(GLOB_RECURSE installed RELATIVE ${PREFIX}/include ${PREFIX}/include/*)
foreach(h IN LISTS installed)
  if(NOT h MATCHES "^(tidecore|fernlink)/[^/]+\\.h$")
    message(FATAL_ERROR "installed beside the public headers: include/${h}")
  endif()
  file(STRINGS ${PREFIX}/include/${h} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^(tidecore|fernlink)/" OR NOT EXISTS ${PREFIX}/include/${name})
        message(FATAL_ERROR "include/${h} includes \"${name}\", which is not installed")
      endif()
    elseif(line MATCHES "<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "/" AND NOT name STREQUAL "nlohmann/json.hpp")
        message(FATAL_ERROR "include/${h} includes <${name}>")
      endif()
    endif()
  endforeach()
endforeach()

# Every installed public header, each on its own line.
set(work ${PREFIX}/outside-work)
file(MAKE_DIRECTORY ${work})
file(GLOB headers RELATIVE ${PREFIX}/include ${PREFIX}/include/tidecore/*.h ${PREFIX}/include/fernlink/*.h)
set(text "")
foreach(h IN LISTS headers)
  if(NOT h MATCHES "_list\\.h$")
    string(APPEND text "#include \"${h}\"\n")
  endif()
endforeach()
file(WRITE ${work}/all_headers.h "${text}")

separate_arguments(extra UNIX_COMMAND "${FLAGS}")
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" pkg-config --cflags --libs tidecore fernlink)
string(STRIP "${last_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("the pkg-config build" ${CXX} -std=c++20 ${extra} -I${work} ${SOURCE}/include/tests/outside/main.cpp
    ${pc_flags} -Wl,-rpath,${lib_dir} -o ${work}/outside-pkg-config)
run("the pkg-config program" ${work}/outside-pkg-config)

run("the find_package configure" ${CMAKE_COMMAND} -S ${SOURCE}/include/tests/outside -B ${work}/cmake-build
    -G Ninja -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${PREFIX} -DALL_HEADERS_DIR=${work}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("the find_package build" ${CMAKE_COMMAND} --build ${work}/cmake-build)
run("the find_package program" ${work}/cmake-build/outside)
message(STATUS "installed copy in ${PREFIX} serves both roads")
