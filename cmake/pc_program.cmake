# add_pc_program(<name> SOURCES <file>... LIBRARIES <library>...)
#
# One program on every front end, from one declaration.  SOURCES hold its
# main(), which hands the program to platform::Program_Entry
# (platform/front_ends/program_entry.h); LIBRARIES hold the program itself.
# Each front end's entry implements Program_Entry, so the same sources and
# libraries make every variant:
#
#   <name>            on the user's terminal (terminal_entry); in the
#                     WebAssembly build, the page's module <name>.js and
#                     <name>.wasm instead (browser_entry), copied into the
#                     page beside its HTML (the target web_page)
#   <name>-vga        in a window (window_entry), where SDL2 was found
#   <name>_headless   a library of the program with the headless front end,
#                     for the tests and tools that run it on a virtual clock
#
# The names of all programs are kept in the global property PC_PROGRAMS.
function(add_pc_program name)
  cmake_parse_arguments(PARSE_ARGV 1 PC "" "" "SOURCES;LIBRARIES")
  if(PC_UNPARSED_ARGUMENTS OR NOT PC_SOURCES OR NOT PC_LIBRARIES)
    message(FATAL_ERROR "add_pc_program(${name}): SOURCES and LIBRARIES are required")
  endif()
  set_property(GLOBAL APPEND PROPERTY PC_PROGRAMS ${name})

  add_library(${name}_headless INTERFACE)
  target_link_libraries(${name}_headless INTERFACE ${PC_LIBRARIES} headless_front_end)

  add_executable(${name} ${PC_SOURCES})
  if(EMSCRIPTEN)
    target_link_libraries(${name} PRIVATE ${PC_LIBRARIES} browser_entry)
    get_property(page_dir GLOBAL PROPERTY PC_PAGE_DIR)
    add_custom_target(${name}_page
      COMMAND ${CMAKE_COMMAND} -E make_directory ${page_dir}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>/${name}.wasm ${page_dir}
      DEPENDS ${name}
      VERBATIM)
    add_dependencies(web_page ${name}_page)
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${PC_LIBRARIES} terminal_entry)
  # The terminal programs' Release builds carry the C++ library's code they
  # use rather than mapping all of it: about 1 MB less resident.  (The
  # window's keeps the shared one, which the libraries SDL loads may share.)
  if(NOT APPLY_SANITIZE AND NOT APPLY_FUZZ)
    target_link_options(${name} PRIVATE "$<$<CONFIG:Release,MinSizeRel,RelWithDebInfo>:-static-libstdc++;-static-libgcc>")
  endif()

  if(TARGET window_entry)
    add_executable(${name}-vga ${PC_SOURCES})
    target_link_libraries(${name}-vga PRIVATE ${PC_LIBRARIES} window_entry)
  endif()
endfunction()
