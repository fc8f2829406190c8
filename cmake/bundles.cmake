# starthost_pack_bundle(TARGET_NAME SOURCE_DIR OUTPUT_FILE): packs SOURCE_DIR
# into the content bundle OUTPUT_FILE at build time with starthost-bundle.
# The bundle is repacked when any file of the folder changes, or when files
# are added or removed (the glob is re-checked at each build).
function(starthost_pack_bundle target_name source_dir output_file)
  get_filename_component(source_dir ${source_dir} ABSOLUTE)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${source_dir}/*)
  get_filename_component(output_dir ${output_file} DIRECTORY)
  add_custom_command(
    OUTPUT ${output_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND $<TARGET_FILE:starthost-bundle> pack ${source_dir} ${output_file}
    DEPENDS starthost-bundle ${inputs}
    COMMENT "Packing bundle ${output_file}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${output_file})
endfunction()
