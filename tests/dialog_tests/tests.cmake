# The dialog's pieces that stand alone: the Location note.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core gtest_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
