target_link_libraries(bench_${name} PRIVATE tarvix_core pimdata comctl32)
