# The local TLS files of the development server (CA, server certificate for 127.0.0.1 and
# an unrelated second pair for the refusal tests), made with openssl by one target only.
# It runs on every build: make-certs.sh keeps a set that is whole and makes it anew
# otherwise (a file removed, cut short or swapped), so no build leaves a key that does not
# match its certificate. It also places the CA in the build tree's application directory
# (certs/ca.pem, the default ca_file), never its key; the install leaves it out.
set(KAHKESHAN_CERT_OUT "${CMAKE_BINARY_DIR}/certs")
set(KAHKESHAN_SHIPPED_CA "${CMAKE_BINARY_DIR}/appdir/certs/ca.pem")
add_custom_target(kahkeshan_certs
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/make-certs.sh ${KAHKESHAN_CERT_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appdir/certs
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KAHKESHAN_CERT_OUT}/ca.pem ${KAHKESHAN_SHIPPED_CA}
  BYPRODUCTS
    ${KAHKESHAN_CERT_OUT}/ca.pem ${KAHKESHAN_CERT_OUT}/ca.key
    ${KAHKESHAN_CERT_OUT}/server.pem ${KAHKESHAN_CERT_OUT}/server.key
    ${KAHKESHAN_CERT_OUT}/other-ca.pem ${KAHKESHAN_CERT_OUT}/other-ca.key
    ${KAHKESHAN_CERT_OUT}/other-server.pem ${KAHKESHAN_CERT_OUT}/other-server.key
    ${KAHKESHAN_SHIPPED_CA}
  COMMENT "Checking the development TLS certificates"
  VERBATIM)
add_dependencies(kahkeshan_content kahkeshan_certs)
