# The maker's Ed25519 public key, compiled into the authenticity check.
# Release builds pass -DORLAMO_MAKER_PUBLIC_KEY=/path/to/maker.pub.pem; every other build makes a throw-away
# key pair in the build folder (its private half signs test files and never leaves the build folder); such a build
# is unofficial, warns at configure time and marks its main window's caption.
set(ORLAMO_MAKER_PUBLIC_KEY "" CACHE FILEPATH "PEM file of the maker's Ed25519 public key")
set(_keydir ${CMAKE_BINARY_DIR}/keys)
if(ORLAMO_MAKER_PUBLIC_KEY)
    set(ORLAMO_MAKER_PUBLIC_KEY_FILE ${ORLAMO_MAKER_PUBLIC_KEY})
    set(ORLAMO_TEST_PRIVATE_KEY_FILE "")
    set(ORLAMO_UNOFFICIAL_BUILD false)
else()
    # Such a program accepts updates signed with the throw-away key only and says so in its main window's caption.
    set(ORLAMO_UNOFFICIAL_BUILD true)
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        message(WARNING "ORLAMO_MAKER_PUBLIC_KEY is not set: this is an UNOFFICIAL build. Its update check trusts a "
                        "throw-away key made in ${_keydir}, not the maker's key, and its caption says "
                        "\"(неофициальная сборка)\". For a release pass the maker's public key: "
                        "cmake -DORLAMO_MAKER_PUBLIC_KEY=/path/to/maker.pub.pem ...")
    else()
        message(STATUS "Unofficial build: the update check trusts a throw-away key (no ORLAMO_MAKER_PUBLIC_KEY)")
    endif()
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
