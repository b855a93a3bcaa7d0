# Build-time data tables.
#
# add_glyph_table(<sources-var>
#                 INPUT <file.glyphs> OUTPUT <file.cpp>
#                 HEADER <include> SYMBOL <ns::Name>
#                 FIRST <code> LAST <code> [BASE <other.glyphs>])
#
# Generates <file.cpp> in the current build directory from the glyph art in
# INPUT (relative paths are taken from the current source directory) with the
# host tool glyph_table_gen, and appends its path to <sources-var>. The file
# defines const std::array<std::uint8_t, N * 16> <ns::Name>, the glyphs of
# codes FIRST..LAST (N of them) in code order, and includes HEADER, which
# must declare it. With BASE, codes INPUT lacks are taken from that file.
# The source is regenerated when INPUT, BASE or the tool change.
function(add_glyph_table sources_var)
  cmake_parse_arguments(PARSE_ARGV 1 GT "" "INPUT;OUTPUT;HEADER;SYMBOL;FIRST;LAST;BASE" "")
  set(extra_args "${GT_FIRST}" "${GT_LAST}")
  set(extra_depends "")
  if(DEFINED GT_BASE AND NOT GT_BASE STREQUAL "")
    get_filename_component(base "${GT_BASE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND extra_args --base "${base}")
    list(APPEND extra_depends "${base}")
  endif()
  _add_data_table(add_glyph_table glyph_table_gen "glyph table" GT ${sources_var}
    REQUIRED FIRST LAST ARGS ${extra_args} DEPENDS ${extra_depends})
  set(${sources_var} ${${sources_var}} PARENT_SCOPE)
endfunction()

# add_screen_image(<sources-var>
#                  INPUT <file.screen> OUTPUT <file.cpp>
#                  HEADER <include> SYMBOL <ns::Name>)
#
# Generates <file.cpp> in the current build directory from the screen image
# file INPUT (relative paths are taken from the current source directory)
# with the host tool screen_image_gen, and appends its path to
# <sources-var>. The file defines const std::array<std::uint8_t, 4000>
# <ns::Name>, the 80x25 (character, attribute) cells row by row, and
# includes HEADER, which must declare it (as a screen::ScreenImage). The
# source is regenerated when INPUT or the tool change.
function(add_screen_image sources_var)
  cmake_parse_arguments(PARSE_ARGV 1 SI "" "INPUT;OUTPUT;HEADER;SYMBOL" "")
  _add_data_table(add_screen_image screen_image_gen "screen image" SI ${sources_var})
  set(${sources_var} ${${sources_var}} PARENT_SCOPE)
endfunction()

# _add_data_table(<caller> <tool> <what> <prefix> <sources-var>
#                 [REQUIRED <keyword>...] [ARGS <argument>...]
#                 [DEPENDS <file>...])
#
# The part the functions above share, for <caller>, whose own arguments
# cmake_parse_arguments left in <prefix>_*: checks them (no unparsed
# arguments; INPUT, OUTPUT, HEADER, SYMBOL and the REQUIRED ones given) and
# that <tool> is defined, then adds the command
#   <tool> <input> <output> <HEADER> <SYMBOL> <ARGS>...
# making OUTPUT (in the current build directory) from INPUT (relative to the
# current source directory), rerun when INPUT, the DEPENDS files or the tool
# change, and appends OUTPUT to <sources-var> in the caller's scope.
function(_add_data_table caller tool what prefix sources_var)
  cmake_parse_arguments(PARSE_ARGV 5 DT "" "" "REQUIRED;ARGS;DEPENDS")
  if(${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${caller}: unexpected arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required INPUT OUTPUT HEADER SYMBOL ${DT_REQUIRED})
    if(NOT DEFINED ${prefix}_${required} OR ${prefix}_${required} STREQUAL "")
      message(FATAL_ERROR "${caller}: ${required} is required")
    endif()
  endforeach()
  if(NOT TARGET ${tool})
    message(FATAL_ERROR "${caller}: the ${tool} tool (tools/) is not defined")
  endif()

  set(input_file "${${prefix}_INPUT}")
  get_filename_component(input "${input_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${${prefix}_OUTPUT}" ABSOLUTE
    BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(symbol "${${prefix}_SYMBOL}")

  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${tool} "${input}" "${output}" "${${prefix}_HEADER}" "${symbol}" ${DT_ARGS}
    DEPENDS ${tool} "${input}" ${DT_DEPENDS}
    COMMENT "Generating ${what} ${symbol} from ${input_file}"
    VERBATIM)

  set(sources ${${sources_var}})
  list(APPEND sources "${output}")
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
