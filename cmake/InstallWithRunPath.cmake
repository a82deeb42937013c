# install(TARGETS) of a target whose run path changes at install time makes
# CMake end the run path of the build's file with a separator (padded with
# more when the installed one is longer), to rewrite it in place later. The
# loader reads an empty entry as the current folder: a program of the build,
# copied elsewhere (the demo and the tests do) and started from a folder
# holding a library of a name it needs, would load that library.
#
# So a target with a run path of its own is installed as a file instead, and
# its run path set on the installed copy. The build's run path must be at
# least as long as `run_path` (the copy is edited in place).
function(nimbrel_install_with_run_path target destination run_path)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${destination})
  else()
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${destination}
      PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
  if(IS_ABSOLUTE "${destination}")
    set(installed "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  endif()
  string(REPLACE "$" "\\$" escaped_run_path "${run_path}")
  install(CODE "file(RPATH_SET FILE \"${installed}\" NEW_RPATH \"${escaped_run_path}\")")
endfunction()
