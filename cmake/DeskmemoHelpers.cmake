# SPDX-License-Identifier: MIT
# Small wrappers so every module declares its tests, fuzz targets and benchmarks the same way.

# dm_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT])
# A GoogleTest executable registered with CTest. QT tests run on the offscreen platform.
function(dm_add_test name)
  if(NOT DM_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  # Fontconfig, which Qt loads for windows and fonts, keeps a little memory to the end.
  set(env "DM_TEST_DATA=${PROJECT_SOURCE_DIR}" "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testsupport/lsan.supp")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# dm_add_fuzzer(NAME SOURCES fuzz.cpp LIBS lib CORPUS dir)
# A libFuzzer target; CTest replays its seed corpus so every test run exercises it.
function(dm_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT DM_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_CORPUS)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${F_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# dm_add_bench(NAME SOURCES b.cpp LIBS lib)
function(dm_add_bench name)
  if(NOT DM_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# dm_add_feature(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A feature module of the desktop program: a static library on the feature seam (shellfeatures).
# deskmemo links every feature module by itself; program.cpp builds the feature (one line).
function(dm_add_feature name)
  if(NOT DM_GUI)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${F_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC shellfeatures ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY DM_FEATURE_LIBRARIES ${name})
endfunction()

# dm_link_features(TARGET): links TARGET with every feature module. Called deferred, once every
# folder was read, so a feature module may sit anywhere in the tree.
function(dm_link_features target)
  get_property(features GLOBAL PROPERTY DM_FEATURE_LIBRARIES)
  if(features)
    target_link_libraries(${target} PUBLIC ${features})
  endif()
endfunction()
