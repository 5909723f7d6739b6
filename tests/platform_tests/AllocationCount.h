// Counts the allocations this executable makes through operator new.
#pragma once

// Allocations made so far.
long AllocationsMade();
// Allocations not yet freed.
long AllocationsLive();
