# Text conversion, the diagnostic log and the settings store.
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core)
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
# The settings live in the shared test prefix's registry: tests that touch the add-in's
# keys take this lock.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK tarvix_registry)
