# In the WebAssembly build (emcmake) the programs the build runs to make
# sources (the glyph, screen and form generators, wherever they are
# defined) are the ones of a host build of this same tree, named by
# APPLY_HOST_BUILD: a generator only has to build with the host's compiler.
# Included at the end of the top CMakeLists.txt, it turns every executable
# other than the programs themselves into a stand-in that runs its host
# twin: each custom command that names such a target runs it through the
# target's emulator, which here is run_host_generator with the host path.
set(APPLY_HOST_BUILD "" CACHE PATH "Host build of this tree whose generators the WebAssembly build runs")
if(NOT APPLY_HOST_BUILD)
  message(FATAL_ERROR "The WebAssembly build needs -DAPPLY_HOST_BUILD=<a host build of this tree> (scripts/build-page makes one)")
endif()

function(_apply_executables dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _apply_executables(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

_apply_executables(${PROJECT_SOURCE_DIR} executables)
get_property(programs GLOBAL PROPERTY PC_PROGRAMS)
list(REMOVE_ITEM executables ${programs})

set(host_files)
foreach(target ${executables})
  # Every binary of a build lies in its bin folder (the top CMakeLists.txt).
  set(host ${APPLY_HOST_BUILD}/bin/${target})
  list(APPEND host_files ${host})
  set_property(TARGET ${target} PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/cmake/host_generator_stand_in.cpp)
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES "")
  set_property(TARGET ${target} PROPERTY LINK_DEPENDS ${host})
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/run_host_generator ${host})
  add_dependencies(${target} host_generators)
endforeach()

add_custom_target(host_generators
  COMMAND ${CMAKE_COMMAND} --build ${APPLY_HOST_BUILD} --target ${executables}
  BYPRODUCTS ${host_files}
  COMMENT "The generators, built for the host in ${APPLY_HOST_BUILD}"
  VERBATIM)
