# Layers and their include roots.
#
# Every layer is a target of its own that sees only its own headers and those
# of the layers below it: its include root (build/include-roots/<target>) holds
# links to exactly those source folders, under their usual spelling
# ("platform/...", "storage/decode/...", "tidecore/..."). Nothing adds the
# project root as an include folder, so an include that runs up a layer (or
# sideways into another library) names a file that is not there and the build
# stops. New files in a layer's folder are picked up by its glob and seen
# through the folder's link.

# corvane_include_root(TARGET SCOPE [DST=SRC | FOLDER]...): gives TARGET an
# include root holding a link DST to each source folder SRC (FOLDER alone
# links FOLDER to itself), as an include folder of SCOPE (PRIVATE, PUBLIC,
# INTERFACE).
function(corvane_include_root target scope)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(spec IN LISTS ARGN)
    if(spec MATCHES "^([^=]+)=(.+)$")
      set(dst ${CMAKE_MATCH_1})
      set(src ${CMAKE_MATCH_2})
    else()
      set(dst ${spec})
      set(src ${spec})
    endif()
    get_filename_component(parent ${root}/${dst} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${src} ${root}/${dst} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
  set_property(GLOBAL PROPERTY CORVANE_SEES_${target} ${ARGN})
endfunction()

# The folders TARGET's include root links (what its layer may include).
function(corvane_sees out target)
  get_property(seen GLOBAL PROPERTY CORVANE_SEES_${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# corvane_layer(NAME DIR [SEES folder...] [BELOW layer...]): an object library
# NAME of the sources below DIR that sees DIR, the extra folders or files SEES
# (DST=SRC as corvane_include_root takes them) and all that the layers BELOW
# see, and depends on them.
function(corvane_layer name dir)
  cmake_parse_arguments(L "" "" "SEES;BELOW" ${ARGN})
  corvane_collect_sources(srcs ${dir})
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    set_property(GLOBAL PROPERTY CORVANE_EMPTY_${name} TRUE)
  endif()
  add_library(${name} OBJECT ${srcs})
  set(folders ${dir} ${L_SEES})
  foreach(below IN LISTS L_BELOW)
    corvane_sees(seen ${below})
    list(APPEND folders ${seen})
    target_link_libraries(${name} PUBLIC ${below})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  # A folder seen whole covers the single files of it that lower layers see.
  set(covered "")
  foreach(spec IN LISTS folders)
    string(REGEX REPLACE "=.*" "" dst ${spec})
    foreach(other IN LISTS folders)
      string(REGEX REPLACE "=.*" "" other_dst ${other})
      if(dst MATCHES "^${other_dst}/")
        list(APPEND covered ${spec})
      endif()
    endforeach()
  endforeach()
  if(covered)
    list(REMOVE_ITEM folders ${covered})
  endif()
  corvane_include_root(${name} PRIVATE ${folders})
  target_link_libraries(${name} PUBLIC platform)
endfunction()

# corvane_shared_library(NAME PUBLIC_FOLDER LAYER...): the shared library NAME
# from the objects of its layers, plus NAME_static from the same objects for
# tests that reach the library's internals. Users see only include/NAME.
function(corvane_shared_library name)
  set(objects "")
  foreach(layer IN LISTS ARGN)
    list(APPEND objects $<TARGET_OBJECTS:${layer}>)
  endforeach()
  add_library(${name} SHARED ${objects})
  add_library(${name}_static STATIC ${objects})
  foreach(t ${name} ${name}_static)
    target_link_libraries(${t} PUBLIC platform)
  endforeach()
  target_link_options(${name} PRIVATE ${CORVANE_NO_UNDEFINED})
  # Each lower part of the library links on its own, so a layer whose code
  # calls into a layer above it fails to build as an include upwards does
  # (the whole library is the last part; empty layers add nothing to check).
  set(below "")
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET ARGN ${i} layer)
    list(APPEND below ${layer})
    get_property(empty GLOBAL PROPERTY CORVANE_EMPTY_${layer})
    if(i LESS last AND NOT empty)
      set(remaining ${ARGN})
      list(SUBLIST remaining ${i} -1 remaining)
      list(REMOVE_AT remaining 0)
      set(only_empty TRUE)
      foreach(r IN LISTS remaining)
        get_property(e GLOBAL PROPERTY CORVANE_EMPTY_${r})
        if(NOT e)
          set(only_empty FALSE)
        endif()
      endforeach()
      if(NOT only_empty)
        add_library(${layer}_links_alone SHARED)
        target_link_libraries(${layer}_links_alone PRIVATE ${below})
        target_link_options(${layer}_links_alone PRIVATE ${CORVANE_NO_UNDEFINED})
      endif()
    endif()
  endforeach()
  # What the library may export beyond its marked interface: nothing.
  set(map ${PROJECT_SOURCE_DIR}/cmake/${name}.map)
  if(EXISTS ${map})
    target_link_options(${name} PRIVATE -Wl,--version-script=${map})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
  corvane_include_root(${name} INTERFACE ${name}=include/${name})
  corvane_include_root(${name}_static INTERFACE ${name}=include/${name})
endfunction()

# Gives the targets defined in program folder DIR (apps/<name>) an include root
# with the platform, the two libraries' public headers and the program's own
# folder.
function(corvane_program_folder dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      corvane_include_root(${t} PRIVATE platform tidecore=include/tidecore fernlink=include/fernlink ${rel})
    endif()
  endforeach()
endfunction()

# The tests of the shipped interface (include/tests) link and load the shared
# libraries as a program outside the project does, never their static twins
# (of testing/ they take only the file and temporary folder helpers);
# a C11 unit that includes every Tidecore header, made from the folder's list,
# is part of them.
function(corvane_interface_tests tname)
  # The *_list.h row files are not headers of their own: their includers
  # (result_codes.h) expand them.
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/tidecore/*.h)
  list(FILTER headers EXCLUDE REGEX "_list\\.h$")
  set(unit "/* Every public Tidecore header, compiled as C11. */\n")
  list(LENGTH headers count)
  foreach(h IN LISTS headers)
    get_filename_component(n ${h} NAME)
    string(APPEND unit "#include \"tidecore/${n}\"\n")
  endforeach()
  string(APPEND unit "\nint tidecoreHeadersAsC11(void);\nint tidecoreHeadersAsC11(void) { return ${count}; }\n")
  set(file ${PROJECT_BINARY_DIR}/generated/tidecore_headers_c11.c)
  file(CONFIGURE OUTPUT ${file} CONTENT "${unit}")
  add_library(tidecore_headers_c11 OBJECT ${file})
  set_target_properties(tidecore_headers_c11 PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(tidecore_headers_c11 PRIVATE -pedantic-errors -Werror)
  corvane_include_root(tidecore_headers_c11 PRIVATE tidecore=include/tidecore)
  target_sources(${tname} PRIVATE $<TARGET_OBJECTS:tidecore_headers_c11> ${PROJECT_SOURCE_DIR}/testing/file_text.cpp
                                ${PROJECT_SOURCE_DIR}/testing/temp_dir.cpp)
  target_include_directories(${tname} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${tname} PRIVATE tidecore fernlink platform GTest::gmock_main ${CMAKE_DL_LIBS})
  add_dependencies(${tname} tidecore fernlink corvane_plugin_table_probe corvane_plugin_standin)
  target_compile_definitions(${tname} PRIVATE TIDECORE_LIBRARY="$<TARGET_FILE:tidecore>"
                                              FERNLINK_LIBRARY="$<TARGET_FILE:fernlink>"
                                              PLUGIN_TABLE_PROBE="$<TARGET_FILE:corvane_plugin_table_probe>"
                                              PLUGIN_STANDIN_LIBRARY="$<TARGET_FILE:corvane_plugin_standin>")
endfunction()
