# Text conversion, the diagnostic log and the settings store.
# The clock's month is the tests' to steer.
target_sources(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common/clock/SteeredClock.cpp)
target_include_directories(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common/clock)
target_link_libraries(${TEST_NAME} PRIVATE tarvix_core test_module_main)
tarvix_add_test(${TEST_NAME} ${TEST_NAME} LOCKS registry)
