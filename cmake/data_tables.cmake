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
  if(GT_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_glyph_table: unexpected arguments: ${GT_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required INPUT OUTPUT HEADER SYMBOL FIRST LAST)
    if(NOT DEFINED GT_${required} OR GT_${required} STREQUAL "")
      message(FATAL_ERROR "add_glyph_table: ${required} is required")
    endif()
  endforeach()
  if(NOT TARGET glyph_table_gen)
    message(FATAL_ERROR "add_glyph_table: the glyph_table_gen tool (tools/) is not defined")
  endif()

  get_filename_component(input "${GT_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${GT_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(args "${input}" "${output}" "${GT_HEADER}" "${GT_SYMBOL}" "${GT_FIRST}" "${GT_LAST}")
  set(depends "${input}")
  if(DEFINED GT_BASE AND NOT GT_BASE STREQUAL "")
    get_filename_component(base "${GT_BASE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args --base "${base}")
    list(APPEND depends "${base}")
  endif()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND glyph_table_gen ${args}
    DEPENDS glyph_table_gen ${depends}
    COMMENT "Generating glyph table ${GT_SYMBOL} from ${GT_INPUT}"
    VERBATIM)

  set(sources ${${sources_var}})
  list(APPEND sources "${output}")
  set(${sources_var} ${sources} PARENT_SCOPE)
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
  if(SI_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_screen_image: unexpected arguments: ${SI_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required INPUT OUTPUT HEADER SYMBOL)
    if(NOT DEFINED SI_${required} OR SI_${required} STREQUAL "")
      message(FATAL_ERROR "add_screen_image: ${required} is required")
    endif()
  endforeach()
  if(NOT TARGET screen_image_gen)
    message(FATAL_ERROR "add_screen_image: the screen_image_gen tool (tools/) is not defined")
  endif()

  get_filename_component(input "${SI_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${SI_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

  add_custom_command(
    OUTPUT "${output}"
    COMMAND screen_image_gen "${input}" "${output}" "${SI_HEADER}" "${SI_SYMBOL}"
    DEPENDS screen_image_gen "${input}"
    COMMENT "Generating screen image ${SI_SYMBOL} from ${SI_INPUT}"
    VERBATIM)

  set(sources ${${sources_var}})
  list(APPEND sources "${output}")
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
