# Run by cpack after it made the .deb: its own ar writer gives the three members the modes of
# its staging files, which follow the packager's umask. Packed again deterministically
# (members 0644, owner root, no time stamp) in dpkg's order, so the package's bytes do not
# depend on the umask.
foreach(deb ${CPACK_PACKAGE_FILES})
  set(members "${deb}.members")
  file(REMOVE_RECURSE "${members}")
  file(MAKE_DIRECTORY "${members}")
  execute_process(COMMAND ar x "${deb}" WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB control RELATIVE "${members}" "${members}/control.tar.*")
  file(GLOB data RELATIVE "${members}" "${members}/data.tar.*")
  file(REMOVE "${deb}")
  execute_process(COMMAND ar qcD "${deb}" debian-binary ${control} ${data}
    WORKING_DIRECTORY "${members}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${members}")
endforeach()
