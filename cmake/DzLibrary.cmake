# The layers (shared/ARCHITECTURE.md): the folders each top-level folder may include besides its own.
# A folder uses only those below it; among the windows of subsystems 5-9 only those to its right
# (documents may use bankexport and printing, printing none of them); maintenance may use converter,
# the converter only data and foundation. The imports stand on the list-window framework; the
# registers stand on the imports and on the printouts, bank exports and documents they run.
set(DZ_LAYERS platform foundation data converter lists imports printing bankexport documents registers reports
    maintenance shell)
set(DZ_LAYER_platform "")
set(DZ_LAYER_foundation platform)
set(DZ_LAYER_data foundation platform)
set(DZ_LAYER_converter data foundation platform)
set(DZ_LAYER_lists data foundation platform)
set(DZ_LAYER_imports lists ${DZ_LAYER_lists})
set(DZ_LAYER_printing imports ${DZ_LAYER_imports})
set(DZ_LAYER_bankexport printing ${DZ_LAYER_printing})
set(DZ_LAYER_documents bankexport ${DZ_LAYER_bankexport})
set(DZ_LAYER_registers documents ${DZ_LAYER_documents})
set(DZ_LAYER_reports registers ${DZ_LAYER_registers})
set(DZ_LAYER_maintenance reports converter ${DZ_LAYER_reports})
set(DZ_LAYER_shell maintenance ${DZ_LAYER_maintenance})

# dz_layer_includes(<target> <folder>): gives the target, and whoever links it, an include folder
# of its own in the build tree that holds links to only the folder and those it may use, so that
# "folder/file.h" of a higher layer is not found and an upward include fails to build. Made anew
# at every configure, so a clean checkout gets it and a folder added later shows up.
function(dz_layer_includes target folder)
  if(NOT folder IN_LIST DZ_LAYERS)
    message(FATAL_ERROR "The folder ${folder} has no place among the layers (cmake/DzLibrary.cmake)")
  endif()
  set(dir ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${dir})
  set(wanted)
  foreach(f ${folder} ${DZ_LAYER_${folder}})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${f})
      list(APPEND wanted ${f})
    endif()
  endforeach()
  # Links left by an earlier layout go; only links are ever removed.
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(f ${present})
    if(IS_SYMLINK ${dir}/${f} AND NOT f IN_LIST wanted)
      file(REMOVE ${dir}/${f})
    endif()
  endforeach()
  foreach(f ${wanted})
    # Relative, so the tree may be moved or seen under another path with its build folder.
    file(RELATIVE_PATH target_path ${dir} ${PROJECT_SOURCE_DIR}/${f})
    set(link ${dir}/${f})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} old)
      if(old STREQUAL target_path)
        continue()
      endif()
      file(REMOVE ${link})
    elseif(EXISTS ${link})
      message(FATAL_ERROR "${link} is in the way of the layer's link")
    endif()
    file(CREATE_LINK ${target_path} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# dz_library_kind(<var>): SHARED for the test build that asks for it (DZ_SHARED_LAYERS), else STATIC.
function(dz_library_kind var)
  if(DZ_SHARED_LAYERS AND NOT DZ_FUZZ)
    set(${var} SHARED PARENT_SCOPE)
  else()
    set(${var} STATIC PARENT_SCOPE)
  endif()
endfunction()

# dz_library(<name> DEPS <libs...> [UI_DEPS <libs...>])
# Builds the folder's logic library <name> from its *.cpp files (no Qt Widgets), and, when the
# folder has a ui/ subfolder, the library <name>_ui holding its windows. Both see only the folder
# and the layers below it; a program or test sees what the libraries it links see.
function(dz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  dz_library_kind(kind)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} ${kind} ${srcs})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  dz_layer_includes(${name} ${folder})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/dz_pch_core.h)
  if(DZ_FUZZ_TARGETS)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    file(GLOB uisrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
    add_library(${name}_ui ${kind} ${uisrcs})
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
  separate_arguments(test_flags NATIVE_COMMAND "${DZ_TEST_CXX_FLAGS}")
  set(pch dz_test_pch_${sub})
  add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/tests/pch/pch_anchor.cc)
  target_link_libraries(${pch} PRIVATE ${ARG_LIBS} ${PROJECT_NAME}_test_main GTest::gtest GTest::gmock)
  target_include_directories(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${pch} PRIVATE ${test_flags})
  target_precompile_headers(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/dz_pch_core.h
                            ${PROJECT_SOURCE_DIR}/cmake/dz_pch_widgets.h <gtest/gtest.h>)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(target ${sub}_${base})
    add_executable(${target} ${t} ${helpers})
    # Only a test that declares Qt objects of its own needs moc; the others skip its run and object.
    file(STRINGS ${t} moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|[.]moc\"")
    if(NOT moc_lines)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::PrintSupport Qt6::Test GTest::gtest GTest::gmock)
    target_compile_options(${target} PRIVATE ${test_flags})
    target_precompile_headers(${target} REUSE_FROM ${pch})
    if(NOT base MATCHES "_main_test$")
      target_link_libraries(${target} PRIVATE ${PROJECT_NAME}_test_main)
    endif()
    gtest_discover_tests(${target}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
