# What `cmake --install` puts where, relative to the prefix (/usr for the Debian package): the
# plug-in bundle where VST3 hosts look for it, the tool, its manual page, the copyright
# notice and the changelog. scripts/package.sh builds the packages from this tree.

# The two shipped binaries resolve every symbol at load time and then make their relocation
# tables read-only, as Debian builds its own packages.
target_link_options(VarenneProbe_VST3 PRIVATE "LINKER:-z,relro,-z,now")
target_link_options(varenne-probe PRIVATE "LINKER:-z,relro,-z,now")

install(DIRECTORY "${VARENNE_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(TARGETS varenne-probe RUNTIME DESTINATION bin)
install(FILES "${PROJECT_SOURCE_DIR}/docs/varenne-probe.1" DESTINATION share/man/man1)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_SOURCE_DIR}/packaging/changelog"
    DESTINATION share/doc/varenne-probe)
