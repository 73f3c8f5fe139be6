# libFuzzer targets (clang). Under LIMN_FUZZ every library is compiled with
# the fuzzer's coverage and the sanitizers, so a target links the libraries
# it exercises instead of compiling their sources again.
# add_fuzz_target(NAME SOURCES ... LIBS ... CORPUS dir) builds NAME and lists
# it, with its seed corpus, in fuzz_targets.txt for scripts/fuzz.sh.
set(LIMN_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -g -O1)
add_compile_options(-fsanitize=fuzzer-no-link ${LIMN_SANITIZE_FLAGS})
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${LIMN_SANITIZE_FLAGS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${F_CORPUS}\n")
endfunction()
