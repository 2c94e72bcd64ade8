# dz_library(<name> DEPS <libs...> [UI_DEPS <libs...>])
# Builds the folder's logic library <name> from its *.cpp files (no Qt Widgets), and, when the
# folder has a ui/ subfolder, the library <name>_ui holding its windows.
function(dz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/dz_pch_core.h)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    file(GLOB uisrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    add_library(${name}_ui STATIC ${uisrcs})
    target_link_libraries(${name}_ui PUBLIC ${name} Qt6::Widgets Qt6::PrintSupport ${ARG_UI_DEPS})
    target_precompile_headers(${name}_ui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/dz_pch_core.h
                              ${PROJECT_SOURCE_DIR}/cmake/dz_pch_widgets.h)
  endif()
endfunction()

# dz_tests(<subsystem> LIBS <libs...>): one test program per tests/<subsystem>/*_test.cpp file.
function(dz_tests sub)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  # One precompiled header for the folder's test programs: they share flags, the folder's
  # build directory included (Qt's test library defines it).
  set(pch dz_test_pch_${sub})
  add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/tests/pch/pch_anchor.cc)
  target_link_libraries(${pch} PRIVATE ${ARG_LIBS} ${PROJECT_NAME}_test_main GTest::gtest GTest::gmock)
  target_include_directories(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_precompile_headers(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/dz_pch_core.h
                            ${PROJECT_SOURCE_DIR}/cmake/dz_pch_widgets.h <gtest/gtest.h>)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(target ${sub}_${base})
    add_executable(${target} ${t} ${helpers})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::PrintSupport Qt6::Test GTest::gtest GTest::gmock)
    target_precompile_headers(${target} REUSE_FROM ${pch})
    if(NOT base MATCHES "_main_test$")
      target_link_libraries(${target} PRIVATE ${PROJECT_NAME}_test_main)
    endif()
    gtest_discover_tests(${target}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
