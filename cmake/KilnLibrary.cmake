# kiln_library(name DEPS ...): a static library of every .cpp in the calling folder.
function(kiln_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src INCLUDE REGEX "\\.(cpp|qrc)$")
  if(NOT _src)
    # A folder without sources yet: a header-only interface target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${KILN_ROOT})
    target_link_libraries(${name} INTERFACE ${K_DEPS})
    return()
  endif()
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src} ${_hdr})
  target_include_directories(${name} PUBLIC ${KILN_ROOT})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
endfunction()

# kiln_test(name DEPS ...): one GoogleTest executable of every .cpp in the calling folder.
function(kiln_test name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${KILN_ROOT} ${KILN_ROOT}/tests)
  target_link_libraries(${name} PRIVATE ${K_DEPS} kiln_testmain)
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests would start each .exe under Wine at build time;
    # scripts/windows/test.sh runs the suites instead.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  kiln_windows_resources(${name})
  add_dependencies(${name} kiln-make-report)
endfunction()

# kiln_windows_resources(target): on Windows, the program icon and the
# version resource the about tab reads, and the manifest.
function(kiln_windows_resources target)
  if(WIN32)
    target_sources(${target} PRIVATE ${KILN_WINDOWS_RC})
  endif()
endfunction()
