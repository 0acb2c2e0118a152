# Build rules shared by every engine module, game area, app, benchmark and fuzz target.

# Flags for code of the project (not for third-party code). Every include names its top folder
# ("vykSys/memory/Heap.h", "platform/store/SettingsStore.h", "game/core/Game.h"), so there are two include
# roots only: the engine's source folder and the repository's.
add_library(vyk_flags INTERFACE)
target_include_directories(vyk_flags INTERFACE ${PROJECT_SOURCE_DIR}/vyk/src ${PROJECT_SOURCE_DIR})
target_compile_options(vyk_flags INTERFACE
  -Wall -Wextra
  # Float results must not depend on the compiler's choice to fuse multiply-adds.
  -ffp-contract=off
  $<$<BOOL:${VYK_WERROR}>:-Werror>)
if(VYK_SANITIZE)
  target_compile_options(vyk_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(vyk_flags INTERFACE -fsanitize=address,undefined)
endif()
# Fuzz builds: every library gets libFuzzer's coverage hooks (the sanitizers come with VYK_SANITIZE,
# which VYK_FUZZ implies); the fuzz targets themselves link libFuzzer (fuzz/CMakeLists.txt).
if(VYK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VYK_FUZZ needs clang")
  endif()
  target_compile_options(vyk_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(VYK_TSAN)
  target_compile_options(vyk_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  # The thread sanitizer's runtime defines the global operator new and delete as well; the program's own
  # (linked first) must win, so that all memory still goes through the memory system, which hands it to
  # malloc under the sanitizers.
  target_link_options(vyk_flags INTERFACE -fsanitize=thread -Wl,--allow-multiple-definition)
endif()

# vyk_module(<name> [DEPS <modules...>] [LIBS <system libs...>] [EXCLUDE <files...>])
# One static library per module folder: every .cpp below the CMakeLists.txt, in its area sub-folders
# too, is a source (but those under tests/ and the EXCLUDE ones, given relative to the module's folder),
# and the tests/ folder (when present) becomes the test executable <name>Tests.
function(vyk_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  set_property(GLOBAL APPEND PROPERTY VYK_MODULES ${name})
  target_link_libraries(${name} PUBLIC vyk_flags ${ARG_DEPS} ${ARG_LIBS})
  if(VYK_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      vyk_executable(${name}Tests ${test_sources})
      target_link_libraries(${name}Tests PRIVATE ${name} GTest::gtest GTest::gtest_main)
      target_compile_definitions(${name}Tests PRIVATE
        VYK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
      gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    endif()
  endif()
endfunction()

# vyk_executable(<name> <sources...>): every program of the project, test programs included, links the
# engine's global operator new and delete so that all of its memory goes through the memory system.
function(vyk_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vyk_flags vykMemoryHooks)
endfunction()
