# In a cross build (the browser's WebAssembly build) the generators the build
# runs must be host programs: they are taken from a host build of tools/,
# named by APPLY_HOST_TOOLS (the folder that holds glyph_table_gen and
# screen_image_gen).
set(APPLY_HOST_TOOLS "" CACHE PATH "Folder of host-built glyph_table_gen and screen_image_gen")
if(NOT APPLY_HOST_TOOLS)
  message(FATAL_ERROR "A cross build needs -DAPPLY_HOST_TOOLS=<folder of a host build's tools>")
endif()
foreach(tool glyph_table_gen screen_image_gen)
  if(NOT EXISTS "${APPLY_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "${APPLY_HOST_TOOLS}/${tool} is missing: build the host tools first")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${APPLY_HOST_TOOLS}/${tool}")
endforeach()
