// An atomic flag that reads and assigns like a bool.
#pragma once

#include <atomic>
#include "CoreTypes.h"

class FThreadSafeBool
{
public:
	FThreadSafeBool(bool bValue = false) : Value(bValue) {}
	FThreadSafeBool(const FThreadSafeBool& Other) : Value(Other.Value.load()) {}

	operator bool() const { return Value.load(); }
	FThreadSafeBool& operator=(bool bNewValue) { Value.store(bNewValue); return *this; }
	FThreadSafeBool& operator=(const FThreadSafeBool& Other) { Value.store(Other.Value.load()); return *this; }
	bool operator==(bool bOther) const { return Value.load() == bOther; }
	bool operator!=(bool bOther) const { return Value.load() != bOther; }
	/** Sets the new value and returns the previous one. */
	bool AtomicSet(bool bNewValue) { return Value.exchange(bNewValue); }

private:
	std::atomic<bool> Value;
};
