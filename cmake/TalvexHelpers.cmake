# Shared build settings and helpers for every target of the project.

add_library(talvex_options INTERFACE)
target_compile_options(talvex_options INTERFACE -Wall -Wextra)
if(TALVEX_WERROR)
  target_compile_options(talvex_options INTERFACE -Werror)
endif()
if(TALVEX_SANITIZE)
  target_compile_options(talvex_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(talvex_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(talvex_options INTERFACE
  QT_NO_KEYWORDS_DISABLED
  TALVEX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TALVEX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  TALVEX_VERSION_REVISION=${TALVEX_REVISION})

# Adds every immediate sub-folder of the current source folder that holds a CMakeLists.txt,
# so that a new module or test folder needs no edit of its parent.
function(talvex_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# talvex_add_gtest(NAME SOURCES a.cpp b.cpp LIBS x y LABELS unit|integration|slow [TIMEOUT s]
#                  [PLATFORM qpa])
# One GoogleTest executable; each test case becomes its own CTest test, headless,
# with the given label. PLATFORM replaces the headless platform's plain "offscreen" (for
# one with options, such as screens of a given size).
function(talvex_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;PLATFORM" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} talvex_testsupport GTest::gtest GTest::gmock talvex_options)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${T_LABELS}"
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
