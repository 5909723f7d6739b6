# The iCalendar library alone, with the store it exchanges events with.
target_link_libraries(${TEST_NAME} PRIVATE ical gtest_main)
# Conversions depend on the device's zone: once in the environment's zone, once in Tokyo's
# (no daylight saving), once in New York's (rules that changed in 2007) and the platform's
# zones once in São Paulo's.
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
tarvix_add_test(${TEST_NAME}_tokyo ${TEST_NAME} ENV TZ=Asia/Tokyo)
tarvix_add_test(${TEST_NAME}_new_york ${TEST_NAME} ENV TZ=America/New_York)
# A device that Wine names by another zone of the same rule this year (Argentina's).
tarvix_add_test(${TEST_NAME}_sao_paulo ${TEST_NAME} ENV TZ=America/Sao_Paulo ARGS --gtest_filter=IcalPlatformZone.*)
