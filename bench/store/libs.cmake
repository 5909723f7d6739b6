target_link_libraries(bench_${name} PRIVATE pimdata tarvix_block_allocation)
