# cmake -DOPENSSL=<openssl> -DOUT=<folder> -P MakeTestCertificates.cmake
# Makes <prefix>ca.pem, <prefix>server.pem and <prefix>server.key for the
# prefixes "" (the trusted test CA) and "untrusted-" (a CA nobody trusts).
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${OUT}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${err}")
  endif()
endfunction()

set(san "subjectAltName=DNS:localhost")
foreach(n RANGE 1 32)
  string(APPEND san ",IP:127.0.0.${n}")
endforeach()
file(WRITE ${OUT}/server.ext "${san}\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")

foreach(prefix "" "untrusted-")
  run(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650
      -subj "/CN=Corvane ${prefix}test CA" -keyout ${prefix}ca.key -out ${prefix}ca.pem
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign)
  run(req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
      -subj "/CN=Corvane ${prefix}test appliance" -keyout ${prefix}server.key -out ${prefix}server.csr)
  run(x509 -req -in ${prefix}server.csr -CA ${prefix}ca.pem -CAkey ${prefix}ca.key -CAcreateserial
      -days 3650 -extfile server.ext -out ${prefix}server.pem)
endforeach()
