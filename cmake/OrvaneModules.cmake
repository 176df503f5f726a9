# Helpers that turn a module folder (Public/ + Private/) into a build target, the
# way the engine's build tool does for a Build.cs module.

set(ORVANE_PCH_HEADER <CoreMinimal.h>)

# The shared fixtures (real editor text) beside the repository; a worktree elsewhere names them.
set(ORVANE_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "Folder of the shared fixtures")

# orvane_engine_module(Name [DEPS a b ...] [LIBS x y ...])
function(orvane_engine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/Private/*.cpp)
  if(NOT sources)
    return() # module not written yet
  endif()
  add_library(${name} SHARED ${sources})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME UnrealEditor-${name})
  target_include_directories(${name} PUBLIC ${dir}/Public PRIVATE ${dir}/Private)
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_API=__attribute__\(\(visibility\(\"default\"\)\)\))
  target_compile_definitions(${name} INTERFACE ${upper}_API=)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_LIBS})
  if(NOT name STREQUAL "Core")
    target_precompile_headers(${name} PRIVATE ${ORVANE_PCH_HEADER})
  endif()
endfunction()

# orvane_plugin_module(Name [DEPS ...] [LIBS ...]) : a plugin module library written
# into the staged plugin's Binaries/Linux folder, loaded by name at run time.
function(orvane_plugin_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/Source/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/Private/*.cpp)
  add_library(${name} SHARED ${sources})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME UnrealEditor-${name}
    LIBRARY_OUTPUT_DIRECTORY ${ORVANE_PLUGIN_STAGE_DIR}/Binaries/Linux)
  target_include_directories(${name} PUBLIC ${dir}/Public PRIVATE ${dir}/Private)
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_API=__attribute__\(\(visibility\(\"default\"\)\)\))
  target_compile_definitions(${name} INTERFACE ${upper}_API=)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ORVANE_PCH_HEADER})
endfunction()

# orvane_test_area(Area [DEPS ...] [PLUGIN_SOURCES ...]) : Tests/<Area>/*.cpp as one GoogleTest binary.
# PLUGIN_SOURCES (paths under Plugins/OrvaneAI/Source/OrvaneAI/Private) are compiled into the test
# binary itself, so an area's tests build without the rest of the plugin module.
function(orvane_test_area area)
  cmake_parse_arguments(ARG "" "" "DEPS;PLUGIN_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${area}Tests)
  set(plugin_private ${CMAKE_SOURCE_DIR}/Plugins/OrvaneAI/Source/OrvaneAI/Private)
  list(TRANSFORM ARG_PLUGIN_SOURCES PREPEND ${plugin_private}/)
  foreach(source ${ARG_PLUGIN_SOURCES})
    if(NOT EXISTS ${source})
      return() # the area's plugin code is not written yet
    endif()
  endforeach()
  add_executable(${target} ${sources} ${ARG_PLUGIN_SOURCES})
  target_include_directories(${target} PRIVATE ${plugin_private} ${CMAKE_SOURCE_DIR}/Plugins/OrvaneAI/Source/OrvaneAI/Public)
  target_compile_definitions(${target} PRIVATE ORVANEAI_API=)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} StandInTestSupport GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVANE_SHARED_DIR="${ORVANE_SHARED_DIR}"
    ORVANE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  target_precompile_headers(${target} PRIVATE ${ORVANE_PCH_HEADER})
  add_test(NAME ${area} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${area} PROPERTIES TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()
