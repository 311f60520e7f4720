# The local TLS files of the development server (CA, server certificate for 127.0.0.1 and
# an unrelated second pair for the refusal tests), made with openssl at build time.
set(KAHKESHAN_CERT_OUT "${CMAKE_BINARY_DIR}/certs")
set(KAHKESHAN_CERT_FILES
  ${KAHKESHAN_CERT_OUT}/ca.pem ${KAHKESHAN_CERT_OUT}/ca.key
  ${KAHKESHAN_CERT_OUT}/server.pem ${KAHKESHAN_CERT_OUT}/server.key
  ${KAHKESHAN_CERT_OUT}/other-ca.pem ${KAHKESHAN_CERT_OUT}/other-ca.key
  ${KAHKESHAN_CERT_OUT}/other-server.pem ${KAHKESHAN_CERT_OUT}/other-server.key)
add_custom_command(
  OUTPUT ${KAHKESHAN_CERT_FILES}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/make-certs.sh ${KAHKESHAN_CERT_OUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-certs.sh
  COMMENT "Making the development TLS certificates"
  VERBATIM)
add_custom_target(kahkeshan_certs DEPENDS ${KAHKESHAN_CERT_FILES})
add_dependencies(kahkeshan_content kahkeshan_certs)

# The app verifies the development server against this CA; it ships in the application
# directory (certs/ca.pem, the default ca_file), never its key.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/appdir/certs/ca.pem
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appdir/certs
  COMMAND ${CMAKE_COMMAND} -E copy ${KAHKESHAN_CERT_OUT}/ca.pem ${CMAKE_BINARY_DIR}/appdir/certs/ca.pem
  DEPENDS ${KAHKESHAN_CERT_OUT}/ca.pem
  COMMENT "Shipping the development CA in the application directory"
  VERBATIM)
add_custom_target(kahkeshan_shipped_ca DEPENDS ${CMAKE_BINARY_DIR}/appdir/certs/ca.pem)
# The copy has no rule of its own for certs/ca.pem: it must run after the certificates'
# target, or a parallel build may try it before the CA exists.
add_dependencies(kahkeshan_shipped_ca kahkeshan_certs)
add_dependencies(kahkeshan_content kahkeshan_shipped_ca)
