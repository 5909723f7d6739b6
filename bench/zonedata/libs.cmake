target_link_libraries(bench_${name} PRIVATE tarvix_core tarvix_win32)
