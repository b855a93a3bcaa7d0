# Fuzz targets, built with libFuzzer when APPLY_FUZZ is on (clang only).
#
# add_fuzz_target(<name> SOURCES <file>... [LIBRARIES <library>...]
#                 CORPUS <seed folder>... [DICTIONARY <file>])
#
# Builds the fuzzer <name> from SOURCES (which define
# LLVMFuzzerTestOneInput) linked with LIBRARIES, and registers the test
# fuzz.<name> (label "fuzz"): a run of APPLY_FUZZ_SECONDS seconds that starts
# from the seed inputs in the CORPUS folders (relative to the current source
# folder) and
# keeps what it finds in fuzz-corpus/<name> of the build folder, never in
# the seed folders. A crash, a sanitizer report, a leak or an input running
# longer than 10 seconds fails the test; the input is left as
# fuzz-artifacts/<name>-crash-... in the build folder. The target
# fuzz_targets builds every fuzzer. Without APPLY_FUZZ nothing is defined.
#
# fuzz_without_comparison_hooks(<source>...)
#
# Keeps libFuzzer's comparison hooks (trace-cmp) out of SOURCES of the
# current folder; their coverage (the edge counters the fuzzers learn
# from) stays.  For code that runs for every cell of every frame, where
# the hooks cost more than the code: nearly half of the comparisons traced
# there are the sanitizers' own checks (an index within its array, a bool
# being 0 or 1), and the program's own are mostly of values worked out
# from the input (pens, run lengths, cursor positions), which a mutation
# cannot put into the input.
set(APPLY_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzzer runs as a test")

function(fuzz_without_comparison_hooks)
  if(APPLY_FUZZ)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

if(APPLY_FUZZ AND NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()

function(add_fuzz_target name)
  if(NOT APPLY_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FZ "" "DICTIONARY" "SOURCES;LIBRARIES;CORPUS")
  if(FZ_UNPARSED_ARGUMENTS OR NOT FZ_SOURCES OR NOT FZ_CORPUS)
    message(FATAL_ERROR "add_fuzz_target(${name}): SOURCES and CORPUS are required")
  endif()
  add_executable(${name} ${FZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FZ_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES APPLY_FUZZER ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(fuzz_targets ${name})

  set(seeds "")
  foreach(folder IN LISTS FZ_CORPUS)
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND seeds "${folder}")
  endforeach()
  set(found "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
  set(artifacts "${CMAKE_BINARY_DIR}/fuzz-artifacts")
  file(MAKE_DIRECTORY "${found}" "${artifacts}")
  set(options -max_total_time=${APPLY_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix=${artifacts}/${name}-)
  if(FZ_DICTIONARY)
    get_filename_component(dictionary "${FZ_DICTIONARY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND options -dict=${dictionary})
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name} ${options} "${found}" ${seeds})
  math(EXPR limit "${APPLY_FUZZ_SECONDS} + 300")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
