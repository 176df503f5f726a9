#pragma once
#include "HAL/Platform.h"

// Allocator policies are accepted for source compatibility; every container uses the heap.
class FDefaultAllocator {};
class FHeapAllocator {};
template <uint32 NumInlineElements, typename SecondaryAllocator = FDefaultAllocator> class TInlineAllocator {};
template <uint32 NumElements> class TFixedAllocator {};
class FDefaultSetAllocator {};
template <uint32 N> class TInlineSetAllocator {};
