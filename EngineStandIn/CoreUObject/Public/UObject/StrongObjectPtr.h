// TStrongObjectPtr<T>: keeps an object alive. Objects are never collected in the stand-in, so it only holds the
// pointer.
#pragma once

#include "UObject/ObjectPtr.h"

template <typename T>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;
	explicit TStrongObjectPtr(T* InObject) : Object(InObject) {}
	T* Get() const { return Object; }
	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }
	bool IsValid() const { return Object != nullptr; }
	explicit operator bool() const { return IsValid(); }
	void Reset(T* InObject = nullptr) { Object = InObject; }
	bool operator==(const TStrongObjectPtr& Other) const { return Object == Other.Object; }
private:
	T* Object = nullptr;
};
