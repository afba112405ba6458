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
  target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KILN_MAKE_REPORT=$<TARGET_FILE:kiln-make-report>")
endfunction()
