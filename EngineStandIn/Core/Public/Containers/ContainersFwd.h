#pragma once
#include "Containers/ContainerAllocationPolicies.h"

template <typename T, typename Allocator = FDefaultAllocator> class TArray;
template <typename T, typename KeyFuncs = void, typename Allocator = FDefaultSetAllocator> class TSet;
template <typename K, typename V, typename SetAllocator = FDefaultSetAllocator, typename KeyFuncs = void> class TMap;
template <typename T> class TArrayView;
class FString;
