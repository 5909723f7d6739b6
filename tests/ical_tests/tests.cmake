# The iCalendar library alone, with the store it exchanges events with.
target_link_libraries(${TEST_NAME} PRIVATE ical gtest_main)
# Conversions depend on the device's zone: once in the environment's zone, once in Tokyo's.
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
tarvix_add_test(${TEST_NAME}_tokyo ${TEST_NAME} ENV TZ=Asia/Tokyo)
