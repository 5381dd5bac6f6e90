# The test appliance's certificates, made at build time with the openssl tool:
# a test CA and a server certificate it signs for the loopback addresses, and a
# second, unrelated CA with its own server certificate for the "untrusted" fault.
find_program(CORVANE_OPENSSL openssl REQUIRED)
set(CORVANE_TEST_PKI_DIR ${PROJECT_BINARY_DIR}/test-pki)
set(test_pki_files "")
foreach(name ca.pem server.pem server.key untrusted-ca.pem untrusted-server.pem untrusted-server.key)
  list(APPEND test_pki_files ${CORVANE_TEST_PKI_DIR}/${name})
endforeach()
add_custom_command(
  OUTPUT ${test_pki_files}
  COMMAND ${CMAKE_COMMAND} -DOPENSSL=${CORVANE_OPENSSL} -DOUT=${CORVANE_TEST_PKI_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/MakeTestCertificates.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/MakeTestCertificates.cmake
  COMMENT "Making the test appliance's certificates")
add_custom_target(test_certificates DEPENDS ${test_pki_files})
add_dependencies(testing test_certificates)
target_compile_definitions(testing PUBLIC CORVANE_TEST_PKI_DIR="${CORVANE_TEST_PKI_DIR}")
