# The JUCE modules the programs use, from Debian's juce-modules-source, copied
# into the build folder with the project's patches applied (juce/patches/,
# each says why at its top), and added as the juce:: module targets that
# JUCE's own CMake package would add for the unpatched sources.
find_path(VOQ_JUCE_CMAKE_DIR JUCEModuleSupport.cmake
  PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 lib/cmake/JUCE-7.0.5 REQUIRED)
find_path(VOQ_JUCE_MODULES_SOURCE juce_core/juce_core.h PATH_SUFFIXES share/juce/modules REQUIRED)

set(voq_juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_osc)
file(GLOB voq_juce_patches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/juce/patches/*.patch)
list(SORT voq_juce_patches)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${voq_juce_patches})

# The copy is made again when the source, the modules or a patch changed.
set(voq_juce_modules_dir ${CMAKE_BINARY_DIR}/juce-modules)
set(voq_juce_stamp "${VOQ_JUCE_MODULES_SOURCE} ${voq_juce_modules}\n")
foreach(patch ${voq_juce_patches})
  file(SHA256 ${patch} hash)
  string(APPEND voq_juce_stamp "${patch} ${hash}\n")
endforeach()
set(voq_juce_stamp_file ${voq_juce_modules_dir}/voq-patches.stamp)
if(EXISTS ${voq_juce_stamp_file})
  file(READ ${voq_juce_stamp_file} voq_juce_stamp_found)
else()
  set(voq_juce_stamp_found "")
endif()
if(NOT voq_juce_stamp_found STREQUAL voq_juce_stamp)
  file(REMOVE_RECURSE ${voq_juce_modules_dir})
  foreach(module ${voq_juce_modules})
    file(COPY ${VOQ_JUCE_MODULES_SOURCE}/${module} DESTINATION ${voq_juce_modules_dir})
  endforeach()
  find_program(VOQ_PATCH_PROGRAM patch REQUIRED)
  foreach(patch ${voq_juce_patches})
    execute_process(COMMAND ${VOQ_PATCH_PROGRAM} -p1 --forward --batch --quiet -i ${patch}
      WORKING_DIRECTORY ${voq_juce_modules_dir} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${patch} does not apply to the JUCE modules of ${VOQ_JUCE_MODULES_SOURCE}")
    endif()
  endforeach()
  file(WRITE ${voq_juce_stamp_file} "${voq_juce_stamp}")
endif()

include(${VOQ_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake)
include(${VOQ_JUCE_CMAKE_DIR}/JUCEUtils.cmake)
foreach(module ${voq_juce_modules})
  juce_add_module(${voq_juce_modules_dir}/${module} ALIAS_NAMESPACE juce)
endforeach()

# voq_juce_library(name MODULES ...): those modules compiled once into a
# static library, which passes on the definitions every part of the project
# compiles them with and their include directories (as system headers: they
# are someone else's code, and our warning flags stay meaningful).
function(voq_juce_library name)
  cmake_parse_arguments(ARG "" "" "MODULES" ${ARGN})
  add_library(${name} STATIC)
  list(TRANSFORM ARG_MODULES PREPEND juce:: OUTPUT_VARIABLE module_targets)
  target_link_libraries(${name} PRIVATE ${module_targets})
  target_compile_definitions(${name}
    PUBLIC
      JUCE_USE_CURL=0
      JUCE_STANDALONE_APPLICATION=1
      JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    INTERFACE
      $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
endfunction()
