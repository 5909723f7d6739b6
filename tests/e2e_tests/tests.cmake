# The add-in end to end: the host's script mode in this process, on copies of Tarvix.dll
# beside fixture data, on the test prefix's registry. The device's zone comes from TZ, so
# each zone the tests need is a run of its own:
#   Europe/Berlin     Central Europe (95, +01:00): everything but the suites below
#   UTC               Greenwich (90, +00:00): the daylight-saving shifts
#   Asia/Riyadh, America/New_York, Pacific/Honolulu, Pacific/Pago_Pago: the all-day move
#   America/New_York, Asia/Tokyo: AutoDST's corrections on those devices
#   Pacific/Marquesas a zone that no zone with an index of Pocket Outlook equals
target_link_libraries(${TEST_NAME} PRIVATE testhost gtest_main)
add_dependencies(${TEST_NAME} Tarvix pimstore aygshell pimhost)

set(E2E_ALL_DAY AllDayDeviceZone.*)
set(E2E_RUNS
    "berlin|Europe/Berlin|-GreenwichDevice.*:UnindexedDevice.*:NewYork/*:Tokyo/*"
    "utc|UTC|GreenwichDevice.*:${E2E_ALL_DAY}"
    "riyadh|Asia/Riyadh|${E2E_ALL_DAY}"
    "new_york|America/New_York|${E2E_ALL_DAY}:NewYork/*"
    "tokyo|Asia/Tokyo|Tokyo/*"
    "honolulu|Pacific/Honolulu|${E2E_ALL_DAY}"
    "pago_pago|Pacific/Pago_Pago|${E2E_ALL_DAY}"
    "marquesas|Pacific/Marquesas|UnindexedDevice.*")
foreach(run ${E2E_RUNS})
    string(REPLACE "|" ";" fields "${run}")
    list(GET fields 0 suffix)
    list(GET fields 1 tz)
    list(GET fields 2 filter)
    tarvix_add_test(${TEST_NAME}_${suffix} ${TEST_NAME} ENV TZ=${tz} ARGS --gtest_filter=${filter} LOCKS registry desktop)
endforeach()
