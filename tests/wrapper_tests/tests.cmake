# scripts/pimhost, the host's wrapper, run as a user runs it: with the real host, and with
# a stand-in for a host that Wine ended before it finished (this folder's executable).
add_dependencies(${TEST_NAME} pimhost pimstore)
add_test(NAME ${TEST_NAME} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-pimhost.sh $<TARGET_FILE:${TEST_NAME}>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(${TEST_NAME} PROPERTIES ENVIRONMENT "TARVIX_TEST_BUILD=${CMAKE_BINARY_DIR}")
