# The iCalendar sources with the store alone, so that these tests build while the rest of
# the host is in flux.
set(ICAL_LIB ${CMAKE_SOURCE_DIR}/host/lib)
add_library(ical_lib STATIC ${ICAL_LIB}/icalformat.cpp ${ICAL_LIB}/icaltime.cpp ${ICAL_LIB}/icalcalendar.cpp
            ${ICAL_LIB}/IcalCommands.cpp)
target_include_directories(ical_lib PUBLIC ${ICAL_LIB})
target_link_libraries(ical_lib PUBLIC pimdata advapi32 oleaut32)
target_link_libraries(${TEST_NAME} PRIVATE ical_lib gtest_main)
# Conversions depend on the device's zone: once in the environment's zone, once in Tokyo's.
tarvix_add_test(${TEST_NAME} ${TEST_NAME})
tarvix_add_test(${TEST_NAME}_tokyo ${TEST_NAME} ENV TZ=Asia/Tokyo)
