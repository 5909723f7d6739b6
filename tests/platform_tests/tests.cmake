target_sources(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/probe.rc)
target_link_libraries(${TEST_NAME} PRIVATE platform test_module_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS desktop)
