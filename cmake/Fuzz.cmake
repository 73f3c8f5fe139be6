# libFuzzer targets (clang). add_fuzz_target(NAME SOURCES ... LIBS ... CORPUS dir)
# builds NAME with AddressSanitizer and UndefinedBehaviorSanitizer and lists
# it, with its seed corpus, in fuzz_targets.txt for scripts/fuzz.sh.
set(LIMN_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g -O1)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  target_compile_options(${name} PRIVATE ${LIMN_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${LIMN_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${F_CORPUS}\n")
endfunction()
