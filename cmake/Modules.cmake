# Source collection and target helpers. Every module folder simply holds its
# sources; tests sit in a tests/ folder beside them and are picked up here.

# All .c/.cpp files below DIR, without tests/ and fuzz/ folders, without programs/ and
# without sub-folders that hold a CMakeLists.txt of their own (those make
# their own targets).
function(corvane_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
  list(FILTER found EXCLUDE REGEX "/tests/")
  list(FILTER found EXCLUDE REGEX "/programs/")
  list(FILTER found EXCLUDE REGEX "/fuzz/")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One test program per tests/ folder, named after the folder that holds it
# (storage/transport/tests -> storage_transport_tests).
function(corvane_register_test_folders)
  # Every tests/ folder at any depth (storage/api/tests as well as platform/tests).
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*.cpp)
  list(FILTER test_files INCLUDE REGEX "/tests/[^/]+\\.cpp$")
  list(FILTER test_files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/build")
  set(folders "")
  foreach(f IN LISTS test_files)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND folders ${d})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(programs "")
  foreach(d IN LISTS folders)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${d})
    string(REGEX REPLACE "/tests$" "" module ${rel})
    string(REPLACE "/" "_" tname ${module})
    string(REPLACE "-" "_" tname ${tname})
    set(tname ${tname}_tests)
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    add_executable(${tname} ${srcs})
    if(module STREQUAL "include")
      corvane_interface_tests(${tname})
    else()
      target_link_libraries(${tname} PRIVATE testing corvane_test_main)
    endif()
    # A program's tests link the program's own library (apps/<name> -> <name>_core).
    if(module MATCHES "^apps/([^/]+)")
      string(REPLACE "-" "_" app ${CMAKE_MATCH_1})
      if(TARGET ${app}_core)
        target_link_libraries(${tname} PRIVATE ${app}_core)
      endif()
    endif()
    target_compile_definitions(${tname} PRIVATE
      CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${tname} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
    string(APPEND programs "$<TARGET_FILE:${tname}>\n")
  endforeach()
  # Every test program, for running each as one whole program (scripts/test).
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/test-programs.txt CONTENT "${programs}")
endfunction()

# One libFuzzer program per fuzz/NAME_fuzz.cpp at any depth, named after its
# file (storage/decode/fuzz/decode_reply_fuzz.cpp -> decode_reply_fuzz). It
# links what the tests link. The build folder's fuzz-targets.txt lists each
# as "NAME PROGRAM SEEDS", SEEDS being the folder fuzz/NAME beside its source
# (its files start the target's corpus; it need not exist).
function(corvane_register_fuzz_targets)
  file(GLOB_RECURSE fuzz_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*_fuzz.cpp)
  list(FILTER fuzz_files INCLUDE REGEX "/fuzz/[^/]+_fuzz\\.cpp$")
  list(FILTER fuzz_files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/build")
  set(listing "")
  foreach(f IN LISTS fuzz_files)
    get_filename_component(name ${f} NAME_WE)
    get_filename_component(d ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${d})
    add_executable(${name} ${f})
    target_link_libraries(${name} PRIVATE testing)
    if(rel MATCHES "^apps/([^/]+)")
      string(REPLACE "-" "_" app ${CMAKE_MATCH_1})
      if(TARGET ${app}_core)
        target_link_libraries(${name} PRIVATE ${app}_core)
      endif()
    endif()
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    string(APPEND listing "${name} $<TARGET_FILE:${name}> ${d}/${name}\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${listing}")
endfunction()
