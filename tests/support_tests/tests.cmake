# Text conversion, the diagnostic log and the settings store.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core test_module_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS registry)
