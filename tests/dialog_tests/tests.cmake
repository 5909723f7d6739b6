# The dialog and both moves, run in this process against the fake object model; the
# executable carries the add-in's resources and plays its module.
target_sources(${TEST_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/addin/resources/Tarvix.rc)
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core pimhost_ui gtest_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS registry desktop)
