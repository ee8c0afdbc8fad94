# The maker's Ed25519 public key, compiled into the authenticity check.
# Release builds pass -DORLAMO_MAKER_PUBLIC_KEY=/path/to/maker.pub.pem; every other build makes a throw-away
# key pair in the build folder (its private half signs test files and never leaves the build folder).
set(ORLAMO_MAKER_PUBLIC_KEY "" CACHE FILEPATH "PEM file of the maker's Ed25519 public key")
set(_keydir ${CMAKE_BINARY_DIR}/keys)
if(ORLAMO_MAKER_PUBLIC_KEY)
    set(ORLAMO_MAKER_PUBLIC_KEY_FILE ${ORLAMO_MAKER_PUBLIC_KEY})
    set(ORLAMO_TEST_PRIVATE_KEY_FILE "")
else()
    set(ORLAMO_TEST_PRIVATE_KEY_FILE ${_keydir}/test-maker.key.pem)
    set(ORLAMO_MAKER_PUBLIC_KEY_FILE ${_keydir}/test-maker.pub.pem)
    if(NOT EXISTS ${ORLAMO_TEST_PRIVATE_KEY_FILE})
        file(MAKE_DIRECTORY ${_keydir})
        find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
        execute_process(COMMAND ${OPENSSL_EXECUTABLE} genpkey -algorithm ed25519 -out ${ORLAMO_TEST_PRIVATE_KEY_FILE}
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${OPENSSL_EXECUTABLE} pkey -in ${ORLAMO_TEST_PRIVATE_KEY_FILE} -pubout
                                -out ${ORLAMO_MAKER_PUBLIC_KEY_FILE} COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
file(READ ${ORLAMO_MAKER_PUBLIC_KEY_FILE} ORLAMO_MAKER_PUBLIC_KEY_PEM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/maker_key.h.in ${CMAKE_BINARY_DIR}/generated/maker_key.h @ONLY)
