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
# Whether the build's optimiser vectorises loops across their iterations with full cost checks (GCC's
# -O3): a few small inline operations then take a plain-float form that a loop of calls widens over its
# elements, where otherwise their hand-written vector form is the faster.
string(TOUPPER "${CMAKE_BUILD_TYPE}" vyk_build_type)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${vyk_build_type}}" MATCHES "(^| )-O3( |$)")
  target_compile_definitions(vyk_flags INTERFACE VYK_VECTORIZES_LOOPS=1)
endif()
# LLVM's linker, where installed, links a program in a fifth of the processor time the default linker
# takes over the project's static libraries; with its hundred-odd programs (tests, benchmarks, fuzz
# targets) linking is a good part of a build.
find_program(VYK_LLD ld.lld)
option(VYK_USE_LLD "Link with LLVM's linker (lld) where it is installed" ON)
if(VYK_USE_LLD AND VYK_LLD)
  target_link_options(vyk_flags INTERFACE -fuse-ld=lld)
endif()
if(VYK_SANITIZE)
  target_compile_options(vyk_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(vyk_flags INTERFACE -fsanitize=address,undefined)
endif()
# Fuzz builds: the libraries get libFuzzer's coverage hooks (the sanitizers come with VYK_SANITIZE,
# which VYK_FUZZ implies); the fuzz targets themselves link libFuzzer (fuzz/CMakeLists.txt). Test code is
# never fuzzed, so it is compiled without the hooks.
add_library(vyk_fuzz_flags INTERFACE)
if(VYK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VYK_FUZZ needs clang")
  endif()
  target_compile_options(vyk_fuzz_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Test code is optimised only as far as VYK_TEST_OPTIMIZE asks: it spends its time in the engine's code,
# compiled as the build type says, and the test framework's code compiles faster unoptimised.
set(VYK_TEST_OPTIMIZE "" CACHE STRING "Optimisation flags for test code (empty: the build type's)")

# vyk_test_code(<target>): the target is test code, optimised only as far as VYK_TEST_OPTIMIZE asks.
function(vyk_test_code target)
  if(VYK_TEST_OPTIMIZE)
    separate_arguments(optimize UNIX_COMMAND "${VYK_TEST_OPTIMIZE}")
    target_compile_options(${target} PRIVATE ${optimize})
  endif()
endfunction()

# Unity builds (VYK_UNITY): each library and test program is compiled as batches of VYK_UNITY_BATCH source
# files, one translation unit each, so that the headers they share (the test framework above all) are
# read and their templates instantiated once a batch instead of once a file. Sources therefore keep their
# file-local names distinct within a module. A source with compile options of its own is compiled alone.
# Batches of 32 rather than 16 files take about 4 % less processor time over a whole build (the engine's
# headers are read half as often; the test framework's are precompiled either way), and still leave the
# larger modules several batches to compile side by side.
option(VYK_UNITY "Compile libraries and test programs in batches of source files" OFF)
set(VYK_UNITY_BATCH 32 CACHE STRING "Source files per translation unit of a unity build")
if(VYK_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC takes a class defined in one of a batch's files for a class of a header, and then warns that a
  # file-local type appears in it, which is the normal case in the file that defines both.
  target_compile_options(vyk_flags INTERFACE -Wno-subobject-linkage)
endif()

# vyk_unity(<target>): the target is compiled in batches when VYK_UNITY is on.
function(vyk_unity target)
  if(VYK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VYK_UNITY_BATCH})
  endif()
endfunction()
if(VYK_TSAN)
  target_compile_options(vyk_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  # The thread sanitizer's runtime defines the global operator new and delete as well; the program's own
  # (linked first) must win, so that all memory still goes through the memory system, which hands it to
  # malloc under the sanitizers.
  target_link_options(vyk_flags INTERFACE -fsanitize=thread -Wl,--allow-multiple-definition)
endif()

# vyk_module(<name> [DEPS <modules...>] [LIBS <system libs...>] [EXCLUDE <files...>]
#            [THREAD_TESTS <test files...>])
# One static library per module folder: every .cpp below the CMakeLists.txt, in its area sub-folders
# too, is a source (but those under tests/ and the EXCLUDE ones, given relative to the module's folder),
# and the tests/ folder (when present) becomes the test executable <name>Tests. THREAD_TESTS names the
# test files (relative to the module's folder) of the code that runs threads: under the thread
# sanitizer (VYK_TSAN) they alone are built, all modules' together, into the program threadTests.
function(vyk_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE;THREAD_TESTS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  vyk_unity(${name})
  set_property(GLOBAL APPEND PROPERTY VYK_MODULES ${name})
  target_link_libraries(${name} PUBLIC vyk_flags ${ARG_DEPS} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE vyk_fuzz_flags)
  list(TRANSFORM ARG_THREAD_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  foreach(test ${ARG_THREAD_TESTS})
    if(NOT EXISTS ${test})
      message(FATAL_ERROR "${name}: the thread test ${test} does not exist")
    endif()
  endforeach()
  if(VYK_TSAN)
    if(VYK_TESTS AND ARG_THREAD_TESTS)
      set_property(GLOBAL APPEND PROPERTY VYK_THREAD_TESTS ${ARG_THREAD_TESTS})
      set_property(GLOBAL APPEND PROPERTY VYK_THREAD_TEST_MODULES ${name})
    endif()
  elseif(VYK_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      vyk_test_program(${name}Tests ${test_sources})
      target_link_libraries(${name}Tests PRIVATE ${name})
      target_compile_definitions(${name}Tests PRIVATE
        VYK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    endif()
  endif()
endfunction()

# vyk_test_headers(): the test framework's header and the standard headers nearly every test file
# includes, precompiled once for all test programs (testHeaders), which share their compile options; a
# test file still includes what it uses. Reading them takes most of the time of a small test program's
# batch. Called once the test framework is found.
# The object file in it, which tells the leak checker to skip death tests' children
# (tests/support/DeathTestChild.cpp), is linked into every test program.
function(vyk_test_headers)
  file(WRITE ${CMAKE_BINARY_DIR}/testHeaders.cpp "")
  add_library(testHeaders OBJECT ${CMAKE_BINARY_DIR}/testHeaders.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/DeathTestChild.cpp)
  target_link_libraries(testHeaders PRIVATE vyk_flags GTest::gtest)
  vyk_test_code(testHeaders)
  target_precompile_headers(testHeaders PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring>
    <functional> <memory> <string> <vector>)
endfunction()

# vyk_test_program(<name> <sources...>): a GoogleTest program, run whole as one test of the same name, or
# as shards <name>.1, <name>.2... (one for every 20 source files) that ctest can run side by side.
# One process per program or shard rather than one per test case: starting a process costs more than most
# tests (under the sanitizers many times more), and tests that share a process also show state one of
# them leaves behind. `<name> --gtest_filter=...` runs single cases. Each run leaves its results in
# test-results/<name>[.<shard>]/ of the build folder, which scripts/test counts.
function(vyk_test_program name)
  vyk_executable(${name} ${ARGN})
  vyk_unity(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  vyk_test_code(${name})
  target_precompile_headers(${name} REUSE_FROM testHeaders)
  target_link_libraries(${name} PRIVATE testHeaders)
  list(LENGTH ARGN source_count)
  math(EXPR shards "(${source_count} + 19) / 20")
  set(environment "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${environment};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}/")
  else()
    foreach(shard RANGE 1 ${shards})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${name}.${shard} COMMAND ${name})
      set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.${shard}/")
    endforeach()
  endif()
endfunction()

# vyk_thread_tests(): the program threadTests of the thread sanitizer's build, made of every module's
# THREAD_TESTS; called once all modules are known.
function(vyk_thread_tests)
  get_property(sources GLOBAL PROPERTY VYK_THREAD_TESTS)
  get_property(modules GLOBAL PROPERTY VYK_THREAD_TEST_MODULES)
  if(VYK_TSAN AND VYK_TESTS AND sources)
    vyk_test_program(threadTests ${sources})
    # The sound fixtures bring their services up through the engine's one list of services, with the
    # lower modules' table, which links none of the engine above them.
    target_link_libraries(threadTests PRIVATE ${modules} testSupport lowerEngineTestSupport)
    # The sound fixtures read files of the game's data.
    target_compile_definitions(threadTests PRIVATE VYK_GAME_DATA="${PROJECT_SOURCE_DIR}/data")
  endif()
endfunction()

# vyk_executable(<name> <sources...>): every program of the project, test programs included, links the
# engine's global operator new and delete so that all of its memory goes through the memory system.
function(vyk_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vyk_flags vykMemoryHooks)
endfunction()

# vyk_script_classes(<module> <class>=<header>...): the module writes the engine side of those classes
# of the package 'native' by hand, in the headers named; tools/scriptbind writes their generated layer
# and factory into the build tree, in the header's folder (_S<class>.h, S<class>Factory.h). A header "-"
# names a class whose engine side binds its natives itself. vyk_script_binding, once every module is
# configured, runs the tool over all claims.
function(vyk_script_classes module)
  foreach(claim ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VYK_SCRIPT_CLAIMS "${module}:${claim}")
  endforeach()
  target_include_directories(${module} PUBLIC ${CMAKE_BINARY_DIR}/generated)
  add_dependencies(${module} scriptbindGenerated)
endfunction()

function(vyk_script_binding)
  get_property(claims GLOBAL PROPERTY VYK_SCRIPT_CLAIMS)
  set(folder ${CMAKE_BINARY_DIR}/generated)
  set(package ${PROJECT_SOURCE_DIR}/data/assets/scripts/native)
  set(outputs)
  foreach(claim ${claims})
    if(NOT claim MATCHES "=-$")
      string(REGEX REPLACE "^[^:]*:([^=]*)=.*$" "\\1" class "${claim}")
      string(REGEX REPLACE "^[^=]*=(.*)/[^/]*$" "\\1" where "${claim}")
      string(TOLOWER "${class}" class)
      list(APPEND outputs ${folder}/${where}/_S${class}.h ${folder}/${where}/S${class}Factory.h)
    endif()
  endforeach()
  file(GLOB declarations CONFIGURE_DEPENDS ${package}/*.vys ${package}/*.pkg)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:scriptbind> ${folder} ${package} ${claims}
    DEPENDS scriptbind ${declarations}
    COMMENT "Writing the script classes' generated layer"
    VERBATIM)
  add_custom_target(scriptbindGenerated DEPENDS ${outputs})
endfunction()
