# Build conventions shared by every folder.

# Warning and language flags of our own code: every target links this.
add_library(tessaro_flags INTERFACE)
target_compile_features(tessaro_flags INTERFACE cxx_std_20)
target_compile_options(tessaro_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Werror>)

# Hardening of privileged code (the clock step and the program that carries CAP_SYS_TIME).
set(TESSARO_HARDENING_COMPILE -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
    -fstack-clash-protection -fPIE -Wall -Wextra -Werror -Wformat -Wformat-security)
set(TESSARO_HARDENING_LINK -pie -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--as-needed)

# Looser flags for tests (gtest macros trip some warnings).
add_library(tessaro_test_flags INTERFACE)
target_compile_features(tessaro_test_flags INTERFACE cxx_std_20)
target_compile_options(tessaro_test_flags INTERFACE -Wall -Wextra)

# Sanitizer build types: -DCMAKE_BUILD_TYPE=Asan (address + undefined) or Tsan.
set(CMAKE_CXX_FLAGS_ASAN "-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined")
set(CMAKE_C_FLAGS_ASAN "${CMAKE_CXX_FLAGS_ASAN}")
set(CMAKE_EXE_LINKER_FLAGS_ASAN "-fsanitize=address,undefined")
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "-fsanitize=address,undefined")
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g -fno-omit-frame-pointer -fsanitize=thread")
set(CMAKE_C_FLAGS_TSAN "${CMAKE_CXX_FLAGS_TSAN}")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "-fsanitize=thread")

# Every test runs with a private registry folder, the simulated clock and the offscreen Qt
# platform, so that a test that forgets to set them up still cannot touch the machine.
set(TESSARO_TEST_SCRATCH ${CMAKE_BINARY_DIR}/test-scratch)
file(MAKE_DIRECTORY ${TESSARO_TEST_SCRATCH})

# tessaro_add_test(NAME name SOURCES ... LIBS ... [ENV k=v ...])
# One GoogleTest program, registered with CTest as one test.
function(tessaro_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                        tessaro_test_flags Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(registry_dir ${TESSARO_TEST_SCRATCH}/${T_NAME}-registry)
  file(MAKE_DIRECTORY ${registry_dir})
  # The machine-wide device lock too, so that tests never meet a real program's lock.
  set(lock_dir ${TESSARO_TEST_SCRATCH}/${T_NAME}-lock)
  file(MAKE_DIRECTORY ${lock_dir})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp;QT_QPA_PLATFORM=offscreen;TESSARO_CLOCK=simulated;TESSARO_REGISTRY_DIR=${registry_dir};TESSARO_LOCK_DIR=${lock_dir};TESSARO_TEST_SCRATCH=${TESSARO_TEST_SCRATCH};${T_ENV}")
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
macro(tessaro_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# --- Fuzz targets ---------------------------------------------------------------------------
# Every fuzz target is built in every build. In an ordinary build it is linked with a small
# driver (fuzz/standalone_replay.cpp) and CTest replays its seed corpus, so a target that no
# longer builds or crashes on its seeds fails `make test`. With -DTESSARO_FUZZ=ON (clang only)
# every library of the project is compiled with coverage instrumentation and ASan/UBSan, and
# the targets link libFuzzer's own main: one cmake command gives real fuzzing.
option(TESSARO_FUZZ "Instrument the libraries and link the fuzz targets with libFuzzer (clang only)" OFF)
set(TESSARO_FUZZ_SANITIZERS "-fsanitize=address,undefined" "-fno-sanitize-recover=undefined")
if(TESSARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSARO_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${TESSARO_FUZZ_SANITIZERS} -fno-omit-frame-pointer -g)
  add_link_options(${TESSARO_FUZZ_SANITIZERS})
endif()

# FuzzedDataProvider.h ships with clang. An ordinary gcc build takes a copy of that one header
# into the build folder: clang's include folder itself would shadow gcc's own headers.
set(TESSARO_FUZZ_INCLUDE_DIR ${CMAKE_BINARY_DIR}/fuzz-include)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB _fdp_candidates /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h
                            /usr/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
  if(_fdp_candidates)
    list(SORT _fdp_candidates)
    list(GET _fdp_candidates -1 _fdp_header)
    configure_file(${_fdp_header} ${TESSARO_FUZZ_INCLUDE_DIR}/fuzzer/FuzzedDataProvider.h COPYONLY)
  else()
    message(WARNING "fuzzer/FuzzedDataProvider.h not found (Debian package clang): "
                    "fuzz targets that use it will not build")
  endif()
endif()

add_custom_target(fuzzers)

# tessaro_add_fuzzer(NAME name SOURCES ... [LIBS ...] [CORPUS folder])
# One fuzz target defining LLVMFuzzerTestOneInput. CORPUS (default: the folder's corpus/) holds
# the seeds; CTest replays them as the test fuzz_replay_<name>. Binaries land in <build>/fuzz/.
function(tessaro_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_NAME OR NOT F_SOURCES)
    message(FATAL_ERROR "tessaro_add_fuzzer needs NAME and SOURCES")
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} tessaro_test_flags Threads::Threads)
  target_include_directories(${F_NAME} SYSTEM PRIVATE ${TESSARO_FUZZ_INCLUDE_DIR})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${F_NAME})
  if(TESSARO_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    # -runs=0: run the seeds once and stop.
    add_test(NAME fuzz_replay_${F_NAME} COMMAND ${F_NAME} -runs=0 ${F_CORPUS})
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/standalone_replay.cpp)
    add_test(NAME fuzz_replay_${F_NAME} COMMAND ${F_NAME} ${F_CORPUS})
  endif()
  set(registry_dir ${TESSARO_TEST_SCRATCH}/fuzz_replay_${F_NAME}-registry)
  file(MAKE_DIRECTORY ${registry_dir})
  set_tests_properties(fuzz_replay_${F_NAME} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp;QT_QPA_PLATFORM=offscreen;TESSARO_CLOCK=simulated;TESSARO_REGISTRY_DIR=${registry_dir};TESSARO_TEST_SCRATCH=${TESSARO_TEST_SCRATCH}")
endfunction()
