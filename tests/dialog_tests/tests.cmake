# The dialog, both moves and the command, run in this process against the fake object
# model; the executable carries the add-in's resources and plays its module.
target_sources(${TEST_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/addin/resources/Tarvix.rc)
# The clock's month is the tests' to steer.
target_sources(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common/clock/SteeredClock.cpp)
target_include_directories(${TEST_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common/clock)
target_link_libraries(${TEST_NAME} PRIVATE tarvix_command tarvix_core pimhost_ui gtest_main)
# The device's daylight rules are the platform's own: a device in Berlin.
tarvix_add_test(${TEST_NAME} ${TEST_NAME} ENV TZ=Europe/Berlin LOCKS registry desktop)
