#pragma once

#include <type_traits>
#include <cstring>
#include "HAL/Platform.h"

FORCEINLINE constexpr uint32 HashCombine(uint32 A, uint32 C)
{
	uint32 B = 0x9e3779b9;
	A += B;
	A -= B; A -= C; A ^= (C >> 13);
	B -= C; B -= A; B ^= (A << 8);
	C -= A; C -= B; C ^= (B >> 13);
	A -= B; A -= C; A ^= (C >> 12);
	B -= C; B -= A; B ^= (A << 16);
	C -= A; C -= B; C ^= (B >> 5);
	A -= B; A -= C; A ^= (C >> 3);
	B -= C; B -= A; B ^= (A << 10);
	C -= A; C -= B; C ^= (B >> 15);
	return C;
}
FORCEINLINE constexpr uint32 HashCombineFast(uint32 A, uint32 B) { return A ^ (B + 0x9e3779b9 + (A << 6) + (A >> 2)); }

template <typename T>
FORCEINLINE std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, uint32> GetTypeHash(T Value)
{
	const uint64 V = static_cast<uint64>(Value);
	return static_cast<uint32>(V) ^ static_cast<uint32>(V >> 32) * 23;
}
FORCEINLINE uint32 GetTypeHash(const void* Ptr)
{
	const UPTRINT V = reinterpret_cast<UPTRINT>(Ptr) >> 4;
	return static_cast<uint32>(V) ^ static_cast<uint32>(static_cast<uint64>(V) >> 32);
}
template <typename T>
FORCEINLINE uint32 GetTypeHash(T* Ptr) { return GetTypeHash(static_cast<const void*>(Ptr)); }
FORCEINLINE uint32 GetTypeHash(float Value) { uint32 Bits; std::memcpy(&Bits, &Value, 4); return Value == 0.0f ? 0u : Bits; }
FORCEINLINE uint32 GetTypeHash(double Value) { uint64 Bits; std::memcpy(&Bits, &Value, 8); return Value == 0.0 ? 0u : GetTypeHash(Bits); }
