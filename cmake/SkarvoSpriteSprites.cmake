# skarvo_add_sprites(TARGET LIST [OUTPUTS variable])
#
# Converts the images of the build list LIST (relative to the current source
# folder) as a step of TARGET's build, with skarvo-sprite build. The files the
# list writes are asked for when CMake configures the project, and CMake runs
# again when the list changes or a file is added to a folder of its images. The
# step runs when the list, an image or such a folder changes (the program's
# depfile names them), and converts only the images that need it. The C
# sources the list writes are compiled into TARGET; OUTPUTS names a variable
# to receive every file the list writes.
include_guard(GLOBAL)
# A function keeps the policies of its definition: depfiles as CMake 3.20 reads them.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20...3.25)

function(skarvo_add_sprites target list)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "OUTPUTS" "")
  if(arg_UNPARSED_ARGUMENTS OR arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "skarvo_add_sprites(${target} ${list}): unknown arguments ${arg_UNPARSED_ARGUMENTS}; "
                        "it takes TARGET LIST [OUTPUTS variable]")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "skarvo_add_sprites: ${target} is not a target")
  endif()
  get_filename_component(list "${list}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_target_property(program SkarvoSprite::skarvo-sprite IMPORTED_LOCATION)
  execute_process(COMMAND "${program}" build --list-outputs "${list}"
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
  # Configured again when the list changes, and when a folder of its images
  # gains or loses a file, which a pattern may match.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "skarvo_add_sprites: ${errors}")
  endif()
  string(REPLACE "\n" ";" outputs "${listed}")
  list(FILTER outputs EXCLUDE REGEX "^$")
  set(folders "")
  foreach(output IN LISTS outputs)
    get_filename_component(folder "${output}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folders})

  # The depfile is the step's output and the sprites its byproducts: the
  # step rewrites only the sprites that change, and make, which keeps no log
  # as ninja does, would otherwise find the others older than the list for
  # ever. The program writes the depfile last and names it as its first target.
  string(MD5 key "${list}")
  string(SUBSTRING "${key}" 0 12 key)
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.sprites-${key}.d")
  add_custom_command(
    OUTPUT "${depfile}"
    BYPRODUCTS ${outputs}
    COMMAND SkarvoSprite::skarvo-sprite build --depfile "${depfile}" "${list}"
    # The folders too: make forgets what the depfile named once CMake has run again.
    DEPENDS "${list}" ${folders}
    DEPFILE "${depfile}"
    COMMENT "Converting the sprites of ${list}"
    VERBATIM)
  set(sources "${depfile}")
  foreach(output IN LISTS outputs)
    # Assembler and binary sprites are not compiled here, even where ASM is enabled.
    if(NOT output MATCHES "\\.c$")
      set_source_files_properties("${output}" PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    list(APPEND sources "${output}")
  endforeach()
  target_sources(${target} PRIVATE ${sources})
  if(arg_OUTPUTS)
    set(${arg_OUTPUTS} "${outputs}" PARENT_SCOPE)
  endif()
endfunction()

cmake_policy(POP)
